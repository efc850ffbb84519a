#include "mapdoc/FreeMindFormat.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/ChineseCodeLib.h"
#include "mapdoc/MapText.h"
#include "mapdoc/MapWalk.h"
#include "mapdoc/XmlEscapes.h"
#include "mapdoc/XmlLimits.h"
#include "mapdoc/XmlTextWriter.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tinyxml.h>
#include <vector>

namespace {

const char* Attr(const TiXmlElement* e, const char* name)
{
    const char* value = e->Attribute(name);
    return value ? value : "";
}

CString FromUtf8(std::string_view text)
{
    std::string gbk;
    CChineseCodeLib().Utf8ToGB2312(gbk, text.data(), static_cast<int>(text.size()));
    return CString(std::move(gbk));
}

// A title as an attribute value: the characters markup needs and control characters are
// escaped as in the map files (NUL too, as a reference), every other non-ASCII character
// becomes "&#xHHHH;". The references are written here, not left to the printer, which would
// escape their "&" once more.
void AppendTitleValue(std::string& out, const CString& title)
{
    static const XmlEscapes ascii = XmlEscapes(XmlEscapes::Markup()).Replace(0, "&#x00;");
    const std::string_view text = title.view();
    CChineseCodeLib codes;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80)
                ++end;
            ascii.Append(out, text.substr(i, end - i));
            i = end;
            continue;
        }
        // A run of code-page characters goes to the converter in one piece.
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
            end += (end + 1 < text.size() && static_cast<unsigned char>(text[end]) != 0x80) ? 2 : 1;
        end = std::min(end, text.size());
        std::string refs;
        codes.GB2312ToXmlCharRefs(refs, text.data() + i, static_cast<int>(end - i));
        out += refs;
        i = end;
    }
}

bool IsBlockElement(const char* name)
{
    static const char* const blocks[] = {"p", "div", "br", "li", "tr", "pre", "h1", "h2", "h3", "h4", "h5", "h6"};
    for (const char* block : blocks) {
        if (std::strcmp(name, block) == 0)
            return true;
    }
    return false;
}

// The visible text of an HTML fragment: runs of white space become one blank, block
// elements start a new line.
void CollectHtmlText(const TiXmlNode* node, std::string& out)
{
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) {
            // The parser trims the blanks at the ends of a text piece, so pieces on
            // either side of an inline element are joined with one blank.
            if (!out.empty() && out.back() != ' ' && out.back() != '\n')
                out += ' ';
            for (const char* p = text->Value(); *p; ++p) {
                const bool space = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
                if (!space)
                    out += *p;
                else if (!out.empty() && out.back() != ' ' && out.back() != '\n')
                    out += ' ';
            }
        } else if (const TiXmlElement* element = child->ToElement()) {
            if (IsBlockElement(element->Value()) && !out.empty()) {
                while (!out.empty() && out.back() == ' ')
                    out.pop_back();
                if (!out.empty() && out.back() != '\n')
                    out += '\n';
            }
            CollectHtmlText(element, out);
        }
    }
}

// A node whose title is kept as HTML (`richcontent` of type NODE) instead of `TEXT`.
std::string RichContentTitle(const TiXmlElement* node)
{
    for (const TiXmlElement* rich = node->FirstChildElement("richcontent"); rich;
         rich = rich->NextSiblingElement("richcontent")) {
        if (std::strcmp(Attr(rich, "TYPE"), "NODE") != 0)
            continue;
        std::string text;
        CollectHtmlText(rich, text);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
            text.pop_back();
        return text;
    }
    return std::string();
}

// Files carry the colour as COLOR; the map's own name for it is Color.
const char* ColorAttr(const TiXmlElement* e)
{
    const char* value = e->Attribute("Color");
    return value ? value : e->Attribute("COLOR");
}

} // namespace

// ---- export ---------------------------------------------------------------------------

