/*
 * Parses tagged text into a tree of objects under m_root and prints that tree back. Parse resets
 * the state, then ParseContent reads tokens with ReadToken and calls itself once per nested
 * element. Every read moves m_state (position, line and column), which is saved and restored so
 * that a tag can be read again by the parent element. The parse is lenient: a '<' that opens no
 * markup is text, and ClosesParent may let a tag or an end tag close enclosing elements. Entities
 * live in m_entities, which holds the five predefined ones plus any declared in a DOCTYPE, and the
 * escape table built from them is rebuilt only when needed. Writing walks the top-level children
 * through an XmlTextWriter and hands the text in pieces to a file or a CMemory.
 */
#include "spreadsheet/COXParser.h"

#include "platform/base/CodePage.h"
#include "platform/base/CString.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstring>
#include <strings.h>

namespace {

bool IsBlank(char c)
{
    // Space and the control bytes from tab through carriage return count as blank.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsNameChar(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80)
        return true;  // bytes of double-byte characters belong to the name
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == ':' || b == '_' ||
           b == '-';
}

// Whether the '<' at `at` opens a start tag: a name follows it and the tag reaches its '>'
// before another '<' (quoted values aside). A '<' that opens none is a character of text, as
// a table's cell may hold one unescaped ("a<b", "1 < 2"). At the end of the text it counts as a
// tag, so that the tag's reader reports the cut.
bool OpensStartTag(const char* at, const char* end)
{
    // For example, "<b>" has a name byte and reaches '>', so it is a tag; "< 2" fails at once
    // because a space is no name byte; "<a <b>" meets a second '<' first and is text.
    const char* p = at + 1;
    if (p >= end)
        return true;
    if (!IsNameChar(*p))
        return false;
    while (p < end && IsNameChar(*p))
        ++p;
    while (p < end) {
        const char c = *p;
        if (c == '>')
            return true;
        if (c == '<')
            return false;
        // A quoted value is skipped whole, so a '<' or '>' inside it neither ends nor rejects the
        // tag. An unclosed quote counts as a tag, so that the tag's reader reports the cut.
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(p + 1, c, static_cast<size_t>(end - p - 1));
            if (close == nullptr)
                return true;
            p = static_cast<const char*>(close) + 1;
            continue;
        }
        ++p;
    }
    return true;
}

// Whether the '<' at `at` opens markup (an end tag, a declaration, a comment, a processing
// instruction or a start tag) rather than being text.
bool OpensMarkup(const char* at, const char* end)
{
    // End tags, declarations and processing instructions are recognised by their second byte
    // alone; what follows that byte is not checked.
    if (at + 1 < end && (at[1] == '/' || at[1] == '!' || at[1] == '?'))
        return true;
    return OpensStartTag(at, end);
}

bool AllDigits(const char* p, bool hex)
{
    // An empty digit string is rejected, so "&#;" and "&#x;" resolve to nothing.
    if (*p == '\0')
        return false;
    for (; *p != '\0'; ++p) {
        const char c = *p;
        const bool digit = (c >= '0' && c <= '9') ||
                           (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit)
            return false;
    }
    return true;
}

// A code point as program text (code page 936); characters it lacks become '?'.
std::string CodePointText(unsigned long cp)
{
    // ASCII is returned as itself. Any other code point goes through UTF-16, and one above 0xFFFF
    // becomes a surrogate pair. For example, 0x1F600 minus 0x10000 is 0xF600, which gives the
    // units 0xD83D and 0xDE00.
    if (cp < 0x80)
        return std::string(1, static_cast<char>(cp));
    std::u16string units;
    if (cp <= 0xFFFF) {
        units.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
    return codepage::FromUtf16(units);
}

} // namespace

// The entity table has 67 buckets and is case-insensitive (the second argument is 0), so "&GT;"
// resolves like "&gt;". A DOCTYPE entity of the same name later replaces one of these five values.
COXParser::COXParser() : m_entities(67, 0)
{
    m_entities.Add("gt", ">");
    m_entities.Add("lt", "<");
    m_entities.Add("amp", "&");
    m_entities.Add("apos", "'");
    m_entities.Add("quot", "\"");
}

COXParser::~COXParser() = default;

// A null text returns 0 and leaves the current tree as it is. Otherwise the old tree is cleared
// and the result for the top level is returned (1 when it was read). Names and values are read as
// views into the text during the parse, so the text must stay unchanged until Parse returns.
int COXParser::Parse(const char* text)
{
    if (text == nullptr)
        return 0;
    Reset();
    m_text = text;
    // The end is found with strlen, so the parse stops at the first zero byte.
    m_end = text + std::strlen(text);
    BeginParse();
    // The root is parsed at depth 0. At that depth a stray end tag is skipped after it is
    // reported, and the text may end without any closing tag.
    const int result = ParseContent(&m_root, 0);
    EndParse();
    return result;
}

