// The grid's operations that need no window: counts, sizes, cells and their merge order,
// joins, registries, layout arithmetic, geometry, fitting and navigation without painting.
#include "GridRecorder.h"

#include "grid/CUGCtrl.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using gridtest::RecordingGrid;

// Turns a null from QuickGetText into an empty string, so callers can compare with string literals
// even where a cell has no text. QuickGetText returns null for an unset cell after an edit is
// refused in EditsStartFinishAndContinue.
std::string Text(CUGCtrl& grid, int col, long row)
{
    const char* text = grid.QuickGetText(col, row);
    return text ? text : "";
}

// A grid of the given size whose cell area is `width` x `height` pixels, as a layout would
// leave it.
void Shape(CUGCtrl& grid, int cols, long rows, int width = 300, int height = 200)
{
    grid.SetNumberCols(cols);
    grid.SetNumberRows(rows);
    // Writes the cell area's size straight into the sheet info, where a window layout would put
    // it. This lets the later scroll limits be computed without any window.
    grid.GetSheetInfo()->m_gridWidth = width;
    grid.GetSheetInfo()->m_gridHeight = height;
    // Must follow the size and count settings, since the top row and left column limits come from
    // them. For example, 1000 rows of 20 px in a 200 px area give a maximum top row of 990, as
    // PagingAndEnds expects.
    grid.CalcTopRow();
    grid.CalcLeftCol();
}

TEST(GridCountsTest, LimitsOfColumnsRowsAndSizes)
{
    CUGCtrl grid;
    // 32000 columns is the largest count accepted. 32001 and -1 are both refused with 1 and leave
    // the count unchanged.
    EXPECT_EQ(grid.SetNumberCols(32000), 0);
    EXPECT_EQ(grid.GetNumberCols(), 32000);
    EXPECT_EQ(grid.SetNumberCols(32001), 1);
    EXPECT_EQ(grid.SetNumberCols(-1), 1);
    EXPECT_EQ(grid.GetNumberCols(), 32000);
    EXPECT_EQ(grid.SetNumberRows(-1), 1);
    // Default row heights are accepted only from 1 to 1024. Width 0, however, is accepted for the
    // default column width.
    EXPECT_EQ(grid.SetDefRowHeight(0), 1);
    EXPECT_EQ(grid.SetDefRowHeight(1025), 1);
    EXPECT_EQ(grid.SetDefRowHeight(1024), 0);
    EXPECT_EQ(grid.SetTopHdgHeight(1025), 1);
    EXPECT_EQ(grid.SetSideHdgWidth(1025), 1);
    EXPECT_EQ(grid.SetDefColWidth(-1), 1);
    EXPECT_EQ(grid.SetDefColWidth(0), 0);
}

TEST(GridCountsTest, NegativeWidthsAndHeightsAreRefused)
{
    CUGCtrl grid;
    Shape(grid, 3, 3);
    // A refused width or height leaves the default in place: 75 for columns and 20 for rows.
    EXPECT_EQ(grid.SetColWidth(1, -5), 1);
    EXPECT_EQ(grid.GetColWidth(1), 75);
    EXPECT_EQ(grid.SetRowHeight(1, -5), 1);
    EXPECT_EQ(grid.GetRowHeight(1), 20);
    // Column -1 is the side heading. For a size over 1024 it returns 2, not 1, and its default
    // width reads back as 25.
    EXPECT_EQ(grid.SetColWidth(-1, -1), 1);
    EXPECT_EQ(grid.SetColWidth(-1, 1025), 2);
    EXPECT_EQ(grid.SetRowHeight(-1, 1025), 2);
    // Column 3 is one past the last of three columns, so it is refused. A zero width on a real
    // column is kept as given.
    EXPECT_EQ(grid.SetColWidth(3, 10), 1);
    EXPECT_EQ(grid.SetColWidth(2, 0), 0);
    EXPECT_EQ(grid.GetColWidth(2), 0);
    int width = 0;
    EXPECT_EQ(grid.GetColWidth(-1, &width), 0);
    EXPECT_EQ(width, 25);
    EXPECT_EQ(grid.GetColWidth(-2, &width), 1);
}

