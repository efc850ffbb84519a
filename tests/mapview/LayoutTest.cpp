// Layout of small maps with the pinned test font: exact positions on both sides, folding, the
// manual offsets, zoom steps, scroll ranges, scrolling a node into view and hit testing.
#include "LayoutSupport.h"
#include "mapview/MapLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Box {
    std::string Title;
    int X, Y, Width, Height;
};

struct Map {
    CMapDocument doc;
    MapLayout layout{doc};
    FixedTestFont font;
    CTreeNode* A = nullptr;
    CTreeNode* B = nullptr;
    CTreeNode* A1 = nullptr;
    CTreeNode* A2 = nullptr;
    CTreeNode* C = nullptr;

    // Right: A (A1, A2) and B; left: C "abcd". Centre "Centre".
    Map()
    {
        NameCentre(doc, "Centre");
        A = Add(doc, doc.RightRoot, "ab");
        B = Add(doc, doc.RightRoot, "abc");
        A1 = Add(doc, A, "x");
        A2 = Add(doc, A, "y");
        C = Add(doc, doc.LeftRoot, "abcd");
    }
    void Run(POINT scroll = POINT{0, 0}) { layout.Run(font, SIZE{800, 600}, scroll); }
    static Box Of(const CTreeNode* n)
    {
        return Box{n->Title.Text.GetString(), n->Layout[kX], n->Layout[kY], n->Layout[kWidth], n->Layout[kHeight]};
    }
    void Expect(const std::vector<std::pair<const CTreeNode*, Box>>& rows)
    {
        for (const auto& [node, want] : rows) {
            const Box got = Of(node);
            EXPECT_EQ(got.X, want.X) << want.Title;
            EXPECT_EQ(got.Y, want.Y) << want.Title;
            EXPECT_EQ(got.Width, want.Width) << want.Title;
            EXPECT_EQ(got.Height, want.Height) << want.Title;
        }
    }
};

TEST(MapLayout, BothSidesAroundTheCentralTopic)
{
    Map m;
    m.Run();
    // Right: A spans its children (66 high) and sits 19 down; the centre is 102 x 56.
    EXPECT_EQ(m.layout.RightTreeTop, 243);
    EXPECT_EQ(m.layout.LeftTreeTop, 267);
    EXPECT_EQ(m.layout.CentreX, 349);
    EXPECT_EQ(m.layout.CentreY, 272);
    m.Expect({
        {m.doc.RightRoot, {"centre", 349, 272, 102, 56}},
        {m.A, {"A", 491, 262, 34, 28}},
        {m.A1, {"A1", 565, 243, 27, 28}},
        {m.A2, {"A2", 565, 281, 27, 28}},
        {m.B, {"B", 491, 319, 41, 28}},
        // Left: ends DepthIndent left of the topic's left edge.
        {m.C, {"C", 261, 267, 48, 28}},
        {m.doc.LeftRoot, {"left centre", 349, 272, 102, 56}},
    });
}

TEST(MapLayout, AFoldedParentTakesTheRoomOfALeaf)
{
    Map m;
    m.A->Open = 0;
    m.Run();
    // Two leaves under the root span 66 < 56 + 2 * 10: the root does not centre, the tree starts at 262.
    EXPECT_EQ(m.layout.RightTreeTop, 262);
    m.Expect({{m.A, {"A", 491, 262, 34, 28}}, {m.B, {"B", 491, 300, 41, 28}}});
}

TEST(MapLayout, ManualOffsets)
{
    struct Case {
        const char* name;
        int hgapC, vshiftA1, vshiftA2;
        int cX, a1Y, a2Y, aY, bY;
    };
    const Case cases[] = {
        {"none", 0, 0, 0, 261, 243, 281, 262, 319},
        // Hgap on the left moves the node (and its branch) right.
        {"left Hgap 15", 15, 0, 0, 276, 243, 281, 262, 319},
        // Down: the node, its following siblings and its ancestors' following siblings.
        {"A1 down 20", 0, 20, 0, 261, 263, 301, 262, 339},
        // Up: the node and its preceding siblings; B and A stay.
        {"A2 up 20", 0, 0, -20, 261, 223, 261, 262, 319},
    };
    for (const Case& c : cases) {
        Map m;
        m.C->Hgap = c.hgapC;
        m.A1->Vshift = c.vshiftA1;
        m.A2->Vshift = c.vshiftA2;
        m.Run();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.C->Layout[kX], c.cX);
        EXPECT_EQ(m.A1->Layout[kY], c.a1Y);
        EXPECT_EQ(m.A2->Layout[kY], c.a2Y);
        EXPECT_EQ(m.A->Layout[kY], c.aY);
        EXPECT_EQ(m.B->Layout[kY], c.bY);
    }
}

