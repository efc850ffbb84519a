#include "MapFixtures.h"

#include "mapdoc/MapSettings.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

struct MapXmlRead : ::testing::Test {
    FakeMapHost host;
    CMapDocument doc{&host};

    // A whole-map text around the given NodeSet content and further sets.
    static CString MapText(const std::string& nodes, const std::string& rest = "<FloatSet/><ImageSet/><LinkSet/><CurvSet/>")
    {
        return Gbk("<?xml version=\"1.0\" encoding=\"GB2312\" ?><Map State=\"1\"><NodeSet>" + nodes + "</NodeSet>" + rest +
                   "</Map>");
    }
    CTreeNode* OnlyRightChild() { return doc.RightRoot->FirstChild; }
};

} // namespace

TEST_F(MapXmlRead, FullFormRoundTripIsByteIdentical)
{
    BuildSampleMap(doc);
    const CString full = doc.ExportMapXml();
    FakeMapHost otherHost;
    CMapDocument other(&otherHost);
    ASSERT_TRUE(other.LoadMapXmlText(full));
    EXPECT_EQ(other.ExportMapXml(), full);
    EXPECT_EQ(other.MapToSnapshotXml(), doc.MapToSnapshotXml());
    ASSERT_EQ(otherHost.digests.size(), 2u);
    EXPECT_EQ(otherHost.digests[1].second, Gbk("摘要二"));
    EXPECT_EQ(other.RightRoot->FirstChild->NextSibling->Attachment.Text, Gbk("打包的附件文字"));
    ExpectConsistent(other);
}

TEST_F(MapXmlRead, MapFileRoundTrip)
{
    BuildSampleMap(doc);
    const std::string folder = ScratchFolder("tmap-read");
    std::filesystem::create_directories(folder);
    const CString path = CString(folder + "/m.tmap");
    ASSERT_TRUE(doc.ExportTmapFile(path));
    CMapDocument other;
    ASSERT_TRUE(other.LoadMapXmlFile(path));
    EXPECT_EQ(other.ExportMapXml(), doc.ExportMapXml());

    EXPECT_FALSE(doc.LoadMapXmlFile(CString(folder + "/absent.tmap")));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Error for: " + CString(folder + "/absent.tmap"));
}

TEST_F(MapXmlRead, NumbersAndSwitchesReadAsTheLibraryReadsThem)
{
    // Numbers are read as std::atoi reads them, switches count only when they read as 1.
    const char* const numbers[] = {"0", "100", "-40", "-0", "007", "12abc", " 12", "+5", "-", "--5", "",
                                   "999999999", "2147483647", "-2147483648", "-000000001", "1.5", "x1"};
    for (const char* number : numbers) {
        const std::string value = number;
        CMapDocument other;
        ASSERT_TRUE(other.LoadMapXmlText(MapText("<Node Name=\"r\" Direct=\"1\"><Node Name=\"c\" Hgap=\"" + value +
                                                 "\" Open=\"" + value + "\" Size=\"" + value + "\"/></Node>")))
            << value;
        const CTreeNode* child = other.RightRoot->FirstChild;
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->Hgap, std::atoi(number)) << value;
        EXPECT_EQ(child->Size, std::atoi(number)) << value;
        EXPECT_EQ(child->Open, std::atoi(number) == 1 ? 1 : 0) << value;
    }
}

TEST_F(MapXmlRead, MapFilesLoseTheCarriageReturnOfEachLineEndOnly)
{
    // Each CR just before an LF goes; a CR on its own, one before another CR and one at the
    // very end stay, inside values as anywhere else.
    struct Case {
        std::string name, title;
    } cases[] = {{"a\r\nb", "a\nb"}, {"a\rb", "a\rb"}, {"a\r\r\nb\r", "a\r\nb\r"}, {"\r\n\r\n", "\n\n"}, {"plain", "plain"}};
    const std::string folder = ScratchFolder("tmap-crlf");
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        const std::string text = std::string(MapText("\r\n<Node Name=\"" + c.name + "\" Direct=\"1\"/>\r\n\r\n").view()) + "\r";
        const std::string file = folder + "/crlf.tmap";
        ASSERT_TRUE(files::WriteAtomically(file, text));
        CMapDocument other;
        ASSERT_TRUE(other.LoadMapXmlFile(CString(file)));
        EXPECT_EQ(other.RightRoot->Title.Text, CString(c.title)) << c.name;
    }
}

