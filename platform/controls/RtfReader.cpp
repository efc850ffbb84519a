// The RTF reader: a tokeniser pulling bytes from the source, a stack of group states, and a
// builder that decodes text bytes in the code page in force and appends them to the document.
//
// Sections: code pages (ByteDecoder) · input (Input) · the reader's state (State, Font) ·
// control words (Reader::Word) · text and groups (Reader::Run).
#include "platform/controls/Rtf.h"

#include "platform/base/CodePage.h"
#include "platform/base/HexDigits.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace richtext {
namespace {

// ---------------------------------------------------------------------------------------------
// Code pages

UINT CodePageOfCharset(int charset, UINT documentPage)
{
    switch (charset) {
    case 0: return 1252;
    case 1: return documentPage;
    case 2: return 1252;
    case 77: return 10000;  // the Mac character sets
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 130: return 1361;
    case 254: return 437;
    case 255: return 850;
    default: return documentPage;
    }
}

// Bytes 0x80..0x9F of code page 1252; the rest of its upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void DecodeCp1252(std::string_view bytes, std::u16string& out)
{
    for (unsigned char b : bytes)
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
}

// The names iconv may know a code page by, the likeliest first. The Mac code pages have names
// of their own; those of the Far East are the Windows code pages they extend.
std::vector<std::string> IconvNames(UINT codePage)
{
    switch (codePage) {
    case 10000: return {"MACINTOSH"};
    case 10001: return {"CP932", "SHIFT_JIS"};
    case 10002: return {"CP950", "BIG5"};
    case 10003: return {"CP949", "EUC-KR"};
    case 10004: return {"MACARABIC"};
    case 10005: return {"MACHEBREW"};
    case 10006: return {"MACGREEK"};
    case 10007: return {"MAC-CYRILLIC", "CP10007"};
    case 10008: return {"GBK", "GB2312"};
    case 10017: return {"MACUKRAINIAN"};
    case 10021: return {"MACTHAI"};
    case 10029: return {"MAC-CENTRALEUROPE"};
    case 10079: return {"MAC-IS"};
    case 10081: return {"MACTURKISH"};
    case 20127: return {"ASCII"};
    case 20866: return {"KOI8-R"};
    case 21866: return {"KOI8-U"};
    case 20932:
    case 51932: return {"EUC-JP"};
    case 50220: return {"ISO-2022-JP"};
    case 51949: return {"EUC-KR"};
    case 54936: return {"GB18030"};
    case 65001: return {"UTF-8"};
    default: break;
    }
    // The ISO 8859 parts under their Windows numbers.
    if (codePage >= 28591 && codePage <= 28606)
        return {"ISO-8859-" + std::to_string(codePage - 28590)};
    const std::string number = std::to_string(codePage);
    return {"CP" + number, "WINDOWS-" + number, "IBM" + number};
}

class Iconv {
public:
    explicit Iconv(UINT codePage)
    {
        for (const std::string& name : IconvNames(codePage)) {
            m_cd = iconv_open("UTF-16LE", name.c_str());
            if (Valid())
                return;
        }
    }
    ~Iconv()
    {
        if (Valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Bytes that form no character become U+FFFD, one byte at a time.
    void Decode(std::string_view bytes, std::u16string& out)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes);
        char* src = in.data();
        size_t left = in.size();
        std::vector<char> buffer(in.size() * 4 + 8);
        while (left > 0) {
            char* dst = buffer.data();
            size_t room = buffer.size();
            const size_t r = iconv(m_cd, &src, &left, &dst, &room);
            const size_t produced = buffer.size() - room;
            for (size_t i = 0; i + 1 < produced; i += 2)
                out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                                    (static_cast<unsigned char>(buffer[i + 1]) << 8)));
            if (r == static_cast<size_t>(-1) && left > 0) {
                out.push_back(u'\uFFFD');
                ++src;
                --left;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        // Some code pages (1258) hold a letter back for a combining mark that may follow.
        char* dst = buffer.data();
        size_t room = buffer.size();
        iconv(m_cd, nullptr, nullptr, &dst, &room);
        for (size_t i = 0; i + 1 < buffer.size() - room; i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                                (static_cast<unsigned char>(buffer[i + 1]) << 8)));
    }

private:
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
};

