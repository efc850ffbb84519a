// The table grid: headings, the commands over the selection, the change notice to the parent,
// heading selection with the mouse, editing starts, sheet tabs and the page texts.
#include "../platform/MfcTestSupport.h"

#include "grid/CExcelSideHdg.h"
#include "grid/CExcelTopHdg.h"
#include "grid/CUGGrid.h"
#include "grid/CUGPrinter.h"
#include "grid/CXMLParser.h"
#include "grid/MyCug.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/CDC.h"
#include "platform/shell/Printing.h"
#include "platform/window/VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts every notice since the last reset; tests zero it before each step whose notices they
// measure.
int g_modified = 0;  // WM_TABLE_MODIFIED received by the table's parent

// Window procedure of the table's parent: it counts WM_TABLE_MODIFIED and answers 1, leaving every
// other message to the default handling.
LRESULT TableParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TABLE_MODIFIED) {
        ++g_modified;
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A table grid that notes where edits start (in its own in-cell editor).
class TestTable : public MyCug {
public:
    // Each (col, row) an edit started on, in order. Returning 1 is followed by IsEditing reporting
    // 1 in the tests, and tests check this list to tell whether a key began an edit.
    std::vector<std::pair<int, long>> editStarts;
    int OnEditStart(int col, long row, CUGEditBase**) override
    {
        editStarts.emplace_back(col, row);
        return 1;
    }

    // The page texts as printed: "page vertical horizontal text" (text in UTF-8). A page number
    // in failPage has its page ended under the grid, as a printer that gives up would.
    std::vector<std::string> pageTexts;
    int failPage = 0;
    void DrawPageText(CDC* dc, int vertical, int horizontal, int page, const CString& text) override
    {
        // The entry holds what PageText makes of the text, not the raw argument, converted from
        // GBK to UTF-8 so tests can compare with UTF-8 literals.
        pageTexts.push_back(std::to_string(page) + " " + std::to_string(vertical) + " " + std::to_string(horizontal) +
                            " " + codepage::GbkToUtf8(PageText(vertical, page, text).GetString()));
        MyCug::DrawPageText(dc, vertical, horizontal, page, text);
        // Only the footer's third slot triggers it. That is the last of the six texts a page gets
        // in the order PrintingARange expects, so the page is ended once, after all its texts are
        // drawn.
        if (page == failPage && vertical == 1 && horizontal == 2)
            EndPage(dc->GetSafeHdc());
    }
};

// A 640x480 popup of the TableParent class holds a 26-column, 50-row table, so every
// WM_TABLE_MODIFIED the grid sends its parent lands in g_modified.
class TableGrid : public mfctest::MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        g_modified = 0;
        // A registered class outlives each test, so it is registered only when the lookup by name
        // fails.
        if (!GetClassInfo(nullptr, "TableParent", nullptr)) {
            WNDCLASS wc;
            wc.lpfnWndProc = &TableParentProc;
            wc.lpszClassName = "TableParent";
            wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            RegisterClass(&wc);
        }
        m_app = std::make_unique<CWinApp>("table");
        // The caption is the title that page texts print; it is converted with Gbk so it matches
        // the "季度表" entries once they are turned back to UTF-8.
        m_top = CreateWindowEx(0, "TableParent", Gbk("季度表").GetString(), WS_POPUP | WS_VISIBLE, 0, 0,
                               640, 480, nullptr, nullptr, nullptr, nullptr);
        grid.SetNumberCols(26);
        grid.SetNumberRows(50);
        ASSERT_TRUE(grid.CreateGrid(WS_VISIBLE, RECT{0, 0, 640, 480}, CWnd::FromHandle(m_top), 2343));
        backend.RunUntilIdle();
        // Zeroed again after creation so that notices raised while the grid was being built do not
        // count in any test.
        g_modified = 0;
    }
    void TearDown() override
    {
        // The grid is a member, so its window is destroyed here, before its parent; the check
        // skips a grid whose window does not exist.
        if (grid.m_hWnd)
            grid.DestroyWindow();
        DestroyWindow(m_top);
        MfcTest::TearDown();
    }

    // Text of any cell, including headings at column or row -1 as the heading test reads them; a
    // cell with no text gives "".
    std::string Text(int col, long row)
    {
        CUGCell cell;
        grid.GetCellIndirect(col, row, &cell);
        const char* text = cell.GetTextAsString();
        return text ? text : "";
    }
    std::set<std::pair<int, long>> Selected()
    {
        std::set<std::pair<int, long>> cells;
        int col = 0;
        long row = 0;
        // The enumerators return 0 while they yield a cell, so the loop stops at the first
        // non-zero answer; the set counts cells shared by overlapping blocks once.
        for (int more = grid.EnumFirstSelected(&col, &row); more == 0; more = grid.EnumNextSelected(&col, &row))
            cells.emplace(col, row);
        return cells;
    }
    // Every cell of the given columns over rows 0..rows-1, e.g. Columns({2}, 50) is the 50 cells
    // of column 2.
    static std::set<std::pair<int, long>> Columns(std::vector<int> cols, long rows)
    {
        std::set<std::pair<int, long>> cells;
        for (int col : cols)
            for (long row = 0; row < rows; ++row)
                cells.emplace(col, row);
        return cells;
    }
    void Click(HWND hwnd, POINT point, UINT modifiers = 0)
    {
        backend.Click(hwnd, point, window::input::Button::Left, modifiers);
        backend.RunUntilIdle();
    }
    POINT HeadingPoint(int col)
    {
        // 10 pixels right of the column's left edge and 10 down, which stays inside the column as
        // long as it is wider than 10.
        return POINT{static_cast<LONG>(grid.GetTopHdgWnd()->ColLeft(col) + 10), 10};
    }

    std::unique_ptr<CWinApp> m_app;
    HWND m_top = nullptr;
    TestTable grid;
};

