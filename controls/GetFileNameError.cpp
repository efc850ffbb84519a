#include "controls/GetFileNameError.h"

#include "platform/base/CString.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int kScanLimit = 256;

bool IsForbidden(unsigned char c)
{
    return c < 32 || std::strchr("\"*/:<>?\\|", c) != nullptr;
}

bool Matches(const char* text, const char* name, int length)
{
    for (int i = 0; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != name[i])
            return false;
    }
    return true;
}

// The code of a reserved device name of `length` bytes at the start of `text`, or 0.
int ReservedNameError(const char* text, int length)
{
    if (length == 3) {
        if (Matches(text, "AUX", 3))
            return -3;
        if (Matches(text, "CON", 3))
            return -4;
        if (Matches(text, "NUL", 3))
            return -5;
        if (Matches(text, "PRN", 3))
            return -6;
    }
    if (length == 4 && text[3] >= '1' && text[3] <= '9') {
        if (Matches(text, "COM", 3))
            return 42 - text[3];
        if (Matches(text, "LPT", 3))
            return 33 - text[3];
    }
    if (length == 6 && Matches(text, "CLOCK$", 6))
        return -2;
    return 0;
}

} // namespace

int GetFileNameError(const char* text)
{
    if (!text || !*text)
        return -1;
    int firstDot = -1;
    int firstOther = -1;
    int length = -1;
    for (int i = 0; i < kScanLimit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0) {
            length = i;
            break;
        }
        if (c == '.') {
            if (firstDot < 0)
                firstDot = i;
            continue;
        }
        if (firstOther < 0)
            firstOther = i;
        // A double-byte character is accepted whole: its trail byte may be 0x5C or 0x7C
        // ("乗" is 81 5C), which are no backslash or bar there.
        if (IsGbkLeadByte(c) && i + 1 < kScanLimit && text[i + 1] != '\0') {
            ++i;
            continue;
        }
        if (IsForbidden(c))
            return c;
    }
    if (length < 0)
        return -1;
    if (firstOther < 0)
        return '.';
    if (firstDot == 0)
        return 0;
    return ReservedNameError(text, firstDot < 0 ? length : firstDot);
}