class ByteDecoder {
public:
    void Decode(std::string_view bytes, UINT codePage, std::u16string& out)
    {
        if (codePage == 936) {
            out += codepage::ToUtf16(bytes, CP_GBK);
            return;
        }
        if (codePage == 1252) {
            DecodeCp1252(bytes, out);
            return;
        }
        auto it = m_converters.find(codePage);
        if (it == m_converters.end())
            it = m_converters.emplace(codePage, std::make_unique<Iconv>(codePage)).first;
        if (it->second->Valid())
            it->second->Decode(bytes, out);
        else
            DecodeCp1252(bytes, out);  // a code page nobody knows: keep the bytes as Latin text
    }

private:
    std::map<UINT, std::unique_ptr<Iconv>> m_converters;
};

// ---------------------------------------------------------------------------------------------
// Input

class Input {
public:
    explicit Input(const ByteSource& source) : m_source(source) {}

    int Get()
    {
        if (m_at == m_size && !Fill())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_at++]);
    }
    int Peek()
    {
        if (m_at == m_size && !Fill())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_at]);
    }
    void Skip(long long count)
    {
        while (count > 0) {
            if (m_at == m_size && !Fill())
                return;
            const long long take = std::min<long long>(count, static_cast<long long>(m_size - m_at));
            m_at += static_cast<size_t>(take);
            count -= take;
        }
    }

private:
    bool Fill()
    {
        if (m_ended)
            return false;
        m_at = 0;
        m_size = m_source(m_buffer.data(), m_buffer.size());
        if (m_size == 0 || m_size > m_buffer.size()) {
            m_size = 0;
            m_ended = true;
            return false;
        }
        return true;
    }

    const ByteSource& m_source;
    std::array<char, 65536> m_buffer{};
    size_t m_at = 0;
    size_t m_size = 0;
    bool m_ended = false;
};

// ---------------------------------------------------------------------------------------------
// State

// ListMarker: the text a writer shows before a list paragraph (\listtext, \pntext).
enum class Dest { Text, FontTable, ColorTable, Skip, FieldInstruction, BulletLevel, ListMarker };
enum class Script { Latin, RightToLeft, DoubleByte };

struct State {
    Dest dest = Dest::Text;
    int font = -1;  // -1: the document's default font
    CharFormat format;
    int colourIndex = 0;
    ParaFormat para;
    int leftIndent = 0;  // \li, twips
    int firstIndent = 0;  // \fi
    bool listParagraph = false;  // \lsN: a paragraph of a list whose marker may come as text
    int unicodeSkip = 1;  // \ucN
    int formatIndex = -1;  // interned CharFormat of this state; -1: not yet
    int field = -1;  // the field whose group this is inside
    bool fieldResult = false;
    Script script = Script::Latin;
    // A group whose pictures are the document's (\shppict); a picture in a group of the copy
    // for older readers (\nonshppict) is the same picture again.
    bool pictureHolder = false;
    // Inside \upr: the text for older readers is skipped, its \ud version is read into the
    // destination in force before.
    bool unicodePair = false;
    Dest beforePair = Dest::Text;
};

struct Font {
    std::string face;  // code page 936
    int charset = 1;
};

struct Field {
    std::u16string instruction;
    size_t depth = 0;  // the state stack's size inside the field's group
};

// A piece of a list marker's text in its format; `symbols`: in a font of symbols (charset 2).
struct MarkerPiece {
    std::u16string text;
    int format = 0;
    bool symbols = false;
};

constexpr int kMaxTableEntries = 4096;
constexpr int kMaxParam = 1 << 24;

std::string ToGbk(const std::u16string& text)
{
    return codepage::FromUtf16(text, CP_GBK);
}

class Reader {
public:
    Reader(const ByteSource& source, std::shared_ptr<FormatTable> formats) : m_input(source), m_doc(formats)
    {
        m_base.format.sizeTwips = kRtfDefaultSizeTwips;
        m_stack.push_back(m_base);
    }

