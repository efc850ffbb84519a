#pragma once
// The one place XML text is escaped: what each byte of a text becomes when it is printed into a
// document. The formats differ in what they escape (a map file escapes all five markup
// characters and the control characters, the spreadsheet library's printer only "&", "<" and
// the quote of an attribute, a table's cell data its line breaks and the blanks at either end),
// and their readers and peers expect exactly those bytes, so each format keeps its own set; the
// sets are written here, side by side.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class XmlEscapes {
public:
    // Every byte as itself.
    XmlEscapes() = default;

    // `byte` becomes `replacement` (an empty one leaves the byte out).
    XmlEscapes& Replace(unsigned char byte, std::string_view replacement);
    // Every control character below 32 not replaced yet becomes "&#xHH;".
    XmlEscapes& ControlsAsReferences();
    // A double-byte character of code page 936 goes out whole, so that its trail byte is never
    // taken for a markup character (trail bytes lie at 0x40 and above; a markup character after
    // a lead byte, as in UTF-8 text, is still escaped).
    XmlEscapes& KeepDoubleByteCharacters();

    // Appends `text` escaped to `out`; runs of bytes that need nothing are copied whole.
    void Append(std::string& out, std::string_view text) const;
    std::string operator()(std::string_view text) const;
    bool Escapes(unsigned char byte) const { return m_special[byte]; }
    // No byte of `text` is escaped: it goes out as it is.
    bool Plain(std::string_view text) const
    {
        for (const char c : text) {
            if (m_special[static_cast<unsigned char>(c)])
                return false;
        }
        return true;
    }

    // The five entities every XML reader knows by name, as the readers of map texts decode them.
    struct NamedEntity {
        std::string_view text;
        char value;
    };
    static constexpr NamedEntity kNamedEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

    // The map formats: & < > " ' as their entities, other control characters as references,
    // NUL (which no XML text can carry, not even as a reference) left out.
    static const XmlEscapes& Markup();
    // The spreadsheet library's printed attribute values, in double quotes: & < ".
    static const XmlEscapes& QuotedAttribute();

private:
    std::array<bool, 256> m_special{};
    std::array<std::string, 256> m_replacement;
    bool m_doubleBytes = false;
};
