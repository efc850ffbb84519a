// The mouse layer: every drag mode as injected mouse sequences through the headless back end (the
// same translation as real input), with the tree, the offsets, the relation lines, the undo depth
// and the scroll positions checked afterwards.
#include "ViewFixture.h"

#include "mapview/CanvasText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using window::input::Button;

// Builds on ViewFixture and adds gesture helpers. Hit records and node layouts hold map
// coordinates, so every helper that aims the pointer adds the scroll origin to turn a map point
// into the client point the backend injects.
struct MouseFixture : ViewFixture {
    explicit MouseFixture(SIZE size = SIZE{900, 600}) : ViewFixture(true, nullptr, size) {}

    // Looks in the right-side hit map first, then the left. The result is null for a node that the
    // last paint did not record, such as a child of a folded branch.
    const HitRecord* Hit(const CTreeNode* n)
    {
        const HitRecord* r = canvas->Layout().RightHitMap.Find(n);
        return r ? r : canvas->Layout().LeftHitMap.Find(n);
    }
    // Client point = map point + origin. With the origin at (0, -100), map y 270 lies at client y
    // 170.
    POINT Origin() { return POINT{canvas->Layout().ScrollOriginX, canvas->Layout().ScrollOriginY}; }
    // A client point relative to a node's drawn body: fx, fy are fractions of its width and height.
    POINT At(const std::string& title, double fx = 0.5, double fy = 0.5, int dx = 0, int dy = 0)
    {
        // A missing title or an undrawn node fails the check but still returns (0, 0), so the test
        // runs on and reports its other failures as well.
        const HitRecord* r = Hit(FindTitle(Doc(), title));
        EXPECT_NE(r, nullptr) << title;
        if (!r)
            return POINT{0, 0};
        // fy scales TextHeight rather than the full height, so fy = 1 is the bottom of the text
        // body. The cast truncates: a 27-wide body at fx 0.5 gives 13, so the point is X + 13.
        return POINT{r->X + static_cast<LONG>(r->Width * fx) + dx + Origin().x,
                     r->Y + static_cast<LONG>(r->TextHeight * fy) + dy + Origin().y};
    }
    // One gesture: the pointer comes to `from`, presses, moves along `path`, and releases at the last point.
    void Drag(POINT from, const std::vector<POINT>& path, UINT mods = 0)
    {
        // The pointer arrives first, and the queue is drained, so the canvas picks its hover mode
        // (spacing, insertion, link) before the press. The spacing and insertion tests rely on
        // this.
        backend.MouseMove(hwnd, from);
        backend.RunUntilIdle();
        // Modifiers go down before the press so the press sees them. They come up after the
        // release, in reverse order.
        if (mods & headless::kControl)
            backend.KeyDown(VK_CONTROL);
        if (mods & headless::kShift)
            backend.KeyDown(VK_SHIFT);
        backend.MouseDown(hwnd, from);
        backend.RunUntilIdle();
        // With an empty path the release lands on the press point, so Drag(p, {}) is a plain
        // click.
        POINT last = from;
        for (POINT p : path) {
            backend.MouseMove(hwnd, p);
            backend.RunUntilIdle();
            last = p;
        }
        backend.MouseUp(hwnd, last);
        if (mods & headless::kShift)
            backend.KeyUp(VK_SHIFT);
        if (mods & headless::kControl)
            backend.KeyUp(VK_CONTROL);
        backend.RunUntilIdle();
        backend.AdvanceClock(1000);  // the next press is no double click
    }
    void Hover(POINT p)
    {
        backend.MouseMove(hwnd, p);
        backend.RunUntilIdle();
    }
    // The second click follows with no clock advance, so the pair counts as a double click. The
    // advance at the end keeps the next gesture from pairing with it.
    void DoubleClick(POINT p, UINT mods = 0)
    {
        backend.Click(hwnd, p, Button::Left, mods);
        backend.Click(hwnd, p, Button::Left, mods);
        backend.RunUntilIdle();
        backend.AdvanceClock(1000);
    }
    // RelationLines is a table of slots that TakeLineSlot hands out, so only slots marked InUse
    // count as lines.
    int LinesInUse()
    {
        int n = 0;
        for (const CLinkLine& l : Doc().RelationLines)
            n += l.InUse ? 1 : 0;
        return n;
    }
    // Returns the in-use slot with the highest index, or null when no slot is in use.
    const CLinkLine* LastLine()
    {
        const CLinkLine* found = nullptr;
        for (const CLinkLine& l : Doc().RelationLines)
            if (l.InUse)
                found = &l;
        return found;
    }
    // AddFloatNode takes positions relative to the central topic. The client point loses the
    // origin to become a map point, then loses CentreX/CentreY. The repaint gives the new node a
    // layout, which FreeCentre reads.
    CFloatNode* AddFree(const std::string& title, POINT client)
    {
        CFloatNode* f = Doc().AddFloatNode(client.x - Origin().x - canvas->Layout().CentreX,
                                           client.y - Origin().y - canvas->Layout().CentreY, Gbk(title), 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        backend.RunUntilIdle();
        return f;
    }
    // The centre of the free node's laid-out box, in client coordinates.
    POINT FreeCentre(const CFloatNode* f)
    {
        return POINT{f->Layout[kX] + f->Layout[kWidth] / 2 + Origin().x, f->Layout[kY] + f->Layout[kHeight] / 2 + Origin().y};
    }
};

const char* kStart = "R:C[a[a1,a2],b] L:C[c[c1],d]";

// ---- node drag and drop (mode 6) ---------------------------------------------------------------------------

struct DropCase {
    const char* name;
    const char* dragged;
    const char* target;  // "" drops on empty canvas, "far" far outside the window
    const char* shape;
    // The expected growth of the undo depth. Zero means the gesture left no undo step.
    int commits;
};

TEST(MapMouse, NodeDragAndDropTable)
{
    const DropCase cases[] = {
        {"onto a sibling", "b", "a", "R:C[a[a1,a2,b]] L:C[c[c1],d]", 1},
        {"onto its own child", "a", "a1", kStart, 0},
        {"onto itself (a plain click)", "a", "a", kStart, 0},
        {"across to the other side", "c1", "b", "R:C[a[a1,a2],b[c1]] L:C[c,d]", 1},
        {"onto the central topic", "a1", "<L>", "R:C[a[a2],b] L:C[c[c1],d,a1]", 1},
        {"onto empty canvas", "b", "", kStart, 0},
        {"far outside the window", "b", "far", kStart, 0},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        const int depth = f.Depth();
        const POINT from = f.At(c.dragged);
        // The default release point serves the "" target, empty canvas. "far" releases well
        // outside the window.
        POINT to{20, 580};
        if (std::string(c.target) == "far")
            to = POINT{5000, -3000};
        else if (std::string(c.target) == "<L>")
            to = f.At(c.target, 0.2);  // the left half of the central topic
        else if (*c.target)
            to = f.At(c.target);
        // The short first step starts the gesture a few pixels from the press before the pointer
        // reaches the target.
        f.Drag(from, {POINT{from.x + 5, from.y + 5}, to});
        EXPECT_EQ(Shape(f.Doc()), c.shape);
        EXPECT_EQ(f.Depth() - depth, c.commits);
        EXPECT_EQ(f.canvas->DragMode(), 0);
        EXPECT_EQ(f.canvas->Layout().DropTargetNode, nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
        // Moving c1 from the left side to the right gives it Direct 1, the value the tests below
        // read as "on the right".
        if (std::string(c.dragged) == "c1" && c.commits) {
            EXPECT_EQ(FindTitle(f.Doc(), "c1")->Direct, 1);
        }
    }
}

// With PropagateFormat on, dropping c onto a copies a's Border and Edge to c and to its child c1.
TEST(MapMouse, DropCarriesTheNewParentsColoursWhenPropagating)
{
    MouseFixture f;
    f.canvas->PropagateFormat = true;
    CTreeNode* a = FindTitle(f.Doc(), "a");
    a->Border = RGB(10, 20, 30);
    a->Edge = RGB(40, 50, 60);
    f.Drag(f.At("c"), {f.At("a")});
    for (const char* t : {"c", "c1"}) {
        EXPECT_EQ(FindTitle(f.Doc(), t)->Border, RGB(10, 20, 30)) << t;
        EXPECT_EQ(FindTitle(f.Doc(), t)->Edge, RGB(40, 50, 60)) << t;
    }
}

TEST(MapMouse, DropTargetIsHighlightedWhileDragging)
{
    MouseFixture f;
    const POINT from = f.At("b"), over = f.At("a1");
    f.Hover(from);
    f.backend.MouseDown(f.hwnd, from);
    f.backend.RunUntilIdle();
    // A first move away from the press enters drag mode 6 before the pointer reaches a1.
    f.Hover(POINT{from.x + 10, from.y + 10});
    f.Hover(over);
    EXPECT_EQ(f.canvas->DragMode(), 6);
    EXPECT_EQ(f.canvas->Layout().DropTargetNode, FindTitle(f.Doc(), "a1"));
    const POINT inside = f.At("a1", 0.1, 0.2);
    std::unique_ptr<PaintBuffer> shot;
    EXPECT_TRUE(headless::SaveWindowPng(f.hwnd, TestOut("mapview-drag-drop-target.png")));
    HDC dc = GetDC(f.hwnd);
    EXPECT_EQ(GetPixel(dc, inside.x, inside.y) & 0xFFFFFF, 0xDEFFFFu);
    ReleaseDC(f.hwnd, dc);
    f.backend.MouseUp(f.hwnd, over);
    f.backend.RunUntilIdle();
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1[b],a2]] L:C[c[c1],d]");
    // Dropped: the target is drawn as any other node again.
    const POINT after = f.At("a1", 0.1, 0.2);
    dc = GetDC(f.hwnd);
    EXPECT_EQ(GetPixel(dc, after.x, after.y) & 0xFFFFFF, 0xFFFFFFu);
    ReleaseDC(f.hwnd, dc);
}

