/*
 * Tests of the map document's tree editing, each run on a fresh fixture that pairs a document with
 * a fake host recording redraws, destroyed nodes and picked files. Nodes are added, moved, swapped
 * and deleted, and each test then checks titles, branch colours, the selection and the side
 * registries. Relation lines and arms are set straight into their pool slots so the tests can see
 * which slots a deletion frees. Most tests end with ExpectConsistent to confirm links, registries
 * and pools still agree.
 */
#include "MapFixtures.h"

#include "platform/base/CodePage.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The host is declared before the document, so it already exists when the document takes its
// address and is destroyed after it.
struct MapTree : ::testing::Test {
    FakeMapHost host;
    CMapDocument doc{&host};

    // Colour 0 and a final false; InsertionArgumentsAreHonoured shows that a final true makes the
    // host invalidate once.
    CTreeNode* Add(CTreeNode* parent, const char* title)
    {
        return doc.AppendChild(parent, CString(title), 0, true, false);
    }
    // Returns the pool index so callers can check the slot's InUse afterwards; the int slot is
    // cast because the pool is indexed by size_t.
    int FreeLineTo(CBasicNode* start, CBasicNode* end, int type = 0)
    {
        int slot = doc.TakeLineSlot();
        doc.RelationLines[static_cast<size_t>(slot)].Start = start;
        doc.RelationLines[static_cast<size_t>(slot)].End = end;
        doc.RelationLines[static_cast<size_t>(slot)].Type = type;
        return slot;
    }
};

} // namespace

// A new map already holds both heads, the placeholder picture in image slot 0 and 100 free line
// slots.
TEST_F(MapTree, NewMapHasTwoRootHeads)
{
    EXPECT_EQ(doc.RightRoot->Title.Text, Gbk("中心主题"));
    EXPECT_EQ(doc.LeftRoot->Title.Text, Gbk("中心主题"));
    EXPECT_EQ(doc.RightRoot->Direct, 1);
    EXPECT_EQ(doc.LeftRoot->Direct, 0);
    EXPECT_EQ(doc.RightRoot->Color, 139u);
    EXPECT_EQ(doc.GetSelectedNode(), doc.RightRoot);
    EXPECT_EQ(doc.ImageElements[0].InUse, 1);
    EXPECT_EQ(doc.ImageElements[0].Image.Bytes, std::string("BM\x01\x02", 4));
    EXPECT_EQ(doc.RelationLines.size(), 100u);
    ExpectConsistent(doc);
}

// Sibling insertions around the first and last child build "0,a,b,c,d"; a sibling before the first
// child becomes the parent's FirstChild.
TEST_F(MapTree, InsertionsPlaceNodesAndColours)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* c = Add(doc.RightRoot, "c");
    doc.InsertSiblingAfter(c, "d", 0, true, false);        // behind the last child
    doc.InsertSiblingBefore(a, "0", 0, true, false);       // in front of the first child
    doc.InsertSiblingAfter(a, "b", 0, true, false);
    doc.InsertFirstChild(doc.LeftRoot, "L", 0, true, false);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "0,a,b,c,d");
    EXPECT_EQ(doc.RightRoot->FirstChild->Title.Text, "0");

    // First-level nodes take the branch colours in order, on either side.
    std::vector<COLORREF> borders;
    // Borders are gathered in creation order (a, c, d, 0, b, then L on the left), so the i-th
    // first-level node made must carry BranchColors[i] whatever its side or position.
    for (const char* t : {"a", "c", "d", "0", "b"})
        for (CTreeNode* n : Children(doc.RightRoot))
            if (n->Title.Text == t)
                borders.push_back(n->Border);
    borders.push_back(doc.LeftRoot->FirstChild->Border);
    for (size_t i = 0; i < borders.size(); ++i)
        EXPECT_EQ(borders[i], CMapDocument::BranchColors[i]) << i;

    // Deeper nodes inherit the border of the node they go under or next to.
    CTreeNode* deep = Add(a, "a1");
    // A deeper node and its sibling copy a's border instead of taking the next branch colour.
    EXPECT_EQ(deep->Border, a->Border);
    EXPECT_EQ(doc.InsertSiblingAfter(deep, "a2", 0, true, false)->Border, a->Border);
    ExpectConsistent(doc);
}

