#include "mapdoc/FreeMindScanner.h"

#include "mapdoc/XmlEscapes.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/AlignedMapping.h"
#include "platform/base/HexDigits.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

enum : unsigned char { kSpace = 1, kStartsName = 2, kContinuesName = 4 };

// The white space the scanner reads is the four characters files use; names are ASCII (the
// library takes more, which the scanner leaves to it).
constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool starts = letter || c == '_';
        const bool continues = starts || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        classes[c] = static_cast<unsigned char>((space ? kSpace : 0) | (starts ? kStartsName : 0) |
                                                (continues ? kContinuesName : 0));
    }
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char kind) { return (kClasses[static_cast<unsigned char>(c)] & kind) != 0; }

// Bytes of text a node element takes at the least in files written by programs (our own export
// of short titles takes about 80): records are reserved for one such element in so many bytes.
constexpr size_t kLeastBytesANode = 64;


// The bytes the library's UTF-8 mode writes for a character reference: one to four, by the
// size of the number (it does not ask whether the number is a character).
char* PutReferenced(char* out, unsigned long value)
{
    if (value < 0x80) {
        *out++ = static_cast<char>(value);
        return out;
    }
    const int length = value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    static constexpr unsigned char kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
    }
    out[0] = static_cast<char>(kLeads[length] | value);
    return out + length;
}

bool Named(std::string_view name, const char* begin, size_t length)
{
    return name.size() == length && std::memcmp(name.data(), begin, length) == 0;
}

// The reference at `p` (an '&') as the scanner reads it: written decoded at `out` when one is
// given; the character after it, or null for a reference the scanner does not read.
const char* DecodeReference(const char* p, char** out)
{
    if (p[1] == '#') {
        const bool hex = p[2] == 'x';
        const char* digit = p + (hex ? 3 : 2);
        const int most = hex ? 6 : 7;
        unsigned long value = 0;
        int count = 0;
        for (;; ++digit, ++count) {
            const int v = hex ? HexDigitValue(*digit) : (*digit >= '0' && *digit <= '9' ? *digit - '0' : -1);
            if (v < 0)
                break;
            if (count == most)
                return nullptr;
            value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        }
        // No digits gives the library a NUL, a number too large gives it nothing: left to it.
        if (count == 0 || *digit != ';' || value == 0 || value >= 0x200000)
            return nullptr;
        if (out)
            *out = PutReferenced(*out, value);
        return digit + 1;
    }
    for (const XmlEscapes::NamedEntity& entity : XmlEscapes::kNamedEntities) {
        if (std::strncmp(p, entity.text.data(), entity.text.size()) == 0) {
            if (out)
                *(*out)++ = entity.value;
            return p + entity.text.size();
        }
    }
    return nullptr;
}

class Pass {
public:
    Pass(std::string& text, FreeMindNodes& out) : m_p(text.data()), m_end(text.data() + text.size()), m_out(out) {}

    bool Document()
    {
        if (std::string_view(m_p, static_cast<size_t>(m_end - m_p)).starts_with("\xEF\xBB\xBF"))
            m_p += 3;
        for (;;) {
            SkipSpace();
            if (*m_p != '<')
                return false;
            if (StartsWith("<?xml")) {
                if (!Declaration())
                    return false;
            } else if (StartsWith("<!--")) {
                if (!Comment())
                    return false;
            } else {
                break;
            }
        }
        if (!Is(m_p[1], kStartsName) || !Element())
            return false;
        if (!Content())
            return false;
        // After the root only comments and white space, up to the end of the text.
        for (;;) {
            SkipSpace();
            if (m_p == m_end)
                return true;
            if (!StartsWith("<!--") || !Comment())
                return false;
        }
    }

private:
    // What an element is to the import, from its name and its parent's role.
    enum class Role : unsigned char {
        Document,  // the parent of the root
        Map,       // the root `map`
        Centre,    // the first `node` of the map
        Node,      // a `node` below the centre
        Edge,      // an `edge` of a node below the centre
        Link,      // an `arrowlink` of a node below the centre
        Rich,      // a `richcontent` of a node or the centre, and everything inside it
        Title,     // the rich content taken as its node's title
        Other,     // anything else: read and passed over
    };
    struct Open {
        const char* name;
        size_t length;
        Role role;
        std::int32_t node;  // the node element it belongs to (-1: the centre)
        const char* begin;  // where its start tag begins
    };
    struct Attribute {
        const char* name;
        size_t length;
        char* value;      // decoded and ended with a NUL, or
        const char* raw;  // where a value read but not decoded begins (rich content)
        size_t rawLength;
    };

