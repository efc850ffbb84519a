// The splitter: adding rows and columns, the three layout modes, anchoring, row percentages,
// divider hit codes, dragging (live and with tracker lines), cancelling, equalising, painting.
#include "TabTestSupport.h"

#include "docking/SplitterCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "platform/window/VirtualKeys.h"

using namespace tabtest;

namespace {

class Splitter : public TabTest {
protected:
    // Widens the parent to 800x700 so that every splitter made below fits inside it. The largest
    // is placed at (10, 200) and is 302 pixels tall. Running to idle lets the resize settle before
    // a test starts.
    void SetUp() override
    {
        TabTest::SetUp();
        MoveWindow(parent, 0, 0, 800, 700, TRUE);
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        // The splitter goes first. A pane may already be gone with its parent window, so the
        // IsWindow check skips panes that no longer exist.
        splitter.reset();
        for (HWND pane : panes)
            if (IsWindow(pane))
                DestroyWindow(pane);
        panes.clear();
        TabTest::TearDown();
    }
    // A splitter whose client area is width x height (its one-pixel frame comes on top).
    SplitterCtrl& Make(int rows, int columns, int width, int height)
    {
        // Each call replaces any earlier splitter, so a test can call Make again to start from a
        // fresh one.
        splitter = std::make_unique<SplitterCtrl>();
        EXPECT_TRUE(splitter->Create(CWnd::FromHandle(parent), WS_CHILD | WS_VISIBLE,
                                     CRect(10, 200, 10 + width + 2, 200 + height + 2), 150));
        // Rows and columns are added one by one, so the shares come out as AddRow and AddColumn
        // split them.
        for (int r = 0; r < rows; ++r)
            splitter->AddRow();
        for (int c = 0; c < columns; ++c)
            splitter->AddColumn();
        return *splitter;
    }
    // Spans of the cells along a row or down a column: "l-r" pairs.
    std::string Columns(int row = 0) const
    {
        // Gives the cell spans separated by spaces, for example "0-100 106-206 212-300" for three
        // columns with 6-pixel dividers between them.
        std::string s;
        for (int c = 0; c < splitter->GetColumnCount(); ++c) {
            const CRect r = splitter->GetCellRect(row, c);
            s.append(c ? " " : "").append(std::to_string(r.left)).append("-").append(std::to_string(r.right));
        }
        return s;
    }
    std::string Rows(int column = 0) const
    {
        std::string s;
        for (int r = 0; r < splitter->GetRowCount(); ++r) {
            const CRect rect = splitter->GetCellRect(r, column);
            s.append(r ? " " : "").append(std::to_string(rect.top)).append("-").append(std::to_string(rect.bottom));
        }
        return s;
    }
    HWND Pane(const char* cls, const char* text, DWORD style = 0)
    {
        // Creates the pane as a 10x10 child of the splitter, which later places it. Make must run
        // first, because the splitter handle is the parent.
        HWND pane = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, splitter->GetSafeHwnd(),
                                   nullptr, nullptr, nullptr);
        SendMessage(pane, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DefaultFont()), FALSE);
        // The pane is recorded so that TearDown can destroy it.
        panes.push_back(pane);
        return pane;
    }
    void DragRowDivider(int index, int dy, bool release)
    {
        // Presses at the centre of the divider. With 103-109 this is y 106, so a dy of 30 ends at
        // 136.
        const CRect d = splitter->GetRowDividerRect(index);
        const CPoint from((d.left + d.right) / 2, (d.top + d.bottom) / 2);
        backend.MouseDown(splitter->GetSafeHwnd(), from);
        // Running to idle after each event makes the splitter handle every event before the next
        // one arrives. Without release the drag is left in progress, for the caller to end.
        backend.RunUntilIdle();
        backend.MouseMove(splitter->GetSafeHwnd(), CPoint(from.x, from.y + dy));
        backend.RunUntilIdle();
        if (release) {
            backend.MouseUp(splitter->GetSafeHwnd(), CPoint(from.x, from.y + dy));
            backend.RunUntilIdle();
        }
    }

    std::unique_ptr<SplitterCtrl> splitter;
    std::vector<HWND> panes;
    CWinApp app;  // its loop gives the splitter the Esc key first
};

