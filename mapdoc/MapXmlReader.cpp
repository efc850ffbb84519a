#include "mapdoc/MapXmlReader.h"

#include "mapdoc/MapText.h"
#include "mapdoc/XmlEscapes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>
#include <utility>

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

// The first byte from `p` on that ends a quoted value's plain run: its quote, a reference's '&'
// or the NUL at `end`, the end of the text. Values make up most of a map's text: sixteen bytes
// are looked at a time while that many lie before the end.
const char* PlainRunEnd(const char* p, const char* end, char quote)
{
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i ampersands = _mm_set1_epi8('&');
    const __m128i nuls = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, ampersands)),
                                           _mm_cmpeq_epi8(bytes, nuls));
        if (const int mask = _mm_movemask_epi8(stops))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#else
    (void)end;
#endif
    const unsigned char ends = quote == '"' ? kEndsDoubleQuoted : kEndsSingleQuoted;
    while (!Is(*p, ends))
        ++p;
    return p;
}


} // namespace

class MapXmlReader::Scanner {
public:
    Scanner(MapXmlReader& reader, const char* begin, const char* end, int maxDepth)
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
    // The text holds no NUL before its end and one at the end (it is read up to its first NUL,
    // and a string's bytes end with one): scans that stop at a NUL need no bounds check of
    // their own.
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
    const char* NextSemicolon(const char* from)
    {
        if (!m_semicolon || m_semicolon < from) {
            m_semicolon = static_cast<const char*>(std::memchr(from, ';', static_cast<size_t>(m_end - from)));
            if (!m_semicolon)
                m_semicolon = m_end;
        }
        return m_semicolon == m_end ? nullptr : m_semicolon;
    }

