#include "mapdoc/MapXmlReader.h"

#include "mapdoc/MapText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

// Character classes, looked up once a byte: the scanner passes over every byte of a map.
// The two "ends" classes are the bytes that stop a quoted value's scan: its quote, a
// reference's '&' and the NUL after the copy's last byte.
enum : unsigned char { kSpace = 1, kStartsName = 2, kContinuesName = 4, kEndsDoubleQuoted = 8, kEndsSingleQuoted = 16 };

constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Names start with a letter, an underscore or any byte from 127 up (code-page text).
        const bool starts = c >= 127 || c == '_' || letter;
        const bool continues = starts || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        const bool ends = c == '&' || c == '\0';
        classes[c] = static_cast<unsigned char>((space ? kSpace : 0) | (starts ? kStartsName : 0) |
                                                (continues ? kContinuesName : 0) |
                                                (ends || c == '"' ? kEndsDoubleQuoted : 0) |
                                                (ends || c == '\'' ? kEndsSingleQuoted : 0));
    }
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char kind) { return (kClasses[static_cast<unsigned char>(c)] & kind) != 0; }
bool IsSpace(char c) { return Is(c, kSpace); }
bool StartsName(char c) { return Is(c, kStartsName); }
bool ContinuesName(char c) { return Is(c, kContinuesName); }

struct NamedEntity {
    std::string_view text;
    char value;
};
constexpr NamedEntity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

} // namespace

class MapXmlReader::Scanner {
public:
    Scanner(MapXmlReader& reader, char* begin, char* end, int maxDepth)
        : m_reader(reader), m_begin(begin), m_p(begin), m_end(end), m_maxDepth(maxDepth)
    {
    }

    // False when malformed, or when there is no node at all.
    bool Document()
    {
        SkipSpace();
        bool any = false;
        while (m_p < m_end && *m_p == '<') {
            any = true;
            if (StartsName(Peek(1))) {
                const std::int32_t element = Element();
                if (element < 0)
                    return false;
                m_reader.m_topLevel.push_back(element);
            } else if (StartsDeclaration()) {
                if (!Declaration())
                    return true;  // the reading stops here, and nothing else was read
            } else if (!OtherNode(true)) {
                return false;
            }
            SkipSpace();
        }
        // Whatever follows the last node that starts with '<' is not read.
        return any;
    }

private:
    char Peek(size_t ahead) const { return m_p + ahead < m_end ? m_p[ahead] : '\0'; }
    bool StartsWith(std::string_view text) const
    {
        return static_cast<size_t>(m_end - m_p) >= text.size() && std::memcmp(m_p, text.data(), text.size()) == 0;
    }
    // The copy holds no NUL before its end and one at the end (the text is read up to its
    // first NUL, and bytes are only ever written behind the scan): scans that stop at a NUL
    // need no bounds check of their own.
    void SkipSpace()
    {
        while (IsSpace(*m_p))
            ++m_p;
    }
    // Moves past the next `terminator`; false when there is none.
    bool SkipPast(std::string_view terminator)
    {
        const std::string_view rest(m_p, static_cast<size_t>(m_end - m_p));
        const size_t at = rest.find(terminator);
        if (at == std::string_view::npos)
            return false;
        m_p += at + terminator.size();
        return true;
    }

    bool StartsDeclaration() const { return StartsWithWord("<?xml"); }