TEST_F(Splitter, RowsAndColumnsHalveTheShareOfTheOneBefore)
{
    // Two rows get 0.5 each. The single column holds the whole width, 1.0.
    Make(2, 1, 100, 100);
    EXPECT_DOUBLE_EQ(splitter->GetCell(0, 0).now.rowPart, 0.5);
    EXPECT_DOUBLE_EQ(splitter->GetCell(1, 0).now.rowPart, 0.5);
    EXPECT_DOUBLE_EQ(splitter->GetCell(0, 0).now.columnPart, 1.0);
    splitter->AddColumn();
    splitter->AddColumn();
    // The second column halves the first, from 1.0 to 0.5 and 0.5. The third halves the second, to
    // 0.25 and 0.25.
    EXPECT_DOUBLE_EQ(splitter->GetCell(1, 0).now.columnPart, 0.5);
    EXPECT_DOUBLE_EQ(splitter->GetCell(1, 1).now.columnPart, 0.25);
    EXPECT_DOUBLE_EQ(splitter->GetCell(1, 2).now.columnPart, 0.25);
    EXPECT_DOUBLE_EQ(splitter->GetCell(1, 2).now.rowPart, 0.5);
    splitter->AddRow();
    // Row 2 takes half of row 1's 0.5, so rows 1 and 2 end at 0.25 each and row 0 keeps 0.5.
    EXPECT_DOUBLE_EQ(splitter->GetCell(1, 1).now.rowPart, 0.25);
    EXPECT_DOUBLE_EQ(splitter->GetCell(2, 1).now.rowPart, 0.25);
    EXPECT_DOUBLE_EQ(splitter->GetCell(2, 1).now.columnPart, 0.25);
    EXPECT_EQ(splitter->GetCell(2, 1).now.height, 100);
    EXPECT_EQ(splitter->GetCell(2, 1).rowDivider, 1);
}

TEST_F(Splitter, NothingIsLaidOutWithoutRowsOrColumns)
{
    // With no cells, the first cell rect is empty.
    Make(0, 0, 100, 100);
    splitter->Update();
    EXPECT_TRUE(splitter->GetCellRect(0, 0).IsRectEmpty());
    // Rows without columns give no height and no divider under the point (-1).
    Make(2, 0, 100, 100);
    splitter->Update();
    EXPECT_EQ(splitter->GetTotalCellHeight(), 0);
    EXPECT_EQ(splitter->HitRowDivider(CPoint(50, 50)), -1);
}

TEST_F(Splitter, ThreeColumnsInEachModeAndAnchor)
{
    struct Case {
        const char* name;
        int mode;
        int anchor;
        int minimum;
        const char* columns;
    };
    // 300 pixels of client, two 6-pixel dividers: 288 for the cells. Stored widths are 100
    // each, shares 0.5, 0.25, 0.25.
    const Case cases[] = {
        {"keep sizes", 0, 0, 0, "0-100 106-206 212-300"},
        {"sum of sizes", 1, 0, 0, "0-100 106-206 212-300"},
        {"proportional", 2, 0, 0, "0-144 150-222 228-300"},
        {"proportional from the right", 2, 2, 0, "156-300 78-150 0-72"},
        {"keep sizes from the right", 0, 2, 0, "200-300 94-194 0-88"},
        {"proportional with a minimum", 2, 0, 80, "0-128 134-214 220-300"},
        {"keep sizes with a minimum", 0, 0, 95, "0-98 104-199 205-300"},
    };
    // A fresh splitter for each case, so that settings from one case do not carry into the next.
    for (const Case& c : cases) {
        Make(1, 3, 300, 100);
        splitter->SetResizeMode(c.mode);
        splitter->SetAnchor(c.anchor);
        splitter->SetMinimumCellSize(c.minimum, 0);
        splitter->Update();
        EXPECT_EQ(Columns(), c.columns) << c.name;
        EXPECT_EQ(splitter->GetTotalCellWidth(), 288) << c.name;
        EXPECT_EQ(Rows(), "0-100") << c.name;
    }
}

TEST_F(Splitter, KeepSizesShrinksTheLaterColumnsWhenRoomRunsOut)
{
    Make(1, 3, 150, 50);
    splitter->SetResizeMode(0);
    splitter->Update();
    // The cells get 150 - 12 = 138 pixels. The first keeps its 100 and the second gets the
    // remaining 38. The share is then recomputed from the width actually given.
    EXPECT_EQ(Columns(), "0-100 106-144 150-150");  // the second gets what room is left, the last none
    EXPECT_NEAR(splitter->GetCell(0, 0).now.columnPart, 100.0 / 138, 1e-9);
}