    bool StartsWith(std::string_view text) const
    {
        return static_cast<size_t>(m_end - m_p) >= text.size() && std::memcmp(m_p, text.data(), text.size()) == 0;
    }
    // The text ends with a NUL: scans stop there without a bounds check.
    void SkipSpace()
    {
        while (Is(*m_p, kSpace))
            ++m_p;
    }
    void SkipName()
    {
        while (Is(*m_p, kContinuesName))
            ++m_p;
    }

    // A comment, up to the first "-->". One that holds a NUL is left to the library, whose
    // reading ends there.
    bool Comment()
    {
        const std::string_view rest(m_p + 4, static_cast<size_t>(m_end - m_p - 4));
        const size_t end = rest.find("-->");
        if (end == std::string_view::npos || rest.substr(0, end).find('\0') != std::string_view::npos)
            return false;
        m_p += 4 + end + 3;
        return true;
    }

    // "<?xml" with version, encoding and standalone values, then "?>".
    bool Declaration()
    {
        m_p += 5;
        for (;;) {
            const char* const before = m_p;
            SkipSpace();
            if (StartsWith("?>")) {
                m_p += 2;
                return true;
            }
            if (m_p == before)
                return false;
            const char* const name = m_p;
            SkipName();
            const size_t length = static_cast<size_t>(m_p - name);
            if (!Named("version", name, length) && !Named("encoding", name, length) &&
                !Named("standalone", name, length))
                return false;
            SkipSpace();
            if (*m_p++ != '=')
                return false;
            SkipSpace();
            const char quote = *m_p;
            if (quote != '"' && quote != '\'')
                return false;
            for (++m_p; *m_p != quote; ++m_p) {
                if (*m_p == '\0' || *m_p == '&' || *m_p == '<' || *m_p == '>')
                    return false;
            }
            ++m_p;
        }
    }

    // A reference at m_p (an '&'), written decoded at `out` when one is given.
    bool Reference(char** out)
    {
        const char* next = DecodeReference(m_p, out);
        if (!next)
            return false;
        m_p += next - m_p;
        return true;
    }

    // A quoted value at m_p; decoded in place and ended with a NUL when `decode`.
    bool Value(Attribute& attribute, bool decode)
    {
        const char quote = *m_p;
        if (quote != '"' && quote != '\'')
            return false;
        ++m_p;
        char* out = m_p;
        attribute.value = m_p;
        attribute.raw = m_p;
        for (;;) {
            // A run of plain bytes, moved back over what references gave up.
            char* const run = m_p;
            while (*m_p != quote && *m_p != '&' && *m_p != '\0')
                ++m_p;
            if (decode && out != run)
                std::memmove(out, run, static_cast<size_t>(m_p - run));
            out += m_p - run;
            if (*m_p == quote)
                break;
            if (*m_p == '\0' || !Reference(decode ? &out : nullptr))
                return false;
        }
        attribute.rawLength = static_cast<size_t>(m_p - attribute.raw);
        if (decode)
            *out = '\0';
        ++m_p;
        return true;
    }

    // The attributes of a start tag up to its '>' or "/>"; each name once, as the library asks.
    bool Attributes(bool decode, bool& empty)
    {
        m_attributes.clear();
        for (;;) {
            const char* const before = m_p;
            SkipSpace();
            if (*m_p == '>') {
                ++m_p;
                empty = false;
                return true;
            }
            if (*m_p == '/') {
                if (m_p[1] != '>')
                    return false;
                m_p += 2;
                empty = true;
                return true;
            }
            if (m_p == before || !Is(*m_p, kStartsName))
                return false;
            Attribute& attribute = m_attributes.emplace_back();
            attribute.name = m_p;
            SkipName();
            attribute.length = static_cast<size_t>(m_p - attribute.name);
            for (size_t i = 0; i + 1 < m_attributes.size(); ++i) {
                if (m_attributes[i].length == attribute.length &&
                    std::memcmp(m_attributes[i].name, attribute.name, attribute.length) == 0)
                    return false;
            }
            SkipSpace();
            if (*m_p != '=')
                return false;
            ++m_p;
            SkipSpace();
            if (!Value(attribute, decode))
                return false;
        }
    }