TEST(MapMouse, DragPastTheWindowEdgeScrollsTheView)
{
    // The window is only 300 x 220, so y 400 and beyond lie well below its client area.
    MouseFixture f(SIZE{300, 220});
    const POINT before = f.canvas->ScrollPosition();
    const POINT from = f.At("a");
    f.Hover(from);
    f.backend.MouseDown(f.hwnd, from);
    f.backend.RunUntilIdle();
    // Each move past the bottom edge scrolls the view; three moves ensure at least one scroll
    // step.
    for (int i = 0; i < 3; ++i)
        f.Hover(POINT{from.x, 400 + i});
    EXPECT_GT(f.canvas->ScrollPosition().y, before.y);
    f.backend.MouseUp(f.hwnd, POINT{from.x, 403});
    f.backend.RunUntilIdle();
    EXPECT_EQ(f.canvas->DragMode(), 0);
}

// ---- spacing (modes 4 and 5) --------------------------------------------------------------------------------

struct SpacingCase {
    const char* name;
    const char* node;
    int dx, dy;
    // The expected Hgap and Vshift after the drag.
    int hgap, vshift;
};

TEST(MapMouse, SpacingDragTable)
{
    // Outwards means away from the centre. On the right that is +x and Hgap grows; on the left it
    // is -x and Hgap turns negative. Inwards stops at 0. Vshift follows dy unclamped on both
    // sides.
    const SpacingCase cases[] = {
        {"right-side node outwards", "a", 30, 20, 30, 20},
        {"right-side node inwards stops at 0", "a", -25, 0, 0, 0},
        {"left-side node outwards", "c", -25, -10, -25, -10},
        {"left-side node inwards stops at 0", "c", 30, 5, 0, 5},
    };
    for (const SpacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        CTreeNode* n = FindTitle(f.Doc(), c.node);
        const bool right = n->Direct == 1;
        // The spacing handle lies 8 pixels beyond the inner edge: left of a right-side node, right
        // of a left-side one.
        const POINT zone = right ? f.At(c.node, 0, 0.5, -8) : f.At(c.node, 1, 0.5, 8);
        f.Hover(zone);
        EXPECT_EQ(f.canvas->DragMode(), 4);
        EXPECT_EQ(f.canvas->SpacingTarget(), n);
        const int depth = f.Depth();
        f.Drag(zone, {POINT{zone.x + c.dx / 2, zone.y + c.dy / 2}, POINT{zone.x + c.dx, zone.y + c.dy}});
        EXPECT_EQ(n->Hgap, c.hgap);
        EXPECT_EQ(n->Vshift, c.vshift);
        // A drag that leaves both offsets at 0 adds no undo step.
        EXPECT_EQ(f.Depth() - depth, (c.hgap || c.vshift) ? 1 : 0);
    }
}