    // Decodes one character reference or named entity at m_p (an '&') onto `out` when
    // out is given. False for a malformed character reference.
    bool Entity(std::string* out)
    {
        if (Peek(1) == '#' && Peek(2) != '\0') {
            // As the library reads a reference: up to the next ';', the number being the
            // digits between it and the last 'x' (or the '#') before it.
            const bool hex = Peek(2) == 'x';
            if (hex && Peek(3) == '\0')
                return false;
            const char* const semicolon = NextSemicolon(m_p + (hex ? 3 : 2));
            if (!semicolon)
                return false;
            const char* digits = semicolon;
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
                out->push_back(static_cast<char>(value));
            m_p = semicolon + 1;
            return true;
        }
        const std::string_view rest(m_p, static_cast<size_t>(m_end - m_p));
        for (const XmlEscapes::NamedEntity& entity : XmlEscapes::kNamedEntities) {
            if (rest.starts_with(entity.text)) {
                if (out)
                    out->push_back(entity.value);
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
        while (m_p < m_end && *m_p != '<') {
            if (*m_p == '&') {
                if (!Entity(nullptr))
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

    // A value. One in quotes without a reference stays where it is in the text; one with a
    // reference is decoded, and an unquoted one copied, aside (up to a decoded NUL, where
    // the value ends). False when malformed.
    bool Value()
    {
        const char quote = *m_p;
        if (quote == '"' || quote == '\'') {
            const char* const start = ++m_p;
            // Most values hold no reference and need no decoding: they end where their quote is.
            m_p = PlainRunEnd(m_p, m_end, quote);
            if (*m_p == quote) {
                ++m_p;
                return true;
            }
            std::string decoded(start, static_cast<size_t>(m_p - start));
            while (m_p < m_end && *m_p != quote) {
                if (*m_p == '&') {
                    if (!Entity(&decoded))
                        return false;
                } else {
                    decoded.push_back(*m_p++);
                }
            }
            if (m_p >= m_end)
                return false;
            ++m_p;
            SetAside(start, std::move(decoded));
            return true;
        }
        const char* start = m_p;
        while (m_p < m_end && !IsSpace(*m_p) && *m_p != '/' && *m_p != '>') {
            if (*m_p == '"' || *m_p == '\'')
                return false;
            ++m_p;
        }
        if (m_p >= m_end)
            return false;
        SetAside(start, std::string(start, static_cast<size_t>(m_p - start)));
        return true;
    }

    void SetAside(const char* start, std::string value)
    {
        if (const size_t nul = value.find('\0'); nul != std::string::npos)
            value.resize(nul);
        m_reader.m_aside.push_back({Offset(start), Offset(m_p), std::move(value)});
    }

    // A duplicate attribute name makes the element malformed. `seen` holds one bit per
    // name hash among the element's attributes, so most names need no comparison, and a name
    // is compared only with those of the same hash.
    bool IsDuplicate(std::string_view name, std::uint64_t& seen)
    {
        const unsigned hash = (static_cast<unsigned char>(name.front()) * 7u +
                               static_cast<unsigned char>(name.back()) + static_cast<unsigned>(name.size())) & 63u;
        const std::uint64_t bit = std::uint64_t{1} << hash;
        const bool maybe = (seen & bit) != 0;
        seen |= bit;
        bool duplicate = false;
        for (size_t i = 0; maybe && !duplicate && i < m_names.size(); ++i)
            duplicate = m_names[i].first == hash && m_names[i].second == name;
        m_names.emplace_back(hash, name);
        return duplicate;
    }

    // The start tag at m_p ('<' and a name). Sets `open` when the element has content
    // to follow. Returns its index, or -1 when malformed.
    std::int32_t StartTag(bool& open)
    {
        ++m_p;
        // The array has room for every '<' of the text; more would be a fault here.
        if (m_reader.m_elements.full())
            return -1;
        const auto index = static_cast<std::int32_t>(m_reader.m_elements.size());
        MapXmlReader::Element& element = m_reader.m_elements.emplace_back();
        element.m_reader = &m_reader;
        element.m_tag = Offset(m_p);
        element.m_nameLength = static_cast<std::uint32_t>(Name().size());
        std::uint64_t seen = 0;
        m_names.clear();
        for (;; ++element.m_attributeCount) {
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
            SkipSpace();
            if (m_p >= m_end || *m_p != '=')
                return -1;
            ++m_p;
            SkipSpace();
            if (m_p >= m_end || !Value() || m_p >= m_end || IsDuplicate(name, seen))
                return -1;
        }
    }

    // An element still open while the scan is inside it, with the last child read so far.
    struct Open {
        std::int32_t element;
        std::int32_t lastChild;
    };

    void AddChild(Open& parent, std::int32_t child)
    {
        auto& elements = m_reader.m_elements;
        if (parent.lastChild < 0)
            elements[static_cast<size_t>(parent.element)].m_firstChild = child;
        else
            elements[static_cast<size_t>(parent.lastChild)].m_next = child;
        parent.lastChild = child;
    }

    // An element's subtree is whole once it closes: every element after it so far lies in it.
    void Close(const Open& open)
    {
        auto& elements = m_reader.m_elements;
        elements[static_cast<size_t>(open.element)].m_subtreeSize =
            static_cast<std::uint32_t>(elements.size() - static_cast<size_t>(open.element));
    }

    // An element with everything inside it, read without recursion. Returns its index,
    // or -1 when malformed or nested too deep.
    std::int32_t Element()
    {
        bool open = false;
        const std::int32_t top = StartTag(open);
        if (top < 0 || !open)
            return top;
        std::vector<Open> stack{{top, -1}};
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
                const std::string_view name = m_reader.m_elements[static_cast<size_t>(stack.back().element)].Name();
                m_p += 2;
                if (!StartsWith(name))
                    return -1;
                m_p += name.size();
                SkipSpace();
                if (m_p >= m_end || *m_p != '>')
                    return -1;
                ++m_p;
                Close(stack.back());
                stack.pop_back();
            } else if (StartsName(Peek(1))) {
                const std::int32_t child = StartTag(open);
                if (child < 0)
                    return -1;
                AddChild(stack.back(), child);
                if (open) {
                    stack.push_back({child, -1});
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
    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    const char* m_semicolon = nullptr;
    // The names of the attributes of the start tag being read, each with its hash.
    std::vector<std::pair<unsigned, std::string_view>> m_names;
    const int m_maxDepth;
};

// ---- the reader ---------------------------------------------------------------------

void MapXmlReader::Clear()
{
    m_elements.clear();
    m_aside.clear();
    m_topLevel.clear();
}

bool MapXmlReader::Parse(const std::string& whole, size_t maxBytes, int maxDepth,
                         const std::function<void(std::size_t)>& counted)
{
    Clear();
    m_text = nullptr;
    // The scan ends at a NUL: the text's first, or the one the string keeps after its end.
    const std::string_view text = std::string_view(whole).substr(0, whole.find('\0'));
    if (text.size() > maxBytes)
        return false;
    // Room for as many elements as there are '<': the array never moves while it fills.
    size_t opens = 0;
    // Counted in runs short enough for byte-wide counters, which the compiler keeps many to a register.
    for (size_t at = 0; at < text.size(); at += 255) {
        const std::string_view run = text.substr(at, 255);
        std::uint8_t runOpens = 0;
        for (const char c : run)
            runOpens = static_cast<std::uint8_t>(runOpens + (c == '<'));
        opens += runOpens;
    }
    // The block is mapped before the caller hears the count: mapping waits for every thread that
    // is taking pages of this process from the system, and the caller may start such threads.
    const size_t bytes = opens * sizeof(Element);
    const bool fresh = m_block.Size() < bytes;
    if (fresh) {
        m_block = HugePageBlock();  // the old block goes first, so the two are never held at once
        m_block = HugePageBlock(bytes);
    }
    if (counted)
        counted(opens);
    // The elements fill from the start as the scan goes: their pages are taken from the system
    // meanwhile.
    if (fresh)
        m_block.PopulateAhead();
    m_elements = Run<Element>{reinterpret_cast<Element*>(m_block.Data()), 0, opens};
    m_text = text.data();
    m_textEnd = m_text + text.size();
    Scanner scanner(*this, m_text, m_text + text.size(), maxDepth);
    if (!scanner.Document()) {
        Clear();
        return false;
    }
    // Top-level elements are siblings of each other.
    for (size_t i = 0; i + 1 < m_topLevel.size(); ++i)
        m_elements[static_cast<size_t>(m_topLevel[i])].m_next = m_topLevel[i + 1];
    return true;
}

const MapXmlReader::Element* MapXmlReader::FirstChildElement(std::string_view name) const
{
    for (std::int32_t index : m_topLevel) {
        const Element& e = m_elements[static_cast<size_t>(index)];
        if (e.Name() == name)
            return &e;
    }
    return nullptr;
}

void MapXmlReader::Release()
{
    Clear();
    m_block.StopPopulating();
    m_elements = {};
    m_block = HugePageBlock();
    m_text = nullptr;
    m_aside.shrink_to_fit();
    m_topLevel.shrink_to_fit();
}

const MapXmlReader::Element* MapXmlReader::FirstChildElement() const
{
    return m_topLevel.empty() ? nullptr : &m_elements[static_cast<size_t>(m_topLevel.front())];
}

const MapXmlReader::Aside& MapXmlReader::AsideAt(const char* start) const
{
    const auto offset = static_cast<std::uint32_t>(start - m_text);
    return *std::lower_bound(m_aside.begin(), m_aside.end(), offset,
                             [](const Aside& aside, std::uint32_t at) { return aside.start < at; });
}

// ---- elements -----------------------------------------------------------------------

std::string_view MapXmlReader::Element::Name() const { return {m_reader->m_text + m_tag, m_nameLength}; }

const MapXmlReader::Element* MapXmlReader::Element::At(std::int32_t index) const
{
    return index < 0 ? nullptr : &m_reader->m_elements[static_cast<size_t>(index)];
}

std::optional<std::string_view> MapXmlReader::Element::Attribute(std::string_view name) const
{
    Attributes attributes(*this);
    for (std::string_view n, value; attributes.Next(n, value);) {
        if (n == name)
            return value;
    }
    return std::nullopt;
}

const MapXmlReader::Element* MapXmlReader::Element::FirstChildElement(std::string_view name) const
{
    for (const Element* e = FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (e->Name() == name)
            return e;
    }
    return nullptr;
}

const MapXmlReader::Element* MapXmlReader::Element::NextSiblingElement(std::string_view name) const
{
    for (const Element* e = NextSiblingElement(); e; e = e->NextSiblingElement()) {
        if (e->Name() == name)
            return e;
    }
    return nullptr;
}

// ---- attributes ---------------------------------------------------------------------

MapXmlReader::Attributes::Attributes(const Element& element)
    : m_reader(*element.m_reader), m_p(m_reader.m_text + element.m_tag + element.m_nameLength),
      m_left(element.m_attributeCount)
{
}

// The tag was read whole before: each attribute is a name, '=' and a value, spaces between.
bool MapXmlReader::Attributes::Next(std::string_view& name, std::string_view& value)
{
    if (m_left == 0)
        return false;
    --m_left;
    while (IsSpace(*m_p))
        ++m_p;
    const char* const nameStart = m_p;
    while (ContinuesName(*m_p))
        ++m_p;
    name = {nameStart, static_cast<size_t>(m_p - nameStart)};
    while (*m_p != '=')
        ++m_p;
    ++m_p;
    while (IsSpace(*m_p))
        ++m_p;
    const char quote = *m_p;
    if (quote == '"' || quote == '\'') {
        const char* const start = ++m_p;
        m_p = PlainRunEnd(m_p, m_reader.m_textEnd, quote);
        if (*m_p == quote) {
            value = {start, static_cast<size_t>(m_p - start)};
            ++m_p;
            return true;
        }
        m_p = start;
    }
    const Aside& aside = m_reader.AsideAt(m_p);
    value = aside.value;
    m_p = m_reader.m_text + aside.end;
    return true;
}
