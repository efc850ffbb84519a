#include "mapdoc/ChineseCodeLib.h"

#include "platform/base/CodePage.h"
#include "platform/base/HexDigits.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr WCHAR kReplacement = 0xFFFD;
constexpr int kLeadFirst = 0x81;
constexpr int kLeadLast = 0xFE;
constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFE;
constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;

bool isTrailByte(unsigned char b)
{
    return b >= kTrailFirst && b <= kTrailLast && b != 0x7F;
}

// Both directions of the code page, read once from the system's converter, so that a
// character costs a table look-up instead of a converter call.
class CodePageTables {
public:
    static const CodePageTables& instance()
    {
        static const CodePageTables tables;
        return tables;
    }

    // 0 when the pair forms no character.
    WCHAR fromPair(unsigned char lead, unsigned char trail) const
    {
        return m_fromPair[static_cast<size_t>((lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst))];
    }

    // The code-page bytes of a unit: high byte 0 for a single byte; 0 when the code page lacks it.
    WORD toCodePage(WCHAR unit) const { return m_toCodePage[unit]; }

private:
    CodePageTables()
        : m_fromPair(static_cast<size_t>((kLeadLast - kLeadFirst + 1) * kTrailCount), 0), m_toCodePage(0x10000, 0)
    {
        fillForward();
        fillReverse();
    }

    // Converts every pair in one call, each followed by a line feed (which is never a trail
    // byte, so it always stands alone): a pair that forms a character gives exactly one unit
    // before its line feed, one that does not gives replacements and stray bytes.
    void fillForward()
    {
        std::string pairs;
        pairs.reserve(m_fromPair.size() * 3);
        for (int lead = kLeadFirst; lead <= kLeadLast; ++lead) {
            for (int trail = kTrailFirst; trail <= kTrailLast; ++trail) {
                pairs += static_cast<char>(lead);
                pairs += static_cast<char>(trail);
                pairs += '\n';
            }
        }
        const std::u16string units = codepage::ToUtf16(pairs, CP_ACP);
        size_t pos = 0;
        for (size_t slot = 0; slot < m_fromPair.size(); ++slot) {
            const size_t end = units.find(u'\n', pos);
            if (end == std::u16string::npos)
                return;
            const int trail = kTrailFirst + static_cast<int>(slot % kTrailCount);
            if (end - pos == 1 && units[pos] != kReplacement && isTrailByte(static_cast<unsigned char>(trail)))
                m_fromPair[slot] = units[pos];
            pos = end + 1;
        }
    }

    // The code page maps its characters one to one, so the way back is the way there
    // reversed (the test of the whole code page checks this against iconv).
    void fillReverse()
    {
        m_toCodePage[0x20AC] = 0x80;
        for (size_t slot = 0; slot < m_fromPair.size(); ++slot) {
            const WCHAR unit = m_fromPair[slot];
            if (unit == 0 || m_toCodePage[unit] != 0)
                continue;
            const int lead = kLeadFirst + static_cast<int>(slot / kTrailCount);
            const int trail = kTrailFirst + static_cast<int>(slot % kTrailCount);
            m_toCodePage[unit] = static_cast<WORD>((lead << 8) | trail);
        }
    }

    std::vector<WCHAR> m_fromPair;
    std::vector<WORD> m_toCodePage;
};

void appendUtf8(std::string& out, WCHAR unit)
{
    char bytes[3];
    const int length = CChineseCodeLib().UnicodeToUtf8(unit, bytes);
    out.append(bytes, static_cast<size_t>(length));
}

// Converts `count` bytes of `text` into `out`, which is emptied first and sized for
// `bytesPerInput` output bytes an input byte. The result ends at a zero byte, as a
// zero-terminated text does; ASCII bytes pass as they are, and at any other byte
// `convertOne(at, available)` appends what the sequence there becomes and returns how
// many input bytes it used.
template <typename ConvertOne>
void convertText(std::string& out, const char* text, int count, std::size_t bytesPerInput, ConvertOne convertOne)
{
    out.clear();
    if (count < 1 || !text)
        return;
    out.reserve(static_cast<size_t>(count) * bytesPerInput);
    for (int i = 0; i < count;) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == 0)
            break;
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        i += convertOne(text + i, count - i);
    }
}

} // namespace

WCHAR CChineseCodeLib::GB2312ToUnicode(const char* gbk, int available, int& length)
{
    length = available > 0 ? 1 : 0;
    if (available < 1)
        return kReplacement;
    const unsigned char lead = static_cast<unsigned char>(gbk[0]);
    if (lead < 0x80)
        return lead;
    if (lead == 0x80)
        return 0x20AC;  // the code page's single-byte euro sign
    if (lead > kLeadLast || available < 2)
        return kReplacement;
    const unsigned char trail = static_cast<unsigned char>(gbk[1]);
    if (!isTrailByte(trail))
        return kReplacement;  // the lead byte alone; the next byte starts a character of its own
    length = 2;
    const WCHAR unit = CodePageTables::instance().fromPair(lead, trail);
    return unit ? unit : kReplacement;
}

