// The grid window headless: its parts, painting, keys, mouse, scroll bars, tabs, clipboard.
#include "GridWindowSupport.h"
#include "platform/window/Help.h"

#include "grid/CUGCnrBtn.h"
#include "grid/CUGHScroll.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTab.h"
#include "grid/CUGTopHdg.h"
#include "grid/CUGVScroll.h"
#include "platform/base/GlobalMemory.h"
#include "platform/window/VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using gridtest::GridWindowTest;

// Fills the column heading row (-1) with one letter per column, cycling through A to Z by col %
// 26, and the row heading column (-1) with 1-based row numbers. Only the first 200 rows are
// labelled, so a million-row sheet costs 200 calls here.
void Headings(CUGCtrl& grid)
{
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
        // A letter and its terminating zero; column 27, for example, gives 27 % 26 = 1, which is
        // 'B'.
        const char name[2] = {static_cast<char>('A' + col % 26), 0};
        grid.QuickSetText(col, -1, name);
    }
    for (long row = 0; row < grid.GetNumberRows() && row < 200; ++row)
        grid.QuickSetText(-1, row, std::to_string(row + 1).c_str());
}

TEST_F(GridWindowTest, DefaultGridWithHeadings)
{
    // 800 by 600 pixels holding 12 columns and 40 rows. The width and height figures below use the
    // default column width of 75 and row height of 20.
    auto& g = Make(800, 600, 12, 40);
    Headings(g);
    g.QuickSetText(0, 0, "text");
    g.QuickSetText(1, 1, "right");
    g.QuickSetAlignment(1, 1, UG_ALIGNRIGHT);
    g.RedrawAll();
    Shot("default.png");
    const CUGGridInfo& gi = *g.GetSheetInfo();
    // The cell area starts after a 40-pixel row heading on the left and a 20-pixel column heading
    // on top. Other tests change those sizes and see this rectangle follow.
    EXPECT_EQ(gi.m_gridRect.left, 40);
    EXPECT_EQ(gi.m_gridRect.top, 20);
    // Vertical bar for 40 rows of 20 in 580 pixels; 12 columns of 75 = 900 need the horizontal one.
    EXPECT_EQ(gi.m_gridRect.right, 800 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(gi.m_gridRect.bottom, 600 - GetSystemMetrics(SM_CYHSCROLL));
    // A grid line at the right edge of the first column, a white cell inside it.
    EXPECT_EQ(Pixel(40 + 74, 20 + 10), RGB(0xDC, 0xDC, 0xDC));
    // Column 0 of row 1 (y 30 falls in 20..39), away from any text, so only the background shows.
    EXPECT_EQ(Pixel(40 + 30, 20 + 30), RGB(255, 255, 255));
    // The heading is button face.
    EXPECT_EQ(Pixel(40 + 3, 10), GetSysColor(COLOR_BTNFACE));
}

} // namespace

