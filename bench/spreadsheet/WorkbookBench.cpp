// Timed driver: writes and reads a 65,536-row by 15-column sheet of text and numbers and
// sets the times beside the office suite's headless conversion of the same file.
//   workbook_bench <folder> [write|read|all]
// Each phase reports wall time and the process's peak resident memory.
#include "bench/spreadsheet/InChild.h"
#include "spreadsheet/ExcelBook.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The sheet holds 65,536 x 15 = 983,040 cells, and the column index modulo 3 picks each cell's
// kind: text, integer or double.
constexpr unsigned kRows = 65536;
constexpr unsigned kColumns = 15;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of this process (user and system), which a busy machine distorts less.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// On Linux, getrusage gives ru_maxrss in kilobytes, so dividing by 1024 yields whole megabytes.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void Fill(ExcelSheet& sheet)
{
    char text[64];
    for (unsigned r = 0; r < kRows; ++r) {
        for (unsigned c = 0; c < kColumns; ++c) {
            ExcelCell* cell = sheet.Cell(r, c);
            switch (c % 3) {
            case 0:
                // Only 5,000 rows' worth of texts exist, so row 5,000 column 0 writes "item 0-0"
                // again, as row 0 does.
                std::snprintf(text, sizeof text, "item %u-%u", r % 5000, c);  // repeated and distinct texts
                cell->SetString(text);
                break;
            case 1:
                // The largest value is 65,535 * 7 + 13 = 458,758, well inside int32_t.
                cell->SetInteger(static_cast<int32_t>(r * 7 + c));
                break;
            default:
                cell->SetDouble(r / 7.0 + c);
                break;
            }
        }
    }
}

int Write(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    ExcelBook book;
    book.CreateNew(1);
    Fill(*book.GetWorksheet(0));
    const double filled = Seconds(start);
    // This is the process's whole processor time so far, which includes the fill. The save's share
    // is what CpuSeconds() adds after it.
    const double filledCpu = CpuSeconds();
    const auto saving = std::chrono::steady_clock::now();
    const bool saved = book.SaveAs(path.c_str());
    std::printf("write: %.3f s (cells filled in %.3f s, cpu %.3f s; saved in %.3f s, cpu %.3f s), peak %ld MB, %s\n",
                Seconds(start), filled, filledCpu, Seconds(saving), CpuSeconds() - filledCpu, PeakMegabytes(),
                saved ? "saved" : "FAILED");
    return saved ? 0 : 1;
}

int Read(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    ExcelBook book;
    const bool loaded = book.Load(path.c_str());
    // Column 1 holds r * 7 + 1 for each row. A full read back of all 65,536 rows therefore prints
    // check 7 * 2,147,450,880 + 65,536 = 15,032,221,696.
    double sum = 0;
    if (loaded)
        for (unsigned r = 0; r < book.GetWorksheet(0)->GetRowCount(); ++r)
            sum += book.GetWorksheet(0)->Cell(r, 1)->GetDouble();
    // CpuSeconds() covers the whole process, so in its own child this is the load plus the sum.
    std::printf("read: %.3f s (cpu %.3f s), peak %ld MB, %s (check %.0f)\n", Seconds(start), CpuSeconds(),
                PeakMegabytes(), loaded ? "loaded" : "FAILED", sum);
    return loaded ? 0 : 1;
}

int Office(const std::string& folder, const std::string& path)
{
    const std::string command = "soffice --headless --norestore -env:UserInstallation=file://" + folder +
                                "/profile --convert-to csv --outdir " + folder + " " + path + " >/dev/null 2>&1";
    // A warm-up run creates the profile, so the timed run measures the conversion.
    if (std::system(command.c_str()) != 0)
        return 1;
    rusage before{};
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, which std::system
    // does. The difference is therefore the timed run's shell and office suite alone.
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double wall = Seconds(start);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                       ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec)) / 1e6;
    std::printf("office suite xls -> csv: %.3f s (cpu %.3f s)\n", wall, cpu);
    return status == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: workbook_bench <folder> [write|read|all]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string mode = argc > 2 ? argv[2] : "all";
    const std::string path = folder + "/bench.xls";
    // A single named phase runs in this process, without a child.
    if (mode == "write")
        return Write(path);
    if (mode == "read")
        return Read(path);
    // In "all" mode each phase gets its own child, so each reports its own peak memory. Read must
    // come after Write, since it loads the file Write saved.
    int failures = InChild([&] { return Write(path); }) + InChild([&] { return Read(path); });
    // The office suite runs last, on the file Write left. It returns 1 without timing anything
    // when the warm-up run fails.
    failures += Office(folder, path);
    return failures == 0 ? 0 : 1;
}
