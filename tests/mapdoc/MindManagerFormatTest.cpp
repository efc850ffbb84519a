// MindManager maps: the Document.xml the export writes, the archive around it, and the
// topic tree, floating topics and relationships the import reads.
#include "InterchangeSupport.h"
#include "MapFixtures.h"
#include "mapdoc/ChineseCodeLib.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MindManagerFormat.h"
#include "mapdoc/Zip.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Returns the Base64 text of the raw bytes, so the tests can build the same OId strings the export
// writes.
std::string Base64(const std::string& bytes)
{
    std::string out;
    Base64Encode(out, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    return out;
}

// Formats n as "QV2." plus twelve zero-padded digits before encoding; for example, n = 1 gives
// "QV2.000000000001". Topic ids are built this way so the tests can predict every OId the export
// assigns.
std::string TopicId(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "QV2.%012d", n);
    return Base64(text);
}

// An archive at `path` holding the given entries.
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Each entry is stored under its given name. The ASSERTs return early from this void helper,
    // so a failed write stops here, and the calling test goes on without the archive.
    ZipHandle* zip = CreateZipFile(path.c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, data] : entries)
        ASSERT_EQ(ZipAddMemory(zip, name.c_str(), data.data(), static_cast<unsigned>(data.size())), zipresult::Ok);
    ASSERT_EQ(CloseZipZ(zip), zipresult::Ok);
}

// Builds a minimal map with one OneTopic. The ap prefix is bound to a namespace URI other than the
// one the export writes, so loads built on this helper do not rely on matching it.
std::string Document(const std::string& topics, const std::string& rest = std::string())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ap:Map xmlns:ap=\"urn:any\"><ap:OneTopic>" + topics +
           "</ap:OneTopic>" + rest + "</ap:Map>";
}

// Sub-topics come before the text, as in the export. The attributes string is pasted straight
// after OId, so it needs its own leading space. An empty inner still emits an empty SubTopics
// element.
std::string Topic(const std::string& id, const std::string& text, const std::string& inner = std::string(),
                  const std::string& attributes = std::string())
{
    return "<ap:Topic OId=\"" + id + "\"" + attributes + "><ap:SubTopics>" + inner + "</ap:SubTopics><ap:Text PlainText=\"" +
           text + "\"><ap:Font/></ap:Text></ap:Topic>";
}

TEST(MindManager, CentreOnlyMapWritesOneTopic)
{
    CMapDocument doc;
    doc.RightRoot->Title.Text = "Centre";
    doc.LeftRoot->Title.Text = "Centre";
    // The whole export is pinned byte for byte: tab indentation, a space before "/>" and "?>", a
    // fixed map OId, and the namespace constant. Both roots share one title, and only one topic is
    // written for them.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                 "<ap:Map OId=\"" + Base64("QUORVANEXOLITHE2") + "\" xmlns:ap=\"" +
                                 MindManagerFormat::kNamespace + "\">\n"
                                 "\t<ap:OneTopic>\n"
                                 "\t\t<ap:Topic OId=\"" + TopicId(1) + "\">\n"
                                 "\t\t\t<ap:SubTopics />\n"
                                 "\t\t\t<ap:Text PlainText=\"Centre\">\n"
                                 "\t\t\t\t<ap:Font />\n"
                                 "\t\t\t</ap:Text>\n"
                                 "\t\t</ap:Topic>\n"
                                 "\t</ap:OneTopic>\n"
                                 "</ap:Map>\n";
    EXPECT_EQ(MindManagerFormat(doc).DocumentXml(), expected);
    // Fixes the encoded form of TopicId(1), so a change in the helper's format cannot pass
    // unnoticed while the export changes along with it.
    EXPECT_EQ(TopicId(1), "UVYyLjAwMDAwMDAwMDAwMQ==");
}