void COXParser::Reset()
{
    m_token = kNoToken;
    m_root.Clear();
    m_text = nullptr;
    m_end = nullptr;
    m_state = State{};
    // Line and column stay 0 between parses; BeginParse sets both to 1 before the first character
    // is read.
    m_state.line = 0;
    m_state.column = 0;
}

void COXParser::BeginParse()
{
    m_state.pos = m_text;
    m_state.line = 1;
    m_state.column = 1;
    // No tag can match this name, because '[' is not a name byte.
    m_root.SetName("[Root]");
    m_root.SetParent(nullptr);
}

const char* COXParser::ErrorText(int code) const
{
    switch (code) {
    case 101: return "NULL buffer passed in";
    case 102: return "Unexpected end of buffer";
    case 103: return "Out of memory";
    case 104: return "Unable to retrieve a token";
    case 105: return "Illegal characters encountered in token";
    case 106: return "Unexpected token type";
    case 107: return "Missing end tag";
    case 108: return "Bad entity string";
    case 109: return "Bad integer value";
    case 110: return "Missing end bracket in tag";
    case 201: return "Unexpected end tag";
    default: return "Unknown Error";
    }
}

// The message is formatted printf-style and reported with the current line and column, which may
// already lie past the offending token. Error does not stop the parse; each caller decides that
// through its own return value.
void COXParser::Error(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString message;
    message.FormatV(format, args);
    va_end(args);
    if (m_errorCallback != nullptr)
        m_errorCallback(code, message.GetString(), m_state.line, m_state.column, m_errorUserData);
    else
        OnError(code, message.GetString(), m_state.line, m_state.column, m_errorUserData);
}

// ---- characters and tokens ----

char COXParser::PeekChar(size_t ahead) const
{
    // Returns '\0' past the end or when no text is set, so callers can look ahead without checking
    // bounds. A '\0' cannot appear inside the text, because the end was found with strlen.
    if (m_state.pos == nullptr || static_cast<size_t>(m_end - m_state.pos) <= ahead)
        return '\0';
    return m_state.pos[ahead];
}

bool COXParser::LookingAt(const char* text) const
{
    const size_t n = std::strlen(text);
    return m_state.pos != nullptr && static_cast<size_t>(m_end - m_state.pos) >= n &&
           std::memcmp(m_state.pos, text, n) == 0;
}

char COXParser::GetChar()
{
    if (AtEnd())
        return '\0';
    char c = *m_state.pos++;
    if (c == '\r' && !AtEnd() && *m_state.pos == '\n')
        c = *m_state.pos++;  // CR LF reads as one LF
    ++m_state.column;
    // A line break resets the column to 0, so the first character read on the new line makes it 1.
    // A lone CR moves the column on like any other byte.
    if (c == '\n') {
        ++m_state.line;
        m_state.column = 0;
    }
    return c;
}

void COXParser::SkipWhitespace()
{
    // Indentation and line breaks (a good part of a printed document) are stepped over in one
    // loop that counts lines and columns as GetChar does: CR LF and LF end a line, a lone CR
    // does not. Runs of spaces go eight at a time.
    if (m_state.pos == nullptr)
        return;
    // Holds eight space bytes as one 64-bit word, so a single comparison tells whether the next
    // eight bytes are all spaces.
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
    const char* p = m_state.pos;
    int line = m_state.line;
    int column = m_state.column;
    while (p < m_end) {
        const char c = *p;
        if (c == ' ') {
            const char* run = p + 1;
            // The word is copied with memcpy because the run need not be aligned. The loop stops
            // at a word holding any non-space or when fewer than eight bytes remain, and the byte
            // loop below takes the rest. For example, with ten spaces before 'x', p is the first
            // space, one word takes the next eight and the byte loop takes the last, so the column
            // grows by 10.
            for (std::uint64_t word = 0; m_end - run >= 8; run += 8) {
                std::memcpy(&word, run, sizeof word);
                if (word != kSpaces)
                    break;
            }
            while (run < m_end && *run == ' ')
                ++run;
            column += static_cast<int>(run - p);
            p = run;
        } else if (c == '\n' || (c == '\r' && p + 1 < m_end && p[1] == '\n')) {
            p += c == '\r' ? 2 : 1;
            ++line;
            column = 0;
        } else if (IsBlank(c)) {
            ++p;
            ++column;
        } else {
            break;
        }
    }
    m_state.pos = p;
    m_state.line = line;
    m_state.column = column;
}