TEST(MapLayout, OffsetsFromFilesDoNotOverflow)
{
    Map m;
    m.A->Hgap = 2000000000;
    m.A1->Vshift = 2000000000;
    m.C->Hgap = -2000000000;
    m.Run();
    EXPECT_GT(m.A1->Layout[kX], m.A->Layout[kX]);
    EXPECT_GT(m.B->Layout[kY], m.A->Layout[kY]);
    EXPECT_GT(m.layout.ScrollExtent.bottom, 0);
}

TEST(MapLayout, ZoomSteps)
{
    struct Case {
        int from, mode, zoom, gap, indent;
        bool changed;
    };
    const Case cases[] = {
        {300, 1, 320, 32, 128, true}, {320, 1, 320, 32, 128, false}, {60, 0, 40, 4, 16, true},
        {40, 0, 40, 4, 16, false},    {120, 2, 100, 10, 40, true},   {120, 5, 120, 12, 48, false},
    };
    for (const Case& c : cases) {
        CMapDocument doc;
        MapLayout layout(doc);
        layout.Zoom = c.from;
        layout.NodeGap = c.from * 10 / 100;
        layout.DepthIndent = c.from * 40 / 100;
        EXPECT_EQ(layout.SetZoom(c.mode), c.changed) << c.from << " mode " << c.mode;
        EXPECT_EQ(layout.Zoom, c.zoom);
        EXPECT_EQ(layout.NodeGap, c.gap);
        EXPECT_EQ(layout.DepthIndent, c.indent);
    }
}

TEST(MapLayout, ZoomScalesFontsAndSpacingButNotPadding)
{
    CMapDocument doc;
    NameCentre(doc, "Centre");
    CTreeNode* a = Add(doc, doc.RightRoot, "ab");
    CTreeNode* b = Add(doc, doc.RightRoot, "abc");
    MapLayout layout(doc);
    FixedTestFont font;
    layout.SetZoom(1);  // 120: 13.2 points, gap 12, indent 48
    layout.Run(font, SIZE{800, 600});
    EXPECT_EQ(layout.CentreX, 345);
    EXPECT_EQ(layout.CentreY, 271);
    EXPECT_EQ(a->Layout[kX], 503);
    EXPECT_EQ(a->Layout[kY], 257);
    EXPECT_EQ(a->Layout[kWidth], 36);
    EXPECT_EQ(a->Layout[kHeight], 31);
    EXPECT_EQ(b->Layout[kY], 300);
}

TEST(MapLayout, MemoBlockSitsAboveTheBody)
{
    CMapDocument doc;
    NameCentre(doc, "Centre");
    CTreeNode* a = Add(doc, doc.RightRoot, "ab");
    a->Memo = std::make_unique<CMemoNode>(CString("m\n"));  // two lines: "m" and an empty one
    MapLayout layout(doc);
    FixedTestFont font;
    layout.Run(font, SIZE{800, 600});
    EXPECT_EQ(a->Layout[kMemoBlock], 32 + 10);
    EXPECT_EQ(a->Layout[kHeight], 28 + 32 + 10);
}

// A memo wider than its title widens the node, so the children's column starts behind the bubble;
// the central topic's memo lies above the topic, whose body stays at the centre.
TEST(MapLayout, MemosTakeTheirWidthAndTheCentralMemoSitsAboveTheTopic)
{
    CMapDocument doc;
    NameCentre(doc, "Centre");
    CTreeNode* a = Add(doc, doc.RightRoot, "ab");
    CTreeNode* child = Add(doc, a, "c");
    a->Memo = std::make_unique<CMemoNode>(CString("a memo much wider than the title"));
    doc.RightRoot->Memo = std::make_unique<CMemoNode>(CString("centre memo"));
    MapLayout layout(doc);
    FixedTestFont font;
    layout.Run(font, SIZE{800, 600});
    EXPECT_GE(a->Layout[kWidth], 7 * 32 + 8);
    EXPECT_GE(child->Layout[kX], a->Layout[kX] + a->Layout[kWidth]);
    const CTreeNode* root = doc.RightRoot;
    EXPECT_GT(root->Layout[kMemoBlock], 0);
    EXPECT_EQ(root->Layout[kY] + root->Layout[kMemoBlock], layout.CentreY);
    EXPECT_EQ(layout.GetCentreHeight(), root->Layout[kHeight] - root->Layout[kMemoBlock]);
}

