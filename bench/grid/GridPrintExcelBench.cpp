// Printing and the worksheet grid over a 100,000-row x 26-column sheet on the headless back end.
// Goals: the print layout of the whole sheet within 200 ms; one A4 page rendered at 300 dpi
// within 100 ms; a full paint of the worksheet grid (1280 x 800) with the whole sheet selected,
// and with a far 50,000-row block selected, within 16 ms each. A plain grid's full paint of the
// same sheet is measured beside them.
#include "grid/CUGCtrl.h"
#include "grid/CUGExcel.h"
#include "grid/CUGGrid.h"
#include "grid/CUGPrinter.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"
#include "platform/shell/Printing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Both grids are filled to these sizes, and the print ranges below run to their last indices:
// column kCols - 1 = 25 and row kRows - 1 = 99999.
constexpr long kRows = 100000;
constexpr int kCols = 26;

// Works for both CUGExcel and CUGCtrl. Qualifying QuickSetText with CUGCtrl:: calls the base
// version even where Grid has its own.
template <class Grid>
void Fill(Grid& grid)
{
    grid.SetNumberCols(kCols);
    grid.SetNumberRows(kRows);
    // Updates stay off for the 2,600,000 cell writes and are turned back on at the end, so each
    // grid leaves Fill ready to paint.
    grid.EnableUpdate(0);
    char text[32];
    for (long row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            std::snprintf(text, sizeof text, "%ld.%d", row, col);
            grid.CUGCtrl::QuickSetText(col, row, text);
        }
    }
    grid.EnableUpdate(1);
}

struct Sheets {
    headless::HeadlessBackend backend;
    std::unique_ptr<CWinApp> app;
    HWND top = nullptr;
    HWND plainTop = nullptr;
    std::unique_ptr<CUGExcel> excel;
    std::unique_ptr<CUGCtrl> plain;
    HDC printer = nullptr;
    CDC printerDc;

    // The worksheet grid is created and then filled, while the plain grid is filled and then
    // created. Both leave Fill with updates on.
    Sheets()
    {
        app = std::make_unique<CWinApp>("gridprintbench");
        controls::RegisterClasses();
        const RECT r{0, 0, 1280, 800};
        top = CreateWindowEx(0, "STATIC", "excel", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr,
                             nullptr, nullptr);
        excel = std::make_unique<CUGExcel>();
        excel->CreateGrid(WS_VISIBLE, r, CWnd::FromHandle(top), 1000);
        Fill(*excel);
        plainTop = CreateWindowEx(0, "STATIC", "plain", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr,
                                  nullptr, nullptr);
        plain = std::make_unique<CUGCtrl>();
        Fill(*plain);
        plain->CreateGrid(WS_VISIBLE, r, CWnd::FromHandle(plainTop), 1000);
        backend.RunUntilIdle();
        // Focus goes to the worksheet's grid window, and the queue is drained again so the
        // messages it causes are handled before any timing.
        SetFocus(excel->GetGridWnd()->m_hWnd);
        backend.RunUntilIdle();
        // A4 at 300 dpi is 2480 x 3508 device pixels (210 mm x 297 mm).
        printer = shell::CreatePrinterDC(shell::PrinterCaps{"A4", 2480, 3508, 300});
        printerDc.Attach(printer);
        // Both heading options are set once here, before any benchmark calls PrintInit, so every
        // layout below is made with them.
        excel->PrintSetOption(UG_PRINT_TOPHEADING, 1);
        excel->PrintSetOption(UG_PRINT_SIDEHEADING, 1);
    }
};

// Built on the first call and never deleted, so later benchmarks reuse the filled grids and the
// printer DC.
Sheets& TheSheets()
{
    // Kept to the end of the process (see GridPaintBench.cpp).
    static Sheets* sheets = new Sheets;
    return *sheets;
}

void PrintInitOverTheWholeSheet(benchmark::State& state)
{
    Sheets& s = TheSheets();
    int pages = 0;
    // Each iteration lays out the whole sheet again. The counter reports the page count from the
    // last one.
    for (auto _ : state)
        pages = s.excel->PrintInit(&s.printerDc, 0, 0, 0, kCols - 1, kRows - 1);
    state.counters["pages"] = pages;
}
BENCHMARK(PrintInitOverTheWholeSheet)->Unit(benchmark::kMillisecond);

void OnePageAt300Dpi(benchmark::State& state)
{
    Sheets& s = TheSheets();
    // The layout is made once, outside the timed loop, so each iteration times only the rendering
    // of page 1.
    s.excel->PrintInit(&s.printerDc, 0, 0, 0, kCols - 1, kRows - 1);
    long long cells = 0;
    for (auto _ : state) {
        s.excel->PrintPage(&s.printerDc, 1);
    }
    const CUGPrintPage& page = s.excel->GetPrinter()->Pages().front();
    // Page bounds are inclusive, hence the + 1: a page with columns 0 to 9 and rows 0 to 99 holds
    // 10 x 100 = 1,000 cells.
    cells = static_cast<long long>(page.endCol - page.startCol + 1) * (page.endRow - page.startRow + 1);
    state.counters["cells on the page"] = static_cast<double>(cells);
}
BENCHMARK(OnePageAt300Dpi)->Unit(benchmark::kMillisecond);

// AddAll marks every visible cell and RedrawCells draws them. The counter keeps the drawn-cell
// count of the last iteration.
void Paint(benchmark::State& state, CUGCtrl& grid)
{
    long long drawn = 0;
    for (auto _ : state) {
        CUGCellType::ResetDrawnCells();
        grid.GetGridWnd()->AddAll();
        grid.GetGridWnd()->RedrawCells();
        drawn = CUGCellType::DrawnCells();
    }
    state.counters["cells drawn"] = static_cast<double>(drawn);
}

void PlainGridFullPaint(benchmark::State& state) { Paint(state, *TheSheets().plain); }
BENCHMARK(PlainGridFullPaint)->Unit(benchmark::kMillisecond);

void WorksheetFullPaintWholeSheetSelected(benchmark::State& state)
{
    Sheets& s = TheSheets();
    // Selection setup runs before Paint, so it is not timed. The corner-button click selects the
    // whole sheet.
    s.excel->ClearSelection();
    s.excel->GotoCell(0, 0);
    s.excel->OnCornerBtnLClicked(0, nullptr, nullptr, FALSE);
    Paint(state, *s.excel);
}
BENCHMARK(WorksheetFullPaintWholeSheetSelected)->Unit(benchmark::kMillisecond);

void WorksheetFullPaintFarBlockSelected(benchmark::State& state)
{
    Sheets& s = TheSheets();
    s.excel->ClearSelection();
    s.excel->GotoCell(0, 0);
    // The stored multi-selection is cleared as well, then a block of 50,000 rows (50,000 to
    // 99,999) is selected, far below the rows on screen at the top.
    s.excel->GetSheetInfo()->m_multiSelect.ClearAll();
    s.excel->SelectRange(10, 50000, 20, 99999);
    Paint(state, *s.excel);
}
BENCHMARK(WorksheetFullPaintFarBlockSelected)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