TEST_F(Splitter, RowPercentsApplyOnlyWhenTheyMakeAHundred)
{
    // Mode 2 scales the rows to their shares, so 0.5 of 206 is 103 each.
    Make(2, 1, 100, 212);  // 212 - 6 = 206 pixels for the rows
    splitter->SetResizeMode(2);
    splitter->Update();
    ASSERT_EQ(splitter->GetTotalCellHeight(), 206);
    struct Case {
        std::vector<int> percents;
        double first;
        int heights[2];
    };
    // Worked case: 30% of 206 is 61.8, which rounds to 62, and the other row gets 144. Both lists
    // that are ignored keep the shares from the case before.
    const Case cases[] = {
        {{50, 40}, 0.5, {103, 103}},  // ignored: the earlier shares stay
        {{30, 70}, 0.3, {62, 144}},
        {{30, 60, 10}, 0.3, {62, 144}},  // one value per row or nothing
        {{50, 50}, 0.5, {103, 103}},
    };
    for (const Case& c : cases) {
        // The stored heights change at once. The rects read by Rows() move only after the Update
        // at the end.
        splitter->SetRowPercents(c.percents);
        EXPECT_DOUBLE_EQ(splitter->GetCell(0, 0).now.rowPart, c.first);
        EXPECT_EQ(splitter->GetCell(0, 0).now.height, c.heights[0]);
        EXPECT_EQ(splitter->GetCell(1, 0).now.height, c.heights[1]);
    }
    splitter->Update();
    EXPECT_EQ(Rows(), "0-103 109-212");
}

TEST_F(Splitter, PaneSetUpPlacesBothWindows)
{
    // Starts empty and adds the cells by hand, which must give the same layout as Make(2, 1, ...).
    Make(0, 0, 200, 212);
    splitter->AddRow();
    splitter->AddRow();
    splitter->AddColumn();
    HWND top = Pane("LISTBOX", "");
    HWND bottom = Pane("EDIT", "", ES_MULTILINE);
    splitter->SetWindow(0, 0, top);
    splitter->SetWindow(1, 0, bottom);
    splitter->SetResizeMode(2);
    splitter->SetRowPercents({50, 50});
    splitter->Update();
    // Placing the pane adds WS_CLIPSIBLINGS to its style.
    EXPECT_TRUE(GetWindowLong(top, GWL_STYLE) & WS_CLIPSIBLINGS);
    CRect r;
    GetWindowRect(bottom, &r);
    splitter->ScreenToClient(&r);
    // The bottom pane is read in splitter client coordinates: cells 0-103 and 109-212 around the
    // 6-pixel divider.
    EXPECT_EQ(r, CRect(0, 109, 200, 212));
    GetWindowRect(top, &r);
    splitter->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(0, 0, 200, 103));
    // Growing the splitter keeps the halves.
    splitter->MoveWindow(10, 10, 202, 302);
    // The new size includes the frame, so the client is 200x300 and the rows get 294 pixels, 147
    // each.
    backend.RunUntilIdle();
    EXPECT_EQ(Rows(), "0-147 153-300");
}

TEST_F(Splitter, HitCodesOfTheDividers)
{
    Make(2, 2, 200, 200);
    splitter->SetResizeMode(2);
    splitter->Update();
    // Cells 0-97 and 103-200 both ways.
    struct Case {
        CPoint point;
        LRESULT hit;
    };
    // Points on the horizontal divider, on the vertical one, on their crossing, and inside two
    // cells.
    const Case cases[] = {
        {{50, 99}, kSplitterHitRow},
        {{99, 50}, kSplitterHitColumn},
        {{100, 100}, kSplitterHitBoth},
        {{50, 50}, HTCLIENT},
        {{150, 150}, HTCLIENT},
    };
    for (const Case& c : cases) {
        // WM_NCHITTEST takes screen coordinates packed as two 16-bit words, so the client point is
        // converted first.
        CPoint screen = c.point;
        splitter->ClientToScreen(&screen);
        EXPECT_EQ(splitter->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y))),
                  c.hit)
            << c.point.x << "," << c.point.y;
    }
}

