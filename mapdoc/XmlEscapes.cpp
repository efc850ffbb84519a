/*
 * Builds byte-by-byte escape tables and applies them to text. Replace and ControlsAsReferences
 * fill two 256-entry arrays, a flag and a replacement for each byte, and return the set so calls
 * chain. Append then copies runs of unflagged bytes whole and puts each flagged byte's replacement
 * in its place. Markup and QuotedAttribute build their sets once, on first use.
 */
#include "mapdoc/XmlEscapes.h"

#include "platform/base/CString.h"

XmlEscapes& XmlEscapes::Replace(unsigned char byte, std::string_view replacement)
{
    // A later Replace of the same byte overwrites the earlier replacement.
    m_special[byte] = true;
    m_replacement[byte] = replacement;
    return *this;
}

XmlEscapes& XmlEscapes::ControlsAsReferences()
{
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c = 0; c < 32; ++c) {
        // Bytes already replaced keep their replacement, which is why Markup calls this last: NUL
        // stays left out.
        if (m_special[c])
            continue;
        // Example: 9 gives "&#x09;", 31 gives "&#x1F;".
        const char reference[6] = {'&', '#', 'x', hex[c >> 4], hex[c & 15], ';'};
        Replace(c, std::string_view(reference, sizeof reference));
    }
    return *this;
}

XmlEscapes& XmlEscapes::KeepDoubleByteCharacters()
{
    m_doubleBytes = true;
    return *this;
}

void XmlEscapes::Append(std::string& out, std::string_view text) const
{
    size_t plain = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (m_doubleBytes && IsGbkLeadByte(c) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // Example: a lead byte followed by 0x3C ('<') fails this test, so the lead is copied
            // alone and the '<' is escaped.
            if (next >= 0x40 && next != 0x7F && next != 0xFF) {
                ++i;
                continue;
            }
        }
        if (!m_special[c])
            continue;
        out.append(text.data() + plain, i - plain);
        out += m_replacement[c];
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

std::string XmlEscapes::operator()(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    Append(out, text);
    return out;
}

const XmlEscapes& XmlEscapes::Markup()
{
    static const XmlEscapes set = XmlEscapes()
                                      .Replace('&', "&amp;")
                                      .Replace('<', "&lt;")
                                      .Replace('>', "&gt;")
                                      .Replace('"', "&quot;")
                                      .Replace('\'', "&apos;")
                                      .Replace(0, "")
                                      .ControlsAsReferences();
    return set;
}

const XmlEscapes& XmlEscapes::QuotedAttribute()
{
    static const XmlEscapes set = XmlEscapes().Replace('&', "&amp;").Replace('<', "&lt;").Replace('"', "&quot;");
    return set;
}
