/*
 * Scans bytes with a small state machine that carries over between Feed calls. A lead byte sets
 * how many continuation bytes are due and the lowest value allowed, and each continuation adds six
 * bits. A finished character is then checked against that floor, the surrogate range and U+10FFFF.
 * Once the text is found invalid, further input is ignored.
 */
#include "platform/base/Utf8Scan.h"

#include "platform/base/CodePage.h"

void Utf8Scan::Feed(std::string_view bytes)
{
    for (const char c : bytes) {
        if (!m_valid)
            return;
        const auto byte = static_cast<unsigned char>(c);
        if (m_pending > 0) {
            if ((byte & 0xC0) != 0x80) {
                m_valid = false;
                return;
            }
            // For example, E4 B8 AD: the lead gives 0x4, then 0x4<<6|0x38 = 0x138, then
            // 0x138<<6|0x2D = 0x4E2D, which is above the floor of 0x800.
            m_value = (m_value << 6) | (byte & 0x3F);
            if (--m_pending == 0) {
                // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
                const bool surrogate = m_value >= 0xD800 && m_value <= 0xDFFF;
                m_valid = m_value >= m_lowest && !surrogate && m_value <= 0x10FFFF;
                m_multiByte = true;
            }
            continue;
        }
        if (byte < 0x80)
            continue;
        if ((byte & 0xE0) == 0xC0) {
            m_pending = 1, m_lowest = 0x80, m_value = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            m_pending = 2, m_lowest = 0x800, m_value = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            m_pending = 3, m_lowest = 0x10000, m_value = byte & 0x07;
        } else {
            // A stray continuation byte (10xxxxxx) or a lead byte of F8 and up ends the scan as
            // invalid.
            m_valid = false;
        }
    }
}

bool Utf8Scan::HasByteOrderMark(std::string_view bytes)
{
    return bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

std::string Utf8Scan::FileTextToGbk(std::string_view bytes)
{
    if (HasByteOrderMark(bytes))
        return codepage::Utf8ToGbk(bytes.substr(3));
    Utf8Scan scan;
    scan.Feed(bytes);
    // Text without the mark is converted only when the whole of it passes the scan; pure ASCII and
    // anything malformed are returned unchanged.
    return scan.IsUtf8() ? codepage::Utf8ToGbk(bytes) : std::string(bytes);
}