TEST(MapMouse, SpacingDragBackPastZeroDoesNotBankTheExcess)
{
    MouseFixture f;
    CTreeNode* a = FindTitle(f.Doc(), "a");
    const POINT zone = f.At("a", 0, 0.5, -8);
    f.Hover(zone);
    // Inwards by 40 (held at 0), then outwards by 15: the node moves out by 15, not by -25.
    f.Drag(zone, {POINT{zone.x - 40, zone.y}, POINT{zone.x - 25, zone.y}});
    // The clamp applies to the running value, so the later 15-pixel move outwards counts in full
    // from 0.
    EXPECT_EQ(a->Hgap, 15);
}

// ---- a new child dragged out of a node (modes 14 and 15) --------------------------------------------------

TEST(MapMouse, InsertionDragPlacesTheNewChildBetweenChildren)
{
    MouseFixture f;
    // The insertion handle lies 8 pixels beyond the node's outer edge, here right of a, and puts
    // the canvas in mode 14.
    const POINT zone = f.At("a", 1, 0.5, 8);
    f.Hover(zone);
    EXPECT_EQ(f.canvas->DragMode(), 14);
    EXPECT_EQ(f.canvas->InsertTarget(), FindTitle(f.Doc(), "a"));
    // Released between a1's and a2's bottom edges: in front of a2.
    const POINT a1 = f.At("a1", 0.5, 1.0), a2 = f.At("a2", 0.5, 0.5);
    // x is 40 pixels right of a1's centre. y is halfway between a1's bottom edge and a2's middle,
    // so it falls between the two children.
    const POINT release{a1.x + 40, (a1.y + a2.y) / 2};
    const int depth = f.Depth();
    f.Drag(zone, {POINT{zone.x + 20, zone.y}, release});
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,新思考点,a2],b] L:C[c[c1],d]");
    EXPECT_EQ(SelectedName(f.Doc()), "新思考点");
    EXPECT_EQ(f.Depth() - depth, 1);
    // Drawn where it was released: its body's top-left corner lies at the release point.
    const HitRecord* r = f.Hit(f.Doc().SelectedNode);
    ASSERT_NE(r, nullptr);
    // The tolerance of two node gaps plus one text height allows for the layout's spacing around
    // the new node.
    EXPECT_NEAR(r->Y + f.Origin().y, release.y, 2 * f.canvas->Layout().NodeGap + r->TextHeight);
    EXPECT_GE(f.Doc().SelectedNode->Hgap, 0);
}