TEST(MindManager, TopicsAreNumberedRightSideFirst)
{
    CMapDocument doc;
    CTreeNode* r1 = doc.AppendChild(doc.RightRoot, "r1", 0, true, false);
    doc.AppendChild(r1, "r1a", 0, true, false);
    doc.AppendChild(doc.RightRoot, "r2", 0, true, false);
    doc.AppendChild(doc.LeftRoot, "l1", 0, true, false);
    const std::string xml = MindManagerFormat(doc).DocumentXml();
    size_t previous = 0;
    // Numbering is depth first over the right side, then the left side. The right root takes 1, so
    // r1 = 2, r1a = 3, r2 = 4 and l1 = 5.
    for (const auto& [number, title] : std::vector<std::pair<int, std::string>>{{2, "r1"}, {3, "r1a"}, {4, "r2"}, {5, "l1"}}) {
        const size_t id = xml.find("OId=\"" + TopicId(number) + "\"");
        ASSERT_NE(id, std::string::npos) << number;
        // Each id must appear later than the previous one, so numbering order matches document
        // order.
        EXPECT_GT(id, previous);
        // The topic's text follows its sub-topics.
        EXPECT_LT(id, xml.find("PlainText=\"" + title + "\"")) << title;
        previous = id;
    }
    // A sixth id would mean the left root got its own topic; the left root shares topic 1 with the
    // right root.
    EXPECT_EQ(xml.find(TopicId(6)), std::string::npos);
}

TEST(MindManager, ArchivePassesOutsideChecks)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    // The title mixes non-ASCII text with the three characters XML must escape here (&, < and the
    // double quote). This checks that escaping and encoding survive outside tools.
    doc.AppendChild(doc.RightRoot, G("中文 & <标题> \"引号\""), 0, true, false);
    const std::string folder = FreshFolder("mm-archive");
    const std::string path = folder + "/map.mmap";
    ASSERT_TRUE(MindManagerFormat(doc).ExportMindManager(path.c_str()));

    // unzip -t checks the archive's integrity. -Z1 lists bare entry names, so exactly one entry
    // named Document.xml must be present.
    const PeerResult test = RunPeer({"unzip", "-t", path});
    EXPECT_EQ(test.exitCode, 0) << test.output << test.errors;
    const PeerResult list = RunPeer({"unzip", "-Z1", path});
    EXPECT_EQ(list.output, "Document.xml\n");
    // The extracted entry must equal DocumentXml() exactly, so the archive stores the document
    // unchanged.
    const PeerResult document = RunPeer({"unzip", "-p", path, "Document.xml"});
    EXPECT_EQ(document.output, MindManagerFormat(doc).DocumentXml());
    WriteBytes(folder + "/Document.xml", document.output);
    const PeerResult lint = RunPeer({"xmllint", "--noout", folder + "/Document.xml"});
    EXPECT_EQ(lint.exitCode, 0) << lint.errors;
    // xmllint decodes the escaped attribute. The result must give back the original characters,
    // plus the newline xmllint prints after the value.
    const PeerResult title = RunPeer({"xmllint", "--xpath", "string((//*[local-name()='Topic'])[4]/*[local-name()='Text']/@PlainText)",
                                      folder + "/Document.xml"});
    EXPECT_EQ(title.output, "中文 & <标题> \"引号\"\n");
}

TEST(MindManager, RoundTripPutsEverythingOnTheRightWithTheOIdsAsCodes)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    // Adds a grandchild on the left side. After the round trip it appears under F on the right,
    // which shows that left branches are moved rather than dropped.
    doc.AppendChild(doc.LeftRoot->FirstChild, G("左边"), 0, true, false);
    const std::string path = FreshFolder("mm-round") + "/map.mmap";
    ASSERT_TRUE(MindManagerFormat(doc).ExportMindManager(path.c_str()));

    CMapDocument back;
    ASSERT_TRUE(MindManagerFormat(back).LoadMindManagerFile(path.c_str()));
    EXPECT_EQ(U8(MapPlainText(back).GetMapPlainText()), "A\r\n\tB\r\n\t\tE\r\n\tF\r\n\t\t左边");
    EXPECT_EQ(ChildTitles(back.RightRoot), "B,F");
    // The import fills only the right side. The left root keeps no children and just mirrors the
    // centre title.
    EXPECT_EQ(back.LeftRoot->FirstChild, nullptr);
    EXPECT_EQ(std::string(back.LeftRoot->Title.Text), "A");
    // Imported OIds become node codes. The export numbered A = 1, B = 2, E = 3 and F = 4, so
    // looking up code 4 finds B's next sibling.
    EXPECT_EQ(std::string(back.RightRoot->Code), TopicId(1));
    EXPECT_EQ(std::string(back.RightRoot->FirstChild->Code), TopicId(2));
    EXPECT_EQ(back.FindNodeByCode(TopicId(4).c_str()), back.RightRoot->FirstChild->NextSibling);
    ExpectConsistent(back);
}