// Seventeen first-level nodes alternate sides; the counter reaches 17 and the last one takes
// BranchColors[0] again.
TEST_F(MapTree, SeventeenthFirstLevelNodeWrapsToFirstColour)
{
    CTreeNode* last = nullptr;
    for (int i = 0; i < 17; ++i)
        last = Add(i % 2 ? doc.LeftRoot : doc.RightRoot, "n");
    EXPECT_EQ(last->Border, CMapDocument::BranchColors[0]);
    EXPECT_EQ(doc.BranchColorCounter, 17);
}

TEST_F(MapTree, InsertionArgumentsAreHonoured)
{
    CTreeNode* a = doc.AppendChild(doc.LeftRoot, "a\nbc", 0x0000FF, false, false);
    EXPECT_EQ(a->Direct, 0);
    EXPECT_TRUE(doc.LeftNodes.Contains(a));
    EXPECT_EQ(a->CreateColor, 0x0000FFu);
    EXPECT_EQ(a->Title.Style, "000000#FF0000\n000001#FF0000");
    EXPECT_EQ(a->Title.Shown, 1);
    // Refusals: no reference, or a root that has no siblings.
    EXPECT_EQ(doc.AppendChild(nullptr, "x", 0, true, false), nullptr);
    EXPECT_EQ(doc.InsertSiblingAfter(doc.RightRoot, "x", 0, true, false), nullptr);
    EXPECT_EQ(doc.InsertSiblingBefore(doc.LeftRoot, "x", 0, true, false), nullptr);
    // InsertParent on a head hands back the head itself, not nullptr.
    EXPECT_EQ(doc.InsertParent(doc.RightRoot, "x", 0, true, false), doc.RightRoot);
    // The counter is reset so only the redraw asked for by the final true is counted.
    host.invalidations = 0;
    doc.AppendChild(a, "r", 0, true, true);
    EXPECT_EQ(host.invalidations, 1);
    ExpectConsistent(doc);
}

// p takes b's place and copies b's border; b keeps BranchColors[1] as the second first-level node
// and now sits at depth 2.
TEST_F(MapTree, InsertParentKeepsBorders)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* b = Add(doc.RightRoot, "b");
    CTreeNode* p = doc.InsertParent(b, "p", 0, true, false);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a,p");
    EXPECT_EQ(ChildTitles(p), "b");
    EXPECT_EQ(p->Border, b->Border);
    EXPECT_EQ(b->Border, CMapDocument::BranchColors[1]);
    EXPECT_EQ(b->Parent, p);
    EXPECT_EQ(CTreeNode::GetDepth(b, nullptr), 2);
    (void)a;
    ExpectConsistent(doc);
}

// Deleting with a head as the target leaves child "a" in place, but the line from the right side's
// node to f is freed while the line from the left side's node stays; the freed line was selected,
// so SelectedLine drops to -1.
TEST_F(MapTree, DeleteBranchOfRootFreesOnlyItsLines)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* l = Add(doc.LeftRoot, "l");
    CFloatNode* f = doc.AddFloatNode(0, 0, "f", 0);
    int toTree = FreeLineTo(a, f);
    int leftOnly = FreeLineTo(l, f);
    doc.SelectedLine = toTree;
    doc.DeleteBranch(doc.RightRoot, false);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a");
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(toTree)].InUse, 0);
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(leftOnly)].InUse, 1);
    EXPECT_EQ(doc.SelectedLine, -1);
    ExpectConsistent(doc);
}