TEST(MapLayout, ScrollRangesFollowTheExtents)
{
    Map m;
    m.A->Open = 0;
    m.Run();
    EXPECT_EQ(m.layout.MapExtent, CRect(261, 262, 532, 328));
    const ScrollRange v = m.layout.VerticalRange();
    EXPECT_TRUE(v.Visible);
    EXPECT_EQ(v.Min, -300);
    EXPECT_EQ(v.Max, 900);
    EXPECT_EQ(v.Page, 600);
    // 271 wide in 800 leaves less than 600 to spare.
    const ScrollRange h = m.layout.HorizontalRange();
    EXPECT_TRUE(h.Visible);
    EXPECT_EQ(h.Min, -300);
    EXPECT_EQ(h.Max, 1100);

    // The bare centre (102 wide) fits with 600 to spare: that bar is hidden.
    CMapDocument bare;
    NameCentre(bare, "Centre");
    MapLayout layout(bare);
    FixedTestFont font;
    layout.Run(font, SIZE{800, 600});
    EXPECT_FALSE(layout.HorizontalRange().Visible);
    EXPECT_TRUE(layout.VerticalRange().Visible);
}

TEST(MapLayout, EnsureVisibleScrollsWithAMargin)
{
    Map m;
    m.A->Open = 0;
    // B's right edge (532) lands 10 pixels right of the 800-pixel client.
    m.Run(POINT{-278, 0});
    EXPECT_EQ(m.layout.EnsureVisiblePosition(m.B, POINT{-278, 0}).x, -238);
    // Above the window: the top goes 30 pixels below the client's top.
    m.Run(POINT{0, 300});
    EXPECT_EQ(m.layout.EnsureVisiblePosition(m.A, POINT{0, 300}).y, 262 - 30);
    // Inside: nothing moves; no node: nothing moves.
    m.Run();
    EXPECT_EQ(m.layout.EnsureVisiblePosition(m.A, POINT{0, 0}).x, 0);
    EXPECT_EQ(m.layout.EnsureVisiblePosition(nullptr, POINT{5, 6}).y, 6);
}

TEST(MapLayout, OffscreenEdges)
{
    Map m;
    m.Run(POINT{0, 0});
    EXPECT_EQ(m.layout.GetOffscreenEdge(RECT{801, 0, 900, 10}), 1);
    EXPECT_EQ(m.layout.GetOffscreenEdge(RECT{0, 601, 10, 700}), 2);
    EXPECT_EQ(m.layout.GetOffscreenEdge(RECT{-50, 0, -1, 10}), 3);
    EXPECT_EQ(m.layout.GetOffscreenEdge(RECT{0, -50, 10, -1}), 4);
    EXPECT_EQ(m.layout.GetOffscreenEdge(RECT{10, 10, 20, 20}), 0);
    m.layout.RenderWholeMap = 1;
    EXPECT_EQ(m.layout.GetOffscreenEdge(RECT{801, 0, 900, 10}), 0);
}

TEST(MapLayout, BranchReachLeavesFoldedChildrenOut)
{
    Map m;
    m.Run();
    m.layout.MeasureBranchWidth(m.A, m.A, 0);
    // A (34), then A1 at indent 40 + A's width 34 + its own 27.
    EXPECT_EQ(m.layout.RightReach, 40 + 34 + 27);
    m.layout.RightReach = 0;
    m.A->Open = 0;
    m.layout.MeasureBranchWidth(m.A, m.A, 0);
    EXPECT_EQ(m.layout.RightReach, 34);
}

TEST(MapLayout, HitMapsFindTheTopmostRecordAndForgetNodes)
{
    Map m;
    m.Run(POINT{0, 100});
    m.layout.RightHitMap.Add(HitRecord{m.A, 491, 262, 34, 28});
    m.layout.RightHitMap.Add(HitRecord{m.B, 491, 319, 41, 28});
    // Client point = map point + origin (scrolled 100 down).
    EXPECT_EQ(m.layout.HitTest(POINT{500, 170}), m.A);
    EXPECT_EQ(m.layout.HitTest(POINT{532, 247}), m.B);
    EXPECT_EQ(m.layout.HitTest(POINT{500, 200}), nullptr);
    m.layout.HoverNode = m.A;
    m.layout.ForgetNode(m.A);
    EXPECT_EQ(m.layout.HitTest(POINT{500, 170}), nullptr);
    EXPECT_EQ(m.layout.HoverNode, nullptr);
    EXPECT_EQ(m.layout.HitTest(POINT{532, 247}), m.B);
}

} // namespace
