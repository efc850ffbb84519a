// Crafted and damaged map texts: whatever arrives, reading neither crashes, hangs nor
// leaves a map that cannot be written and read back; what the map holds always fits
// what its readers take.
#include "MapFixtures.h"

#include "mapdoc/AttachmentPacking.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MapText.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

void Put32(std::string& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A packed attachment whose records claim `declared` bytes for a few bytes of data.
std::string LyingArchive(std::uint32_t declared)
{
    std::string archive = *PackAttachment("hello hello hello");
    Put32(archive, 22, declared);
    const size_t central = archive.find("PK\x01\x02");
    Put32(archive, central + 24, declared);
    return archive;
}

CString MapOf(const std::string& nodes)
{
    return CString("<?xml version=\"1.0\" encoding=\"GB2312\" ?><Map State=\"1\"><NodeSet>" + nodes +
                   "</NodeSet><FloatSet/><ImageSet/><LinkSet/><CurvSet/></Map>");
}

CTreeNode* Chain(CMapDocument& doc, CTreeNode* from, int levels)
{
    CTreeNode* node = from;
    for (int i = 0; i < levels && node; ++i)
        node = doc.AppendChild(node, "n", 0, true, false);
    return node;
}

int Depth(const CTreeNode* node)
{
    int depth = 0;
    for (const CTreeNode* n = node->Parent; n; n = n->Parent)
        ++depth;
    return depth;
}

int DeepestLevel(const CMapDocument& doc)
{
    int deepest = 0;
    for (const CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        for (const CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root))
            deepest = std::max(deepest, Depth(n));
    }
    return deepest;
}

} // namespace

// End tags before the root (or too many of them) must not buy room for deeper nesting:
// past the limit the parser's recursion would exhaust the stack.
TEST(MapReadSafety, NestingLimitCannotBeWalkedAround)
{
    const int levels = kMaxXmlDepth + 10;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"leading end tags", Repeat("</a>", levels) + Repeat("<a>", levels)},
        {"end tags between", "<a>" + Repeat("</a>", levels) + Repeat("<a>", levels)},
        {"quote inside an unknown node", "<1 \">" + Repeat("<a>", levels) + "\">"},
        {"space after the bracket", "< a \">" + Repeat("<a>", levels) + "\">"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(WithinXmlLimits(c.text)) << c.what;
    // Empty elements and balanced ones stay cheap.
    EXPECT_TRUE(WithinXmlLimits(Repeat("<a/>", levels) + Repeat("<b></b>", levels)));
    EXPECT_TRUE(WithinXmlLimits("<a b=\"<c><c><c>\"></a>", 100, 1));
}

TEST(MapReadSafety, DeeplyNestedTextsAreRefusedWithoutCrashing)
{
    const int levels = 60000;
    // End tags ahead of the root element, then the map nested far too deep.
    const CString deep("<?xml version=\"1.0\" encoding=\"GBK\" ?>" + Repeat("</a>", levels) + "<Map><NodeSet>" +
                       Repeat("<Node Name=\"x\">", levels));
    FakeMapHost host;
    CMapDocument doc(&host);
    doc.CommitChange(1);
    EXPECT_FALSE(doc.LoadMapXmlText(deep));
    EXPECT_FALSE(doc.LoadSnapshotXmlText(deep));
    doc.SelectedNode = doc.RightRoot;
    EXPECT_FALSE(doc.PasteMapXml(deep));
    EXPECT_FALSE(doc.PasteMapXml(MapOf(Repeat("</Node>", levels) + Repeat("<Node Name=\"x\">", levels))));
    EXPECT_EQ(doc.RightRoot->FirstChild, nullptr);
}