// b, b1 and b11 make three destroyed nodes; the arm aimed at b1 is freed with them.
TEST_F(MapTree, DeleteBranchDestroysSubtreeAndPicksNextSelection)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* b = Add(doc.RightRoot, "b");
    CTreeNode* c = Add(doc.RightRoot, "c");
    CTreeNode* b1 = Add(b, "b1");
    Add(b1, "b11");
    int slot = doc.TakeArmSlot();
    doc.NodeArms[static_cast<size_t>(slot)].Target = b1;
    FreeLineTo(b1, a);
    host.destroyed.clear();
    doc.DeleteBranch(b, false);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a,c");
    EXPECT_EQ(host.destroyed.size(), 3u);
    // The selection then goes to the next sibling, else the previous one, else the parent, as the
    // three deletions show.
    EXPECT_EQ(doc.GetSelectedNode(), c);  // the next sibling
    EXPECT_EQ(doc.NodeArms[static_cast<size_t>(slot)].InUse, 0);
    doc.DeleteBranch(c, false);
    EXPECT_EQ(doc.GetSelectedNode(), a);  // no next sibling: the previous one
    doc.DeleteBranch(a, false);
    EXPECT_EQ(doc.GetSelectedNode(), doc.RightRoot);  // neither: the parent
    ExpectConsistent(doc);
}

// b's children x, y, z take b's place in order and are reparented to the head; the selection moves
// to the first of them.
TEST_F(MapTree, DeleteNodeKeepChildrenLiftsChildrenInOrder)
{
    Add(doc.RightRoot, "a");
    CTreeNode* b = Add(doc.RightRoot, "b");
    Add(doc.RightRoot, "c");
    for (const char* t : {"x", "y", "z"})
        Add(b, t);
    FreeLineTo(b, doc.LeftRoot);
    doc.DeleteNodeKeepChildren(b, false);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a,x,y,z,c");
    EXPECT_EQ(doc.GetSelectedNode()->Title.Text, "x");
    for (CTreeNode* n : Children(doc.RightRoot))
        EXPECT_EQ(n->Parent, doc.RightRoot);
    // A head and nullptr are both refused without changing the tree.
    doc.DeleteNodeKeepChildren(doc.RightRoot, false);  // refused
    doc.DeleteNodeKeepChildren(nullptr, false);
    ExpectConsistent(doc);

    // A childless node leaves nothing to lift, so the selection falls back to the parent.
    CTreeNode* leaf = Children(doc.RightRoot)[0];
    doc.DeleteNodeKeepChildren(leaf, false);
    EXPECT_EQ(doc.GetSelectedNode(), doc.RightRoot);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "x,y,z,c");
}

// Swapping moves content (title, symbol, memo) between the two nodes, while children, codes and
// Open stay with each node's place; the line that began at a now begins at b, following the
// content.
TEST_F(MapTree, SwapNodesExchangesContentsOnly)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* b = Add(doc.RightRoot, "b");
    a->Symbol.Shown = 1;
    a->Symbol.Id = 7;
    a->Memo = std::make_unique<CMemoNode>("memo of a");
    a->Open = 0;
    Add(a, "a1");
    const CString codeA = a->Code, codeB = b->Code;
    int slot = FreeLineTo(a, doc.LeftRoot);
    doc.SwapNodes(a, b);
    EXPECT_EQ(a->Title.Text, "b");
    EXPECT_EQ(b->Title.Text, "a");
    EXPECT_EQ(b->Symbol.Id, 7);
    EXPECT_EQ(a->Symbol.Shown, 0);
    EXPECT_EQ(a->Memo->Text, "memo of a");
    EXPECT_EQ(ChildTitles(a), "a1");
    EXPECT_EQ(a->Code, codeA);
    EXPECT_EQ(b->Code, codeB);
    EXPECT_EQ(a->Open, 0);
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(slot)].Start, b);
    ExpectConsistent(doc);
}