TEST_F(MapXmlRead, TextsWithMarkupCharactersRoundTrip)
{
    const CString tricky = "a<b & \"c\" 'd'\n\te &#x41; >";
    CTreeNode* n = doc.AppendChild(doc.RightRoot, tricky, 0, true, false);
    n->Memo = std::make_unique<CMemoNode>(tricky);
    doc.MMemo = tricky;
    CMapDocument other;
    ASSERT_TRUE(other.LoadMapXmlText(doc.ExportMapXml()));
    EXPECT_EQ(other.RightRoot->FirstChild->Title.Text, tricky);
    EXPECT_EQ(other.RightRoot->FirstChild->Memo->Text, tricky);
    EXPECT_EQ(other.MMemo, tricky);
}

TEST_F(MapXmlRead, AttributeValues)
{
    struct Case {
        const char* attributes;
        COLORREF color;
        int open;
        int size;
        const char* font;
    } cases[] = {
        {"Color=\"#FF0000\" Open=\"1\"", 0x0000FF, 1, 100, nullptr},
        {"Color=\"#F00\" Open=\"2\" Size=\"150\" Font=\"Arial\"", 0xC0C0C0, 0, 150, "Arial"},
        {"", 0xC0C0C0, 0, 100, nullptr},
    };
    for (const Case& c : cases) {
        doc.NewMap();
        ASSERT_TRUE(doc.LoadMapXmlText(MapText(std::string("<Node Direct=\"1\"><Node Name=\"x\" ") + c.attributes + "/></Node>")));
        CTreeNode* n = OnlyRightChild();
        ASSERT_NE(n, nullptr) << c.attributes;
        EXPECT_EQ(n->Color, c.color) << c.attributes;
        EXPECT_EQ(n->Edge, 0xC0C0C0u);
        EXPECT_EQ(n->Open, c.open) << c.attributes;
        EXPECT_EQ(n->Size, c.size);
        EXPECT_EQ(n->Font, c.font ? CString(c.font) : DefaultFontFace());
        EXPECT_EQ(n->Type, 0);
        EXPECT_EQ(n->Direct, 1);
    }
}

TEST_F(MapXmlRead, TopLevelNodesFillTheRoots)
{
    doc.RightRoot->Size = 120;
    ASSERT_TRUE(doc.LoadMapXmlText(MapText(
        "<Node Name=\"R\" Direct=\"1\" Code=\"NR\"><Node Name=\"r1\"/></Node>"
        "<Node Name=\"L\" Code=\"NL\" Memo=\"centre memo\" Show=\"0\" Font=\"Arial\"><Node Name=\"l1\" Direct=\"1\"/></Node>"
        "<Node Name=\"R2\" Direct=\"1\" Color=\"#00FF00\"><Node Name=\"r2\"/></Node>")));
    EXPECT_EQ(doc.RightRoot->Title.Text, "R2");  // read again by the third top-level node
    EXPECT_EQ(doc.RightRoot->Color, 0x00FF00u);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "r1,r2");
    EXPECT_EQ(doc.RightRoot->Size, 120);  // not in the text: kept
    EXPECT_EQ(doc.LeftRoot->Title.Text, "L");
    EXPECT_EQ(doc.LeftRoot->Code, "NL");
    EXPECT_EQ(ChildTitles(doc.LeftRoot), "l1");
    // The central topic keeps its memo and face across a save.
    ASSERT_NE(doc.LeftRoot->Memo, nullptr);
    EXPECT_EQ(doc.LeftRoot->Memo->Text, "centre memo");
    EXPECT_EQ(doc.LeftRoot->Memo->Show, 0);
    EXPECT_EQ(doc.LeftRoot->Font, "Arial");
    // A child stays on its tree's side whatever its Direct says.
    EXPECT_EQ(doc.LeftRoot->FirstChild->Direct, 0);
    ExpectConsistent(doc);
}