    const char* Find(std::string_view name) const
    {
        for (const Attribute& attribute : m_attributes) {
            if (Named(name, attribute.name, attribute.length))
                return attribute.value;
        }
        return nullptr;
    }
    const char* ColorValue() const
    {
        const char* value = Find("Color");
        return value ? value : Find("COLOR");
    }
    // A richcontent's TYPE is "NODE"; its values are not decoded (the library reads them again).
    bool TypeIsNode() const
    {
        for (const Attribute& attribute : m_attributes) {
            if (!Named("TYPE", attribute.name, attribute.length))
                continue;
            std::string decoded(attribute.rawLength, '\0');
            char* out = decoded.data();
            const char* const end = attribute.raw + attribute.rawLength;
            for (const char* p = attribute.raw; p < end;) {
                if (*p == '&')
                    p = DecodeReference(p, &out);  // checked when the value was read
                else
                    *out++ = *p++;
            }
            return std::string_view(decoded.data(), static_cast<size_t>(out - decoded.data())) == "NODE";
        }
        return false;
    }

    // What a node element's attributes give, in one pass over them (each name is there once).
    void TakeNodeAttributes(FreeMindNodes::Node& n) const
    {
        using Field = const char* FreeMindNodes::Node::*;
        static constexpr std::pair<std::string_view, Field> kFields[] = {
            {"TEXT", &FreeMindNodes::Node::text},         {"ID", &FreeMindNodes::Node::id},
            {"POSITION", &FreeMindNodes::Node::position}, {"HGAP", &FreeMindNodes::Node::hgap},
            {"VSHIFT", &FreeMindNodes::Node::vshift},     {"STYLE", &FreeMindNodes::Node::style},
            {"Color", &FreeMindNodes::Node::color},       {"FOLDED", &FreeMindNodes::Node::folded},
        };
        const char* upperColor = nullptr;
        for (const Attribute& attribute : m_attributes) {
            const std::string_view name(attribute.name, attribute.length);
            if (name == "COLOR")
                upperColor = attribute.value;
            for (const auto& [fieldName, field] : kFields) {
                if (name == fieldName) {
                    n.*field = attribute.value;
                    break;
                }
            }
        }
        if (!n.color)
            n.color = upperColor;  // Color wins where a node has both
    }

    Role RoleOf(const Open& parent, std::string_view name) const
    {
        switch (parent.role) {
        case Role::Document: return name == "map" ? Role::Map : Role::Other;
        case Role::Map: return name == "node" && !m_out.centre ? Role::Centre : Role::Other;
        case Role::Centre:
        case Role::Node:
            if (name == "node")
                return Role::Node;
            if (name == "richcontent")
                return Role::Rich;
            if (parent.role == Role::Centre)
                return Role::Other;  // the centre's own edge and links are not read
            if (name == "edge")
                return Role::Edge;
            if (name == "arrowlink")
                return Role::Link;
            return Role::Other;
        case Role::Rich:
        case Role::Title: return Role::Rich;
        default: return Role::Other;
        }
    }

    // The title a node or the centre takes from rich content: the first richcontent of type
    // NODE, when it has no TEXT.
    bool WantsRichTitle(std::int32_t node) const
    {
        if (node < 0)
            return !m_out.centreText && m_out.centreRich < 0;
        const FreeMindNodes::Node& n = m_out.nodes[static_cast<size_t>(node)];
        return !n.text && n.rich < 0;
    }
    void TakeRichTitle(std::int32_t node, const char* begin)
    {
        const auto index = static_cast<std::int32_t>(m_out.riches.size());
        m_out.riches.push_back({std::string_view(begin, static_cast<size_t>(m_p - begin)), std::string()});
        (node < 0 ? m_out.centreRich : m_out.nodes[static_cast<size_t>(node)].rich) = index;
    }

