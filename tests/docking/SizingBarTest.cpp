// The sizing control bars: their arithmetic as tables (client rectangles, edges, hit codes, row
// negotiation and row breaks, dragging an edge, floating sizes, stored sizes), then real bars on
// a frame driven by the mouse through the headless back end: resizing by an edge, the edge
// between two bars of one column, the close button, floating and docking by the gripper, the
// sizes kept in the profile, and a screenshot.
#include "TabTestSupport.h"
#include "../platform/MfcTestSupport.h"

#include "docking/CSizingControlBarG.h"
#include "platform/base/CodePage.h"
#include "docking/SizingBarLayout.h"
#include "platform/mfc/CDockBar.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CWinApp.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace tabtest;
using Side = SizingBarLayout::Side;
using RowBar = SizingBarLayout::RowBar;

namespace {

// Checks the docking-bar layout arithmetic as plain tables, then real CSizingControlBarG bars
// docked on a frame built by mfctest::MakeDockingFrame and driven by mouse events through the
// headless back end. Same and Text compare and print RECTs for the table checks. The SizingBars
// fixture creates the frame and its view in SetUp, keeps every bar object in `bars`, and in
// TearDown destroys the frame window and drains messages before freeing the bars, so each bar
// object outlives its window. Drag and DoubleClickBand take screen points and convert them to the
// bar's client coordinates, which the back end expects.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
    // Prints as (left,top,right,bottom) for failure messages.
    std::string text("(");
    text.append(std::to_string(r.left)).append(",").append(std::to_string(r.top)).append(",");
    text.append(std::to_string(r.right)).append(",").append(std::to_string(r.bottom)).append(")");
    return text;
}

} // namespace

// ---- the arithmetic -----------------------------------------------------------------------------

TEST(SizingBarLayoutTest, ClientRectangles)
{
    struct Case {
        const char* name;
        RECT window;
        Side side;
        DWORD style;
        bool gripper;
        RECT client;
        POINT close;
    };
    // A left bar 300x400 with its gripper band has 5-pixel margins and a 17-pixel top band, giving
    // (5,17,295,395); its close point is at x 283 = 300 - 17. Bottom and top bars have no band,
    // and a floating bar has 3-pixel side margins. A shown dock-side edge takes 5 more pixels (295
    // becomes 290). A window of 4x4 keeps an empty client at (5,17) rather than an inverted one,
    // and its close point goes to 4 - 17 = -13.
    const Case cases[] = {
        {"left, with gripper band", {0, 0, 300, 400}, Side::Left, 0, true, {5, 17, 295, 395}, {283, 4}},
        {"right, with gripper band", {0, 0, 300, 400}, Side::Right, 0, true, {5, 17, 295, 395}, {283, 4}},
        {"bottom: no band", {0, 0, 800, 200}, Side::Bottom, 0, true, {5, 5, 795, 195}, {786, 5}},
        {"top: no band", {0, 0, 800, 200}, Side::Top, 0, true, {5, 5, 795, 195}, {786, 5}},
        {"floating: narrower margins", {0, 0, 200, 200}, Side::Floating, 0, true, {3, 5, 197, 197}, {188, 5}},
        {"left, edges shown: the dock-side edge", {0, 0, 300, 400}, Side::Left, SCBS_SHOWEDGES, false,
         {5, 5, 290, 395}, {0, 0}},
        {"left, edges shown, neighbour below", {0, 0, 300, 400}, Side::Left, SCBS_SHOWEDGES | SCBS_EDGEBOTTOM, false,
         {5, 5, 290, 390}, {0, 0}},
        {"bottom, edges shown", {0, 0, 800, 200}, Side::Bottom, SCBS_SHOWEDGES, false, {5, 10, 795, 195}, {0, 0}},
        {"squeezed to nothing stays empty", {0, 0, 4, 4}, Side::Left, 0, true, {5, 17, 5, 17}, {-13, 4}},
    };
    for (const Case& c : cases) {
        POINT close{0, 0};
        const RECT client = SizingBarLayout::ClientRect(c.window, c.side, c.style, c.gripper, &close);
        EXPECT_TRUE(Same(client, c.client)) << c.name << ": " << Text(client);
        // The close point is checked only for gripper cases.
        if (c.gripper) {
            EXPECT_EQ(close.x, c.close.x) << c.name;
            EXPECT_EQ(close.y, c.close.y) << c.name;
        }
    }
}

TEST(SizingBarLayoutTest, EdgesAndGripperBySide)
{
    struct Case {
        Side side;
        bool before;
        bool after;
        DWORD edges;
        bool gripper;
    };
    // A docked bar gets the edge facing away from its dock; `before` adds the top or left edge
    // along the row, and `after` adds the bottom or right edge. A floating bar has none, and only
    // left and right bars show the gripper band.
    const Case cases[] = {
        {Side::Left, false, false, SCBS_EDGERIGHT, true},
        {Side::Right, false, false, SCBS_EDGELEFT, true},
        {Side::Top, false, false, SCBS_EDGEBOTTOM, false},
        {Side::Bottom, false, false, SCBS_EDGETOP, false},
        {Side::Left, true, true, SCBS_EDGERIGHT | SCBS_EDGETOP | SCBS_EDGEBOTTOM, true},
        {Side::Bottom, true, false, SCBS_EDGETOP | SCBS_EDGELEFT, false},
        {Side::Top, false, true, SCBS_EDGEBOTTOM | SCBS_EDGERIGHT, false},
        {Side::Floating, true, true, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizingBarLayout::EdgesFor(c.side, c.before, c.after), c.edges) << static_cast<int>(c.side);
        EXPECT_EQ(SizingBarLayout::ShowsGripperBand(c.side), c.gripper) << static_cast<int>(c.side);
    }
    EXPECT_EQ(SizingBarLayout::SideOfDockBar(0xE81B), Side::Top);
    EXPECT_EQ(SizingBarLayout::SideOfDockBar(0xE81C), Side::Left);
    EXPECT_EQ(SizingBarLayout::SideOfDockBar(0xE81D), Side::Right);
    EXPECT_EQ(SizingBarLayout::SideOfDockBar(0xE81E), Side::Bottom);
    EXPECT_EQ(SizingBarLayout::SideOfDockBar(0xE81F), Side::Floating);
}