struct InsertCase {
    const char* name;
    const char* target;
    int dx, dy;  // release point from the target's outer zone
    const char* shape;
    // -1 skips the exact check; the side's sign check still runs.
    int hgap;    // -1: not checked
};

TEST(MapMouse, InsertionDragTable)
{
    const InsertCase cases[] = {
        {"leaf on the right gets its first child", "b", 60, 0, "R:C[a[a1,a2],b[新思考点]] L:C[c[c1],d]", -1},
        {"released close in keeps the gap at 0", "b", 10, 0, "R:C[a[a1,a2],b[新思考点]] L:C[c[c1],d]", 0},
        {"leaf on the left", "d", -60, 0, "R:C[a[a1,a2],b] L:C[c[c1],d[新思考点]]", -1},
        {"below every child goes last", "a", 30, 200, "R:C[a[a1,a2,新思考点],b] L:C[c[c1],d]", -1},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        const bool right = FindTitle(f.Doc(), c.target)->Direct == 1;
        const POINT zone = right ? f.At(c.target, 1, 0.5, 8) : f.At(c.target, 0, 0.5, -8);
        f.Hover(zone);
        ASSERT_EQ(f.canvas->DragMode(), 14);
        f.Drag(zone, {POINT{zone.x + c.dx, zone.y + c.dy}});
        EXPECT_EQ(Shape(f.Doc()), c.shape);
        ASSERT_NE(f.Doc().SelectedNode, nullptr);
        if (c.hgap >= 0) {
            EXPECT_EQ(f.Doc().SelectedNode->Hgap, c.hgap);
        }
        // The new child's Hgap never points inward: it is at least 0 on the right and at most 0 on
        // the left.
        if (right) {
            EXPECT_GE(f.Doc().SelectedNode->Hgap, 0);
        } else {
            EXPECT_LE(f.Doc().SelectedNode->Hgap, 0);
        }
    }
}