    // Compared without case, as the library compares declaration words.
    bool StartsWithWord(std::string_view word) const
    {
        if (static_cast<size_t>(m_end - m_p) < word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(m_p[i])) != word[i])
                return false;
        }
        return true;
    }

    // The declaration "<?xml ...>": its version, encoding and standalone values are read
    // as attributes, anything else is passed over up to the '>'. False when one of
    // them is malformed or the declaration never ends: the library stops reading there.
    bool Declaration()
    {
        m_p += 5;
        while (m_p < m_end) {
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            SkipSpace();
            if (StartsWithWord("version") || StartsWithWord("encoding") || StartsWithWord("standalone")) {
                Name();
                SkipSpace();
                if (m_p >= m_end || *m_p != '=')
                    return false;
                ++m_p;
                SkipSpace();
                if (m_p >= m_end || !Value())
                    return false;
            } else {
                while (m_p < m_end && *m_p != '>' && !IsSpace(*m_p))
                    ++m_p;
            }
        }
        return false;
    }

    // A comment, CDATA section, declaration, processing instruction or any other "<..."
    // that is not an element, passed over. One left open ends the reading: at the top
    // level what was read so far stands, inside an element the text is malformed.
    bool OtherNode(bool topLevel)
    {
        std::string_view terminator = ">";
        if (StartsWith("<!--")) {
            m_p += 4;
            terminator = "-->";
        } else if (StartsWith("<![CDATA[")) {
            m_p += 9;
            terminator = "]]>";
        }
        if (SkipPast(terminator))
            return true;
        m_p = m_end;
        return topLevel;
    }

    // The first ';' at or after `from`, or null. Searches only move forward, so the
    // answer of the last search stands while it lies ahead: the whole text is searched
    // at most once however many references it holds.
    char* NextSemicolon(char* from)
    {
        if (!m_semicolon || m_semicolon < from) {
            m_semicolon = static_cast<char*>(std::memchr(from, ';', static_cast<size_t>(m_end - from)));
            if (!m_semicolon)
                m_semicolon = m_end;
        }
        return m_semicolon == m_end ? nullptr : m_semicolon;
    }

    // Decodes one character reference or named entity at m_p (an '&') into `out` when
    // out is given. False for a malformed character reference.
    bool Entity(char*& out)
    {
        if (Peek(1) == '#' && Peek(2) != '\0') {
            // As the library reads a reference: up to the next ';', the number being the
            // digits between it and the last 'x' (or the '#') before it.
            const bool hex = Peek(2) == 'x';
            if (hex && Peek(3) == '\0')
                return false;
            char* const semicolon = NextSemicolon(m_p + (hex ? 3 : 2));
            if (!semicolon)
                return false;
            char* digits = semicolon;
            for (const char stop = hex ? 'x' : '#'; digits[-1] != stop; --digits) {
                const char c = digits[-1];
                if (hex ? HexDigitValue(c) < 0 : !(c >= '0' && c <= '9'))
                    return false;
            }
            unsigned value = 0;
            for (const char* d = digits; d < semicolon; ++d)
                value = (value * (hex ? 16u : 10u) + static_cast<unsigned>(hex ? HexDigitValue(*d) : *d - '0')) & 0xFFu;
            // One byte in code-page mode: the low eight bits of the number.
            if (out)
                *out++ = static_cast<char>(value);
            m_p = semicolon + 1;
            return true;
        }
        const std::string_view rest(m_p, static_cast<size_t>(m_end - m_p));
        for (const NamedEntity& entity : kEntities) {
            if (rest.starts_with(entity.text)) {
                if (out)
                    *out++ = entity.value;
                m_p += entity.text.size();
                return true;
            }
        }
        // Any other '&' is dropped, as the library drops it.
        ++m_p;
        return true;
    }

    // Text between tags: checked for malformed references, then passed over.
    bool Text()
    {
        char* none = nullptr;
        while (m_p < m_end && *m_p != '<') {
            if (*m_p == '&') {
                if (!Entity(none))
                    return false;
            } else {
                ++m_p;
            }
        }
        return m_p < m_end;
    }

    std::string_view Name()
    {
        const char* start = m_p;
        while (ContinuesName(*m_p))
            ++m_p;
        return {start, static_cast<size_t>(m_p - start)};
    }

    // A quoted value decoded in place and ended with a NUL where it ends, or an unquoted
    // one copied aside (m_valueAside). Null when malformed.
    const char* Value()
    {
        const char quote = *m_p;
        m_valueAside = false;
        if (quote == '"' || quote == '\'') {
            char* const start = ++m_p;
            // Most values hold no reference and need no decoding: they end where their quote is.
            const unsigned char ends = quote == '"' ? kEndsDoubleQuoted : kEndsSingleQuoted;
            while (!Is(*m_p, ends))
                ++m_p;
            char* out = m_p;
            while (m_p < m_end && *m_p != quote) {
                if (*m_p == '&') {
                    if (!Entity(out))
                        return nullptr;
                } else {
                    *out++ = *m_p++;
                }
            }
            if (m_p >= m_end)
                return nullptr;
            ++m_p;
            *out = '\0';
            return start;
        }
        const char* start = m_p;
        while (m_p < m_end && !IsSpace(*m_p) && *m_p != '/' && *m_p != '>') {
            if (*m_p == '"' || *m_p == '\'')
                return nullptr;
            ++m_p;
        }
        if (m_p >= m_end)
            return nullptr;
        const size_t length = static_cast<size_t>(m_p - start);
        auto copy = std::make_unique<char[]>(length + 1);
        std::memcpy(copy.get(), start, length);
        copy[length] = '\0';
        m_reader.m_spare.push_back(std::move(copy));
        m_valueAside = true;
        return m_reader.m_spare.back().get();
    }

    // A duplicate attribute name makes the element malformed. `seen` holds one bit per
    // name hash among the element's attributes, so most names need no comparison.
    bool IsDuplicate(const MapXmlReader::Element& element, std::string_view name, std::uint64_t& seen) const
    {
        const std::uint64_t bit = std::uint64_t{1} << ((static_cast<unsigned char>(name.front()) * 7u +
                                                        static_cast<unsigned char>(name.back()) + name.size()) & 63u);
        const bool maybe = (seen & bit) != 0;
        seen |= bit;
        if (!maybe)
            return false;
        const auto& attributes = m_reader.m_attributes;
        // Every name read before this one ends at a NUL.
        for (size_t i = element.firstAttribute; i < attributes.size(); ++i) {
            const char* other = m_begin + attributes[i].name;
            if (other[0] == name[0] && std::strncmp(other, name.data(), name.size()) == 0 && other[name.size()] == '\0')
                return true;
        }
        return false;
    }

    // The start tag at m_p ('<' and a name). Sets `open` when the element has content
    // to follow. Returns its index, or -1 when malformed.
    std::int32_t StartTag(bool& open)
    {
        ++m_p;
        // The arrays have room for every '<' and '=' of the text; more would be a fault here.
        if (m_reader.m_elements.full())
            return -1;
        const auto index = static_cast<std::int32_t>(m_reader.m_elements.size());
        MapXmlReader::Element& element = m_reader.m_elements.emplace_back();
        element.m_name = Name();
        element.firstAttribute = static_cast<std::uint32_t>(m_reader.m_attributes.size());
        std::uint64_t seen = 0;
        for (;;) {
            SkipSpace();
            if (m_p >= m_end)
                return -1;
            if (*m_p == '/') {
                if (Peek(1) != '>')
                    return -1;
                m_p += 2;
                open = false;
                return index;
            }
            if (*m_p == '>') {
                ++m_p;
                open = true;
                return index;
            }
            if (!StartsName(*m_p))
                return -1;
            const std::string_view name = Name();
            char* const nameEnd = m_p;
            SkipSpace();
            if (m_p >= m_end || *m_p != '=')
                return -1;
            ++m_p;
            // The '=' or space after the name has been read: the name ends there.
            *nameEnd = '\0';
            SkipSpace();
            if (m_p >= m_end)
                return -1;
            const char* value = Value();
            if (!value || m_p >= m_end || IsDuplicate(m_reader.m_elements[static_cast<size_t>(index)], name, seen) ||
                m_reader.m_attributes.full())
                return -1;
            // A value copied aside is the last one in the spare list.
            const bool aside = m_valueAside;
            m_reader.m_attributes.push_back(
                {Offset(name.data()),
                 aside ? MapXmlReader::kAside | static_cast<std::uint32_t>(m_reader.m_spare.size() - 1) : Offset(value)});
        }
    }

    void AddChild(std::int32_t parent, std::int32_t child)
    {
        auto& elements = m_reader.m_elements;
        MapXmlReader::Element& p = elements[static_cast<size_t>(parent)];
        if (p.lastChild < 0)
            p.firstChild = child;
        else
            elements[static_cast<size_t>(p.lastChild)].next = child;
        p.lastChild = child;
    }

    // An element with everything inside it, read without recursion. Returns its index,
    // or -1 when malformed or nested too deep.
    std::int32_t Element()
    {
        bool open = false;
        const std::int32_t top = StartTag(open);
        if (top < 0 || !open)
            return top;
        std::vector<std::int32_t> stack{top};
        if (static_cast<int>(stack.size()) > m_maxDepth)
            return -1;
        while (!stack.empty()) {
            SkipSpace();
            if (m_p >= m_end)
                return -1;
            if (*m_p != '<') {
                if (!Text())
                    return -1;
            } else if (Peek(1) == '/') {
                const std::string_view name = m_reader.m_elements[static_cast<size_t>(stack.back())].m_name;
                m_p += 2;
                if (!StartsWith(name))
                    return -1;
                m_p += name.size();
                SkipSpace();
                if (m_p >= m_end || *m_p != '>')
                    return -1;
                ++m_p;
                stack.pop_back();
            } else if (StartsName(Peek(1))) {
                const std::int32_t child = StartTag(open);
                if (child < 0)
                    return -1;
                AddChild(stack.back(), child);
                if (open) {
                    stack.push_back(child);
                    if (static_cast<int>(stack.size()) > m_maxDepth)
                        return -1;
                }
            } else if (StartsDeclaration() ? !Declaration() : !OtherNode(false)) {
                return -1;
            }
        }
        return top;
    }

    std::uint32_t Offset(const char* p) const { return static_cast<std::uint32_t>(p - m_begin); }

    MapXmlReader& m_reader;
    char* const m_begin;
    char* m_p;
    char* const m_end;
    char* m_semicolon = nullptr;
    // Whether the last value read was copied aside (the last of the spare list).
    bool m_valueAside = false;
    const int m_maxDepth;
};

