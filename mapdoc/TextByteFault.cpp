/*
 * Scans the text once, left to right, and returns the first byte that breaks the rules. A valid
 * double-byte pair is stepped over as one character.
 */
#include "mapdoc/TextByteFault.h"

namespace {

// The code page's one single byte above ASCII: the euro sign.
constexpr unsigned char kEuroSign = 0x80;

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

} // namespace

TextByteFault TextByteFault::FirstIn(std::string_view text, ControlBytes controls)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Zero bytes are checked first, so they are faults even with ControlBytes::AreText.
        if (c == 0)
            return {Kind::ZeroByte, i};
        if (c < 0x20 && controls == ControlBytes::AreFaults && c != '\t' && c != '\n' && c != '\r')
            return {Kind::ControlByte, i};
        if (c < 0x80 || c == kEuroSign)
            continue;
        if (!IsLeadByte(c) || i + 1 >= text.size() || !IsTrailByte(static_cast<unsigned char>(text[i + 1])))
            return {Kind::BrokenCharacter, i};
        // Example: B0 A1 passes, while 81 20 faults at the 81 because 0x20 is no trail byte.
        ++i;
    }
    return {Kind::None, text.size()};
}
