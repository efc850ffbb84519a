// The RTF writer: a header with the font and colour tables the range uses, then each paragraph
// with its properties and its runs, each run writing only the character properties that change.
#include "platform/controls/Rtf.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace richtext {
namespace {

// The code page 936 bytes of one UTF-16 unit, looked up once per unit: -1 when it has none.
int GbkCode(char16_t ch)
{
    // A per-thread cache indexed by every UTF-16 unit, where -2 marks a unit not yet looked up, so
    // each unit is converted at most once per thread and a failed lookup (-1) is cached too.
    thread_local std::vector<int> table(65536, -2);
    int& code = table[ch];
    if (code != -2)
        return code;
    if (ch >= 0xD800 && ch <= 0xDFFF) {
        code = -1;
        return code;
    }
    const std::string bytes = codepage::FromUtf16(std::u16string(1, ch), CP_GBK);
    // A conversion that yields nothing or more than two bytes is unmappable, and so is a lone '?'
    // for any unit other than '?' itself. One byte is kept as it is; two bytes pack the lead byte
    // high, e.g. 0x81 0x40 gives 0x8140.
    if (bytes.empty() || (bytes == "?" && ch != u'?') || bytes.size() > 2)
        code = -1;
    else
        code = bytes.size() == 1 ? static_cast<unsigned char>(bytes[0])
                                 : (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
    return code;
}

// Appends one byte as the RTF escape \'hh with lowercase digits, using only its low 8 bits, e.g.
// 0xC4 gives \'c4.
void Hex(std::string& out, int byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out.push_back(digits[(byte >> 4) & 0xF]);
    out.push_back(digits[byte & 0xF]);
}

// Writes face-name bytes, already in the document code page, into the font table: bytes from 0x80
// become hex escapes, backslash and braces are escaped, and bytes below 0x20 are dropped.
void Bytes(std::string& out, std::string_view gbk)
{
    for (unsigned char b : gbk) {
        if (b >= 0x80)
            Hex(out, b);
        else if (b == '\\' || b == '{' || b == '}')
            out.push_back('\\'), out.push_back(static_cast<char>(b));
        else if (b >= 0x20)
            out.push_back(static_cast<char>(b));
    }
}

// Text of a run. Characters beyond ASCII go as code page 936 bytes in a run whose font is of
// charset 134, otherwise as \uN with a '?' for readers without Unicode.
void Text(std::string& out, std::u16string_view text, bool gbk = true)
{
    for (char16_t ch : text) {
        // Unescaped, these three would start a control word or open or close a group.
        if (ch == u'\\' || ch == u'{' || ch == u'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(ch));
        } else if (ch == u'\t') {
            // The trailing space ends the control word so the following text is not read as part
            // of it.
            out += "\\tab ";
        } else if (ch < 0x20) {
            // Other control characters, CR and LF included, are dropped; paragraph breaks come
            // only from the paragraph loop in Write.
            continue;
        } else if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
        } else if (const int code = gbk ? GbkCode(ch) : -1; code >= 0) {
            // Two-byte codes go lead byte first, e.g. 0x8140 as \'81\'40; single-byte codes as one
            // escape.
            if (code > 0xFF)
                Hex(out, code >> 8);
            Hex(out, code & 0xFF);
        } else {
            out += "\\u" + std::to_string(static_cast<int>(static_cast<int16_t>(ch))) + "?";
        }
    }
}

// The character properties last written into the body, so Switch emits only differences; font and
// size start at -1 so the first run always writes both.
struct Written {
    int font = -1;
    int size = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Index into the colour table, where 0 is the empty first entry used for automatic colour.
    int colour = 0;
};

class Writer {
public:
    // The range is normalised, so from may be greater than to.
    Writer(const Document& doc, int from, int to, const std::string& defaultFace)
        : m_doc(doc), m_from(std::min(from, to)), m_to(std::max(from, to)), m_defaultFace(defaultFace)
    {
    }