namespace {

using gridtest::RecordingGrid;

// A small bitmap of one colour.
struct SolidBitmap {
    // Created compatible with the screen so it can be drawn into any screen-compatible cell.
    CBitmap bitmap;
    SolidBitmap(int w, int h, COLORREF color)
    {
        HDC screen = ::GetDC(nullptr);
        CDC* dc = CDC::FromHandle(screen);
        bitmap.CreateCompatibleBitmap(dc, w, h);
        CDC memory;
        memory.CreateCompatibleDC(dc);
        // The bitmap is filled through a memory DC. The old bitmap is selected back before the DC
        // goes away, so the filled bitmap is left free to be selected into the DC that draws the
        // cell.
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.FillSolidRect(0, 0, w, h, color);
        memory.SelectObject(old);
        ::ReleaseDC(nullptr, screen);
    }
};

TEST_F(GridWindowTest, BordersOverflowJoinsAndBitmaps)
{
    auto& g = Make(640, 360, 8, 12);
    Headings(g);
    // One border style per cell, for columns 0 to 4 of row 1: thin, medium and thick on all four
    // sides, then recessed and raised.
    const short borders[] = {UG_BDR_LTHIN | UG_BDR_TTHIN | UG_BDR_RTHIN | UG_BDR_BTHIN,
                             UG_BDR_LMEDIUM | UG_BDR_TMEDIUM | UG_BDR_RMEDIUM | UG_BDR_BMEDIUM,
                             UG_BDR_LTHICK | UG_BDR_TTHICK | UG_BDR_RTHICK | UG_BDR_BTHICK, UG_BDR_RECESSED,
                             UG_BDR_RAISED};
    CUGCell cell;
    for (int i = 0; i < 5; ++i) {
        // Reading the cell first keeps its other properties; only the border and text change
        // before it is written back.
        g.GetCell(i, 1, &cell);
        cell.SetBorder(borders[i]);
        cell.SetText(("b" + std::to_string(i)).c_str());
        g.SetCell(i, 1, &cell);
    }
    // Left text spills over the empty cells to its right; a filled cell stops it.
    g.QuickSetText(0, 3, "this text runs across two more columns");
    g.QuickSetText(0, 5, "stopped by the next cell's text here");
    // This one-letter cell in column 1 is what cuts off the text of row 5 at column 1.
    g.QuickSetText(1, 5, "x");
    // Joins columns 4 to 6 and rows 3 to 5 into one block. Its text and alignment are set on the
    // top-left cell (4, 3).
    g.JoinCells(4, 3, 6, 5);
    g.QuickSetText(4, 3, "joined block");
    g.QuickSetAlignment(4, 3, UG_ALIGNCENTER | UG_ALIGNVCENTER);
    SolidBitmap red(12, 12, RGB(255, 0, 0));
    g.QuickSetBitmap(1, 7, &red.bitmap);
    g.QuickSetText(1, 7, "bmp");
    g.RedrawAll();
    Shot("cells.png");
    // Origin of the cell area inside the window the pixels are read from: the row heading width
    // and the column heading height.
    const int x0 = 40, y0 = 20;
    // Thick border: three black lines at the left of cell (2, 1).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Pixel(x0 + 150 + i, y0 + 30), RGB(0, 0, 0)) << i;
    // Raised border: highlight at the top-left, shadow at the bottom-right of cell (4, 1).
    EXPECT_EQ(Pixel(x0 + 300, y0 + 25), GetSysColor(COLOR_BTNHIGHLIGHT));
    // x0 + 374 is the last pixel of column 4 (300..374), where a raised border draws its shadow.
    EXPECT_EQ(Pixel(x0 + 374, y0 + 30), GetSysColor(COLOR_BTNSHADOW));
    // The spilled text shows in column 2 of row 3 (dark pixels), but not in column 2 of row 5.
    auto darkIn = [&](int left, int top, int w, int h) {
        int dark = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                if (GetRValue(Pixel(x, y)) < 100)
                    ++dark;
        return dark;
    };
    // x from 152 to 221 lies inside column 2 (150..224), and y from 61 to 77 inside row 3
    // (60..79). Row 5 uses the same columns at y 101..117.
    EXPECT_GT(darkIn(x0 + 152, y0 + 61, 70, 17), 5);
    EXPECT_EQ(darkIn(x0 + 152, y0 + 101, 70, 17), 0);
    // No grid line runs through the joined block.
    EXPECT_EQ(Pixel(x0 + 374, y0 + 75), RGB(255, 255, 255));
    // The bitmap sits 2 pixels in from the cell's left edge.
    EXPECT_EQ(Pixel(x0 + 75 + 4, y0 + 140 + 8), RGB(255, 0, 0));
}

TEST_F(GridWindowTest, ThreeSelectedBlocksAndLockedRowsAndColumns)
{
    auto& g = Make(640, 360, 10, 30);
    Headings(g);
    // Multi-select mode lets Ctrl-clicks add blocks instead of replacing the selection.
    g.SetMultiSelectMode(1);
    g.SelectRange(1, 1, 2, 2);
    CUGMultiSelect& select = g.GetSheetInfo()->m_multiSelect;
    // The multi-select object is driven directly, without window messages. A Ctrl-click at (4, 4)
    // starts a second block, and the move with the button held stretches it to (5, 6).
    select.OnLClick(4, 4, MK_CONTROL);
    select.OnMouseMove(5, 6, MK_CONTROL | MK_LBUTTON);
    // A third Ctrl-click starts a one-cell block at (1, 8), making three blocks.
    select.OnLClick(1, 8, MK_CONTROL);
    EXPECT_EQ(select.GetNumberBlocks(), 3);
    g.RedrawAll();
    Shot("selection.png");
    // Column 1 of row 1, inside the first block.
    EXPECT_EQ(Pixel(40 + 80, 20 + 25), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Pixel(40 + 5 * 75 + 10, 20 + 6 * 20 + 5), GetSysColor(COLOR_HIGHLIGHT));
    // Cell (3, 3) lies between the blocks and must keep the white background.
    EXPECT_EQ(Pixel(40 + 3 * 75 + 10, 20 + 3 * 20 + 5), RGB(255, 255, 255));

    g.ClearSelection();
    // Column 0 and rows 0 to 1 stay fixed while the rest scrolls to column 4 and row 10.
    g.LockColumns(1);
    g.LockRows(2);
    g.SetLeftCol(4);
    g.SetTopRow(10);
    g.RedrawAll();
    Shot("locked.png");
    // Lock lines: black one pixel left of the left column and above the top row.
    EXPECT_EQ(Pixel(40 + 74, 20 + 100), RGB(0, 0, 0));
    // y = 20 + 39 is the last pixel of row 1, the last locked row.
    EXPECT_EQ(Pixel(40 + 200, 20 + 39), RGB(0, 0, 0));
    EXPECT_EQ(g.GetLeftCol(), 4);
    EXPECT_EQ(g.GetTopRow(), 10);
}

TEST_F(GridWindowTest, KeysMoveTheCurrentCellAndTheView)
{
    auto& g = Make(640, 360, 30, 200);
    SetFocus(Cells());
    backend.RunUntilIdle();
    // Each entry gives a name, a key, its modifiers and the expected current column and row after
    // it. The entries run in order, so each starts where the one before ended. Page Down moves
    // from row 1 to 17, the 16 whole rows that fit in the 360-pixel window.
    ExpectKeyMoves(g, {
        {"right", VK_RIGHT, 0, 1, 0},
        {"down", VK_DOWN, 0, 1, 1},
        {"page down", VK_NEXT, 0, 1, 17},
        {"page up", VK_PRIOR, 0, 1, 1},
        {"end", VK_END, 0, 29, 1},
        {"home", VK_HOME, 0, 0, 1},
        {"ctrl end", VK_END, headless::kControl, 0, 199},
        {"down at the bottom stays", VK_DOWN, 0, 0, 199},
        {"ctrl home", VK_HOME, headless::kControl, 0, 0},
        {"left at the edge stays", VK_LEFT, 0, 0, 0},
        {"up at the top stays", VK_UP, 0, 0, 0},
    });
    // The view followed: the last row was shown at the bottom, the first again at the top.
    EXPECT_EQ(g.GetTopRow(), 0);
    // The current cell is back at row 0, so Ctrl+End travels the whole sheet again. The view must
    // end with the last row at the bottom, which is m_maxTopRow.
    backend.PressKey(VK_END, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetTopRow(), g.GetSheetInfo()->m_maxTopRow);
    Shot("after-keys.png");
}

TEST_F(GridWindowTest, RightPassesAJoinedBlockWhole)
{
    auto& g = Make(640, 360, 10, 10);
    // Columns 1 to 3 of row 0 become one block.
    g.JoinCells(1, 0, 3, 0);
    SetFocus(Cells());
    backend.RunUntilIdle();
    backend.PressKey(VK_RIGHT);
    backend.RunUntilIdle();
    // The first Right lands on the block's first column.
    EXPECT_EQ(g.GetCurrentCol(), 1);
    backend.PressKey(VK_RIGHT);
    backend.RunUntilIdle();
    // The second Right skips the block's other columns and reaches column 4.
    EXPECT_EQ(g.GetCurrentCol(), 4);
    backend.PressKey(VK_LEFT);
    backend.RunUntilIdle();
    // Left from column 4 goes back to the block's first column, 1, not to column 3.
    EXPECT_EQ(g.GetCurrentCol(), 1);
}

TEST_F(GridWindowTest, ClicksAndTheirNotificationOrder)
{
    auto& g = Make(640, 360, 10, 30);
    g.log.clear();
    // x = 160 lies in column 2 (150..224) and y = 65 in row 3 (60..79), in the cell window's own
    // coordinates.
    backend.Click(Cells(), POINT{75 * 2 + 10, 20 * 3 + 5});
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetCurrentCol(), 2);
    EXPECT_EQ(g.GetCurrentRow(), 3);
    // The expected order is: CanMove asked before the move, the column change before the row
    // change, then the cell change, then the press (1) and release (0) clicks. TopRowChange is in
    // the filter only to prove that it never fires, since row 3 is already in view.
    EXPECT_EQ(g.Only({"CanMove", "ColChange", "RowChange", "CellChange", "LClicked", "TopRowChange"}),
              (std::vector<std::string>{"CanMove 0,0->2,3", "ColChange 0->2", "RowChange 0->3", "CellChange 0,0->2,3",
                                        "LClicked 2,3 1", "LClicked 2,3 0"}));
    // A click right of the last column reaches no cell.
    g.log.clear();
    // Three columns end at x = 225, so x = 245 lies past the last column.
    g.SetNumberCols(3);
    backend.Click(Cells(), POINT{75 * 3 + 20, 5});
    backend.RunUntilIdle();
    EXPECT_EQ(g.Only({"LClicked"}), (std::vector<std::string>{"LClicked -1,-1 1", "LClicked -1,-1 0"}));
    // A click on no cell leaves the current cell where it was. Column 2 is still valid with three
    // columns.
    EXPECT_EQ(g.GetCurrentCol(), 2);
}

