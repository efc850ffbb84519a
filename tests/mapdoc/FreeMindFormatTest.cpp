// FreeMind maps: what the export writes, what the import reads, and both checked against
// the real maps and the text export stylesheet of a program that uses the format.
#include "InterchangeSupport.h"
#include "MapFixtures.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapdoc/MapPlainText.h"
#include "platform/base/FileSystem.h"
#include "tests/mapdoc/EveryByteText.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const char kPeerMaps[] = "/usr/share/freeplane";

std::string Wrap(const std::string& nodes) { return "<map version=\"1.0.1\">\n" + nodes + "</map>\n"; }

TEST(FreeMind, TitlesAreWrittenAsCharacterReferences)
{
    CMapDocument doc;
    const std::string text = FreeMindFormat(doc).FreeMindText();
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<map>\n"
                    "    <node ID=\"1\" TEXT=\"&#x4E2D;&#x5FC3;&#x4E3B;&#x9898;\" />\n</map>\n");
}

TEST(FreeMind, MarkupInTitlesIsEscapedOnceAndReadBackUnchanged)
{
    const CString titles[] = {"a & b", "<tag>", "\"quoted\" 'single'", "&#x41; stays text", "line\nbreak",
                              G("混合 & <中文>")};
    CMapDocument doc;
    for (const CString& title : titles)
        doc.AppendChild(doc.RightRoot, title, 0, true, false);
    const std::string text = FreeMindFormat(doc).FreeMindText();
    EXPECT_NE(text.find("TEXT=\"a &amp; b\""), std::string::npos);
    EXPECT_NE(text.find("TEXT=\"&amp;#x41; stays text\""), std::string::npos);
    EXPECT_NE(text.find("TEXT=\"&#x6DF7;&#x5408; &amp; &lt;&#x4E2D;&#x6587;&gt;\""), std::string::npos);

    // An independent parser reads exactly the titles back.
    const std::string path = FreshFolder("fm-escape") + "/map.mm";
    WriteBytes(path, text);
    const PeerResult lint = RunPeer({"xmllint", "--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << lint.errors;

    CMapDocument back;
    ASSERT_TRUE(FreeMindFormat(back).LoadFreeMindText(text));
    std::vector<CTreeNode*> children = Children(back.RightRoot);
    ASSERT_EQ(children.size(), std::size(titles));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(U8(children[i]->Title.Text), U8(titles[i]));
}

TEST(FreeMind, ExportNumbersNodesAndMarksTheirSide)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    const std::string text = FreeMindFormat(doc).FreeMindText();
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<map>\n"
                    "    <node ID=\"1\" TEXT=\"A\">\n"
                    "        <node ID=\"2\" TEXT=\"B\" POSITION=\"right\">\n"
                    "            <node ID=\"3\" TEXT=\"E\" POSITION=\"right\" />\n"
                    "        </node>\n"
                    "        <node ID=\"4\" TEXT=\"F\" POSITION=\"left\" />\n"
                    "    </node>\n</map>\n");
}

TEST(FreeMind, RoundTripKeepsTitlesAndSidesAndTakesTheIdsAsCodes)
{
    CMapDocument doc;
    BuildAbefMap(doc);
    doc.AppendChild(doc.LeftRoot->FirstChild, G("左边的孩子"), 0, true, false);
    CMapDocument back;
    ASSERT_TRUE(FreeMindFormat(back).LoadFreeMindText(FreeMindFormat(doc).FreeMindText()));
    EXPECT_EQ(U8(MapPlainText(back).GetMapPlainText()), U8(MapPlainText(doc).GetMapPlainText()));
    EXPECT_EQ(ChildTitles(back.RightRoot), "B");
    EXPECT_EQ(ChildTitles(back.LeftRoot), "F");
    EXPECT_EQ(back.LeftRoot->FirstChild->FirstChild->Direct, 0);
    EXPECT_EQ(std::string(back.RightRoot->Code), "1");
    EXPECT_EQ(std::string(back.RightRoot->FirstChild->Code), "2");
    EXPECT_EQ(std::string(back.RightRoot->FirstChild->FirstChild->Code), "3");
    EXPECT_EQ(std::string(back.LeftRoot->FirstChild->Code), "4");
    EXPECT_EQ(back.FindNodeByCode("5"), back.LeftRoot->FirstChild->FirstChild);
    ExpectConsistent(back);
}