// Classifies the next token by its first bytes after any whitespace, stepping over only the
// punctuation it recognises. For kText nothing is consumed, so the caller reads the name, value or
// text itself from m_state. m_tokenStart records where the token began, so that ParseContent can
// step back to it.
int COXParser::ReadToken()
{
    SkipWhitespace();
    // Field by field: the position and column were just stored apart, and reading them back
    // as one block would wait for those stores.
    m_tokenStart.pos = m_state.pos;
    m_tokenStart.line = m_state.line;
    m_tokenStart.column = m_state.column;
    if (AtEnd())
        return m_token = kNoToken;
    // A token's characters hold no line break: they are stepped over as one run.
    auto consume = [this](int n, int token) {
        m_state.pos += n;
        m_state.column += n;
        return m_token = token;
    };
    // Order matters here: "<!--" is tested before the plain "<!", so a comment is not taken as a
    // declaration.
    switch (PeekChar()) {
    case '<':
        if (PeekChar(1) == '?')
            return consume(2, kProcessingInstruction);
        if (PeekChar(1) == '/')
            return consume(2, kEndTag);
        if (LookingAt("<!--"))
            return consume(4, kComment);
        if (PeekChar(1) == '!')
            return consume(2, kMarkup);
        return consume(1, kStartTag);
    case '>':
        return consume(1, kTagEnd);
    case '/':
        // A '/' without a following '>' consumes nothing and counts as text; a '-' that does not
        // start "-->" is treated the same way.
        return PeekChar(1) == '>' ? consume(2, kEmptyElementEnd) : (m_token = kText);
    case '=':
        return consume(1, kEquals);
    case '"':
        return consume(1, kDoubleQuote);
    case '\'':
        return consume(1, kSingleQuote);
    case '-':
        return LookingAt("-->") ? consume(3, kCommentEnd) : (m_token = kText);
    default:
        return m_token = kText;
    }
}

bool COXParser::ReadName(std::string_view& name)
{
    // The usual name is plain ASCII: it is taken as a view of the text. A name with double-byte
    // characters is collected in m_collected, one character at a time.
    const char* start = m_state.pos;
    const char* run = start;
    // The null check covers a parser with no text set. The ASCII run stops at the first byte from
    // 0x80, which the loop below handles.
    while (run && run < m_end && static_cast<unsigned char>(*run) < 0x80 && IsNameChar(*run))
        ++run;
    if (run && run != start) {
        m_state.column += static_cast<int>(run - start);
        m_state.pos = run;
    }
    name = start ? std::string_view(start, static_cast<size_t>(run - start)) : std::string_view();
    // A double-byte character, or anything that follows one, sends the whole name to m_collected
    // after the view read so far is copied there. The name then points into m_collected and stays
    // valid only until the next collected name or value overwrites it.
    if (!AtEnd() && IsNameChar(PeekChar())) {
        m_collected.assign(name);
        while (!AtEnd() && IsNameChar(PeekChar())) {
            const bool lead = IsGbkLeadByte(static_cast<unsigned char>(PeekChar()));
            m_collected.push_back(GetChar());
            if (lead && !AtEnd())
                m_collected.push_back(GetChar());  // the trail byte of a double-byte character, whatever it is
        }
        name = m_collected;
    }
    // A name must be followed by something, so reaching the end counts as a cut tag. Only '>',
    // '/', '=' or a blank may end a name; for example, "<a?>" reports code 105 for the '?'.
    if (AtEnd()) {
        name = {};
        Error(102, "Unexpected end of buffer while name.");
        return false;
    }
    const char c = PeekChar();
    if (c == '>' || c == '/' || c == '=' || IsBlank(c))
        return true;
    name = {};
    Error(105, "Illegal character (%c) encountered while parsing name.", c);
    return false;
}

bool COXParser::ReadQuoted(char quote, std::string_view& value)
{
    // A value without line breaks is taken as a view of the text; others are collected.
    const char* run = m_state.pos;
    while (run < m_end && *run != quote && *run != '\r' && *run != '\n')
        ++run;
    // When the closing quote lies on the same line, the view covers the bytes between the quotes
    // and the column moves past the closing quote. Otherwise ReadUntil starts again from the
    // value's first byte and counts the lines as it goes.
    if (run < m_end && *run == quote) {
        value = std::string_view(m_state.pos, static_cast<size_t>(run - m_state.pos));
        m_state.column += static_cast<int>(run - m_state.pos) + 1;
        m_state.pos = run + 1;
        return true;
    }
    const char terminator[2] = {quote, '\0'};
    if (!ReadUntil(terminator, m_collected))
        return false;
    value = m_collected;
    return true;
}

// Collects bytes into `text` until the terminator, which is consumed but not kept. Returns false
// when the text ends first, with `text` holding what was read. For example, with "-->", the lone
// '-' in "a-b-->" stops the run, fails the LookingAt check and is taken as one character.
bool COXParser::ReadUntil(const char* terminator, std::string& text)
{
    text.clear();
    const char first = terminator[0];
    while (!AtEnd()) {
        // Bytes that are neither the terminator's first nor a line break are taken as a run.
        const char* run = m_state.pos;
        while (run < m_end && *run != first && *run != '\r' && *run != '\n')
            ++run;
        if (run != m_state.pos) {
            text.append(m_state.pos, run);
            m_state.column += static_cast<int>(run - m_state.pos);
            m_state.pos = run;
            continue;
        }
        if (LookingAt(terminator)) {
            for (size_t i = std::strlen(terminator); i > 0; --i)
                GetChar();
            return true;
        }
        // A line break, or a first terminator byte that opens no terminator, goes through GetChar,
        // which counts the lines and turns CR LF into a single LF in the text.
        text.push_back(GetChar());
    }
    return false;
}