TEST_F(GridWindowTest, ShiftAndCtrlClicksSelectBlocks)
{
    auto& g = Make(640, 360, 10, 30);
    g.SetMultiSelectMode(1);
    // (80, 25) is cell (1, 1), which becomes the current cell and the origin of the Shift
    // selection.
    backend.Click(Cells(), POINT{80, 25});
    backend.RunUntilIdle();
    g.log.clear();
    backend.Click(Cells(), POINT{80, 65}, window::input::Button::Left, headless::kShift);
    backend.RunUntilIdle();
    EXPECT_EQ(g.Only({"Selection"}).back(), "Selection 1,1-1,3 x1");
    // The current cell stays at the selection's origin.
    EXPECT_EQ(g.GetCurrentRow(), 1);
    // (300, 125) is column 4 (300..374) and row 6 (120..139); with Ctrl it adds a second block.
    backend.Click(Cells(), POINT{300, 125}, window::input::Button::Left, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetSheetInfo()->m_multiSelect.GetNumberBlocks(), 2);
    std::vector<std::pair<int, long>> cells;
    int col = 0;
    long row = 0;
    // EnumFirstSelected and EnumNextSelected return 0 while they still yield a cell. The expected
    // list gives the first block's cells top to bottom, then the second block's cell.
    for (int end = g.EnumFirstSelected(&col, &row); end == 0; end = g.EnumNextSelected(&col, &row))
        cells.emplace_back(col, row);
    EXPECT_EQ(cells, (std::vector<std::pair<int, long>>{{1, 1}, {1, 2}, {1, 3}, {4, 6}}));
}

TEST_F(GridWindowTest, WheelScrollsThreeRowsANotch)
{
    auto& g = Make(640, 360, 5, 100);
    SetFocus(Cells());
    g.SetTopRow(10);
    // A delta of 120 is one notch up and moves the top row 3 rows up, from 10 to 7.
    backend.Wheel(Cells(), POINT{50, 50}, 120);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetTopRow(), 7);
    // Two notches down move 6 rows, from 7 to 13.
    backend.Wheel(Cells(), POINT{50, 50}, -240);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetTopRow(), 13);
    // Half a notch (60) moves nothing yet.
    backend.Wheel(Cells(), POINT{50, 50}, 60);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetTopRow(), 13);
}

TEST_F(GridWindowTest, DraggingOutsideScrollsOneStepPerTurn)
{
    auto& g = Make(640, 360, 30, 100);
    g.SetLeftCol(10);
    g.GotoCell(12, 5);
    backend.RunUntilIdle();
    // Starts a drag on a cell while column 10 is the left column, so there are columns to scroll
    // back through.
    backend.MouseDown(Cells(), POINT{80, 105});
    backend.RunUntilIdle();
    const int before = g.GetCurrentCol();
    // Caps the drag loop at 4 turns so the SendMessage below returns. m_dragLoopTurns then reports
    // how many turns ran.
    g.GetGridWnd()->m_dragLoopLimit = 4;
    // Held left of the cell area: each turn of the loop moves one column left.
    SendMessage(Cells(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-30), 105));
    EXPECT_EQ(g.GetGridWnd()->m_dragLoopTurns, 4);
    EXPECT_EQ(g.GetCurrentCol(), before - 4) << "started at " << before;
    backend.MouseUp(Cells(), POINT{80, 105});
    backend.RunUntilIdle();
}

TEST_F(GridWindowTest, ScrollBarCodesAndThumbModes)
{
    auto& g = Make(640, 360, 40, 5000);
    // The scroll messages go to the grid's main window, as a scroll bar control would send them to
    // its parent.
    HWND gridWnd = g.m_hWnd;
    auto vscroll = [&](UINT code, UINT pos = 0) {
        SendMessage(gridWnd, WM_VSCROLL, MAKEWPARAM(code, pos), 0);
        backend.RunUntilIdle();
    };
    const long maxTop = g.GetSheetInfo()->m_maxTopRow;
    // With 5000 rows the sheet must be tall enough for the 0..1000 bar range checked below.
    ASSERT_GT(maxTop, 4000);
    vscroll(SB_LINEDOWN);
    EXPECT_EQ(g.GetTopRow(), 1);
    vscroll(SB_PAGEDOWN);
    EXPECT_GT(g.GetTopRow(), 10);
    const long paged = g.GetTopRow();
    vscroll(SB_LINEUP);
    vscroll(SB_PAGEUP);
    // Line up takes 1 row off, and page up takes off the 16 whole rows that fit in the window.
    EXPECT_EQ(g.GetTopRow(), paged - 1 - 16) << "a page is the 16 whole rows that fit";
    vscroll(SB_BOTTOM);
    EXPECT_EQ(g.GetTopRow(), maxTop);
    vscroll(SB_TOP);
    EXPECT_EQ(g.GetTopRow(), 0);
    // Over 1000 rows the bar runs 0..1000; the thumb stands for a share of the rows.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    // The bar range is read from the scroll bar window itself.
    g.GetVScrollWnd()->GetScrollInfo(&info, SIF_ALL);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 1000);
    vscroll(SB_THUMBTRACK, 500);
    EXPECT_EQ(g.GetTopRow(), 0) << "mode 0 waits for the release";
    vscroll(SB_THUMBPOSITION, 500);
    // The position is scaled from the 0..1000 bar to the row range and truncated, so the middle of
    // the bar gives half of m_maxTopRow, rounded toward zero.
    EXPECT_EQ(g.GetTopRow(), static_cast<long>(500.0 * maxTop / 1000.0));
    // Mode 1 moves the view while the thumb is dragged, so the end of the bar reaches m_maxTopRow
    // at once.
    g.SetVScrollMode(1);
    vscroll(SB_THUMBTRACK, 1000);
    EXPECT_EQ(g.GetTopRow(), maxTop);
    g.SetVScrollMode(2);
    g.GetVScrollWnd()->GetScrollInfo(&info, SIF_ALL);
    // In mode 2 the bar shows a range of 0..2 with the thumb at 1.
    EXPECT_EQ(info.nMax, 2);
    EXPECT_EQ(info.nPos, 1);
    // Horizontal: positions count the scrolling columns.
    SendMessage(gridWnd, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetLeftCol(), 1);
    // For the horizontal bar, position 7 is column 7 directly, with no scaling, and the bar is
    // left at that position.
    SendMessage(gridWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetLeftCol(), 7);
    EXPECT_EQ(g.GetHScrollWnd()->GetScrollPos(), 7);
    // The log must hold a ViewMoved entry with the argument 5 from these horizontal moves.
    EXPECT_FALSE(g.Only({"ViewMoved 5"}).empty());
}