TEST(MindManager, FloatingTopicsBecomeMemos)
{
    // Four cases: Show="1" on a topic with no FloatingTopics, an empty FloatingTopics element, a
    // FloatingTopics element holding one topic under Show="0", and the centre around them.
    const std::string text = Document(Topic(
        "c", "centre",
        Topic("a", "no floating topics", "", " Show=\"1\"") +
            "<ap:Topic OId=\"b\"><ap:FloatingTopics/><ap:Text PlainText=\"empty float\"/></ap:Topic>"
            "<ap:Topic OId=\"d\" Show=\"0\"><ap:FloatingTopics>" + Topic("f", "memo text") +
            "</ap:FloatingTopics></ap:Topic>"));
    CMapDocument doc;
    ASSERT_TRUE(MindManagerFormat(doc).LoadDocumentXml(text));
    std::vector<CTreeNode*> nodes = Children(doc.RightRoot);
    ASSERT_EQ(nodes.size(), 3u);
    // A Show attribute alone creates no memo; only a FloatingTopics element does.
    EXPECT_EQ(nodes[0]->Memo, nullptr);
    ASSERT_NE(nodes[1]->Memo, nullptr);
    // An empty FloatingTopics element still yields a memo. It carries a fixed default text and
    // Show 0 when the topic has no Show attribute.
    EXPECT_EQ(U8(nodes[1]->Memo->Text), "新思考点");
    EXPECT_EQ(nodes[1]->Memo->Show, 0);
    ASSERT_NE(nodes[2]->Memo, nullptr);
    EXPECT_EQ(std::string(nodes[2]->Memo->Text), "memo text");
    // The memo takes the floating topic's text, while the owning topic has no ap:Text and so gets
    // an empty title.
    EXPECT_EQ(std::string(nodes[2]->Title.Text), "");  // a topic without ap:Text

    // A character the code page lacks becomes '?'.
    CMapDocument emoji;
    // The four-byte UTF-8 sequence between "a" and "b" maps to a single '?', not one per byte.
    ASSERT_TRUE(MindManagerFormat(emoji).LoadDocumentXml(Document(Topic("c", "a\xF0\x9F\x98\x80" "b"))));
    EXPECT_EQ(std::string(emoji.RightRoot->Title.Text), "a?b");

    CMapDocument shown;
    ASSERT_TRUE(MindManagerFormat(shown).LoadDocumentXml(Document(Topic(
        "c", "centre", "<ap:Topic OId=\"a\" Show=\"1\"><ap:FloatingTopics/></ap:Topic>"))));
    // Show="1" on the owning topic carries over to the memo's Show.
    EXPECT_EQ(shown.RightRoot->FirstChild->Memo->Show, 1);
}