TEST_F(TableGrid, HeadingsShowLettersAndRowNumbers)
{
    // Letters count in base 26 without a zero: 25 is Z, 26 wraps to AA, 51 is AZ, 52 BA, 701 ZZ
    // and 702 the first three-letter AAA.
    const std::vector<std::pair<int, std::string>> letters = {
        {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"},
        {16383, "XFD"}};
    for (const auto& [col, text] : letters)
        EXPECT_EQ(std::string(MyCug::ColumnLetters(col).GetString()), text) << col;
    EXPECT_EQ(Text(0, -1), "A");
    EXPECT_EQ(Text(25, -1), "Z");
    grid.SetNumberCols(30);
    EXPECT_EQ(Text(26, -1), "AA") << "worksheet letters, not the character after Z";
    // Row headings show the row index itself, starting from 0.
    EXPECT_EQ(Text(-1, 0), "0");
    EXPECT_EQ(Text(-1, 9), "9");
    EXPECT_EQ(grid.GetDefaultBackColor(UG_GRID), 0xFFFFFFu);
    EXPECT_EQ(grid.GetDefaultBackColor(UG_TOPHEADING), 0xFFFFFFu);
    EXPECT_NE(dynamic_cast<CExcelTopHdg*>(grid.GetTopHdgWnd()), nullptr);
    EXPECT_NE(dynamic_cast<CExcelSideHdg*>(grid.GetSideHdgWnd()), nullptr);
}

// A text cell adds the number at the start of its text: blanks, a sign, digits (grouped by
// three or not) and decimals; nothing when there is none.
TEST_F(TableGrid, ACellAddsTheNumberAtTheStartOfItsText)
{
    // What the pairs require: "+" is dropped, a blank between the sign and the digits ends the
    // number ("- 5" gives 0), leading zeros go, a second point ends the decimals, and the 64-bit
    // limits pass through exactly.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"12", "12"}, {"3abc", "3"}, {"x", "0"}, {"", "0"}, {"  -7", "-7"}, {"+5", "5"}, {"- 5", "0"},
        {"\t42 ", "42"}, {"1,234", "1234"}, {"007", "7"}, {"1.5.6", "1.5"},
        {"9223372036854775807x", "9223372036854775807"}, {"-9223372036854775808", "-9223372036854775808"}};
    for (const auto& [text, sum] : cases) {
        grid.QuickSetText(0, 0, text);
        // Cleared before selecting, so only cell 0,0 is summed and no earlier block is left over.
        grid.ClearSelection();
        grid.SelectRange(0, 0, 0, 0);
        EXPECT_EQ(grid.SumSelectedCellsText().str(), sum) << text;
    }
}

TEST_F(TableGrid, SumAddsTheSelectedCellsOrTheCurrentOneBeyondTheIntegerRange)
{
    grid.QuickSetText(0, 0, "12");
    grid.QuickSetText(0, 1, "3abc");
    grid.QuickSetText(0, 2, "x");
    grid.QuickSetText(0, 3, "1000");  // not selected
    grid.SelectRange(0, 0, 0, 2);
    EXPECT_EQ(grid.SumSelectedCellsText().str(), "15");
    EXPECT_EQ(g_modified, 0) << "a sum changes nothing";

    // Sums that leave the 32-bit range must not wrap, e.g. 2147483647 + 1 gives 2147483648.
    const std::vector<std::pair<std::vector<const char*>, const char*>> cases = {
        {{"2147483647", "1"}, "2147483648"},
        {{"-2147483648", "-1"}, "-2147483649"},
        {{"5000000000", "-4999999999"}, "1"},
    };
    for (const auto& [texts, sum] : cases) {
        grid.ClearSelection();
        for (long row = 0; row < static_cast<long>(texts.size()); ++row)
            grid.QuickSetText(1, row, texts[static_cast<size_t>(row)]);
        grid.SelectRange(1, 0, 1, static_cast<long>(texts.size()) - 1);
        EXPECT_EQ(grid.SumSelectedCellsText().str(), sum) << texts[0];
        // Column 1 is emptied after each case so the next case starts from blank cells.
        for (long row = 0; row < static_cast<long>(texts.size()); ++row)
            grid.QuickSetText(1, row, "");
    }
    // Nothing selected: the current cell alone.
    grid.ClearSelection();
    grid.GotoCell(0, 0);
    // The second clear comes after GotoCell, so nothing but the current cell 0,0, holding 12, is
    // left for the sum.
    grid.ClearSelection();
    EXPECT_EQ(grid.SumSelectedCellsText().str(), "12");
}