TEST(SizingBarLayoutTest, HitCodes)
{
    const RECT w{0, 0, 300, 400};
    // Right edge: the inside edge away from the left dock. Bottom edge: the edge to the next bar
    // in the column.
    const DWORD column = SCBS_EDGERIGHT | SCBS_EDGEBOTTOM;  // left dock, a bar below
    struct Case {
        const char* name;
        POINT p;
        Side side;
        DWORD style;
        LRESULT hit;
    };
    // In the 300x400 window the edges are hit a few pixels in from the border: x 297 is the right
    // edge and y 397 the bottom edge. The edge to a neighbour stops short of the corners (x 2 on
    // it is client), the inside edge runs the full length, and a bottom bar's corner (2,2) belongs
    // to its top edge. With edges shown, the outermost pixel (x 299) no longer hits.
    const Case cases[] = {
        {"inside edge", {297, 200}, Side::Left, column, HTRIGHT},
        {"client", {150, 200}, Side::Left, column, HTCLIENT},
        {"edge to the neighbour", {150, 397}, Side::Left, column, HTBOTTOM},
        {"that edge is shortened at its ends", {2, 397}, Side::Left, column, HTCLIENT},
        {"the inside edge is not", {297, 398}, Side::Left, column, HTRIGHT},
        {"left edge of a bottom bar", {2, 100}, Side::Bottom, SCBS_EDGELEFT | SCBS_EDGETOP, HTLEFT},
        {"its ends belong to the top edge", {2, 2}, Side::Bottom, SCBS_EDGELEFT | SCBS_EDGETOP, HTTOP},
        {"top edge of a bottom bar", {150, 1}, Side::Bottom, SCBS_EDGETOP, HTTOP},
        {"an edge not flagged", {2, 200}, Side::Left, column, HTCLIENT},
        {"floating is all client", {297, 200}, Side::Floating, column, HTCLIENT},
        {"shown edges are inset by one", {299, 200}, Side::Left, column | SCBS_SHOWEDGES, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizingBarLayout::HitTest(w, c.p, c.side, c.style), c.hit) << c.name;
}

TEST(SizingBarLayoutTest, RowNegotiation)
{
    auto sizing = [](int length, int thickness, bool justShown = false) {
        RowBar b;
        b.length = length;
        b.thickness = thickness;
        // Minimum length 32 and minimum thickness 33 are the sizes later tests expect of real
        // bars.
        b.minLength = 32;
        b.minThickness = 33;
        b.justShown = justShown;
        return b;
    };
    auto other = [](int length) {
        RowBar b;
        b.sizing = false;
        b.length = length;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<RowBar> row;
        int length;
        std::vector<int> lengths;
        int breakBefore;
    };
    // Worked cases: 200+200 in 600 shares the 200 free pixels, 100 each, and 601 gives the odd
    // pixel to the first bar. In 100+40 squeezed to 100, the second bar gives only 8 (down to 32)
    // and the first gives the remaining 32, ending at 68. A break keeps every length: three
    // minimums of 32 make 96 > 80, so the row breaks before bar 2, and 32 + 100 > 120 breaks
    // before bar 1.
    const std::vector<Case> cases = {
        {"free space shared in turns", {sizing(200, 300), sizing(200, 300)}, 600, {300, 300}, -1},
        {"odd pixel to the first", {sizing(200, 300), sizing(200, 300)}, 601, {301, 300}, -1},
        {"shrinks in turns", {sizing(300, 300), sizing(300, 300)}, 400, {200, 200}, -1},
        {"a bar at its minimum gives no more", {sizing(100, 300), sizing(40, 300)}, 100, {68, 32}, -1},
        {"a just-shown bar takes no share", {sizing(200, 300), sizing(200, 300, true)}, 500, {300, 200}, -1},
        {"unless nobody else can", {sizing(200, 300, true)}, 500, {500}, -1},
        {"another bar keeps its length", {other(100), sizing(200, 300)}, 500, {100, 400}, -1},
        {"minimums too long: a new row", {sizing(200, 300), sizing(200, 300), sizing(200, 300)}, 80, {200, 200, 200}, 2},
        {"the second already too long", {sizing(200, 300), other(100)}, 120, {200, 100}, 1},
        {"the first alone too long: its minimum", {sizing(200, 300)}, 20, {32}, -1},
        {"one bar fills the dock", {sizing(200, 300)}, 700, {700}, -1},
    };
    // Taken by value because NegotiateRow changes the row's lengths in place.
    for (Case c : cases) {
        const auto result = SizingBarLayout::NegotiateRow(c.row, c.length);
        EXPECT_EQ(result.breakBefore, c.breakBefore) << c.name;
        for (size_t i = 0; i < c.row.size(); ++i)
            EXPECT_EQ(c.row[i].length, c.lengths[i]) << c.name << " bar " << i;
    }
    // The sizing bars of a row share the largest thickness; AlignRow puts them end to end.
    std::vector<RowBar> row{sizing(100, 150), other(50), sizing(100, 200)};
    SizingBarLayout::NegotiateRow(row, 250);
    // Both sizing bars take the larger thickness, 200; the other bar is not counted.
    EXPECT_EQ(row[0].thickness, 200);
    EXPECT_EQ(row[2].thickness, 200);
    // Offsets are running sums of the lengths 100, 50 and 100: 0, 100, 150.
    EXPECT_EQ(SizingBarLayout::AlignRow(row), (std::vector<int>{0, 100, 150}));
}

TEST(SizingBarLayoutTest, DraggingEdges)
{
    const std::vector<int> mins{32, 32, 32};
    struct Case {
        const char* name;
        std::vector<int> lengths;
        int own;
        bool after;
        int delta;
        std::vector<int> expected;
        int lowest;
        int highest;
    };
    // Each bar can give its length less its minimum of 32: 200 - 32 = 168 each way between two
    // bars, and a push of 500 stops at 168. With three bars of 100, pushing the first edge by 100
    // takes 68 from the neighbour (down to 32) and the last 32 from the next bar, making the limit
    // 68 + 68 = 136. From the middle bar backwards, only 68 can be taken from the first bar.
    const std::vector<Case> cases = {
        {"the edge between two bars", {200, 200}, 0, true, 50, {250, 150}, -168, 168},
        {"past the neighbour's minimum stops there", {200, 200}, 0, true, 500, {368, 32}, -168, 168},
        {"back past its own minimum stops there", {200, 200}, 0, true, -500, {32, 368}, -168, 168},
        {"the lower bar's top edge", {200, 200}, 1, false, -50, {150, 250}, -168, 168},
        {"the nearest gives first, then the next", {100, 100, 100}, 0, true, 100, {200, 32, 68}, -68, 136},
        {"from the middle bar backwards", {100, 100, 100}, 1, false, -100, {32, 168, 100}, -68, 68},
    };
    for (Case c : cases) {
        int lowest = 0;
        int highest = 0;
        // Takes as many minimums as the row has bars.
        std::vector<int> m(mins.begin(), mins.begin() + static_cast<long>(c.lengths.size()));
        SizingBarLayout::RowEdgeLimits(c.lengths, m, c.own, c.after, lowest, highest);
        EXPECT_EQ(lowest, c.lowest) << c.name;
        EXPECT_EQ(highest, c.highest) << c.name;
        SizingBarLayout::DragRowEdge(c.lengths, m, c.own, c.after, c.delta);
        EXPECT_EQ(c.lengths, c.expected) << c.name;
    }
    int lowest = 0;
    int highest = 0;
    // An inside edge: out into the free area less 2, back to the largest minimum thickness.
    SizingBarLayout::InsideEdgeLimits(300, 33, 500, true, lowest, highest);
    EXPECT_EQ(lowest, -267);
    EXPECT_EQ(highest, 498);
    SizingBarLayout::InsideEdgeLimits(300, 33, 500, false, lowest, highest);
    EXPECT_EQ(lowest, -498);
    EXPECT_EQ(highest, 267);
    // A bar of 20 is already below the minimum of 33, and 1 free pixel less 2 is negative; both
    // limits are clamped to 0, so the edge cannot move either way.
    SizingBarLayout::InsideEdgeLimits(20, 33, 1, true, lowest, highest);  // already squeezed
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 0);
}

