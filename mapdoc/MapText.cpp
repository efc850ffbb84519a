#include "mapdoc/MapText.h"

#include "mapdoc/ChineseCodeLib.h"

#include <cstdlib>
#include <cstring>

namespace {

// "#RRGGBB" with upper-case digits, into `out` (seven characters).
void PutColor(char* out, COLORREF color)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out[0] = '#';
    const unsigned parts[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; ++i) {
        out[1 + 2 * i] = kDigits[(parts[i] >> 4) & 0xF];
        out[2 + 2 * i] = kDigits[parts[i] & 0xF];
    }
}

} // namespace

CString ColorToHex(COLORREF color)
{
    char text[7];
    PutColor(text, color);
    return CString(std::string(text, sizeof text));
}

COLORREF HexToColor(std::string_view text)
{
    // Shorter than seven characters: the default grey. A map has three colours a node, so the
    // usual "#RRGGBB" is read here without a library call; anything else goes the long way.
    if (text.size() < 7)
        return 0xC0C0C0;
    unsigned value = 0;
    bool plain = true;
    for (size_t i = 0; i < 7; ++i) {
        if (i == 0)
            continue;
        const int digit = HexDigitValue(text[i]);
        plain = plain && digit >= 0;
        value = value << 4 | static_cast<unsigned>(digit & 0xF);
    }
    if (plain)
        return static_cast<COLORREF>((value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16));
    // Reorder R G B into B G R so that one base-16 number gives 0x00BBGGRR.
    const char swapped[7] = {text[5], text[6], text[3], text[4], text[1], text[2], 0};
    return static_cast<COLORREF>(std::strtol(swapped, nullptr, 16));
}

CString FormatThreeDigits(int value)
{
    CString text;
    text.Format("%03d", value);
    return text;
}

CString GetTextLine(const CString& text, int n)
{
    std::string_view rest = text.view();
    for (int i = 0; i < n; ++i) {
        size_t newline = rest.find('\n');
        if (newline == std::string_view::npos)
            return CString();
        rest.remove_prefix(newline + 1);
    }
    return CString(rest.substr(0, rest.find('\n')));
}

CString BuildLineStyleCodes(const CString& text, COLORREF color)
{
    char colorText[7];
    PutColor(colorText, color);
    std::string out;
    std::string_view rest = text.view();
    for (bool first = true;; first = false) {
        size_t newline = rest.find('\n');
        size_t length = newline == std::string_view::npos ? rest.size() : newline;
        // A run holds three digits per column, so the end column stops at 999; longer
        // lines keep the colour of their first thousand bytes.
        int endColumn = static_cast<int>(length > 1000 ? 1000 : length) - 1;
        if (!first)
            out += '\n';
        if (endColumn >= 0) {
            const char run[6] = {'0', '0', '0', static_cast<char>('0' + endColumn / 100),
                                 static_cast<char>('0' + endColumn / 10 % 10), static_cast<char>('0' + endColumn % 10)};
            out.append(run, sizeof run);
        } else {
            out += "000-01";  // an empty line: its end column is -1
        }
        out.append(colorText, sizeof colorText);
        if (newline == std::string_view::npos)
            break;
        rest.remove_prefix(newline + 1);
    }
    return CString(std::move(out));
}

int ParseFirstNumber(const CString& text)
{
    int semicolon = text.Find(';');
    if (semicolon <= 0)
        return 0;
    return std::atoi(text.Left(semicolon));
}

int ParseSecondNumber(const CString& text)
{
    int semicolon = text.Find(';');
    if (semicolon <= 0)
        return 0;
    return std::atoi(text.Mid(semicolon + 1).SpanExcluding(";"));
}

std::string BytesToHexText(std::string_view bytes)
{
    std::string hex(bytes.size() * 2, '0');
    if (!bytes.empty())
        CChineseCodeLib().BytesToHex(reinterpret_cast<const BYTE*>(bytes.data()), hex.data(), static_cast<int>(bytes.size()));
    return hex;
}

bool HexTextToBytes(std::string_view hex, std::string& bytes)
{
    // The conversion reads up to a terminating zero and writes at most half the
    // length plus one bytes.
    const std::string text(hex);
    bytes.assign(text.size() / 2 + 1, '\0');
    const int count = CChineseCodeLib().HexToBytes(text.c_str(), reinterpret_cast<BYTE*>(bytes.data()), bytes.size());
    bytes.resize(static_cast<size_t>(count));
    return count > 0 || text.empty();
}

CString TitleText(const CString& text)
{
    if (text.view().find('\0') == std::string_view::npos)
        return text;
    std::string kept;
    kept.reserve(text.view().size());
    for (const char c : text.view()) {
        if (c != '\0')
            kept += c;
    }
    return CString(std::move(kept));
}