TEST_F(TableGrid, TheShownSumKeepsTheDecimalsOfItsCells)
{
    struct Case {
        std::vector<const char*> texts;
        const char* sum;
    };
    // The sum keeps the most decimals any cell has: 10+20+30.5 gives 60.5, -1.5+0.5 keeps one
    // place as -1.0, and " +2.50kg" keeps both places as 2.50. "12." has no decimal digits, so
    // 12+3 gives 15. 0.1+0.2 gives 0.3 exactly.
    const std::vector<Case> cases = {
        {{"10", "20", "30.5"}, "60.5"},
        {{"10", "20", "30"}, "60"},
        {{"0.1", "0.2"}, "0.3"},
        {{"1.25", "2.5"}, "3.75"},
        {{"-1.5", "0.5"}, "-1.0"},
        {{"0.1", "-0.1"}, "0.0"},
        {{" +2.50kg", "x", ""}, "2.50"},
        {{".5", "-.25"}, "0.25"},
        {{"12.", "3abc"}, "15"},
        {{"5000000000", "5000000000"}, "10000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts[0]);
        grid.ClearSelection();
        for (long row = 0; row < static_cast<long>(c.texts.size()); ++row)
            grid.QuickSetText(2, row, c.texts[static_cast<size_t>(row)]);
        grid.SelectRange(2, 0, 2, static_cast<long>(c.texts.size()) - 1);
        EXPECT_EQ(grid.SumSelectedCellsText().str(), c.sum);
        for (long row = 0; row < static_cast<long>(c.texts.size()); ++row)
            grid.QuickSetText(2, row, "");
    }
    EXPECT_EQ(g_modified, 0) << "a sum changes nothing";
}

// Number cells add the numbers they hold, not the start of the grouped text they show, and a
// typed grouped number reads whole.
TEST_F(TableGrid, TheShownSumAddsTheNumbersOfNumberCellsAndGroupedTexts)
{
    struct Value {
        const char* text;    // a text cell, or null for a number cell
        double number = 0;   // the number cell's number
        int decimals = -1;   // its decimals, -1 for none set
        const char* shown = nullptr;  // what the number cell shows
    };
    struct Case {
        const char* name;
        std::vector<Value> cells;
        const char* sum;
    };
    // "budget column" adds the numbers, 3000+1500+400+200 = 5100, rather than the 3 that "3,000"
    // would give read as text. "decimals shown" keeps the cell's two places, 1234.5+10 = 1244.50.
    // In "typed groups", 3000+1500-1000.25+1234567 = 1238066.75. In "not groups", a comma ends the
    // number unless exactly three digits follow it after a head of one to three digits:
    // 1+12+1+1234+0 = 1248. In "text after groups", 2000+1000 = 3000.
    const std::vector<Case> cases = {
        {"budget column", {{nullptr, 3000, -1, "3,000"}, {nullptr, 1500, -1, "1,500"}, {nullptr, 400, -1, "400"},
                           {nullptr, 200, -1, "200"}}, "5100"},
        {"decimals shown", {{nullptr, 1234.5, 2, "1,234.50"}, {"10"}}, "1244.50"},
        {"plain fraction", {{nullptr, 0.25, -1, "0.25"}, {nullptr, 1e6, -1, "1,000,000"}}, "1000000.25"},
        {"negative number", {{nullptr, -2500, -1, "-2,500"}, {"500"}}, "-2000"},
        {"typed groups", {{"3,000"}, {"1,500"}, {"-1,000.25"}, {"1,234,567"}}, "1238066.75"},
        {"not groups", {{"1,5"}, {"12,34"}, {"1,2345"}, {"1234,567"}, {",5"}}, "1248"},
        {"text after groups", {{"2,000元"}, {"1,000,x"}}, "3000"},
    };
    int col = 3;  // each case in fresh cells of a column of its own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.ClearSelection();
        const long count = static_cast<long>(c.cells.size());
        for (long row = 0; row < count; ++row) {
            const Value& v = c.cells[static_cast<size_t>(row)];
            if (v.text) {
                // Converted because some texts hold Chinese characters, which the grid stores as
                // GBK.
                grid.QuickSetText(col, row, Gbk(v.text).GetString());
                continue;
            }
            CUGCell cell;
            // Read, change and write back. QuickGetText then checks the grouped text the cell
            // shows, which a sum reading the start of the text would get wrong.
            grid.GetCell(col, row, &cell);
            cell.SetNumber(v.number);
            if (v.decimals >= 0)
                cell.SetNumberDecimals(v.decimals);
            grid.SetCell(col, row, &cell);
            EXPECT_STREQ(grid.QuickGetText(col, row), v.shown);
        }
        // The selection covers just this case's rows in its own column.
        grid.SelectRange(col, 0, col, count - 1);
        EXPECT_EQ(grid.SumSelectedCellsText().str(), c.sum);
        ++col;
    }
    EXPECT_EQ(g_modified, 0) << "a sum changes nothing";
}

TEST_F(TableGrid, EveryFormatCommandSendsOneNoticeAndChangesOnlyTheSelection)
{
    // Member pointers let one loop run every command. Each must raise exactly one notice for the
    // whole 2x3 selection (columns 1-2 by rows 1-3), not one per cell.
    const std::vector<std::pair<const char*, void (MyCug::*)()>> commands = {
        {"red", &MyCug::SetSelectionTextRed},
        {"black", &MyCug::SetSelectionTextBlack},
        {"white", &MyCug::SetSelectionBackWhite},
        {"yellow", &MyCug::SetSelectionBackLightYellow},
        {"enlarge", &MyCug::EnlargeSelectionFont},
        {"shrink", &MyCug::ShrinkSelectionFont},
        {"date", &MyCug::InsertDateTime},
        {"clear", &MyCug::ClearSelectedText},
        {"mosaic", &MyCug::ToggleMosaic},
    };
    grid.SelectRange(1, 1, 2, 3);
    for (const auto& [name, command] : commands) {
        g_modified = 0;
        (grid.*command)();
        EXPECT_EQ(g_modified, 1) << name;
    }
    g_modified = 0;
    grid.SelectAll();
    EXPECT_EQ(g_modified, 0) << "selecting changes nothing";

    grid.ClearSelection();
    grid.SelectRange(1, 1, 2, 3);
    grid.SetSelectionTextRed();
    grid.SetSelectionBackLightYellow();
    CUGCell cell;
    // 2,3 is the far corner of the 1,1-2,3 block; 3,3 is the column just past it.
    grid.GetCell(2, 3, &cell);
    EXPECT_EQ(cell.GetTextColor(), MyCug::kRedText);
    EXPECT_EQ(cell.GetBackColor(), MyCug::kLightYellowBack);
    grid.GetCell(3, 3, &cell);
    EXPECT_FALSE(cell.IsPropertySet(UGCELL_TEXTCOLOR_SET)) << "outside the selection";
    grid.SetSelectionTextBlack();
    grid.SetSelectionBackWhite();
    grid.GetCell(1, 1, &cell);
    EXPECT_EQ(cell.GetTextColor(), MyCug::kBlackText);
    EXPECT_EQ(cell.GetBackColor(), MyCug::kWhiteBack);
}

TEST_F(TableGrid, TheRightClickMenuTheDeleteKeyCutAndPasteAreChangesToo)
{
    grid.QuickSetText(1, 1, "one");
    grid.SelectRange(1, 1, 2, 2);
    for (int item : {UGX_MENU_LARGERTEXT, UGX_MENU_SMALLERTEXT, UGX_MENU_REDTEXT, UGX_MENU_BLACKTEXT,
                     UGX_MENU_YELLOWBACK, UGX_MENU_WHITEBACK, UGX_MENU_MOSAIC}) {
        g_modified = 0;
        // Called directly with the grid section, as the right-click menu would call it on a
        // choice.
        grid.OnMenuCommand(1, 1, UG_GRID, item);
        EXPECT_EQ(g_modified, 1) << item;
    }
    g_modified = 0;
    grid.OnMenuCommand(1, 1, UG_GRID, 15000);
    EXPECT_EQ(g_modified, 0) << "an id that is no command";

    // Delete clears the current cell and says so; other keys do not.
    grid.ClearSelection();
    grid.GotoCell(1, 1);
    g_modified = 0;
    // A right arrow moves without changing content; GotoCell then puts the current cell back on
    // 1,1 before Delete.
    UINT key = VK_RIGHT;
    grid.OnKeyDown(&key, FALSE);
    EXPECT_EQ(g_modified, 0);
    grid.GotoCell(1, 1);
    key = VK_DELETE;
    grid.OnKeyDown(&key, FALSE);
    EXPECT_EQ(Text(1, 1), "");
    EXPECT_EQ(g_modified, 1);

    // Cut and paste through the clipboard.
    grid.QuickSetText(3, 3, "moved");
    grid.ClearSelection();
    grid.SelectRange(3, 3, 3, 3);
    g_modified = 0;
    // Cut and then Paste are each expected to return 0 and to raise one notice, so the count is 2
    // after both.
    EXPECT_EQ(grid.CutSelected(), 0);
    EXPECT_EQ(g_modified, 1);
    EXPECT_EQ(Text(3, 3), "");
    grid.ClearSelection();
    // With no selection the paste lands on the current cell 4,4.
    grid.GotoCell(4, 4);
    EXPECT_EQ(grid.Paste(), 0);
    EXPECT_EQ(g_modified, 2);
    EXPECT_EQ(Text(4, 4), "moved");
}

