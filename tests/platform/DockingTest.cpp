// Docking: rows of bars along the frame's sides, floating in small windows and docking back,
// driven by calls and by scripted mouse drags; delayed show and hide, layouts asked for during a
// layout, the dynamic layout modes, and a screenshot of a frame with bars on three sides and one
// floating.
#include "MfcTestSupport.h"

#include "platform/mfc/CDockBar.h"
#include "platform/mfc/CFrameWnd.h"

#include <memory>
#include <string>
#include <vector>

using namespace mfctest;

namespace {

// A bar of a fixed size (long side along the dock) that paints itself in one colour.
class TestBar : public CControlBar {
public:
    CSize size{120, 24};
    COLORREF colour = RGB(200, 200, 255);
    std::vector<DWORD> modes;  // what CalcDynamicLayout was asked
    int growOnce = 0;          // grows by this much on the next layout and asks for another

    BOOL Make(CFrameWnd* frame, UINT id, CSize s, COLORREF c)
    {
        size = s;
        colour = c;
        if (!CreateBar(WS_CHILD | WS_VISIBLE | CBRS_TOP, frame, id))
            return FALSE;
        SetBarStyle(GetBarStyle() | CBRS_GRIPPER);
        return TRUE;
    }
    CSize CalcFixedLayout(BOOL, BOOL horizontal) override
    {
        return horizontal ? size : CSize(size.cy, size.cx);
    }
    CSize CalcDynamicLayout(int length, DWORD mode) override
    {
        modes.push_back(mode);
        if (growOnce) {
            size.cy += growOnce;
            growOnce = 0;
            GetDockingFrame()->RecalcLayout();  // during the frame's own layout
        }
        return CControlBar::CalcDynamicLayout(length, mode);
    }
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    void OnPaint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        DrawGripper(dc);
        EndPaint(m_hWnd, &ps);
    }
    RECT Gripper() const { return GripperRect(); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestBar, CControlBar)
    ON_WM_PAINT()
END_MESSAGE_MAP()

COLORREF PixelAt(HWND hwnd, POINT p)
{
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(hwnd, dc);
    return c;
}

class DockFrame : public CFrameWnd {
public:
    int layouts = 0;
    void RecalcLayout(BOOL notify = TRUE) override
    {
        if (!m_inRecalc)
            ++layouts;
        CFrameWnd::RecalcLayout(notify);
    }
};

class Docking : public MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        frame = new DockFrame;
        ASSERT_NO_FATAL_FAILURE(MakeDockingFrame(*frame, "docking", RECT{0, 0, 480, 360}, view, backend));
    }
    void TearDown() override
    {
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        MfcTest::TearDown();
    }
    TestBar& Bar(UINT id, CSize s, COLORREF c, DWORD allowed = CBRS_ALIGN_ANY)
    {
        bars.push_back(std::make_unique<TestBar>());
        TestBar& bar = *bars.back();
        EXPECT_TRUE(bar.Make(frame, id, s, c));
        bar.EnableDocking(allowed);
        return bar;
    }
    RECT Screen(CWnd& w)
    {
        RECT r{};
        ::GetWindowRect(w.m_hWnd, &r);
        return r;
    }
    RECT ViewRect()
    {
        RECT r{};
        ::GetWindowRect(view.m_hWnd, &r);
        ::ScreenToClient(frame->m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(frame->m_hWnd, reinterpret_cast<POINT*>(&r.right));
        return r;
    }
    // Presses the bar's gripper and lets go at `screen`, moving there in steps.
    void Drag(TestBar& bar, POINT screen)
    {
        const RECT g = bar.Gripper();
        const POINT start{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
        backend.MouseDown(bar.m_hWnd, start);
        backend.RunUntilIdle();
        POINT target = screen;
        ::ScreenToClient(bar.m_hWnd, &target);
        backend.MouseMove(bar.m_hWnd, POINT{(start.x + target.x) / 2, (start.y + target.y) / 2});
        backend.MouseMove(bar.m_hWnd, target);
        backend.MouseUp(bar.m_hWnd, target);
        backend.RunUntilIdle();
    }
    CDockBar* DockOf(UINT id) { return dynamic_cast<CDockBar*>(frame->GetControlBar(id)); }
    // Docks bars on three sides: `a` at the top; `b` joins a's row, placed `x` pixels right of
    // the top dock's left edge; `c` starts a second row below them; `left` and `bottom` on those
    // sides.
    void DockOnThreeSides(TestBar& a, TestBar& b, int x, TestBar& c, TestBar& left, TestBar& bottom)
    {
        frame->DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
        const RECT top = Screen(*DockOf(AFX_IDW_DOCKBAR_TOP));
        RECT beside{top.left + x, top.top + 2, top.left + x + b.size.cx, top.top + 2 + b.size.cy};
        frame->DockControlBar(&b, AFX_IDW_DOCKBAR_TOP, &beside);
        frame->DockControlBar(&c, AFX_IDW_DOCKBAR_TOP);
        frame->DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
        frame->DockControlBar(&bottom, AFX_IDW_DOCKBAR_BOTTOM);
    }

    DockFrame* frame = nullptr;
    CWnd view;
    std::vector<std::unique_ptr<TestBar>> bars;
};

} // namespace

