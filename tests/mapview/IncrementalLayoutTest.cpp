// The layout a frame draws from is made again only from what changed: after each edit of a
// large map (texts of the same length, faces, memos, folding, inserts, deletes, moves, offsets,
// zoom, undo and redo, a new load) its boxes must equal those of a layout made from nothing,
// and frames that only scroll must keep every box. Once through the layout with a measurer
// that tells letters apart, once through the canvas's own commands in a window.
#include "LayoutSupport.h"
#include "ViewFixture.h"
#include "mapview/CanvasText.h"
#include "mapview/MapLayout.h"
#include "mapview/MapPainter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Widths that depend on the letters and the face, so a text of the same length or a face with
// a name of the same length measures differently: 'W' and 'M' are 15 pixels, other bytes 7, and
// the face "Wide" doubles them. Lines are 16 pixels high at 11 points.
class LetterFont : public TextMeasurer {
public:
    SIZE MeasureLine(const char* text, int length, const CString& face, int tenths) override
    {
        int width = 0;
        for (int i = 0; i < length; ++i)
            width += (text[i] == 'W' || text[i] == 'M') ? 15 : 7;
        if (face == "Wide")
            width *= 2;
        return SIZE{width * tenths / 110, 16 * tenths / 110};
    }
};

// The same, counting the lines it measures.
class CountingFont : public LetterFont {
public:
    int lines = 0;
    SIZE MeasureLine(const char* text, int length, const CString& face, int tenths) override
    {
        ++lines;
        return LetterFont::MeasureLine(text, length, face, tenths);
    }
};

struct Boxes {
    std::vector<std::vector<int>> Nodes;  // per tree node in tree order: title, layout words
    std::vector<int> View;                // tree tops, centre, extents
    bool operator==(const Boxes&) const = default;
};

// Every shown box of both trees, in tree order, and the numbers the view keeps.
Boxes Snapshot(const MapLayout& layout, const CMapDocument& doc)
{
    Boxes b;
    for (const CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        for (const CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root)) {
            if (!CTreeNode::IsVisible(n))
                continue;
            b.Nodes.push_back({n->Title.Text.GetLength(), n->Layout[kX], n->Layout[kY], n->Layout[kWidth],
                               n->Layout[kHeight], n->Layout[kMemoBlock]});
        }
    }
    b.View = {layout.RightTreeTop,         layout.LeftTreeTop,         layout.CentreX,
              layout.CentreY,              layout.ScrollExtent.left,   layout.ScrollExtent.top,
              layout.ScrollExtent.right,   layout.ScrollExtent.bottom, layout.MapExtent.left,
              layout.MapExtent.top,        layout.MapExtent.right,     layout.MapExtent.bottom,
              layout.ScrollOriginX,        layout.ScrollOriginY,       layout.AnyRoundNode ? 1 : 0};
    return b;
}

// Two sides of `branches` branches with 8 children of 12 leaves each (about 1,000 nodes for 5),
// every leaf titled "leaf" and a number, a memo on every seventh.
std::vector<CTreeNode*> BuildMap(CMapDocument& doc, int branches)
{
    std::vector<CTreeNode*> all;
    int n = 0;
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (int a = 0; a < branches; ++a) {
            CTreeNode* first = Add(doc, root, ("branch " + std::to_string(n++)).c_str());
            all.push_back(first);
            for (int b = 0; b < 8; ++b) {
                CTreeNode* second = Add(doc, first, ("child " + std::to_string(n++)).c_str());
                all.push_back(second);
                for (int c = 0; c < 12; ++c) {
                    CTreeNode* leaf = Add(doc, second, ("leaf " + std::to_string(n++)).c_str());
                    if (n % 7 == 0)
                        leaf->Memo = std::make_unique<CMemoNode>("memo aa");
                    all.push_back(leaf);
                }
            }
        }
    doc.MapChanged();  // memos were set on the nodes directly
    return all;
}

struct Step {
    const char* What;
    std::function<void()> Edit;
};