TEST(MindManager, RelationshipsBecomeRelationLines)
{
    std::string relationships = "<ap:Relationships>";
    // Builds one relationship. Connection group 0 holds the start OId and offsets; group 1 holds
    // the end.
    auto relationship = [](const char* from, int x1, int y1, const char* to, int x2, int y2) {
        return std::string("<ap:Relationship><ap:ConnectionGroup Index=\"0\"><ap:Connection CX=\"") +
               std::to_string(x1) + "\" CY=\"" + std::to_string(y1) + "\"><ap:ObjectReference OIdRef=\"" + from +
               "\"/></ap:Connection></ap:ConnectionGroup><ap:ConnectionGroup Index=\"1\"><ap:Connection CX=\"" +
               std::to_string(x2) + "\" CY=\"" + std::to_string(y2) + "\"><ap:ObjectReference OIdRef=\"" + to +
               "\"/></ap:Connection></ap:ConnectionGroup></ap:Relationship>";
    };
    relationships += relationship("a", 10, -20, "b", 30, 40);
    // "gone" names no topic, so that line keeps its start but gets a null end rather than being
    // skipped.
    relationships += relationship("b", 1, 2, "gone", 3, 4);
    // 110 more relationships push the total to 112, past a hundred entries.
    for (int i = 0; i < 110; ++i)
        relationships += relationship("a", i, 0, "c", 0, i);
    relationships += "</ap:Relationships>";
    const std::string text = Document(Topic("c", "centre", Topic("a", "a", Topic("b", "b"))), relationships);
    CMapDocument doc;
    ASSERT_TRUE(MindManagerFormat(doc).LoadDocumentXml(text));
    CBasicNode* a = doc.FindNodeByCode("a");
    CBasicNode* b = doc.FindNodeByCode("b");
    std::vector<const CLinkLine*> lines;
    for (const CLinkLine& line : doc.RelationLines) {
        if (line.InUse)
            lines.push_back(&line);
    }
    // The pools grow, so nothing beyond the hundredth relationship is dropped.
    ASSERT_EQ(lines.size(), 112u);
    EXPECT_EQ(lines[0]->Start, a);
    EXPECT_EQ(lines[0]->End, b);
    // CX and CY of the start go to SGap and SSht, and those of the end go to EGap and ESht, each
    // value unchanged.
    EXPECT_EQ(lines[0]->SGap, 10);
    EXPECT_EQ(lines[0]->SSht, -20);
    EXPECT_EQ(lines[0]->EGap, 30);
    EXPECT_EQ(lines[0]->ESht, 40);
    EXPECT_EQ(lines[1]->Start, b);
    EXPECT_EQ(lines[1]->End, nullptr);
    // The last relationship is i = 109 to "c". "c" is the centre's OId, so it resolves to the
    // right root, with ESht 109.
    EXPECT_EQ(lines[111]->End, doc.RightRoot);
    EXPECT_EQ(lines[111]->ESht, 109);
    ExpectConsistent(doc);
}

TEST(MindManager, UnreadableArchivesChangeNothing)
{
    const std::string folder = FreshFolder("mm-bad");
    // Failure cases: no entry named Document.xml, a root element without the ap prefix, truncated
    // XML, bytes that only start like a zip, and a file that does not exist.
    WriteArchive(folder + "/nodoc.mmap", {{"Other.xml", Document(Topic("c", "x"))}});
    WriteArchive(folder + "/wrongroot.mmap", {{"Document.xml", "<Map><ap:OneTopic/></Map>"}});
    WriteArchive(folder + "/broken.mmap", {{"Document.xml", "<ap:Map><ap:OneTopic>"}});
    WriteBytes(folder + "/notzip.mmap", "PK but not really an archive");
    for (const char* name : {"nodoc.mmap", "wrongroot.mmap", "broken.mmap", "notzip.mmap", "missing.mmap"}) {
        CMapDocument doc;
        EXPECT_FALSE(MindManagerFormat(doc).LoadMindManagerFile((folder + "/" + name).c_str())) << name;
        // On every failure the document keeps no topics and its right root keeps the default
        // centre title.
        EXPECT_EQ(TreeNodeCount(doc), 0u);
        EXPECT_EQ(U8(doc.RightRoot->Title.Text), "中心主题");
    }
    // The entry name is found whatever its case.
    WriteArchive(folder + "/case.mmap", {{"document.XML", Document(Topic("c", "found"))}});
    CMapDocument doc;
    EXPECT_TRUE(MindManagerFormat(doc).LoadMindManagerFile((folder + "/case.mmap").c_str()));
    EXPECT_EQ(std::string(doc.RightRoot->Title.Text), "found");
}

TEST(MindManager, EntriesDeclaringTooMuchAreRefusedBeforeReading)
{
    const std::string path = FreshFolder("mm-cap") + "/big.mmap";
    std::string big = Document(Topic("c", std::string(4096, 'x')));
    WriteArchive(path, {{"Document.xml", big}});
    // The entry size cap is global, so the old value is saved and restored before the final check.
    // EXPECT does not return, so the restore runs even if the refusal check fails.
    const std::uint32_t cap = GetZipMaxEntrySize();
    SetZipMaxEntrySize(1024);
    CMapDocument doc;
    // The 4096-character title makes the entry larger than the lowered cap of 1024 bytes, so the
    // load is refused.
    EXPECT_FALSE(MindManagerFormat(doc).LoadMindManagerFile(path.c_str()));
    SetZipMaxEntrySize(cap);
    // With the cap restored, the same document loads, which shows the earlier refusal came from
    // the size and not from the file.
    EXPECT_TRUE(MindManagerFormat(doc).LoadMindManagerFile(path.c_str()));
}