void FreeMindFormat::WriteFreeMindNode(XmlTextWriter& map) const
{
    int id = 0;
    std::string title;
    MapWalk(m_doc).Run(
        [&](const MapWalkStep& step) {
            map.BeginElement("node");
            map.Attribute("ID", ++id);
            title.clear();
            AppendTitleValue(title, step.Node->Title.Text);
            map.PlainAttribute("TEXT", title);
            if (step.Depth > 0)
                map.PlainAttribute("POSITION", step.Left ? "left" : "right");
        },
        [&](const MapWalkStep&) { map.EndElement(); });
}

std::string FreeMindFormat::FreeMindText() const
{
    XmlTextWriter map("    ", "\n");
    map.Reserve(96 * (m_doc.LeftNodes.size() + m_doc.RightNodes.size()) + 64);
    map.Declaration("1.0", "UTF-8");
    map.BeginElement("map");
    WriteFreeMindNode(map);
    map.EndElement();
    return map.Take();
}

bool FreeMindFormat::ExportFreeMind(const CString& path) const
{
    return files::WriteAtomically(files::NativePath(path.view()), FreeMindText());
}

// ---- import ---------------------------------------------------------------------------

bool FreeMindFormat::LoadFreeMindFile(const CString& path)
{
    const std::string native = files::NativePath(path.view());
    std::error_code error;
    const auto size = std::filesystem::file_size(native, error);
    if (error || size > kMaxXmlBytes)
        return false;
    const auto bytes = files::ReadAll(native);
    return bytes && LoadFreeMindText(*bytes);
}

bool FreeMindFormat::LoadFreeMindText(std::string_view utf8)
{
    const std::string text = RepairUtf8(utf8);
    if (!WithinXmlLimits(text))
        return false;
    TiXmlDocument doc;
    // No row and column for every node and attribute: nothing here reports them, and
    // counting them is a fifth of the parse of a large map.
    doc.SetTabSize(0);
    // Maps carry no declaration and are UTF-8; left to guess, the parser would read
    // character references as single bytes.
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* map = doc.Error() ? nullptr : doc.RootElement();
    if (!map || std::strcmp(map->Value(), "map") != 0)
        return false;
    m_doc.MTime.Empty();
    m_doc.MAddr.Empty();
    m_doc.MMemo.Empty();
    ImportFreeMind(map);
    return true;
}

namespace {

// The node elements below `top`, at any depth.
size_t CountNodes(const TiXmlElement* top)
{
    size_t count = 0;
    std::vector<const TiXmlElement*> stack{top};
    while (!stack.empty()) {
        const TiXmlElement* e = stack.back();
        stack.pop_back();
        for (const TiXmlElement* child = e->FirstChildElement("node"); child; child = child->NextSiblingElement("node")) {
            ++count;
            stack.push_back(child);
        }
    }
    return count;
}

} // namespace

CBasicNode* FreeMindFormat::FindById(const char* id) const
{
    if (!id || !*id)
        return nullptr;
    if (m_ids.empty()) {
        m_ids.reserve(m_read.size());
        for (const auto& [read, node] : m_read)
            m_ids.emplace(read, node);  // the first node read with an ID keeps it
    }
    auto found = m_ids.find(id);
    return found != m_ids.end() ? found->second : m_doc.FindNodeByCode(CString(id));
}

