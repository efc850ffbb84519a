// The worksheet-style grid: colour blends, heading letters, the shared font list, the set-up
// look, keys, the corner button, the right-click menu and its commands, the selection tint
// (worked out from the blocks, checked against the cell-by-cell walk on random selections),
// sorting, column sizing, and screenshots with one, two and three selected blocks.
#include "GridWindowSupport.h"

#include "grid/CUGExcel.h"
#include "grid/CUGCnrBtn.h"
#include "grid/CUGDataSource.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/CFont.h"
#include "platform/window/VirtualKeys.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The expected values fit a per-channel blend that starts from the smaller of the two COLORREF
// values and moves toward the other by f of the gap, with each step cut toward zero. In the first
// case 0xDEEDEF is the smaller value. Its red 0xEF (239) moves toward 0xA2 (162) by 0.6 × 77 =
// 46.2, cut to 46, giving 193 = 0xC1. Its blue 0xDE (222) moves toward 0xF8 by 15.6, cut to 15,
// giving 237 = 0xED.
TEST(GridExcelLook, BlendTable)
{
    struct Case {
        COLORREF a, b;
        double f;
        COLORREF expected;
    };
    // The second case swaps the arguments and must give the same colour, so the blend depends only
    // on which colour is smaller, not on argument order. The last case has f = 1.0, so the result
    // is exactly the larger colour. The equal-colours case checks that a zero gap leaves the
    // colour unchanged.
    const Case cases[] = {
        {0xDEEDEF, 0xF8C0A2, 0.6, 0xEDD2C1},  // the tint of a heading with the default colours
        {0xF8C0A2, 0xDEEDEF, 0.6, 0xEDD2C1},  // measured from the smaller colour either way
        {0x000000, 0xFFFFFF, 0.2, 0x333333},  // black text under white highlight text
        {0x123456, 0x123456, 0.5, 0x123456},
        {0x0000FF, 0x00FF00, 1.0, 0x00FF00 | 0x00},  // lo = red; its red byte falls to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUGExcel::Blend(c.a, c.b, c.f), c.expected) << std::hex << c.a << " " << c.b;
}

// A column index n is written as n + 1 in base 26 with digits A to Z and no zero. For example, 27
// becomes 28 = 1×26 + 2, which is "AB". Likewise 31999 becomes 32000 = 1×17576 + 21×676 + 8×26 +
// 20, which is "AUHT". A negative index gives an empty string.
TEST(GridExcelLook, ColumnLettersRunOnLikeAWorksheet)
{
    const std::pair<int, const char*> cases[] = {{0, "A"},    {25, "Z"},    {26, "AA"},  {27, "AB"}, {51, "AZ"},
                                                 {52, "BA"},  {701, "ZZ"},  {702, "AAA"}, {-1, ""},
                                                 {31999, "AUHT"}};
    for (const auto& [col, text] : cases)
        EXPECT_STREQ(CUGExcel::ColumnLetters(col).GetString(), text) << col;
}

// AddFont and FindOrCreateFont share one list in which equal LOGFONTs map to one CFont. Only a
// changed field, such as the height here or the face name below, adds an entry, which is why the
// final count is 3.
TEST(GridExcelLook, EqualFontsAreSharedAndListedOnce)
{
    CUGExcel grid;
    CFont* a = grid.AddFont(-11, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* b = grid.AddFont(-11, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    LOGFONT log{};
    a->GetLogFont(&log);
    // A LOGFONT read back from the listed font finds that same font, so looking it up does not
    // grow the list.
    EXPECT_EQ(grid.FindOrCreateFont(log), a);
    EXPECT_EQ(grid.GetFontCount(), 1);
    log.lfHeight = -12;
    CFont* c = grid.FindOrCreateFont(log);
    EXPECT_NE(c, a);
    EXPECT_EQ(grid.AddFont(-11, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma") == a, false);
    EXPECT_EQ(grid.GetFontCount(), 3);
}

// FindGridCol returns the grid column whose translation is the given data column. Indexes outside
// 0 to 4 come back as 0, the same as a real match on column 0.
TEST(GridExcelLook, FindGridColMapsTranslatedColumnsBack)
{
    CUGExcel grid;
    grid.SetNumberCols(5);
    grid.SetNumberRows(3);
    EXPECT_EQ(grid.FindGridCol(3), 3);
    EXPECT_EQ(grid.FindGridCol(-1), 0);
    EXPECT_EQ(grid.FindGridCol(5), 0);
    // Swapping columns 1 and 4 means each maps back to the other, while columns left untranslated
    // map to themselves.
    grid.SetColTranslation(1, 4);
    grid.SetColTranslation(4, 1);
    EXPECT_EQ(grid.FindGridCol(4), 1);
    EXPECT_EQ(grid.FindGridCol(1), 4);
}

// OnSortEvaluate returns a negative, zero or positive order. Descending order flips the sign of
// the comparison.
TEST(GridExcelLook, SortPutsEmptyTextsLast)
{
    CUGExcel grid;
    CUGCell a, b, empty;
    a.SetText("a");
    b.SetText("b");
    empty.SetText("");
    CUGCell n1, n2;
    n1.SetNumber(2);
    n2.SetNumber(10);
    EXPECT_LT(grid.OnSortEvaluate(&a, &b, 0), 0);
    EXPECT_GT(grid.OnSortEvaluate(&a, &b, UG_SORT_DESCENDING), 0);
    // An empty text sorts after any text in both directions of comparison, and a null cell is
    // ordered the same way as an empty one.
    EXPECT_EQ(grid.OnSortEvaluate(&empty, &a, 0), 1);
    EXPECT_EQ(grid.OnSortEvaluate(&a, &empty, 0), -1);
    EXPECT_EQ(grid.OnSortEvaluate(&empty, &empty, 0), 0);
    // Numbers compare by value: 2 comes before 10, which a text comparison of "2" and "10" would
    // reverse.
    EXPECT_EQ(grid.OnSortEvaluate(&n1, &n2, 0), -1);
    EXPECT_EQ(grid.OnSortEvaluate(nullptr, &a, 0), 1);
    EXPECT_EQ(grid.OnSortEvaluate(nullptr, nullptr, 0), 0);
    EXPECT_EQ(grid.OnSortEvaluate(&a, nullptr, 0), -1);
}

class GridExcel : public gridtest::GridWindowTest {
protected:
    // MakeExcel builds a parent window, creates the grid in it with id 1000, then sizes the sheet
    // and lets pending messages run so that the window is drawn before the test looks at it.
    CUGExcel& MakeExcel(int width, int height, int cols, long rows)
    {
        m_top = Parent(width, height);
        excel = std::make_unique<CUGExcel>();
        RECT r{0, 0, width, height};
        EXPECT_TRUE(excel->CreateGrid(WS_VISIBLE, r, CWnd::FromHandle(m_top), 1000));
        // Columns made after the set-up take the grid's default cell.
        excel->SetNumberCols(cols);
        excel->SetNumberRows(rows);
        backend.RunUntilIdle();
        return *excel;
    }
    void TearDown() override
    {
        // The grid is destroyed before the base teardown runs, so its window goes away while its
        // parent still exists.
        excel.reset();
        GridWindowTest::TearDown();
    }
    HWND ExcelCells() const { return excel->GetGridWnd()->m_hWnd; }

    // Selected walks the selection cell by cell. EnumFirstSelected and EnumNextSelected return 0
    // while they yield a cell, and each pair is stored as column and row.
    std::vector<std::pair<int, long>> Selected()
    {
        std::vector<std::pair<int, long>> cells;
        int col = 0;
        long row = 0;
        for (int end = excel->EnumFirstSelected(&col, &row); end == 0; end = excel->EnumNextSelected(&col, &row))
            cells.emplace_back(col, row);
        return cells;
    }

    std::unique_ptr<CUGExcel> excel;
};

TEST_F(GridExcel, SetupGivesTheWorksheetLook)
{
    auto& g = MakeExcel(640, 360, 8, 20);
    // The set-up turns grid lines off, allows several selected blocks, enables the context menu
    // and sets sizing mode 2.
    EXPECT_EQ(g.GetSheetInfo()->m_drawGridLines, 0);
    EXPECT_EQ(g.GetSheetInfo()->m_multiSelectFlag, 1);
    EXPECT_EQ(g.GetSheetInfo()->m_enableMenu, 1);
    EXPECT_EQ(g.GetSheetInfo()->m_userSizingMode, 2);
    CUGCell heading;
    g.GetHeadingDefault(&heading);
    EXPECT_EQ(heading.GetBackColor(), 0xDEEDEFu);
    EXPECT_EQ(heading.GetHighlightBackColor(), 0xF8C0A2u);
    EXPECT_EQ(heading.GetBorder(), UG_BDR_RTHIN | UG_BDR_BTHIN);
    EXPECT_EQ(heading.GetBorderPen(), g.GetHeadingPen());
    LOGFONT log{};
    ASSERT_NE(heading.GetFont(), nullptr);
    heading.GetFont()->GetLogFont(&log);
    // Headings use a 13-pixel Arial font and cells an 11-pixel one. These two are the only fonts
    // in the list after set-up.
    EXPECT_EQ(log.lfHeight, -13);
    EXPECT_STREQ(log.lfFaceName, "Arial");
    CUGCell cell;
    g.GetCellIndirect(2, 3, &cell);
    ASSERT_NE(cell.GetFont(), nullptr);
    cell.GetFont()->GetLogFont(&log);
    EXPECT_EQ(log.lfHeight, -11);
    EXPECT_EQ(g.GetFontCount(), 2);
    // Every section from UG_GRID to UG_TAB gets a white default background.
    for (int section = UG_GRID; section <= UG_TAB; ++section)
        EXPECT_EQ(g.GetDefaultBackColor(section), 0xFFFFFFu);
    // Headings: letters over the columns, numbers beside the rows.
    g.GetCellIndirect(0, -1, &cell);
    EXPECT_STREQ(cell.GetTextAsString(), "A");
    g.GetCellIndirect(7, -1, &cell);
    EXPECT_STREQ(cell.GetTextAsString(), "H");
    g.GetCellIndirect(-1, 9, &cell);
    EXPECT_STREQ(cell.GetTextAsString(), "9");
}

TEST_F(GridExcel, KeysTable)
{
    // Each row of the table gives a name, a key, its modifiers and the column and row expected
    // after the press. The rows run in order from cell (0,0), so each one starts where the one
    // before it ended. Tab and Shift+Tab wrap within the same row, Ctrl with an arrow jumps to the
    // edge of the sheet, and End or Home jump further only when already on the last or first
    // column.
    auto& g = MakeExcel(640, 360, 6, 40);
    SetFocus(ExcelCells());
    backend.RunUntilIdle();
    ExpectKeyMoves(g, {
        {"tab", VK_TAB, 0, 1, 0},
        {"shift tab", VK_TAB, headless::kShift, 0, 0},
        {"shift tab wraps to the last column", VK_TAB, headless::kShift, 5, 0},
        {"tab wraps to column 0", VK_TAB, 0, 0, 0},
        {"ctrl down", VK_DOWN, headless::kControl, 0, 39},
        {"ctrl right", VK_RIGHT, headless::kControl, 5, 39},
        {"ctrl up", VK_UP, headless::kControl, 5, 0},
        {"end on the last column goes to the last row", VK_END, 0, 5, 39},
        {"ctrl left", VK_LEFT, headless::kControl, 0, 39},
        {"home on column 0 goes to row 0", VK_HOME, 0, 0, 0},
        {"right", VK_RIGHT, 0, 1, 0},
        {"down", VK_DOWN, 0, 1, 1},
        {"home off column 0 keeps the row", VK_HOME, 0, 0, 1},
    });
    // Delete clears the current cell and stays.
    g.QuickSetText(0, 1, "gone");
    backend.PressKey(VK_DELETE);
    backend.RunUntilIdle();
    // QuickGetText may return null for a cleared cell, so a null result is compared as an empty
    // string.
    EXPECT_EQ(std::string(g.QuickGetText(0, 1) ? g.QuickGetText(0, 1) : ""), "");
    EXPECT_EQ(g.GetCurrentRow(), 1);
}

TEST_F(GridExcel, CornerReleaseSelectsTheSheet)
{
    auto& g = MakeExcel(640, 360, 4, 6);
    // A full click, press and release, on the corner button selects every cell: 4 columns × 6 rows
    // = 24, with a total range from (0,0) to (3,5).
    backend.Click(g.GetCnrBtnWnd()->m_hWnd, POINT{3, 3});
    backend.RunUntilIdle();
    EXPECT_EQ(Selected().size(), 24u);
    int left = 0, right = 0;
    long top = 0, bottom = 0;
    g.GetSheetInfo()->m_multiSelect.GetTotalRange(&left, &top, &right, &bottom);
    EXPECT_EQ(std::make_tuple(left, top, right, bottom), std::make_tuple(0, 0L, 3, 5L));
    // A press alone selects nothing more.
    g.ClearSelection();
    // A call with 1 as its first argument, the press the test comment describes, adds no block.
    g.OnCornerBtnLClicked(1, nullptr, nullptr, FALSE);
    EXPECT_EQ(g.GetSheetInfo()->m_multiSelect.GetNumberBlocks(), 0);
}

TEST_F(GridExcel, MenuItemsOnlyInTheCellArea)
{
    auto& g = MakeExcel(640, 360, 4, 6);
    // OnMenuStart returns 1 for every section it is given. Only the cell area gets the 10 entries;
    // the headings and the corner get an empty menu.
    EXPECT_EQ(g.OnMenuStart(0, 0, UG_GRID), 1);
    CMenu* menu = g.GetPopupMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 10);
    // Each entry pairs a command id with its text, and id 0 marks a separator, which the loop
    // skips. The texts are given in UTF-8 and converted to GBK for the comparison, since the menu
    // holds GBK strings.
    const std::vector<std::pair<int, const char*>> items = {
        {15111, "增大文字"}, {15112, "缩小文字"}, {0, ""}, {15109, "红色文字"}, {15110, "黑色文字"},
        {0, ""},           {15107, "黄色背景"}, {15108, "白色背景"}, {0, ""}, {15113, "文字马赛克"}};
    for (int i = 0; i < 10; ++i) {
        if (items[static_cast<std::size_t>(i)].first == 0)
            continue;
        EXPECT_EQ(static_cast<int>(menu->GetMenuItemID(i)), items[static_cast<std::size_t>(i)].first) << i;
        CString text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        EXPECT_EQ(std::string(text.GetString()), codepage::Utf8ToGbk(items[static_cast<std::size_t>(i)].second)) << i;
    }
    for (int section : {UG_TOPHEADING, UG_SIDEHEADING, UG_CORNERBUTTON}) {
        EXPECT_EQ(g.OnMenuStart(-1, -1, section), 1);
        EXPECT_EQ(g.GetPopupMenu()->GetMenuItemCount(), 0) << section;
    }
}

TEST_F(GridExcel, RightClickMenuColoursTheCell)
{
    auto& g = MakeExcel(520, 300, 6, 10);
    g.QuickSetText(1, 1, "menu");
    bool shot = false;
    // The hook runs when the popup's modal loop starts. It saves a screenshot of the menu and then
    // drives the menu by keys. The third Down skips the separator at position 2 and lands on
    // position 3, id 15109.
    modal::SetEnterHook([&](HWND popup) {
        mfctest::PlaySteps(popup, {[&](HWND menu) {
            shot = headless::SaveWindowPng(menu, gridtest::GridOut("excel-menu.png"));
            // Down to the first item, the second, past the separator to the red text.
            backend.PressKey(VK_DOWN);
            backend.PressKey(VK_DOWN);
            backend.PressKey(VK_DOWN);
            backend.PressKey(VK_RETURN);
        }});
    });
    // The right click is aimed inside cell (1,1); the red text on that cell and not on its
    // neighbour (2,1) confirms which cell was hit.
    backend.Click(ExcelCells(), POINT{75 + 20, 20 + 8}, window::input::Button::Right);
    backend.RunUntilIdle();
    // Advancing the clock lets the timed steps of the popup run. The hook is then removed so that
    // later modal loops are not driven by it.
    backend.AdvanceClock(100);
    modal::SetEnterHook(nullptr);
    EXPECT_TRUE(shot);
    CUGCell cell;
    g.GetCell(1, 1, &cell);
    EXPECT_EQ(cell.GetTextColor(), 255u);
    g.GetCell(2, 1, &cell);
    EXPECT_NE(cell.GetTextColor(), 255u);
}

TEST_F(GridExcel, MenuCommandsChangeTheSelectedCells)
{
    auto& g = MakeExcel(640, 360, 4, 6);
    // Weight 400 gives a font that differs from the default cell font, so the three cells in
    // column 1 get a font of their own.
    CFont* small = g.AddFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    for (long r = 0; r < 3; ++r) {
        g.QuickSetText(1, r, "x");
        CUGCell cell;
        g.GetCell(1, r, &cell);
        cell.SetFont(small);
        g.SetCell(1, r, &cell);
    }
    g.QuickSetText(2, 0, "no font");
    // The selected range covers columns 1 and 2 and rows 0 to 2. Only column 1 has a font of its
    // own, and cell (2,0) has text but no font.
    g.SelectRange(1, 0, 2, 2);
    auto font = [&](int col, long row) {
        CUGCell cell;
        g.GetCell(col, row, &cell);
        LOGFONT log{};
        // The lambda returns 0 when the cell has no font of its own, which is how the check below
        // tells the grid default apart from a set font.
        if (!cell.IsPropertySet(UGCELL_FONT_SET) || !cell.GetFont())
            return 0L;
        cell.GetFont()->GetLogFont(&log);
        return static_cast<long>(log.lfHeight);
    };
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_LARGERTEXT);
    EXPECT_EQ(font(1, 0), -12);
    EXPECT_EQ(font(1, 2), -12);
    EXPECT_EQ(font(2, 0), 0);  // without a font of its own it keeps the grid default
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_SMALLERTEXT);
    // From -12, the smaller-text command gives -10.
    EXPECT_EQ(font(1, 0), -10);
    CUGCell a, b;
    g.GetCell(1, 0, &a);
    g.GetCell(1, 2, &b);
    // Both cells resized to the same height point to one font object, because the resized font is
    // found or created through the shared list.
    EXPECT_EQ(a.GetFont(), b.GetFont());  // one shared font

    auto colours = [&](int col, long row) {
        CUGCell cell;
        g.GetCell(col, row, &cell);
        return std::make_pair(cell.GetTextColor(), cell.GetBackColor());
    };
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_REDTEXT);
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_YELLOWBACK);
    // Cell (2,1) is inside the selection, so it takes red text (255) and a 0x80FFFF background.
    // Cell (3,1) is outside it and keeps its own text colour.
    EXPECT_EQ(colours(2, 1), std::make_pair(COLORREF{255}, COLORREF{0x80FFFF}));
    EXPECT_NE(colours(3, 1).first, 255u);
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_BLACKTEXT);
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_WHITEBACK);
    EXPECT_EQ(colours(1, 1), std::make_pair(COLORREF{0}, COLORREF{0xFFFFFF}));

    // The mosaic masks the first selected cell only, and a second use shows it again.
    auto param = [&](int col, long row) {
        CUGCell cell;
        g.GetCell(col, row, &cell);
        return cell.GetParam();
    };
    // The mosaic command stores UG_TEXT_MOSAIC in the param of the first selected cell, (1,0). A
    // second use resets that param to 0.
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_MOSAIC);
    EXPECT_EQ(param(1, 0), UG_TEXT_MOSAIC);
    EXPECT_NE(param(2, 0), UG_TEXT_MOSAIC);
    EXPECT_NE(param(1, 1), UG_TEXT_MOSAIC);
    g.OnMenuCommand(1, 0, UG_GRID, UGX_MENU_MOSAIC);
    EXPECT_EQ(param(1, 0), 0);
    // Other ids do nothing.
    g.OnMenuCommand(1, 0, UG_GRID, 15106);
    EXPECT_EQ(colours(1, 1), std::make_pair(COLORREF{0}, COLORREF{0xFFFFFF}));
}