// Attachments whose archives claim far more than they hold are dropped at once, not
// after allocating what they claim.
TEST(MapReadSafety, LyingPackedAttachmentsAreRefusedBeforeAllocation)
{
    EXPECT_FALSE(UnpackAttachment(LyingArchive(250u << 20)));
    EXPECT_FALSE(UnpackAttachment(LyingArchive(1u << 20)));
    EXPECT_EQ(UnpackAttachment(*PackAttachment("hello hello hello")), "hello hello hello");

    const std::string hex = BytesToHexText(LyingArchive(250u << 20));
    std::string nodes = "<Node Name=\"c\" Direct=\"1\">";
    for (int i = 0; i < 200; ++i)
        nodes += "<Node Name=\"a" + std::to_string(i) + "\" Unit=\"16\" Tach=\"" + hex + "\" />";
    nodes += "</Node>";
    CMapDocument doc;
    ASSERT_TRUE(doc.LoadMapXmlText(MapOf(nodes)));
    int children = 0;
    for (const CTreeNode* n = doc.RightRoot->FirstChild; n; n = n->NextSibling) {
        ++children;
        EXPECT_TRUE(n->Attachment.Text.IsEmpty());
    }
    EXPECT_EQ(children, 200);
    ExpectConsistent(doc);

    // The same text as a map file and pasted: every way in drops the attachments alike.
    const std::string file = ScratchFolder("lying") + ".tmap";
    ASSERT_TRUE(files::WriteAtomically(file, MapOf(nodes).view()));
    CMapDocument fromFile;
    ASSERT_TRUE(fromFile.LoadMapXmlFile(CString(file)));
    EXPECT_EQ(fromFile.RightNodes.size(), 201u);
    CMapDocument pasted;
    pasted.SelectedNode = pasted.LeftRoot;
    ASSERT_TRUE(pasted.PasteMapXml(MapOf(nodes)));
    ASSERT_NE(pasted.LeftRoot->FirstChild, nullptr);
    for (const CTreeNode* n = pasted.LeftRoot->FirstChild->FirstChild; n; n = n->NextSibling)
        EXPECT_TRUE(n->Attachment.Text.IsEmpty());
    ExpectConsistent(pasted);
}

// However a map is built, it never grows deeper than its readers take, so it can
// always be saved, undone and read back.
TEST(MapReadSafety, NoWayInBuildsAMapDeeperThanTheReadersTake)
{
    FakeMapHost host;
    CMapDocument doc(&host);
    CTreeNode* deepest = Chain(doc, doc.RightRoot, kMaxTreeDepth);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(Depth(deepest), kMaxTreeDepth);
    EXPECT_EQ(doc.AppendChild(deepest, "x", 0, true, false), nullptr);
    EXPECT_EQ(doc.InsertFirstChild(deepest, "x", 0, true, false), nullptr);
    EXPECT_EQ(doc.InsertParent(deepest->Parent, "x", 0, true, false), nullptr);
    CTreeNode* side = doc.AppendChild(doc.LeftRoot, "side", 0, true, false);
    doc.AppendChild(side, "below", 0, true, false);
    EXPECT_EQ(doc.MoveNodeUnder(side, deepest->Parent, false), nullptr);
    EXPECT_EQ(side->Parent, doc.LeftRoot);
    EXPECT_EQ(doc.InsertSiblingAfter(deepest, "beside", 0, true, false)->Parent, deepest->Parent);

    // The deepest map allowed reads back whole, through every own reader.
    const CString full = doc.ExportMapXml();
    CMapDocument back;
    ASSERT_TRUE(back.LoadMapXmlText(full));
    EXPECT_EQ(back.ExportMapXml(), full);
    doc.CommitChange(1);
    doc.SelectedNode = deepest;
    doc.AppendChild(doc.RightRoot, "edit", 0, true, false);
    doc.CommitChange(0);
    doc.OnUndo();
    EXPECT_EQ(DeepestLevel(doc), kMaxTreeDepth);
    ExpectConsistent(doc);

    // A paste under the deepest node leaves out what would go too deep.
    CMapDocument source;
    CTreeNode* pasted = source.AppendChild(source.RightRoot, "p", 0, true, false);
    source.AppendChild(pasted, "q", 0, true, false);
    ASSERT_TRUE(source.BranchToXml(pasted));
    doc.SelectedNode = doc.RightRoot;
    while (doc.SelectedNode->FirstChild)
        doc.SelectedNode = doc.SelectedNode->FirstChild;
    EXPECT_TRUE(doc.PasteMapXml(source.CopyBuffer));
    EXPECT_EQ(DeepestLevel(doc), kMaxTreeDepth);
    ExpectConsistent(doc);
}

// Text import with an outline deeper than a map may go keeps every line: the deepest
// ones stand side by side at the last level allowed. An edit and an undo then bring
// the imported map back, never an empty one.
TEST(MapReadSafety, DeepOutlinesImportWithinTheLimitAndUndoBringsThemBack)
{
    const int lines = kMaxTreeDepth + 500;
    std::string outline;
    for (int i = 0; i < lines; ++i)
        outline += std::string(static_cast<size_t>(i), '\t') + "t" + std::to_string(i) + "\n";
    FakeMapHost host;
    CMapDocument doc(&host);
    doc.CommitChange(1);
    doc.SelectedNode = doc.RightRoot;
    MapPlainText(doc).LinesToNodes(CString(outline));
    EXPECT_EQ(doc.RightNodes.size(), static_cast<size_t>(lines) + 1);
    EXPECT_EQ(DeepestLevel(doc), kMaxTreeDepth);
    doc.CommitChange(0);
    const CString imported = doc.MapToSnapshotXml();

    doc.AppendChild(doc.RightRoot, "edit", 0, true, false);
    doc.CommitChange(0);
    doc.OnUndo();
    EXPECT_EQ(doc.MapToSnapshotXml(), imported);
    EXPECT_EQ(doc.RightNodes.size(), static_cast<size_t>(lines) + 1);
    ExpectConsistent(doc);
}