TEST_F(GridWindowTest, CopyCutAndPasteAsText)
{
    auto& g = Make(640, 360, 5, 5);
    g.SetMultiSelectMode(1);
    g.QuickSetText(0, 0, "a");
    g.QuickSetText(1, 0, "b");
    g.QuickSetText(0, 1, "c");
    CUGMultiSelect& select = g.GetSheetInfo()->m_multiSelect;
    // Builds a block over (0, 0) to (1, 0), then a Ctrl-click adds (0, 1) as a second block.
    select.StartBlock(0, 0);
    select.EndBlock(1, 0);
    select.OnLClick(0, 1, MK_CONTROL);
    CString text;
    // Tabs separate the columns and a newline separates the rows. The two blocks together give the
    // rows "a b" and "c".
    g.GetSelectedText(text, 0);
    EXPECT_EQ(text, "a\tb\nc");
    // Nothing selected: the current cell alone.
    g.ClearSelection();
    // With no selection, only the current cell (0, 0) is copied.
    g.GetSelectedText(text, 0);
    EXPECT_EQ(text, "a");

    // Paste spreads fields from the current cell; read-only cells are skipped but counted.
    g.GotoCell(1, 1);
    // Cell (2, 2) is made read-only with the text "keep", so the paste must pass over it.
    CUGCell ro;
    g.GetCell(2, 2, &ro);
    ro.SetText("keep");
    ro.SetReadOnly(1);
    g.SetCell(2, 2, &ro);
    // From the current cell (1, 1): x and y go to row 1. The second line's empty middle field
    // meets the read-only cell (2, 2), and w goes on to column 3. The trailing line break makes no
    // third row.
    ASSERT_EQ(g.PasteText("x\ty\r\nz\t\tw\r\n"), 0);
    EXPECT_STREQ(g.QuickGetText(1, 1), "x");
    EXPECT_STREQ(g.QuickGetText(2, 1), "y");
    EXPECT_STREQ(g.QuickGetText(1, 2), "z");
    EXPECT_STREQ(g.QuickGetText(2, 2), "keep");
    EXPECT_STREQ(g.QuickGetText(3, 2), "w");
    int left = 0, right = 0;
    long top = 0, bottom = 0;
    select.GetTotalRange(&left, &top, &right, &bottom);
    // After the paste the selection covers the pasted area, columns 1 to 3 and rows 1 to 2,
    // including the read-only cell.
    EXPECT_EQ(std::vector<long>({left, top, right, bottom}), std::vector<long>({1, 1, 3, 2}));
    // Past the last column and row nothing is stored and the grid does not grow.
    g.GotoCell(4, 4);
    // From (4, 4) only p fits. q would need column 5 and r row 5, and both are dropped.
    ASSERT_EQ(g.PasteText("p\tq\nr"), 0);
    EXPECT_STREQ(g.QuickGetText(4, 4), "p");
    EXPECT_EQ(g.GetNumberCols(), 5);
    EXPECT_EQ(g.GetNumberRows(), 5);

    // Round trip through the clipboard; a cut whose clipboard fails keeps the cells.
    g.GotoCell(1, 1);
    // The range is selected again before each cut, so both cuts start from the same two cells, (1,
    // 1) and (2, 1).
    g.SelectRange(1, 1, 2, 1);
    // A cut whose clipboard cannot be opened returns nonzero and must leave the cells as they
    // were.
    backend.FailClipboardOpen(true);
    EXPECT_NE(g.CutSelected(), 0);
    EXPECT_STREQ(g.QuickGetText(1, 1), "x");
    backend.FailClipboardOpen(false);
    g.SelectRange(1, 1, 2, 1);
    ASSERT_EQ(g.CutSelected(), 0);
    EXPECT_EQ(g.QuickGetText(1, 1), nullptr);
    EXPECT_EQ(g.QuickGetText(2, 1), nullptr);
    g.GotoCell(0, 3);
    // Paste reads the clipboard filled by the cut and spreads x and y from (0, 3).
    ASSERT_EQ(g.Paste(), 0);
    EXPECT_STREQ(g.QuickGetText(0, 3), "x");
    EXPECT_STREQ(g.QuickGetText(1, 3), "y");
}

TEST_F(GridWindowTest, PasteOfHugeAndRaggedText)
{
    auto& g = Make(640, 360, 3, 10);
    std::string text;
    // 100000 lines. Every third one (i % 3 == 0) has five fields and the rest have one field, "f".
    for (int i = 0; i < 100000; ++i)
        text += (i % 3 == 0 ? "a\tb\tc\td\te" : "f") + std::string("\r\n");
    ASSERT_EQ(g.PasteText(text.c_str()), 0);
    EXPECT_STREQ(g.QuickGetText(2, 0), "c");
    EXPECT_STREQ(g.QuickGetText(0, 8), "f");
    EXPECT_STREQ(g.QuickGetText(0, 9), "a");
    EXPECT_EQ(g.GetNumberRows(), 10);
    // Clipboard text that is not in the program's code page arrives converted or not at all;
    // bytes of any kind are stored as they come and nothing reads past them.
    ASSERT_EQ(g.PasteText("\xff\xfe\x80"), 0);
    EXPECT_EQ(g.Paste() == 0 || g.Paste() == 1, true);
}

TEST_F(GridWindowTest, PopupMenuCommandsReachTheOwner)
{
    auto& g = Make(640, 360, 5, 5);
    g.AddMenuItem(1000, "first");
    // A -1 entry with an empty label is also counted as an item, giving three.
    g.AddMenuItem(-1, "");
    g.AddMenuItem(1001, "second");
    EXPECT_EQ(g.GetPopupMenu()->GetMenuItemCount(), 3u);
    POINT p{10, 10};
    // StartMenu returns 1 while menus are disabled.
    EXPECT_EQ(g.StartMenu(1, 1, &p, UG_GRID), 1) << "menus are off";
    g.EnableMenu(1);
    // When the popup's modal loop starts, the hook plays two Down keys and Return into it. The
    // test expects this to choose command 1001.
    modal::SetEnterHook([this](HWND popup) {
        mfctest::PlaySteps(popup, {[this](HWND) {
            backend.PressKey(VK_DOWN);
            backend.PressKey(VK_DOWN);
            backend.PressKey(VK_RETURN);
        }});
    });
    backend.Click(Cells(), POINT{80, 25}, window::input::Button::Right);
    backend.RunUntilIdle();
    backend.AdvanceClock(100);
    // The hook is removed so later popups in the fixture open without scripted keys.
    modal::SetEnterHook(nullptr);
    // The menu's own loop takes the button's release.
    EXPECT_EQ(g.Only({"RClicked", "MenuStart"}), (std::vector<std::string>{"RClicked 1,1 1", "MenuStart 1,1 1"}));
    EXPECT_EQ(g.lastMenuCommand, 1001);
    EXPECT_EQ(g.Only({"MenuCommand"}), std::vector<std::string>{"MenuCommand 1,1 1 1001"});
    // EmptyMenu returns 0 and leaves no items.
    EXPECT_EQ(g.EmptyMenu(), 0);
    EXPECT_EQ(g.GetPopupMenu()->GetMenuItemCount(), 0u);
}