TEST_F(GridExcel, OneSelectedCellTintsItsRowColumnAndHeadings)
{
    auto& g = MakeExcel(640, 360, 6, 10);
    // After GotoCell the blocks are emptied, so the only selection left is the one-cell block at
    // (2,3).
    g.ClearSelection();
    g.GotoCell(2, 3);
    g.GetSheetInfo()->m_multiSelect.ClearAll();
    g.SelectRange(2, 3, 2, 3);
    CUGCell plain, cell;
    g.GetCellIndirect(5, 8, &plain);  // neither its row nor its column
    // The cells checked are (2,0) in the same column, (0,3) in the same row and (2,3) itself.
    // Their highlight background is the plain blend at 0.6 and their highlight text is the plain
    // blend at 0.2, measured against cell (5,8), which lies outside both.
    for (auto [col, row] : {std::pair<int, long>{2, 0}, {0, 3}, {2, 3}}) {
        g.GetCellIndirect(col, row, &cell);
        EXPECT_EQ(cell.GetHighlightBackColor(),
                  CUGExcel::Blend(plain.GetBackColor(), plain.GetHighlightBackColor(), 0.6));
        EXPECT_EQ(cell.GetHighlightTextColor(),
                  CUGExcel::Blend(plain.GetTextColor(), plain.GetHighlightTextColor(), 0.2));
    }
    CUGCell heading;
    g.GetCellIndirect(2, -1, &heading);
    // 0xEDD2C1 is Blend(0xDEEDEF, 0xF8C0A2, 0.6) from the first table: the tint of column 2's
    // heading and row 3's heading. Column 3's heading and the corner keep the plain heading
    // colour.
    EXPECT_EQ(heading.GetBackColor(), 0xEDD2C1u);
    g.GetCellIndirect(-1, 3, &heading);
    EXPECT_EQ(heading.GetBackColor(), 0xEDD2C1u);
    g.GetCellIndirect(3, -1, &heading);
    EXPECT_EQ(heading.GetBackColor(), 0xDEEDEFu);
    g.GetCellIndirect(-1, -1, &heading);
    EXPECT_EQ(heading.GetBackColor(), 0xDEEDEFu);
}