TEST_F(MapXmlRead, NewNodesAmongCodesMadeInABurstMomentsAgoGetFreeCodes)
{
    // A map made elsewhere moments ago holds the codes that run on from the clock; the codes of
    // this process fall among them.
    const std::int64_t now = std::stoll(std::string(CBasicNode::MakeCode().view().substr(1)));
    std::set<std::string> taken;
    std::string nodes = "<Node Name=\"r\" Direct=\"1\">";
    for (std::int64_t i = 0; i < 20000; ++i) {
        const std::string code = "N" + std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(now + i)));
        taken.insert(code);
        nodes += "<Node Name=\"n\" Code=\"" + code + "\"/>";
    }
    ASSERT_TRUE(doc.LoadMapXmlText(MapText(nodes + "</Node>")));
    CTreeNode* ref = doc.RightRoot->FirstChild;
    std::set<std::string> made;
    for (int i = 0; i < 5; ++i) {
        ref = doc.InsertSiblingAfter(ref, CString("new"), 0, true, false);
        ASSERT_NE(ref, nullptr);
        const std::string code(ref->Code.view());
        EXPECT_FALSE(taken.count(code)) << code;
        EXPECT_TRUE(made.insert(code).second) << code;
        EXPECT_EQ(doc.FindNodeByCode(ref->Code), ref);
    }
    ExpectConsistent(doc);
}

TEST_F(MapXmlRead, CodesAndLinks)
{
    ASSERT_TRUE(doc.LoadMapXmlText(MapText(
        "<Node Direct=\"1\"><Node Name=\"nocode\"/><Node Name=\"a\" Code=\"N1\"/><Node Name=\"dup\" Code=\"N1\"/></Node>",
        "<FloatSet><Float Text=\"f\" Code=\"N9\"/></FloatSet><ImageSet/>"
        "<LinkSet><Link Start=\"\" End=\"N1\"/><Link Start=\"N1\" End=\"N9\" LineColor=\"#0000FF\" Text=\"t\"/></LinkSet>"
        "<CurvSet><Curv CvTo=\"N9\" Text=\"w\"/><Curv CvTo=\"N404\"/></CurvSet>")));
    std::vector<CTreeNode*> kids = Children(doc.RightRoot);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_NE(kids[0]->Code, "");  // a node without a code keeps the one it was made with
    EXPECT_EQ(doc.FindNodeByCode(kids[0]->Code), kids[0]);
    EXPECT_EQ(kids[1]->Code, "N1");
    EXPECT_NE(kids[2]->Code, "N1");  // a taken code is replaced
    const CLinkLine& noStart = doc.RelationLines[0];
    EXPECT_EQ(noStart.InUse, 1);
    EXPECT_EQ(noStart.Start, nullptr);
    EXPECT_EQ(noStart.End, kids[1]);
    const CLinkLine& line = doc.RelationLines[1];
    EXPECT_EQ(line.End, doc.FindNodeByCode("N9"));
    EXPECT_EQ(line.LineColor, 0xFF0000u);
    EXPECT_EQ(line.Style, "000000#C0C0C0");  // in the text colour, which the element leaves grey
    EXPECT_EQ(line.Font, DefaultFontFace());
    EXPECT_EQ(line.LineType, 1);
    EXPECT_EQ(doc.NodeArms[0].Target, doc.FindNodeByCode("N9"));
    EXPECT_EQ(doc.NodeArms[1].Target, nullptr);
    ExpectConsistent(doc);
}