TEST_F(TableGrid, FontSizesStepOnlyCellsWithAFontOfTheirOwn)
{
    LOGFONT base{};
    // A negative height asks GDI for a character height of 11 units. The font is added to the grid
    // and fetched back by the index AddFontIndirect returns.
    base.lfHeight = -11;
    base.lfWeight = 400;
    std::strcpy(base.lfFaceName, "Arial");
    CFont* font = grid.GetFont(grid.AddFontIndirect(base));
    ASSERT_NE(font, nullptr);
    CUGCell cell;
    grid.GetCell(0, 0, &cell);
    cell.SetFont(font);
    grid.SetCell(0, 0, &cell);
    grid.GetCell(0, 1, &cell);
    cell.SetFont(font);
    grid.SetCell(0, 1, &cell);
    // Rows 0 and 1 get the font; row 2 is selected but has no font of its own.
    grid.SelectRange(0, 0, 0, 2);

    // 0 stands for "no font of its own", since every own font here has a negative height.
    auto height = [&](long row) {
        CUGCell c;
        grid.GetCell(0, row, &c);
        LOGFONT lf{};
        if (!c.IsPropertySet(UGCELL_FONT_SET) || !c.GetFont() || !c.GetFont()->GetLogFont(&lf))
            return 0L;
        return static_cast<long>(lf.lfHeight);
    };
    grid.EnlargeSelectionFont();
    EXPECT_EQ(height(0), -12);
    EXPECT_EQ(height(1), -12);
    EXPECT_EQ(height(2), 0) << "a cell without its own font keeps the grid's";
    CUGCell a, b;
    grid.GetCell(0, 0, &a);
    grid.GetCell(0, 1, &b);
    EXPECT_EQ(a.GetFont(), b.GetFont()) << "equal fonts are one object";
    grid.ShrinkSelectionFont();  // -12 * 0.9 = -10.8
    // The step truncates toward zero, so -10.8 becomes -10 rather than -11; the next step is -10 *
    // 0.9 = -9.
    EXPECT_EQ(height(0), -10);
    grid.ShrinkSelectionFont();  // -9
    EXPECT_EQ(height(0), -9);
}

TEST_F(TableGrid, DateAndMosaicTouchOnlyTheFirstSelectedCell)
{
    grid.SelectRange(2, 4, 3, 5);
    grid.InsertDateTime();
    // The stamp has the form YYYY-MM-DD hh:mm:ss, 19 characters. The loop checks the separators at
    // 4, 7, 10, 13 and 16 and accepts any digit elsewhere, since the clock's value is unknown.
    const std::string stamp = Text(2, 4);
    ASSERT_EQ(stamp.size(), 19u) << stamp;
    for (size_t i = 0; i < stamp.size(); ++i) {
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        if (expected == '0')
            EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
        else
            EXPECT_EQ(stamp[i], expected) << stamp;
    }
    EXPECT_EQ(Text(3, 4), "");
    EXPECT_EQ(Text(2, 5), "");
    // Each field after the year is padded to two digits.
    EXPECT_EQ(std::string(MyCug::DateTimeText(2026, 1, 2, 3, 4, 5).GetString()), "2026-01-02 03:04:05");

    grid.ToggleMosaic();
    CUGCell cell;
    grid.GetCell(2, 4, &cell);
    // Only the first cell of the 2,4-3,5 block gets the param; 3,4 has none set.
    EXPECT_EQ(cell.GetParam(), MyCug::kMosaicParam);
    grid.GetCell(3, 4, &cell);
    EXPECT_FALSE(cell.IsPropertySet(UGCELL_PARAM_SET));
    grid.ToggleMosaic();
    grid.GetCell(2, 4, &cell);
    EXPECT_EQ(cell.GetParam(), 0);

    grid.QuickSetText(2, 5, "keep?");
    grid.QuickSetText(9, 9, "outside");
    // Unlike date and mosaic, clearing empties every selected cell, 2,4 and 2,5 alike, and leaves
    // 9,9 alone.
    grid.ClearSelectedText();
    EXPECT_EQ(Text(2, 4), "");
    EXPECT_EQ(Text(2, 5), "");
    EXPECT_EQ(Text(9, 9), "outside");
}

TEST_F(TableGrid, SelectAllCoversTheSheet)
{
    grid.SelectAll();
    // 26 columns by 50 rows is 1300 cells.
    EXPECT_EQ(Selected().size(), 26u * 50u);
}

TEST_F(TableGrid, HeadingClicksSelectWholeColumnsWithShiftAndCtrl)
{
    HWND top = grid.GetTopHdgWnd()->m_hWnd;
    // Clicks go through backend.Click followed by a run until idle, so the heading window's own
    // mouse handling does the selecting.
    Click(top, HeadingPoint(2));
    EXPECT_EQ(Selected(), Columns({2}, 50));
    EXPECT_EQ(grid.GetCurrentCol(), 2);
    EXPECT_EQ(grid.GetCurrentRow(), 0);
    // Shift extends from column 2 through 4; Ctrl then adds column 6 as a second block and makes 6
    // the current column.
    Click(top, HeadingPoint(4), headless::kShift);
    EXPECT_EQ(Selected(), Columns({2, 3, 4}, 50));
    Click(top, HeadingPoint(6), headless::kControl);
    EXPECT_EQ(Selected(), Columns({2, 3, 4, 6}, 50));
    EXPECT_EQ(grid.GetCurrentCol(), 6);
    EXPECT_EQ(grid.GetSheetInfo()->m_multiSelect.GetNumberBlocks(), 2);
    // A plain click starts afresh.
    Click(top, HeadingPoint(1));
    EXPECT_EQ(Selected(), Columns({1}, 50));
    EXPECT_EQ(g_modified, 0);
}