TEST(GridCountsTest, AMillionRowsKeepUniformHeightsInConstantMemory)
{
    CUGCtrl grid;
    Shape(grid, 2, 64000);
    // At 64000 rows, heights are still kept per row (flag 0), so the 33 set on row 5 is stored.
    EXPECT_EQ(grid.GetSheetInfo()->m_uniformRowHeightFlag, 0);
    EXPECT_EQ(grid.SetRowHeight(5, 33), 0);
    // Passing 64000 rows switches to one uniform height and empties the per-row list. The 33 set
    // on row 5 is dropped, and row 5 reads the default 20 again.
    EXPECT_EQ(grid.SetNumberRows(64001), 0);
    EXPECT_EQ(grid.GetSheetInfo()->m_uniformRowHeightFlag, 1);
    EXPECT_TRUE(grid.GetSheetInfo()->m_rowHeights.empty());
    EXPECT_EQ(grid.GetRowHeight(5), 20);
    EXPECT_EQ(grid.SetNumberRows(1000000), 0);
    EXPECT_TRUE(grid.GetSheetInfo()->m_rowHeights.empty());
    EXPECT_EQ(grid.GetRowHeight(999999), 20);
    // A row past the last reads height 0.
    EXPECT_EQ(grid.GetRowHeight(1000000), 0);
    // The last page's top row, found without walking a million rows.
    EXPECT_EQ(grid.GetSheetInfo()->m_maxTopRow, 1000000 - 200 / 20);
}

TEST(GridCountsTest, ShrinkingClampsLocksAndTheCurrentCell)
{
    CUGCtrl grid;
    Shape(grid, 10, 10);
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 0);
    ASSERT_EQ(grid.LockColumns(4), 0);
    // Four locked columns of 75 px give a locked width of 300.
    EXPECT_EQ(grid.GetSheetInfo()->m_lockColWidth, 300);
    EXPECT_EQ(grid.LockColumns(11), 1);
    EXPECT_EQ(grid.LockRows(-1), 1);
    ASSERT_EQ(grid.GotoCell(8, 7), 0);
    // The current cell was moved to (8, 7) first, so shrinking must pull it back inside. Column 8
    // clamps to the new last column, 2.
    ASSERT_EQ(grid.SetNumberCols(3), 0);
    // With three columns left, the lock count drops from 4 to 2, and the locked width follows as 2
    // x 75 = 150.
    EXPECT_EQ(grid.GetSheetInfo()->m_numLockCols, 2);
    EXPECT_EQ(grid.GetSheetInfo()->m_lockColWidth, 150);
    EXPECT_EQ(grid.GetCurrentCol(), 2);
    ASSERT_EQ(grid.SetNumberRows(4), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 3);
}

TEST(GridCellsTest, BoundsOfGetAndSet)
{
    CUGCtrl grid;
    Shape(grid, 3, 3);
    CUGCell cell;
    cell.SetText("x");
    // Column 3 of a three-column grid is outside, so both set and get return 1.
    EXPECT_EQ(grid.SetCell(3, 0, &cell), 1);
    EXPECT_EQ(grid.GetCell(3, 0, &cell), 1);
    // Index -1 reaches the headings and is accepted, while -2 is refused. For rows, only index 3
    // (one past the last) is taken beyond the range; 4 is refused.
    EXPECT_EQ(grid.SetCell(-2, 0, &cell), 1);
    EXPECT_EQ(grid.SetCell(0, -2, &cell), 1);
    EXPECT_EQ(grid.SetCell(0, 4, &cell), 1);
    // One row past the last is accepted, as the stored form of tables relies on.
    EXPECT_EQ(grid.SetCell(0, 3, &cell), 0);
    EXPECT_EQ(grid.SetCell(-1, 0, &cell), 0);
    EXPECT_EQ(grid.SetCell(0, -1, &cell), 0);
    EXPECT_EQ(Text(grid, -1, 0), "x");
}