TEST(MapMouse, AClickBesideANodesEdgeOrAFoldedNodesMakesNoChild)
{
    struct Case {
        const char* name;
        const char* target;
        bool fold;   // the target folded first (a has children)
        int dx, dy;  // release point from the press point
    };
    const Case cases[] = {
        {"a click beside a leaf", "b", false, 0, 0},
        {"a click that trembles within the drag distance", "b", false, 3, -2},
        {"a click beside a branch on the left", "c", false, 0, 0},
        {"a click beside a folded branch", "a", true, 0, 0},
        {"a drag out of a folded branch", "a", true, 60, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        CTreeNode* target = FindTitle(f.Doc(), c.target);
        if (c.fold) {
            target->Open = 0;
            // The repaint refreshes the hit records and layout, so the handle position below
            // reflects the folded branch.
            f.canvas->Invalidate();
            f.backend.RunUntilIdle();
        }
        const std::string shape = Shape(f.Doc());
        const bool right = target->Direct == 1;
        // Above the fold marker, which a press opens the branch with.
        const POINT zone = right ? f.At(c.target, 1, 0.2, 8) : f.At(c.target, 0, 0.2, -8);
        f.Hover(zone);
        // A folded branch offers no handle for a new child: its children are not shown.
        EXPECT_EQ(f.canvas->DragMode(), c.fold ? 0 : 14);
        const int depth = f.Depth();
        f.Drag(zone, {POINT{zone.x + c.dx, zone.y + c.dy}});
        EXPECT_EQ(Shape(f.Doc()), shape);
        EXPECT_EQ(f.Depth(), depth);
        // Beyond the unchanged shape and undo depth, the document must not even be marked
        // modified.
        EXPECT_EQ(f.Doc().Modified, 0);
    }
}

TEST(MapMouse, InsertionDragOverAFreeNodeAbsorbsIt)
{
    MouseFixture f;
    CFloatNode* free = f.AddFree("自由", POINT{760, 500});
    const POINT zone = f.At("b", 1, 0.5, 8);
    // Hovering the outer handle of b arms insertion mode before the press.
    f.Hover(zone);
    const POINT over = f.FreeCentre(free);
    f.Hover(zone);
    f.backend.MouseDown(f.hwnd, zone);
    f.backend.RunUntilIdle();
    f.Hover(over);
    // While the rubber band is over the free node, the canvas marks it as the one to absorb. The
    // release makes it b's child, and FloatNodes empties.
    EXPECT_EQ(f.canvas->AbsorbedFreeNode(), free);
    EXPECT_TRUE(headless::SaveWindowPng(f.hwnd, TestOut("mapview-drag-rubber-band.png")));
    f.backend.MouseUp(f.hwnd, over);
    f.backend.RunUntilIdle();
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2],b[自由]] L:C[c[c1],d]");
    EXPECT_EQ(f.Doc().FloatNodes.size(), 0u);
}

// ---- free nodes, pictures and links ---------------------------------------------------------------------

TEST(MapMouse, FreeNodeMovesWithTheMouseAndCommitsOnce)
{
    MouseFixture f;
    CFloatNode* free = f.AddFree("F", POINT{700, 80});
    const int x = free->XRef, y = free->YRef, depth = f.Depth();
    const POINT c = f.FreeCentre(free);
    f.Drag(c, {POINT{c.x + 10, c.y + 10}, POINT{c.x + 40, c.y + 30}});
    // XRef and YRef move by exactly the pointer's total displacement (40, 30), and the whole drag
    // adds a single undo step.
    EXPECT_EQ(free->XRef - x, 40);
    EXPECT_EQ(free->YRef - y, 30);
    EXPECT_EQ(f.Depth() - depth, 1);
    EXPECT_EQ(f.Doc().SelectedFloat, free);
    // Pressing and releasing in place changes nothing and commits nothing.
    f.Drag(f.FreeCentre(free), {});
    EXPECT_EQ(f.Depth() - depth, 1);
}