TEST_F(GridExcel, TintFromTheBlocksEqualsTheCellByCellWalk)
{
    auto& g = MakeExcel(640, 360, 12, 30);
    // A fixed seed makes the 60 rounds repeat exactly, so a failure names a round that can be
    // replayed.
    std::mt19937 random(1234);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    CUGMultiSelect& select = g.GetSheetInfo()->m_multiSelect;
    for (int round = 0; round < 60; ++round) {
        select.ClearAll();
        // Each round adds 0 to 3 blocks. Each block spans up to 4 columns and 6 rows, cut at the
        // last column 11 and the last row 29.
        const int blocks = pick(4);
        for (int b = 0; b < blocks; ++b) {
            const int c = pick(12), r = pick(30);
            select.StartBlock(c, r);
            select.EndBlock(std::min(11, c + pick(4)), std::min(29, r + pick(6)));
        }
        // Ctrl+clicks on selected cells add deselecting blocks.
        for (int t = pick(4); t > 0; --t)
            select.ToggleCell(pick(12), pick(30));
        std::set<long> rows;
        std::set<int> cols;
        // The reference sets come from the cell-by-cell walk. RowHasSelection and ColHasSelection
        // must agree with them for every row and every column.
        for (const auto& [c, r] : Selected()) {
            rows.insert(r);
            cols.insert(c);
        }
        for (long r = 0; r < 30; ++r)
            ASSERT_EQ(g.RowHasSelection(r), rows.count(r) == 1) << "round " << round << " row " << r;
        for (int c = 0; c < 12; ++c)
            ASSERT_EQ(g.ColHasSelection(c), cols.count(c) == 1) << "round " << round << " col " << c;
    }
}