TEST_F(MapXmlRead, ARelationLinesWordsAreReadInItsTextColourWhateverTheSlotHeld)
{
    // Read twice, as an undo reads the map again into slots that held the same lines: the words
    // take the line's text colour (Color), never a line colour (LineColor) the slot held.
    const CString text = MapText("<Node Direct=\"1\"><Node Name=\"a\" Code=\"N1\"/><Node Name=\"b\" Code=\"N2\"/></Node>",
                                 "<FloatSet/><ImageSet/><LinkSet><Link Start=\"N1\" End=\"N2\" Color=\"#008000\" "
                                 "LineColor=\"#FF8080\" Text=\"why\"/></LinkSet><CurvSet/>");
    for (int reading = 0; reading < 2; ++reading) {
        SCOPED_TRACE(reading);
        ASSERT_TRUE(doc.LoadMapXmlText(text));
        const CLinkLine& line = doc.RelationLines[0];
        EXPECT_EQ(line.Color, 0x008000u);
        EXPECT_EQ(line.LineColor, 0x8080FFu);
        EXPECT_EQ(line.Style, "000002#008000");
    }
}

TEST_F(MapXmlRead, LinesFindTheFirstNodeReadForACode)
{
    // The text's codes: "NX" on the right head and again on a child, and the code the new
    // map's left head was made with on another child (the text has no left head).
    const std::string leftCode = doc.LeftRoot->Code.str();
    ASSERT_TRUE(doc.LoadMapXmlText(MapText(
        "<Node Direct=\"1\" Code=\"NX\"><Node Name=\"a\" Code=\"NX\"/><Node Name=\"b\" Code=\"" + leftCode +
            "\"/><Node Name=\"c\" Code=\"NC\"/></Node>",
        "<FloatSet/><ImageSet/><LinkSet><Link Start=\"NX\" End=\"" + leftCode +
            "\"/><Link Start=\"NC\" End=\"NX\"/></LinkSet><CurvSet><Curv CvTo=\"" + leftCode + "\"/></CurvSet>")));
    std::vector<CTreeNode*> kids = Children(doc.RightRoot);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(doc.RightRoot->Code, "NX");
    EXPECT_NE(kids[0]->Code, "NX");
    EXPECT_NE(kids[1]->Code, CString(leftCode));  // the left head keeps its code
    EXPECT_EQ(doc.LeftRoot->Code, CString(leftCode));
    EXPECT_EQ(kids[2]->Code, "NC");
    // Ends are the nodes the text meant, whatever codes they were given.
    EXPECT_EQ(doc.RelationLines[0].Start, doc.RightRoot);
    EXPECT_EQ(doc.RelationLines[0].End, kids[1]);
    EXPECT_EQ(doc.RelationLines[1].Start, kids[2]);
    EXPECT_EQ(doc.RelationLines[1].End, doc.RightRoot);
    EXPECT_EQ(doc.NodeArms[0].Target, kids[1]);
    ExpectConsistent(doc);
}

TEST_F(MapXmlRead, ACodeTheNewMapsHeadWasMadeWithGoesToTheTextsNode)
{
    // Codes are made from the clock, so a file may hold the code this document's left head was
    // made with, here on a right child; the text's own left head has another code. Read as a
    // whole map and as a snapshot, every node keeps the code the text gives it.
    for (const bool snapshot : {false, true}) {
        FakeMapHost readHost;
        CMapDocument read(&readHost);
        const CString headCode = read.LeftRoot->Code;
        CMapDocument source;
        CTreeNode* child = source.AppendChild(source.RightRoot, Gbk("甲"), 0x800080, true, false);
        ASSERT_TRUE(source.SetNodeCode(child, headCode));
        const CString text = snapshot ? source.MapToSnapshotXml() : source.ExportMapXml();
        ASSERT_TRUE(snapshot ? read.LoadSnapshotXmlText(text) : read.LoadMapXmlText(text));
        ASSERT_NE(read.RightRoot->FirstChild, nullptr);
        EXPECT_EQ(read.RightRoot->FirstChild->Code, headCode) << snapshot;
        EXPECT_EQ(read.LeftRoot->Code, source.LeftRoot->Code) << snapshot;
        EXPECT_EQ(read.FindNodeByCode(headCode), read.RightRoot->FirstChild) << snapshot;
        EXPECT_EQ(read.FindNodeByCode(source.LeftRoot->Code), read.LeftRoot) << snapshot;
        EXPECT_EQ(snapshot ? read.MapToSnapshotXml() : read.ExportMapXml(), text) << snapshot;
        ExpectConsistent(read);
    }
}