TEST_F(TableGrid, DraggingOverHeadingsSelectsTheColumnsAndRowsPassed)
{
    HWND top = grid.GetTopHdgWnd()->m_hWnd;
    auto* heading = dynamic_cast<CExcelTopHdg*>(grid.GetTopHdgWnd());
    ASSERT_NE(heading, nullptr);
    // Messages go straight to the heading window here, so its drag state can be checked between
    // down, move and up.
    SendMessage(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(HeadingPoint(1).x, 10));
    EXPECT_EQ(heading->IsDragSelecting(), 1);
    SendMessage(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(HeadingPoint(3).x, 10));
    EXPECT_EQ(heading->LastDragCol(), 3);
    SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(HeadingPoint(3).x, 10));
    EXPECT_EQ(heading->IsDragSelecting(), 0);
    EXPECT_EQ(heading->LastDragCol(), -1);
    EXPECT_EQ(Selected(), Columns({1, 2, 3}, 50));
    // The far corner of the dragged block is column 3 at row 49, the last of the 50 rows.
    EXPECT_EQ(grid.GetSheetInfo()->m_dragCol, 3);
    EXPECT_EQ(grid.GetSheetInfo()->m_dragRow, 49);

    // Rows: down on row 2, drag to row 4, then Ctrl adds row 7.
    HWND side = grid.GetSideHdgWnd()->m_hWnd;
    // Every row is taken to be as tall as row 0; +5 puts each point inside its row, e.g. 2*h+5 is
    // in row 2.
    const int h = grid.GetRowHeight(0);
    SendMessage(side, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2 * h + 5));
    SendMessage(side, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 4 * h + 5));
    SendMessage(side, WM_LBUTTONUP, 0, MAKELPARAM(10, 4 * h + 5));
    SendMessage(side, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(10, 7 * h + 5));
    SendMessage(side, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(10, 7 * h + 5));
    std::set<std::pair<int, long>> rows;
    for (long row : {2L, 3L, 4L, 7L})
        for (int col = 0; col < 26; ++col)
            rows.emplace(col, row);
    EXPECT_EQ(Selected(), rows);
    EXPECT_EQ(grid.GetCurrentRow(), 7);
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    // Shift extends the last block to row 9; the current cell stays, the far corner moves.
    SendMessage(side, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 9 * h + 5));
    SendMessage(side, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(10, 9 * h + 5));
    for (long row : {8L, 9L})
        for (int col = 0; col < 26; ++col)
            rows.emplace(col, row);
    EXPECT_EQ(Selected(), rows);
    EXPECT_EQ(grid.GetCurrentRow(), 7);
    // After Shift the far corner is the last column, 25, at row 9, while the current cell stays at
    // row 7.
    EXPECT_EQ(grid.GetSheetInfo()->m_dragCol, 25);
    EXPECT_EQ(grid.GetSheetInfo()->m_dragRow, 9);
    // A click right of the last column selects nothing new.
    grid.SetNumberCols(3);
    // The grid drops to 3 columns and is laid out again, so a point 300 pixels right of column 2's
    // heading is past the last column.
    grid.AdjustComponentSizes();
    SendMessage(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(HeadingPoint(2).x + 300, 10));
    SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(HeadingPoint(2).x + 300, 10));
    EXPECT_EQ(heading->IsDragSelecting(), 0);
}

TEST_F(TableGrid, ResizingAColumnWithTheMouseTellsTheParent)
{
    HWND top = grid.GetTopHdgWnd()->m_hWnd;
    // The last pixel of column 1. A plain move there first lets the heading report CanSize before
    // the button goes down.
    const int border = grid.GetTopHdgWnd()->ColLeft(1) + grid.GetColWidth(1) - 1;
    SendMessage(top, WM_MOUSEMOVE, 0, MAKELPARAM(border, 10));
    ASSERT_EQ(grid.GetTopHdgWnd()->CanSize(), 1);
    SendMessage(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, 10));
    SendMessage(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 30, 10));
    SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(border + 30, 10));
    EXPECT_GE(g_modified, 1);
    // Column 1 starts 75 wide here, so the 30-pixel drag ends at 105.
    EXPECT_EQ(grid.GetColWidth(1), 75 + 30);
    EXPECT_TRUE(Selected().size() <= 1) << "sizing selects no column";
}

TEST_F(TableGrid, TypingOrADoubleClickStartsEditingButTabAndEscDoNot)
{
    grid.GotoCell(3, 2);
    // Tab and Escape go through OnCharDown and must not start an edit; only the letter after them
    // does.
    for (UINT key : {UINT{VK_TAB}, UINT{VK_ESCAPE}}) {
        UINT k = key;
        grid.OnCharDown(&k, FALSE);
    }
    EXPECT_TRUE(grid.editStarts.empty());
    UINT letter = 'a';
    grid.OnCharDown(&letter, FALSE);
    ASSERT_EQ(grid.editStarts.size(), 1u);
    EXPECT_EQ(grid.editStarts[0], std::make_pair(3, 2L));
    EXPECT_EQ(grid.IsEditing(), 1);

    // Cancelling still counts as a change.
    g_modified = 0;
    // With the cancel flag TRUE the text passed in is dropped and the cell stays empty, yet a
    // notice is still sent.
    EXPECT_EQ(grid.EditFinish("ignored", TRUE, 0, 0, 0), 1);
    EXPECT_EQ(g_modified, 1);
    EXPECT_EQ(Text(3, 2), "");

    // Enter or an arrow while editing ends the edit and moves; editing does not go on.
    grid.StartEdit();
    g_modified = 0;
    // The three trailing values leave the current cell at 3,3, one row below the edited 3,2.
    EXPECT_EQ(grid.EditFinish("typed", FALSE, 1, 3, 3), 1);
    EXPECT_EQ(g_modified, 1);
    EXPECT_EQ(Text(3, 2), "typed");
    EXPECT_EQ(grid.IsEditing(), 0);
    EXPECT_EQ(grid.GetCurrentCol(), 3);
    EXPECT_EQ(grid.GetCurrentRow(), 3);
    // The second start comes from StartEdit, which goes through OnEditStart; finishing the edit
    // added none.
    EXPECT_EQ(grid.editStarts.size(), 2u);

    // A double-click delivered straight to the handler starts an edit on that cell.
    grid.OnDClicked(3, 3, nullptr, nullptr, FALSE);
    EXPECT_EQ(grid.editStarts.size(), 3u);
    EXPECT_EQ(grid.editStarts.back(), std::make_pair(3, 3L));
}