// Moving a right-side subtree under a left node turns every node in it to Direct 0 and moves each
// from RightNodes to LeftNodes.
TEST_F(MapTree, MoveNodeUnderAcrossSides)
{
    CTreeNode* r = Add(doc.RightRoot, "r");
    CTreeNode* r1 = Add(r, "r1");
    Add(r1, "r11");
    CTreeNode* l = Add(doc.LeftRoot, "l");
    Add(l, "l1");
    EXPECT_EQ(doc.MoveNodeUnder(r, l, false), r);
    EXPECT_EQ(ChildTitles(l), "l1,r");
    for (CTreeNode* n = r; n; n = CTreeNode::GetNextInSubtree(n, r)) {
        EXPECT_EQ(n->Direct, 0);
        EXPECT_TRUE(doc.LeftNodes.Contains(n));
        EXPECT_FALSE(doc.RightNodes.Contains(n));
    }
    EXPECT_EQ(ChildTitles(doc.RightRoot), "");
    ExpectConsistent(doc);
}

// Moves under oneself, under a descendant, of a head or to nullptr are refused and change nothing.
TEST_F(MapTree, MoveNodeUnderRefusesCycles)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* a1 = Add(a, "a1");
    CTreeNode* b = Add(doc.RightRoot, "b");
    EXPECT_EQ(doc.MoveNodeUnder(a, a1, false), nullptr);
    EXPECT_EQ(doc.MoveNodeUnder(a, a, false), nullptr);
    EXPECT_EQ(doc.MoveNodeUnder(doc.RightRoot, b, false), nullptr);
    EXPECT_EQ(doc.MoveNodeUnder(a, nullptr, false), nullptr);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a,b");
    // Detaching only unlinks and hands back the former next sibling.
    EXPECT_EQ(doc.MoveNodeUnder(a, b, true), b);
    EXPECT_EQ(ChildTitles(doc.RightRoot), "b");
    // Detaching only unlinks a, so it is linked under b by hand to leave a whole tree for the
    // consistency check.
    a->NextSibling = nullptr;
    a->Parent = b;
    b->FirstChild = a;
    ExpectConsistent(doc);
}

// Free nodes are type 2 and are found by code.
TEST_F(MapTree, FreeAndPictureNodes)
{
    CFloatNode* f = doc.AddFloatNode(5, 6, Gbk("自由"), 0x00FF00);
    EXPECT_EQ(f->Type, 2);
    EXPECT_EQ(f->Color, 0x00FF00u);
    EXPECT_EQ(f->Title.Shown, 1);
    EXPECT_EQ(doc.FindNodeByCode(f->Code), f);

    CImageNode* p = doc.AddImageNodeFromData(1, 2, "JPEGBYTES", "jpg");
    EXPECT_EQ(p->PoolSlot, 1);  // slot 0 holds the placeholder
    EXPECT_EQ(p->Image.Bytes, "JPEGBYTES");
    EXPECT_EQ(doc.ImageElements[1].Type, "jpg");
    EXPECT_EQ(doc.FindNodeByCode(p->Code), nullptr);  // picture nodes are never found

    // AddImageNode copies the bytes of the given pool slot; an index past the pool (5000) gives an
    // empty image and PoolSlot -1.
    CImageNode* copy = doc.AddImageNode(3, 4, 1);
    EXPECT_EQ(copy->Image.Bytes, "JPEGBYTES");
    EXPECT_EQ(copy->PoolSlot, 1);
    CImageNode* none = doc.AddImageNode(3, 4, 5000);
    EXPECT_TRUE(none->Image.IsEmpty());
    EXPECT_EQ(none->PoolSlot, -1);

    doc.DeleteImageNode(p, false);
    EXPECT_EQ(doc.ImageElements[1].InUse, 0);
    ExpectConsistent(doc);
}

// 150 pictures plus the placeholder make 151 image slots, and 130 lines take the 100 initial slots
// up to 130, so no record is dropped.
TEST_F(MapTree, PoolsGrowInsteadOfDroppingRecords)
{
    for (int i = 0; i < 150; ++i)
        doc.AddImageNodeFromData(i, i, "B", "BMP");
    EXPECT_EQ(doc.ImageElements.size(), 151u);
    for (int i = 0; i < 130; ++i)
        FreeLineTo(doc.RightRoot, doc.LeftRoot);
    EXPECT_EQ(doc.RelationLines.size(), 130u);
    ExpectConsistent(doc);
}