// Several megabytes of map text: the reader's arrays then take a block of their own, and
// the block is kept, grown or given back from one text to the next.
TEST_F(MapXmlRead, LargeMapsReadBackWholeThroughLoadUndoAndReuse)
{
    BuildSampleMap(doc);
    CTreeNode* under = doc.RightRoot->FirstChild;
    for (int i = 0; i < 12000; ++i) {
        CTreeNode* n = doc.AppendChild(under, Gbk("第二阶段 phase ") + CString(std::to_string(i)), 0x800080, true, false);
        if (i % 7 == 0)
            n->Memo = std::make_unique<CMemoNode>(Gbk("备注 & <memo>\nline \"two\""));
        n->Hgap = i % 5;
        n->Size = 90 + i % 30;
        n->Open = i % 3 == 0;
    }
    const CString big = doc.ExportMapXml();
    ASSERT_GT(big.GetLength(), 2 << 20);
    const CString small = [] {
        CMapDocument tiny;
        BuildSampleMap(tiny);
        return tiny.ExportMapXml();
    }();

    FakeMapHost otherHost;
    CMapDocument other(&otherHost);
    other.SetDataFolder(CString(ScratchFolder("large-maps") + "/data"));
    // Small, then large (the block grows), then small and large again (it is kept or mapped anew).
    for (const CString* text : {&small, &big, &small, &big}) {
        other.NewMap();
        otherHost.comingNodes.clear();
        ASSERT_TRUE(other.LoadMapXmlText(*text));
        EXPECT_EQ(WithoutArchives(other.ExportMapXml().str()), WithoutArchives(text->str()));
        ExpectConsistent(other);
        // The view heard how many nodes were coming before they were read, to make room for them.
        ASSERT_EQ(otherHost.comingNodes.size(), 1u);
        EXPECT_GE(otherHost.comingNodes[0], other.NodeCount());
    }
    // An undo reads the large snapshot back through the document's own reader.
    const CString before = other.MapToSnapshotXml();
    other.CommitChange(1);
    other.AppendChild(other.RightRoot, "later", 0, true, false);
    other.CommitChange(0);
    other.OnUndo();
    EXPECT_EQ(other.MapToSnapshotXml(), before);
    EXPECT_EQ(other.NodeCount(), doc.NodeCount());
    ExpectConsistent(other);
    other.OnNcDestroy();
}