TEST(DockRowsLayout, BarsSitAtTheirPlacesAndStayInside)
{
    struct Case {
        const char* name;
        std::vector<std::vector<SIZE>> sizes;
        std::vector<std::vector<int>> preferred;
        bool horizontal;
        int length;
        std::vector<std::vector<RECT>> expected;
        int thickness;
    };
    const Case cases[] = {
        {"one row, packed; a row is as thick as its thickest bar", {{{100, 20}, {50, 30}}}, {{0, 0}}, true, 400, {{{0, 0, 100, 30}, {100, 0, 150, 30}}}, 30},
        {"preferred offsets", {{{100, 20}, {50, 20}}}, {{10, 200}}, true, 400, {{{10, 0, 110, 20}, {200, 0, 250, 20}}}, 20},
        {"overlap pushes right", {{{100, 20}, {50, 20}}}, {{0, 50}}, true, 400, {{{0, 0, 100, 20}, {100, 0, 150, 20}}}, 20},
        {"too far right is pulled back", {{{100, 20}, {50, 20}}}, {{0, 390}}, true, 400, {{{0, 0, 100, 20}, {350, 0, 400, 20}}}, 20},
        {"two rows", {{{100, 20}}, {{80, 26}}}, {{0}, {0}}, true, 400, {{{0, 0, 100, 20}}, {{0, 20, 80, 46}}}, 46},
        {"vertical", {{{24, 100}, {30, 60}}}, {{0, 0}}, false, 300, {{{0, 0, 30, 100}, {0, 100, 30, 160}}}, 30},
        {"longer than the dock starts at 0", {{{500, 20}}}, {{40}}, true, 300, {{{0, 0, 500, 20}}}, 20},
    };
    for (const Case& c : cases) {
        int thickness = -1;
        const auto rects = DockRows(c.sizes, c.preferred, c.horizontal, c.length, thickness);
        EXPECT_EQ(thickness, c.thickness) << c.name;
        ASSERT_EQ(rects.size(), c.expected.size()) << c.name;
        for (size_t r = 0; r < rects.size(); ++r)
            for (size_t i = 0; i < rects[r].size(); ++i) {
                const RECT& a = rects[r][i];
                const RECT& e = c.expected[r][i];
                EXPECT_TRUE(a.left == e.left && a.top == e.top && a.right == e.right && a.bottom == e.bottom)
                    << c.name << " row " << r << " bar " << i << ": " << a.left << "," << a.top << "," << a.right << ","
                    << a.bottom;
            }
    }
}

