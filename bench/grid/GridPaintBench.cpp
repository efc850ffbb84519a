// Painting a 100,000-row x 26-column sheet in a 1280 x 800 grid on the headless back end.
// Goals: a full paint within 16 ms; a one-row scroll that draws only the exposed row within
// 5 ms; 100 Page Down steps within 1 s; a thumb jump to the end within 16 ms. The cells drawn
// per pass are reported beside each.
#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "platform/mfc/CWinApp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Sheet {
    headless::HeadlessBackend backend;
    std::unique_ptr<CWinApp> app;
    HWND top = nullptr;
    std::unique_ptr<CUGCtrl> grid;

    Sheet()
    {
        app = std::make_unique<CWinApp>("gridbench");
        controls::RegisterClasses();
        top = CreateWindowEx(0, "STATIC", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr,
                             nullptr, nullptr);
        grid = std::make_unique<CUGCtrl>();
        grid->SetNumberCols(26);
        grid->SetNumberRows(100000);
        grid->EnableUpdate(0);
        char text[32];
        for (long row = 0; row < 100000; ++row) {
            for (int col = 0; col < 26; ++col) {
                std::snprintf(text, sizeof text, "%ld.%d", row, col);
                grid->QuickSetText(col, row, text);
            }
        }
        RECT r{0, 0, 1280, 800};
        grid->CreateGrid(WS_VISIBLE, r, CWnd::FromHandle(top), 1000);
        backend.RunUntilIdle();
    }
};

Sheet& TheSheet()
{
    // Kept to the end of the process: torn down after main, it would outlive the font and
    // window-class caches it uses.
    static Sheet* sheet = new Sheet;
    return *sheet;
}

void FullPaint(benchmark::State& state)
{
    Sheet& s = TheSheet();
    long long drawn = 0;
    for (auto _ : state) {
        CUGCellType::ResetDrawnCells();
        s.grid->GetGridWnd()->AddAll();
        s.grid->GetGridWnd()->RedrawCells();
        drawn = CUGCellType::DrawnCells();
    }
    state.counters["cells drawn"] = static_cast<double>(drawn);
}
BENCHMARK(FullPaint)->Unit(benchmark::kMillisecond);

void OneRowScroll(benchmark::State& state)
{
    Sheet& s = TheSheet();
    s.grid->SetTopRow(0);
    long long drawn = 0;
    long row = 0;
    for (auto _ : state) {
        row = row + 1 < 90000 ? row + 1 : 0;
        CUGCellType::ResetDrawnCells();
        s.grid->SetTopRow(row);
        drawn = CUGCellType::DrawnCells();
    }
    state.counters["cells drawn"] = static_cast<double>(drawn);
}
BENCHMARK(OneRowScroll)->Unit(benchmark::kMillisecond);

void HundredPageDowns(benchmark::State& state)
{
    Sheet& s = TheSheet();
    long long drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.grid->GotoCell(0, 0);
        state.ResumeTiming();
        CUGCellType::ResetDrawnCells();
        for (int i = 0; i < 100; ++i)
            s.grid->MoveCurrentRow(UG_PAGEDOWN);
        drawn = CUGCellType::DrawnCells();
    }
    state.counters["cells drawn per step"] = static_cast<double>(drawn) / 100.0;
}
BENCHMARK(HundredPageDowns)->Unit(benchmark::kMillisecond);

void ThumbJumpToTheEnd(benchmark::State& state)
{
    Sheet& s = TheSheet();
    long long drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.grid->SetTopRow(0);
        state.ResumeTiming();
        CUGCellType::ResetDrawnCells();
        SendMessage(s.grid->m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0);
        drawn = CUGCellType::DrawnCells();
    }
    state.counters["cells drawn"] = static_cast<double>(drawn);
}
BENCHMARK(ThumbJumpToTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