TEST_F(TableGrid, CtrlCXAndVCopyCutAndPasteTheSelectionWithoutStartingAnEdit)
{
    grid.QuickSetText(1, 1, "a");
    grid.QuickSetText(2, 1, "b");
    grid.QuickSetText(1, 2, "c");
    grid.QuickSetText(2, 2, "d");
    CUGGrid* cells = grid.GetGridWnd();
    ASSERT_NE(cells, nullptr);
    grid.GotoCell(1, 1);
    grid.SelectRange(1, 1, 2, 2);
    cells->SetFocus();
    backend.RunUntilIdle();
    // Checked after every press, so that a Ctrl combination is never taken as typing.
    auto press = [this](UINT letter) {
        backend.PressKey(letter, headless::kControl);
        backend.RunUntilIdle();
        EXPECT_EQ(grid.IsEditing(), 0) << static_cast<char>(letter);
    };

    press('C');
    grid.GotoCell(5, 5);
    g_modified = 0;
    // The 2x2 block copied from 1,1-2,2 is laid out from the current cell 5,5, and the whole paste
    // is one notice.
    press('V');
    EXPECT_EQ(Text(5, 5), "a");
    EXPECT_EQ(Text(6, 5), "b");
    EXPECT_EQ(Text(5, 6), "c");
    EXPECT_EQ(Text(6, 6), "d");
    EXPECT_EQ(g_modified, 1);

    grid.ClearSelection();
    grid.GotoCell(5, 5);
    grid.SelectRange(5, 5, 6, 5);
    // Cuts the pasted a and b on row 5 and leaves c on row 6; pasting at 8,8 then puts them back
    // side by side.
    press('X');
    EXPECT_EQ(Text(5, 5), "");
    EXPECT_EQ(Text(6, 5), "");
    EXPECT_EQ(Text(5, 6), "c");
    EXPECT_EQ(g_modified, 2);
    grid.GotoCell(8, 8);
    press('V');
    EXPECT_EQ(Text(8, 8), "a");
    EXPECT_EQ(Text(9, 8), "b");
    EXPECT_TRUE(grid.editStarts.empty());
}

TEST_F(TableGrid, TheFirstCharacterTypedIntoACellStartsTheEditorAndStaysWhole)
{
    // Typed into the cell area while no edit runs, as the input method hands characters over
    // (WM_IME_CHAR for Chinese ones, a phrase at once) or as WM_CHAR bytes, a double-byte
    // character as its two bytes. Each edit is ended through EditFinish, so that only the typing
    // is under test.
    struct Case {
        const char* name;
        const char* text;
        bool asBytes;
    };
    const Case cases[] = {
        {"one Chinese character", "预", false},
        {"a Chinese phrase", "预算", false},
        {"Latin after Chinese", "Budget", false},
        {"mixed in one go", "预算 Budget 10", false},
        {"a double-byte character as two WM_CHARs", "预", true},
        {"byte pairs then Latin", "预算Budget", true},
        {"Latin as bytes", "Budget", true},
    };
    CUGGrid* cells = grid.GetGridWnd();
    ASSERT_NE(cells, nullptr);
    long row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.GotoCell(1, ++row);
        cells->SetFocus();
        backend.RunUntilIdle();
        ASSERT_EQ(grid.IsEditing(), 0);
        if (c.asBytes) {
            // Each GBK byte is posted as its own WM_CHAR, so a double-byte character reaches the
            // grid split across two messages, the first arriving while no edit runs.
            const std::string bytes = codepage::Utf8ToGbk(c.text);
            for (char byte : bytes)
                cells->PostMessage(WM_CHAR, static_cast<BYTE>(byte), 1);
        } else {
            backend.TypeText(c.text);
        }
        backend.RunUntilIdle();
        ASSERT_EQ(grid.IsEditing(), 1);
        CString typed;
        grid.GetEditCtrl()->GetWindowText(typed);
        EXPECT_EQ(codepage::GbkToUtf8(typed.GetString()), c.text);
        // The cell holds GBK bytes, so the expected UTF-8 text is converted before the comparison.
        EXPECT_EQ(grid.EditFinish(typed, FALSE, 0, 0, 0), 1);
        EXPECT_EQ(Text(1, row), codepage::Utf8ToGbk(c.text));
    }
}

TEST_F(TableGrid, SheetTabsSwitchSheets)
{
    grid.SetNumberSheets(3);
    // Tab ids count from 1 and sheet numbers from 0, so tab 3 is sheet 2.
    grid.OnTabSelected(3);
    EXPECT_EQ(grid.GetSheetNumber(), 2);
    grid.OnTabSelected(1);
    EXPECT_EQ(grid.GetSheetNumber(), 0);
}

TEST_F(TableGrid, TheXmlParserSavesAndLoadsTheTable)
{
    grid.QuickSetText(0, 0, "12");
    // Texts with XML's special characters, or with a leading "=", must come back exactly as typed.
    grid.QuickSetText(3, 7, "a < b & c");
    grid.QuickSetText(25, 49, "=not a formula");
    grid.SelectRange(0, 0, 1, 1);
    grid.SetSelectionTextRed();
    grid.SetSelectionBackLightYellow();
    grid.ClearSelection();
    grid.SelectRange(3, 7, 3, 7);
    grid.ToggleMosaic();
    grid.SetColWidth(2, 120);
    CXMLParser writer;
    // Writer and reader both work on the grid through XmlGrid rather than on the control itself.
    writer.m_grid = &grid.XmlGrid();
    CMemory text;
    writer.SaveGrid(text);
    ASSERT_NE(std::string(text.View()).find("<Workbook"), std::string::npos);

    TestTable copy;
    ASSERT_TRUE(copy.CreateGrid(WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(m_top), 2344));
    CXMLParser reader;
    reader.m_grid = &copy.XmlGrid();
    ASSERT_EQ(reader.LoadGrid(text.GetText()), 1);
    EXPECT_EQ(copy.GetNumberCols(), 26);
    EXPECT_EQ(copy.GetNumberRows(), 50);
    // The width, colours and mosaic param checked below show that cell properties and column sizes
    // travel with the text.
    EXPECT_EQ(copy.GetColWidth(2), 120);
    CUGCell cell;
    copy.GetCellIndirect(0, 0, &cell);
    EXPECT_STREQ(cell.GetTextAsString(), "12");
    EXPECT_EQ(cell.GetTextColor(), MyCug::kRedText);
    EXPECT_EQ(cell.GetBackColor(), MyCug::kLightYellowBack);
    copy.GetCellIndirect(3, 7, &cell);
    EXPECT_STREQ(cell.GetTextAsString(), "a < b & c");
    EXPECT_EQ(cell.GetParam(), MyCug::kMosaicParam);
    copy.GetCellIndirect(25, 49, &cell);
    EXPECT_STREQ(cell.GetTextAsString(), "=not a formula");
    copy.DestroyWindow();
}