struct Incremental : ::testing::Test {
    std::string folder = (std::filesystem::path(::testing::TempDir()) / "incremental-layout").string();
    CMapDocument doc;
    MapLayout layout{doc};
    LetterFont font;
    SIZE client{900, 700};
    POINT scroll{0, 0};
    std::vector<CTreeNode*> nodes;

    void SetUp() override
    {
        std::filesystem::create_directories(folder);
        doc.SetDataFolder(CString(folder + "/"));
        nodes = BuildMap(doc, 5);
        doc.CommitChange(1);
    }
    void TearDown() override { doc.OnNcDestroy(); }

    // The frame's layout next to one made from nothing on the same document.
    void ExpectSameAsFresh(const char* what)
    {
        layout.Update(font, client, scroll);
        const Boxes incremental = Snapshot(layout, doc);
        MapLayout fresh(doc);
        fresh.Zoom = layout.Zoom, fresh.NodeGap = layout.NodeGap, fresh.DepthIndent = layout.DepthIndent;
        LetterFont other;
        fresh.Run(other, client, scroll);
        const Boxes full = Snapshot(fresh, doc);
        ASSERT_EQ(incremental.Nodes.size(), full.Nodes.size()) << what;
        for (size_t i = 0; i < full.Nodes.size(); ++i)
            ASSERT_EQ(incremental.Nodes[i], full.Nodes[i]) << what << ", shown node " << i;
        EXPECT_EQ(incremental.View, full.View) << what;
    }
    CTreeNode* Deep(int i) const { return nodes[static_cast<size_t>(i)]; }
};

TEST_F(Incremental, EditsOfALargeMapLayOutAsAFreshLayoutDoes)
{
    ExpectSameAsFresh("first frame");
    const std::vector<Step> steps = {
        {"a deep title of the same length, wider letters",
         [&] {
             Deep(700)->Title.Text = "WWWW 700";
             doc.NodeChanged(Deep(700));
         }},
        {"the same title again, changed twice between frames",
         [&] {
             Deep(700)->Title.Text = "MMMM 700";
             doc.NodeChanged(Deep(700));
             Deep(701)->Title.Text = "MWMW 701";
             doc.NodeChanged(Deep(701));
         }},
        {"a face with a name of the same length",
         [&] {
             Deep(300)->Font = "Wide";
             doc.NodeChanged(Deep(300));
         }},
        {"a memo's text of the same length",
         [&] {
             CTreeNode* n = Deep(13);
             if (!n->Memo)
                 n->Memo = std::make_unique<CMemoNode>("memo aa");
             n->Memo->Text = "memo WW";
             doc.NodeChanged(n);
         }},
        {"a branch folded", [&] { Deep(1)->Open = 0, doc.PlacesChanged(); }},
        {"the branch unfolded", [&] { Deep(1)->Open = 1, doc.PlacesChanged(); }},
        {"a point size", [&] { Deep(500)->Size = 160, doc.PlacesChanged(); }},
        {"a symbol shown", [&] { Deep(501)->Symbol.Shown = 1, doc.PlacesChanged(); }},
        {"a node inserted deep", [&] { doc.InsertSiblingAfter(Deep(600), "MMMMMMMMMMMM", 0, true, true); }},
        {"a branch deleted", [&] { doc.DeleteBranch(Deep(200), true); }},
        {"a branch moved to the other side", [&] { doc.MoveNodeUnder(Deep(120), doc.LeftRoot, false); }},
        {"a manual offset", [&] { Deep(400)->Vshift = 37, Deep(402)->Hgap = 25, doc.PlacesChanged(); }},
        {"the offsets reset", [&] { doc.ResetNodeOffsets(); }},
        {"zoomed in", [&] { layout.SetZoom(1); }},
        {"zoom reset", [&] { layout.SetZoom(2); }},
        {"a boundary frame", [&] { Deep(30)->Round = 1, doc.PlacesChanged(); }},
        {"committed, then undone",
         [&] {
             doc.CommitChange(0);
             doc.OnUndo();
         }},
        {"redone", [&] { doc.OnRedo(); }},
        {"the map loaded afresh",
         [&] {
             CMapDocument other;
             BuildMap(other, 3);
             other.RightRoot->FirstChild->Title.Text = "WWWWWW";
             doc.LoadMapXmlText(other.ExportMapXml());
         }},
    };
    for (const Step& step : steps) {
        // Nodes may have gone with the step before: the table names them afresh.
        nodes.clear();
        for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
            for (CTreeNode* n = root->FirstChild; n; n = CTreeNode::GetNextInSubtree(n, root))
                nodes.push_back(n);
        ASSERT_GT(nodes.size(), 701u) << step.What;
        step.Edit();
        ExpectSameAsFresh(step.What);
        // The frame after it, with nothing changed, keeps the same boxes.
        ExpectSameAsFresh(step.What);
    }
}