TEST_F(GridWindowTest, HeadingsSizeColumnsAndFitOnADoubleClick)
{
    auto& g = Make(640, 360, 6, 10);
    Headings(g);
    g.QuickSetText(1, 2, "a rather long piece of text for the column");
    g.RedrawAll();
    HWND top = g.GetTopHdgWnd()->m_hWnd;
    // Two pixels from the border between columns 0 and 1 the sizing cursor shows; three away not.
    SendMessage(top, WM_MOUSEMOVE, 0, MAKELPARAM(73, 10));
    // Column 0 spans 0..74, so its right border is at x = 75. Points within two pixels of it (73
    // and 77) give border 0, and 72 gives -1.
    EXPECT_EQ(g.GetTopHdgWnd()->BorderAt(73), 0);
    EXPECT_EQ(g.GetTopHdgWnd()->BorderAt(72), -1);
    EXPECT_EQ(g.GetTopHdgWnd()->BorderAt(77), 0);
    // Mode 1 drags a sizing line and sizes on release.
    SendMessage(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(75, 10));
    SendMessage(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 10));
    // The sizing line follows the mouse, one pixel left of x = 120.
    EXPECT_EQ(g.GetTopHdgWnd()->SizingLine().left, 119);
    Shot("sizing-line.png");
    SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(120, 10));
    backend.RunUntilIdle();
    // Column 0 starts at x = 0, so a release at 120 gives it a width of 120.
    EXPECT_EQ(g.GetColWidth(0), 120);
    EXPECT_EQ(g.Only({"ColSized"}).back(), "ColSized 0 120");
    // The heading row's bottom edge sizes the column heading.
    SendMessage(top, WM_MOUSEMOVE, 0, MAKELPARAM(200, 19));
    SendMessage(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 19));
    SendMessage(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 29));
    SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(200, 29));
    EXPECT_EQ(g.GetTopHdgHeight(), 30);
    EXPECT_EQ(g.GetSheetInfo()->m_gridRect.top, 30);
    backend.RunUntilIdle();
    // Dragged past its left edge a column gets width 0, and its border can be taken again.
    SendMessage(top, WM_MOUSEMOVE, 0, MAKELPARAM(120, 10));
    SendMessage(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 10));
    SendMessage(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-40), 10));
    SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-40), 10));
    // A release at -40, left of the column's start at 0, is clamped to a width of 0.
    EXPECT_EQ(g.GetColWidth(0), 0);
    // The zero-width column's border now sits at x = 0, within reach of x = 1.
    EXPECT_EQ(g.GetTopHdgWnd()->BorderAt(1), 0);
    // A double click on a border fits the column to its widest text.
    const int border = 75;
    SendMessage(top, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(border, 10));
    EXPECT_GT(g.GetColWidth(1), 200);
    // Rows size on the row heading, and its right edge sizes the row heading.
    HWND side = g.GetSideHdgWnd()->m_hWnd;
    // y = 20 is the border under row 0 (0..19). Dragging it to 35 makes row 0 35 pixels high.
    SendMessage(side, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    SendMessage(side, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    SendMessage(side, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 35));
    SendMessage(side, WM_LBUTTONUP, 0, MAKELPARAM(10, 35));
    EXPECT_EQ(g.GetRowHeight(0), 35);
    // x = 39 is the right edge of the 40-pixel row heading. Dragging it to 59 makes the heading 60
    // pixels wide and moves the cell area's left edge to 60.
    SendMessage(side, WM_MOUSEMOVE, 0, MAKELPARAM(39, 50));
    SendMessage(side, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(39, 50));
    SendMessage(side, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(59, 50));
    SendMessage(side, WM_LBUTTONUP, 0, MAKELPARAM(59, 50));
    EXPECT_EQ(g.GetSideHdgWidth(), 60);
    EXPECT_EQ(g.GetSheetInfo()->m_gridRect.left, 60);
    backend.RunUntilIdle();
    // User sizing off: no border is ever taken.
    g.SetUserSizingMode(0);
    // With column 0 still at width 0, column 1's right border lies at x = GetColWidth(1).
    SendMessage(top, WM_MOUSEMOVE, 0, MAKELPARAM(g.GetColWidth(1), 10));
    SendMessage(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(g.GetColWidth(1), 10));
    EXPECT_EQ(g.GetTopHdgWnd()->IsSizing(), 0);
    SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(g.GetColWidth(1), 10));
}

TEST_F(GridWindowTest, SheetTabs)
{
    auto& g = Make(640, 360, 6, 10);
    g.SetNumberSheets(3);
    // The tab bar is set to 250 pixels before the tabs are added.
    g.SetTabWidth(250);
    CUGTab& tabs = *g.GetTabWnd();
    const char* names[] = {"Sheet one", "Sheet two", "Sheet three"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs.AddTab(names[i], i), 0);
    tabs.SetCurrentTab(1);
    Headings(g);
    g.AdjustComponentSizes();
    Shot("tabs.png");
    EXPECT_EQ(tabs.GetTabCount(), 3);
    EXPECT_EQ(tabs.GetTabLabel(2), "Sheet three");
    // Asking for a tab that does not exist gives an empty label, or -1 for an id.
    EXPECT_EQ(tabs.GetTabLabel(3), "");
    EXPECT_EQ(tabs.GetTabId(5), -1);
    // A click on the first tab (including the two pixels right of it) selects it.
    const int x = tabs.GetScrollWidth() + tabs.GetTabWidth(0) + 1;
    EXPECT_EQ(tabs.TabAt(x), 0);
    SendMessage(tabs.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    EXPECT_EQ(g.Only({"TabSelected"}), std::vector<std::string>{"TabSelected 0"});
    EXPECT_EQ(tabs.GetCurrentTab(), 0);
    // Deleting a tab left of the current one keeps the same tab current.
    tabs.SetCurrentTab(2);
    // Deleting tab 0 while tab 2 is current leaves the same tab current, now at index 1.
    EXPECT_EQ(tabs.DeleteTab(0), 0);
    EXPECT_EQ(tabs.GetCurrentTab(), 1);
    // Sheet three was added with id 2 and is the current tab. Deleting it leaves index 0 current.
    EXPECT_EQ(tabs.DeleteTab(2), 0);
    EXPECT_EQ(tabs.GetCurrentTab(), 0);
    // There is no tab 7, so the call returns 1.
    EXPECT_EQ(tabs.DeleteTab(7), 1);
    // One tab remains, so these 63 make 64, and the next one added is refused.
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(tabs.AddTab("t", 100 + i), 0);
    EXPECT_EQ(tabs.AddTab("one too many", 999), 1);
    tabs.SetTabBarWidth(10);
    // A tab bar width of 10 is stored as 40.
    EXPECT_EQ(g.GetSheetInfo()->m_tabWidth, 40);
}

} // namespace

namespace {

TEST_F(GridWindowTest, ScrollingByARowDrawsOnlyTheRowThatCameIntoView)
{
    // A tall sheet with only its first 100 rows filled, which is enough to cover the rows on
    // screen.
    auto& g = Make(1280, 800, 26, 100000);
    for (long row = 0; row < 100; ++row)
        for (int col = 0; col < 26; ++col)
            g.QuickSetText(col, row, "cell");
    g.RedrawAll();
    backend.RunUntilIdle();
    const int shownCols = g.GetRightCol() - g.GetLeftCol() + 1;
    // CUGCellType counts every cell it draws. The count is reset just before the one-row scroll so
    // only that scroll's drawing is counted.
    CUGCellType::ResetDrawnCells();
    ASSERT_EQ(g.SetTopRow(g.GetTopRow() + 1), 0);
    const long long drawn = CUGCellType::DrawnCells();
    // The new bottom row, the row that was cut off before, and the current cell.
    EXPECT_LE(drawn, 2LL * shownCols + 2);
    EXPECT_GE(drawn, shownCols);
    Shot("scrolled-by-one.png");
    // What stayed on screen was moved, not drawn again: the first row shown is row 2 now.
    CUGCellType::ResetDrawnCells();
    g.RedrawAll();
    // A full redraw of the roughly 38 rows that fit in 800 pixels must draw far more than the
    // scroll did, which shows the scroll reused the shown rows.
    EXPECT_GE(CUGCellType::DrawnCells(), 30LL * shownCols);
}

TEST_F(GridWindowTest, RightClickWithTheMenuOffOnlyNotifies)
{
    auto& g = Make(640, 360, 5, 5);
    g.log.clear();
    backend.Click(Cells(), POINT{80, 25}, window::input::Button::Right);
    backend.RunUntilIdle();
    // With menus disabled a right click gives its press and release notifications and no
    // MenuStart.
    EXPECT_EQ(g.Only({"RClicked", "MenuStart"}), (std::vector<std::string>{"RClicked 1,1 1", "RClicked 1,1 0"}));
}

TEST_F(GridWindowTest, ClipboardTextIsReadNoFurtherThanItsBlock)
{
    auto& g = Make(640, 360, 5, 5);
    // A block from another program without a terminating zero.
    ASSERT_TRUE(OpenClipboard(g.m_hWnd));
    EmptyClipboard();
    // A 3-byte block filled with "abc" and no terminating zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "abc", 3);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    CString text;
    // GetClipboardText must stop at the block's size and return exactly "abc".
    ASSERT_EQ(g.GetClipboardText(text), 0);
    EXPECT_EQ(text, "abc");
    // An empty clipboard pastes nothing.
    ASSERT_TRUE(OpenClipboard(g.m_hWnd));
    EmptyClipboard();
    CloseClipboard();
    // Paste returns 1 when the clipboard holds no text.
    EXPECT_EQ(g.Paste(), 1);
}

} // namespace