// An archive whose records claim far more than the file could ever unpack to is refused
// before anything is allocated for the claim.
TEST(MindManager, ArchivesClaimingMoreThanTheyHoldAreRefused)
{
    const std::string folder = FreshFolder("mm-lie");
    const std::string path = folder + "/small.mmap";
    WriteArchive(path, {{"Document.xml", Document(Topic("c", "x"))}});
    std::string bytes = ReadBytes(path);
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // Under the ZIP format, offset 22 of the first local header and offset 24 of the central
    // directory record both hold the uncompressed size. Both are overwritten, little-endian, with
    // 250 << 20 = 262,144,000 bytes.
    for (size_t at : {size_t{22}, central + 24}) {
        const std::uint32_t claim = 250u << 20;  // below the entry cap
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((claim >> (8 * i)) & 0xFF);
    }
    WriteBytes(path, bytes);
    CMapDocument doc;
    EXPECT_FALSE(MindManagerFormat(doc).LoadMindManagerFile(path.c_str()));
    EXPECT_EQ(TreeNodeCount(doc), 0u);
}

// Malformed UTF-8 reaches the parser repaired: a lead byte ending the text must not
// send it past the end.
TEST(MindManager, MalformedUtf8IsReadSafely)
{
    // Each byte starts a multi-byte UTF-8 sequence that the end of the input cuts off. The load
    // fails because the XML is incomplete; the test is that it fails without reading past the end.
    for (const char* lead : {"\xF0", "\xE4", "\xC3"}) {
        CMapDocument doc;
        EXPECT_FALSE(MindManagerFormat(doc).LoadDocumentXml(std::string("<ap:Map><ap:OneTopic PlainText=\"") + lead));
    }
    CMapDocument doc;
    // E4 starts a three-byte sequence, but 'b' is not a continuation byte, so only the E4 becomes
    // '?' and the 'b' survives.
    ASSERT_TRUE(MindManagerFormat(doc).LoadDocumentXml(Document(Topic("c", "a\xE4" "b"))));
    EXPECT_EQ(std::string(doc.RightRoot->Title.Text), "a?b");
}