    // An element's start tag at m_p: what the import reads of it is taken, and the element
    // stays open unless it is empty.
    bool Element()
    {
        const char* const begin = m_p;
        ++m_p;
        const char* const name = m_p;
        SkipName();
        const std::string_view tagName(name, static_cast<size_t>(m_p - name));
        const Open parent = m_open.empty() ? Open{nullptr, 0, Role::Document, -1, nullptr} : m_open.back();
        Role role = RoleOf(parent, tagName);
        // A root of another name: the library reads it, and the import finds no map in it.
        if (parent.role == Role::Document && role != Role::Map)
            return false;
        bool empty = false;
        if (!Attributes(role != Role::Rich, empty))
            return false;
        std::int32_t node = parent.node;
        switch (role) {
        case Role::Centre:
            m_out.centre = true;
            m_out.centreText = Find("TEXT");
            m_out.centreId = Find("ID");
            node = -1;
            break;
        case Role::Node: {
            FreeMindNodes::Node& n = m_out.nodes.emplace_back();
            n.parent = parent.node;  // -1 below the centre
            TakeNodeAttributes(n);
            node = static_cast<std::int32_t>(m_out.nodes.size() - 1);
            break;
        }
        case Role::Edge: {
            FreeMindNodes::Node& n = m_out.nodes[static_cast<size_t>(parent.node)];
            if (!n.edge) {
                n.edge = true;
                n.edgeColor = ColorValue();
            }
            break;
        }
        case Role::Link:
            m_out.links.push_back({parent.node, Find("DESTINATION"), Find("STARTINCLINATION"), Find("ENDINCLINATION")});
            break;
        case Role::Rich:
            if (parent.role != Role::Rich && parent.role != Role::Title && WantsRichTitle(parent.node) && TypeIsNode())
                role = Role::Title;
            break;
        default: break;
        }
        if (static_cast<int>(m_open.size()) + 1 > kMaxXmlDepth)
            return false;
        if (empty) {
            if (role == Role::Title)
                TakeRichTitle(node, begin);
            return true;
        }
        m_open.push_back({name, tagName.size(), role, node, begin});
        return true;
    }

    // "</name>", blanks allowed before the '>', closing the innermost open element.
    bool EndTag()
    {
        const Open open = m_open.back();
        m_p += 2;
        if (static_cast<size_t>(m_end - m_p) < open.length || std::memcmp(m_p, open.name, open.length) != 0)
            return false;
        m_p += open.length;
        SkipSpace();
        if (*m_p != '>')
            return false;
        ++m_p;
        m_open.pop_back();
        if (open.role == Role::Title)
            TakeRichTitle(open.node, open.begin);
        return true;
    }

    // Text between elements: read over, its references checked (text is the library's to
    // read only inside rich content).
    bool Text()
    {
        for (;;) {
            const char c = *m_p;
            if (c == '<')
                return true;
            if (c == '\0')
                return false;
            if (c == '&') {
                if (!Reference(nullptr))
                    return false;
                continue;
            }
            ++m_p;
        }
    }

    // The content of the open elements, until the root is closed.
    bool Content()
    {
        while (!m_open.empty()) {
            if (!Text())
                return false;
            if (m_p[1] == '/') {
                if (!EndTag())
                    return false;
            } else if (m_p[1] == '!') {
                if (!StartsWith("<!--") || !Comment())
                    return false;
            } else if (!Is(m_p[1], kStartsName) || !Element()) {
                return false;
            }
        }
        return true;
    }

    char* m_p;
    char* const m_end;
    FreeMindNodes& m_out;
    std::vector<Open> m_open;
    std::vector<Attribute> m_attributes;
};

} // namespace

bool FreeMindScanner::Scan(std::string& text, FreeMindNodes& nodes)
{
    nodes = FreeMindNodes();
    if (text.size() > kMaxXmlBytes)
        return false;
    // Room for the node elements a text of this size may hold (what is not used is never
    // touched), so the records are not copied as they grow, in huge pages.
    nodes.nodes.reserve(text.size() / kLeastBytesANode);
    AdviseHugePages(nodes.nodes.data(), nodes.nodes.capacity() * sizeof(FreeMindNodes::Node));
    Pass pass(text, nodes);
    return pass.Document();
}
