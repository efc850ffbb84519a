// The grid's model on a sheet of 100,000 rows x 26 columns, without a window. Goals: filling
// it with QuickSetText (updates off) within 1 s; a stable sort of one text column within 1 s and
// of a numeric one within 0.5 s; a find that misses over the whole sheet within 300 ms;
// enumerating a selection of the whole sheet within 1 s; a million rows of uniform height in
// constant memory.
#include "bench/BenchLabel.h"
#include "grid/CUGCtrl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCols = 26;
constexpr long kRows = 100000;

void Fill(CUGCtrl& grid)
{
    grid.SetNumberCols(kCols);
    grid.SetNumberRows(kRows);
    grid.EnableUpdate(0);
    char text[32];
    for (long row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            std::snprintf(text, sizeof text, "r%ldc%d", row, col);
            grid.QuickSetText(col, row, text);
        }
    }
}

void FillSheet(benchmark::State& state)
{
    for (auto _ : state) {
        auto grid = std::make_unique<CUGCtrl>();
        Fill(*grid);
        benchmark::DoNotOptimize(grid->QuickGetText(kCols - 1, kRows - 1));
        // The filled grid is torn down outside the measured time.
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(kRows) * kCols;
}
BENCHMARK(FillSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keys with many repeats, so stability is put to the test; the second column remembers the
// original order.
void FillKeys(CUGCtrl& grid, bool numeric)
{
    grid.SetNumberCols(2);
    grid.SetNumberRows(kRows);
    std::mt19937 random(7);
    CUGCell cell;
    for (long row = 0; row < kRows; ++row) {
        const int key = static_cast<int>(random() % 1000);
        cell.ClearAll();
        if (numeric)
            cell.SetNumber(key);
        else
            cell.SetText(Label('k', key).c_str());
        grid.SetCell(0, row, &cell);
        cell.ClearAll();
        cell.SetNumber(static_cast<double>(row));
        grid.SetCell(1, row, &cell);
    }
}

bool SortedAndStable(CUGCtrl& grid, bool numeric)
{
    CUGCell a, b;
    for (long row = 1; row < kRows; ++row) {
        grid.GetCellIndirect(0, row - 1, &a);
        grid.GetCellIndirect(0, row, &b);
        const int order = grid.OnSortEvaluate(&a, &b, 0);
        if (order > 0)
            return false;
        if (order == 0) {
            grid.GetCellIndirect(1, row - 1, &a);
            grid.GetCellIndirect(1, row, &b);
            if (a.GetNumber() > b.GetNumber())
                return false;
        }
    }
    (void)numeric;
    return true;
}

void Sort(benchmark::State& state, bool numeric)
{
    for (auto _ : state) {
        state.PauseTiming();
        CUGCtrl grid;
        FillKeys(grid, numeric);
        state.ResumeTiming();
        grid.GetSheetInfo()->m_defDataSource->SortBy(0, 0);
        state.PauseTiming();
        if (!SortedAndStable(grid, numeric))
            state.SkipWithError("the sort is not stable");
        state.ResumeTiming();
    }
}

void SortTextColumn(benchmark::State& state) { Sort(state, false); }
void SortNumberColumn(benchmark::State& state) { Sort(state, true); }
BENCHMARK(SortTextColumn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SortNumberColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

void FindMiss(benchmark::State& state)
{
    CUGCtrl grid;
    Fill(grid);
    CString wanted("not anywhere");
    for (auto _ : state) {
        int col = 0;
        long row = 0;
        const int result = grid.GetSheetInfo()->m_defDataSource->FindFirst(&wanted, &col, &row, UG_FIND_PARTIAL | UG_FIND_ALLCOLUMNS);
        benchmark::DoNotOptimize(result);
        if (result == 0)
            state.SkipWithError("found what is not there");
    }
}
BENCHMARK(FindMiss)->Unit(benchmark::kMillisecond)->Iterations(3);

void EnumerateSelection(benchmark::State& state)
{
    CUGCtrl grid;
    grid.SetNumberCols(kCols);
    grid.SetNumberRows(kRows);
    grid.SetMultiSelectMode(1);
    grid.GetSheetInfo()->m_multiSelect.StartBlock(0, 0);
    grid.GetSheetInfo()->m_multiSelect.EndBlock(kCols - 1, kRows - 1);
    long long count = 0;
    for (auto _ : state) {
        int col = 0;
        long row = 0;
        count = 0;
        for (int end = grid.EnumFirstSelected(&col, &row); end == 0; end = grid.EnumNextSelected(&col, &row))
            ++count;
    }
    if (count != static_cast<long long>(kRows) * kCols)
        state.SkipWithError("wrong number of cells");
    state.counters["cells"] = static_cast<double>(count);
}
BENCHMARK(EnumerateSelection)->Unit(benchmark::kMillisecond)->Iterations(3);

void MillionRows(benchmark::State& state)
{
    for (auto _ : state) {
        CUGCtrl grid;
        grid.SetNumberCols(3);
        grid.SetNumberRows(1000000);
        benchmark::DoNotOptimize(grid.GetRowHeight(999999));
        state.counters["row height entries"] = static_cast<double>(grid.GetSheetInfo()->m_rowHeights.capacity());
    }
}
BENCHMARK(MillionRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