// A map as a user's program leaves it: our own export, then edited by hand the way the
// other program writes its files (notes, pictures with their files in the archive,
// floating topics, relationships, markers, a preview and schema files beside the
// document). Every topic, title, memo and relationship arrives; what we do not read
// is passed over.
TEST(MindManager, RealWorldStyleMapReadsBackWhole)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    doc.AppendChild(doc.RightRoot->FirstChild, G("笔记与图片"), 0, true, false);
    const std::string folder = FreshFolder("mm-real");
    const std::string ours = folder + "/ours.mmap";
    ASSERT_TRUE(MindManagerFormat(doc).ExportMindManager(ours.c_str()));
    std::string xml = RunPeer({"unzip", "-p", ours, "Document.xml"}).output;
    ASSERT_FALSE(xml.empty());

    // Hand edits: a note and a picture on B, markers on E, a floating topic on F, and
    // relationships B -> F and E -> A after the topic tree.
    auto insertBefore = [&xml](const std::string& marker, const std::string& text) {
        const size_t at = xml.find(marker);
        ASSERT_NE(at, std::string::npos) << marker;
        xml.insert(at, text);
    };
    // With the extra child under B, numbering runs A = 1, B = 2, E = 3, the new child = 4 and F =
    // 5.
    const std::string b = TopicId(2), e = TopicId(3), f = TopicId(5), a = TopicId(1);
    insertBefore("<ap:Text PlainText=\"B\"",
                 "<ap:NotesGroup><ap:NotesXhtmlData PreviewPlainText=\"note &amp; more\">"
                 "<xhtml:html xmlns:xhtml=\"http://www.w3.org/1999/xhtml\"><xhtml:p>note &amp; more</xhtml:p>"
                 "<xhtml:p>\xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C</xhtml:p></xhtml:html></ap:NotesXhtmlData></ap:NotesGroup>"
                 "<ap:OneImage><ap:Image><ap:ImageData ImageType=\"urn:image:png\">"
                 "<cor:Uri xmlns:cor=\"urn:core\">mmarch://bin/picture1.png</cor:Uri></ap:ImageData>"
                 "<ap:ImageSize Width=\"32.0\" Height=\"32.0\"/></ap:Image></ap:OneImage>\n");
    insertBefore("<ap:Text PlainText=\"E\"",
                 "<ap:TaskPercentage TaskPercentage=\"50\"/><ap:IconsGroup><ap:Icons><ap:Icon IconType=\"urn:icon:flag\"/>"
                 "</ap:Icons></ap:IconsGroup>\n");
    insertBefore("<ap:Text PlainText=\"F\"",
                 "<ap:FloatingTopics><ap:Topic OId=\"floating1\"><ap:Text PlainText=\"memo on F\"/></ap:Topic>"
                 "</ap:FloatingTopics>\n");
    // These relationships carry their own OId, a fractional CX and a LineStyle child, none of
    // which the import needs.
    auto relationship = [](const std::string& from, const std::string& to) {
        return "<ap:Relationship OId=\"r" + from + "\"><ap:ConnectionGroup Index=\"0\"><ap:Connection CX=\"12.5\" CY=\"-3\">"
               "<ap:ObjectReference OIdRef=\"" + from + "\"/></ap:Connection></ap:ConnectionGroup>"
               "<ap:ConnectionGroup Index=\"1\"><ap:Connection CX=\"4\" CY=\"8\"><ap:ObjectReference OIdRef=\"" + to +
               "\"/></ap:Connection></ap:ConnectionGroup><ap:LineStyle LineShape=\"urn:line:curved\"/></ap:Relationship>";
    };
    insertBefore("</ap:Map>", "\t<ap:Relationships>" + relationship(b, f) + relationship(e, a) + "</ap:Relationships>\n"
                              "\t<ap:MapViewGroup ViewIndex=\"0\"><ap:ZoomFactor ZoomFactor=\"1.0\"/></ap:MapViewGroup>\n");
    const std::string theirs = folder + "/theirs.mmap";
    // Besides Document.xml, the archive holds a picture, a preview and a schema file, which the
    // import must skip.
    WriteArchive(theirs, {{"Document.xml", xml},
                          {"bin/picture1.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(200, '\x07')},
                          {"Preview.png", std::string("\x89PNG\r\n\x1A\n", 8)},
                          {"xsd/Document.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>"}});
    ASSERT_EQ(RunPeer({"unzip", "-tq", theirs}).exitCode, 0);

    CMapDocument back;
    ASSERT_TRUE(MindManagerFormat(back).LoadMindManagerFile(theirs.c_str()));
    // The note, image, markers and view settings leave the topic tree unchanged.
    EXPECT_EQ(U8(MapPlainText(back).GetMapPlainText()), "A\r\n\tB\r\n\t\tE\r\n\t\t笔记与图片\r\n\tF");
    CBasicNode* nodeB = back.FindNodeByCode(b.c_str());
    CBasicNode* nodeE = back.FindNodeByCode(e.c_str());
    CBasicNode* nodeF = back.FindNodeByCode(f.c_str());
    ASSERT_TRUE(nodeB && nodeE && nodeF);
    EXPECT_EQ(std::string(nodeB->Title.Text), "B");
    ASSERT_NE(static_cast<CTreeNode*>(nodeF)->Memo, nullptr);
    EXPECT_EQ(std::string(static_cast<CTreeNode*>(nodeF)->Memo->Text), "memo on F");
    std::vector<const CLinkLine*> lines;
    for (const CLinkLine& line : back.RelationLines) {
        if (line.InUse)
            lines.push_back(&line);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->Start, nodeB);
    EXPECT_EQ(lines[0]->End, nodeF);
    // CX "12.5" becomes 12, so the fractional part is dropped.
    EXPECT_EQ(lines[0]->SGap, 12);
    EXPECT_EQ(lines[1]->Start, nodeE);
    // E -> A resolves to the right root, because A's OId is the centre's topic id.
    EXPECT_EQ(lines[1]->End, back.RightRoot);
    ExpectConsistent(back);
}