// Edits the document was told of node by node only (NodeChanged, no PlacesChanged): the frame
// lays out those branches alone and moves what follows them. Titles that grow and shrink in width
// and in lines, memos that come and go, folding told only through the folded node, boundary
// frames, nodes at the ends of their sibling rows, on both sides and at every depth, an ancestor
// and its descendant in one frame, a node inside a folded branch, a manual offset.
TEST_F(Incremental, NamedBranchesLaidOutAloneMatchAFreshLayout)
{
    ExpectSameAsFresh("first frame");
    auto named = [&](CTreeNode* n, auto change) {
        change(n);
        doc.NodeChanged(n);
    };
    auto title = [](const char* text) { return [text](CTreeNode* n) { n->Title.Text = text; }; };
    // The right side's first branch, its first child and that child's last leaf; the same on the left.
    auto branch = [&](bool right) { return (right ? doc.RightRoot : doc.LeftRoot)->FirstChild; };
    auto lastLeaf = [&](bool right) {
        CTreeNode* n = branch(right)->FirstChild->FirstChild;
        while (n->NextSibling)
            n = n->NextSibling;
        return n;
    };
    const std::vector<Step> steps = {
        {"a leaf wider", [&] { named(Deep(5), title("WWWWWWWWWWWWWWWWWWWW")); }},
        {"the leaf narrower", [&] { named(Deep(5), title("i")); }},
        {"a branch's head wider: its branch moves right",
         [&] { named(branch(true), title("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")); }},
        {"the branch's head narrower", [&] { named(branch(true), title("b")); }},
        {"a left branch's head wider", [&] { named(branch(false), title("MMMMMMMMMMMMMMMMMMMMMM")); }},
        {"a leaf of three lines: what follows moves down and the side is centred again",
         [&] { named(Deep(40), title("one\ntwo\nthree")); }},
        {"the leaf back to one line", [&] { named(Deep(40), title("one")); }},
        {"the last leaf of a row taller", [&] { named(lastLeaf(true), title("a\nb\nc\nd\ne\nf\ng\nh")); }},
        {"the last leaf of a left row taller", [&] { named(lastLeaf(false), title("a\nb\nc\nd\ne\nf\ng")); }},
        {"a middle node with a memo",
         [&] { named(branch(true)->FirstChild, [](CTreeNode* n) { n->Memo = std::make_unique<CMemoNode>("m\nm\nm"); }); }},
        {"the memo gone", [&] { named(branch(true)->FirstChild, [](CTreeNode* n) { n->Memo.reset(); }); }},
        {"a branch's head taller than its children",
         [&] { named(Deep(1), title("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21")); }},
        {"an ancestor and its descendant in one frame",
         [&] {
             named(Deep(1), title("short"));
             named(Deep(3), title("x\ny"));
         }},
        {"a descendant, then its ancestor",
         [&] {
             named(Deep(4), title("WWWW\nWW"));
             named(Deep(1), title("WWWWWWWWWWWWWW"));
         }},
        {"a branch folded, told through the branch alone", [&] { named(Deep(1), [](CTreeNode* n) { n->Open = 0; }); }},
        {"the branch unfolded the same way", [&] { named(Deep(1), [](CTreeNode* n) { n->Open = 1; }); }},
        {"a boundary frame", [&] { named(Deep(2), [](CTreeNode* n) { n->Round = 1; }); }},
        {"the only boundary frame gone", [&] { named(Deep(2), [](CTreeNode* n) { n->Round = 0; }); }},
        {"a node inside a folded branch, then the branch unfolded",
         [&] {
             Deep(106)->Open = 0;
             doc.PlacesChanged();
             layout.Update(font, client, scroll);
             named(Deep(108), title("WWWWWWWWWWWWWWW\nW"));
             layout.Update(font, client, scroll);
             Deep(106)->Open = 1;
             doc.PlacesChanged();
         }},
        {"a manual vertical offset told through the node", [&] { named(Deep(30), [](CTreeNode* n) { n->Vshift = 12; }); }},
        {"the offset gone", [&] { named(Deep(30), [](CTreeNode* n) { n->Vshift = 0; }); }},
        {"a gap told through the node", [&] { named(Deep(31), [](CTreeNode* n) { n->Hgap = 30; }); }},
        {"a point size told through the node", [&] { named(Deep(32), [](CTreeNode* n) { n->Size = 200; }); }},
    };
    for (const Step& step : steps) {
        nodes.clear();
        for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
            for (CTreeNode* n = root->FirstChild; n; n = CTreeNode::GetNextInSubtree(n, root))
                nodes.push_back(n);
        step.Edit();
        ExpectSameAsFresh(step.What);
        ExpectSameAsFresh(step.What);
    }
}