// ---- the reader ---------------------------------------------------------------------

void MapXmlReader::Clear()
{
    m_elements.clear();
    m_attributes.clear();
    m_spare.clear();
    m_topLevel.clear();
}

char* MapXmlReader::Lay(std::string_view text, size_t elements, size_t attributes)
{
    static_assert(sizeof(Element) % alignof(Attribute) == 0 && alignof(Element) <= 16);
    const size_t elementBytes = elements * sizeof(Element);
    const size_t attributeBytes = attributes * sizeof(Attribute);
    const size_t bytes = elementBytes + attributeBytes + text.size() + 1;
    const bool fresh = m_block.Size() < bytes;
    if (fresh) {
        m_block = HugePageBlock();  // the old block goes first, so the two are never held at once
        m_block = HugePageBlock(bytes);
    }
    char* const base = m_block.Data();
    m_elements = Run<Element>{reinterpret_cast<Element*>(base), 0, elements};
    m_attributes = Run<Attribute>{reinterpret_cast<Attribute*>(base + elementBytes), 0, attributes};
    // The elements and attributes fill side by side as the scan goes, after the copy: their pages
    // are taken from the system meanwhile.
    if (fresh)
        m_block.PopulateAhead({{0, elementBytes}, {elementBytes, attributeBytes}});
    char* const copy = base + elementBytes + attributeBytes;
    m_block.CopyIn(elementBytes + attributeBytes, text.data(), text.size());
    copy[text.size()] = '\0';
    m_text = copy;
    return copy;
}