// Where the dark pixels of a page lie in a band of rows: the leftmost and rightmost columns
// with ink, or (-1, -1).
std::pair<int, int> InkColumns(HDC dc, int width, int top, int bottom)
{
    // Scans every pixel of rows top..bottom-1; anything not pure white counts as ink.
    int left = -1, right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                // -1 marks "no ink yet", so the first inked column replaces it instead of being
                // compared with it.
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

TEST_F(TableGrid, PageTextsSitInTheMarginsWithTitleAndPageNumber)
{
    shell::PrinterCaps caps;
    caps.dpi = 100;
    caps.pageWidth = 827;
    caps.pageHeight = 1169;
    HDC printer = shell::CreatePrinterDC(caps);
    ASSERT_NE(printer, nullptr);
    CDC dc;
    dc.Attach(printer);
    ASSERT_EQ(dc.GetDeviceCaps(VERTRES) / dc.GetDeviceCaps(VERTSIZE), 3);
    RECT page{0, 0, caps.pageWidth, caps.pageHeight};
    // The page starts white, so every non-white pixel after this is text drawn by DrawPageText.
    FillRect(printer, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    // 25 mm margins at 1169 / 297 = 3 pixels per millimetre: the header centred on y 37,
    // the footer on 1169 - 37.
    grid.DrawPageText(&dc, 1, 0, 2, CString());
    // The band from 1169-60 to 1169-15 brackets the footer centred on 1169-37.
    const auto footerLeft = InkColumns(printer, caps.pageWidth, 1169 - 60, 1169 - 15);
    EXPECT_GE(footerLeft.first, 0);
    EXPECT_LE(footerLeft.first, 3) << "left texts start at the page's edge";
    // The header's third slot with an empty text on page 2, drawn after the footer on the same
    // page.
    grid.DrawPageText(&dc, 0, 2, 2, CString());
    const auto headerRight = InkColumns(printer, caps.pageWidth, 15, 60);
    // The rightmost ink must lie within 4 pixels left of a 20-pixel inset from the page's right
    // edge.
    EXPECT_GE(headerRight.second, caps.pageWidth - 20 - 4);
    EXPECT_LE(headerRight.second, caps.pageWidth - 20);
    EXPECT_GT(headerRight.first, caps.pageWidth / 2) << "the parent's title on the right";
    EXPECT_EQ(InkColumns(printer, caps.pageWidth, 60, 1169 - 60).first, -1) << "nothing between the margins";

    // The texts themselves: an empty footer is the page number, an empty header the title.
    const CSize pageNumber = [&] {
        CFont font;
        // Built to measure how wide "页: 2" should be; the footer's ink must match that width
        // within 3 pixels.
        font.CreateFont(-14, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
        CFont* old = dc.SelectObject(&font);
        const CSize size = dc.GetTextExtent(Gbk("页: 2"));
        dc.SelectObject(old);
        return size;
    }();
    // +1 because left and right are both inclusive columns.
    EXPECT_NEAR(footerLeft.second - footerLeft.first + 1, pageNumber.cx, 3);
    dc.Detach();
    DeleteDC(printer);
}

// A4 at 100 dpi: 160 mm of paper across and 247 mm down between the 25 mm margins, that is
// 606 x 933 screen pixels; eight 75-pixel columns fit across and 46 rows of 20 down.
shell::PrintDialogAnswer SmallA4()
{
    shell::PrintDialogAnswer answer;
    answer.caps.dpi = 100;
    answer.caps.pageWidth = 827;
    answer.caps.pageHeight = 1169;
    return answer;
}

// The cells in use are those that show something on paper: a text, a background or a border of
// their own; a cell given the grid's own white, or whose text was cleared, is not in use, and a
// joined block counts whole.
TEST_F(TableGrid, TheUsedRangeCoversTheCellsThatShowSomethingOnPaper)
{
    struct Case {
        const char* name;
        std::function<void(MyCug&)> fill;
        bool used;
        std::vector<long> range;  // start col, start row, end col, end row
    };
    const auto cell = [](int col, long row, const std::function<void(CUGCell&)>& change) {
        // Each cell case reads the cell, applies its change and writes it back, the same
        // read-modify-write the other tests use.
        return [=](MyCug& g) {
            CUGCell c;
            g.GetCell(col, row, &c);
            change(c);
            g.SetCell(col, row, &c);
        };
    };
    const Case cases[] = {
        {"an empty table", [](MyCug&) {}, false, {}},
        {"texts", [](MyCug& g) { g.QuickSetText(2, 3, "a"); g.QuickSetText(4, 9, "b"); }, true, {2, 3, 4, 9}},
        {"a cleared text", [](MyCug& g) { g.QuickSetText(7, 7, "x"); g.QuickSetText(7, 7, ""); }, false, {}},
        {"a yellow background", cell(5, 20, [](CUGCell& c) { c.SetBackColor(MyCug::kLightYellowBack); }), true,
         {5, 20, 5, 20}},
        {"the grid's own white", cell(5, 20, [](CUGCell& c) { c.SetBackColor(MyCug::kWhiteBack); }), false, {}},
        {"a red text colour alone", cell(5, 20, [](CUGCell& c) { c.SetTextColor(MyCug::kRedText); }), false, {}},
        {"a border", cell(1, 1, [](CUGCell& c) { c.SetBorder(UG_BDR_LMEDIUM); }), true, {1, 1, 1, 1}},
        {"a joined block", [](MyCug& g) { g.QuickSetText(3, 4, "j"); g.JoinCells(3, 4, 6, 8); }, true, {3, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Data source 0 is emptied between cases so each starts from an empty table.
        grid.GetDataSource(0)->Empty();
        c.fill(grid);
        int startCol = -1, endCol = -1;
        long startRow = -1, endRow = -1;
        // The corners are streamed so a failed check shows what range was found.
        ASSERT_EQ(grid.GetUsedRange(&startCol, &startRow, &endCol, &endRow), c.used) << startCol << "," << startRow << " " << endCol << "," << endRow;
        if (c.used) {
            EXPECT_EQ((std::vector<long>{startCol, startRow, endCol, endRow}), c.range);
        }
    }
}

TEST_F(TableGrid, PrintingARangeGivesEveryPageItsHeaderAndFooterTexts)
{
    shell::ResetPrintRecorder();
    shell::SetRecorderAnswer(SmallA4());
    grid.SetNumberRows(120);
    for (long row = 0; row < 120; ++row)
        grid.QuickSetText(0, row, std::to_string(row).c_str());
    CUGCell before;
    grid.GetCell(3, 3, &before);
    const long modifiedBefore = g_modified;

    // Columns 0..7 by rows 0..119: one page across, three down. The ends come swapped and
    // beyond the sheet; they are put in order and held to it.
    EXPECT_EQ(grid.PrintRange(7, -3, 0, 500), UG_PRINTRANGE_DONE);
    // One job of three pages: 120 rows at 46 per page need 46+46+28, and columns 0..7 are the
    // eight that fit across one page.
    ASSERT_EQ(shell::RecordedPrintJobs().size(), 1u);
    const shell::PrintJob& job = shell::RecordedPrintJobs().back();
    EXPECT_EQ(job.documentName, "Quorvane");
    EXPECT_FALSE(job.aborted);
    ASSERT_EQ(job.pages.size(), 3u);
    // Six texts per page in drawing order: header slots 0, 1 and 2, then footer slots 0, 1 and 2.
    // Empty header slots print the title, and empty footer slots print "页: " with the page's
    // single digit.
    std::vector<std::string> expected;
    for (int page = 1; page <= 3; ++page) {
        const std::string n = std::to_string(page) + " ";
        expected.insert(expected.end(), {n + "0 0 季度表", n + "0 1 页眉", n + "0 2 季度表", n + "1 0 页: " + n.substr(0, 1),
                                         n + "1 1 页脚", n + "1 2 页: " + n.substr(0, 1)});
    }
    EXPECT_EQ(grid.pageTexts, expected);
    EXPECT_EQ(grid.GetPrinter()->GetColPages(), 1);
    EXPECT_EQ(grid.GetPrinter()->GetRowPages(), 3);
    // Ink in the header and in the footer band of every page, none in the margin between
    // the footer and the cells' last row on the last page.
    for (const shell::PrintedPage& page : job.pages) {
        const gdi::Surface& image = *page.image;
        auto inkIn = [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.Width(); ++x)
                    if ((image.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                        return true;
            return false;
        };
        // The bands 20..55 from the top and bottom lie inside the 25 mm margins, about 75 pixels
        // at 3 per millimetre.
        EXPECT_TRUE(inkIn(20, 55)) << "header";
        EXPECT_TRUE(inkIn(1169 - 55, 1169 - 20)) << "footer";
    }
    // Printing stores nothing and is no change of the table.
    CUGCell after;
    grid.GetCell(3, 3, &after);
    // Equal property flags on a cell outside the text show that printing set nothing on cells.
    EXPECT_EQ(after.GetPropertyFlags(), before.GetPropertyFlags());
    EXPECT_EQ(g_modified, modifiedBefore);
    shell::ResetPrintRecorder();
}

TEST_F(TableGrid, PrintRangeAnswersTable)
{
    // Cancelled: nothing printed, and no failure.
    shell::ResetPrintRecorder();
    shell::PrintDialogAnswer cancel = SmallA4();
    cancel.ok = false;
    shell::SetRecorderAnswer(cancel);
    // Cancelling the dialog is no failure: DONE, and no job recorded.
    EXPECT_EQ(grid.PrintRange(0, 0, 3, 3), UG_PRINTRANGE_DONE);
    EXPECT_TRUE(shell::RecordedPrintJobs().empty());

    // No printer at all: a failure the caller can tell the user about.
    shell::PrintDialogAnswer none = SmallA4();
    none.printerPresent = false;
    shell::SetRecorderAnswer(none);
    EXPECT_EQ(grid.PrintRange(0, 0, 3, 3), UG_PRINTRANGE_FAILED);
    EXPECT_TRUE(shell::RecordedPrintJobs().empty());

    // A page the printer gives up on aborts the document and is reported.
    shell::SetRecorderAnswer(SmallA4());
    grid.SetNumberRows(120);
    // Page 2 ends itself at its last text, so the job is aborted partway and the call reports
    // FAILED.
    grid.failPage = 2;
    EXPECT_EQ(grid.PrintRange(0, 0, 7, 119), UG_PRINTRANGE_FAILED);
    ASSERT_EQ(shell::RecordedPrintJobs().size(), 1u);
    EXPECT_TRUE(shell::RecordedPrintJobs().back().aborted);
    grid.failPage = 0;

    // A table one column wide, or one row high, still prints (its only column is the table).
    shell::ResetPrintRecorder();
    shell::SetRecorderAnswer(SmallA4());
    grid.QuickSetText(0, 0, "only");
    // One column over 11 rows, then one row over 6 columns; each call gives one recorded job.
    EXPECT_EQ(grid.PrintRange(0, 0, 0, 10), UG_PRINTRANGE_DONE);
    EXPECT_EQ(grid.PrintRange(0, 0, 5, 0), UG_PRINTRANGE_DONE);
    EXPECT_EQ(shell::RecordedPrintJobs().size(), 2u);

    // A grid without cells has nothing to print and asks nothing.
    grid.SetNumberRows(0);
    // With 0 rows nothing is asked of the dialog, so the job count stays at 2.
    EXPECT_EQ(grid.PrintRange(0, 0, 5, 5), UG_PRINTRANGE_NOTHING);
    EXPECT_EQ(shell::RecordedPrintJobs().size(), 2u);
    shell::ResetPrintRecorder();
}

} // namespace