    Document Run()
    {
        for (;;) {
            const int c = m_input.Get();
            if (c < 0)
                break;
            switch (c) {
            case '{':
                Flush();
                Open();
                break;
            case '}':
                Flush();
                Close();
                if (m_stack.size() == 1 && m_overflow == 0 && m_opened)
                    return End();  // what follows the document's closing brace is not part of it
                break;
            case '\\':
                Escape();
                break;
            case '\r':
            case '\n':
                break;
            default:
                Byte(static_cast<char>(c));
                break;
            }
        }
        return End();
    }

    // What the document read by Run left out.
    const RtfOmissions& Omitted() const { return m_omitted; }

private:
    State& Top() { return m_stack.back(); }

    // ----- groups

    // Groups nested past kMaxDepth get no state of their own (a state for each of millions of
    // braces would take gigabytes): they share the deepest one. Still, each is a group: a
    // destination one of them starts ends with it (an ignorable destination is skipped whole),
    // and whatever they changed is undone when the outermost of them closes, so the group at
    // the limit goes on as they found it.
    void Open()
    {
        m_opened = true;
        m_skipLeft = 0;
        m_ignorableNext = false;
        m_groupStart = true;
        if (m_stack.size() >= static_cast<size_t>(kMaxDepth)) {
            if (m_overflow == 0)
                m_overflowSaved = m_stack.back();
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_stack.back());
    }

    void Close()
    {
        m_skipLeft = 0;
        if (m_overflow > 0) {
            if (!m_overflowDests.empty() && m_overflowDests.back().depth == m_overflow) {
                Top().dest = m_overflowDests.back().dest;
                m_overflowDests.pop_back();
            }
            if (--m_overflow == 0)
                m_stack.back() = m_overflowSaved;
            return;
        }
        if (m_stack.size() <= 1)
            return;  // a stray closing brace
        State closing = m_stack.back();
        CloseDestination(closing);
        m_stack.pop_back();
        if (!m_fields.empty() && m_fields.back().depth > m_stack.size())
            m_fields.pop_back();
    }

    void CloseDestination(const State& closing)
    {
        if (closing.dest == Dest::FontTable && !m_fontBytes.empty())
            CommitFont(closing);
    }

    // ----- control words