bool MapXmlReader::Parse(std::string_view text, size_t maxBytes, int maxDepth,
                         const std::function<void(std::size_t)>& counted)
{
    Clear();
    text = text.substr(0, text.find('\0'));
    if (text.size() > maxBytes)
        return false;
    // Room for as many elements as there are '<' and attributes as there are '=': the
    // arrays never move while they fill.
    size_t opens = 0, equals = 0;
    // Counted in runs short enough for byte-wide counters, which the compiler keeps many to a register.
    for (size_t at = 0; at < text.size(); at += 255) {
        const std::string_view run = text.substr(at, 255);
        std::uint8_t runOpens = 0, runEquals = 0;
        for (const char c : run) {
            runOpens = static_cast<std::uint8_t>(runOpens + (c == '<'));
            runEquals = static_cast<std::uint8_t>(runEquals + (c == '='));
        }
        opens += runOpens;
        equals += runEquals;
    }
    if (counted)
        counted(opens);
    char* const copy = Lay(text, opens, equals);
    Scanner scanner(*this, copy, copy + text.size(), maxDepth);
    if (!scanner.Document()) {
        Clear();
        return false;
    }
    Link();
    return true;
}

void MapXmlReader::Link()
{
    auto at = [this](std::int32_t index) { return index < 0 ? nullptr : &m_elements[static_cast<size_t>(index)]; };
    for (size_t i = 0; i < m_elements.size(); ++i) {
        Element& e = m_elements[i];
        const size_t end = i + 1 < m_elements.size() ? m_elements[i + 1].firstAttribute : m_attributes.size();
        e.m_reader = this;
        e.m_attributes = m_attributes.data() + e.firstAttribute;
        e.m_attributeCount = static_cast<std::uint32_t>(end - e.firstAttribute);
        e.m_firstChild = at(e.firstChild);
        e.m_next = at(e.next);
    }
    // Elements follow their parent in the order read: from the end, every child's subtree is
    // counted before its parent's.
    for (size_t i = m_elements.size(); i-- > 0;) {
        Element& e = m_elements[i];
        for (const Element* child = e.m_firstChild; child; child = child->m_next)
            e.m_subtreeSize += child->m_subtreeSize;
    }
        // Top-level elements are siblings of each other.
    for (size_t i = 0; i + 1 < m_topLevel.size(); ++i)
        m_elements[static_cast<size_t>(m_topLevel[i])].m_next = at(m_topLevel[i + 1]);
}