    std::string Write()
    {
        // Tables must run before the body is built, because Switch and ParagraphStart use the
        // face, colour and Symbol indexes it fills; the header listing them is written after the
        // body.
        Tables();
        std::string body;
        // Reserves about two bytes per character plus a margin; this only sizes the buffer.
        body.reserve(static_cast<size_t>(m_to - m_from) * 2 + 256);
        // Locate gives a paragraph and an offset within it; the first and last paragraphs are
        // clipped at these offsets, and those between are written whole.
        const Place a = m_doc.Locate(m_from);
        const Place b = m_doc.Locate(m_to);
        for (int p = a.para; p <= b.para; ++p) {
            const Paragraph& para = m_doc.At(p);
            ParagraphStart(body, para.para);
            const int begin = p == a.para ? a.offset : 0;
            const int end = p == b.para ? b.offset : para.Length();
            int at = 0;
            for (const Run& run : para.runs) {
                // Each run covers [at, at + length) of the paragraph and is cut to [begin, end),
                // e.g. run 5..12 with begin 8 writes 8..12; runs wholly outside are skipped.
                const int s = std::max(at, begin);
                const int e = std::min(at + run.length, end);
                if (e > s)
                    RunText(body, run.format, std::u16string_view(para.text).substr(static_cast<size_t>(s), static_cast<size_t>(e - s)));
                at += run.length;
            }
            // Only breaks between paragraphs are written here; the last paragraph's \par is
            // appended after the body.
            if (p < b.para)
                body += "\\par\r\n";
        }
        // The header declares code page 936 and font 0 as default, which Tables makes the default
        // face.
        std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
        for (size_t i = 0; i < m_faces.size(); ++i) {
            // Font numbers are table positions, matching the indexes Tables handed out.
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(m_charsets[i]) + " ";
            Bytes(out, m_faces[i]);
            out += ";}";
        }
        // The leading ';' is the empty automatic entry 0, which is why real colours are numbered
        // from 1.
        out += "}\r\n{\\colortbl ;";
        for (COLORREF c : m_colours)
            out += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
                   std::to_string(GetBValue(c)) + ";";
        out += "}\r\n\\viewkind4\\uc1";
        out += body;
        out += "\\par\r\n}\r\n";
        return out;
    }

private:
    // An empty face in a format means the writer's default face.
    const std::string& Face(const CharFormat& f) const { return f.face.empty() ? m_defaultFace : f.face; }

    // Walks the same paragraphs as Write and gathers each distinct (face, charset) pair and each
    // non-automatic colour in first-use order, plus a Symbol font if any paragraph has a bullet.
    void Tables()
    {
        std::map<std::pair<std::string, int>, int> faces;
        std::map<COLORREF, int> colours;
        auto addFace = [&](const std::string& face, int charset) {
            auto key = std::make_pair(face, charset);
            // emplace succeeds only for a new pair, so a duplicate keeps its first index.
            if (faces.emplace(key, static_cast<int>(m_faces.size())).second) {
                m_faces.push_back(face);
                m_charsets.push_back(charset);
            }
        };
        // The default face goes first so it becomes font 0, the \deff0 of the header.
        addFace(m_defaultFace, kGbkCharset);
        bool bullets = false;
        const Place a = m_doc.Locate(m_from);
        const Place b = m_doc.Locate(m_to);
        // Runs refer to entries of the document's format table, and seen skips formats already
        // gathered. Runs are not clipped here, so formats used only outside the range in the end
        // paragraphs are listed too.
        std::vector<bool> seen(static_cast<size_t>(m_doc.Formats().Count()), false);
        for (int p = a.para; p <= b.para; ++p) {
            const Paragraph& para = m_doc.At(p);
            bullets = bullets || para.para.bullet;
            for (const Run& run : para.runs) {
                if (seen[static_cast<size_t>(run.format)])
                    continue;
                seen[static_cast<size_t>(run.format)] = true;
                const CharFormat& f = m_doc.Formats().At(run.format);
                addFace(Face(f), f.charset);
                // Colour indexes are table position plus one, leaving 0 for automatic colour.
                if (!f.autoColor && colours.emplace(f.color, static_cast<int>(m_colours.size()) + 1).second)
                    m_colours.push_back(f.color);
            }
        }
        m_faceIndex = faces;
        m_colourIndex = colours;
        // Symbol is added after the index maps are copied, so it has no entry there and is reached
        // only through m_symbolFont.
        if (bullets) {
            m_symbolFont = static_cast<int>(m_faces.size());
            m_faces.push_back("Symbol");
            m_charsets.push_back(2);
        }
    }