TEST_F(Splitter, LiveDragMovesAtOnceAndEscRestoresEverything)
{
    Make(2, 1, 100, 212);
    HWND top = Pane("LISTBOX", "");
    splitter->SetWindow(0, 0, top);
    splitter->SetResizeMode(2);
    // Mode 1 moves the dividers as the mouse moves, not on release.
    splitter->SetDragMode(1);
    splitter->Update();
    ::SetFocus(top);  // Esc reaches the splitter while the focus is in one of its panes
    DragRowDivider(0, 30, false);
    EXPECT_TRUE(splitter->IsDragging());
    // 103 + 30 = 133, and the pane is resized during the drag, not just the cell.
    EXPECT_EQ(Rows(), "0-133 139-212");
    CRect r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.Height(), 133);
    backend.PressKey(VK_ESCAPE);
    backend.RunUntilIdle();
    EXPECT_FALSE(splitter->IsDragging());
    EXPECT_EQ(Rows(), "0-103 109-212");
    GetWindowRect(top, &r);
    EXPECT_EQ(r.Height(), 103);
    // Esc restores the share as well as the pixels, and it releases mouse capture.
    EXPECT_DOUBLE_EQ(splitter->GetCell(0, 0).now.rowPart, 0.5);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(Splitter, TrackerDragAppliesOnReleaseOnly)
{
    Make(2, 1, 100, 212);
    HWND top = Pane("LISTBOX", "");
    splitter->SetWindow(0, 0, top);
    splitter->SetResizeMode(2);
    // The default drag mode only draws a tracker until the release.
    splitter->Update();
    ::SetFocus(top);
    struct Case {
        const char* name;
        std::function<void()> end;
        const char* rows;
    };
    const Case cases[] = {
        {"Esc", [&] { backend.PressKey(VK_ESCAPE); }, "0-103 109-212"},
        {"right button", [&] { backend.MouseDown(splitter->GetSafeHwnd(), CPoint(50, 140), window::input::Button::Right); },
         "0-103 109-212"},
        {"capture taken", [&] { SetCapture(parent); }, "0-103 109-212"},
        {"release", [&] { backend.MouseUp(splitter->GetSafeHwnd(), CPoint(50, 136)); }, "0-133 139-212"},
    };
    for (const Case& c : cases) {
        // Each case starts from 50/50, because the last case leaves the rows moved.
        splitter->SetRowPercents({50, 50});
        splitter->Update();
        DragRowDivider(0, 30, false);
        EXPECT_EQ(Rows(), "0-103 109-212") << c.name << ": nothing moves before the release";
        c.end();
        backend.RunUntilIdle();
        // Clears any capture the case left behind, such as the parent's, before the next drag.
        ReleaseCapture();
        backend.RunUntilIdle();
        EXPECT_FALSE(splitter->IsDragging()) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
        // Moves the clock on so that the next case's press is not paired with this one as a double
        // click.
        backend.AdvanceClock(1000);
    }
}

TEST_F(Splitter, TrackerIsAHalftoneBarThatLeavesNoTrace)
{
    // The bar dragged 30 down lies over the lower cell: bare, or with its pane (a child window
    // of the splitter) under it, where it must show as well.
    for (const bool withPane : {false, true}) {
        SCOPED_TRACE(withPane ? "over a pane" : "over the bare cell");
        Make(2, 1, 100, 212);
        if (withPane)
            splitter->SetWindow(1, 0, Pane("LISTBOX", ""));
        splitter->SetResizeMode(2);
        splitter->Update();
        splitter->UpdateWindow();
        backend.RunUntilIdle();
        // Clipping the children lets the check below confirm that the tracker still shows over a
        // pane.
        ASSERT_NE(splitter->GetStyle() & WS_CLIPCHILDREN, 0u) << "the splitter paints around its panes";
        ::SetFocus(splitter->GetSafeHwnd());
        const CRect d = splitter->GetRowDividerRect(0);
        // The divider centre is 106, and 136 lies inside the lower cell, 109-212.
        const int y = (d.top + d.bottom) / 2 + 30;  // the middle of the bar once dragged 30 down
        // Read through a DC that sees the panes too.
        HDC dc = GetDCEx(splitter->GetSafeHwnd(), nullptr, DCX_CACHE);
        auto row = [&] {
            std::vector<COLORREF> pixels;
            for (int x = 10; x < 20; ++x)
                pixels.push_back(GetPixel(dc, x, y));
            return pixels;
        };
        const std::vector<COLORREF> before = row();
        DragRowDivider(0, 30, false);
        const std::vector<COLORREF> during = row();
        // A pixel counts as inverted when it equals its earlier colour with all 24 colour bits
        // flipped. So 5 of 10 means every other pixel was drawn.
        int inverted = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            inverted += during[i] == (before[i] ^ 0xFFFFFFu) ? 1 : 0;
        EXPECT_EQ(inverted, 5) << "every other pixel of the bar is inverted (the halftone brush)";
        backend.PressKey(VK_ESCAPE);
        backend.RunUntilIdle();
        EXPECT_FALSE(splitter->IsDragging());
        EXPECT_EQ(row(), before) << "the bar goes without a trace";
        ReleaseDC(splitter->GetSafeHwnd(), dc);
        // Everything is torn down inside the loop, so the second pass starts with a new splitter
        // and no old panes.
        splitter.reset();
        for (HWND pane : panes)
            DestroyWindow(pane);
        panes.clear();
        backend.RunUntilIdle();
    }
}