namespace {

TEST_F(GridWindowTest, SwitchingSheetsShowsTheOtherSheet)
{
    auto& g = Make(640, 360, 4, 4);
    g.QuickSetText(0, 0, "first sheet");
    // The text in cell (0, 0) belongs to sheet 0, which was current when it was set.
    ASSERT_EQ(g.SetNumberSheets(2), 0);
    ASSERT_EQ(g.SetSheetNumber(1), 0);
    // Sheet 1 gets its own size of 2 columns and 2 rows, which leaves sheet 0's 4 by 4 unchanged.
    g.SetNumberCols(2);
    g.SetNumberRows(2);
    g.QuickSetText(0, 0, "second sheet");
    g.RedrawAll();
    EXPECT_EQ(g.GetSheetInfo()->m_gridRect.left, 40);
    // 640 - 40: two rows fit, so no vertical scroll bar takes width from the cell area.
    EXPECT_EQ(g.GetSheetInfo()->m_gridWidth, 600);
    Shot("second-sheet.png");
    // Past the two columns of this sheet the cell area is blank.
    EXPECT_EQ(Pixel(40 + 200, 20 + 10), RGB(255, 255, 255));
    ASSERT_EQ(g.SetSheetNumber(0), 0);
    // Switching back restores sheet 0's own column count and data.
    EXPECT_EQ(g.GetNumberCols(), 4);
    EXPECT_STREQ(g.QuickGetText(0, 0), "first sheet");
}

TEST_F(GridWindowTest, ZeroSizesNeverDivide)
{
    auto& g = Make(640, 360, 40, 40);
    // A default column width of 0 would make the horizontal page a division by nothing.
    ASSERT_EQ(g.SetDefColWidth(0), 0);
    g.SetNumberCols(60);
    g.AdjustComponentSizes();
    SendMessage(g.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    // The corner button may drag the column heading to 0; sizing it again shares nothing.
    HWND corner = g.GetCnrBtnWnd()->m_hWnd;
    // A press on the corner button's bottom edge (y = 19) dragged to y = -5 sizes the column
    // heading. The height is clamped at 0.
    SendMessage(corner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 19));
    SendMessage(corner, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, static_cast<WORD>(-5)));
    SendMessage(corner, WM_LBUTTONUP, 0, MAKELPARAM(10, 0));
    EXPECT_EQ(g.GetTopHdgHeight(), 0);
    ASSERT_EQ(g.SetTopHdgHeight(30), 0);
    // With a single heading row, all 30 pixels go to it.
    EXPECT_EQ(g.GetSheetInfo()->m_topHdgHeights, std::vector<int>{30});
    EXPECT_EQ(g.GetSheetInfo()->m_gridRect.top, 30);
    // A row of height 0 is never drawn and takes no room.
    g.SetRowHeight(0, 0);
    CUGCellType::ResetDrawnCells();
    g.RedrawRange(0, 0, 0, 0);
    EXPECT_EQ(CUGCellType::DrawnCells(), 0);
    // Help over a cell asks the owner for that cell's help id.
    HELPINFO help;
    // HELPINFO carries screen coordinates. The point is built in the top window, 40 to the right
    // of the row heading and 30 below the column heading, then converted.
    help.MousePos = POINT{40 + 80, 30 + 25};
    ClientToScreen(m_top, &help.MousePos);
    g.log.clear();
    SendMessage(Cells(), WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    int helpCol = -1;
    long helpRow = -1;
    // The cell under (80, 25) is worked out independently, since the zero-height row 0 shifts
    // which row is there.
    ASSERT_EQ(g.GetCellFromPoint(80, 25, &helpCol, &helpRow), 0);
    // The trailing 1 is the part code the cell area reports. The headings, corner button, scroll
    // bars and tabs report 2 to 7 in the next test.
    EXPECT_EQ(g.Only({"GetHelpId"}),
              std::vector<std::string>{"GetHelpId " + std::to_string(helpCol) + "," + std::to_string(helpRow) + " 1"});
    // A cell-type notification for an index nobody registered answers 1.
    EXPECT_EQ(SendMessage(g.m_hWnd, UGM_CELLTYPE_NOTIFY, 42, 0), 1);
}

} // namespace

namespace {

TEST_F(GridWindowTest, HelpOverEachPartOfTheGridAsksForThatPartsHelpId)
{
    auto& g = Make(640, 360, 6, 30);
    Headings(g);
    // The current cell (2, 3) is what the scroll bars and tabs report, since no cell lies under
    // them.
    g.GotoCell(2, 3);
    struct Case {
        const char* part;
        CWnd* window;
        std::string asked;  // the point (5, 5) of the part: a heading's first cell
    };
    const std::vector<Case> cases = {
        {"column heading", g.GetTopHdgWnd(), "GetHelpId 0,-1 2"},
        {"row heading", g.GetSideHdgWnd(), "GetHelpId -1,0 3"},
        {"corner button", g.GetCnrBtnWnd(), "GetHelpId -1,-1 4"},
        {"horizontal scroll bar", g.GetHScrollWnd(), "GetHelpId 2,3 5"},
        {"vertical scroll bar", g.GetVScrollWnd(), "GetHelpId 2,3 6"},
        {"sheet tabs", g.GetTabWnd(), "GetHelpId 2,3 7"},
    };
    // Each part is checked with a real help id and with 0, which must open no help.
    for (const int id : {4711, 0}) {
        g.helpId = id;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.part) + " id " + std::to_string(id));
            ASSERT_TRUE(c.window && c.window->m_hWnd);
            HWND part = c.window->m_hWnd;
            help::ClearRequests();
            g.log.clear();
            HELPINFO info;
            info.hItemHandle = part;
            info.MousePos = POINT{5, 5};
            // Point (5, 5) of each part, converted to screen coordinates as WM_HELP expects.
            ClientToScreen(part, &info.MousePos);
            // The part answers the request itself: it never reaches the windows around the grid.
            EXPECT_TRUE(SendMessage(part, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
            EXPECT_EQ(g.Only({"GetHelpId"}), std::vector<std::string>{c.asked});
            const std::vector<help::Request> opened = help::Requests();
            if (id == 0) {
                EXPECT_TRUE(opened.empty()) << "an id of 0 opens no help";
            } else {
                ASSERT_EQ(opened.size(), 1u);
                EXPECT_EQ(opened[0].command, HELP_CONTEXT);
                EXPECT_EQ(opened[0].data, static_cast<ULONG_PTR>(id));
            }
            g.log.clear();
            // WM_HELPHITTEST takes client coordinates and returns the help id itself, after asking
            // the same question as WM_HELP.
            EXPECT_EQ(SendMessage(part, WM_HELPHITTEST, 0, MAKELPARAM(5, 5)), id);
            EXPECT_EQ(g.Only({"GetHelpId"}), std::vector<std::string>{c.asked});
        }
    }
    // A request from a point beside every heading cell asks with -1, -1.
    g.helpId = 0;
    g.log.clear();
    HWND top = g.GetTopHdgWnd()->m_hWnd;
    // The heading's client rectangle is read before the column count drops, so client.right - 2
    // lies well past the single remaining column.
    RECT client{};
    ::GetClientRect(top, &client);
    g.SetNumberCols(1);
    g.RedrawAll();
    HELPINFO beside;
    beside.MousePos = POINT{client.right - 2, 5};
    ClientToScreen(top, &beside.MousePos);
    EXPECT_TRUE(SendMessage(top, WM_HELP, 0, reinterpret_cast<LPARAM>(&beside)));
    EXPECT_EQ(g.Only({"GetHelpId"}), std::vector<std::string>{"GetHelpId -1,-1 2"});
}