// A snapshot that cannot be read never replaces the map: undo leaves map and history alone.
TEST(MapReadSafety, UndoNeverLoadsAnUnreadableSnapshot)
{
    FakeMapHost host;
    CMapDocument doc(&host);
    doc.AppendChild(doc.RightRoot, Gbk("甲"), 0, true, false);
    doc.PushUndoSnapshot(ChunkedText(CString("<Map><NodeSet><Node")));
    doc.CommitChange(0);
    const CString before = doc.MapToSnapshotXml();
    doc.OnUndo();
    EXPECT_EQ(doc.MapToSnapshotXml(), before);
    EXPECT_EQ(doc.UndoList.size(), 2u);
    EXPECT_TRUE(doc.RedoList.empty());
}

// Map texts are code-page texts whatever they declare: a text claiming UTF-8 with a lead
// byte at the end of a value must not send the parser past the end of the text.
TEST(MapReadSafety, LeadBytesAtTheEndOfAValueStayInsideTheText)
{
    for (const char* lead : {"\xF0", "\xE4", "\xC3"}) {
        const std::string text =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Map><NodeSet><Node Name=\"") + lead;
        // Held in a block of exactly its size, so a read past the end is seen.
        const CString exact(std::string(text.data(), text.size()));
        CMapDocument doc;
        EXPECT_FALSE(doc.LoadMapXmlText(exact));
        EXPECT_FALSE(doc.LoadSnapshotXmlText(exact));
        doc.SelectedNode = doc.RightRoot;
        EXPECT_FALSE(doc.PasteMapXml(exact));
    }
}

// XML cannot carry a NUL: titles drop it on the way in, and the writer never writes one.
TEST(MapReadSafety, NulCharactersNeverReachTheText)
{
    CMapDocument doc;
    const CString withNul(std::string("ab\0cd", 5));
    CTreeNode* a = doc.AppendChild(doc.RightRoot, withNul, 0, true, false);
    EXPECT_EQ(std::string(a->Title.Text), "abcd");
    EXPECT_EQ(std::string(doc.AddFloatNode(0, 0, withNul, 0)->Title.Text), "abcd");
    CTreeNode* b = doc.AppendChild(doc.RightRoot, "b", 0, true, false);
    b->Title.Text = withNul;  // as an edit in place might leave it
    const CString full = doc.ExportMapXml();
    EXPECT_EQ(full.view().find("&#x00;"), std::string_view::npos);
    EXPECT_EQ(full.view().find('\0'), std::string_view::npos);
    CMapDocument back;
    ASSERT_TRUE(back.LoadMapXmlText(full));
    EXPECT_EQ(std::string(back.RightRoot->FirstChild->NextSibling->Title.Text), "abcd");

    doc.SelectedNode = doc.RightRoot;
    MapPlainText(doc).LinesToNodes(CString(std::string("x\0y\n\tz", 6)));
    EXPECT_EQ(std::string(doc.RightRoot->GetLastChild()->Title.Text), "xy");
}

// Slots are found from where the last search ended, yet a freed slot is taken again first.
TEST(MapReadSafety, PoolSlotsAreReusedLowestFirst)
{
    CMapDocument doc;
    std::vector<int> taken;
    for (int i = 0; i < 3 * kInitialPoolSize; ++i)
        taken.push_back(doc.TakeLineSlot());
    for (int i = 0; i < 3 * kInitialPoolSize; ++i)
        EXPECT_EQ(taken[static_cast<size_t>(i)], i);
    CTreeNode* a = doc.AppendChild(doc.RightRoot, "a", 0, true, false);
    doc.RelationLines[7].Start = a;
    doc.RelationLines[250].End = a;
    doc.DeleteBranch(a, false);
    EXPECT_EQ(doc.TakeLineSlot(), 7);
    EXPECT_EQ(doc.TakeLineSlot(), 250);
    EXPECT_EQ(doc.TakeLineSlot(), 3 * kInitialPoolSize);

    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(doc.TakeArmSlot(), i);
    CFloatNode* f = doc.AddFloatNode(0, 0, "f", 0);
    doc.NodeArms[42].Target = f;
    doc.DeleteFloatNode(f, false);
    EXPECT_EQ(doc.TakeArmSlot(), 42);
    EXPECT_EQ(doc.TakeArmSlot(), 150);
}