// A map of thousands of nodes on each side has its branches read on several threads: it reads
// back byte for byte as one thread read it, its registries list the nodes in the order of the
// text, a code the text gives twice stays with the node read first (whichever threads read the
// two), the palette hears of the symbol pictures in the order of the text, and an undo and a
// damaged text behave as for any map.
TEST_F(MapXmlRead, LargeMapsReadOnSeveralThreadsAsOnOne)
{
    FakeMapHost sourceHost;
    CMapDocument source(&sourceHost);
    std::vector<CTreeNode*> made;
    int n = 0;
    for (CTreeNode* root : {source.RightRoot, source.LeftRoot}) {
        for (int a = 0; a < 24; ++a) {
            CTreeNode* branch = source.AppendChild(root, Gbk("分支 ") + CString(std::to_string(n++)), 0x800080, true, false);
            made.push_back(branch);
            for (int b = 0; b < 4; ++b) {
                CTreeNode* child = source.AppendChild(branch, CString(std::to_string(n++)), 0x800080, true, false);
                made.push_back(child);
                for (int c = 0; c < 100; ++c) {
                    CTreeNode* leaf = source.AppendChild(child, Gbk("叶 leaf ") + CString(std::to_string(n)), 0x800080,
                                                         true, false);
                    made.push_back(leaf);
                    if (n % 13 == 0)
                        leaf->Memo = std::make_unique<CMemoNode>(Gbk("备注 & <memo>\n\"two\""));
                    if (n % 997 == 0) {
                        leaf->Symbol.Shown = 1;
                        leaf->Symbol.Id = 1801 + n % 50;
                    }
                    if (n % 17 == 0) {
                        leaf->Attachment.Shown = 1;
                        leaf->Attachment.Id = 4;
                        leaf->Attachment.Text = Gbk("附件 ") + CString(std::to_string(n));
                    }
                    if (n % 1999 == 0) {
                        leaf->Attachment.Shown = 1;
                        leaf->Attachment.Id = 16;
                        leaf->Attachment.Text = Gbk("打包的附件 ") + CString(std::to_string(n));
                    }
                    leaf->Open = n % 3 != 0;
                    leaf->Size = 90 + n % 30;
                    ++n;
                }
            }
        }
    }
    // A line from a node of the first branch to one of the last branch of the right side.
    CTreeNode* early = made[5];
    CTreeNode* late = made[23 * 405 + 7];
    CTreeNode* leftLate = made.back();
    CLinkLine& line = source.RelationLines[static_cast<size_t>(source.TakeLineSlot())];
    line.Start = early;
    line.End = late;
    const CString text = source.ExportMapXml();
    ASSERT_GT(source.NodeCount(), 19000u);

    ASSERT_TRUE(doc.LoadMapXmlText(text));
    EXPECT_EQ(WithoutArchives(doc.ExportMapXml().str()), WithoutArchives(text.str()));
    EXPECT_EQ(doc.NodeCount(), source.NodeCount());
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        std::vector<const CBasicNode*> walked, listed;
        for (CTreeNode* node = root; node; node = CTreeNode::GetNextInSubtree(node, root))
            walked.push_back(node);
        for (const NodeRegistryEntry& entry : root == doc.RightRoot ? doc.RightNodes : doc.LeftNodes)
            listed.push_back(entry.Node);
        EXPECT_EQ(listed, walked);
    }
    std::vector<int> pictures, expected;
    for (const auto& [id, bytes] : host.customSymbols)
        pictures.push_back(id);
    for (const CTreeNode* node : made) {
        if (node->Symbol.Shown)
            expected.push_back(node->Symbol.Id);
    }
    EXPECT_EQ(pictures, expected);
    EXPECT_EQ(doc.RelationLines[0].Start, doc.FindNodeByCode(early->Code));
    EXPECT_EQ(doc.RelationLines[0].End, doc.FindNodeByCode(late->Code));
    ExpectConsistent(doc);

    // The same text with the late nodes of both sides given the early node's code.
    std::string twice = text.str();
    for (const CTreeNode* node : {late, leftLate}) {
        const std::string code = "Code=\"" + node->Code.str() + "\"";
        const size_t at = twice.find(code);
        ASSERT_NE(at, std::string::npos);
        twice.replace(at, code.size(), "Code=\"" + early->Code.str() + "\"");
    }
    FakeMapHost otherHost;
    CMapDocument other(&otherHost);
    ASSERT_TRUE(other.LoadMapXmlText(CString(twice)));
    const CBasicNode* holder = other.FindNodeByCode(early->Code);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Title.Text, early->Title.Text);
    EXPECT_EQ(other.RelationLines[0].Start, holder);
    EXPECT_EQ(other.RelationLines[0].End, nullptr);  // its code is nowhere in the text now
    int holding = 0;
    for (const NodeRegistry* registry : {&other.RightNodes, &other.LeftNodes}) {
        for (const NodeRegistryEntry& entry : *registry)
            holding += entry.Node->Code == early->Code;
    }
    EXPECT_EQ(holding, 1);
    ExpectConsistent(other);

    // An undo reads the snapshot on several threads too.
    doc.SetDataFolder(CString(ScratchFolder("threaded-read") + "/data"));
    const CString before = doc.MapToSnapshotXml();
    doc.CommitChange(1);
    doc.AppendChild(doc.LeftRoot->FirstChild, "later", 0, true, false);
    doc.CommitChange(0);
    doc.OnUndo();
    EXPECT_EQ(doc.MapToSnapshotXml(), before);
    ExpectConsistent(doc);
    // A text cut short in its last branch leaves the map as it was.
    const CString whole = doc.ExportMapXml();
    EXPECT_FALSE(doc.LoadMapXmlText(text.Left(text.GetLength() * 9 / 10)));
    EXPECT_EQ(doc.ExportMapXml(), whole);
    doc.OnNcDestroy();
}