TEST(GridCellsTest, ColumnDefaultShowsThroughUnsetPropertiesAndHeadingsUseTheHeadingDefault)
{
    CUGCtrl grid;
    Shape(grid, 3, 3);
    CUGCell def;
    def.SetBackColor(RGB(1, 2, 3));
    def.SetTextColor(RGB(4, 5, 6));
    // A column default fills in whatever a stored cell leaves unset. Column 3 does not exist, so
    // setting its default returns 1.
    ASSERT_EQ(grid.SetColDefault(1, &def), 0);
    EXPECT_EQ(grid.SetColDefault(3, &def), 1);
    CUGCell stored;
    stored.SetText("a");
    stored.SetPropertyFlags(UGCELL_TEXT_SET);
    // The stored cell's own text colour wins over the column default, but its unset back colour
    // still comes from column 1's default.
    stored.SetTextColor(RGB(9, 9, 9));
    grid.SetCell(1, 1, &stored);
    CUGCell shown;
    grid.GetCellIndirect(1, 1, &shown);
    EXPECT_EQ(shown.GetBackColor(), RGB(1, 2, 3));
    EXPECT_EQ(shown.GetTextColor(), RGB(9, 9, 9));
    EXPECT_STREQ(shown.GetTextAsString(), "a");
    grid.GetCellIndirect(1, 2, &shown);
    EXPECT_EQ(shown.GetTextColor(), RGB(4, 5, 6));
    // Row -1 is the top heading, which takes its look from the heading default and not from column
    // 1's default.
    grid.GetCellIndirect(1, -1, &shown);
    EXPECT_EQ(shown.GetBackColor(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(shown.GetAlignment(), 36);
    // A column made later copies the grid default of that time.
    CUGCell gridDef;
    gridDef.SetBackColor(RGB(7, 7, 7));
    // The grid default is copied into a column only when the column is created. Column 0 already
    // existed and keeps its colour, while column 3, added by SetNumberCols(4), takes RGB(7, 7, 7).
    grid.SetGridDefault(&gridDef);
    grid.GetCellIndirect(0, 0, &shown);
    EXPECT_NE(shown.GetBackColor(), RGB(7, 7, 7));
    grid.SetNumberCols(4);
    grid.GetCellIndirect(3, 0, &shown);
    EXPECT_EQ(shown.GetBackColor(), RGB(7, 7, 7));
}

class LinkingGrid : public CUGCtrl {
public:
    void OnGetCell(int col, long row, CUGCell* cell) override
    {
        // OnGetCell runs while a cell is being built, so text it sets appears through QuickGetText
        // even though nothing was stored.
        if (col == 0 && row == 0)
            cell->SetText("from notification");
    }
    // OnSetCell runs on every store and stamps param 77 onto the cell that gets saved.
    void OnSetCell(int, long, CUGCell* cell) override { cell->SetParam(77); }
};

TEST(GridCellsTest, NotificationsTakePartInBuildingAndStoringCells)
{
    LinkingGrid grid;
    Shape(grid, 2, 2);
    EXPECT_EQ(Text(grid, 0, 0), "from notification");
    grid.QuickSetText(1, 1, "b");
    CUGCell cell;
    grid.GetCell(1, 1, &cell);
    EXPECT_EQ(cell.GetParam(), 77);
    // The linked cell has its text flag set, so its text is what reads back for (1, 1) once the
    // linking cell is stored.
    auto linked = std::make_shared<CUGCell>();
    linked->SetText("linked");
    linked->SetPropertyFlags(UGCELL_TEXT_SET);
    cell.SetLinkedCell(linked);
    grid.SetCell(1, 1, &cell);
    EXPECT_EQ(Text(grid, 1, 1), "linked");
}

TEST(GridCellsTest, QuickSettersAndBlocksAndTranslation)
{
    CUGCtrl grid;
    Shape(grid, 3, 3);
    EXPECT_EQ(grid.QuickSetText(0, 0, "t"), 0);
    EXPECT_EQ(grid.QuickSetLabelText(0, 0, "label"), 0);
    EXPECT_EQ(grid.QuickSetAlignment(0, 0, UG_ALIGNRIGHT), 0);
    CUGCell cell;
    grid.GetCellIndirect(0, 0, &cell);
    EXPECT_STREQ(cell.GetLabelText(), "label");
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNRIGHT);
    EXPECT_EQ(Text(grid, 0, 0), "t");
    CUGCell block;
    block.SetText("z");
    // The block covers columns 1 to 2 and rows 1 to 2.
    EXPECT_EQ(grid.SetBlockCells(1, 1, 2, 2, &block), 0);
    // The range reaches column 3, so the call returns 1. Cell (2, 2) still reads "z" from the
    // block written just before.
    EXPECT_EQ(grid.SetBlockCells(2, 2, 3, 2, &block), 1);
    EXPECT_EQ(Text(grid, 2, 2), "z");
    // After translating column 0 to 2, reads and writes on column 0 go to column 2's data. So
    // Text(0, 1) shows the "z" stored at (2, 1), and DeleteCell(0, 1) clears (2, 1).
    ASSERT_EQ(grid.SetColTranslation(0, 2), 0);
    EXPECT_EQ(grid.GetColTranslation(0), 2);
    // An index with no translation, even one past the last column, maps to itself. Setting a
    // translation there is refused.
    EXPECT_EQ(grid.GetColTranslation(5), 5);
    EXPECT_EQ(grid.SetColTranslation(5, 1), 1);
    EXPECT_EQ(Text(grid, 0, 1), "z");
    EXPECT_EQ(grid.DeleteCell(0, 1), 0);
    EXPECT_EQ(Text(grid, 2, 1), "");
}

TEST(GridJoinTest, JoinsAndTheirOrigins)
{
    CUGCtrl grid;
    Shape(grid, 6, 6);
    // These are refused: reversed ranges in either axis, an end column or row equal to the count
    // of 6, and a start column of -2.
    EXPECT_EQ(grid.JoinCells(2, 2, 1, 3), 1);
    EXPECT_EQ(grid.JoinCells(1, 3, 2, 2), 1);
    EXPECT_EQ(grid.JoinCells(1, 1, 6, 2), 1);
    EXPECT_EQ(grid.JoinCells(1, 1, 2, 6), 1);
    EXPECT_EQ(grid.JoinCells(-2, 1, 2, 2), 1);
    ASSERT_EQ(grid.JoinCells(1, 1, 3, 2), 0);
    int col = 3;
    long row = 2;
    // Any cell in the block reports the block's top-left origin, (1, 1). A cell outside every join
    // returns 2.
    EXPECT_EQ(grid.GetJoinStartCell(&col, &row), 0);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    col = 2;
    row = 2;
    int endCol = 0;
    long endRow = 0;
    EXPECT_EQ(grid.GetJoinRange(&col, &row, &endCol, &endRow), 0);
    EXPECT_EQ(std::vector<long>({col, row, endCol, endRow}), std::vector<long>({1, 1, 3, 2}));
    col = 0;
    row = 0;
    EXPECT_EQ(grid.GetJoinStartCell(&col, &row), 2);
    // The block's rectangle covers it whole; a point inside gives the origin.
    RECT r;
    // The rectangle of any member spans the whole block. Columns 1 to 3 give 75..300, and rows 1
    // to 2 give 20..60.
    grid.GetCellRect(2, 2, &r);
    EXPECT_EQ(r.left, 75);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 60);
    int c = -1;
    long w = -1;
    ASSERT_EQ(grid.GetCellFromPoint(250, 45, &c, &w, &r), 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(w, 1);
    // Moves into the block land on its origin.
    ASSERT_EQ(grid.GotoCell(3, 2), 0);
    EXPECT_EQ(grid.GetCurrentCol(), 1);
    EXPECT_EQ(grid.GetCurrentRow(), 1);
}

TEST(GridRegistryTest, DataSourcesFontsAndCellTypes)
{
    CUGCtrl grid;
    std::vector<CUGMem> sources(64);
    // Data source 0 is the grid's built-in memory source, so added sources are numbered 1 to 63. A
    // 64th source and a null are both refused with -1.
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(grid.AddDataSource(&sources[static_cast<size_t>(i)]), i + 1);
    EXPECT_EQ(grid.AddDataSource(&sources[63]), -1);
    EXPECT_EQ(grid.AddDataSource(nullptr), -1);
    EXPECT_EQ(grid.GetDataSource(0), &grid.GetSheetInfo()->m_memDataSource);
    EXPECT_EQ(grid.GetDataSource(63), &sources[62]);
    EXPECT_EQ(grid.GetDataSource(64), nullptr);

    const int a = grid.AddFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // Fonts with identical parameters share one index, and a different weight makes a new one.
    const int b = grid.AddFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const int c = grid.AddFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // A 40-character face name is still accepted, but the stored font reports an empty face name.
    const int d = grid.AddFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, std::string(40, 'x').c_str());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(d, -1);
    ASSERT_NE(grid.GetFont(d), nullptr);
    LOGFONT lf;
    grid.GetFont(d)->GetLogFont(&lf);
    EXPECT_STREQ(lf.lfFaceName, "");
    EXPECT_EQ(grid.SetDefFont(nullptr), 1);
    EXPECT_EQ(grid.SetDefFont(grid.GetFont(a)), 0);
    grid.ClearAllFonts();
    EXPECT_EQ(grid.GetFont(a), nullptr);

    CUGCellType own;
    EXPECT_EQ(grid.AddCellType(nullptr), -1);
    // The built-in cell types take ids 0 to 3, so the first added type gets id 4. Adding it also
    // binds the type to this grid.
    EXPECT_EQ(grid.AddCellType(&own), 4);
    EXPECT_EQ(own.GetID(), 4);
    EXPECT_EQ(own.GetGrid(), &grid);
    EXPECT_EQ(grid.GetCellType(4), &own);
    // Ids outside the registry, whether negative or unused, fall back to the default type 0.
    EXPECT_EQ(grid.GetCellType(-3), grid.GetCellType(0));
    EXPECT_EQ(grid.GetCellType(9), grid.GetCellType(0));
    EXPECT_STREQ(grid.GetCellType(0)->GetName(), "Normal Cell Type (default)");
    Shape(grid, 2, 2);
    grid.QuickSetCellType(1, 1, 4);
    EXPECT_EQ(grid.GetCellTypeObject(1, 1), &own);
    EXPECT_EQ(grid.GetCellTypeObject(0, 1), grid.GetCellType(0));
}