// Nodes are made holding their file ID as code: an ID met a second time gives that node a code
// of its own, an empty ID leaves the node without one, and a node without ID keeps a fresh code.
TEST(FreeMind, RepeatedAndEmptyIdsGiveCodesAsBefore)
{
    const std::string text = Wrap("<node ID=\"c\" TEXT=\"c\">"
                                  "<node ID=\"x\" TEXT=\"first\" POSITION=\"right\"/>"
                                  "<node ID=\"x\" TEXT=\"second\" POSITION=\"right\"/>"
                                  "<node ID=\"c\" TEXT=\"root's\" POSITION=\"right\"/>"
                                  "<node ID=\"\" TEXT=\"empty\" POSITION=\"right\"/>"
                                  "<node TEXT=\"none\" POSITION=\"right\"/></node>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
    ASSERT_EQ(ChildTitles(doc.RightRoot), "first,second,root's,empty,none");
    std::vector<CTreeNode*> nodes;
    for (CTreeNode* n = doc.RightRoot->FirstChild; n; n = n->NextSibling)
        nodes.push_back(n);
    EXPECT_EQ(std::string(nodes[0]->Code), "x");
    EXPECT_EQ(doc.FindNodeByCode("x"), nodes[0]);
    for (CTreeNode* fresh : {nodes[1], nodes[2], nodes[4]}) {
        EXPECT_FALSE(fresh->Code.IsEmpty()) << fresh->Title.Text;
        EXPECT_EQ(doc.FindNodeByCode(fresh->Code), fresh) << fresh->Title.Text;
    }
    EXPECT_EQ(doc.FindNodeByCode("c"), doc.RightRoot);
    EXPECT_TRUE(nodes[3]->Code.IsEmpty());
    ExpectConsistent(doc);
}

TEST(FreeMind, FirstLevelPositionDecidesTheSideExactly)
{
    const std::string text = Wrap("<node TEXT=\"c\">"
                                  "<node TEXT=\"r\" POSITION=\"right\"><node TEXT=\"r1\" POSITION=\"left\"/></node>"
                                  "<node TEXT=\"R\" POSITION=\"Right\"/>"
                                  "<node TEXT=\"none\"/>"
                                  "<node TEXT=\"l\" POSITION=\"left\"/></node>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
    EXPECT_EQ(ChildTitles(doc.RightRoot), "r");
    EXPECT_EQ(ChildTitles(doc.RightRoot->FirstChild), "r1");  // below the first level the side is inherited
    EXPECT_EQ(doc.RightRoot->FirstChild->FirstChild->Direct, 1);
    EXPECT_EQ(ChildTitles(doc.LeftRoot), "R,none,l");
    EXPECT_EQ(std::string(doc.RightRoot->Title.Text), "c");
    EXPECT_EQ(std::string(doc.LeftRoot->Title.Text), "c");
    ExpectConsistent(doc);
}

TEST(FreeMind, NodeAttributesAreRead)
{
    struct Case {
        const char* attributes;
        int type, open, hgap, vshift;
        COLORREF color, edge;
    } cases[] = {
        {"", 1, 1, 0, 0, 0xC0C0C0, 0xC0C0C0},
        {"STYLE=\"bubble\" FOLDED=\"true\" HGAP=\"30\" VSHIFT=\"-12\"", 2, 0, 30, -12, 0xC0C0C0, 0xC0C0C0},
        {"STYLE=\"fork\" FOLDED=\"false\"", 1, 1, 0, 0, 0xC0C0C0, 0xC0C0C0},
        {"Color=\"#102030\"", 1, 1, 0, 0, 0x302010, 0xC0C0C0},
        {"COLOR=\"#a0b0c0\"", 1, 1, 0, 0, 0xC0B0A0, 0xC0C0C0},  // the spelling real files use
        {"COLOR=\"#fff\"", 1, 1, 0, 0, 0xC0C0C0, 0xC0C0C0},      // too short
    };
    for (const Case& c : cases) {
        const std::string text = Wrap(std::string("<node TEXT=\"c\"><node TEXT=\"n\" POSITION=\"right\" ") +
                                      c.attributes + "/></node>");
        CMapDocument doc;
        ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text)) << c.attributes;
        const CTreeNode* n = doc.RightRoot->FirstChild;
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Type, c.type) << c.attributes;
        EXPECT_EQ(n->Open, c.open) << c.attributes;
        EXPECT_EQ(n->Hgap, c.hgap) << c.attributes;
        EXPECT_EQ(n->Vshift, c.vshift) << c.attributes;
        EXPECT_EQ(n->Color, c.color) << c.attributes;
        EXPECT_EQ(n->Edge, c.edge) << c.attributes;
    }
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(
        Wrap("<node TEXT=\"c\"><node TEXT=\"n\"><edge COLOR=\"#0000ff\"/><edge COLOR=\"#ff0000\"/></node></node>")));
    EXPECT_EQ(doc.LeftRoot->FirstChild->Edge, 0xFF0000u);  // the first edge: blue
}