// Objects other than elements keep their content in their name: comments, CDATA, markup and text
// are all printed back from Name().
std::unique_ptr<COXParserObject> COXParser::MakeObject(int type, std::string_view text)
{
    auto object = std::make_unique<COXParserObject>(type);
    object->Name().SetString(text);
    return object;
}

// ---- content ----

void COXParser::AddChild(COXParserElement* parent, std::unique_ptr<COXParserObject> object)
{
    if (parent != nullptr && object)
        parent->AddChild(std::move(object));
}

// Reads the children of `element` until its end tag, the end of the text, or a tag that
// ClosesParent says ends it. Returns 1 to let the caller go on and 0 to abandon the parse. The
// depth limit keeps deeply nested input from exhausting the stack through recursion.
int COXParser::ParseContent(COXParserElement* element, int depth)
{
    if (depth > kMaxDepth) {
        Error(106, "Elements nested deeper than %d levels.", kMaxDepth);
        return 0;
    }
    for (;;) {
        int token = ReadToken();
        if (token == kNoToken)
            break;
        // ReadToken takes every '<' followed by a byte as a start tag; this lookahead decides, so
        // "1 < 2" stays text.
        if (token == kStartTag && !OpensStartTag(m_tokenStart.pos, m_end))
            token = kText;  // a '<' of the text
        if (token == kStartTag) {
            const State tagStart = m_tokenStart;
            bool empty = false;
            std::unique_ptr<COXParserElement> child = ParseStartTag(element, empty);
            if (!child)
                return 0;
            // When RejectElement returns true, the new element goes out of scope unadded and
            // reading goes on at this level; its content is not parsed here.
            if (RejectElement(child.get(), empty))
                continue;
            // ClosesParent judges the two names before the child's content is read. When it
            // returns true, the position is rewound so that the parent reads the tag again.
            if (ClosesParent(element->GetName(), child->GetName(), 0)) {
                m_state = tagStart;  // the tag is read again by the parent
                return 1;
            }
            // An empty element ("<a/>") has no content to read. The child joins the tree only
            // after its content is complete.
            if (!empty && !ParseContent(child.get(), depth + 1))
                return 0;
            AddChild(element, std::move(child));
            continue;
        }
        if (token == kEndTag) {
            const State tagStart = m_tokenStart;
            std::string name;
            if (!ParseEndTag(name))
                return 0;
            // At the top level a stray end tag is reported as code 201 and skipped; it does not
            // end the parse.
            if (depth == 0) {
                Error(201, "Unexpected end tag '%s'.", name.c_str());
                continue;
            }
            // Mostly written exactly as opened: compared byte for byte before regardless of case.
            if (name == element->Name().View() || strcasecmp(name.c_str(), element->GetName()) == 0)
                return 1;
            // An end tag naming another element may still close this one: it is rewound and
            // matched again one level up. Otherwise code 107 is reported and, unless strict end
            // tags are set, the end tag is ignored and this element stays open.
            if (ClosesParent(element->GetName(), name.c_str(), 1)) {
                m_state = tagStart;
                return 1;
            }
            Error(107, "Expecting end tag '%s'. Found end tag '%s' instead.", element->GetName(), name.c_str());
            if (m_strictEndTags)
                return 0;
            continue;
        }
        std::unique_ptr<COXParserObject> object;
        // Each of these tokens becomes a single object. A null result (an error already reported)
        // abandons the parse, and IgnoreObject may drop an object that was read.
        if (token == kProcessingInstruction) {
            object = ParseProcessingInstruction(element);
        } else if (token == kComment) {
            object = ParseComment(element);
        } else if (token == kMarkup) {
            object = ParseMarkup(element);
        } else {
            // Any other token starts text, its own characters included: a text may begin
            // with '=', a quote, '>' or "-->" without losing them.
            m_state = m_tokenStart;
            object = ParseText(element);
        }
        if (!object)
            return 0;
        if (!IgnoreObject(object.get()))
            AddChild(element, std::move(object));
    }
    // When the text ends inside an element, that is accepted only if ClosesParent, given null as
    // the closing name, allows the missing end tag.
    if (depth > 0) {
        if (ClosesParent(element->GetName(), nullptr, 1))
            return 1;
        Error(107, "Missing end tag '%s'.", element->GetName());
        return 0;
    }
    return 1;
}