TEST_F(GridExcel, HiddenColumnsSizeOnlyFromAVisibleColumnToTheLeft)
{
    auto& g = MakeExcel(640, 360, 4, 6);
    // A column with width 0 can be sized only when the column to its left is visible. Column 0 has
    // no left neighbour, so it returns 0; column 2 returns 1 while column 1 is visible and 0 once
    // column 1 is hidden too.
    g.SetColWidth(0, 0);
    g.SetColWidth(2, 0);
    EXPECT_EQ(g.OnCanSizeCol(0), 0);
    EXPECT_EQ(g.OnCanSizeCol(1), 1);
    EXPECT_EQ(g.OnCanSizeCol(2), 1);
    g.SetColWidth(1, 0);
    EXPECT_EQ(g.OnCanSizeCol(2), 0);
}

TEST_F(GridExcel, ScreenshotsWithOneTwoAndThreeBlocks)
{
    auto& g = MakeExcel(520, 300, 8, 20);
    // Every cell holds c × 100 + r as its text, so cell (3,5) shows "305".
    for (int c = 0; c < 8; ++c)
        for (long r = 0; r < 20; ++r)
            g.QuickSetText(c, r, std::to_string(c * 100 + r).c_str());
    g.QuickSetText(1, 1, "red on yellow");
    g.SelectRange(1, 1, 1, 1);
    g.OnMenuCommand(1, 1, UG_GRID, UGX_MENU_REDTEXT);
    g.OnMenuCommand(1, 1, UG_GRID, UGX_MENU_YELLOWBACK);
    g.QuickSetText(6, 9, "secret");
    g.ClearSelection();
    g.SelectRange(6, 9, 6, 9);
    g.OnMenuCommand(6, 9, UG_GRID, UGX_MENU_MOSAIC);
    g.ClearSelection();

    // One block: the frame with its handle around it; the rows and columns of the block tint
    // their headings. The frame is drawn while the cells have the focus.
    SetFocus(ExcelCells());
    backend.RunUntilIdle();
    g.GotoCell(2, 2);
    g.ClearSelection();
    g.SelectRange(2, 2, 4, 5);
    g.RedrawAll();
    Shot("excel-one-block.png");
    // GetCellRect gives coordinates relative to the cell area, so each pixel check adds the left
    // and top of m_gridRect, or of m_topHdgRect for the heading.
    const RECT cellArea = g.GetSheetInfo()->m_gridRect;
    RECT first{}, last{};
    g.GetCellRect(2, 2, &first);
    g.GetCellRect(4, 5, &last);
    // The handle: black at the block's bottom-right corner.
    EXPECT_EQ(Pixel(cellArea.left + last.right, cellArea.top + last.bottom), RGB(0, 0, 0));
    // A selected cell inside the block: the softened highlight, not the plain background.
    CUGCell selectedCell;
    g.GetCellIndirect(3, 3, &selectedCell);
    // The point lies 30 pixels right of and 14 pixels below the bottom-right corner of cell (2,2),
    // which places it inside cell (3,3).
    EXPECT_EQ(Pixel(cellArea.left + first.right + 30, cellArea.top + first.bottom + 14),
              selectedCell.GetHighlightBackColor());
    // The column heading of a selected column is tinted; one outside the block is not.
    const RECT top = g.GetSheetInfo()->m_topHdgRect;
    // Three pixels in from column 2's left edge is inside its tinted heading, while 80 pixels past
    // column 4's right edge is outside the block.
    EXPECT_EQ(Pixel(top.left + first.left + 3, top.top + 3), 0xEDD2C1u);
    EXPECT_EQ(Pixel(top.left + last.right + 80, top.top + 3), 0xDEEDEFu);

    // Two blocks: the frame goes around both.
    g.GetSheetInfo()->m_multiSelect.StartBlock(4, 8);
    g.GetSheetInfo()->m_multiSelect.EndBlock(5, 9);
    g.RedrawAll();
    Shot("excel-two-blocks.png");
    RECT far{};
    g.GetCellRect(5, 9, &far);
    EXPECT_EQ(Pixel(cellArea.left + far.right, cellArea.top + far.bottom), RGB(0, 0, 0));

    // Three blocks: only the inner frame on the current cell, no handle.
    g.GetSheetInfo()->m_multiSelect.StartBlock(0, 10);
    g.GetSheetInfo()->m_multiSelect.EndBlock(0, 11);
    g.RedrawAll();
    Shot("excel-three-blocks.png");
    // With a third block that same corner is no longer black, because no handle is drawn.
    EXPECT_NE(Pixel(cellArea.left + far.right, cellArea.top + far.bottom), RGB(0, 0, 0));
}

} // namespace