TEST(FreeMind, ArrowLinksBecomeRelationLines)
{
    struct Case {
        const char* start;
        int sgap, ssht;
    } cases[] = {{"120;45;", 120, 45}, {"132;0;", 132, 0}, {"-20;7", -20, 7}, {"120", 0, 0}, {"", 0, 0}};
    for (const Case& c : cases) {
        const std::string text =
            Wrap(std::string("<node ID=\"root\" TEXT=\"c\"><arrowlink DESTINATION=\"b\"/>"
                             "<node ID=\"a\" TEXT=\"a\" POSITION=\"right\">"
                             "<arrowlink DESTINATION=\"b\" STARTINCLINATION=\"") +
                 c.start + "\" ENDINCLINATION=\"5;6;\"/><arrowlink DESTINATION=\"nowhere\"/>"
                           "<node ID=\"b\" TEXT=\"b\"><arrowlink DESTINATION=\"root\"/></node></node>"
                           "<node TEXT=\"no id\"><arrowlink DESTINATION=\"a\"/></node></node>");
        CMapDocument doc;
        ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
        CBasicNode* a = doc.FindNodeByCode("a");
        CBasicNode* b = doc.FindNodeByCode("b");
        ASSERT_TRUE(a && b);
        std::vector<const CLinkLine*> lines;
        for (const CLinkLine& line : doc.RelationLines) {
            if (line.InUse)
                lines.push_back(&line);
        }
        // The central node's own links and those of a node without ID are not read.
        ASSERT_EQ(lines.size(), 3u) << c.start;
        EXPECT_EQ(lines[0]->Start, a);
        EXPECT_EQ(lines[0]->End, b);
        EXPECT_EQ(lines[0]->SGap, c.sgap) << c.start;
        EXPECT_EQ(lines[0]->SSht, c.ssht) << c.start;
        EXPECT_EQ(lines[0]->EGap, 5);
        EXPECT_EQ(lines[0]->ESht, 6);
        EXPECT_EQ(lines[1]->End, nullptr);  // a destination that names no node
        EXPECT_EQ(lines[2]->Start, b);
        EXPECT_EQ(lines[2]->End, doc.RightRoot);
        EXPECT_EQ(a->Conn, 1);
        EXPECT_EQ(doc.RightRoot->Conn, 0);
        ExpectConsistent(doc);
    }
}

// An ID names the first node read with it, even where a later node with the same ID (or the
// central node's) had to take another code: a link starts and ends at the nodes its element's
// ID and its destination name.
TEST(FreeMind, AnIdNamesTheFirstNodeReadWithIt)
{
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(
        Wrap("<node ID=\"c\" TEXT=\"c\"><node ID=\"d\" TEXT=\"first\" POSITION=\"right\"/>"
             "<node ID=\"d\" TEXT=\"second\" POSITION=\"right\"><arrowlink DESTINATION=\"d\"/>"
             "<arrowlink DESTINATION=\"c\"/></node>"
             "<node ID=\"c\" TEXT=\"third\" POSITION=\"right\"><arrowlink DESTINATION=\"third\"/></node></node>")));
    const CTreeNode* first = doc.RightRoot->FirstChild;
    ASSERT_TRUE(first && first->NextSibling && first->NextSibling->NextSibling);
    const CTreeNode* second = first->NextSibling;
    const CTreeNode* third = second->NextSibling;
    ASSERT_EQ(std::string(third->Title.Text), "third");
    EXPECT_NE(std::string(second->Code), "d");
    EXPECT_NE(std::string(third->Code), "c");
    std::vector<std::pair<const CBasicNode*, const CBasicNode*>> lines;
    for (const CLinkLine& line : doc.RelationLines) {
        if (line.InUse)
            lines.emplace_back(line.Start, line.End);
    }
    const std::vector<std::pair<const CBasicNode*, const CBasicNode*>> expected{
        {first, first}, {first, doc.RightRoot}, {doc.RightRoot, nullptr}};
    EXPECT_EQ(lines, expected);
    ExpectConsistent(doc);
}