// Nodes added one at a time, as the insert keys add them: the document names the new node and
// says nothing else moved, and the frame lays out its branch where it joins and moves what follows
// it. At the ends of sibling rows, under a leaf, under either head, several in one frame (one
// under another, one before another, one inside a folded branch), then the window resized.
TEST_F(Incremental, AddedNodesLaidOutAloneMatchAFreshLayout)
{
    ExpectSameAsFresh("first frame");
    auto branch = [&](bool right) { return (right ? doc.RightRoot : doc.LeftRoot)->FirstChild; };
    auto lastOf = [](CTreeNode* n) {
        while (n->NextSibling)
            n = n->NextSibling;
        return n;
    };
    CTreeNode* folded = nullptr;
    const std::vector<Step> steps = {
        {"a leaf after the last leaf of a row",
         [&] { doc.InsertSiblingAfter(lastOf(branch(true)->FirstChild->FirstChild), "WWWW", 0, true, false); }},
        {"a first child of a leaf, of three lines",
         [&] { doc.InsertFirstChild(Deep(5), "a\nb\nc", 0, true, false); }},
        {"a leaf before the first leaf of a left row",
         [&] { doc.InsertSiblingBefore(branch(false)->FirstChild->FirstChild, "MMMMMMMMMMMMMMMM", 0, true, false); }},
        {"a first child of the right head", [&] { doc.InsertFirstChild(doc.RightRoot, "first", 0, true, false); }},
        {"a last child of the left head", [&] { doc.AppendChild(doc.LeftRoot, "last\nof two lines", 0, true, false); }},
        {"a node, then a child of it, in one frame",
         [&] {
             CTreeNode* added = doc.InsertSiblingAfter(Deep(40), "parent", 0, true, false);
             doc.AppendChild(added, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 0, true, false);
         }},
        {"two leaves appended to one row in one frame",
         [&] {
             doc.AppendChild(Deep(14), "one", 0, true, false);
             doc.AppendChild(Deep(14), "two\nlines", 0, true, false);
         }},
        {"a node, then one before it, in one frame",
         [&] {
             CTreeNode* added = doc.InsertSiblingAfter(Deep(60), "after", 0, true, false);
             doc.InsertSiblingBefore(added, "before", 0, true, false);
         }},
        {"a node inside a folded branch, and one beside it",
         [&] {
             folded = branch(false)->FirstChild;
             folded->Open = 0;
             doc.PlacesChanged();
             layout.Update(font, client, scroll);
             doc.AppendChild(folded->FirstChild, "hidden", 0, true, false);
             doc.InsertSiblingAfter(Deep(300), "shown", 0, true, false);
         }},
        {"the folded branch unfolded", [&] { folded->Open = 1, doc.PlacesChanged(); }},
        // Keys typed faster than frames come: a title committed, then a node inserted after it.
        {"a head's last branch retitled, then a node appended to the head, in one frame",
         [&] {
             CTreeNode* last = lastOf(doc.RightRoot->FirstChild);
             last->Title.Text = "WWWWWWWWWWWWWWWWWWWW";
             doc.NodeChanged(last);
             doc.AppendChild(doc.RightRoot, "appended\nto the head", 0, true, false);
         }},
        {"a deep title changed, then a node added beside one of its ancestors, in one frame",
         [&] {
             CTreeNode* deep = lastOf(branch(false)->FirstChild)->FirstChild;
             deep->Title.Text = "a\nb\nc\nd";
             doc.NodeChanged(deep);
             doc.InsertSiblingAfter(branch(false)->FirstChild, "beside the ancestor", 0, true, false);
         }},
        {"a node retitled wider, then a first child added to it, in one frame",
         [&] {
             Deep(33)->Title.Text = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
             doc.NodeChanged(Deep(33));
             doc.InsertFirstChild(Deep(33), "child\nof two lines", 0, true, false);
         }},
        {"a node added deep, then one appended to its head, in one frame",
         [&] {
             doc.AppendChild(Deep(20), "deep", 0, true, false);
             doc.AppendChild(doc.RightRoot, "MMMMMMMM", 0, true, false);
         }},
        {"a node added, then the window resized",
         [&] {
             doc.InsertSiblingAfter(Deep(500), "resized", 0, true, false);
             layout.Update(font, client, scroll);
             client = SIZE{870, 655};
         }},
    };
    for (const Step& step : steps) {
        nodes.clear();
        for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
            for (CTreeNode* n = root->FirstChild; n; n = CTreeNode::GetNextInSubtree(n, root))
                nodes.push_back(n);
        const std::uint64_t places = doc.PlacesStamp();
        step.Edit();
        if (std::string_view(step.What).find("fold") == std::string_view::npos) {
            EXPECT_EQ(doc.PlacesStamp(), places) << step.What << ": the document said more than the new nodes moved";
        }
        ExpectSameAsFresh(step.What);
        ExpectSameAsFresh(step.What);
    }
}

