#include "mapdoc/MapTextSalvage.h"

#include "mapdoc/MapXmlReader.h"
#include "mapdoc/TextByteFault.h"
#include "mapdoc/XmlLimits.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The sets of the full form and the element each holds.
struct SetOf {
    std::string_view child;
    std::string_view set;
};
constexpr SetOf kSets[] = {{"Node", "NodeSet"},   {"Link", "LinkSet"},   {"Curv", "CurvSet"},
                           {"Float", "FloatSet"}, {"Image", "ImageSet"}, {"Sound", "SoundSet"}};

bool IsSetName(std::string_view name)
{
    if (name == "Digest1" || name == "Digest2")
        return true;
    return std::any_of(std::begin(kSets), std::end(kSets), [&](const SetOf& s) { return s.set == name; });
}

bool IsNameByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The element name that starts at `from`.
std::string_view NameAt(std::string_view token, size_t from)
{
    size_t end = from;
    while (end < token.size() && IsNameByte(token[end]))
        ++end;
    return token.substr(from, end - from);
}

bool OnlySpace(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The tabs that indent the tag starting at `at` (the writer puts every tag on a line of its own,
// one tab per level); -1 when the line does not start with them.
int IndentBefore(std::string_view text, size_t at)
{
    size_t from = at;
    while (from > 0 && text[from - 1] == '\t')
        --from;
    if (from > 0 && text[from - 1] != '\n')
        return -1;
    return static_cast<int>(at - from);
}

class Salvager {
public:
    std::string out;
    int places = 0;
    size_t first = std::string::npos;

    void Run(std::string_view text)
    {
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t lt = text.find('<', pos);
            const std::string_view between = text.substr(pos, (lt == std::string_view::npos ? text.size() : lt) - pos);
            if (!OnlySpace(between))
                Damage(pos);
            if (lt == std::string_view::npos)
                break;
            const size_t gt = text.find('>', lt + 1);
            const size_t nextLt = text.find('<', lt + 1);
            if (gt == std::string_view::npos) {  // cut short inside a tag
                Damage(lt);
                break;
            }
            if (nextLt < gt) {  // a tag whose end was lost: the next one starts inside it
                Unreadable(text.substr(lt, nextLt - lt), IndentBefore(text, lt), lt);
                pos = nextLt;
                continue;
            }
            Tag(text.substr(lt, gt + 1 - lt), IndentBefore(text, lt), lt);
            pos = gt + 1;
        }
        // A text that ends before its map does was cut short there: that is damage too, even
        // when the cut fell between two tags.
        if (!m_mapClosed) {
            Damage(text.size());
            EnsureMap();
            FinishMap();
        }
    }

private:
    void Damage(size_t at)
    {
        if (!m_inDamage) {
            ++places;
            first = std::min(first, at);
        }
        m_inDamage = true;
    }

    // A tag that does not read: a node start tag with children leaves them a place to hang.
    void Unreadable(std::string_view token, int indent, size_t at)
    {
        Damage(at);
        // The bytes after it up to the next readable tag are part of the same damage.
        const bool nodeWithChildren = token.substr(0, 5) == "<Node" && token.substr(token.size() >= 2 ? token.size() - 2 : 0) != "/>";
        if (nodeWithChildren)
            m_pendingIndent = indent;
    }

    void Tag(std::string_view token, int indent, size_t at)
    {
        if (TextByteFault::FirstIn(token).Found()) {
            Unreadable(token, indent, at);
            return;
        }
        // Declarations and comments carry nothing the map needs (the bytes pass through as they
        // are), and one that was hit would spoil the whole text: none is kept.
        if (token.substr(0, 2) == "<?" || token.substr(0, 4) == "<!--")
            return;
        if (token.substr(0, 2) == "</") {
            EndTag(token, indent, at);
            return;
        }
        StartTag(token, indent, at);
    }

    void EndTag(std::string_view token, int indent, size_t at)
    {
        const std::string_view name = NameAt(token, 2);
        const auto open = std::find(m_stack.rbegin(), m_stack.rend(), name);
        if (name.empty() || !OnlySpace(token.substr(2 + name.size(), token.size() - 3 - name.size())) ||
            open == m_stack.rend() || m_mapClosed) {
            Unreadable(token, indent, at);
            return;
        }
        Readable();
        const size_t depth = static_cast<size_t>(m_stack.rend() - open) - 1;
        if (depth == 0) {
            FinishMap();
            return;
        }
        CloseDownTo(depth + 1);
        Close();
    }

    void StartTag(std::string_view token, int indent, size_t at)
    {
        const std::string_view name = NameAt(token, 1);
        const bool empty = token.size() >= 2 && token.substr(token.size() - 2) == "/>";
        // Nesting deeper than a map may have is refused as the reader refuses it.
        if (name.empty() || (name == "Map" && m_mapOpened) || m_stack.size() + 2 >= static_cast<size_t>(kMaxTreeDepth) ||
            !ReadsAlone(token, name, empty)) {
            Unreadable(token, indent, at);
            return;
        }
        const int pending = m_pendingIndent;
        Readable();
        if (m_mapClosed)
            return;  // the reader ignores what follows the map
        if (name == "Map") {
            // An empty map still gets its sets inside it.
            Open(name, empty ? std::string(token.substr(0, token.size() - 2)) + ">" : std::string(token), false);
            m_mapOpened = true;
            return;
        }
        EnsureMap();
        PrepareParent(name);
        // The unreadable node before this one held it: an untitled node keeps its place.
        if (name == "Node" && pending >= 0 && indent > pending &&
            (m_stack.back() == "Node" || m_stack.back() == "NodeSet"))
            OpenNode(m_stack.back() == "NodeSet" ? (m_topLevelNodes == 0 ? "<Node Direct=\"1\">" : "<Node Direct=\"0\">")
                                                  : "<Node>");
        if (name == "Node" && m_stack.back() == "NodeSet")
            ++m_topLevelNodes;
        if (IsSetName(name))
            m_setsSeen.insert(std::string(name));
        Open(name, token, empty);
    }

    // Whether the start tag reads as an element of its own (its attributes whole and well quoted).
    bool ReadsAlone(std::string_view token, std::string_view name, bool empty)
    {
        std::string alone(token);
        if (!empty)
            alone.replace(alone.size() - 1, 1, "/>");
        if (!m_reader.Parse(alone))
            return false;
        const MapXmlReader::Element* e = m_reader.FirstChildElement();
        return e && e->Name() == name;
    }

    void Readable()
    {
        m_inDamage = false;
        m_pendingIndent = -1;
    }

    void EnsureMap()
    {
        if (m_mapOpened)
            return;
        Open("Map", "<Map>", false);
        m_mapOpened = true;
    }

    // A set goes straight into the map; an element of a set whose start tag was lost gets it back.
    void PrepareParent(std::string_view name)
    {
        if (IsSetName(name)) {
            CloseDownTo(1);
            return;
        }
        for (const SetOf& s : kSets) {
            if (s.child == name && m_stack.back() == "Map") {
                m_setsSeen.insert(std::string(s.set));
                Open(s.set, StartTagOf(s.set), false);
                return;
            }
        }
    }

    void OpenNode(const char* tag) { Open("Node", tag, false); }

    // "<name>". Appended into one string: the same tag joined with + makes GCC 12 report a
    // false overlap (-Wrestrict) when optimising, which stops builds with warnings as errors.
    static std::string StartTagOf(std::string_view name)
    {
        std::string tag;
        tag.reserve(name.size() + 2);
        tag.append("<").append(name).append(">");
        return tag;
    }

    void Open(std::string_view name, std::string_view tag, bool empty)
    {
        out.append(tag).append("\n");
        if (!empty)
            m_stack.emplace_back(name);
    }

    void Close()
    {
        out.append("</").append(m_stack.back()).append(">\n");
        m_stack.pop_back();
    }

    void CloseDownTo(size_t depth)
    {
        while (m_stack.size() > depth)
            Close();
    }

    // Ends the map; a set that never came is supplied empty, so the reader goes on past it.
    void FinishMap()
    {
        CloseDownTo(1);
        for (const char* set : {"NodeSet", "LinkSet", "CurvSet", "FloatSet", "ImageSet", "SoundSet"})
            if (!m_setsSeen.count(set))
                out.append("<").append(set).append("/>\n");
        if (!m_stack.empty())
            Close();
        m_mapClosed = true;
    }

    MapXmlReader m_reader;
    std::vector<std::string> m_stack;  // the open elements, the map first
    std::set<std::string> m_setsSeen;
    bool m_mapOpened = false;
    bool m_mapClosed = false;
    bool m_inDamage = false;
    int m_topLevelNodes = 0;
    int m_pendingIndent = -1;  // indentation of an unreadable node start tag that had children
};

} // namespace

MapTextSalvage::MapTextSalvage(std::string_view text) { Run(text); }

void MapTextSalvage::Run(std::string_view text)
{
    Salvager salvager;
    salvager.Run(text);
    m_text = std::move(salvager.out);
    m_damagedPlaces = salvager.places;
    m_firstDamage = salvager.first == std::string::npos ? text.size() : salvager.first;
}