TEST(MapMouse, LinkDragFromAFreeNodeMakesOneLinkAndThenIsBlocked)
{
    MouseFixture f;
    CFloatNode* free = f.AddFree("F", POINT{700, 80});
    f.Drag(f.FreeCentre(free), {});  // selects it
    ASSERT_EQ(f.Doc().SelectedFloat, free);
    const RECT box = MapLayout::BoxOf(free);
    // The point lies 25 pixels right of the selected free node's box, level with its middle. A
    // selected free node offers its link handle there (mode 16).
    const POINT ring{box.right + 25 + f.Origin().x, (box.top + box.bottom) / 2 + f.Origin().y};
    f.Hover(ring);
    EXPECT_EQ(f.canvas->DragMode(), 16);
    const int depth = f.Depth();
    f.Drag(ring, {f.At("b")});
    ASSERT_EQ(f.LinesInUse(), 1);
    const CLinkLine* line = f.LastLine();
    EXPECT_EQ(line->Type, 2);
    EXPECT_EQ(line->Start, free);
    EXPECT_EQ(line->End, FindTitle(f.Doc(), "b"));
    // A new link gets type 2, grey lines and the default caption that the next check compares.
    EXPECT_EQ(line->LineColor, RGB(192, 192, 192));
    EXPECT_EQ(codepage::GbkToUtf8(line->Text.view()), "关联线文字");
    EXPECT_EQ(f.Depth() - depth, 1);
    // The free node already starts a link: a second drag makes none.
    f.Drag(f.FreeCentre(free), {});
    f.Hover(ring);
    f.Drag(ring, {f.At("a")});
    EXPECT_EQ(f.LinesInUse(), 1);
}

TEST(MapMouse, ArmedPlacementsAndTheRightButton)
{
    MouseFixture f;
    // Arming one placement disarms the other.
    f.canvas->ArmImagePlacement();
    f.canvas->ArmFreeNodePlacement();
    EXPECT_FALSE(f.canvas->ImagePlacementArmed());
    f.canvas->ArmImagePlacement();
    EXPECT_FALSE(f.canvas->FreeNodePlacementArmed());
    f.canvas->ArmFreeNodePlacement();
    // A right click with a placement armed disarms it and places nothing.
    f.backend.Click(f.hwnd, POINT{120, 60}, Button::Right);
    f.backend.RunUntilIdle();
    EXPECT_FALSE(f.canvas->FreeNodePlacementArmed());
    EXPECT_EQ(f.Doc().FloatNodes.size(), 0u);
    // The advance keeps the next left click from pairing with the right click.
    f.backend.AdvanceClock(1000);
    f.canvas->ArmFreeNodePlacement();
    const int depth = f.Depth();
    f.backend.Click(f.hwnd, POINT{120, 60});
    f.backend.RunUntilIdle();
    ASSERT_EQ(f.Doc().FloatNodes.size(), 1u);
    EXPECT_EQ(codepage::GbkToUtf8(f.Doc().SelectedFloat->Title.Text.view()), "新自由思考点");
    EXPECT_EQ(f.Depth() - depth, 1);
    EXPECT_FALSE(f.canvas->FreeNodePlacementArmed());
}

// ---- relation lines: by click, handles and hit testing ----------------------------------------------------

TEST(MapMouse, CtrlAndShiftClicksMakeRelationLines)
{
    MouseFixture f;
    f.Select("a1");
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    // With a1 selected, a Ctrl click on b makes a curved line (type 0) from a1 to b.
    f.Drag(f.At("b"), {}, headless::kControl);
    ASSERT_EQ(f.LinesInUse(), 1);
    const CLinkLine* curve = f.LastLine();
    EXPECT_EQ(curve->Type, 0);
    EXPECT_EQ(curve->Start, FindTitle(f.Doc(), "a1"));
    EXPECT_EQ(curve->End, FindTitle(f.Doc(), "b"));
    // Both on the right, a1's corner left of b's? The table picks the offsets by the corners' order.
    const bool aLeft = FindTitle(f.Doc(), "a1")->Layout[kX] + FindTitle(f.Doc(), "a1")->Layout[kWidth] <
                       FindTitle(f.Doc(), "b")->Layout[kX] + FindTitle(f.Doc(), "b")->Layout[kWidth];
    // The 120/80 split of SGap and EGap swaps with the horizontal order of the two nodes' right
    // edges.
    EXPECT_EQ(curve->SGap, aLeft ? 120 : 80);
    EXPECT_EQ(curve->EGap, aLeft ? 80 : 120);
    EXPECT_EQ(curve->SSht, 10);  // a1 lies above b
    EXPECT_EQ(curve->ESht, -10);
    EXPECT_EQ(SelectedName(f.Doc()), "b");  // the press goes on to select the node

    // Shift: a straight connector, only on the same side.
    f.Select("a1");
    // A Shift click on c, which lies on the other side, makes no straight connector. On a2, on the
    // same side, it does.
    f.Drag(f.At("c"), {}, headless::kShift);
    EXPECT_EQ(f.LinesInUse(), 1);
    f.Select("a1");
    f.Drag(f.At("a2"), {}, headless::kShift);
    ASSERT_EQ(f.LinesInUse(), 2);
    EXPECT_EQ(f.LastLine()->Type, 1);
    EXPECT_EQ(f.LastLine()->SGap, 0);
}