// Lines with f at either end are freed, and the typed one is reset to the default words and type
// 0; the line between a and the left head stays, the arm on f is freed and SelectedFloat is
// cleared.
TEST_F(MapTree, DeletingFreeNodeRemovesEveryLineAndWordOnIt)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CFloatNode* f = doc.AddFloatNode(0, 0, "f", 0);
    int typed = FreeLineTo(a, f, 2);
    int other = FreeLineTo(f, a, 0);
    int keep = FreeLineTo(a, doc.LeftRoot, 2);
    doc.RelationLines[static_cast<size_t>(typed)].Text = "changed";
    int arm = doc.TakeArmSlot();
    doc.NodeArms[static_cast<size_t>(arm)].Target = f;
    doc.SelectedFloat = f;
    doc.DeleteFloatNode(f, false);
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(typed)].InUse, 0);
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(typed)].Text, Gbk("关联线文字"));
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(typed)].Type, 0);
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(other)].InUse, 0);
    EXPECT_EQ(doc.RelationLines[static_cast<size_t>(keep)].InUse, 1);
    EXPECT_EQ(doc.NodeArms[static_cast<size_t>(arm)].InUse, 0);
    EXPECT_EQ(doc.SelectedFloat, nullptr);
    ExpectConsistent(doc);
}

TEST_F(MapTree, LookupAndNavigation)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* a1 = Add(a, "a1");
    CTreeNode* a2 = Add(a, "a2");
    CTreeNode* a21 = Add(a2, "a21");
    CTreeNode* b = Add(doc.RightRoot, "b");
    CFloatNode* f = doc.AddFloatNode(0, 0, "f", 0);

    struct Step {
        CTreeNode* from;
        CTreeNode* next;
    } walk[] = {{a, a1}, {a1, a2}, {a2, a21}, {a21, nullptr}};
    // The pre-order walk is bounded by its second argument: within a it ends after a21, within the
    // right head it goes on to b.
    for (const Step& s : walk)
        EXPECT_EQ(CTreeNode::GetNextInSubtree(s.from, a), s.next) << U8(s.from->Title.Text);
    EXPECT_EQ(CTreeNode::GetNextInSubtree(a21, doc.RightRoot), b);
    // Depth counts steps up to the given ancestor: a21 is 3 below the head, 2 below a, 0 below
    // itself, and -1 when b is not above it.
    EXPECT_EQ(CTreeNode::GetDepth(a21, nullptr), 3);
    EXPECT_EQ(CTreeNode::GetDepth(a21, a), 2);
    EXPECT_EQ(CTreeNode::GetDepth(a21, a21), 0);
    EXPECT_EQ(CTreeNode::GetDepth(a21, b), -1);
    EXPECT_TRUE(CMapDocument::IsInSubtree(a, a21));
    EXPECT_FALSE(CMapDocument::IsInSubtree(b, a21));
    EXPECT_FALSE(CMapDocument::IsInSubtree(nullptr, a21));

    // With a2 closed, a21 is hidden while a2 stays visible, and the deepest-open search from a
    // stops at a2.
    a2->Open = 0;
    EXPECT_FALSE(CTreeNode::IsVisible(a21));
    EXPECT_TRUE(CTreeNode::IsVisible(a2));
    EXPECT_TRUE(CTreeNode::IsVisible(doc.RightRoot));
    EXPECT_FALSE(CTreeNode::IsVisible(nullptr));
    EXPECT_EQ(CMapDocument::GetDeepestOpenLast(doc.RightRoot), b);
    EXPECT_EQ(CMapDocument::GetDeepestOpenFirst(doc.RightRoot), a1);
    EXPECT_EQ(CMapDocument::GetDeepestOpenLast(a), a2);

    EXPECT_EQ(a2->GetPrevSibling(), a1);
    EXPECT_EQ(a1->GetPrevSibling(), nullptr);
    EXPECT_EQ(a1->GetPrevSiblingOrSelf(), a1);
    EXPECT_EQ(a1->GetLastSibling(), a2);
    EXPECT_EQ(a2->GetFirstSibling(), a1);
    EXPECT_EQ(a->CountChildren(), 2);
    EXPECT_EQ(a->GetLastChild(), a2);

    // The selected node reports state 3 and an unselected one 0.
    doc.SelectedNode = a;
    EXPECT_EQ(doc.GetNodeState(a), 3);
    EXPECT_EQ(doc.GetNodeState(a2), 0);
    EXPECT_EQ(doc.FindNodeByCode(f->Code), f);
    EXPECT_EQ(doc.FindNodeByCode(a21->Code), a21);
    EXPECT_EQ(doc.FindNodeByCode(""), nullptr);
    doc.LeftRoot->Title.Text = "left";
    // With State 0 the title comes from the left head.
    doc.State = 0;
    EXPECT_EQ(doc.GetTitleText(), "left");

    // ResetNodeOffsets clears offsets at every depth, not only on first-level nodes.
    a->Hgap = 5;
    a21->Vshift = 7;
    doc.ResetNodeOffsets();
    EXPECT_EQ(a->Hgap, 0);
    EXPECT_EQ(a21->Vshift, 0);
}

