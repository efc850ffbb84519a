/*
 * Converts between the map document and a zipped XML map format, with titles moving between the
 * document's GB2312 text and the file's UTF-8. Export walks the topic tree once, with an enter
 * callback and a leave callback, to print nested ap:Topic elements, then stores the text as the
 * archive's only entry. Import unzips that entry and bounds its size and nesting before tinyxml
 * parses it. It then builds the tree recursively under the right root and finally resolves
 * relationships through m_ids, which the topic reading fills.
 */
#include "mapdoc/MindManagerFormat.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/ChineseCodeLib.h"
#include "mapdoc/MapText.h"
#include "mapdoc/MapWalk.h"
#include "mapdoc/XmlLimits.h"
#include "mapdoc/XmlTextWriter.h"
#include "mapdoc/Zip.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tinyxml.h>
#include <vector>

namespace {

const char kMapIdentity[] = "QUORVANEXOLITHE2";

std::string Base64Of(std::string_view bytes)
{
    std::string out;
    Base64Encode(out, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    return out;
}

// The OId of the topic written in place `number` (1 for the central topic).
std::string TopicId(int number)
{
    char text[32];
    // For number 7 the text is "QV2.000000000007": sixteen bytes, zero-padded so every id up to
    // twelve digits has the same length, before it is turned into Base64.
    std::snprintf(text, sizeof text, "QV2.%012d", number);
    return Base64Of(text);
}

std::string ToUtf8(const CString& text)
{
    std::string utf8;
    CChineseCodeLib().GB2312ToUtf8(utf8, text.GetString(), text.GetLength());
    return utf8;
}

CString FromUtf8(const char* text)
{
    // A missing attribute reads as an empty title rather than failing the import.
    if (!text)
        return CString();
    std::string gbk;
    CChineseCodeLib().Utf8ToGB2312(gbk, text, static_cast<int>(std::strlen(text)));
    return CString(std::move(gbk));
}

// The PlainText of a topic's ap:Text; null without one.
const char* PlainTextOf(const TiXmlElement* topic)
{
    const TiXmlElement* text = topic->FirstChildElement("ap:Text");
    return text ? text->Attribute("PlainText") : nullptr;
}

// Closes the archive being read on every return path of the load.
struct ZipReading {
    ZipHandle* handle;
    ~ZipReading()
    {
        if (handle)
            CloseZipU(handle);
    }
};

// Guard for the archive being written: it closes the archive only while it still holds the handle,
// which happens on the early returns, because a successful export takes the handle out first.
struct ZipWriting {
    ZipHandle* handle;
    ~ZipWriting()
    {
        if (handle)
            CloseZipZ(handle);  // unfinished: the target stays as it was
    }
};

} // namespace

// ---- export ---------------------------------------------------------------------------

void MindManagerFormat::WriteMindManagerTopic(XmlTextWriter& map) const
{
    map.BeginElement("ap:OneTopic");
    // Pre-incremented on entry, so the central topic gets 1 and the others follow in walk order.
    int number = 0;
    // A topic holds its sub-topics first and its text after them, so the text is written
    // when the topic is left.
    MapWalk(m_doc).Run(
        [&](const MapWalkStep& step) {
            map.BeginElement("ap:Topic");
            map.Attribute("OId", TopicId(++number));
            map.BeginElement("ap:SubTopics");
            // Both callbacks compute this same test, so ap:SubTopics is closed exactly once: here
            // at once when the node has none, otherwise on leaving. At depth 0 the left root's
            // children count too.
            const bool hasChildren =
                step.Node->FirstChild || (step.Depth == 0 && m_doc.LeftRoot && m_doc.LeftRoot->FirstChild);
            if (!hasChildren)
                map.EndElement();
        },
        [&](const MapWalkStep& step) {
            const bool hasChildren =
                step.Node->FirstChild || (step.Depth == 0 && m_doc.LeftRoot && m_doc.LeftRoot->FirstChild);
            if (hasChildren)
                map.EndElement();  // ap:SubTopics
            map.BeginElement("ap:Text");
            map.Attribute("PlainText", ToUtf8(step.Node->Title.Text));
            map.BeginElement("ap:Font");
            map.EndElement();
            // The three closes end Font, Text and Topic in that order, leaving the next sibling's
            // Topic inside the parent's still open SubTopics.
            map.EndElement();
            map.EndElement();  // ap:Topic
        });
    map.EndElement();
}

std::string MindManagerFormat::DocumentXml() const
{
    XmlTextWriter xml("\t", "\n");
    // About 160 bytes of XML per node on both sides, reserved up front so the writer does not
    // regrow while a large map prints.
    xml.Reserve(160 * (m_doc.LeftNodes.size() + m_doc.RightNodes.size()));
    xml.Declaration("1.0", "UTF-8");
    xml.BeginElement("ap:Map");
    // Only the sixteen bytes of the identity are encoded, not its terminating NUL.
    xml.Attribute("OId", Base64Of(std::string_view(kMapIdentity, 16)));
    xml.Attribute("xmlns:ap", kNamespace);
    WriteMindManagerTopic(xml);
    xml.EndElement();
    return xml.Take();
}

bool MindManagerFormat::ExportMindManager(const CString& path) const
{
    const std::string document = DocumentXml();
    // ZipAddMemory takes the length as unsigned, so a text beyond that range is refused rather
    // than cut short.
    if (document.size() > 0xFFFFFFFFu)
        return false;
    ZipWriting zip{CreateZipFile(path.GetString(), nullptr)};
    if (!zip.handle)
        return false;
    if (ZipAddMemory(zip.handle, "Document.xml", document.data(), static_cast<unsigned>(document.size())) !=
        zipresult::Ok)
        return false;
    // The guard lets go of the handle before this close, so it cannot close it a second time, and
    // the result of this close decides whether the export succeeded.
    ZipHandle* handle = zip.handle;
    zip.handle = nullptr;
    return CloseZipZ(handle) == zipresult::Ok;
}

// ---- import ---------------------------------------------------------------------------

bool MindManagerFormat::LoadMindManagerFile(const CString& path)
{
    ZipReading zip{OpenZipFile(path.GetString(), nullptr)};
    if (!zip.handle)
        return false;
    int index = -1;
    ZipEntry entry;
    // The true argument makes the search ignore case; index and entry are used only after it
    // returned Ok.
    if (FindZipItem(zip.handle, "Document.xml", true, &index, &entry) != zipresult::Ok)
        return false;
    // The declared size is checked before anything is allocated for it; the reading
    // then fails when the data holds more or less than declared.
    if (entry.unc_size < 0 || static_cast<size_t>(entry.unc_size) > kMaxXmlBytes)
        return false;
    std::string bytes(static_cast<size_t>(entry.unc_size), '\0');
    // An empty entry is unzipped into this local byte with length zero, so a pointer to real
    // storage is passed in every case.
    char none = 0;
    if (UnzipItemToMemory(zip.handle, index, bytes.empty() ? &none : bytes.data(), static_cast<unsigned>(bytes.size())) !=
        zipresult::Ok)
        return false;
    return LoadDocumentXml(bytes);
}

bool MindManagerFormat::LoadDocumentXml(std::string_view utf8)
{
    // Invalid UTF-8 is repaired first, and the size and depth limits are checked on the repaired
    // text before tinyxml sees it.
    const std::string text = RepairUtf8(utf8);
    if (!WithinXmlLimits(text, kMaxXmlBytes, kMaxTopicXmlDepth))
        return false;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // A parse error and a root of any other name both refuse the file before anything in the map
    // is touched.
    const TiXmlElement* map = doc.Error() ? nullptr : doc.RootElement();
    if (!map || std::strcmp(map->Value(), "ap:Map") != 0)
        return false;
    // From here the load always reports success, even when ImportMindManager finds no central
    // topic and adds nothing.
    m_doc.MTime.Empty();
    m_doc.MAddr.Empty();
    m_doc.MMemo.Empty();
    ImportMindManager(map);
    return true;
}

void MindManagerFormat::ImportMindManager(const TiXmlElement* map)
{
    const TiXmlElement* one = map->FirstChildElement("ap:OneTopic");
    const TiXmlElement* centre = one ? one->FirstChildElement("ap:Topic") : nullptr;
    if (!centre)
        return;
    // Cleared per import, so ids from an earlier file cannot resolve relationships in this one.
    m_ids.clear();
    if (const char* id = centre->Attribute("OId")) {
        // Codes are unique in a map: the right root takes it, the left root keeps its own.
        m_doc.SetNodeCode(m_doc.RightRoot, CString(id));
        m_doc.SetNodeCode(m_doc.LeftRoot, CString(id));
        // emplace keeps the first node given an id, so when two topics share an OId, relationships
        // reach the one read first.
        m_ids.emplace(id, m_doc.RightRoot);
    }
    const CString title = FromUtf8(PlainTextOf(centre));
    for (CTreeNode* root : {m_doc.RightRoot, m_doc.LeftRoot}) {
        root->Title.Text = title;
        root->Title.Style = BuildLineStyleCodes(title, 0);
        m_doc.NodeChanged(root);
    }
    // A null parent sends every top-level topic to the right root.
    ReadMindManagerTopic(centre, nullptr);

    const TiXmlElement* relationships = map->FirstChildElement("ap:Relationships");
    if (!relationships)
        return;
    // Resolves an OIdRef against this import's ids first, so a node the map recoded is still
    // found, then against any node already holding that code; a null or empty id gives no end.
    auto find = [&](const char* id) -> CBasicNode* {
        if (!id || !*id)
            return nullptr;
        auto found = m_ids.find(id);
        return found != m_ids.end() ? found->second : m_doc.FindNodeByCode(CString(id));
    };
    for (const TiXmlElement* r = relationships->FirstChildElement("ap:Relationship"); r;
         r = r->NextSiblingElement("ap:Relationship")) {
        // A relationship without any connection group is skipped; a missing second group leaves
        // that end null with offsets 0.
        const TiXmlElement* groups[2] = {r->FirstChildElement("ap:ConnectionGroup"), nullptr};
        if (!groups[0])
            continue;
        groups[1] = groups[0]->NextSiblingElement("ap:ConnectionGroup");
        CBasicNode* ends[2] = {};
        int x[2] = {};
        int y[2] = {};
        for (int i = 0; i < 2; ++i) {
            const TiXmlElement* connection = groups[i] ? groups[i]->FirstChildElement("ap:Connection") : nullptr;
            if (!connection)
                continue;
            // CX and CY default to 0 when absent, and atoi also reads text that is not a number as
            // 0.
            x[i] = std::atoi(connection->Attribute("CX") ? connection->Attribute("CX") : "0");
            y[i] = std::atoi(connection->Attribute("CY") ? connection->Attribute("CY") : "0");
            const TiXmlElement* reference = connection->FirstChildElement("ap:ObjectReference");
            ends[i] = reference ? find(reference->Attribute("OIdRef")) : nullptr;
        }
        // Every relationship with a first group takes a line slot, even when neither end resolved.
        CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(m_doc.TakeLineSlot())];
        line.Start = ends[0];
        line.End = ends[1];
        line.SGap = x[0];
        line.SSht = y[0];
        line.EGap = x[1];
        line.ESht = y[1];
    }
}