TEST_F(MapXmlRead, MissingSetEndsReading)
{
    ASSERT_TRUE(doc.LoadMapXmlText(MapText("<Node Direct=\"1\"><Node Name=\"a\" Code=\"N1\"/></Node>",
                                           "<ImageSet><Image XBin=\"4142\"/></ImageSet><LinkSet><Link Start=\"N1\" End=\"N1\"/></LinkSet>"
                                           "<Digest1><Digest Text=\"d\"/></Digest1>")));
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a");
    EXPECT_TRUE(doc.ImageNodes.empty());
    EXPECT_EQ(doc.RelationLines[0].InUse, 0);
    EXPECT_EQ(doc.Digest1, "");
}

TEST_F(MapXmlRead, SoundsAndDigests)
{
    ASSERT_TRUE(doc.LoadMapXmlText(MapText(
        "<Node Direct=\"1\"/>",
        "<FloatSet/><ImageSet/><LinkSet/><CurvSet/><Digest2><Digest Text=\"two\"/></Digest2>"
        "<SoundSet><Sound SID=\"2\" SBIN=\"AA\"/><Sound SID=\"-1\" SBIN=\"BB\"/><Sound SID=\"100\" SBIN=\"CC\"/>"
        "<Sound SID=\"100000\" SBIN=\"DD\"/></SoundSet>")));
    EXPECT_EQ(doc.Digest1, "");
    EXPECT_EQ(doc.Digest2, "two");
    EXPECT_EQ(doc.Sounds[2].Data, "AA");
    // The sound pool grows like the others; numbers far beyond it are refused.
    ASSERT_EQ(doc.Sounds.size(), 101u);
    EXPECT_EQ(doc.Sounds[100].Data, "CC");
}

TEST_F(MapXmlRead, SymbolPicturesGoToTheCustomPaletteOnly)
{
    ASSERT_TRUE(doc.LoadMapXmlText(MapText("<Node Direct=\"1\">"
                                           "<Node Name=\"a\" Unit=\"2\" Icon=\"1801\" ImageBin=\"00FF\"/>"
                                           "<Node Name=\"b\" Unit=\"2\" Icon=\"1500\" ImageBin=\"00FF\"/>"
                                           "<Node Name=\"c\" Unit=\"3\" Icon=\"9\"/></Node>")));
    ASSERT_EQ(host.customSymbols.size(), 1u);
    EXPECT_EQ(host.customSymbols[0].first, 1801);
    EXPECT_EQ(host.customSymbols[0].second, std::string("\x00\xFF", 2));
    EXPECT_EQ(CBasicNode::GetIconIndex(Children(doc.RightRoot)[2]), 9);
}

TEST_F(MapXmlRead, PackedAttachmentOnTheCentralTopic)
{
    doc.RightRoot->Attachment.Shown = 1;
    doc.RightRoot->Attachment.Id = 16;
    doc.RightRoot->Attachment.Text = Gbk("中心的附件");
    CMapDocument other;
    ASSERT_TRUE(other.LoadMapXmlText(doc.ExportMapXml()));
    EXPECT_EQ(other.RightRoot->Attachment.Text, Gbk("中心的附件"));
    EXPECT_EQ(other.RightRoot->Attachment.Id, 16);

    // Damaged archives leave the text as it was.
    for (const char* tach : {"504B0304", "ZZ", ""}) {
        doc.NewMap();
        ASSERT_TRUE(doc.LoadMapXmlText(MapText(std::string("<Node Direct=\"1\"><Node Name=\"a\" Unit=\"16\" Tach=\"") + tach + "\"/></Node>")));
        EXPECT_EQ(OnlyRightChild()->Attachment.Text, "") << tach;
        EXPECT_EQ(OnlyRightChild()->Attachment.Id, 16);
    }
}