TEST_F(GridWindowTest, AMillionRowSheetMovesWithoutWalkingItsRows)
{
    auto& g = Make(640, 360, 5, 1000000);
    Headings(g);
    SetFocus(Cells());
    // Ctrl+End must reach row 999999 and put it at the bottom of the view.
    backend.PressKey(VK_END, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetCurrentRow(), 999999);
    EXPECT_EQ(g.GetTopRow(), g.GetSheetInfo()->m_maxTopRow);
    g.QuickSetText(0, 999999, "last");
    g.QuickSetText(-1, 999999, "1000000");
    g.RedrawAll();
    Shot("million.png");
    SendMessage(g.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), 0);
    backend.RunUntilIdle();
    // Thumb position 500 on the 0..1000 bar gives half of m_maxTopRow, truncated.
    EXPECT_EQ(g.GetTopRow(), static_cast<long>(500.0 * g.GetSheetInfo()->m_maxTopRow / 1000.0));
    int col = 0;
    long row = 0;
    // y = 45 falls in the third shown row (40..59 in the cell area), so the row is two below the
    // top row.
    ASSERT_EQ(g.GetCellFromPoint(10, 45, &col, &row), 0);
    EXPECT_EQ(row, g.GetTopRow() + 2);
}

} // namespace

namespace {

TEST_F(GridWindowTest, DoubleBufferingPaintsTheSamePicture)
{
    auto& g = Make(640, 360, 8, 100);
    for (long row = 0; row < 100; ++row)
        g.QuickSetText(0, row, std::to_string(row).c_str());
    // Double buffering is switched on, and the grid window reports the mode back.
    ASSERT_EQ(g.SetDoubleBufferMode(1), 0);
    EXPECT_EQ(g.GetGridWnd()->GetDoubleBufferMode(), 1);
    g.RedrawAll();
    // Two scrolls while buffered exercise the scrolled drawing, not just a full paint.
    ASSERT_EQ(g.SetTopRow(1), 0);
    ASSERT_EQ(g.SetTopRow(3), 0);
    Shot("double-buffer.png");
    // Three sample pixels in row 0 of the view: the grid line at column 0's right edge (x = 114, y
    // = 25), blank space inside column 0 (70, 50), and a point near the start of the row's number
    // text (46, 28).
    const std::vector<COLORREF> buffered = {Pixel(40 + 74, 25), Pixel(40 + 30, 20 + 30), Pixel(40 + 6, 20 + 8)};
    ASSERT_EQ(g.SetDoubleBufferMode(0), 0);
    g.RedrawAll();
    // After switching buffering off and redrawing, the same three pixels must match.
    EXPECT_EQ(buffered, (std::vector<COLORREF>{Pixel(40 + 74, 25), Pixel(40 + 30, 20 + 30), Pixel(40 + 6, 20 + 8)}));
    // Changing the buffer mode keeps the scroll position.
    EXPECT_EQ(g.GetTopRow(), 3);
}

} // namespace

namespace {

class CountingTopHdg : public CUGTopHdg {
public:
    // Points at the test's counter. While it is null, paints are not counted.
    int* paints = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Counts each WM_PAINT, then forwards every message unchanged so the heading behaves like
        // its base.
        if (message == WM_PAINT && paints)
            ++*paints;
        return CUGTopHdg::WindowProc(message, wParam, lParam);
    }
};

TEST_F(GridWindowTest, AHeadingCanBeReplacedByADerivedOne)
{
    auto& g = Make(640, 360, 5, 5);
    int paints = 0;
    auto* heading = new CountingTopHdg;
    heading->paints = &paints;
    // A null window is refused with 1.
    EXPECT_EQ(g.SetTopHeadingWindow(nullptr), 1);
    ASSERT_EQ(g.SetTopHeadingWindow(heading), 0);
    EXPECT_EQ(g.GetTopHdgWnd(), heading);
    // The replacement heading carries the standard top heading control id.
    EXPECT_EQ(GetDlgCtrlID(heading->m_hWnd), static_cast<int>(UG_TOPHDG_ID));
    g.RedrawAll();
    backend.RunUntilIdle();
    EXPECT_GT(paints, 0);
    int col = -1;
    long row = 0;
    RECT r;
    // GetCellRect at (80, 5) in the heading reports column 1 (75..149) and the heading row -1.
    ASSERT_EQ(heading->GetCellRect(POINT{80, 5}, &col, &row, &r), 0);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, -1);
    // A plain CUGSideHdg is also accepted, and its window is created.
    ASSERT_EQ(g.SetSideHeadingWindow(new CUGSideHdg), 0);
    EXPECT_NE(g.GetSideHdgWnd()->m_hWnd, nullptr);
}

} // namespace