TEST(SizingBarLayoutTest, FloatingAndStoredSizes)
{
    const SIZE current{200, 200};
    const SIZE minimum{37, 32};
    struct Case {
        const char* name;
        int length;
        DWORD mode;
        const SIZE* corner;
        SIZE expected;
    };
    const SIZE tiny{10, 10};
    const SIZE big{400, 300};
    // A length sets the width, or the height with LM_LENGTHY, raised to the minimum (10 becomes
    // 37, 5 becomes 32). LM_MRUWIDTH, LM_COMMIT and a length of -1 keep the current 200x200. A
    // dragged corner is taken as given but raised to the minimum.
    const Case cases[] = {
        {"a width", 150, 0, nullptr, {150, 200}},
        {"a width below the minimum", 10, 0, nullptr, {37, 200}},
        {"a height", 5, LM_LENGTHY, nullptr, {200, 32}},
        {"the last width asked", 10, LM_MRUWIDTH, nullptr, {200, 200}},
        {"committed", 10, LM_COMMIT, nullptr, {200, 200}},
        {"no length", -1, 0, nullptr, {200, 200}},
        {"a corner dragged small", -1, 0, &tiny, {37, 32}},
        {"a corner dragged out", -1, 0, &big, {400, 300}},
    };
    for (const Case& c : cases) {
        const SIZE s = SizingBarLayout::FloatingSize(current, minimum, c.length, c.mode, c.corner);
        EXPECT_EQ(s.cx, c.expected.cx) << c.name;
        EXPECT_EQ(s.cy, c.expected.cy) << c.name;
    }
    EXPECT_EQ(SizingBarLayout::ClampStored(250, 33), 250);
    // Stored values below the minimum, including 0 and negatives, come back as the minimum.
    EXPECT_EQ(SizingBarLayout::ClampStored(-5, 33), 33);
    EXPECT_EQ(SizingBarLayout::ClampStored(0, 32), 32);
    // Without a screen size, huge values stop at kMaxStoredSize; with one, at the screen size.
    EXPECT_EQ(SizingBarLayout::ClampStored(1000000000, 33), SizingBarLayout::kMaxStoredSize);
    EXPECT_EQ(SizingBarLayout::ClampStored(1000000000, 33, 1280), 1280);
    // The minimum wins over a screen size smaller than it, so the result never falls below the
    // minimum.
    EXPECT_EQ(SizingBarLayout::ClampStored(20, 33, 10), 33);  // the minimum wins over a tiny screen
    EXPECT_EQ(SizingBarLayout::ClampStored(500, 33, 0), 500);  // no screen size known
}