// Called after the '<' has been consumed. It reads the name and then the attributes;
// ParseAttributes leaves in m_token the token that ended them, which must be '>' or "/>". Returns
// null after reporting an error, and `emptyElement` tells whether the tag ended with "/>".
std::unique_ptr<COXParserElement> COXParser::ParseStartTag(COXParserElement* parent, bool& emptyElement)
{
    emptyElement = false;
    const int token = ReadToken();
    if (token == kNoToken) {
        Error(102, "Unexpected end of buffer while searching for tag name.");
        return nullptr;
    }
    if (token != kText) {
        Error(106, "Expecting tag name - none found.");
        return nullptr;
    }
    std::string_view name;
    if (!ReadName(name))
        return nullptr;
    auto element = std::make_unique<COXParserElement>();
    element->Name().SetString(name);
    element->SetParent(parent);
    if (!ParseAttributes(element.get()))
        return nullptr;
    if (m_token == kTagEnd)
        return element;
    if (m_token == kEmptyElementEnd) {
        emptyElement = true;
        return element;
    }
    Error(110, "Closing bracket for start tag '%s' not found.", element->GetName());
    return nullptr;
}

// Reads name=value pairs until a token that is not text and returns 1 with that token still in
// m_token. A name without '=' is an error, so a bare attribute such as "<a b>" fails the whole
// parse with code 106.
int COXParser::ParseAttributes(COXParserElement* element)
{
    for (;;) {
        if (ReadToken() != kText)
            return 1;  // the token is left for the start tag's check
        auto attribute = std::make_unique<COXAttribute>();
        std::string_view read;
        if (!ReadName(read))
            return 0;
        attribute->Name().SetString(read);
        // The name is taken from the attribute's own copy, because the view may point into
        // m_collected, which reading the value can overwrite.
        const char* name = attribute->GetName();
        int token = ReadToken();
        if (token == kNoToken) {
            Error(104, "Error while parsing attribute (element %s, name %s).", element->GetName(), name);
            return 0;
        }
        if (token != kEquals) {
            Error(106, "Unexpected token while parsing attribute (element %s, name %s).", element->GetName(), name);
            return 0;
        }
        token = ReadToken();
        if (token == kNoToken) {
            Error(104, "Error while parsing attribute (element %s, name %s).", element->GetName(), name);
            return 0;
        }
        if (token == kDoubleQuote || token == kSingleQuote) {
            std::string_view value;
            if (!ReadQuoted(token == kDoubleQuote ? '"' : '\'', value)) {
                Error(102, "Unexpected end of buffer while parsing string.");
                return 0;
            }
            // Entities are decoded only when the value holds a '&'; otherwise the view is stored
            // as read.
            if (value.find('&') != std::string_view::npos)
                attribute->SetText(DecodeEntities(std::string(value)));
            else
                attribute->SetText(value);
        } else if (token == kText) {
            // An unquoted value is read as an integer with an optional sign. In "<t x=1a>", x
            // becomes 1, and "a" is then read as the next attribute name, which fails for want of
            // '='.
            std::string digits;
            if (PeekChar() == '-' || PeekChar() == '+')
                digits.push_back(GetChar());
            while (PeekChar() >= '0' && PeekChar() <= '9')
                digits.push_back(GetChar());
            // Reaching the end right after the digits means the tag was cut; this is reported
            // before the digits are checked.
            if (AtEnd()) {
                Error(102, "Unexpected end of buffer while parsing integer.");
                return 0;
            }
            errno = 0;
            char* end = nullptr;
            const long value = std::strtol(digits.c_str(), &end, 10);
            // Empty digits (an unquoted word such as abc) or a number outside int give code 109. A
            // lone "-" also fails, because strtol converts nothing and end stays at the start.
            if (digits.empty() || end == digits.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN ||
                value > INT_MAX) {
                Error(109, "Bad integer value '%s' (element %s, name %s).", digits.c_str(), element->GetName(), name);
                return 0;
            }
            attribute->SetInteger(static_cast<int>(value));
        } else {
            Error(106, "Unexpected token while parsing attribute (element %s, name %s).", element->GetName(), name);
            return 0;
        }
        element->AddAttribute(std::move(attribute));
    }
}

// Called after "</". Blanks before the name and before '>' are skipped by ReadToken, so "</ a >"
// is accepted.
int COXParser::ParseEndTag(std::string& name)
{
    name.clear();
    const int token = ReadToken();
    if (token == kNoToken) {
        Error(104, "Unexpected end of buffer while parsing endtag.");
        return 0;
    }
    if (token != kText) {
        Error(106, "Missing end tag name.");
        return 0;
    }
    std::string_view read;
    if (!ReadName(read))
        return 0;
    name.assign(read);
    if (ReadToken() != kTagEnd) {
        Error(104, "Missing end bracket while parsing end tag '%s'.", name.c_str());
        return 0;
    }
    return 1;
}