TEST(MindManager, ExportReportsFailureAndKeepsTheOldFile)
{
    CMapDocument doc;
    const std::string folder = FreshFolder("mm-fail");
    // Fails because the parent folder "missing" does not exist.
    EXPECT_FALSE(MindManagerFormat(doc).ExportMindManager((folder + "/missing/map.mmap").c_str()));
    std::filesystem::create_directories(folder + "/taken");
    // The target path is an existing directory, so the export fails and the directory must remain
    // a directory.
    EXPECT_FALSE(MindManagerFormat(doc).ExportMindManager((folder + "/taken").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/taken"));
    // The folder still holds only "taken", so no partial or temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// The indent makes the text grow with the square of the depth, so the check stays modest.
TEST(MindManager, DeepMapsAreWritten)
{
    CMapDocument doc;
    CTreeNode* node = doc.RightRoot;
    // Each new node becomes the parent of the next, giving a chain 2000 levels deep under the
    // right root.
    for (int i = 0; i < 2000; ++i)
        node = doc.AppendChild(node, "n", 0, true, false);
    const std::string path = FreshFolder("mm-deep") + "/deep.mmap";
    EXPECT_TRUE(MindManagerFormat(doc).ExportMindManager(path.c_str()));
    EXPECT_EQ(RunPeer({"unzip", "-tq", path}).exitCode, 0);
}

} // namespace

// End tags ahead of the root (or more of them than were opened) must not make room for
// nesting past the limit in any map file: past it the XML library's recursion would
// exhaust the stack. Each file is refused and the map left as it was.
TEST(MapFileSafety, EndTagsBeforeTheRootDoNotOpenTheWayToDeepNesting)
{
    // Each file opens with 60,000 unmatched end tags, then a root element followed by 60,000
    // unclosed nesting levels in that format's own element names.
    const int levels = 60000;
    std::string endTags, topics, nodes, ownNodes;
    for (int i = 0; i < levels; ++i) {
        endTags += "</a>";
        topics += "<ap:Topic><ap:SubTopics>";
        nodes += "<node TEXT=\"x\">";
        ownNodes += "<Node Name=\"x\">";
    }
    const std::string folder = FreshFolder("end-tags");
    WriteArchive(folder + "/deep.mmap",
                 {{"Document.xml", "<?xml version=\"1.0\"?>" + endTags + "<ap:Map><ap:OneTopic>" + topics}});
    // The repeated tags compress well, so the archive stays under 10,000 bytes while holding
    // 120,000 tags.
    EXPECT_LT(std::filesystem::file_size(folder + "/deep.mmap"), 10000u);  // a few kilobytes do it
    WriteBytes(folder + "/deep.mm", endTags + "<map>" + nodes);
    WriteBytes(folder + "/deep.tmap", "<?xml version=\"1.0\" encoding=\"GBK\" ?>\r\n" + endTags +
                                          "<Map><NodeSet>" + ownNodes);
    // Captureless lambdas convert to plain function pointers, which lets one loop run all three
    // loaders.
    struct Case {
        const char* name;
        bool (*load)(CMapDocument&, const CString&);
    } cases[] = {
        {"deep.mmap", [](CMapDocument& d, const CString& p) { return MindManagerFormat(d).LoadMindManagerFile(p); }},
        {"deep.mm", [](CMapDocument& d, const CString& p) { return FreeMindFormat(d).LoadFreeMindFile(p); }},
        {"deep.tmap", [](CMapDocument& d, const CString& p) { return d.LoadMapXmlFile(p); }},
    };
    for (const Case& c : cases) {
        CMapDocument doc;
        EXPECT_FALSE(c.load(doc, CString(folder + "/" + c.name))) << c.name;
        // Each loader must fail and leave the document with no topics and in a consistent state.
        EXPECT_EQ(TreeNodeCount(doc), 0u) << c.name;
        ExpectConsistent(doc);
    }
}