TEST(GridHeadingTest, HeadingSizesRescaleAndSurviveAZeroTotal)
{
    CUGCtrl grid;
    CUGGridInfo& gi = *grid.GetSheetInfo();
    gi.m_numberTopHdgRows = 2;
    gi.m_topHdgHeights = {10, 30};
    // Resizing scales the heading rows in proportion. The 10:30 split of 40 becomes 20:60 of 80.
    ASSERT_EQ(grid.SetTopHdgHeight(80), 0);
    EXPECT_EQ(gi.m_topHdgHeights, (std::vector<int>{20, 60}));
    // A corner drag may leave the heading at 0; sizing it again must not divide by that.
    ASSERT_EQ(grid.SetTopHdgHeight(0), 0);
    EXPECT_EQ(gi.m_topHdgHeights, (std::vector<int>{0, 0}));
    // When the old total is 0 there is nothing to scale by, so the whole new height goes to the
    // last heading row: {0, 24}.
    ASSERT_EQ(grid.SetTopHdgHeight(24), 0);
    EXPECT_EQ(gi.m_topHdgHeights, (std::vector<int>{0, 24}));
    EXPECT_EQ(grid.SetTopHdgHeight(-1), 1);
    ASSERT_EQ(grid.SetSideHdgWidth(0), 0);
    ASSERT_EQ(grid.SetSideHdgWidth(50), 0);
    EXPECT_EQ(gi.m_sideHdgWidths, std::vector<int>{50});
    EXPECT_EQ(grid.SetTopHdgRowHeight(1, 12), 0);
    // Only rows 0 and 1 exist, so index 2 is refused.
    EXPECT_EQ(grid.SetTopHdgRowHeight(2, 12), 1);
    EXPECT_EQ(grid.SetSideHdgColWidth(0, 1025), 1);
}