std::unique_ptr<COXParserObject> COXParser::ParseProcessingInstruction(COXParserElement*)
{
    // The whole instruction up to "?>", target included, becomes the object's text, with CR LF
    // read as LF.
    std::string text;
    if (!ReadUntil("?>", text)) {
        Error(102, "Unexpected end of buffer while parsing processing instruction.");
        return nullptr;
    }
    return MakeObject(OX_PROCESSING_INSTRUCTION, text);
}

std::unique_ptr<COXParserObject> COXParser::ParseComment(COXParserElement*)
{
    std::string text;
    if (!ReadUntil("-->", text)) {
        Error(102, "Unexpected end of buffer while parsing comment.");
        return nullptr;
    }
    return MakeObject(OX_COMMENT, text);
}

// Called after "<!" but not "<!--". A DOCTYPE keeps its text up to '>' or the '[' of its internal
// subset, CDATA keeps its content with no entity decoding, and any other declaration is kept up to
// its first '>'.
std::unique_ptr<COXParserObject> COXParser::ParseMarkup(COXParserElement*)
{
    std::string text;
    // The keywords are compared byte for byte, so they match only in upper case.
    if (LookingAt("DOCTYPE")) {
        while (!AtEnd() && PeekChar() != '>' && PeekChar() != '[')
            text.push_back(GetChar());
        // If the text has ended, PeekChar returns '\0' and the end check below reports it.
        if (PeekChar() == '[') {
            GetChar();
            ParseDoctypeSubset(text);
        }
        if (AtEnd()) {
            Error(102, "Unexpected end of buffer while parsing DOCTYPE entry.");
            return nullptr;
        }
        GetChar();  // '>'
        return MakeObject(OX_MARKUP, text);
    }
    if (LookingAt("[CDATA[")) {
        // Steps over the seven characters of "[CDATA[".
        for (int i = 0; i < 7; ++i)
            GetChar();
        if (!ReadUntil("]]>", text)) {
            Error(102, "Unexpected end of buffer while CDATA.");
            return nullptr;
        }
        return MakeObject(OX_CDATA, text);
    }
    if (!ReadUntil(">", text)) {
        Error(102, "Unexpected end of buffer while parsing markup.");
        return nullptr;
    }
    return MakeObject(OX_MARKUP, text);
}

void COXParser::ParseDoctypeSubset(std::string& text)
{
    // Declarations of the internal subset; entities are registered, the subset itself
    // is not kept in the object's text.
    while (!AtEnd() && PeekChar() != ']') {
        // Bytes between declarations, such as blanks, are skipped one at a time.
        if (PeekChar() != '<') {
            GetChar();
            continue;
        }
        GetChar();
        std::string declaration;
        // A declaration is read up to its first '>', whether or not that '>' stands inside quotes.
        while (!AtEnd() && PeekChar() != '>')
            declaration.push_back(GetChar());
        // A subset cut off by the end of the text returns quietly, and ParseMarkup then reports
        // the end.
        if (AtEnd())
            return;
        GetChar();
        RegisterEntityDeclaration(declaration);
    }
    while (!AtEnd() && PeekChar() != '>')
        text.push_back(GetChar());  // the ']' and what follows it up to '>'
}

// Registers only "!ENTITY name value" declarations, with the keyword in any case. The name runs to
// the next space and the value to the end, with trailing blanks dropped. For example, "!ENTITY sep
// '; '" maps sep to "; ". The replacement text is stored without decoding.
void COXParser::RegisterEntityDeclaration(const std::string& declaration)
{
    if (declaration.size() <= 8 || strncasecmp(declaration.c_str(), "!ENTITY ", 8) != 0)
        return;
    size_t start = 8;
    while (start < declaration.size() && (declaration[start] == ' ' || declaration[start] == '\t'))
        ++start;
    const size_t nameEnd = declaration.find(' ', start);
    if (nameEnd == std::string::npos || nameEnd == start)
        return;
    const std::string name = declaration.substr(start, nameEnd - start);
    size_t valueStart = nameEnd;
    while (valueStart < declaration.size() && (declaration[valueStart] == ' ' || declaration[valueStart] == '\t'))
        ++valueStart;
    std::string value = declaration.substr(valueStart);
    while (!value.empty() && IsBlank(value.back()))
        value.pop_back();
    // The value is kept as its own text, without the quotes that enclose it.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    m_entities.Add(name.c_str(), value);
    // A new entity can change which characters EscapeText writes as references, so the escape
    // table is rebuilt before its next use.
    m_escapesKnown = false;
}