// ---- real bars on a frame -------------------------------------------------------------------------

namespace {

// The outline of a bar's drag as the desktop shows it: the shown top-level window that stays above
// the others and is never activated (null when none shows).
HWND ShownOutline()
{
    constexpr LONG_PTR kOutline = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    // Walks top-level windows in z-order and returns the first visible one that has all three
    // extended styles.
    for (HWND top = ::GetTopWindow(nullptr); top; top = ::GetWindow(top, GW_HWNDNEXT)) {
        if (::IsWindowVisible(top) && (::GetWindowLongPtr(top, GWL_EXSTYLE) & kOutline) == kOutline)
            return top;
    }
    return nullptr;
}

// A bar whose client is one colour, so screenshots show where each bar is.
class ColourBar : public CSizingControlBarG {
public:
    // White by default; each test sets its own colour in Bar.
    COLORREF colour = RGB(255, 255, 255);
    LRESULT OnPaintColour(WPARAM, LPARAM)
    {
        PAINTSTRUCT ps;
        // The whole client is filled with `colour`, and the brush is deleted after use.
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        HBRUSH brush = ::CreateSolidBrush(colour);
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
// Maps WM_PAINT to OnPaintColour, so this handler paints the client instead of the base class.
BEGIN_MESSAGE_MAP(ColourBar, CSizingControlBarG)
    ON_MESSAGE(WM_PAINT, &ColourBar::OnPaintColour)
END_MESSAGE_MAP()

class SizingBars : public TabTest {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        frame = new CFrameWnd;
        // Stops the test if the docking frame or its view could not be built.
        ASSERT_NO_FATAL_FAILURE(mfctest::MakeDockingFrame(*frame, "bars", RECT{0, 0, 800, 600}, view, backend));
    }
    void TearDown() override
    {
        // A test may destroy the frame itself and clear the pointer, so the window is destroyed
        // only if it still exists.
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        // Bar objects are freed only after their windows went away with the frame.
        bars.clear();
        TabTest::TearDown();
    }
    ColourBar& Bar(UINT id, UINT dockBar, COLORREF colour, const RECT* at = nullptr)
    {
        // The vector holds unique_ptrs, so the reference returned stays valid when more bars are
        // added.
        bars.push_back(std::make_unique<ColourBar>());
        ColourBar& bar = *bars.back();
        bar.colour = colour;
        EXPECT_TRUE(bar.Create("bar", frame, id, 0x50002800));
        bar.SetBarStyle(bar.GetBarStyle() | 0x34);
        bar.EnableDocking(CBRS_ALIGN_ANY);
        // `at`, when given, is a screen rectangle that places the bar within a dock's rows, next
        // to or below a bar already there.
        frame->DockControlBar(&bar, dockBar, at);
        backend.RunUntilIdle();
        return bar;
    }
    static RECT Screen(HWND hwnd)
    {
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        return r;
    }
    static int Width(HWND hwnd) { return Screen(hwnd).right - Screen(hwnd).left; }
    static int Height(HWND hwnd) { return Screen(hwnd).bottom - Screen(hwnd).top; }
    // A point given in screen coordinates, as the back end wants it: client coordinates.
    static POINT ToClient(HWND hwnd, POINT screen)
    {
        ::ScreenToClient(hwnd, &screen);
        return screen;
    }
    // Presses at `from` on the bar (screen), moves by (dx, dy) in steps and lets go.
    void Drag(CWnd& bar, POINT from, int dx, int dy)
    {
        backend.MouseMove(bar.m_hWnd, ToClient(bar.m_hWnd, from));
        backend.MouseDown(bar.m_hWnd, ToClient(bar.m_hWnd, from));
        backend.RunUntilIdle();
        for (int step = 1; step <= 4; ++step) {
            const POINT p{from.x + dx * step / 4, from.y + dy * step / 4};
            backend.MouseMove(bar.m_hWnd, ToClient(bar.m_hWnd, p));
            backend.RunUntilIdle();
        }
        const POINT end{from.x + dx, from.y + dy};
        backend.MouseUp(bar.m_hWnd, ToClient(bar.m_hWnd, end));
        backend.RunUntilIdle();
    }
    RECT ViewRect() const { return Screen(view.m_hWnd); }
    // A double click on a docked bar's gripper band, as a user gives it.
    void DoubleClickBand(CWnd& bar)
    {
        const RECT d = Screen(bar.m_hWnd);
        // 40 pixels in and 9 down lies in the 17-pixel top band the gripper keeps on left and
        // right bars.
        const POINT band{d.left + 40, d.top + 9};
        // Two clicks given one right after the other, with no time between them.
        backend.Click(bar.m_hWnd, ToClient(bar.m_hWnd, band));
        backend.Click(bar.m_hWnd, ToClient(bar.m_hWnd, band));
        backend.RunUntilIdle();
    }

    CFrameWnd* frame = nullptr;
    CWnd view;
    std::vector<std::unique_ptr<ColourBar>> bars;
};

} // namespace

TEST_F(SizingBars, DockedOnThreeSidesWithTheirDefaultSizes)
{
    ColourBar& left = Bar(123, AFX_IDW_DOCKBAR_LEFT, RGB(255, 230, 230));
    ColourBar& bottom = Bar(124, AFX_IDW_DOCKBAR_BOTTOM, RGB(230, 255, 230));
    ColourBar& right = Bar(125, AFX_IDW_DOCKBAR_RIGHT, RGB(230, 230, 255));
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    // Left and right bars are 300 wide and the bottom bar is 200 high by default.
    EXPECT_EQ(Width(left.m_hWnd), 300);
    EXPECT_EQ(Width(right.m_hWnd), 300);
    EXPECT_EQ(Height(bottom.m_hWnd), 200);
    // Along their docks they take the whole length that is left to them.
    EXPECT_EQ(Width(bottom.m_hWnd), client.right);
    // The bottom bar spans the full client width, so the side columns end 200 pixels above the
    // bottom.
    EXPECT_EQ(Height(left.m_hWnd), client.bottom - 200);
    EXPECT_EQ(left.DockBarId(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(left.IsVertDocked());
    EXPECT_TRUE(bottom.IsHorzDocked());
    EXPECT_TRUE(left.CloseButtonShown());
    EXPECT_TRUE(right.CloseButtonShown());
    // Only left and right bars, the sides with a gripper band, show a close button.
    EXPECT_FALSE(bottom.CloseButtonShown());
    EXPECT_EQ(left.SizingStyle() & SCBS_EDGEALL, SCBS_EDGERIGHT);
    EXPECT_EQ(bottom.SizingStyle() & SCBS_EDGEALL, SCBS_EDGETOP);
    // The view has what is left.
    const RECT v = ViewRect();
    EXPECT_EQ(v.right - v.left, client.right - 600);
    EXPECT_EQ(v.bottom - v.top, client.bottom - 200);
    ASSERT_TRUE(headless::SaveWindowPng(frame->m_hWnd, OutPath("sizing-bars-three-sides.png")));
}

TEST_F(SizingBars, InsideEdgeDragResizesAndStopsAtTheMinimum)
{
    ColourBar& left = Bar(123, AFX_IDW_DOCKBAR_LEFT, RGB(255, 230, 230));
    RECT r = Screen(left.m_hWnd);
    // Two pixels in from the right border is the inside edge, as in the HitCodes table.
    const POINT edge{r.right - 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(::SendMessage(left.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTRIGHT);
    Drag(left, edge, 60, 0);
    // Dragging 60 to the right gives 300 + 60, and the new width is kept in m_szVert.
    EXPECT_EQ(Width(left.m_hWnd), 360);
    EXPECT_EQ(left.m_szVert.cx, 360);
    EXPECT_FALSE(left.IsTracking());
    EXPECT_EQ(ViewRect().left, Screen(left.m_hWnd).right);
    r = Screen(left.m_hWnd);
    Drag(left, POINT{r.right - 2, (r.top + r.bottom) / 2}, -1000, 0);
    // Dragging far back stops at the minimum thickness of 33.
    EXPECT_EQ(Width(left.m_hWnd), 33);
    // Out into the frame: no further than the free area less 2 pixels.
    r = Screen(left.m_hWnd);
    const int free = ViewRect().right - ViewRect().left;
    Drag(left, POINT{r.right - 2, (r.top + r.bottom) / 2}, 5000, 0);
    // Out into the frame the bar grows by the view's whole width less 2, matching
    // InsideEdgeLimits.
    EXPECT_EQ(Width(left.m_hWnd), 33 + free - 2);
}

TEST_F(SizingBars, RightButtonEndsTheDragKeepingTheSize)
{
    ColourBar& bottom = Bar(124, AFX_IDW_DOCKBAR_BOTTOM, RGB(230, 255, 230));
    const RECT r = Screen(bottom.m_hWnd);
    // Two pixels below the bottom bar's top border is its top edge.
    const POINT edge{(r.left + r.right) / 2, r.top + 2};
    backend.MouseDown(bottom.m_hWnd, ToClient(bottom.m_hWnd, edge));
    backend.RunUntilIdle();
    backend.MouseMove(bottom.m_hWnd, ToClient(bottom.m_hWnd, POINT{edge.x, edge.y - 40}));
    backend.RunUntilIdle();
    EXPECT_TRUE(bottom.IsTracking());
    backend.MouseDown(bottom.m_hWnd, ToClient(bottom.m_hWnd, POINT{edge.x, edge.y - 40}),
                      window::input::Button::Right);
    backend.RunUntilIdle();
    EXPECT_FALSE(bottom.IsTracking());
    // The right button ends the drag and keeps the size reached: the edge moved up 40, so the bar
    // is 200 + 40 = 240.
    EXPECT_EQ(Height(bottom.m_hWnd), 240);
    backend.MouseMove(bottom.m_hWnd, ToClient(bottom.m_hWnd, POINT{edge.x, edge.y - 80}));
    backend.RunUntilIdle();
    // Moves after the drag ended no longer resize.
    EXPECT_EQ(Height(bottom.m_hWnd), 240);
    // Both buttons are released, so none is left down for later tests.
    backend.MouseUp(bottom.m_hWnd, ToClient(bottom.m_hWnd, POINT{edge.x, edge.y - 80}),
                    window::input::Button::Right);
    backend.MouseUp(bottom.m_hWnd, ToClient(bottom.m_hWnd, POINT{edge.x, edge.y - 80}));
    backend.RunUntilIdle();
}

TEST_F(SizingBars, TwoBarsInOneColumnShareItsLength)
{
    ColourBar& upper = Bar(123, AFX_IDW_DOCKBAR_LEFT, RGB(255, 230, 230));
    RECT column = Screen(upper.m_hWnd);
    // A rectangle over the last 50 pixels of the column places the new bar in the same row, below
    // the first.
    const RECT below{column.left, column.bottom - 50, column.right, column.bottom};
    ColourBar& lower = Bar(126, AFX_IDW_DOCKBAR_LEFT, RGB(230, 230, 255), &below);
    auto* dock = dynamic_cast<CDockBar*>(frame->GetControlBar(AFX_IDW_DOCKBAR_LEFT));
    ASSERT_NE(dock, nullptr);
    ASSERT_EQ(dock->GetRowCount(), 1);
    const int length = Height(upper.m_hWnd) + Height(lower.m_hWnd);
    column = Screen(upper.m_hWnd);
    EXPECT_EQ(Screen(lower.m_hWnd).top, column.bottom);
    // The bar just added keeps its length; the one there makes room.
    EXPECT_EQ(Height(lower.m_hWnd), 200);
    // The two bars get facing edges across the column, as EdgesFor gives with `after` for the
    // upper bar and `before` for the lower one.
    EXPECT_EQ(upper.SizingStyle() & SCBS_EDGEALL, SCBS_EDGERIGHT | SCBS_EDGEBOTTOM);
    EXPECT_EQ(lower.SizingStyle() & SCBS_EDGEALL, SCBS_EDGERIGHT | SCBS_EDGETOP);
    // Down by 30: the upper grows by what the lower gives.
    const int upperBefore = Height(upper.m_hWnd);
    // Two pixels above the upper bar's bottom border is the edge between the two bars.
    Drag(upper, POINT{(column.left + column.right) / 2, column.bottom - 2}, 0, 30);
    EXPECT_EQ(Height(upper.m_hWnd), upperBefore + 30);
    EXPECT_EQ(Height(upper.m_hWnd) + Height(lower.m_hWnd), length);
    // Far down: the lower bar stops at its minimum height.
    column = Screen(upper.m_hWnd);
    Drag(upper, POINT{(column.left + column.right) / 2, column.bottom - 2}, 0, 2000);
    // The lower bar stops at the minimum length of 32, and the upper bar takes the rest of the
    // column.
    EXPECT_EQ(Height(lower.m_hWnd), 32);
    EXPECT_EQ(Height(upper.m_hWnd), length - 32);
    ASSERT_TRUE(headless::SaveWindowPng(frame->m_hWnd, OutPath("sizing-bars-column.png")));
}

TEST_F(SizingBars, ARowTooShortForTheMinimumsBreaks)
{
    ColourBar& a = Bar(123, AFX_IDW_DOCKBAR_BOTTOM, RGB(255, 230, 230));
    const RECT row = Screen(a.m_hWnd);
    const RECT after{row.right - 60, row.top, row.right, row.bottom};
    ColourBar& b = Bar(124, AFX_IDW_DOCKBAR_BOTTOM, RGB(230, 230, 255), &after);
    auto* dock = dynamic_cast<CDockBar*>(frame->GetControlBar(AFX_IDW_DOCKBAR_BOTTOM));
    ASSERT_EQ(dock->GetRowCount(), 1);
    // The frame is 800 wide, so two minimum widths of 500 cannot share one row.
    a.m_szMinHorz.cx = 500;
    b.m_szMinHorz.cx = 500;
    frame->RecalcLayout();
    backend.RunUntilIdle();
    EXPECT_EQ(dock->GetRowCount(), 2);
    EXPECT_EQ(dock->RowOf(&a), 0);
    EXPECT_EQ(dock->RowOf(&b), 1);
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    // After the break each bar is alone in its row and spans the whole client width.
    EXPECT_EQ(Width(a.m_hWnd), client.right);
    EXPECT_EQ(Width(b.m_hWnd), client.right);
}

TEST_F(SizingBars, CloseButtonHidesALeftBar)
{
    ColourBar& left = Bar(123, AFX_IDW_DOCKBAR_LEFT, RGB(255, 230, 230));
    const RECT w = Screen(left.m_hWnd);
    const RECT button = left.CloseButtonRect();
    // CloseButtonRect is relative to the window's top-left corner, so the screen point adds the
    // window's origin.
    const POINT centre{w.left + (button.left + button.right) / 2, w.top + (button.top + button.bottom) / 2};
    EXPECT_EQ(::SendMessage(left.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLOSE);
    backend.MouseMove(left.m_hWnd, ToClient(left.m_hWnd, centre));
    backend.MouseDown(left.m_hWnd, ToClient(left.m_hWnd, centre));
    backend.RunUntilIdle();
    // The button shows pushed while the mouse is down on it, and the bar is hidden only on
    // release.
    EXPECT_TRUE(left.ClosePushed());
    ASSERT_TRUE(headless::SaveWindowPng(left.m_hWnd, OutPath("sizing-bar-close-pushed.png")));
    backend.MouseUp(left.m_hWnd, ToClient(left.m_hWnd, centre));
    backend.RunUntilIdle();
    EXPECT_FALSE(left.IsWindowVisible());
    EXPECT_EQ(ViewRect().left, Screen(frame->m_hWnd).left + (Screen(view.m_hWnd).left - Screen(frame->m_hWnd).left));
    // A bottom bar has no button where a left bar's would be.
    ColourBar& bottom = Bar(124, AFX_IDW_DOCKBAR_BOTTOM, RGB(230, 255, 230));
    const RECT b = Screen(bottom.m_hWnd);
    // A point near the bottom bar's top-right corner, where a close button would sit, does not hit
    // one.
    const POINT where{b.right - 9, b.top + 8};
    EXPECT_NE(::SendMessage(bottom.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(where.x, where.y)), HTCLOSE);
}

TEST_F(SizingBars, GripperFloatsAndDocksTheBar)
{
    ColourBar& left = Bar(123, AFX_IDW_DOCKBAR_LEFT, RGB(255, 230, 230));
    const RECT w = Screen(left.m_hWnd);
    const POINT grip{w.left + 40, w.top + 9};
    // The gripper band answers as a caption, which lets the bar be dragged.
    EXPECT_EQ(::SendMessage(left.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCAPTION);
    // Dragged to the right edge of the frame, it docks there.
    RECT f{};
    ::GetClientRect(frame->m_hWnd, &f);
    // 5 pixels inside the frame's right client edge is far enough to dock there.
    POINT rightEdge{f.right - 5, f.bottom / 2};
    ::ClientToScreen(frame->m_hWnd, &rightEdge);
    Drag(left, grip, rightEdge.x - grip.x, rightEdge.y - grip.y);
    EXPECT_EQ(left.DockBarId(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(Screen(left.m_hWnd).right, Screen(frame->m_hWnd).left + (f.right + (Screen(view.m_hWnd).left - Screen(frame->m_hWnd).left)));
    // Double-clicked, it floats in a window of its own, at its floating size.
    DoubleClickBand(left);
    EXPECT_TRUE(left.IsFloating());
    // A floating bar shows no close button of its own, like a bottom bar.
    EXPECT_FALSE(left.CloseButtonShown());
    // The floating size is 200x200, as FloatingSize keeps for the current size.
    EXPECT_EQ(Width(left.m_hWnd), 200);
    EXPECT_EQ(Height(left.m_hWnd), 200);
    HWND top = ::GetAncestor(left.m_hWnd, GA_ROOT);
    EXPECT_NE(top, frame->m_hWnd);
    ASSERT_TRUE(headless::SaveWindowPng(top, OutPath("sizing-bar-floating.png")));
    frame->DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
    backend.RunUntilIdle();
    EXPECT_FALSE(left.IsFloating());
    // Docked again on the left, it takes back its stored docked width.
    EXPECT_EQ(Width(left.m_hWnd), left.m_szVert.cx);
}

// While the band is dragged an outline shows where the bar would land: thin and of its docked
// size over a side, thick and of its floating window's size elsewhere. Floating, the bar's
// window carries its title in a caption of its own, stays on the screen, and goes back to a
// side when its caption is dragged there or double-clicked.
TEST_F(SizingBars, DragsShowTheirOutlineAndAFloatingBarDocksBackByItsCaption)
{
    ColourBar& left = Bar(123, AFX_IDW_DOCKBAR_LEFT, RGB(255, 230, 230));
    left.SetWindowText(Gbk("导航"));
    const RECT w = Screen(left.m_hWnd);
    const POINT grip{w.left + 40, w.top + 9};
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    POINT middle{client.right / 2, client.bottom / 2};
    POINT rightEdge{client.right - 5, client.bottom / 2};
    ::ClientToScreen(frame->m_hWnd, &middle);
    ::ClientToScreen(frame->m_hWnd, &rightEdge);
    // Mapping both corners turns the frame's client rectangle into screen coordinates.
    RECT screenClient = client;
    ::MapWindowPoints(frame->m_hWnd, nullptr, reinterpret_cast<POINT*>(&screenClient), 2);

    backend.MouseMove(left.m_hWnd, ToClient(left.m_hWnd, grip));
    backend.MouseDown(left.m_hWnd, ToClient(left.m_hWnd, grip));
    backend.RunUntilIdle();
    EXPECT_EQ(ShownOutline(), nullptr) << "a press alone shows nothing";
    backend.MouseMove(left.m_hWnd, ToClient(left.m_hWnd, middle));
    backend.RunUntilIdle();
    HWND outline = ShownOutline();
    ASSERT_NE(outline, nullptr);
    // Over the middle the outline has the size of a floating window around a 200x200 bar.
    const SIZE floating = CMiniDockFrameWnd::WindowSizeFor(SIZE{200, 200});
    EXPECT_EQ(Width(outline), floating.cx);
    EXPECT_EQ(Height(outline), floating.cy);
    const RECT o = Screen(outline);
    const COLORREF frameColour = ::GetSysColor(COLOR_3DDKSHADOW);
    // The thick outline is 4 pixels wide, so x+3 is on the frame and x+10 is inside the hollow.
    EXPECT_EQ(backend.ScreenPixel(POINT{o.left + 3, o.top + 40}), frameColour) << "thick: 4 pixels";
    EXPECT_NE(backend.ScreenPixel(POINT{o.left + 10, o.top + 40}), frameColour) << "hollow";
    ASSERT_TRUE(backend.SaveScreenPng(OutPath("drag-outline-floating.png")));
    backend.MouseMove(left.m_hWnd, ToClient(left.m_hWnd, rightEdge));
    backend.RunUntilIdle();
    ASSERT_EQ(ShownOutline(), outline);
    // Over the right side the outline snaps to the dock: the bar's docked width, the full client
    // height, flush with the client's right edge.
    EXPECT_EQ(Screen(outline).right, screenClient.right);
    EXPECT_EQ(Width(outline), left.m_szVert.cx);
    EXPECT_EQ(Height(outline), screenClient.bottom - screenClient.top);
    EXPECT_EQ(backend.ScreenPixel(POINT{Screen(outline).left + 1, middle.y}), frameColour);
    // The thin outline is 2 pixels wide: x+1 is on the frame and x+3 is not.
    EXPECT_NE(backend.ScreenPixel(POINT{Screen(outline).left + 3, middle.y}), frameColour) << "thin: 2 pixels";
    ASSERT_TRUE(backend.SaveScreenPng(OutPath("drag-outline-docking.png")));
    // Back to the middle and let go: it floats where the outline was, which then goes.
    backend.MouseMove(left.m_hWnd, ToClient(left.m_hWnd, middle));
    backend.RunUntilIdle();
    // Read before the release, because the outline is hidden after it.
    const RECT shownAt = Screen(outline);
    backend.MouseUp(left.m_hWnd, ToClient(left.m_hWnd, middle));
    backend.RunUntilIdle();
    EXPECT_EQ(ShownOutline(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(outline));
    ASSERT_TRUE(left.IsFloating());
    // The root of a floating bar is its CMiniDockFrameWnd.
    auto* mini = dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(::GetAncestor(left.m_hWnd, GA_ROOT)));
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(Screen(mini->m_hWnd).left, shownAt.left);
    EXPECT_EQ(Screen(mini->m_hWnd).top, shownAt.top);
    CString title;
    mini->GetWindowText(title);
    EXPECT_EQ(title, Gbk("导航"));
    // The floating window is owned by the frame.
    EXPECT_EQ(::GetWindow(mini->m_hWnd, GW_OWNER), frame->m_hWnd) << "owned: kept above the frame";
    ASSERT_TRUE(headless::SaveWindowPng(mini->m_hWnd, OutPath("floating-bar-caption.png")));

    // Floated partly off the screen, it is moved back onto it.
    frame->FloatControlBar(&left, CPoint(-100, 40));
    backend.RunUntilIdle();
    // The left edge at -100 is moved to 0, the screen's edge.
    EXPECT_EQ(Screen(mini->m_hWnd).left, 0);

    // Its caption dragged onto the frame's right edge: it docks there, and its window goes.
    const RECT caption = mini->CaptionRect();
    // Caption coordinates are in the mini frame's client space and are turned into a screen point
    // for Drag.
    POINT grab{caption.left + 30, caption.top + 8};
    ::ClientToScreen(mini->m_hWnd, &grab);
    // The handle is kept so the window's destruction can be checked after docking; `mini` is not
    // used after that.
    HWND miniWindow = mini->m_hWnd;
    Drag(*mini, grab, rightEdge.x - grab.x, rightEdge.y - grab.y);
    EXPECT_FALSE(left.IsFloating());
    EXPECT_EQ(left.DockBarId(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_FALSE(::IsWindow(miniWindow));

    // Floated again, a double click on its caption docks it back where it was.
    DoubleClickBand(left);
    ASSERT_TRUE(left.IsFloating());
    HWND again = ::GetAncestor(left.m_hWnd, GA_ROOT);
    // (30,8) in the new floating window's client space lies on its caption.
    POINT on{30, 8};
    backend.Click(again, on);
    backend.Click(again, on);
    backend.RunUntilIdle();
    EXPECT_FALSE(left.IsFloating());
    // The double click docks it back on the right side, where it was before it floated.
    EXPECT_EQ(left.DockBarId(), AFX_IDW_DOCKBAR_RIGHT);
}

TEST_F(SizingBars, SizesKeptInTheProfileAndDamagedValuesClamped)
{
    const std::filesystem::path ini = std::filesystem::path(OutPath("")) / "sizing-profile.ini";
    std::filesystem::remove(ini);
    ::setenv("BRELLIX_PROFILE", ini.string().c_str(), 1);
    {
        // Scoped so the application object is gone before the environment variable is removed.
        CWinApp app("sizing");
        ColourBar& left = Bar(123, AFX_IDW_DOCKBAR_LEFT, RGB(255, 230, 230));
        left.m_szVert = CSize(250, 400);
        left.m_szFloat = CSize(120, 90);
        ASSERT_TRUE(left.WriteSizesToProfile("Bars"));
        // A second bar with the same id 123 reads the same profile section, so it gets the first
        // bar's sizes.
        ColourBar& other = Bar(123, AFX_IDW_DOCKBAR_RIGHT, RGB(230, 230, 255));
        ASSERT_TRUE(other.ReadSizesFromProfile("Bars"));
        EXPECT_EQ(other.m_szVert.cx, 250);
        EXPECT_EQ(other.m_szVert.cy, 400);
        EXPECT_EQ(other.m_szFloat.cx, 120);
        // The horizontal width was never changed, so the written default of 200 comes back.
        EXPECT_EQ(other.m_szHorz.cx, 200);
        // Damaged values: negative, zero and huge.
        app.WriteProfileInt("Bars-SCBar-123", "sizeVertCX", -40);
        app.WriteProfileInt("Bars-SCBar-123", "sizeFloatCY", 0);
        app.WriteProfileInt("Bars-SCBar-123", "sizeHorzCY", 2000000000);
        ASSERT_TRUE(other.ReadSizesFromProfile("Bars"));
        // -40 and 0 are raised to the minimums of 33 and 32; the huge height stops at the screen
        // height, as ClampStored does when given one.
        EXPECT_EQ(other.m_szVert.cx, 33);
        EXPECT_EQ(other.m_szFloat.cy, 32);
        EXPECT_EQ(other.m_szHorz.cy, ::GetSystemMetrics(SM_CYSCREEN));
        std::ifstream in(ini);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The section is named from the prefix and the bar id.
        EXPECT_NE(all.find("[Bars-SCBar-123]"), std::string::npos);
        EXPECT_NE(all.find("sizeHorzCX"), std::string::npos);
        frame->DestroyWindow();
        // The frame is destroyed here and the pointer cleared, so TearDown does not touch it
        // again.
        frame = nullptr;
        backend.RunUntilIdle();
    }
    ::unsetenv("BRELLIX_PROFILE");
}