const MapXmlReader::Element* MapXmlReader::FirstChildElement(std::string_view name) const
{
    for (std::int32_t index : m_topLevel) {
        const Element& e = m_elements[static_cast<size_t>(index)];
        if (e.m_name == name)
            return &e;
    }
    return nullptr;
}

void MapXmlReader::Release()
{
    Clear();
    m_block.StopPopulating();
    m_elements = {};
    m_attributes = {};
    m_block = HugePageBlock();
    m_text = nullptr;
    m_spare.shrink_to_fit();
    m_topLevel.shrink_to_fit();
}

const MapXmlReader::Element* MapXmlReader::FirstChildElement() const
{
    return m_topLevel.empty() ? nullptr : &m_elements[static_cast<size_t>(m_topLevel.front())];
}

// ---- elements -----------------------------------------------------------------------

const char* MapXmlReader::Element::AttributeName(size_t i) const { return m_reader->m_text + m_attributes[i].name; }

const char* MapXmlReader::Element::AttributeValue(size_t i) const
{
    const std::uint32_t value = m_attributes[i].value;
    return value & kAside ? m_reader->m_spare[value & ~kAside].get() : m_reader->m_text + value;
}

const char* MapXmlReader::Element::Attribute(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    const char* const text = m_reader->m_text;
    std::uint32_t i = m_cursor;
    for (std::uint32_t step = 0; step < m_attributeCount; ++step, ++i) {
        if (i == m_attributeCount)
            i = 0;
        const char* candidate = text + m_attributes[i].name;
        if (candidate[0] == name.front() && std::strncmp(candidate, name.data(), name.size()) == 0 &&
            candidate[name.size()] == '\0') {
            m_cursor = i + 1 == m_attributeCount ? 0 : i + 1;
            return AttributeValue(i);
        }
    }
    return nullptr;
}

const MapXmlReader::Element* MapXmlReader::Element::FirstChildElement(std::string_view name) const
{
    for (const Element* e = m_firstChild; e; e = e->m_next) {
        if (e->m_name == name)
            return e;
    }
    return nullptr;
}

const MapXmlReader::Element* MapXmlReader::Element::NextSiblingElement(std::string_view name) const
{
    for (const Element* e = m_next; e; e = e->m_next) {
        if (e->m_name == name)
            return e;
    }
    return nullptr;
}