int CChineseCodeLib::UnicodeToGB2312(WCHAR unit, char out[2])
{
    if (unit < 0x80) {
        out[0] = static_cast<char>(unit);
        return 1;
    }
    const WORD bytes = CodePageTables::instance().toCodePage(unit);
    if (bytes == 0) {
        out[0] = '?';
        return 1;
    }
    if (bytes < 0x100) {
        out[0] = static_cast<char>(bytes);
        return 1;
    }
    out[0] = static_cast<char>(bytes >> 8);
    out[1] = static_cast<char>(bytes & 0xFF);
    return 2;
}

int CChineseCodeLib::UnicodeToUtf8(WCHAR unit, char out[3])
{
    if (unit < 0x80) {
        out[0] = static_cast<char>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

bool CChineseCodeLib::Utf8ToUnicode(const char* utf8, int available, WCHAR& unit, int& length)
{
    unit = kReplacement;
    length = available > 0 ? 1 : 0;
    if (available < 1)
        return false;
    const unsigned char lead = static_cast<unsigned char>(utf8[0]);
    if (lead < 0x80) {
        unit = lead;
        return true;
    }
    int needed = 0;
    unsigned value = 0;
    unsigned smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return false;  // a continuation byte, an overlong lead (C0, C1) or no lead at all
    }
    // Consume the lead and every continuation byte that follows it, up to the sequence's
    // length, so a broken sequence is replaced once and the next character is kept.
    for (int i = 1; i <= needed; ++i) {
        if (i >= available)
            return false;
        const unsigned char next = static_cast<unsigned char>(utf8[i]);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
        length = i + 1;
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || value > 0xFFFF)
        return false;
    unit = static_cast<WCHAR>(value);
    return true;
}

void CChineseCodeLib::GB2312ToUtf8(std::string& out, const char* text, int count)
{
    convertText(out, text, count, 3, [this, &out](const char* at, int available) {
        int length = 0;
        const WCHAR unit = GB2312ToUnicode(at, available, length);
        if (unit == kReplacement)
            out.push_back('?');
        else
            appendUtf8(out, unit);
        return length;
    });
}

void CChineseCodeLib::Utf8ToGB2312(std::string& out, const char* text, int count)
{
    convertText(out, text, count, 2, [this, &out](const char* at, int available) {
        WCHAR unit = 0;
        int length = 0;
        if (!Utf8ToUnicode(at, available, unit, length)) {
            out.push_back('?');
        } else {
            char bytes[2];
            out.append(bytes, static_cast<size_t>(UnicodeToGB2312(unit, bytes)));
        }
        return length;
    });
}

void CChineseCodeLib::GB2312ToXmlCharRefs(std::string& out, const char* text, int count)
{
    convertText(out, text, count, 4, [this, &out](const char* at, int available) {
        int length = 0;
        const WCHAR unit = GB2312ToUnicode(at, available, length);
        if (unit == kReplacement) {
            out.push_back('?');
        } else {
            char reference[9];
            std::snprintf(reference, sizeof reference, "&#x%04X;", static_cast<unsigned>(unit));
            out.append(reference, 8);
        }
        return length;
    });
}

void CChineseCodeLib::BytesToHex(const BYTE* bytes, char* out, int count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

int CChineseCodeLib::HexToBytes(const char* hex, BYTE* out, std::size_t capacity)
{
    if (!hex || hex[0] == '\0')
        return 0;
    std::size_t written = 0;
    for (const char* p = hex; *p != '\0'; p += 2) {
        const int high = HexDigitValue(p[0]);
        const int low = p[1] == '\0' ? 0 : HexDigitValue(p[1]);
        if (high < 0 || low < 0 || written >= capacity)
            return 0;
        out[written++] = static_cast<BYTE>((high << 4) | low);
        if (p[1] == '\0')
            break;
    }
    return static_cast<int>(written);
}

void Base64Encode(std::string& out, const BYTE* bytes, std::size_t count)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.clear();
    if (count == 0 || !bytes)
        return;
    out.resize((count + 2) / 3 * 4);
    char* dst = out.data();
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned group = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        *dst++ = kAlphabet[group >> 18];
        *dst++ = kAlphabet[(group >> 12) & 0x3F];
        *dst++ = kAlphabet[(group >> 6) & 0x3F];
        *dst++ = kAlphabet[group & 0x3F];
    }
    const std::size_t rest = count - i;
    if (rest == 0)
        return;
    const unsigned group = (unsigned{bytes[i]} << 16) | (rest == 2 ? unsigned{bytes[i + 1]} << 8 : 0u);
    *dst++ = kAlphabet[group >> 18];
    *dst++ = kAlphabet[(group >> 12) & 0x3F];
    *dst++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *dst++ = '=';
}