// One client size with its tab width and the total column width and row height, paired with the
// rectangles expected for the grid, both scroll bars and the tab bar.
struct LayoutCase {
    const char* name;
    int w, h, tab;
    long long colSum, rowSum;
    RECT grid, vScroll, hScroll, tabRect;
};

// Each case runs UGComputeLayout on its input and compares the grid, scroll bar and tab rectangles
// with the expected ones. The headings and corner button are also checked against the grid's right
// and bottom edges.
TEST(GridLayoutTest, PartsForAClientSize)
{
    // Row heading 40, column heading 20, bars 16 wide.
    const LayoutCase cases[] = {
        {"everything fits", 400, 300, 0, 300, 200, {40, 20, 400, 300}, {400, 0, 400, 300}, {0, 300, 400, 300}, {0, 300, 0, 300}},
        {"columns too wide", 400, 300, 0, 500, 200, {40, 20, 400, 284}, {400, 0, 400, 284}, {0, 284, 400, 300}, {0, 284, 0, 300}},
        {"rows too tall", 400, 300, 0, 300, 500, {40, 20, 384, 300}, {384, 0, 400, 300}, {0, 300, 384, 300}, {0, 300, 0, 300}},
        {"both", 400, 300, 0, 500, 500, {40, 20, 384, 284}, {384, 0, 400, 284}, {0, 284, 384, 300}, {0, 284, 0, 300}},
        {"rows fit only without the bar", 400, 300, 0, 500, 270, {40, 20, 384, 284}, {384, 0, 400, 284}, {0, 284, 384, 300}, {0, 284, 0, 300}},
        {"tab bar with fitting columns", 400, 300, 100, 300, 200, {40, 20, 400, 284}, {400, 0, 400, 284}, {406, 284, 400, 300}, {0, 284, 406, 300}},
        {"tab bar beside a scroll bar", 400, 300, 100, 500, 500, {40, 20, 384, 284}, {384, 0, 400, 284}, {100, 284, 384, 300}, {0, 284, 100, 300}},
        {"tab bar cut down", 400, 300, 390, 500, 500, {40, 20, 384, 284}, {384, 0, 400, 284}, {328, 284, 384, 300}, {0, 284, 328, 300}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUGLayoutInput in;
        in.clientWidth = c.w;
        in.clientHeight = c.h;
        in.vScrollWidth = 16;
        in.hScrollHeight = 16;
        in.tabWidth = c.tab;
        in.colSum = c.colSum;
        in.rowSum = c.rowSum;
        const CUGLayoutResult out = UGComputeLayout(in);
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(out.grid, c.grid)) << out.grid.left << "," << out.grid.top << "," << out.grid.right << "," << out.grid.bottom;
        EXPECT_TRUE(same(out.vScroll, c.vScroll)) << out.vScroll.left << "," << out.vScroll.right << "," << out.vScroll.bottom;
        EXPECT_TRUE(same(out.hScroll, c.hScroll)) << out.hScroll.left << "," << out.hScroll.top << "," << out.hScroll.right;
        EXPECT_TRUE(same(out.tab, c.tabRect)) << out.tab.left << "," << out.tab.right;
        EXPECT_TRUE(same(out.topHdg, RECT{40, 0, out.grid.right, 20}));
        EXPECT_TRUE(same(out.sideHdg, RECT{0, 20, 40, out.grid.bottom}));
        EXPECT_TRUE(same(out.cnrBtn, RECT{0, 0, 40, 20}));
    }
}