    void Escape()
    {
        const int c = m_input.Peek();
        if (c < 0)
            return;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            ReadWord();
            return;
        }
        m_input.Get();
        switch (c) {
        case '\'': {
            const int high = HexDigitValue(static_cast<char>(m_input.Get()));
            const int low = HexDigitValue(static_cast<char>(m_input.Peek()));
            if (high < 0)
                return;
            int value = high;
            if (low >= 0) {
                m_input.Get();
                value = high * 16 + low;
            }
            if (m_skipLeft > 0) {
                --m_skipLeft;
                return;
            }
            m_pending.push_back(static_cast<char>(value));
            return;
        }
        case '*':
            m_ignorableNext = true;
            return;
        case '\\':
        case '{':
        case '}':
            Byte(static_cast<char>(c));
            return;
        case '~':
            Char(u'\u00A0');
            return;
        case '_':
            Char(u'\u2011');
            return;
        case '-':
            return;  // an optional hyphen shows nothing
        case '\r':
        case '\n':
            Flush();
            Paragraph();
            return;
        case '\t':
            Char(u'\t');
            return;
        default:
            return;
        }
    }

    void ReadWord()
    {
        char word[33];
        size_t n = 0;
        for (int c = m_input.Peek(); (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); c = m_input.Peek()) {
            m_input.Get();
            if (n < sizeof word - 1)
                word[n++] = static_cast<char>(c);
        }
        word[n] = 0;
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        if (m_input.Peek() == '-') {
            m_input.Get();
            negative = true;
        }
        for (int c = m_input.Peek(); c >= '0' && c <= '9'; c = m_input.Peek()) {
            m_input.Get();
            hasParam = true;
            if (param < INT_MAX)
                param = param * 10 + (c - '0');
        }
        if (negative)
            param = -param;
        param = std::clamp<long long>(param, INT_MIN, INT_MAX);
        if (m_input.Peek() == ' ')
            m_input.Get();
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        const bool ignorable = m_ignorableNext;
        m_ignorableNext = false;
        Word(std::string_view(word, n), hasParam, static_cast<int>(param), groupStart, ignorable);
    }

    void Word(std::string_view w, bool hasParam, int param, bool groupStart, bool ignorable)
    {
        if (w == "bin") {
            Flush();
            m_input.Skip(hasParam && param > 0 ? param : 0);  // binary data is never text
            return;
        }
        State& s = Top();
        if (w == "pict" && (s.dest == Dest::Text || s.pictureHolder))
            ++m_omitted.pictures;  // kept out of the document, but said
        if (w == "ud" && s.unicodePair) {
            s.dest = s.beforePair;
            s.unicodePair = false;
            return;
        }
        if (s.dest == Dest::Skip)
            return;
        if (w == "u") {
            if (m_skipLeft > 0) {
                --m_skipLeft;
                return;
            }
            Flush();
            const int unit = param < 0 ? param + 65536 : param;
            Char(static_cast<char16_t>(unit & 0xFFFF));
            m_skipLeft = s.unicodeSkip;
            return;
        }
        if (m_skipLeft > 0) {
            --m_skipLeft;  // a fallback for \u may itself be a control word
            return;
        }
        Flush();
        const Dest before = s.dest;
        if (Destination(w, groupStart, ignorable)) {
            NoteOverflowDestination(before);
            return;
        }
        if (s.dest == Dest::FontTable) {
            FontWord(w, param);
            return;
        }
        if (s.dest == Dest::ColorTable) {
            ColourWord(w, param);
            return;
        }
        if (s.dest == Dest::BulletLevel) {
            if (w == "pnlvlblt" && m_stack.size() >= 2)
                m_stack[m_stack.size() - 2].para.bullet = true;  // the paragraph's own group
            return;
        }
        if (CharacterWord(w, hasParam, param) || ParagraphWord(w, hasParam, param))
            return;
        SpecialWord(w, param);
    }

    // A group past the depth limit started a destination: it ends when that group closes.
    void NoteOverflowDestination(Dest before)
    {
        if (m_overflow == 0 || Top().dest == before)
            return;
        if (m_overflowDests.empty() || m_overflowDests.back().depth != m_overflow)
            m_overflowDests.push_back({m_overflow, before});
    }

    // A word that starts a destination: returns true when it was one.
    bool Destination(std::string_view w, bool groupStart, bool ignorable)
    {
        State& s = Top();
        static const std::vector<std::string_view> skipped = {
            "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr", "headerf", "footerl",
            "footerr", "footerf", "footnote", "listtable", "listoverridetable", "revtbl", "rsidtbl",
            "xmlnstbl", "objdata", "themedata", "colorschememapping",
            "latentstyles", "datastore", "generator", "private", "annotation", "atnauthor", "atnid",
            "nonshppict", "fonttbl_alt", "template", "filetbl", "userprops", "docvar", "nonesttables"};
        if (w == "fonttbl") {
            s.dest = Dest::FontTable;
            return true;
        }
        if (w == "colortbl") {
            s.dest = Dest::ColorTable;
            m_colours.clear();
            ResetColour();
            return true;
        }
        if (w == "fldinst") {
            s.dest = Dest::FieldInstruction;
            return true;
        }
        if (w == "field") {
            m_fields.push_back(Field{{}, m_stack.size()});
            s.field = static_cast<int>(m_fields.size()) - 1;
            return true;
        }
        if (w == "fldrslt") {
            if (!m_fields.empty()) {
                std::u16string inst = m_fields.back().instruction;
                inst.erase(0, inst.find_first_not_of(u" \t"));
                if (inst.rfind(u"HYPERLINK", 0) == 0) {
                    s.format.link = true;
                    s.formatIndex = -1;
                }
            }
            return true;
        }
        if (w == "pn") {
            s.dest = Dest::BulletLevel;
            return true;
        }
        if (w == "listtext" || w == "pntext") {
            s.dest = Dest::ListMarker;
            m_marker.clear();  // one marker per paragraph: a second one stands for the same
            return true;
        }
        if (w == "nesttableprops")
            return true;  // a nested row's properties and its \nestrow: read on in the text
        if (w == "shppict") {
            s.dest = Dest::Skip;
            s.pictureHolder = true;
            return true;
        }
        if (w == "upr") {
            s.beforePair = s.dest;
            s.unicodePair = true;
            s.dest = Dest::Skip;
            return true;
        }
        if (std::find(skipped.begin(), skipped.end(), w) != skipped.end()) {
            s.dest = Dest::Skip;
            return true;
        }
        if (groupStart && ignorable) {
            s.dest = Dest::Skip;  // an ignorable destination this reader does not know
            return true;
        }
        return false;
    }

    bool CharacterWord(std::string_view w, bool hasParam, int param)
    {
        State& s = Top();
        // Which script the associated properties (\ab, \ai, \afs, \af) speak of: in \dbch
        // text they are the properties of double-byte (Chinese) characters, and the word
        // processors that write them that way mean them for this text.
        if (w == "rtlch" || w == "ltrch" || w == "loch" || w == "hich" || w == "dbch") {
            s.script = w == "dbch" ? Script::DoubleByte : w == "rtlch" ? Script::RightToLeft : Script::Latin;
            return true;
        }
        if (w == "ab" || w == "ai" || w == "afs" || w == "af") {
            if (s.script != Script::DoubleByte)
                return true;
            return CharacterWord(w.substr(1), hasParam, param);
        }
        CharFormat& f = s.format;
        const bool on = !hasParam || param != 0;
        if (w == "plain") {
            f = m_base.format;
            s.font = -1;
            s.colourIndex = 0;
            s.script = Script::Latin;
        } else if (w == "b") {
            f.bold = on;
        } else if (w == "i") {
            f.italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulwave" ||
                   w == "ulth" || w == "uldashd" || w == "uldashdd" || w == "ulhwave" || w == "ulldash" ||
                   w == "ulthd" || w == "ulthdash" || w == "ululdbwave") {
            f.underline = on;
        } else if (w == "ulnone") {
            f.underline = false;
        } else if (w == "strike" || w == "striked") {
            f.strike = on;
        } else if (w == "fs") {
            f.sizeTwips = std::clamp(hasParam ? param : 24, 2, 3276) * 10;
        } else if (w == "f") {
            s.font = std::clamp(param, 0, kMaxParam);
        } else if (w == "cf") {
            s.colourIndex = std::clamp(param, 0, kMaxTableEntries);
        } else {
            return false;
        }
        s.formatIndex = -1;
        return true;
    }

    bool ParagraphWord(std::string_view w, bool hasParam, int param)
    {
        State& s = Top();
        ParaFormat& p = s.para;
        const int twips = std::clamp(param, -kMaxParam, kMaxParam);
        if (w == "pard") {
            p = ParaFormat{};
            s.leftIndent = 0;
            s.firstIndent = 0;
            s.listParagraph = false;
        } else if (w == "ql") {
            p.alignment = Align::Left;
        } else if (w == "qr") {
            p.alignment = Align::Right;
        } else if (w == "qc") {
            p.alignment = Align::Center;
        } else if (w == "qj" || w == "qd") {
            p.alignment = Align::Justify;
        } else if (w == "li") {
            s.leftIndent = twips;
        } else if (w == "ri") {
            p.rightIndent = twips;
        } else if (w == "fi") {
            s.firstIndent = twips;
        } else if (w == "ls") {
            s.listParagraph = hasParam && param > 0;
        } else {
            return false;
        }
        return true;
    }

    void SpecialWord(std::string_view w, int param)
    {
        struct Symbol {
            std::string_view word;
            char16_t ch;
        };
        static const Symbol symbols[] = {
            {"tab", u'\t'},        {"cell", u'\t'},       {"nestcell", u'\t'},  {"bullet", u'\u2022'},
            {"emdash", u'\u2014'}, {"endash", u'\u2013'}, {"lquote", u'\u2018'}, {"rquote", u'\u2019'},
            {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'},
            {"enspace", u'\u2002'}, {"qmspace", u'\u2005'}, {"zwj", u'\u200D'}, {"zwnj", u'\u200C'}};
        State& s = Top();
        for (const Symbol& sym : symbols)
            if (w == sym.word) {
                Char(sym.ch);
                return;
            }
        if (w == "par" || w == "row" || w == "nestrow" || w == "line" || w == "page" || w == "sect") {
            Paragraph();
        } else if (w == "uc") {
            s.unicodeSkip = std::clamp(param, 0, 16);
        } else if (w == "ansicpg") {
            if (param > 0) {
                m_documentPage = static_cast<UINT>(param);
                m_pageNamed = true;
            }
        } else if (w == "ansi" || w == "mac" || w == "pc" || w == "pca") {
            // The document's character set; an \ansicpgN names the code page exactly.
            if (!m_pageNamed)
                m_documentPage = w == "ansi" ? 1252 : w == "mac" ? 10000 : w == "pc" ? 437 : 850;
        } else if (w == "deff") {
            m_defaultFont = std::clamp(param, 0, kMaxParam);
        }
    }

    void FontWord(std::string_view w, int param)
    {
        if (w == "f") {
            if (!m_fontBytes.empty())
                CommitFont(Top());
            m_fontNumber = std::clamp(param, 0, kMaxParam);
            m_fontCharset = 1;
        } else if (w == "fcharset") {
            m_fontCharset = param;
        }
    }

    void CommitFont(const State&)
    {
        std::string bytes = m_fontBytes;
        m_fontBytes.clear();
        while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == ';'))
            bytes.pop_back();
        if (static_cast<int>(m_fonts.size()) >= kMaxTableEntries && !m_fonts.count(m_fontNumber))
            return;
        std::u16string face;
        m_decoder.Decode(bytes, CodePageOfCharset(m_fontCharset, m_documentPage), face);
        Font& font = m_fonts[m_fontNumber];
        font.face = ToGbk(face);
        if (font.face.size() > 31)
            font.face.resize(31);
        font.charset = m_fontCharset;
    }

    void ColourWord(std::string_view w, int param)
    {
        const int v = std::clamp(param, 0, 255);
        if (w == "red")
            m_red = v, m_colourSet = true;
        else if (w == "green")
            m_green = v, m_colourSet = true;
        else if (w == "blue")
            m_blue = v, m_colourSet = true;
    }

    void ResetColour()
    {
        m_red = m_green = m_blue = 0;
        m_colourSet = false;
    }

    // ----- text

    void Byte(char c)
    {
        if (m_stack.back().dest == Dest::Skip)
            return;  // a skipped destination (a picture's data) is never held
        if (m_skipLeft > 0) {
            --m_skipLeft;
            return;
        }
        m_pending.push_back(c);
    }

    void Char(char16_t ch)
    {
        Flush();
        State& s = Top();
        if (s.dest == Dest::Text) {
            AppendText(std::u16string_view(&ch, 1));
        } else if (s.dest == Dest::ListMarker) {
            HoldMarker(std::u16string_view(&ch, 1));
        } else if (s.dest == Dest::FieldInstruction && !m_fields.empty()) {
            if (m_fields.back().instruction.size() < 4096)
                m_fields.back().instruction.push_back(ch);
        }
    }

    // Hands the bytes gathered so far to their destination.
    void Flush()
    {
        if (m_pending.empty())
            return;
        std::string bytes;
        bytes.swap(m_pending);
        State& s = Top();
        switch (s.dest) {
        case Dest::Text: {
            m_text.clear();
            m_decoder.Decode(bytes, TextPage(s), m_text);
            AppendText(m_text);
            return;
        }
        case Dest::FontTable:
            for (char c : bytes) {
                if (c == ';') {
                    m_fontBytes.push_back(c);
                    CommitFont(s);
                } else if (m_fontBytes.size() < 256) {
                    m_fontBytes.push_back(c);
                }
            }
            return;
        case Dest::ColorTable:
            for (char c : bytes)
                if (c == ';') {
                    if (static_cast<int>(m_colours.size()) < kMaxTableEntries)
                        m_colours.push_back(m_colourSet ? static_cast<long long>(RGB(m_red, m_green, m_blue)) : -1);
                    ResetColour();
                }
            return;
        case Dest::ListMarker: {
            std::u16string text;
            m_decoder.Decode(bytes, TextPage(s), text);
            HoldMarker(text);
            return;
        }
        case Dest::FieldInstruction: {
            if (m_fields.empty())
                return;
            std::u16string text;
            m_decoder.Decode(bytes, m_documentPage, text);
            std::u16string& inst = m_fields.back().instruction;
            inst.append(text.substr(0, 4096 - std::min<size_t>(4096, inst.size())));
            return;
        }
        default:
            return;
        }
    }

    UINT TextPage(const State& s)
    {
        const int number = s.font >= 0 ? s.font : m_defaultFont;
        auto it = m_fonts.find(number);
        return it == m_fonts.end() ? m_documentPage : CodePageOfCharset(it->second.charset, m_documentPage);
    }

    int FormatIndex()
    {
        State& s = Top();
        if (s.formatIndex >= 0)
            return s.formatIndex;
        CharFormat f = s.format;
        const int number = s.font >= 0 ? s.font : m_defaultFont;
        auto it = m_fonts.find(number);
        if (it != m_fonts.end()) {
            f.face = it->second.face;
            f.charset = static_cast<BYTE>(it->second.charset == 1 ? kGbkCharset : it->second.charset);
        }
        const size_t colour = static_cast<size_t>(s.colourIndex);
        if (colour > 0 && colour < m_colours.size() && m_colours[colour] >= 0) {
            f.autoColor = false;
            f.color = static_cast<COLORREF>(m_colours[colour]);
        } else {
            f.autoColor = true;
            f.color = 0;
        }
        s.formatIndex = m_doc.Formats().Intern(f);
        return s.formatIndex;
    }

    // Control characters other than the tab are not text in RTF (raw line ends are ignored
    // before they get here); they are dropped.
    static std::u16string WithoutControls(std::u16string_view text)
    {
        std::u16string kept;
        for (char16_t c : text)
            if (c >= 0x20 || c == u'\t')
                kept.push_back(c);
        return kept;
    }

    void AppendText(std::u16string_view text)
    {
        const std::u16string kept = WithoutControls(text);
        if (kept.empty())
            return;
        ShowMarker();
        Put(kept, FormatIndex());
    }

    void Put(std::u16string_view text, int format)
    {
        m_doc.Append(text, format);
        m_doc.Last().para = CurrentPara();
        m_endedWithPar = false;
    }

    // A list paragraph's marker (its number, or the bullet character) as the writer showed it,
    // held in its own format until the paragraph's text begins.
    void HoldMarker(std::u16string_view text)
    {
        std::u16string kept = WithoutControls(text);
        if (kept.empty())
            return;
        const auto font = m_fonts.find(Top().font >= 0 ? Top().font : m_defaultFont);
        const bool symbols = font != m_fonts.end() && font->second.charset == 2;
        m_marker.push_back({std::move(kept), FormatIndex(), symbols});
    }

    // A marker of one character that is no letter or digit ("•", "·", "-", "■"), any one
    // character of a symbol font, or the lone "o" of a hollow bullet is a bullet: the
    // document draws it as the paragraph's bullet, in which the code page need not have it.
    static bool IsBullet(const std::vector<MarkerPiece>& pieces)
    {
        std::u16string shown;
        bool symbols = false;
        for (const MarkerPiece& piece : pieces) {
            for (char16_t c : piece.text)
                if (c != u'\t' && c != u' ')
                    shown.push_back(c);
            symbols = symbols || piece.symbols;
        }
        if (shown.size() != 1)
            return false;
        const char16_t c = shown[0];
        const bool letterOrDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        return symbols || c == u'o' || !letterOrDigit;
    }

    // The held marker goes in front of the paragraph's text, as the writer showed it; a list
    // paragraph (\ls) whose number is shown so gets no bullet besides. A bullet marker makes
    // the paragraph a bullet paragraph instead, and a paragraph drawn with a bullet already
    // (an old-style bullet level, \pnlvlblt) does not repeat it.
    void ShowMarker()
    {
        if (m_marker.empty())
            return;
        std::vector<MarkerPiece> pieces;
        pieces.swap(m_marker);
        if (Top().para.bullet)
            return;
        if (IsBullet(pieces)) {
            m_markerBullet = true;
            return;
        }
        m_markerShown = true;
        for (const MarkerPiece& piece : pieces)
            Put(piece.text, piece.format);
    }

    ParaFormat CurrentPara()
    {
        State& s = Top();
        ParaFormat p = s.para;
        // A list paragraph whose marker came as a bullet or not at all is shown with a bullet.
        p.bullet = p.bullet || m_markerBullet || (s.listParagraph && !m_markerShown);
        p.startIndent = std::clamp(s.leftIndent + s.firstIndent, -kMaxParam, kMaxParam);
        p.offset = std::clamp(-s.firstIndent, -kMaxParam, kMaxParam);
        return p;
    }

    void Paragraph()
    {
        State& s = Top();
        if (s.dest != Dest::Text)
            return;
        ShowMarker();  // an empty list item still shows its number
        m_doc.Last().para = CurrentPara();
        if (m_doc.Last().Length() == 0)
            m_doc.Last().runs.front().format = FormatIndex();
        m_markerShown = false;
        m_markerBullet = false;
        m_doc.AppendParagraph(CurrentPara());
        m_doc.Last().runs.front().format = FormatIndex();
        m_endedWithPar = true;
    }

    Document End()
    {
        Flush();
        ShowMarker();
        Finish();
        return std::move(m_doc);
    }

    void Finish()
    {
        // The last \par ends the last paragraph rather than opening an empty one.
        if (m_endedWithPar && m_doc.ParagraphCount() > 1 && m_doc.Last().Length() == 0) {
            std::vector<richtext::Paragraph> none;
            m_doc.ReplaceParagraphs(m_doc.ParagraphCount() - 1, 1, std::move(none));
            return;
        }
        if (m_stack.size() > 1)
            m_doc.Last().para = CurrentPara();  // truncated: the properties in force at the end
    }

    Input m_input;
    Document m_doc;
    State m_base;
    std::vector<State> m_stack;
    // Groups open past kMaxDepth, the deepest state as the first of them found it, and the
    // destinations they started: the destination in force before, by the group's depth.
    size_t m_overflow = 0;
    State m_overflowSaved;
    struct OverflowDest {
        size_t depth;
        Dest dest;
    };
    std::vector<OverflowDest> m_overflowDests;
    bool m_ignorableNext = false;
    bool m_groupStart = false;
    int m_skipLeft = 0;
    std::string m_pending;
    std::u16string m_text;
    ByteDecoder m_decoder;
    UINT m_documentPage = 1252;
    int m_defaultFont = 0;
    std::unordered_map<int, Font> m_fonts;
    std::string m_fontBytes;
    int m_fontNumber = 0;
    int m_fontCharset = 1;
    std::vector<long long> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourSet = false;
    std::vector<Field> m_fields;
    bool m_endedWithPar = false;
    bool m_pageNamed = false;  // an \ansicpgN was read
    bool m_opened = false;  // the document's first group began
    std::vector<MarkerPiece> m_marker;  // the list marker held for the paragraph's text
    bool m_markerShown = false;  // the paragraph's text begins with its marker
    bool m_markerBullet = false;  // the paragraph's marker was a bullet
    RtfOmissions m_omitted;
};

} // namespace

Document ReadRtf(const ByteSource& source, std::shared_ptr<FormatTable> formats, RtfOmissions* omitted)
{
    Reader reader(source, std::move(formats));
    Document doc = reader.Run();
    if (omitted)
        omitted->pictures += reader.Omitted().pictures;
    return doc;
}

Document ReadRtf(std::string_view rtf, std::shared_ptr<FormatTable> formats, RtfOmissions* omitted)
{
    size_t at = 0;
    ByteSource source = [&](char* buffer, size_t size) {
        const size_t n = std::min(size, rtf.size() - at);
        std::memcpy(buffer, rtf.data() + at, n);
        at += n;
        return n;
    };
    return ReadRtf(source, std::move(formats), omitted);
}

bool LooksLikeRtf(std::string_view start)
{
    return start.rfind("{\\rtf", 0) == 0;
}

} // namespace richtext