    void ParagraphStart(std::string& out, const ParaFormat& p)
    {
        // \pard resets paragraph properties, so only values that are not the default need writing.
        out += "\\pard";
        switch (p.alignment) {
        case Align::Right: out += "\\qr"; break;
        case Align::Center: out += "\\qc"; break;
        case Align::Justify: out += "\\qj"; break;
        default: break;
        }
        // offset is the hanging part: \li takes start plus offset and \fi its negative, e.g. start
        // 360 and offset 360 give \li720\fi-360.
        const int left = p.startIndent + p.offset;
        if (left)
            out += "\\li" + std::to_string(left);
        if (p.offset)
            out += "\\fi" + std::to_string(-p.offset);
        if (p.rightIndent)
            out += "\\ri" + std::to_string(p.rightIndent);
        // A bullet paragraph means Tables saw a bullet and set m_symbolFont; the bullet is written
        // both as \pntext text and as a \pn definition in that font.
        if (p.bullet) {
            const std::string f = std::to_string(m_symbolFont);
            out += "{\\pntext\\f" + f + "\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + f + "\\pnindent0{\\pntxtb\\'b7}}";
            return;  // after a group no delimiter is needed, and a space would be text
        }
        // The space ends the last control word so the first run's text is not joined to it.
        out += " ";
    }

    // Works out the wanted properties for a format, writes control words only for those that
    // differ from m_state, and then records them.
    void Switch(std::string& out, const CharFormat& f)
    {
        Written want;
        // Tables gathered every format of every run in these paragraphs, so these lookups find
        // their keys.
        want.font = m_faceIndex.at({Face(f), f.charset});
        // \fs is in half points, which is twips divided by 10, e.g. 240 twips (12 pt) gives \fs24.
        want.size = f.sizeTwips / 10;
        want.bold = f.bold;
        want.italic = f.italic;
        want.underline = f.underline;
        want.strike = f.strike;
        want.colour = f.autoColor ? 0 : m_colourIndex.at(f.color);
        const size_t before = out.size();
        if (want.font != m_state.font)
            out += "\\f" + std::to_string(want.font);
        if (want.size != m_state.size)
            out += "\\fs" + std::to_string(want.size);
        if (want.bold != m_state.bold)
            out += want.bold ? "\\b" : "\\b0";
        if (want.italic != m_state.italic)
            out += want.italic ? "\\i" : "\\i0";
        if (want.underline != m_state.underline)
            out += want.underline ? "\\ul" : "\\ulnone";
        if (want.strike != m_state.strike)
            out += want.strike ? "\\strike" : "\\strike0";
        if (want.colour != m_state.colour)
            out += "\\cf" + std::to_string(want.colour);
        // The closing space is written only when some control word was, so an unchanged run adds
        // nothing before its text.
        if (out.size() != before)
            out.push_back(' ');
        m_state = want;
    }

    void RunText(std::string& out, int format, std::u16string_view text)
    {
        const CharFormat& f = m_doc.Formats().At(format);
        const bool gbk = f.charset == kGbkCharset || f.charset == 1;
        if (!f.link) {
            Switch(out, f);
            Text(out, text, gbk);
            return;
        }
        // A link is a HYPERLINK field whose result is the text itself.
        out += "{\\field{\\*\\fldinst{HYPERLINK \"";
        // Double quotes become single quotes so the target cannot end the quoted field argument.
        std::u16string target(text);
        std::replace(target.begin(), target.end(), u'"', u'\'');
        // The target is written with gbk left at true, whatever the run's charset.
        Text(out, target);
        out += "\"}}{\\fldrslt{";
        // Properties set inside the fldrslt group end when it closes, so m_state is put back to
        // what the reader has after the '}'.
        const Written outside = m_state;
        Switch(out, f);
        Text(out, text, gbk);
        m_state = outside;
        out += "}}}";
    }

    const Document& m_doc;
    int m_from;
    int m_to;
    std::string m_defaultFace;
    std::vector<std::string> m_faces;
    std::vector<int> m_charsets;
    std::vector<COLORREF> m_colours;
    std::map<std::pair<std::string, int>, int> m_faceIndex;
    std::map<COLORREF, int> m_colourIndex;
    int m_symbolFont = 0;
    Written m_state;
};

} // namespace

// Turns the text between two document offsets, given in either order, into a complete RTF string;
// formats with an empty face use defaultFace.
std::string WriteRtf(const Document& doc, int from, int to, const std::string& defaultFace)
{
    Writer writer(doc, from, to, defaultFace);
    return writer.Write();
}

} // namespace richtext