TEST(FreeMind, ManyArrowLinksAreAllKept)
{
    std::string nodes = "<node TEXT=\"c\"><node ID=\"t\" TEXT=\"t\"/><node ID=\"s\" TEXT=\"s\">";
    for (int i = 0; i < 150; ++i)
        nodes += "<arrowlink DESTINATION=\"t\"/>";
    nodes += "</node></node>";
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(Wrap(nodes)));
    int used = 0;
    for (const CLinkLine& line : doc.RelationLines)
        used += line.InUse;
    EXPECT_EQ(used, 150);
}

TEST(FreeMind, RichContentTitlesAreTakenAsText)
{
    const std::string text = Wrap("<node TEXT=\"c\"><node ID=\"r\"><richcontent TYPE=\"NODE\"><html><head/><body>"
                                  "<p>First   line</p><p>second <b>bold</b></p></body></html></richcontent>"
                                  "<richcontent TYPE=\"NOTE\"><html><body><p>note</p></body></html></richcontent>"
                                  "</node></node>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText(text));
    EXPECT_EQ(std::string(doc.LeftRoot->FirstChild->Title.Text), "First line\nsecond bold");
}

TEST(FreeMind, FilesWithoutDeclarationAreReadAsUtf8)
{
    const std::string path = FreshFolder("fm-utf8") + "/map.mm";
    WriteBytes(path, "<map version=\"0.9.0\"><node TEXT=\"&#x4e2d;&#x5FC3; \xE4\xB8\xBB\xE9\xA2\x98\">"
                     "<node TEXT=\"caf\xC3\xA9\" POSITION=\"right\"/></node></map>");
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindFile(path.c_str()));
    EXPECT_EQ(U8(doc.RightRoot->Title.Text), "中心 主题");
    EXPECT_EQ(U8(doc.RightRoot->FirstChild->Title.Text), "café");
}

// Malformed UTF-8 reaches the parser repaired: a lead byte ending a value (the last byte
// of an 18-byte file) would otherwise send it past the end of the text.
TEST(FreeMind, MalformedUtf8IsReadSafely)
{
    const std::string folder = FreshFolder("fm-lead");
    for (const char* lead : {"\xF0", "\xE4", "\xC3", "\xE4\xB8", "\xFF"}) {
        const std::string path = folder + "/lead.mm";
        WriteBytes(path, std::string("<map><node TEXT=\"") + lead);
        CMapDocument doc;
        EXPECT_FALSE(FreeMindFormat(doc).LoadFreeMindFile(path.c_str()));
        EXPECT_EQ(TreeNodeCount(doc), 0u);
    }
    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindText("<map><node TEXT=\"a\xE4\xB8" "b\xF0\"/></map>"));
    EXPECT_EQ(U8(doc.RightRoot->Title.Text), "a??b?");
}

TEST(FreeMind, UnreadableFilesChangeNothing)
{
    const std::string folder = FreshFolder("fm-bad");
    WriteBytes(folder + "/other.mm", "<?xml version=\"1.0\"?><mindmap><node TEXT=\"x\"/></mindmap>");
    WriteBytes(folder + "/broken.mm", "<map><node TEXT=\"x\"></map>");
    std::string deep = "<map><node TEXT=\"c\">";
    for (int i = 0; i < 5000; ++i)
        deep += "<node>";
    WriteBytes(folder + "/deep.mm", deep);
    for (const char* name : {"other.mm", "broken.mm", "deep.mm", "missing.mm"}) {
        CMapDocument doc;
        EXPECT_FALSE(FreeMindFormat(doc).LoadFreeMindFile((folder + "/" + name).c_str())) << name;
        EXPECT_EQ(TreeNodeCount(doc), 0u);
        EXPECT_EQ(U8(doc.RightRoot->Title.Text), "中心主题");
    }
}