// A code held by another node is refused; once a gives it up, b may take it.
TEST_F(MapTree, CodesStayUnique)
{
    CTreeNode* a = Add(doc.RightRoot, "a");
    CTreeNode* b = Add(doc.RightRoot, "b");
    EXPECT_TRUE(doc.SetNodeCode(a, "N42"));
    EXPECT_FALSE(doc.SetNodeCode(b, "N42"));
    EXPECT_NE(b->Code, "N42");
    EXPECT_EQ(doc.FindNodeByCode("N42"), a);
    EXPECT_TRUE(doc.SetNodeCode(a, "N43"));
    EXPECT_EQ(doc.FindNodeByCode("N42"), nullptr);
    EXPECT_TRUE(doc.SetNodeCode(b, "N42"));
    ExpectConsistent(doc);
}

// NewMap removes everything but the two heads and clears the memo, digests, Modified flag and
// pools, while the head's colour and code survive.
TEST_F(MapTree, NewMapDestroysEverythingButTheRoots)
{
    BuildSampleMap(doc);
    doc.RightRoot->Memo = std::make_unique<CMemoNode>("centre memo");
    doc.RightRoot->Color = 0x123456;
    const CString rootCode = doc.RightRoot->Code;
    doc.Modified = 1;
    doc.NewMap();
    EXPECT_EQ(doc.NodeCount(), 2u);
    EXPECT_EQ(doc.RightRoot->FirstChild, nullptr);
    EXPECT_EQ(doc.RightRoot->Memo, nullptr);
    EXPECT_EQ(doc.RightRoot->Color, 0x123456u);  // kept
    EXPECT_EQ(doc.RightRoot->Code, rootCode);
    EXPECT_EQ(doc.Digest1, "");
    EXPECT_EQ(doc.MMemo, "");
    EXPECT_EQ(doc.Modified, 0);
    EXPECT_EQ(doc.ImageElements[1].InUse, 0);
    EXPECT_EQ(doc.Sounds[3].InUse, 0);
    for (const CLinkLine& line : doc.RelationLines)
        EXPECT_EQ(line.InUse, 0);
    ExpectConsistent(doc);
}

// The image type is the file's extension upper-cased; a name without an extension or an empty pick
// gives no node.
TEST_F(MapTree, PictureFromFile)
{
    const std::string folder = ScratchFolder("picture-file");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/p.png", std::ios::binary) << "PNGDATA";
    host.pickedFile = CString(folder + "/p.png");
    CImageNode* node = doc.AddImageNodeFromFile(7, 8);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ImageType, "PNG");
    EXPECT_EQ(node->Image.Bytes, "PNGDATA");
    EXPECT_EQ(doc.ImageElements[static_cast<size_t>(node->PoolSlot)].Path, host.pickedFile);
    host.pickedFile = CString(folder + "/noextension");
    EXPECT_EQ(doc.AddImageNodeFromFile(0, 0), nullptr);
    host.pickedFile = "";
    EXPECT_EQ(doc.AddImageNodeFromFile(0, 0), nullptr);
}