TEST(MapMouse, LinkLineHitTestAtTenPixels)
{
    MouseFixture f;
    // A line from a node to itself with no offsets is one point: the node's outer bottom corner.
    CTreeNode* b = FindTitle(f.Doc(), "b");
    const int slot = f.Doc().TakeLineSlot();
    CLinkLine& line = f.Doc().RelationLines[static_cast<size_t>(slot)];
    line.InUse = 1, line.Start = b, line.End = b, line.Type = 0;
    line.SGap = line.SSht = line.EGap = line.ESht = 0;
    const POINT corner{b->Layout[kX] + b->Layout[kWidth], b->Layout[kY] + b->Layout[kHeight]};
    struct {
        int dx, dy;
        bool hit;
    } rows[] = {{0, 9, true}, {7, 7, true}, {0, 10, false}, {6, 8, false}, {10, 0, false}, {0, 0, true}};
    for (const auto& r : rows)
        EXPECT_EQ(f.canvas->HitTestLinkLine(POINT{corner.x + r.dx, corner.y + r.dy}) == slot, r.hit)
            << r.dx << "," << r.dy;
}

TEST(MapMouse, FlattenBezierFollowsTheCurve)
{
    const POINT c[4] = {{0, 0}, {30, 90}, {90, -30}, {120, 60}};
    POINT out[7];
    // Seven output points sample t = 1/8 through 7/8, leaving out both ends. At i = 3, t = 0.5
    // gives x = 11.25 + 33.75 + 15 = 60 and y = 33.75 - 11.25 + 7.5 = 30.
    MapCanvas::FlattenBezier(c, 7, out);
    for (int i = 0; i < 7; ++i) {
        const double t = (i + 1) / 8.0, u = 1 - t;
        const double x = u * u * u * 0 + 3 * u * u * t * 30 + 3 * u * t * t * 90 + t * t * t * 120;
        const double y = 3 * u * u * t * 90 + 3 * u * t * t * -30 + t * t * t * 60;
        EXPECT_NEAR(out[i].x, x, 1) << i;
        EXPECT_NEAR(out[i].y, y, 1) << i;
    }
}

TEST(MapMouse, HandleDragMovesTheControlPointAndCommits)
{
    MouseFixture f;
    f.Select("a1");
    f.Drag(f.At("b"), {}, headless::kControl);
    // Slot 0 holds the line just made, since the fixture starts with no lines in use.
    const int slot = 0;
    ASSERT_TRUE(f.Doc().RelationLines[slot].InUse);
    f.Doc().SelectedLine = slot;
    // Clearing the node selection leaves only the line selected, so its handles are drawn and can
    // be grabbed.
    f.Doc().SelectedNode = nullptr;
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    const CLinkLine& line = f.Doc().RelationLines[slot];
    const CTreeNode* a1 = FindTitle(f.Doc(), "a1");
    // The start handle sits at a1's outer bottom corner plus SGap and SSht, in client coordinates.
    const POINT handle{a1->Layout[kX] + a1->Layout[kWidth] + line.SGap + f.Origin().x,
                       a1->Layout[kY] + a1->Layout[kHeight] + line.SSht + f.Origin().y};
    const int gap = line.SGap, depth = f.Depth();
    f.Drag(POINT{handle.x + 1, handle.y - 1}, {POINT{handle.x + 31, handle.y + 19}});
    // The press is 1 pixel right of the handle and the release 30 further on, yet SGap grows by
    // 31. The control point goes to the release point itself, not by the pointer's delta.
    EXPECT_EQ(line.SGap, gap + 31);
    EXPECT_EQ(f.Depth() - depth, 1);
}

// ---- panning, fold markers and double clicks -------------------------------------------------------------