// Reads text up to the next markup or the end, decoding references. A '<' that opens no markup is
// kept as a character. A reference without ';' or with an unknown name is reported as code 108 and
// kept as written. When m_trimText is set, blanks at both ends are dropped.
std::unique_ptr<COXParserObject> COXParser::ParseText(COXParserElement*)
{
    std::string collected;
    while (!AtEnd()) {
        if (PeekChar() == '<') {
            if (OpensMarkup(m_state.pos, m_end))
                break;
            collected.push_back(GetChar());
            continue;
        }
        // Plain bytes up to the next markup, reference or line break are taken as a run.
        const char* run = m_state.pos;
        while (run < m_end && *run != '<' && *run != '&' && *run != '\r' && *run != '\n')
            ++run;
        if (run != m_state.pos) {
            collected.append(m_state.pos, run);
            m_state.column += static_cast<int>(run - m_state.pos);
            m_state.pos = run;
            continue;
        }
        const char c = GetChar();
        if (c != '&') {
            collected.push_back(c);
            continue;
        }
        std::string name;
        // The name stops at ';', '<', a blank or the end. For example, "&amp x" gives the name
        // "amp" with no ';', so "&amp" stays in the text.
        while (!AtEnd() && PeekChar() != ';' && PeekChar() != '<' && !IsBlank(PeekChar()))
            name.push_back(GetChar());
        if (PeekChar() != ';') {
            Error(108, "Missing ';' on character entity '&%s'.", name.c_str());
            collected += "&" + name;
            continue;
        }
        GetChar();
        std::optional<std::string> value = ResolveEntity(name.c_str());
        if (!value) {
            Error(108, "Bad character entity '&%s;' encountered.", name.c_str());
            collected += "&" + name + ";";
            continue;
        }
        // A resolved value is not scanned again, so "&amp;lt;" reads as "&lt;", not "<".
        collected += *value;
    }
    std::string_view text = collected;
    if (m_trimText) {
        while (!text.empty() && IsBlank(text.back()))
            text.remove_suffix(1);
        while (!text.empty() && IsBlank(text.front()))
            text.remove_prefix(1);
    }
    return MakeObject(OX_TEXT, text);
}

std::string COXParser::DecodeEntities(const std::string& value)
{
    // As in text, but quietly: a reference that is not one stays as it stands.
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A '&' counts as a reference only up to the next ';' anywhere after it. In "a & b;c" the
        // name " b" does not resolve, so the '&' is kept as it stands.
        const size_t semicolon = value[i] == '&' ? value.find(';', i + 1) : std::string::npos;
        std::optional<std::string> resolved;
        if (semicolon != std::string::npos)
            resolved = ResolveEntity(value.substr(i + 1, semicolon - i - 1).c_str());
        if (!resolved) {
            out.push_back(value[i]);
            continue;
        }
        out += *resolved;
        i = semicolon;
    }
    return out;
}

// A numeric reference takes up to eight decimal or hex digits, a cap that keeps the value within
// 32 bits so strtoul cannot overflow. Zero, surrogates and values past 0x10FFFF resolve to
// nothing. For example, "#x41" and "#65" both give "A". Other names are looked up in m_entities.
std::optional<std::string> COXParser::ResolveEntity(const char* name)
{
    if (name == nullptr)
        return std::nullopt;
    if (name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const char* digits = name + (hex ? 2 : 1);
        if (!AllDigits(digits, hex) || std::strlen(digits) > 8)
            return std::nullopt;
        const unsigned long cp = std::strtoul(digits, nullptr, hex ? 16 : 10);
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        return CodePointText(cp);
    }
    const std::string* value = m_entities.Lookup(name);
    if (value == nullptr)
        return std::nullopt;
    return *value;
}

// Returns the name of an entity whose value is exactly that one character, or null. When several
// match, the first in bucket order wins, not the first registered. The pointer refers into the
// table's entry.
const char* COXParser::EntityForChar(char ch)
{
    const char* found = nullptr;
    m_entities.ForEach([&](const std::string& name, const std::string& value) {
        if (found == nullptr && value.size() == 1 && value[0] == ch)
            found = name.c_str();
    });
    return found;
}

// Starts from the standard escapes and keeps double-byte characters whole. Then each entity whose
// value is one non-zero byte sets the escape of that byte to its own reference.
void COXParser::LearnEscapes()
{
    m_escapes = XmlEscapes();
    m_escapes.KeepDoubleByteCharacters();
    m_entities.ForEach([&](const std::string& name, const std::string& value) {
        if (value.size() == 1 && value[0] != '\0')
            m_escapes.Replace(static_cast<unsigned char>(value[0]), "&" + name + ";");
    });
    m_escapesKnown = true;
}

// A null text gives an empty string. The escape table is built on first use and again after any
// entity declaration.
std::string COXParser::EscapeText(const char* text)
{
    if (text == nullptr)
        return std::string();
    if (!m_escapesKnown)
        LearnEscapes();
    return m_escapes(text);
}

// ---- printing ----

namespace {

// A file target is handed the text in pieces of about this size, so a large tree is never
// held twice over.
constexpr size_t kFlushBytes = 1 << 16;

} // namespace

// The printed tree is appended after whatever `out` already holds.
int COXParser::Write(CMemory& out)
{
    m_out = &out;
    m_file = nullptr;
    return WriteAll();
}

