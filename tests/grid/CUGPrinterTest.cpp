// Printing a block of cells: cutting it into pages, the options, devices that leave no paper,
// which cells land on which page (headings repeated, a joined block over a page break printed
// on each page without touching the grid) and the pages themselves through the recording
// printer, saved as PNG under test-out/grid.
#include "GridWindowSupport.h"

#include "grid/CUGPrinter.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Printing.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Runs = std::vector<std::pair<long, long>>;

TEST(GridPrintLayout, CutIntoPagesTable)
{
    struct Case {
        const char* name;
        std::vector<int> sizes;
        long first;
        long lead;
        long long space;
        Runs expected;
    };
    const Case cases[] = {
        {"narrower than a page", {10, 10, 10}, 0, 0, 100, {{0, 2}}},
        {"exact fit stays on the page", {50, 50, 50}, 0, 0, 100, {{0, 1}, {2, 2}}},
        {"overflowing item starts the next page", {40, 40, 40, 40}, 3, 0, 100, {{3, 4}, {5, 6}}},
        {"heading repeated on every page", {40, 40, 40, 40}, 0, 25, 100, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"wide item alone on its page", {30, 250, 30}, 0, 0, 100, {{0, 0}, {1, 1}, {2, 2}}},
        {"wide item first", {250, 30, 30}, 0, 0, 100, {{0, 0}, {1, 2}}},
        {"zero sizes ride along", {0, 60, 0, 60, 0}, 0, 0, 100, {{0, 2}, {3, 4}}},
        {"nothing", {}, 0, 0, 100, {}},
        {"heading wider than the page", {10, 10}, 0, 200, 100, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UGCutIntoPages(c.sizes, c.first, c.lead, c.space), c.expected) << c.name;
}

// A4 at 300 dpi as the printer reports it.
CUGPrintDevice A4() { return CUGPrintDevice{2480, 3508, 210, 297}; }

// 20 columns of 75 and 60 rows of 20 with both headings on every page: 3 column pages (7, 7
// and 6 columns after a 25-pixel row heading on 606 printable pixels) and 2 row bands (45 and
// 15 rows after a 20-pixel column heading on 933).
void MakeSheet(CUGCtrl& grid)
{
    grid.SetNumberCols(20);
    grid.SetNumberRows(60);
    grid.SetDefColWidth(75);
    for (int c = 0; c < 20; ++c)
        grid.SetColWidth(c, 75);
    grid.SetDefRowHeight(20);
    grid.PrintSetOption(UG_PRINT_TOPHEADING, 1);
    grid.PrintSetOption(UG_PRINT_SIDEHEADING, 1);
}

TEST(GridPrintLayout, A4PagesScalesAndMargins)
{
    CUGCtrl grid;
    MakeSheet(grid);
    CUGPrinter printer(&grid);
    printer.PrintSetOption(UG_PRINT_TOPHEADING, 1);
    printer.PrintSetOption(UG_PRINT_SIDEHEADING, 1);
    ASSERT_EQ(printer.Layout(A4(), false, 0, 0, 19, 59), 6);
    EXPECT_EQ(printer.GetColPages(), 3);
    EXPECT_EQ(printer.GetRowPages(), 2);
    EXPECT_EQ(printer.GetPrintWidth(), 606);   // 3.79 x 160 mm
    EXPECT_EQ(printer.GetPrintHeight(), 933);  // 3.78 x 247 mm
    EXPECT_EQ(printer.GetDivisor(), 5);        // 2480 / 450
    // Margins in logical units (5 printer pixels each): 25 mm of 2480 / 210 pixels.
    const RECT m = printer.GetMargins();
    EXPECT_EQ(m.left, 295 / 5);
    EXPECT_EQ(m.top, 295 / 5);
    EXPECT_EQ(m.right, 2184 / 5);
    EXPECT_EQ(m.bottom, 3212 / 5);
    EXPECT_NEAR(printer.GetHScale(), 160 * (2480.0 / 210) / 606 / 5, 1e-9);

    // Pages run band by band, column page by column page.
    const std::vector<std::tuple<int, int, long, long>> expected = {
        {0, 6, 0, 44}, {7, 13, 0, 44}, {14, 19, 0, 44}, {0, 6, 45, 59}, {7, 13, 45, 59}, {14, 19, 45, 59}};
    ASSERT_EQ(printer.Pages().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CUGPrintPage& p = printer.Pages()[i];
        EXPECT_EQ(p.page, static_cast<int>(i + 1));
        EXPECT_EQ(std::make_tuple(p.startCol, p.endCol, p.startRow, p.endRow), expected[i]) << "page " << i + 1;
    }

    // Without headings the same block needs fewer pages: 8 columns and 46 rows a page.
    printer.PrintSetOption(UG_PRINT_TOPHEADING, 0);
    printer.PrintSetOption(UG_PRINT_SIDEHEADING, 0);
    EXPECT_EQ(printer.Layout(A4(), false, 0, 0, 19, 59), 6);
    EXPECT_EQ(printer.Pages()[0].endCol, 7);
    EXPECT_EQ(printer.Pages()[0].endRow, 45);
    // A block narrower than a page: one column page, pages = row bands.
    EXPECT_EQ(printer.Layout(A4(), false, 2, 0, 4, 59), 2);
    EXPECT_EQ(printer.GetColPages(), 1);
    // A reversed or too large block is kept inside the sheet.
    EXPECT_EQ(printer.Layout(A4(), false, 500, 1000, -3, -7), 6);
    EXPECT_EQ(printer.Pages().back().endRow, 59);
}

TEST(GridPrintLayout, OptionsTable)
{
    CUGCtrl grid;
    struct Case {
        int option;
        long defaultValue;
        long set;
        long stored;
    };
    const Case cases[] = {{UG_PRINT_TOPHEADING, 0, 5, 1},  {UG_PRINT_SIDEHEADING, 0, 1, 1},
                          {UG_PRINT_LEFTMARGIN, 25, 10, 10}, {UG_PRINT_TOPMARGIN, 25, 12, 12},
                          {UG_PRINT_RIGHTMARGIN, 25, 0, 0}, {UG_PRINT_BOTTOMMARGIN, 25, 30, 30},
                          {UG_PRINT_FRAME, 1, 7, 1}};
    for (const Case& c : cases) {
        long value = -1;
        EXPECT_EQ(grid.PrintGetOption(c.option, &value), 0);
        EXPECT_EQ(value, c.defaultValue) << c.option;
        EXPECT_EQ(grid.PrintSetOption(c.option, c.set), 0);
        EXPECT_EQ(grid.PrintGetOption(c.option, &value), 0);
        EXPECT_EQ(value, c.stored) << c.option;
    }
    long value = -1;
    EXPECT_EQ(grid.PrintGetOption(7, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(grid.PrintSetOption(7, 3), 0);
}

TEST(GridPrintLayout, DevicesWithoutPaperGiveNoPages)
{
    CUGCtrl grid;
    MakeSheet(grid);
    CUGPrinter printer(&grid);
    struct Case {
        const char* name;
        CUGPrintDevice device;
        int margins;
        int pages;
    };
    const Case cases[] = {
        {"no width in millimetres", {2480, 3508, 0, 297}, 25, 0},
        {"no height in millimetres", {2480, 3508, 210, 0}, 25, 0},
        {"no pixels", {0, 0, 210, 297}, 25, 0},
        {"margins wider than the paper", A4(), 120, 0},
        {"margins exactly the paper", A4(), 105, 0},
        // Fewer than 450 pixels across: the divisor stays 1 instead of 0.
        {"narrow device", {300, 400, 210, 297}, 25, 2 * 3},
    };
    for (const Case& c : cases) {
        for (int option = UG_PRINT_LEFTMARGIN; option <= UG_PRINT_BOTTOMMARGIN; ++option)
            printer.PrintSetOption(option, c.margins);
        EXPECT_EQ(printer.Layout(c.device, false, 0, 0, 19, 59), c.pages) << c.name;
        EXPECT_GE(printer.GetDivisor(), 1) << c.name;
    }
}

// A normal cell type that notes each cell printed on the current page.
class NotingType : public CUGCellType {
public:
    struct Printed {
        int col;
        long row;
        RECT rect;
    };
    std::vector<Printed> printed;
    void OnPrintDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override
    {
        printed.push_back(Printed{col, row, *rect});
        CUGCellType::OnPrintDraw(dc, rect, col, row, cell, selected, current);
    }
};

class CountingGrid : public CUGCtrl {
public:
    int setCells = 0;
    void OnSetCell(int, long, CUGCell*) override { ++setCells; }
};

class GridPrintPages : public gridtest::GridWindowTest {};

TEST_F(GridPrintPages, HeadingsRepeatAndAJoinedBlockPrintsOnEveryPageItCrosses)
{
    CountingGrid grid;
    MakeSheet(grid);
    NotingType noting;
    const int type = grid.AddCellType(&noting);
    CUGCell defaults;
    grid.GetGridDefault(&defaults);
    defaults.SetCellType(type);
    grid.SetGridDefault(&defaults);
    CUGCell heading;
    grid.GetHeadingDefault(&heading);
    heading.SetCellType(type);
    grid.SetHeadingDefault(&heading);
    for (long r = 0; r < 60; ++r)
        for (int c = 0; c < 20; ++c)
            grid.QuickSetText(c, r, (std::to_string(c) + ":" + std::to_string(r)).c_str());
    // Columns 5..8 and rows 40..50: across the first column break (after 6) and the band
    // break (after 44).
    ASSERT_EQ(grid.JoinCells(5, 40, 8, 50), 0);
    grid.QuickSetCellType(5, 40, type);
    CUGCell before;
    grid.GetCell(7, 45, &before);
    grid.setCells = 0;

    HDC hdc = shell::CreatePrinterDC(shell::PrinterCaps{"A4", 2480, 3508, 300});
    ASSERT_TRUE(hdc);
    CDC dc;
    dc.Attach(hdc);
    ASSERT_EQ(grid.PrintInit(&dc, 0, 0, 0, 19, 59), 6);
    const CUGPrinter& printer = *grid.GetPrinter();
    const int left = printer.GetMargins().left;
    const int top = printer.GetMargins().top;

    std::map<int, std::vector<NotingType::Printed>> pages;
    for (int page = 1; page <= 6; ++page) {
        noting.printed.clear();
        ASSERT_EQ(grid.PrintPage(&dc, page), 0);
        pages[page] = noting.printed;
    }
    EXPECT_EQ(grid.PrintPage(&dc, 0), 1);
    EXPECT_EQ(grid.PrintPage(&dc, 7), 1);

    for (auto& [page, printed] : pages) {
        const CUGPrintPage& record = printer.Pages()[static_cast<std::size_t>(page - 1)];
        std::set<int> headingCols;
        std::set<long> headingRows;
        int corners = 0;
        int joined = 0;
        for (const auto& p : printed) {
            if (p.col < 0 && p.row < 0) {
                ++corners;
                EXPECT_EQ(p.rect.left, left) << page;
                EXPECT_EQ(p.rect.top, top) << page;
            } else if (p.row < 0) {
                headingCols.insert(p.col);
            } else if (p.col < 0) {
                headingRows.insert(p.row);
            }
            if (p.col == 5 && p.row == 40)
                ++joined;
            else if (p.col >= 0 && p.row >= 0) {
                EXPECT_GE(p.col, record.startCol);
                EXPECT_LE(p.col, record.endCol);
                const bool inBlock = p.col >= 5 && p.col <= 8 && p.row >= 40 && p.row <= 50;
                EXPECT_FALSE(inBlock) << "page " << page << " cell " << p.col << "," << p.row;
            }
        }
        EXPECT_EQ(corners, 1) << page;
        EXPECT_EQ(static_cast<int>(headingCols.size()), record.endCol - record.startCol + 1) << page;
        EXPECT_EQ(*headingCols.begin(), record.startCol) << page;
        EXPECT_EQ(static_cast<long>(headingRows.size()), record.endRow - record.startRow + 1) << page;
        // The block lies on pages 1, 2, 4 and 5, and is printed once on each.
        const bool crossed = page == 1 || page == 2 || page == 4 || page == 5;
        EXPECT_EQ(joined, crossed ? 1 : 0) << page;
    }
    // On page 2 the block's visible part starts at the page's first column and spans columns
    // 7 and 8 and rows 40..44: one rectangle, from the first printed cell of the part.
    const auto& page2 = pages[2];
    const auto it = std::find_if(page2.begin(), page2.end(), [](const auto& p) { return p.col == 5; });
    ASSERT_NE(it, page2.end());
    const double h = printer.GetHScale(), v = printer.GetVScale();
    EXPECT_EQ(it->rect.right - it->rect.left, 2 * static_cast<int>(75 * h));
    EXPECT_EQ(it->rect.bottom - it->rect.top, 5 * static_cast<int>(20 * v));

    // The grid was only read.
    EXPECT_EQ(grid.setCells, 0);
    CUGCell after;
    grid.GetCell(7, 45, &after);
    int o1 = 0, c1 = 0, o2 = 0, c2 = 0;
    long r1 = 0, r2 = 0;
    before.GetJoinInfo(&o1, &c1, &r1);
    after.GetJoinInfo(&o2, &c2, &r2);
    EXPECT_EQ(std::make_tuple(o1, c1, r1), std::make_tuple(o2, c2, r2));
    EXPECT_STREQ(grid.QuickGetText(5, 40), "5:40");
    dc.Detach();
    DeleteDC(hdc);
}

TEST_F(GridPrintPages, PagesThroughTheRecordingPrinterAsPictures)
{
    CUGCtrl grid;
    MakeSheet(grid);
    CUGCell heading;
    grid.GetHeadingDefault(&heading);
    heading.SetBackColor(RGB(0xC0, 0xC0, 0xC0));
    grid.SetHeadingDefault(&heading);
    for (int c = 0; c < 20; ++c) {
        grid.QuickSetText(c, -1, std::string(1, static_cast<char>('A' + c)).c_str());
        for (long r = 0; r < 60; ++r)
            grid.QuickSetText(c, r, (std::to_string(c) + ":" + std::to_string(r)).c_str());
    }
    for (long r = 0; r < 60; ++r)
        grid.QuickSetText(-1, r, std::to_string(r + 1).c_str());
    grid.QuickSetText(2, 3, "a left-aligned text that runs on");
    grid.QuickSetAlignment(2, 3, UG_ALIGNLEFT);
    for (int c = 3; c < 6; ++c)
        grid.QuickSetText(c, 3, "");
    ASSERT_EQ(grid.JoinCells(5, 40, 8, 50), 0);
    grid.QuickSetText(5, 40, "joined");

    shell::ResetPrintRecorder();
    shell::PrintDialogAnswer answer;
    answer.caps = shell::PrinterCaps{"A4 150", 1240, 1754, 150};
    shell::SetRecorderAnswer(answer);
    PRINTDLG pd;
    pd.Flags = PD_RETURNDC | PD_ALLPAGES | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    CDC dc;
    dc.Attach(pd.hDC);
    DOCINFO info;
    info.lpszDocName = "Quorvane";
    ASSERT_GT(StartDoc(pd.hDC, &info), 0);
    const int pages = grid.PrintInit(&dc, 0, 0, 0, 19, 59);
    ASSERT_EQ(pages, 6);
    const RECT margins = grid.GetPrinter()->GetMargins();
    const double hScale = grid.GetPrinter()->GetHScale();
    const int divisor = grid.GetPrinter()->GetDivisor();
    EXPECT_EQ(divisor, 1240 / 450);
    for (int page = 1; page <= pages; ++page) {
        ASSERT_GT(StartPage(pd.hDC), 0);
        ASSERT_EQ(grid.PrintPage(&dc, page), 0);
        // The page left the caller's mapping alone: a page text in printer pixels.
        EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
        EXPECT_EQ(dc.GetViewportExt().cx, 1);
        ASSERT_GT(EndPage(pd.hDC), 0);
    }
    ASSERT_GT(EndDoc(pd.hDC), 0);
    dc.Detach();
    DeleteDC(pd.hDC);

    const auto& jobs = shell::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const gdi::Surface& page = *jobs[0].pages[i].image;
        EXPECT_TRUE(gdi::SaveSurfacePng(page, gridtest::GridOut("printed-page-" + std::to_string(i + 1) + ".png")));
        // The column heading repeats at the top of every page, right of the row heading.
        const int x = (margins.left + static_cast<int>(25 * hScale) + 10) * divisor;
        const int y = (margins.top + 4) * divisor;
        EXPECT_EQ(page.Pixel(x, y) & 0xFFFFFF, 0xC0C0C0u) << "page " << i + 1;
        // Outside the margins the paper stays white.
        EXPECT_EQ(page.Pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    }
    shell::ResetPrintRecorder();
}

} // namespace

namespace {

// A printer context on a page of its own, white to begin with.
struct Paper {
    HDC hdc = shell::CreatePrinterDC(shell::PrinterCaps{"A4 150", 1240, 1754, 150});
    CDC dc;
    Paper() { dc.Attach(hdc); }
    ~Paper()
    {
        dc.Detach();
        DeleteDC(hdc);
    }
    COLORREF At(int x, int y) { return ::GetPixel(hdc, x, y) & 0xFFFFFF; }
};

TEST_F(GridPrintPages, FrameLinesFollowTheirOption)
{
    CUGCtrl grid;
    grid.SetNumberCols(3);
    grid.SetNumberRows(4);
    grid.EnableGridLines(0);
    for (int frame : {1, 0}) {
        Paper paper;
        grid.PrintSetOption(UG_PRINT_FRAME, frame);
        ASSERT_EQ(grid.PrintInit(&paper.dc, 0, 0, 0, 2, 3), 1);
        ASSERT_EQ(grid.PrintPage(&paper.dc, 1), 0);
        const CUGPrinter& printer = *grid.GetPrinter();
        const int d = printer.GetDivisor();
        const RECT m = printer.GetMargins();
        // The left edge halfway down the first row, and the top edge over the second column.
        const int midRow = m.top + static_cast<int>(20 * printer.GetVScale()) / 2;
        const int midCol = m.left + static_cast<int>(75 * printer.GetHScale() * 1.5);
        EXPECT_EQ(paper.At(m.left * d, midRow * d), frame ? 0u : 0xFFFFFFu) << frame;
        EXPECT_EQ(paper.At(midCol * d, m.top * d), frame ? 0u : 0xFFFFFFu) << frame;
    }
}

TEST_F(GridPrintPages, ACallerScaledContextKeepsItsMapping)
{
    CUGCtrl grid;
    grid.SetNumberCols(20);
    grid.SetNumberRows(60);
    Paper paper;
    paper.dc.SetMapMode(MM_ANISOTROPIC);
    paper.dc.SetWindowExt(3, 3);
    paper.dc.SetViewportExt(6, 6);
    const int pages = grid.PrintInit(&paper.dc, 0, 0, 0, 19, 59);
    EXPECT_GT(pages, 0);
    // Without its own divisor the scales stay in printer pixels per screen pixel.
    EXPECT_NEAR(grid.GetPrinter()->GetHScale(), 159 * (1240.0 / 209) / 602, 1e-9);  // 1240 pixels are 209 mm
    EXPECT_EQ(grid.PrintPage(&paper.dc, 1), 0);
    EXPECT_EQ(paper.dc.GetWindowExt().cx, 3);
    EXPECT_EQ(paper.dc.GetViewportExt().cx, 6);
}

TEST_F(GridPrintPages, RowsWithoutHeightPrintNothing)
{
    CUGCtrl grid;
    grid.SetNumberCols(2);
    grid.SetNumberRows(3);
    grid.SetRowHeight(1, 0);
    grid.QuickSetText(0, 1, "hidden");
    CUGCell back;
    grid.GetCell(0, 1, &back);
    back.SetBackColor(RGB(255, 0, 0));
    grid.SetCell(0, 1, &back);
    Paper paper;
    ASSERT_EQ(grid.PrintInit(&paper.dc, 0, 0, 0, 1, 2), 1);
    ASSERT_EQ(grid.PrintPage(&paper.dc, 1), 0);
    // Drawn straight at a row of no height: the scaled draw divides by nothing and draws
    // nothing.
    CUGCell cell;
    grid.GetCellIndirect(0, 1, &cell);
    RECT rect{10, 10, 100, 40};
    grid.GetCellType(0)->DrawScaled(&paper.dc, &rect, 0, 1, &cell);
    for (int y = 0; y < 1754; y += 4)
        for (int x = 0; x < 1240; x += 4)
            ASSERT_NE(paper.At(x, y), 0x0000FFu) << x << "," << y;
}

} // namespace

namespace {

TEST_F(GridPrintPages, BitmapsGrowWithThePrintScale)
{
    CUGCtrl grid;
    grid.SetNumberCols(2);
    grid.SetNumberRows(2);
    grid.SetRowHeight(0, 40);
    CBitmap bitmap;
    {
        HDC screen = ::GetDC(nullptr);
        CDC* dc = CDC::FromHandle(screen);
        bitmap.CreateCompatibleBitmap(dc, 12, 12);
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.FillSolidRect(0, 0, 12, 12, RGB(255, 0, 0));
        memory.SelectObject(old);
        ::ReleaseDC(nullptr, screen);
    }
    grid.QuickSetBitmap(0, 0, &bitmap);
    Paper paper;
    ASSERT_EQ(grid.PrintInit(&paper.dc, 0, 0, 0, 1, 1), 1);
    ASSERT_EQ(grid.PrintPage(&paper.dc, 1), 0);
    const CUGPrinter& printer = *grid.GetPrinter();
    const int d = printer.GetDivisor();
    const RECT m = printer.GetMargins();
    const double scale = printer.GetHScale();
    // The picture is 12 screen pixels wide: on paper 12 x scale logical units after a margin
    // of 2 x scale, its middle red and the paper beyond it white.
    const int margin = static_cast<int>(2 * scale);
    const int width = static_cast<int>(12 * scale);
    const int rowMiddle = m.top + static_cast<int>(40 * printer.GetVScale()) / 2;
    EXPECT_EQ(paper.At((m.left + margin + width / 2) * d, rowMiddle * d), RGB(255, 0, 0));
    EXPECT_EQ(paper.At((m.left + margin + width + 3) * d, rowMiddle * d), 0xFFFFFFu);
}

} // namespace