void MindManagerFormat::ReadMindManagerTopic(const TiXmlElement* element, CTreeNode* parent)
{
    const TiXmlElement* sub = element->FirstChildElement("ap:SubTopics");
    if (!sub)
        return;
    if (!parent)
        parent = m_doc.RightRoot;
    // New topics go after the parent's current last child, so they are appended after any children
    // the parent already had.
    CTreeNode* last = parent->GetLastChild();
    for (const TiXmlElement* topic = sub->FirstChildElement("ap:Topic"); topic;
         topic = topic->NextSiblingElement("ap:Topic")) {
        const CString title = FromUtf8(PlainTextOf(topic));
        CTreeNode* node = last ? m_doc.InsertSiblingAfter(last, title, 0, true, false)
                               : m_doc.InsertFirstChild(parent, title, 0, true, false);
        // Returning here also skips the remaining siblings at this level.
        if (!node)
            return;  // deeper than a map may go
        last = node;
        if (const char* id = topic->Attribute("OId")) {
            m_doc.SetNodeCode(node, CString(id));
            m_ids.emplace(id, node);
        }
        if (const TiXmlElement* floating = topic->FirstChildElement("ap:FloatingTopics")) {
            const TiXmlElement* first = floating->FirstChildElement("ap:Topic");
            // Only the first floating topic's text becomes the memo; without one, the memo gets a
            // fixed default text.
            const char* memo = first ? PlainTextOf(first) : nullptr;
            node->Memo = std::make_unique<CMemoNode>(memo ? FromUtf8(memo) : Gbk("新思考点"));
            // Show is read from the topic itself, not from the floating-topics element; only a
            // value that atoi reads as 1 shows the memo.
            const char* show = topic->Attribute("Show");
            node->Memo->Show = show && std::atoi(show) == 1 ? 1 : 0;
        }
        // The recursion follows the XML nesting, whose depth LoadDocumentXml already bounded by
        // kMaxTopicXmlDepth.
        ReadMindManagerTopic(topic, node);
    }
}