namespace {

// Every third pixel of the cell area, read through one device context.
std::vector<COLORREF> CellAreaPixels(CUGCtrl& g)
{
    // Samples every third pixel, row by row, all through one DC.
    std::vector<COLORREF> pixels;
    HWND cells = g.GetGridWnd()->m_hWnd;
    RECT r;
    GetClientRect(cells, &r);
    HDC dc = GetDC(cells);
    for (int y = 0; y < r.bottom; y += 3)
        for (int x = 0; x < r.right; x += 3)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(cells, dc);
    return pixels;
}

TEST_F(GridWindowTest, ScrolledPicturesMatchAFullRepaint)
{
    auto& g = Make(640, 360, 30, 200);
    // Text in every second column, with " spilling" added so it overflows into the empty column
    // beside it.
    for (long row = 0; row < 200; ++row)
        for (int col = 0; col < 30; col += 2) {
            std::string text("c");
            text.append(std::to_string(col)).append("r").append(std::to_string(row)).append(" spilling");
            g.QuickSetText(col, row, text.c_str());
        }
    g.LockColumns(1);
    g.LockRows(1);
    g.RedrawAll();
    struct Step {
        const char* name;
        int leftCol;
        long topRow;
    };
    // Each step names a target left column and top row; the step before it decides what changes.
    const Step steps[] = {{"one row down", 1, 2}, {"three rows down", 1, 5}, {"one column right", 2, 5},
                          {"two rows up", 2, 3},  {"one column left", 1, 3}, {"both at once", 3, 6}};
    for (const Step& s : steps) {
        // When both change, m_leftCol and m_topRow are set directly and MoveNotifications handles
        // them together, so a single call moves the view both ways.
        if (s.leftCol != g.GetLeftCol() && s.topRow != g.GetTopRow()) {
            g.GetSheetInfo()->m_leftCol = s.leftCol;
            g.GetSheetInfo()->m_topRow = s.topRow;
            g.MoveNotifications();
        } else if (s.leftCol != g.GetLeftCol()) {
            ASSERT_EQ(g.SetLeftCol(s.leftCol), 0) << s.name;
        } else {
            ASSERT_EQ(g.SetTopRow(s.topRow), 0) << s.name;
        }
        backend.RunUntilIdle();
        const std::vector<COLORREF> scrolled = CellAreaPixels(g);
        g.RedrawAll();
        const std::vector<COLORREF> full = CellAreaPixels(g);
        size_t first = 0;
        while (first < full.size() && first < scrolled.size() && full[first] == scrolled[first])
            ++first;
        RECT area;
        GetClientRect(Cells(), &area);
        // (right + 2) / 3 is the number of x samples per row in CellAreaPixels. For example, a
        // width of 623 gives x = 0..621 and 208 samples.
        const size_t perRow = static_cast<size_t>((area.right + 2) / 3);
        // The index of the first difference is turned back into pixel coordinates: x from the
        // position within a sample row, y from the sample row.
        EXPECT_EQ(first, full.size()) << s.name << ": first difference at x " << (first % perRow) * 3 << ", y "
                                      << (first / perRow) * 3;
    }
    Shot("scrolled-locked.png");
}

} // namespace

namespace {

// Every button on a heading cell reaches the grid's notification of that heading with the
// cell under it (of two heading rows or columns, the outer one at the window's edge); a right
// press opens the grid's menu for the heading, also off the cells.
TEST_F(GridWindowTest, HeadingsHandEveryButtonToTheGridWithTheCellUnderIt)
{
    auto& g = Make(640, 360, 6, 10);
    CUGGridInfo& gi = *g.GetSheetInfo();
    gi.m_numberTopHdgRows = 2;
    // Index 0 is the heading row -1 next to the cells, 15 pixels high, and index 1 is the outer
    // row -2, 25 pixels high. In the 40-pixel heading, y 0..24 is row -2 and 25..39 is row -1.
    gi.m_topHdgHeights = {15, 25};  // row -1 next to the cells, row -2 outside it
    gi.m_topHdgHeight = 40;
    gi.m_numberSideHdgCols = 2;
    // Column -1 is 25 pixels and the outer column -2 is 35. In the row heading, x 0..34 is column
    // -2 and 35..59 is column -1.
    gi.m_sideHdgWidths = {25, 35};
    gi.m_sideHdgWidth = 60;
    g.AdjustComponentSizes();
    g.EnableMenu(1);
    // Each menu that opens is closed again with Escape so the loop can go on.
    modal::SetEnterHook([this](HWND popup) { mfctest::PlaySteps(popup, {[this](HWND) { backend.PressKey(VK_ESCAPE); }}); });
    const std::string top = std::to_string(UG_TOPHEADING);
    const std::string side = std::to_string(UG_SIDEHEADING);
    struct Case {
        const char* name;
        CWnd* heading;
        POINT at;
        std::vector<std::string> heard;  // after a left press, release, double click, right press, release
    };
    // (100, 5) is column 1 in row -2, and (160, 30) is column 2 in row -1. (500, 30) lies past the
    // six columns, which end at 450. (10, 30) is row 1 in column -2, and (45, 50) is row 2 in
    // column -1.
    const Case cases[] = {
        {"outer heading row", g.GetTopHdgWnd(), {100, 5},
         {"TopHdgLClicked 1,-2 1", "TopHdgLClicked 1,-2 0", "TopHdgDClicked 1,-2", "TopHdgRClicked 1,-2 1",
          "MenuStart 1,-2 " + top, "TopHdgRClicked 1,-2 0"}},
        {"inner heading row", g.GetTopHdgWnd(), {160, 30},
         {"TopHdgLClicked 2,-1 1", "TopHdgLClicked 2,-1 0", "TopHdgDClicked 2,-1", "TopHdgRClicked 2,-1 1",
          "MenuStart 2,-1 " + top, "TopHdgRClicked 2,-1 0"}},
        {"right of the last column", g.GetTopHdgWnd(), {500, 30}, {"MenuStart -1,-1 " + top}},
        {"outer heading column", g.GetSideHdgWnd(), {10, 30},
         {"SideHdgLClicked -2,1 1", "SideHdgLClicked -2,1 0", "SideHdgDClicked -2,1", "SideHdgRClicked -2,1 1",
          "MenuStart -2,1 " + side, "SideHdgRClicked -2,1 0"}},
        {"inner heading column", g.GetSideHdgWnd(), {45, 50},
         {"SideHdgLClicked -1,2 1", "SideHdgLClicked -1,2 0", "SideHdgDClicked -1,2", "SideHdgRClicked -1,2 1",
          "MenuStart -1,2 " + side, "SideHdgRClicked -1,2 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.log.clear();
        const LPARAM at = MAKELPARAM(c.at.x, c.at.y);
        // Each button message is sent on its own. The right release is therefore heard after
        // MenuStart, unlike a real click whose release the menu loop takes.
        for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP})
            SendMessage(c.heading->m_hWnd, message, 0, at);
        backend.RunUntilIdle();
        EXPECT_EQ(g.Only({"TopHdg", "SideHdg", "MenuStart"}), c.heard);
    }
    modal::SetEnterHook(nullptr);
}

TEST_F(GridWindowTest, TheOutermostHeadingRowTakesWhatTheOthersLeave)
{
    auto& g = Make(640, 360, 4, 4);
    CUGGridInfo& gi = *g.GetSheetInfo();
    gi.m_numberTopHdgRows = 2;
    gi.m_topHdgHeights = {10, 30};
    gi.m_topHdgHeight = 40;
    gi.m_numberSideHdgCols = 2;
    gi.m_sideHdgWidths = {25, 25};
    gi.m_sideHdgWidth = 60;
    // With heights {10, 30} and a total of 40, setting the inner row to 15 leaves the outer row 40
    // - 15 = 25.
    g.SetTopHdgRowHeight(0, 15);
    g.AdjustComponentSizes();
    EXPECT_EQ(gi.m_topHdgHeights, (std::vector<int>{15, 25}));
    // Side widths {25, 25} leave 10 of the 60 unassigned. The outer column takes it and ends at
    // 35.
    EXPECT_EQ(gi.m_sideHdgWidths, (std::vector<int>{25, 35}));
    g.QuickSetText(1, -2, "outer");
    g.QuickSetText(1, -1, "inner");
    g.RedrawAll();
    Shot("two-heading-rows.png");
    int col = 0;
    long row = 0;
    RECT r;
    // y = 5 is inside the 25-pixel outer row, and y = 30 is inside the inner row that follows it.
    ASSERT_EQ(g.GetTopHdgWnd()->GetCellRect(POINT{80, 5}, &col, &row, &r), 0);
    EXPECT_EQ(row, -2);
    ASSERT_EQ(g.GetTopHdgWnd()->GetCellRect(POINT{80, 30}, &col, &row, &r), 0);
    EXPECT_EQ(row, -1);
}

} // namespace