TEST(GridGeometryTest, CellRectanglesAroundTheView)
{
    CUGCtrl grid;
    Shape(grid, 20, 50, 300, 200);
    RECT r;
    grid.GetCellRect(1, 1, &r);
    EXPECT_EQ(r.left, 75);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 40);
    // Scrolling moves every rectangle. Cell (6, 11), one past the new left column and top row,
    // lands where (1, 1) was at 75, 20, and the far cell (19, 49) lies past the 300 x 200 area.
    ASSERT_EQ(grid.SetLeftCol(5), 0);
    ASSERT_EQ(grid.SetTopRow(10), 0);
    grid.GetCellRect(1, 1, &r);
    EXPECT_EQ(r.left, -10);
    EXPECT_EQ(r.top, -10);
    grid.GetCellRect(19, 49, &r);
    EXPECT_EQ(r.left, 310);
    EXPECT_EQ(r.top, 210);
    grid.GetCellRect(6, 11, &r);
    EXPECT_EQ(r.left, 75);
    EXPECT_EQ(r.top, 20);
    int col = 0;
    long row = 0;
    ASSERT_EQ(grid.GetCellFromPoint(80, 25, &col, &row, &r), 0);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(row, 11);
    // Points left of the area, or at its height of 200 or below, hit no cell and return 1.
    EXPECT_EQ(grid.GetCellFromPoint(-1, 5, &col, &row), 1);
    EXPECT_EQ(grid.GetCellFromPoint(5, 200, &col, &row), 1);
    // Locked columns and rows stay in front of the scrolled ones.
    grid.LockColumns(1);
    grid.LockRows(1);
    grid.SetLeftCol(5);
    grid.SetTopRow(10);
    // With one column and one row locked, column 0 and row 0 keep the top-left corner. The same
    // point 80, 25 now falls on the left column 5 and the top row 10.
    ASSERT_EQ(grid.GetCellFromPoint(80, 25, &col, &row), 0);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(row, 10);
    ASSERT_EQ(grid.GetCellFromPoint(10, 10, &col, &row), 0);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
}

TEST(GridFitTest, FitToWindowFillsTheAreaExactlyAndSharesZeroWidths)
{
    CUGCtrl grid;
    Shape(grid, 4, 2, 301, 100);
    grid.SetColWidth(0, 10);
    grid.SetColWidth(1, 20);
    grid.SetColWidth(2, 30);
    grid.SetColWidth(3, 40);
    // The widths 10, 20, 30 and 40 sum to 100 and are scaled to 301, so column 0 gets 10 * 301 /
    // 100 = 30 after truncation. The total still comes out at exactly 301.
    ASSERT_EQ(grid.FitToWindow(0, 3), 0);
    int sum = 0;
    for (int c = 0; c < 4; ++c)
        sum += grid.GetColWidth(c);
    EXPECT_EQ(sum, 301);
    EXPECT_EQ(grid.GetColWidth(0), 30);
    // These are refused: a reversed range, a negative start, and an end of 4 in a four-column
    // grid.
    EXPECT_EQ(grid.FitToWindow(2, 1), 1);
    EXPECT_EQ(grid.FitToWindow(-1, 1), 1);
    EXPECT_EQ(grid.FitToWindow(0, 4), 1);
    for (int c = 0; c < 4; ++c)
        grid.SetColWidth(c, 0);
    // With every width at 0 there is no proportion to use, so 301 is shared out. 301 / 4 gives 75
    // each, and the last column also gets the remainder, making 76.
    ASSERT_EQ(grid.FitToWindow(0, 3), 0);
    EXPECT_EQ(grid.GetColWidth(0), 75);
    EXPECT_EQ(grid.GetColWidth(3), 76);
}

TEST(GridFitTest, BestFitResultCodes)
{
    CUGCtrl grid;
    Shape(grid, 3, 3);
    // Each bad range has its own code: 1 for a negative start, 2 for an end past the last column,
    // and 3 for a start after the end.
    EXPECT_EQ(grid.BestFit(-2, 1, 10, 0), 1);
    EXPECT_EQ(grid.BestFit(0, 3, 10, 0), 2);
    EXPECT_EQ(grid.BestFit(2, 1, 10, 0), 3);
    grid.QuickSetText(1, 0, "a fairly long text that needs room");
    ASSERT_EQ(grid.BestFit(0, 1, 10, 0), 0);
    EXPECT_EQ(grid.GetColWidth(0), 8);  // an empty cell needs 6, and 2 more are added
    EXPECT_GT(grid.GetColWidth(1), 100);
}