TEST_F(Docking, BarsDockInRowsOnThreeSidesAndTheViewTakesTheRest)
{
    TestBar& a = Bar(0xE802, CSize(120, 24), RGB(255, 200, 200));
    TestBar& b = Bar(0xE803, CSize(100, 24), RGB(200, 255, 200));
    TestBar& c = Bar(0xE804, CSize(140, 30), RGB(200, 200, 255));
    TestBar& left = Bar(0xE805, CSize(100, 28), RGB(255, 255, 180));
    TestBar& bottom = Bar(0xE806, CSize(160, 22), RGB(220, 220, 220));
    DockOnThreeSides(a, b, 200, c, left, bottom);
    backend.RunUntilIdle();
    CDockBar* topDock = DockOf(AFX_IDW_DOCKBAR_TOP);
    ASSERT_NE(topDock, nullptr);
    EXPECT_EQ(topDock->GetRowCount(), 2);
    EXPECT_EQ(topDock->RowOf(&a), 0);
    EXPECT_EQ(topDock->RowOf(&b), 0);
    EXPECT_EQ(topDock->RowOf(&c), 1);
    // Between the bars of a row the dock bar shows its own face.
    topDock->UpdateWindow();
    EXPECT_EQ(PixelAt(topDock->m_hWnd, 160, 10), GetSysColor(COLOR_BTNFACE));
    const RECT ra = Screen(a), rb = Screen(b), rc = Screen(c);
    EXPECT_EQ(ra.top, rb.top);
    EXPECT_EQ(rb.left - ra.left, 200);
    EXPECT_EQ(rc.top, ra.top + 24);
    EXPECT_EQ(left.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
    EXPECT_EQ(Screen(left).right - Screen(left).left, 28) << "a bar on a side stands upright";
    // The view fills what the three docks leave.
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    const RECT v = ViewRect();
    EXPECT_EQ(v.top, 24 + 30);
    EXPECT_EQ(v.left, 28);
    EXPECT_EQ(v.bottom, client.bottom - 22);
    EXPECT_EQ(v.right, client.right);
    // Docking a bar to a side it does not allow puts it on the first side it does; one that
    // allows a side the frame has no dock bar for, or no side at all, floats.
    TestBar& onlyBottom = Bar(0xE807, CSize(60, 20), RGB(0, 0, 0), CBRS_ALIGN_BOTTOM);
    frame->DockControlBar(&onlyBottom, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(onlyBottom.m_pDockBar, DockOf(AFX_IDW_DOCKBAR_BOTTOM));
    frame->DockControlBar(&onlyBottom, 0x1234);
    EXPECT_EQ(onlyBottom.m_pDockBar, DockOf(AFX_IDW_DOCKBAR_BOTTOM));
    CFrameWnd* bare = new CFrameWnd;
    ASSERT_TRUE(bare->Create(nullptr, "bare", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100}));
    bare->EnableDocking(CBRS_ALIGN_TOP);
    TestBar lonely;
    ASSERT_TRUE(lonely.Make(bare, 0xE808, CSize(50, 20), RGB(0, 0, 0)));
    lonely.EnableDocking(CBRS_ALIGN_LEFT);
    bare->DockControlBar(&lonely, AFX_IDW_DOCKBAR_TOP);
    EXPECT_TRUE(lonely.IsFloating());
    bare->DestroyWindow();
    backend.RunUntilIdle();
}

TEST_F(Docking, DraggingFloatsABarAndDockingItBackByMouse)
{
    TestBar& a = Bar(0xE802, CSize(120, 24), RGB(255, 200, 200));
    TestBar& b = Bar(0xE803, CSize(100, 24), RGB(200, 255, 200));
    frame->DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(&b, AFX_IDW_DOCKBAR_TOP);
    backend.RunUntilIdle();
    EXPECT_EQ(ViewRect().top, 48);
    // Off the top dock into the middle of the frame: it floats in a window of its own.
    RECT f = Screen(*frame);
    Drag(b, POINT{f.left + 240, f.top + 200});
    ASSERT_TRUE(b.IsFloating());
    HWND mini = ::GetAncestor(b.m_hWnd, GA_ROOT);
    EXPECT_NE(mini, frame->m_hWnd);
    EXPECT_TRUE(::IsWindowVisible(mini));
    EXPECT_EQ(ViewRect().top, 24) << "the row it left is gone";
    // Its gripper dropped on the left edge docks it there.
    f = Screen(*frame);
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    POINT leftEdge{5, client.bottom / 2};
    ::ClientToScreen(frame->m_hWnd, &leftEdge);
    Drag(b, leftEdge);
    EXPECT_FALSE(b.IsFloating());
    EXPECT_EQ(b.m_pDockBar, DockOf(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_FALSE(::IsWindow(mini)) << "the empty floating window is gone";
    EXPECT_EQ(ViewRect().left, 24);
    // Dropped on the top dock beside a: the same row.
    POINT topRow{300, 10};
    ::ClientToScreen(frame->m_hWnd, &topRow);
    Drag(b, topRow);
    EXPECT_EQ(b.m_pDockBar, DockOf(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(DockOf(AFX_IDW_DOCKBAR_TOP)->RowOf(&b), 0);
    EXPECT_EQ(ViewRect().top, 24);
    // A double click on the gripper floats it, another docks it back where it was.
    const RECT g = b.Gripper();
    backend.Click(b.m_hWnd, POINT{g.left + 3, g.top + 5});
    backend.Click(b.m_hWnd, POINT{g.left + 3, g.top + 5});
    backend.RunUntilIdle();
    EXPECT_TRUE(b.IsFloating());
    const RECT g2 = b.Gripper();
    backend.Click(b.m_hWnd, POINT{g2.left + 3, g2.top + 5});
    backend.Click(b.m_hWnd, POINT{g2.left + 3, g2.top + 5});
    backend.RunUntilIdle();
    EXPECT_FALSE(b.IsFloating());
    EXPECT_EQ(b.m_pDockBar, DockOf(AFX_IDW_DOCKBAR_TOP));
}

TEST_F(Docking, DelayedShowAndHideWaitForOneLayout)
{
    TestBar& a = Bar(0xE802, CSize(120, 24), RGB(255, 200, 200));
    frame->DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
    backend.RunUntilIdle();
    frame->layouts = 0;
    frame->ShowControlBar(&a, FALSE, TRUE);
    EXPECT_FALSE(a.IsVisible()) << "it answers as it will be";
    EXPECT_TRUE(::GetWindowLong(a.m_hWnd, GWL_STYLE) & WS_VISIBLE) << "but the window waits";
    frame->DelayRecalcLayout();
    frame->DelayRecalcLayout();
    EXPECT_EQ(frame->layouts, 0);
    backend.RunUntilIdle();
    EXPECT_EQ(frame->layouts, 1) << "one layout for all the requests";
    EXPECT_FALSE(::GetWindowLong(a.m_hWnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(ViewRect().top, 0);
    frame->ShowControlBar(&a, TRUE, TRUE);
    backend.RunUntilIdle();
    EXPECT_TRUE(::GetWindowLong(a.m_hWnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(ViewRect().top, 24);
    // Shown and hidden again before the layout: nothing changes.
    frame->ShowControlBar(&a, FALSE, TRUE);
    frame->ShowControlBar(&a, TRUE, TRUE);
    backend.RunUntilIdle();
    EXPECT_TRUE(a.IsVisible());
    EXPECT_EQ(ViewRect().top, 24);
    // At once.
    frame->ShowControlBar(&a, FALSE, FALSE);
    EXPECT_EQ(ViewRect().top, 0);
}

TEST_F(Docking, ALayoutAskedForDuringALayoutIsNotLost)
{
    TestBar& a = Bar(0xE802, CSize(120, 24), RGB(255, 200, 200));
    frame->DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
    backend.RunUntilIdle();
    EXPECT_EQ(ViewRect().top, 24);
    // The bar grows while the frame lays it out, and asks for a layout then.
    a.growOnce = 16;
    frame->RecalcLayout();
    EXPECT_EQ(ViewRect().top, 40);
    EXPECT_EQ(Screen(a).bottom - Screen(a).top, 40);
    // The same through a delayed request made during the layout.
    a.growOnce = 10;
    frame->DelayRecalcLayout();
    backend.RunUntilIdle();
    EXPECT_EQ(ViewRect().top, 50);
}

TEST_F(Docking, DynamicLayoutIsAskedWithTheModeOfItsPlace)
{
    TestBar& a = Bar(0xE802, CSize(120, 24), RGB(255, 200, 200));
    struct Case {
        UINT dock;
        DWORD mode;
    };
    const Case cases[] = {{AFX_IDW_DOCKBAR_TOP, LM_HORZ | LM_HORZDOCK},
                          {AFX_IDW_DOCKBAR_BOTTOM, LM_HORZ | LM_HORZDOCK},
                          {AFX_IDW_DOCKBAR_LEFT, LM_VERTDOCK},
                          {AFX_IDW_DOCKBAR_RIGHT, LM_VERTDOCK}};
    for (const Case& c : cases) {
        frame->DockControlBar(&a, c.dock);
        a.modes.clear();
        frame->RecalcLayout();
        ASSERT_FALSE(a.modes.empty());
        EXPECT_EQ(a.modes.back(), c.mode) << std::hex << c.dock;
    }
    frame->FloatControlBar(&a, CPoint(100, 100));
    EXPECT_EQ(a.modes.back(), LM_HORZ | LM_MRUWIDTH);
}

TEST_F(Docking, ScreenshotOfBarsOnThreeSidesAndOneFloating)
{
    TestBar& a = Bar(0xE802, CSize(140, 26), RGB(250, 190, 190));
    TestBar& b = Bar(0xE803, CSize(110, 26), RGB(190, 250, 190));
    TestBar& c = Bar(0xE804, CSize(180, 26), RGB(190, 190, 250));
    TestBar& l = Bar(0xE805, CSize(150, 30), RGB(250, 250, 170));
    TestBar& d = Bar(0xE806, CSize(200, 24), RGB(210, 210, 210));
    TestBar& fl = Bar(0xE807, CSize(130, 28), RGB(250, 200, 120));
    DockOnThreeSides(a, b, 160, c, l, d);
    frame->DockControlBar(&fl, AFX_IDW_DOCKBAR_RIGHT);
    RECT f = Screen(*frame);
    frame->FloatControlBar(&fl, CPoint(f.left + 260, f.top + 150));
    backend.RunUntilIdle();
    Save(frame->m_hWnd, "DockingFrame.png");
    Save(::GetAncestor(fl.m_hWnd, GA_ROOT), "DockingFloating.png");
    // Key pixels: each docked bar's colour inside its rectangle.
    for (TestBar* bar : {&a, &b, &c, &l, &d}) {
        RECT r = Screen(*bar);
        POINT p{(r.left + r.right) / 2 + 6, (r.top + r.bottom) / 2};
        ::ScreenToClient(bar->m_hWnd, &p);
        EXPECT_EQ(PixelAt(bar->m_hWnd, p), bar->colour);
    }
}
