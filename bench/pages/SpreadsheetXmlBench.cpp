// The stored form of tables: a whole grid written as SpreadsheetML and read back, for a
// 1,000 x 26 table and a 65,536 x 15 sheet, beside the office suite converting the same text.
#include "bench/QuietRun.h"
#include "tests/grid/XmlGridModel.h"

#include "grid/CXMLParser.h"
#include "spreadsheet/COXParser.h"
#include "platform/base/CodePage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A table as users fill them: numbers, short texts (some Chinese) and a styled column.
void Fill(XmlGridModel& grid, int cols, long rows)
{
    // Columns are chosen by c % 3: 0 holds numbers r * 1.5 + c, 1 holds the Chinese prefix plus
    // "r-c", and 2 holds "item r-c". So r = 2, c = 3 is the number 6, and r = 2, c = 4 is the
    // Chinese prefix plus "2-4". Column 1 also gets a pale yellow background.
    grid.SetNumberCols(cols);
    grid.SetNumberRows(rows);
    const std::string chinese = codepage::Utf8ToGbk("项目");
    for (long r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            CUGCell cell;
            cell.SetPropertyFlags(0);
            if (c % 3 == 0) {
                cell.SetNumber(r * 1.5 + c);
            } else {
                const std::string text = (c % 3 == 1 ? chinese : std::string("item ")) + std::to_string(r) + "-" +
                                         std::to_string(c);
                cell.SetText(text.c_str());
            }
            if (c == 1)
                cell.SetBackColor(RGB(255, 255, 200));
            grid.SetCell(c, r, &cell);
        }
    }
}

// Points a CXMLParser at the grid, writes the grid into a CMemory, and copies its view into a
// string that the caller owns.
std::string Save(XmlGridModel& grid)
{
    CXMLParser parser;
    parser.m_grid = &grid;
    CMemory out;
    parser.SaveGrid(out);
    return std::string(out.View());
}

// The source is filled once, outside the loop. Each iteration writes the text and reads it back
// into a fresh 1 x 1 grid, so one timing covers both directions. The "bytes" counter keeps the
// size of the last text.
void SaveAndLoad(benchmark::State& state, int cols, long rows)
{
    XmlGridModel source(1, 1);
    Fill(source, cols, rows);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = Save(source);
        XmlGridModel target(1, 1);
        CXMLParser parser;
        parser.m_grid = &target;
        // DoNotOptimize keeps LoadGrid's result alive, so the load cannot be dropped as unused.
        benchmark::DoNotOptimize(parser.LoadGrid(text.c_str()));
        bytes = text.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Save65536x15(benchmark::State& state)
{
    XmlGridModel source(1, 1);
    Fill(source, 15, 65536);
    for (auto _ : state)
        benchmark::DoNotOptimize(Save(source).size());
}
BENCHMARK(BM_Save65536x15)->Unit(benchmark::kMillisecond)->Iterations(1);

// The text is produced before the loop, so only COXParser's parse with trimming turned off is
// timed.
void BM_Parse65536x15(benchmark::State& state)
{
    XmlGridModel source(1, 1);
    Fill(source, 15, 65536);
    const std::string text = Save(source);
    for (auto _ : state) {
        COXParser parser;
        parser.SetTrimText(false);
        benchmark::DoNotOptimize(parser.Parse(text.c_str()));
    }
}
BENCHMARK(BM_Parse65536x15)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveAndLoad1000x26(benchmark::State& state) { SaveAndLoad(state, 26, 1000); }
BENCHMARK(BM_SaveAndLoad1000x26)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoad65536x15(benchmark::State& state) { SaveAndLoad(state, 15, 65536); }
BENCHMARK(BM_SaveAndLoad65536x15)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the office suite reading the same SpreadsheetML and writing it as CSV.
void Convert(benchmark::State& state, int cols, long rows)
{
    namespace fs = std::filesystem;
    // The folder name carries the process ID, so runs at the same time use separate folders.
    const fs::path folder = fs::temp_directory_path() / ("xml-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    XmlGridModel source(1, 1);
    Fill(source, cols, rows);
    const fs::path input = folder / "table.xml";
    const std::string text = Save(source);
    // If the file cannot be opened, nothing is written, but the timed conversions still run.
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        // Each iteration launches one headless office process with its own profile inside the
        // folder, the SpreadsheetML input filter and CSV output into the same folder, so the
        // timing includes the process start.
        std::vector<std::string> args = {"soffice", "--headless", "--norestore",
                                         "-env:UserInstallation=file://" + (folder / "profile").string(),
                                         "--infilter=MS Excel 2003 XML", "--convert-to", "csv", "--outdir",
                                         folder.string(), input.string()};
        RunQuietly(std::move(args));
    }
    // Deletes the input, the profile and the CSV together.
    fs::remove_all(folder);
}

void BM_ReferenceOfficeConverts1000x26(benchmark::State& state) { Convert(state, 26, 1000); }
BENCHMARK(BM_ReferenceOfficeConverts1000x26)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReferenceOfficeConverts65536x15(benchmark::State& state) { Convert(state, 15, 65536); }
BENCHMARK(BM_ReferenceOfficeConverts65536x15)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