// A null file writes nothing and returns 0.
int COXParser::Write(FILE* file)
{
    if (file == nullptr)
        return 0;
    m_out = nullptr;
    m_file = file;
    return WriteAll();
}

// Returns 0 for an empty tree, when any top-level object fails or when any hand-over fails. The
// printer is flushed after each top-level object, and inside elements once it reaches kFlushBytes,
// so only a piece of the text is held at a time.
int COXParser::WriteAll()
{
    if (m_root.CountChildren() == 0)
        return 0;
    XmlTextWriter printer(XmlTextWriter::Form::Table());
    m_writeFailed = false;
    int result = 1;
    for (int i = 0; i < m_root.CountChildren(); ++i) {
        if (!WriteObject(printer, m_root.GetChild(i)))
            result = 0;
        Flush(printer);
    }
    return m_writeFailed ? 0 : result;
}

void COXParser::Flush(XmlTextWriter& printer)
{
    const std::string_view text = printer.Text();
    // With neither target set, the text is dropped and the write counts as failed.
    if (m_file != nullptr) {
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            m_writeFailed = true;
    } else if (m_out != nullptr) {
        m_out->Append(text);
    } else {
        m_writeFailed = true;
    }
    // The printer is cleared even after a failed write; the failure is recorded, not retried.
    printer.Clear();
}

int COXParser::WriteObject(XmlTextWriter& out, COXParserObject* object)
{
    if (object == nullptr)
        return 0;
    // Object types outside the known ones print nothing and count as success.
    switch (object->GetType()) {
    case OX_CDATA: return WriteCData(out, object);
    case OX_COMMENT: return WriteComment(out, object);
    case OX_ELEMENT: return WriteElement(out, static_cast<COXParserElement*>(object));
    case OX_MARKUP: return WriteMarkup(out, object);
    case OX_TEXT:
    case OX_RAW_TEXT: return WriteText(out, object);
    case OX_PROCESSING_INSTRUCTION: return WriteProcessingInstruction(out, object);
    default: return 1;
    }
}

int COXParser::WriteElement(XmlTextWriter& out, COXParserElement* element)
{
    out.BeginElement(element->GetName());
    if (!WriteAttributes(out, element))
        return 0;
    // An element with children is printed open and closed even when none of them prints.
    if (element->CountChildren() > 0)
        out.EndStartTag();
    for (int i = 0; i < element->CountChildren(); ++i) {
        if (!WriteObject(out, element->GetChild(i)))
            return 0;
        // The size is checked after each child, so a large element is handed out in pieces while
        // it is still open.
        if (out.Text().size() >= kFlushBytes)
            Flush(out);
    }
    out.EndElement();
    return 1;
}

int COXParser::WriteAttributes(XmlTextWriter& out, COXParserElement* element)
{
    for (int i = 0; i < element->CountAttributes(); ++i) {
        COXAttribute* attribute = element->GetAttribute(i);
        // Integer attributes are printed without quotes, as they were read, and string ones as
        // quoted attributes. Any other kind prints its name with an empty plain value.
        if (attribute->GetKind() == COXAttribute::kInteger)
            out.UnquotedAttribute(attribute->GetName(), attribute->GetText());
        else if (attribute->GetKind() == COXAttribute::kString)
            out.Attribute(attribute->GetName(), attribute->GetText());
        else
            out.PlainAttribute(attribute->GetName(), "");
    }
    return 1;
}

int COXParser::WriteEnclosed(XmlTextWriter& out, COXParserObject* object, const char* open, const char* close)
{
    // The stored text goes out between `open` and `close` as one line, with no escaping here.
    out.Line(open, object->Name().GetString(), close);
    return 1;
}

int COXParser::WriteCData(XmlTextWriter& out, COXParserObject* object)
{
    return WriteEnclosed(out, object, "<![CDATA[", "]]>");
}

int COXParser::WriteComment(XmlTextWriter& out, COXParserObject* object)
{
    return WriteEnclosed(out, object, "<!--", "-->");
}

int COXParser::WriteMarkup(XmlTextWriter& out, COXParserObject* object)
{
    return WriteEnclosed(out, object, "<!", ">");
}

int COXParser::WriteProcessingInstruction(XmlTextWriter& out, COXParserObject* object)
{
    return WriteEnclosed(out, object, "<?", "?>");
}

int COXParser::WriteText(XmlTextWriter& out, COXParserObject* object)
{
    // OX_TEXT is escaped through the entity table, while OX_RAW_TEXT goes out as stored. In both
    // cases blanks at both ends are dropped, and a text left empty prints nothing.
    std::string escaped;
    std::string_view text;
    if (object->GetType() == OX_TEXT) {
        escaped = EscapeText(object->Name().GetString());
        text = escaped;
    } else if (!object->Name().IsEmpty()) {
        text = object->Name().View();
    }
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    // The text goes out whole on one line: a line break put in between would become
    // part of the text when it is read again.
    if (!text.empty())
        out.Line(text);
    return 1;
}