TEST(GridMoveTest, RefusalsLeaveEverythingAlone)
{
    RecordingGrid grid;
    Shape(grid, 10, 100, 300, 200);
    grid.allowMove = 0;
    // When the owner refuses a move, the call returns 2 and the current cell stays at 0, 0.
    EXPECT_EQ(grid.GotoCell(2, 2), 2);
    EXPECT_EQ(grid.GotoRow(5), 2);
    EXPECT_EQ(grid.GotoCol(3), 2);
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 0);
    grid.allowMove = 1;
    grid.allowViewMove = 0;
    EXPECT_EQ(grid.SetTopRow(20), 2);
    EXPECT_EQ(grid.GetTopRow(), 0);
    // Row 60 is off the 10 visible rows, so reaching it needs the view to scroll. Refusing the
    // view move therefore refuses the whole GotoRow.
    EXPECT_EQ(grid.GotoRow(60), 2);
    EXPECT_EQ(grid.GetCurrentRow(), 0);
}

TEST(GridMoveTest, NotificationsComeInTheirOrder)
{
    RecordingGrid grid;
    Shape(grid, 10, 100, 300, 200);
    // Nothing has been painted here, so the bottom row and right column that drawing would compute
    // are set by hand.
    grid.GetSheetInfo()->m_bottomRow = 10;
    grid.GetSheetInfo()->m_rightCol = 4;
    grid.log.clear();
    ASSERT_EQ(grid.GotoCell(1, 30), 0);
    // The move is checked first (cell, then view), then the column, row and cell changes follow.
    // The scroll comes last: row 30 is below bottom row 10, so the top row becomes 30 - 10 + 1 =
    // 21.
    EXPECT_EQ(grid.log, (std::vector<std::string>{
                            "CanMove 0,0->1,30",
                            "CanViewMove 0,0->1,30",
                            "ColChange 0->1",
                            "RowChange 0->30",
                            "CellChange 0,0->1,30",
                            "TopRowChange 0->21",
                        }));
    EXPECT_EQ(grid.GetTopRow(), 21);
}

TEST(GridMoveTest, HitBottomAsksTheOwnerForRows)
{
    RecordingGrid grid;
    Shape(grid, 3, 5, 300, 200);
    grid.GotoRow(4);
    grid.log.clear();
    // Row 6 is past the last of five rows. The owner is asked for rows, adds none, and the move
    // fails with the current row left at 4.
    EXPECT_EQ(grid.GotoRow(6), 1);
    EXPECT_EQ(grid.Only({"HitBottom"}), std::vector<std::string>{"HitBottom 5 2 0"});
    EXPECT_EQ(grid.GetCurrentRow(), 4);
    grid.addRowsOnHitBottom = 10;
    // Once the owner adds 10 rows, the count becomes 15 and the same move succeeds.
    EXPECT_EQ(grid.GotoRow(6), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 6);
    EXPECT_EQ(grid.GetNumberRows(), 15);
}

TEST(GridMoveTest, PagingAndEnds)
{
    CUGCtrl grid;
    Shape(grid, 30, 1000, 300, 200);
    // A page is the 10 rows of 20 px that fit in 200 px.
    ASSERT_EQ(grid.MoveCurrentRow(UG_PAGEDOWN), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 10);
    ASSERT_EQ(grid.MoveCurrentRow(UG_BOTTOM), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 999);
    // Moving to the bottom scrolls the view so the last page starts at 999 - 10 + 1 = 990.
    EXPECT_EQ(grid.GetTopRow(), 990);
    ASSERT_EQ(grid.MoveCurrentRow(UG_PAGEUP), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 989);
    ASSERT_EQ(grid.MoveCurrentCol(UG_BOTTOM), 0);
    EXPECT_EQ(grid.GetCurrentCol(), 29);
    // Four columns of 75 px fill 300, so showing column 29 puts the left column at 26.
    EXPECT_EQ(grid.GetLeftCol(), 26);
    // An unknown move code is not refused: it returns 0.
    EXPECT_EQ(grid.MoveCurrentRow(99), 0);
    ASSERT_EQ(grid.MoveTopRow(UG_TOP), 0);
    EXPECT_EQ(grid.GetTopRow(), 0);
    ASSERT_EQ(grid.MoveTopRow(UG_BOTTOM), 0);
    EXPECT_EQ(grid.GetTopRow(), 990);
    CUGCtrl empty;
    // A grid with no rows or columns cannot scroll a line and returns 1.
    EXPECT_EQ(empty.MoveTopRow(UG_LINEDOWN), 1);
    EXPECT_EQ(empty.MoveLeftCol(UG_LINEDOWN), 1);
}