TEST(MapMouse, PanningMovesBothScrollBars)
{
    MouseFixture f(SIZE{300, 220});
    const POINT before = f.canvas->ScrollPosition();
    // The press at (150, 8) hits no node, so the drag pans. The pointer moves -40, -28, even past
    // the top of the window, and the view scrolls +40, +28 so the content follows the pointer.
    f.Drag(POINT{150, 8}, {POINT{140, 4}, POINT{110, -20}});
    const POINT after = f.canvas->ScrollPosition();
    EXPECT_EQ(after.x - before.x, 40);
    EXPECT_EQ(after.y - before.y, 28);
    EXPECT_EQ(f.canvas->DragMode(), 0);
}

TEST(MapMouse, PressOnAFoldMarkerFoldsAndCommits)
{
    MouseFixture f;
    const int depth = f.Depth();
    // The marker sits at the middle of the node's right edge, or at its bottom for an underlined node.
    f.Drag(f.At("a", 1, FindTitle(f.Doc(), "a")->Type == 1 ? 1.0 : 0.5, 5), {});
    // One press folds a and adds exactly one undo step.
    EXPECT_EQ(Shape(f.Doc()), "R:C[a~[a1,a2],b] L:C[c[c1],d]");
    EXPECT_EQ(f.Depth() - depth, 1);
}

TEST(MapMouse, DoubleClicks)
{
    {
        MouseFixture f;
        f.DoubleClick(f.At("b"));
        EXPECT_TRUE(f.EditorOpen());
        EXPECT_EQ(f.EditorText(), "b");
    }
    {
        MouseFixture f;
        // A double click on empty canvas leaves a pending free node and clears the node selection.
        f.DoubleClick(POINT{40, 560});
        EXPECT_TRUE(f.canvas->PendingFreeNode());
        EXPECT_EQ(f.Doc().SelectedNode, nullptr);
    }
    {
        // The inner edge of a leaf pulls it off as a free node; a node with children stays.
        MouseFixture f;
        const int depth = f.Depth();
        f.DoubleClick(f.At("b", 0, 0.5, -8));
        EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2]] L:C[c[c1],d]");
        ASSERT_NE(f.Doc().SelectedFloat, nullptr);
        EXPECT_EQ(codepage::GbkToUtf8(f.Doc().SelectedFloat->Title.Text.view()), "b");
        EXPECT_EQ(f.Depth() - depth, 1);
        // a still has children a1 and a2, so the same double click leaves the shape unchanged.
        f.DoubleClick(f.At("a", 0, 0.5, -8));
        EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2]] L:C[c[c1],d]");
    }
}

// Records each attachment the canvas asks to open, as its kind and its title converted to UTF-8.
struct AttachmentShell : ReportingShell {
    std::vector<std::pair<int, std::string>> opened;
    void OpenAttachment(int kind, const CString& title, const CString&, bool) override
    {
        opened.emplace_back(kind, codepage::GbkToUtf8(title.view()));
    }
};

TEST(MapMouse, DoubleClickOnTheAttachmentMarkOpensIt)
{
    headless::HeadlessBackend backend;
    AttachmentShell shell;
    MapCanvas canvas(shell);
    FillSmallMap(canvas.Document());
    CTreeNode* b = FindTitle(canvas.Document(), "b");
    b->Attachment.Id = 4;
    b->Attachment.Shown = 1;
    HWND hwnd = canvas.Create(nullptr, RECT{0, 0, 900, 600}, 0);
    canvas.Painter().BlinkingOn = false;
    backend.RunUntilIdle();
    const HitRecord* r = canvas.Layout().RightHitMap.Find(b);
    ASSERT_NE(r, nullptr);
    // The attachment mark sits 8 pixels in from the right edge of b's body, level with the middle
    // of its text.
    const POINT mark{r->X + r->Width - 8 + canvas.Layout().ScrollOriginX,
                     r->Y + r->TextHeight / 2 + canvas.Layout().ScrollOriginY};
    backend.Click(hwnd, mark);
    backend.Click(hwnd, mark);
    backend.RunUntilIdle();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], (std::pair<int, std::string>{4, "b"}));
    // Opening the attachment takes the double click, so the title editor does not open.
    EXPECT_EQ(canvas.Editor(), nullptr);
    DestroyWindow(hwnd);
    backend.RunUntilIdle();
}

} // namespace