TEST(FreeMind, ExportReportsFailure)
{
    CMapDocument doc;
    const std::string folder = FreshFolder("fm-fail");
    EXPECT_FALSE(FreeMindFormat(doc).ExportFreeMind((folder + "/missing/map.mm").c_str()));
    EXPECT_TRUE(FreeMindFormat(doc).ExportFreeMind((folder + "/map.mm").c_str()));
    EXPECT_EQ(ReadBytes(folder + "/map.mm"), FreeMindFormat(doc).FreeMindText());
}

// ---- against a program that uses the format -------------------------------------------

std::vector<std::string> PeerMaps()
{
    std::vector<std::string> maps;
    for (const char* folder : {kPeerMaps, BRELLIX_FIXTURES_DIR "/freemind"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".mm")
                maps.push_back(entry.path().string());
        }
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

TEST(FreeMindPeer, EveryShippedMapImportsWithAllItsNodes)
{
    const std::vector<std::string> maps = PeerMaps();
    ASSERT_GE(maps.size(), 12u) << "the freeplane package ships its maps in " << kPeerMaps;
    for (const std::string& path : maps) {
        const PeerResult count = RunPeer({"xmllint", "--xpath", "count(/map/node//node)", path});
        ASSERT_EQ(count.exitCode, 0) << path << count.errors;
        CMapDocument doc;
        // A folder listing's names are the system's: the program takes them in its own form.
        ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindFile(CString(files::FromNativePath(path)))) << path;
        EXPECT_EQ(std::to_string(TreeNodeCount(doc)) + "\n", count.output) << path;
        ExpectConsistent(doc);
    }
}

// The outline the peer's text export makes of a file: depth from its numbering, title after it.
std::string OutlineFromPeerText(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string outline;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find(' ');
        const std::string number = line.substr(0, blank);
        const int depth = static_cast<int>(std::count(number.begin(), number.end(), '.'));
        if (!outline.empty())
            outline += "\r\n";
        outline += std::string(static_cast<size_t>(depth), '\t') + line.substr(blank + 1);
    }
    return outline;
}

TEST(FreeMindPeer, ItsTextExportOfOurFileGivesOurOutline)
{
    CMapDocument doc;
    doc.RightRoot->Title.Text = G("项目计划");
    CTreeNode* a = doc.AppendChild(doc.RightRoot, G("目标 & 范围"), 0, true, false);
    doc.AppendChild(a, "<scope> \"one\"", 0, true, false);
    doc.AppendChild(a, G("里程碑"), 0, true, false);
    CTreeNode* b = doc.AppendChild(doc.LeftRoot, G("风险"), 0, true, false);
    doc.AppendChild(doc.AppendChild(b, G("资源"), 0, true, false), "&#x41;", 0, true, false);
    doc.AppendChild(doc.LeftRoot, "Plain ASCII", 0, true, false);

    const std::string path = FreshFolder("fm-peer") + "/ours.mm";
    ASSERT_TRUE(FreeMindFormat(doc).ExportFreeMind(path.c_str()));
    const PeerResult text = RunPeer({"xsltproc", std::string(kPeerMaps) + "/resources/xslt/mm2text.xsl", path});
    ASSERT_EQ(text.exitCode, 0) << text.errors;
    EXPECT_EQ(OutlineFromPeerText(text.output), U8(MapPlainText(doc).GetMapPlainText()));
}

} // namespace

// The text of every byte (EveryByteText) printed as the format printed it before its escaping
// was shared with the other formats (the golden file holds those bytes).
TEST(FreeMind, EveryByteOfATitleIsPrintedAsBefore)
{
    const std::string title = EveryByteText();
    CMapDocument doc;
    doc.AppendChild(doc.RightRoot, CString(title), 0, true, false);
    const std::string printed = FreeMindFormat(doc).FreeMindText();
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        files::WriteAtomically(std::string(out) + "/every-byte-freemind.mm", printed);
    const auto golden = files::ReadAll(std::string(BRELLIX_SOURCE_DIR) + "/tests/mapdoc/golden/every-byte-freemind.mm");
    ASSERT_TRUE(golden);
    EXPECT_EQ(printed, *golden);
}