// A whole layout after nodes were added and laid out alone takes every node, the new ones too.
TEST_F(Incremental, AWholeLayoutAfterAddedNodesMatchesAFreshLayout)
{
    ExpectSameAsFresh("first frame");
    doc.InsertSiblingAfter(Deep(200), "added", 0, true, false);
    ExpectSameAsFresh("added");
    Deep(300)->Size = 150;
    doc.PlacesChanged();
    ExpectSameAsFresh("a size changed");
    client = SIZE{880, 690};
    ExpectSameAsFresh("resized");
}

// Many edits in a row, each told through its node, some in the same frame, with a whole layout
// now and then (a node inserted or deleted): every frame equals a fresh layout, scrolled or not.
TEST_F(Incremental, RunsOfNamedEditsMatchAFreshLayout)
{
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const char* titles[] = {"i", "WWWWWWWWWWWW", "two\nlines", "a\nb\nc\nd", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", ""};
    ExpectSameAsFresh("first frame");
    for (int round = 0; round < 120; ++round) {
        nodes.clear();
        for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
            for (CTreeNode* n = root->FirstChild; n; n = CTreeNode::GetNextInSubtree(n, root))
                nodes.push_back(n);
        const int edits = 1 + static_cast<int>(next(3));
        for (int e = 0; e < edits; ++e) {
            CTreeNode* n = nodes[next(static_cast<std::uint32_t>(nodes.size()))];
            switch (next(8)) {
            case 0: n->Memo ? n->Memo.reset() : void(n->Memo = std::make_unique<CMemoNode>("memo\nWW")); break;
            case 1: n->Open = n->Open ? 0 : 1; break;
            case 2: n->Round = n->Round ? 0 : 1; break;
            default: n->Title.Text = titles[next(6)]; break;
            }
            doc.NodeChanged(n);
        }
        if (round % 17 == 5)
            doc.InsertSiblingAfter(nodes[next(static_cast<std::uint32_t>(nodes.size()))], "WW\nWW", 0, true, true);
        if (round % 23 == 11)
            doc.DeleteBranch(nodes[next(static_cast<std::uint32_t>(nodes.size()))], true);
        if (round % 5 == 0)
            scroll = POINT{static_cast<LONG>(next(400)) - 200, static_cast<LONG>(next(3000)) - 1000};
        const std::string what = "round " + std::to_string(round);
        ExpectSameAsFresh(what.c_str());
        if (HasFatalFailure())
            return;
    }
}

TEST_F(Incremental, ScrollingKeepsThePlacesAndTakesTheNewOrigin)
{
    layout.Update(font, client, scroll);
    const Boxes before = Snapshot(layout, doc);
    for (POINT to : {POINT{0, 400}, POINT{-300, 2000}, POINT{0, 0}}) {
        scroll = to;
        layout.Update(font, client, scroll);
        Boxes now = Snapshot(layout, doc);
        EXPECT_EQ(now.Nodes, before.Nodes);
        EXPECT_EQ(layout.ScrollOriginX, -to.x);
        EXPECT_EQ(layout.ScrollOriginY, -to.y);
        ExpectSameAsFresh("scrolled");
    }
    // A new client size places the map again around the new centre.
    client = SIZE{600, 500};
    ExpectSameAsFresh("resized");
    EXPECT_NE(Snapshot(layout, doc).Nodes, before.Nodes);
}

// Another client size (a scroll bar shown or hidden, the window resized) moves the nodes to
// where a layout made for that size places them: one dimension or both, growing and shrinking,
// odd and even (the sides are centred with rounding), with a memo on the central topic, scrolled;
// after an edit, the edit's layout is made for the new size.
TEST_F(Incremental, AnotherClientSizePlacesAsAFreshLayoutForIt)
{
    doc.RightRoot->Memo = std::make_unique<CMemoNode>("centre memo");
    doc.MapChanged();
    ExpectSameAsFresh("first frame");
    const std::vector<std::pair<SIZE, POINT>> frames = {
        {SIZE{883, 700}, POINT{0, 0}},    {SIZE{883, 683}, POINT{0, 0}},     {SIZE{884, 682}, POINT{0, 300}},
        {SIZE{301, 97}, POINT{-50, 900}}, {SIZE{2501, 3001}, POINT{0, 0}},  {SIZE{900, 700}, POINT{0, 0}},
    };
    for (const auto& [size, at] : frames) {
        client = size, scroll = at;
        ExpectSameAsFresh(("moved to " + std::to_string(size.cx) + " x " + std::to_string(size.cy)).c_str());
    }
    Deep(40)->Title.Text = "one\ntwo\nthree";
    doc.NodeChanged(Deep(40));
    client = SIZE{700, 651};
    ExpectSameAsFresh("a title edited, then another size");
}

TEST_F(Incremental, UnchangedFramesSkipTheMeasuringAndNamedNodesAreMeasuredAgain)
{
    // A frame with nothing changed measures nothing, a frame after one named title measures that
    // title only.
    CountingFont counting;
    layout.Update(counting, client, scroll);
    EXPECT_GT(counting.lines, 1000);
    counting.lines = 0;
    layout.Update(counting, client, POINT{0, 300});
    EXPECT_EQ(counting.lines, 0);
    int at = 650;
    while (Deep(at)->Memo)
        ++at;
    CTreeNode* plain = Deep(at);
    plain->Title.Text = "WWW";
    doc.NodeChanged(plain);
    layout.Update(counting, client, POINT{0, 300});
    EXPECT_EQ(counting.lines, 1);
    // Run checks every node's texts whatever the document says, and measures none that match.
    counting.lines = 0;
    layout.Run(counting, client, POINT{0, 300});
    EXPECT_EQ(counting.lines, 0);
}

// The texts a layout keeps to check against sit in one store for all nodes; the room of deleted
// nodes is given back once it outweighs what is kept, and the texts kept must come through that
// whole: a layout that checks every text then measures none that match and each one that changed.
TEST_F(Incremental, KeptTextsOutlastTheirStoreBeingPacked)
{
    CountingFont counting;
    // The layout forgets destroyed nodes, as the canvas has it do.
    struct Forgetting : CMapDocument::ViewlessHost {
        MapLayout* Layout = nullptr;
        void OnNodeDestroyed(CBasicNode* node) override { Layout->ForgetNode(node); }
    } host;
    host.Layout = &layout;
    doc.SetHost(&host);
    int i = 0;
    for (CTreeNode* node : nodes)
        node->Title.Text = CString(std::string(2000, i % 2 ? 'a' : 'b') + std::to_string(i)), ++i;
    doc.MapChanged();
    layout.Update(counting, client, scroll);
    // Seven of the ten branches go: about 1.4 MB of 2 MB of texts is left behind.
    std::vector<CTreeNode*> branches;
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (CTreeNode* b = root->FirstChild; b; b = b->NextSibling)
            branches.push_back(b);
    for (size_t b = 0; b < 7; ++b)
        doc.DeleteBranch(branches[b], false);
    layout.Update(counting, client, scroll);
    counting.lines = 0;
    layout.Run(counting, client, scroll);
    EXPECT_EQ(counting.lines, 0);
    CTreeNode* changed = branches[8]->FirstChild->FirstChild;
    std::string title = changed->Title.Text.str();
    title[1000] = 'W';
    changed->Title.Text = CString(title);
    layout.Run(counting, client, scroll);
    EXPECT_EQ(counting.lines, 1);
    ExpectSameAsFresh("a long title changed in its middle");
    doc.SetHost(nullptr);
}

// Through the canvas: commands, then a frame, then the same layout checked against every node's
// texts with a measurer over the same fonts. Equal boxes mean no frame drew from a stale layout.
TEST(IncrementalCanvas, CommandsLeaveNoStaleBoxes)
{
    ViewFixture f(false);
    CMapDocument& doc = f.Doc();
    BuildMap(doc, 3);
    doc.CommitChange(1);
    PaintBuffer measuring(16, 16);
    DcTextMeasurer measurer(measuring.Dc());
    auto frame = [&] {
        InvalidateRect(f.hwnd, nullptr, TRUE);
        UpdateWindow(f.hwnd);
    };
    auto check = [&](const char* what) {
        frame();
        const Boxes drawn = Snapshot(f.canvas->Layout(), doc);
        // The client size the frame was drawn for (scroll bars shown after it may change it).
        MapLayout& layout = f.canvas->Layout();
        layout.Run(measurer, layout.Client, POINT{-layout.ScrollOriginX, -layout.ScrollOriginY});
        const Boxes checked = Snapshot(f.canvas->Layout(), doc);
        ASSERT_EQ(drawn.Nodes.size(), checked.Nodes.size()) << what;
        for (size_t i = 0; i < drawn.Nodes.size(); ++i)
            ASSERT_EQ(drawn.Nodes[i], checked.Nodes[i]) << what << ", shown node " << i;
    };
    auto deep = [&](int skip) {
        CTreeNode* n = doc.RightRoot->FirstChild;
        for (int i = 0; i < skip; ++i)
            n = CTreeNode::GetNextInSubtree(n, doc.RightRoot);
        return n;
    };
    check("first frame");
    f.canvas->SelectNode(deep(40));
    f.canvas->RetitleSelection("iiii");
    check("a deep title, narrow letters");
    f.canvas->RetitleSelection("WWWW");
    check("the same title, wide letters of the same count");
    f.canvas->SetSelectedNodeText("MMMMMMMM");
    check("the title set from outside");
    f.canvas->SetNodeFont(Gbk("黑体"), false);
    check("a face");
    f.canvas->SetNodeFont(Gbk("宋体"), true);
    check("a face for the branch");
    f.canvas->ToggleMemo();
    check("a memo added");
    f.canvas->SelectNode(deep(1));
    f.canvas->SetExpanded(0);
    check("a branch folded");
    f.canvas->SetExpanded(1);
    check("the branch unfolded");
    f.canvas->InsertNode(0);
    check("a child inserted");
    f.canvas->DeleteSelection();
    check("the child deleted");
    f.canvas->CommitChange();
    doc.OnUndo();
    f.canvas->Invalidate();
    check("undone");
    f.canvas->OnScroll(SB_VERT, SB_PAGEDOWN, 0);
    check("scrolled");
    // Panning with the mouse scrolls and moves no node: the frames keep the layout.
    const POINT before = f.canvas->ScrollPosition();
    f.canvas->OnLButtonDown(POINT{3, 3});
    ASSERT_EQ(f.canvas->DragMode(), 3);
    const std::uint64_t stamp = doc.LayoutStamp();
    f.canvas->OnMouseMove(POINT{23, 63});
    f.canvas->OnLButtonUp(POINT{23, 63});
    EXPECT_NE(f.canvas->ScrollPosition().y, before.y);
    EXPECT_EQ(doc.LayoutStamp(), stamp);
    check("panned");
    // A new map forgets every measure the view kept, the heads' too; the map read into it next
    // is measured afresh.
    CMapDocument other;
    BuildMap(other, 2);
    other.RightRoot->Title.Text = "WWWWWWWW";
    doc.NewMap();
    check("a new map");
    doc.LoadMapXmlText(other.ExportMapXml());
    f.canvas->Invalidate();
    check("another map read into the new one");
}

// The insert keys add a node that the frame lays out with what it moves alone: the document is
// told of the new node only (a new parent moves a branch a level down: that one says the places
// changed). Each frame's boxes equal a layout made from every node's texts.
TEST(IncrementalCanvas, InsertKeysLayOutTheNewNodeAlone)
{
    ViewFixture f(false);
    CMapDocument& doc = f.Doc();
    BuildMap(doc, 3);
    doc.CommitChange(1);
    PaintBuffer measuring(16, 16);
    DcTextMeasurer measurer(measuring.Dc());
    auto deep = [&](int skip) {
        CTreeNode* n = doc.LeftRoot->FirstChild;
        for (int i = 0; i < skip; ++i)
            n = CTreeNode::GetNextInSubtree(n, doc.LeftRoot);
        return n;
    };
    struct Case {
        const char* what;
        UINT key;
        UINT mods;
        bool placesChanged;
    };
    const Case cases[] = {
        {"Insert: a first child", VK_INSERT, 0, false},
        {"Return: a sibling after", VK_RETURN, 0, false},
        {"Shift+Return: a sibling before", VK_RETURN, headless::kShift, false},
        {"Shift+Insert: a new parent", VK_INSERT, headless::kShift, true},
    };
    for (const Case& c : cases) {
        f.canvas->SelectNode(deep(20));
        f.backend.RunUntilIdle();
        const size_t nodes = doc.NodeCount();
        const std::uint64_t places = doc.PlacesStamp();
        f.Key(c.key, c.mods);
        ASSERT_EQ(doc.NodeCount(), nodes + 1) << c.what;
        EXPECT_EQ(doc.PlacesStamp() != places, c.placesChanged) << c.what;
        const Boxes drawn = Snapshot(f.canvas->Layout(), doc);
        MapLayout& layout = f.canvas->Layout();
        layout.Run(measurer, layout.Client, POINT{-layout.ScrollOriginX, -layout.ScrollOriginY});
        const Boxes checked = Snapshot(layout, doc);
        ASSERT_EQ(drawn.Nodes.size(), checked.Nodes.size()) << c.what;
        for (size_t i = 0; i < drawn.Nodes.size(); ++i)
            ASSERT_EQ(drawn.Nodes[i], checked.Nodes[i]) << c.what << ", shown node " << i;
    }
}

} // namespace