TEST_F(Splitter, DraggingPastTheNeighbourStopsAtItsMinimum)
{
    Make(2, 1, 100, 212);
    splitter->SetResizeMode(2);
    splitter->SetDragMode(1);
    // Cells may not get shorter than 20 pixels in height.
    splitter->SetMinimumCellSize(0, 20);
    splitter->Update();
    // Dragging 250 down stops where the lower row keeps 20: 206 - 20 = 186.
    DragRowDivider(0, 250, true);
    EXPECT_EQ(Rows(), "0-186 192-212");
    // Advancing the clock keeps the second press from being taken as a double click with the
    // first.
    backend.AdvanceClock(1000);
    DragRowDivider(0, -250, true);
    // The upward drag stops when the upper row reaches 20.
    EXPECT_EQ(Rows(), "0-20 26-212");
}

TEST_F(Splitter, DoubleClickSharesTheSpaceEquallyWithTheOddPixelSecond)
{
    // In keep-size mode the stored heights are 100 each, so the second row takes the remaining
    // 107.
    Make(2, 1, 100, 213);  // 207 pixels for the rows
    splitter->SetResizeMode(0);
    splitter->SetDragMode(1);
    splitter->Update();
    EXPECT_EQ(Rows(), "0-100 106-213");
    DragRowDivider(0, 40, true);
    // The first row grows by the 40 dragged, and the second row shrinks by the same amount.
    EXPECT_EQ(Rows(), "0-140 146-213");
    backend.AdvanceClock(1000);
    const CPoint p = splitter->GetRowDividerRect(0).CenterPoint();
    // Two quick clicks with no time between them make a double click on the divider.
    for (int click = 0; click < 2; ++click) {  // each press handled before its release comes
        backend.MouseDown(splitter->GetSafeHwnd(), p);
        backend.RunUntilIdle();
        backend.MouseUp(splitter->GetSafeHwnd(), p);
        backend.RunUntilIdle();
    }
    EXPECT_FALSE(splitter->IsDragging());
    // 207 split in two gives 103 and 104, and the odd pixel goes to the second row.
    EXPECT_EQ(Rows(), "0-103 109-213");
    EXPECT_NEAR(splitter->GetCell(0, 0).now.rowPart, 103.0 / 207, 1e-9);  // keep-size layout rewrites the shares
}

TEST_F(Splitter, PaneScreenshot)
{
    Make(2, 1, 200, 160);
    HWND top = Pane("LISTBOX", "", WS_VSCROLL);
    // Fills the list so that the screenshot shows some items.
    for (const char* item : {"所有", "未分类", "工作", "读书笔记"})
        SendMessage(top, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(G(item).c_str()));
    HWND bottom = Pane("EDIT", G("摘要").c_str(), ES_MULTILINE);
    splitter->SetWindow(0, 0, top);
    splitter->SetWindow(1, 0, bottom);
    splitter->SetResizeMode(2);
    splitter->SetRowPercents({50, 50});
    splitter->Update();
    backend.RunUntilIdle();
    // Repaints the frame and every pane now, so the saved image and the pixel reads see finished
    // painting.
    splitter->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    backend.RunUntilIdle();
    ASSERT_TRUE(headless::SaveWindowPng(splitter->GetSafeHwnd(), OutPath("splitter-pane.png")));
    // The divider: a shadow line on each side of the window-coloured gap.
    HDC dc = GetDC(splitter->GetSafeHwnd());
    const CRect d = splitter->GetRowDividerRect(0);
    // The top line and the bottom line of the divider are the shadow colour. The line two pixels
    // down, at d.top + 2, is the window colour.
    EXPECT_EQ(GetPixel(dc, 100, d.top), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 100, d.top + 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(dc, 100, d.bottom - 1), GetSysColor(COLOR_BTNSHADOW));
    ReleaseDC(splitter->GetSafeHwnd(), dc);
}

} // namespace