void FreeMindFormat::ImportFreeMind(const TiXmlElement* map)
{
    const TiXmlElement* centre = map->FirstChildElement("node");
    if (!centre)
        return;
    m_ids.clear();
    m_read.clear();
    m_lastChild.clear();
    // The map's indexes are made large enough for every node of the file at once.
    const size_t nodes = CountNodes(centre);
    m_doc.ReserveNodes(nodes);
    m_read.reserve(nodes + 1);
    const CString title = centre->Attribute("TEXT") ? FromUtf8(Attr(centre, "TEXT")) : FromUtf8(RichContentTitle(centre));
    for (CTreeNode* root : {m_doc.RightRoot, m_doc.LeftRoot}) {
        root->Title.Text = title;
        root->Title.Style = BuildLineStyleCodes(title, 0);
        m_doc.NodeChanged(root);
    }
    if (const char* id = centre->Attribute("ID")) {
        // Codes are unique in a map: the right root takes it, the left root keeps its own.
        m_doc.SetNodeCode(m_doc.RightRoot, CString(id));
        m_doc.SetNodeCode(m_doc.LeftRoot, CString(id));
        m_read.emplace_back(id, m_doc.RightRoot);
    }
    for (const TiXmlElement* e = centre->FirstChildElement("node"); e; e = e->NextSiblingElement("node"))
        ReadFreeMindNode(e, nullptr);
    for (const TiXmlElement* e = centre->FirstChildElement("node"); e; e = e->NextSiblingElement("node"))
        ReadFreeMindArrowLink(e);
    // The IDs read point into the parsed file, which goes when the import ends.
    m_read.clear();
    m_ids.clear();
}

CTreeNode* FreeMindFormat::ReadFreeMindNode(const TiXmlElement* e, CTreeNode* parent)
{
    if (!parent)
        parent = std::strcmp(Attr(e, "POSITION"), "right") == 0 ? m_doc.RightRoot : m_doc.LeftRoot;
    const CString title = e->Attribute("TEXT") ? FromUtf8(Attr(e, "TEXT")) : FromUtf8(RichContentTitle(e));

    // After the child read before it (or the parent's last one), made holding the file's ID
    // as its code unless another node has it.
    auto last = m_lastChild.find(parent);
    CTreeNode* after = last != m_lastChild.end() ? last->second : parent->GetLastChild();
    const char* id = e->Attribute("ID");
    CTreeNode* node = m_doc.InsertReadNode(parent, after, title, 0, id ? std::string_view(id) : std::string_view());
    if (!node)
        return nullptr;  // deeper than a map may go
    m_lastChild[parent] = node;

    if (id) {
        if (!*id)
            m_doc.SetNodeCode(node, CString());  // an empty ID leaves the node without a code
        m_read.emplace_back(id, node);
    }
    node->Hgap = std::atoi(Attr(e, "HGAP"));
    node->Vshift = std::atoi(Attr(e, "VSHIFT"));
    node->Type = std::strcmp(Attr(e, "STYLE"), "bubble") == 0 ? 2 : 1;
    node->Color = HexToColor(ColorAttr(e));
    node->Open = std::strcmp(Attr(e, "FOLDED"), "true") == 0 ? 0 : 1;
    if (const TiXmlElement* edge = e->FirstChildElement("edge"))
        node->Edge = HexToColor(ColorAttr(edge));

    for (const TiXmlElement* child = e->FirstChildElement("node"); child; child = child->NextSiblingElement("node"))
        ReadFreeMindNode(child, node);
    return node;
}

void FreeMindFormat::ReadFreeMindArrowLink(const TiXmlElement* e)
{
    // Only a node with links is looked up.
    const TiXmlElement* link = e->FirstChildElement("arrowlink");
    if (CBasicNode* source = link ? FindById(e->Attribute("ID")) : nullptr) {
        source->Conn = 1;
        for (; link; link = link->NextSiblingElement("arrowlink")) {
            CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(m_doc.TakeLineSlot())];
            line.Start = source;
            line.End = FindById(link->Attribute("DESTINATION"));
            const CString start = Attr(link, "STARTINCLINATION");
            const CString end = Attr(link, "ENDINCLINATION");
            line.SGap = ParseFirstNumber(start);
            line.SSht = ParseSecondNumber(start);
            line.EGap = ParseFirstNumber(end);
            line.ESht = ParseSecondNumber(end);
        }
    }
    for (const TiXmlElement* child = e->FirstChildElement("node"); child; child = child->NextSiblingElement("node"))
        ReadFreeMindArrowLink(child);
}