TEST(GridMoveTest, SortEvaluateDefault)
{
    CUGCtrl grid;
    CUGCell a, b;
    a.SetText("a");
    b.SetText("b");
    EXPECT_GT(grid.OnSortEvaluate(&b, &a, 0), 0);
    EXPECT_LT(grid.OnSortEvaluate(&b, &a, UG_SORT_DESCENDING), 0);
    // A null cell sorts after a real one in either argument position, and two nulls compare as
    // equal.
    EXPECT_EQ(grid.OnSortEvaluate(nullptr, &a, 0), 1);
    EXPECT_EQ(grid.OnSortEvaluate(&a, nullptr, 0), -1);
    EXPECT_EQ(grid.OnSortEvaluate(nullptr, nullptr, 0), 0);
}

TEST(GridSheetTest, SheetsKeepTheirOwnCellsAndSizes)
{
    CUGCtrl grid;
    Shape(grid, 3, 3);
    grid.QuickSetText(0, 0, "first");
    ASSERT_EQ(grid.SetNumberSheets(3), 0);
    EXPECT_EQ(grid.GetSheetNumber(), 0);
    ASSERT_EQ(grid.SetSheetNumber(2), 0);
    // A newly made sheet starts empty, with no columns and a current column of -1.
    EXPECT_EQ(grid.GetNumberCols(), 0);
    EXPECT_EQ(grid.GetCurrentCol(), -1);
    grid.SetNumberCols(1);
    grid.SetNumberRows(1);
    grid.QuickSetText(0, 0, "third");
    // Cutting the sheet count below the sheet in use moves to the last remaining sheet, 1. Sheet 2
    // can then no longer be chosen.
    ASSERT_EQ(grid.SetNumberSheets(2), 0);
    EXPECT_EQ(grid.GetSheetNumber(), 1);
    ASSERT_EQ(grid.SetSheetNumber(0), 0);
    EXPECT_EQ(Text(grid, 0, 0), "first");
    EXPECT_EQ(grid.SetSheetNumber(2), 1);
}

} // namespace

namespace {

TEST(GridEditTest, EditsStartFinishAndContinue)
{
    RecordingGrid grid;
    Shape(grid, 5, 3);
    // Without a window the grid's own editor has none either: the flow runs without showing it.
    EXPECT_EQ(grid.EditFinish("nothing", 0, 0, 0, 0), 1) << "no edit in progress";
    EXPECT_TRUE(grid.Only({"EditFinish"}).empty());

    ASSERT_EQ(grid.StartEditAt(4, 1, 0), 0);
    EXPECT_EQ(grid.IsEditing(), 1);
    EXPECT_EQ(grid.GetCurrentCol(), 4);
    // A second edit cannot start while one is open.
    EXPECT_EQ(grid.StartEditAt(3, 1, 0), 1) << "already editing";
    grid.allowEditFinish = 0;
    // When the owner refuses the finish, the edit stays open and the text is not stored, so the
    // cell still has no text.
    EXPECT_EQ(grid.EditFinish("x", 0, 1, 5, 1), 0);
    EXPECT_EQ(grid.IsEditing(), 1);
    EXPECT_EQ(grid.QuickGetText(4, 1), nullptr);
    grid.allowEditFinish = 1;
    grid.log.clear();
    EXPECT_EQ(grid.EditFinish("x", 0, 1, 5, 1), 1);
    EXPECT_STREQ(grid.QuickGetText(4, 1), "x");
    // Past the last column the next edit wraps to the first.
    EXPECT_EQ(grid.Only({"EditFinish", "EditContinue", "EditStart"}),
              (std::vector<std::string>{"EditFinish 4,1 x 0", "EditContinue 4,1->0,1", "EditStart 0,1"}));
    EXPECT_EQ(grid.IsEditing(), 1);
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    grid.EditCancel();
    EXPECT_EQ(grid.IsEditing(), 0);

    // A currency cell keeps its cents through an edit.
    CUGCell money;
    grid.GetCell(2, 2, &money);
    money.SetText("1.00");
    money.SetDataType(UGCELLDATA_CURRENCY);
    grid.SetCell(2, 2, &money);
    ASSERT_EQ(grid.StartEditAt(2, 2, 0), 0);
    ASSERT_EQ(grid.EditFinish("12.99", 0, 0, 0, 0), 1);
    CUGCell edited;
    grid.GetCell(2, 2, &edited);
    // The edited currency cell keeps the typed cents, as 12.99.
    EXPECT_DOUBLE_EQ(edited.GetNumber(), 12.99);

    // Read-only cells are never edited.
    CUGCell ro;
    grid.GetCell(1, 0, &ro);
    ro.SetReadOnly(1);
    grid.SetCell(1, 0, &ro);
    EXPECT_EQ(grid.StartEditAt(1, 0, 0), 1);
    EXPECT_EQ(grid.IsEditing(), 0);
    // Without an editor there is nothing to edit with.
    grid.GetSheetInfo()->m_editCtrl = nullptr;
    EXPECT_EQ(grid.StartEditAt(3, 0, 0), 1);
}

} // namespace