TEST_F(MapXmlRead, PasteAddsUnderSelectionOnItsSide)
{
    CTreeNode* target = doc.AppendChild(doc.LeftRoot, "target", 0, true, false);
    CTreeNode* source = doc.AppendChild(doc.RightRoot, "src", 0, true, false);
    doc.AppendChild(source, "src1", 0, true, false);
    doc.BranchToXml(source);
    const CString copy = doc.CopyBuffer;
    doc.MTime = "keep";
    doc.SelectedNode = target;
    ASSERT_TRUE(doc.PasteMapXml(copy));
    EXPECT_EQ(ChildTitles(target), "src");
    CTreeNode* pasted = target->FirstChild;
    EXPECT_EQ(pasted->Direct, 0);
    EXPECT_EQ(pasted->FirstChild->Direct, 0);
    EXPECT_NE(pasted->Code, source->Code);  // taken in this map: a fresh code
    EXPECT_EQ(doc.MTime, "keep");
    ExpectConsistent(doc);

    // Into another map the codes are free and kept.
    CMapDocument other;
    ASSERT_TRUE(other.PasteMapXml(copy));
    EXPECT_EQ(other.RightRoot->FirstChild->Code, source->Code);

    other.SelectedNode = nullptr;
    EXPECT_FALSE(other.PasteMapXml(copy));
}

TEST_F(MapXmlRead, BadTextLeavesTheMapAlone)
{
    doc.AppendChild(doc.RightRoot, "a", 0, true, false);
    const CString before = doc.ExportMapXml();
    // Well formed but nested deeper than any map: refused before the parser recurses.
    std::string deep;
    for (int i = 0; i < 3000; ++i)
        deep += "<Node>";
    for (int i = 0; i < 3000; ++i)
        deep += "</Node>";
    deep += "</Node></NodeSet></Map>";
    for (const std::string& text : {std::string("<Map"), std::string("<?xml version=\"1.0\"?><Other/>"), std::string(""),
                                    "<Map><NodeSet><Node Direct=\"1\">" + deep}) {
        EXPECT_FALSE(doc.LoadMapXmlText(CString(text)));
        EXPECT_FALSE(doc.LoadSnapshotXmlText(CString(text)));
        EXPECT_FALSE(doc.PasteMapXml(CString(text)));
    }
    EXPECT_EQ(doc.ExportMapXml(), before);
}

TEST_F(MapXmlRead, AutosaveTextThroughTheFullReader)
{
    BuildSampleMap(doc);
    CMapDocument other;
    ASSERT_TRUE(other.LoadMapXmlText(doc.MapToSnapshotXml()));
    EXPECT_EQ(ChildTitles(other.RightRoot), ChildTitles(doc.RightRoot));
    CBasicNode* free = other.FindNodeByCode("N6");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(other.RelationLines[0].End, free);
    ASSERT_EQ(other.ImageNodes.size(), 1u);
    EXPECT_TRUE(static_cast<CImageNode*>(other.ImageNodes.begin()->Node)->Image.IsEmpty());
    ExpectConsistent(other);
}

TEST(XmlLimits, DepthCountsOnlyElementsThatStayOpen)
{
    struct Case {
        std::string text;
        int maxDepth;
        bool within;
    } cases[] = {
        {"<a><b><c/></b></a>", 2, true},
        {"<a><b><c></c></b></a>", 2, false},
        {"<a x=\"<b><c>\" y='>'><b/></a>", 2, true},       // markup inside quoted values
        {"<a><!-- <b><c><d> --><![CDATA[<b><c>]]><?pi <b>?></a>", 1, true},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a><b/></a>", 1, true},
        {"<a><b></b><b></b><b></b></a>", 2, true},
        {"<a", 0, true},  // unterminated: left to the parser
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithinXmlLimits(c.text, 1000, c.maxDepth), c.within) << c.text;
    EXPECT_FALSE(WithinXmlLimits(std::string(2000, ' '), 1000, 10));
}
