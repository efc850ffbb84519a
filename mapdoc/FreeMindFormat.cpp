#include "mapdoc/FreeMindFormat.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/ChineseCodeLib.h"
#include "mapdoc/FileHandle.h"
#include "mapdoc/FreeMindScanner.h"
#include "mapdoc/MapText.h"
#include "mapdoc/MapWalk.h"
#include "mapdoc/XmlEscapes.h"
#include "mapdoc/XmlLimits.h"
#include "mapdoc/XmlTextWriter.h"
#include "platform/base/AlignedMapping.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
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
    // Converted in memory kept from one title to the next and then copied at its own size: each
    // title of a large map would otherwise keep room for twice its UTF-8 bytes, fresh memory
    // that costs more than the conversion.
    thread_local std::string gbk;
    CChineseCodeLib().Utf8ToGB2312(gbk, text.data(), static_cast<int>(text.size()));
    CString title{std::string_view(gbk)};
    // What one very long title took is not kept for the thread's life.
    constexpr size_t kKeptBytes = 64 * 1024;
    if (gbk.capacity() > kKeptBytes)
        std::string().swap(gbk);
    return title;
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

// The visible text of a rich-content element, without the blanks and line breaks at its end.
std::string RichText(const TiXmlElement* rich)
{
    std::string text;
    CollectHtmlText(rich, text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Files carry the colour as COLOR; the map's own name for it is Color.
const char* ColorAttr(const TiXmlElement* e)
{
    const char* value = e->Attribute("Color");
    return value ? value : e->Attribute("COLOR");
}

// A node's title taken from HTML (the first `richcontent` of type NODE) where it has no TEXT.
std::int32_t RichTitleOf(const TiXmlElement* e, FreeMindNodes& file)
{
    if (e->Attribute("TEXT"))
        return -1;
    std::string title;
    for (const TiXmlElement* rich = e->FirstChildElement("richcontent"); rich;
         rich = rich->NextSiblingElement("richcontent")) {
        if (std::strcmp(Attr(rich, "TYPE"), "NODE") == 0) {
            title = RichText(rich);
            break;
        }
    }
    file.riches.push_back({std::string_view(), std::move(title)});
    return static_cast<std::int32_t>(file.riches.size() - 1);
}

// What the import reads of a node element of the document tree and of all below it.
void CollectNode(const TiXmlElement* e, std::int32_t parent, FreeMindNodes& file)
{
    const auto index = static_cast<std::int32_t>(file.nodes.size());
    FreeMindNodes::Node n;
    n.parent = parent;
    n.text = e->Attribute("TEXT");
    n.id = e->Attribute("ID");
    n.position = e->Attribute("POSITION");
    n.hgap = e->Attribute("HGAP");
    n.vshift = e->Attribute("VSHIFT");
    n.style = e->Attribute("STYLE");
    n.color = ColorAttr(e);
    n.folded = e->Attribute("FOLDED");
    if (const TiXmlElement* edge = e->FirstChildElement("edge")) {
        n.edge = true;
        n.edgeColor = ColorAttr(edge);
    }
    n.rich = RichTitleOf(e, file);
    file.nodes.push_back(n);
    for (const TiXmlElement* link = e->FirstChildElement("arrowlink"); link;
         link = link->NextSiblingElement("arrowlink")) {
        file.links.push_back({index, link->Attribute("DESTINATION"), link->Attribute("STARTINCLINATION"),
                              link->Attribute("ENDINCLINATION")});
    }
    for (const TiXmlElement* child = e->FirstChildElement("node"); child; child = child->NextSiblingElement("node"))
        CollectNode(child, index, file);
}

// What the import reads of the document tree of a file whose root is `map`.
FreeMindNodes CollectFile(const TiXmlElement* map)
{
    FreeMindNodes file;
    const TiXmlElement* centre = map->FirstChildElement("node");
    if (!centre)
        return file;
    file.centre = true;
    file.centreText = centre->Attribute("TEXT");
    file.centreId = centre->Attribute("ID");
    file.centreRich = RichTitleOf(centre, file);
    for (const TiXmlElement* e = centre->FirstChildElement("node"); e; e = e->NextSiblingElement("node"))
        CollectNode(e, -1, file);
    return file;
}

// The titles of the rich-content elements the scanner cut out, read by the XML library as
// it reads them inside the whole file. False when one cannot be read.
bool ReadRichTitles(FreeMindNodes& file)
{
    for (FreeMindNodes::Rich& rich : file.riches) {
        TiXmlDocument doc;
        doc.SetTabSize(0);
        doc.Parse(std::string(rich.element).c_str(), nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* element = doc.Error() ? nullptr : doc.RootElement();
        if (!element)
            return false;
        rich.title = RichText(element);
    }
    return true;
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

namespace {

// The file's text repaired as RepairUtf8 does, read a piece at a time into a small buffer and
// repaired into memory made ready for the whole: no copy of the file as it is lies in fresh
// memory, whose pages cost more than reading and repairing it. Nothing when the file cannot be
// read or holds more than kMaxXmlBytes.
std::optional<std::string> ReadRepairedUtf8(const CString& path)
{
    FileHandle file;
    if (!file.OpenForReading(path.str()))
        return std::nullopt;
    std::error_code error;
    const auto size = std::filesystem::file_size(files::NativePath(path.view()), error);
    if (error || size > kMaxXmlBytes)
        return std::nullopt;
    std::string text;
    text.reserve(static_cast<size_t>(size));
    AdviseHugePages(text);
    constexpr size_t kPieceBytes = 256 * 1024;
    std::vector<char> buffer(kPieceBytes);
    size_t held = 0;  // the bytes of a cut-off sequence, at the buffer's start
    size_t total = 0;
    for (;;) {
        const std::ptrdiff_t read = file.Read(buffer.data() + held, buffer.size() - held);
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        total += static_cast<size_t>(read);
        if (total > kMaxXmlBytes)
            return std::nullopt;  // grown past the limit since its size was taken
        const std::string_view piece(buffer.data(), held + static_cast<size_t>(read));
        const size_t left = RepairUtf8Piece(piece, text);
        std::memmove(buffer.data(), piece.data() + piece.size() - left, left);
        held = left;
    }
    RepairUtf8(std::string_view(buffer.data(), held), text);
    return text;
}

} // namespace

bool FreeMindFormat::LoadFreeMindFile(const CString& path)
{
    auto text = ReadRepairedUtf8(path);
    if (!text)
        return false;
    if (ScanAndImport(*text))
        return true;
    // The scanner decoded the text where it lies: the library reads the file again.
    const auto bytes = files::ReadAll(files::NativePath(path.view()));
    return bytes && ReadWithXmlLibrary(*bytes);
}

bool FreeMindFormat::LoadFreeMindText(std::string_view utf8)
{
    // A large text's copy lies in huge pages: fresh small pages cost more than the scan.
    std::string text;
    text.reserve(utf8.size());
    AdviseHugePages(text);
    RepairUtf8(utf8, text);
    return ScanAndImport(text) || ReadWithXmlLibrary(utf8);
}

bool FreeMindFormat::ScanAndImport(std::string& text)
{
    // The scanner keeps to the limits itself: what it does not read, the library's read checks.
    FreeMindNodes file;
    if (!FreeMindScanner::Scan(text, file) || !ReadRichTitles(file))
        return false;
    Import(file);
    return true;
}

bool FreeMindFormat::ReadWithXmlLibrary(std::string_view utf8)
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
    Import(CollectFile(map));
    return true;
}

void FreeMindFormat::Import(const FreeMindNodes& file)
{
    m_doc.MTime.Empty();
    m_doc.MAddr.Empty();
    m_doc.MMemo.Empty();
    ImportFreeMind(file);
}

void FreeMindFormat::IndexIds(const FreeMindNodes& file)
{
    // Only the IDs the links name: a large file has many nodes and few links.
    m_ids.clear();
    for (const FreeMindNodes::Link& link : file.links) {
        for (const char* id : {file.nodes[static_cast<size_t>(link.node)].id, link.destination}) {
            if (id && *id)
                m_ids.emplace(id, nullptr);
        }
    }
    if (m_ids.empty())
        return;
    for (const auto& [read, node] : m_read) {
        auto wanted = m_ids.find(read);
        if (wanted != m_ids.end() && !wanted->second)
            wanted->second = node;  // the first node read with an ID keeps it
    }
}

CBasicNode* FreeMindFormat::FindById(const char* id) const
{
    if (!id || !*id)
        return nullptr;
    auto found = m_ids.find(id);
    return found != m_ids.end() && found->second ? found->second : m_doc.FindNodeByCode(CString(id));
}

namespace {

// The title a node element gives: its TEXT, or the text of its rich content.
CString TitleOf(const FreeMindNodes& file, const char* text, std::int32_t rich)
{
    if (text)
        return FromUtf8(text);
    return rich >= 0 ? FromUtf8(file.riches[static_cast<size_t>(rich)].title) : CString();
}

bool Is(const char* value, const char* wanted) { return value && std::strcmp(value, wanted) == 0; }

int Number(const char* value) { return value ? std::atoi(value) : 0; }

} // namespace

void FreeMindFormat::ImportFreeMind(const FreeMindNodes& file)
{
    if (!file.centre)
        return;
    m_ids.clear();
    m_read.clear();
    // The map's indexes are made large enough for every node of the file at once.
    m_doc.ReserveNodes(file.nodes.size());
    // The commit that follows the import prints the map's undo step.
    m_doc.PrepareSnapshotRoom(m_doc.NodeCount() + file.nodes.size());
    m_unindexed.clear();
    m_unindexed.reserve(file.nodes.size());
    const CString title = TitleOf(file, file.centreText, file.centreRich);
    for (CTreeNode* root : {m_doc.RightRoot, m_doc.LeftRoot}) {
        root->Title.Text = title;
        root->Title.Style = BuildLineStyleCodes(title, 0);
        m_doc.NodeChanged(root);
    }
    if (const char* id = file.centreId) {
        // Codes are unique in a map: the right root takes it, the left root keeps its own.
        m_doc.SetNodeCode(m_doc.RightRoot, CString(id));
        m_doc.SetNodeCode(m_doc.LeftRoot, CString(id));
    }
    // Each node goes after the child of its parent made before it (or the parent's last one).
    // A node too deep to be made leaves out its branch.
    std::vector<CTreeNode*> made(file.nodes.size());
    std::vector<CTreeNode*> lastChild(file.nodes.size());
    CTreeNode* lastOnSide[2] = {m_doc.LeftRoot->GetLastChild(), m_doc.RightRoot->GetLastChild()};
    for (size_t i = 0; i < file.nodes.size(); ++i) {
        const FreeMindNodes::Node& element = file.nodes[i];
        CTreeNode* parent = nullptr;
        CTreeNode** after = nullptr;
        if (element.parent < 0) {
            const bool right = Is(element.position, "right");
            parent = right ? m_doc.RightRoot : m_doc.LeftRoot;
            after = &lastOnSide[right ? 1 : 0];
        } else {
            parent = made[static_cast<size_t>(element.parent)];
            after = &lastChild[static_cast<size_t>(element.parent)];
        }
        if (!parent)
            continue;
        made[i] = ReadFreeMindNode(element, TitleOf(file, element.text, element.rich), parent, *after);
        if (made[i])
            *after = made[i];
    }
    // Before the links: an ID they name may be found by code.
    m_doc.IndexReadNodes(m_unindexed);
    m_unindexed.clear();
    if (file.links.empty())
        return;
    // The nodes read with an ID, in the order of the file, for the links to find.
    m_read.reserve(file.nodes.size() + 1);
    if (const char* id = file.centreId)
        m_read.emplace_back(id, m_doc.RightRoot);
    for (size_t i = 0; i < file.nodes.size(); ++i) {
        if (made[i] && file.nodes[i].id)
            m_read.emplace_back(file.nodes[i].id, made[i]);
    }
    ReadFreeMindArrowLinks(file);
    // The IDs read point into the read file, which goes when the import ends.
    m_read.clear();
    m_ids.clear();
}

CTreeNode* FreeMindFormat::ReadFreeMindNode(const FreeMindNodes::Node& e, CString title, CTreeNode* parent,
                                            CTreeNode* after)
{
    // Made holding the file's ID as its code (or a fresh one without an ID), which it keeps
    // when the sweep after the last node finds no node made before holding it.
    const char* id = e.id;
    CTreeNode* node = m_doc.InsertReadNode(parent, after, std::move(title), 0,
                                           id ? std::string_view(id) : std::string_view(), false);
    if (!node)
        return nullptr;  // deeper than a map may go
    if (id && !*id)
        node->Code = CString();  // an empty ID leaves the node without a code
    else
        m_unindexed.push_back(node);
    node->Hgap = Number(e.hgap);
    node->Vshift = Number(e.vshift);
    node->Type = Is(e.style, "bubble") ? 2 : 1;
    node->Color = HexToColor(e.color);
    node->Open = Is(e.folded, "true") ? 0 : 1;
    if (e.edge)
        node->Edge = HexToColor(e.edgeColor);
    return node;
}

void FreeMindFormat::ReadFreeMindArrowLinks(const FreeMindNodes& file)
{
    // Node by node in the order of the text, each with its links in theirs; only a node
    // with links is looked up.
    std::vector<const FreeMindNodes::Link*> links;
    links.reserve(file.links.size());
    for (const FreeMindNodes::Link& link : file.links)
        links.push_back(&link);
    std::stable_sort(links.begin(), links.end(), [](const auto* a, const auto* b) { return a->node < b->node; });
    IndexIds(file);
    for (size_t i = 0; i < links.size();) {
        const std::int32_t holder = links[i]->node;
        size_t end = i;
        while (end < links.size() && links[end]->node == holder)
            ++end;
        if (CBasicNode* source = FindById(file.nodes[static_cast<size_t>(holder)].id)) {
            source->Conn = 1;
            for (; i < end; ++i) {
                CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(m_doc.TakeLineSlot())];
                line.Start = source;
                line.End = FindById(links[i]->destination);
                const CString start = links[i]->start ? links[i]->start : "";
                const CString finish = links[i]->end ? links[i]->end : "";
                line.SGap = ParseFirstNumber(start);
                line.SSht = ParseSecondNumber(start);
                line.EGap = ParseFirstNumber(finish);
                line.ESht = ParseSecondNumber(finish);
            }
        }
        i = end;
    }
}
