// Timed driver for the stored form of tables: SpreadsheetML saved from and loaded into the table
// grid (a 1,000 x 26 table and a 65,536 x 15 sheet), and a 48 MB SpreadsheetML text parsed and
// printed by the XML library, and a book of 1,100 one-cell sheets read into the grid (beside the
// same book with empty sheets), each beside the office suite converting the same file.
//   spreadsheetml_bench [folder] [quick] [small|large|parse|print|sheets]...
// The folder (default: the current one) takes the files; "quick" leaves the office suite out;
// naming phases runs only those.
// Each phase runs in a child process of its own and reports its wall time, its processor time
// and the peak resident memory of that process.
#include "bench/spreadsheet/InChild.h"
#include "grid/CXMLParser.h"
#include "grid/MyCug.h"
#include "platform/base/CodePage.h"
#include "spreadsheet/COXParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kLargeTextBytes = 48u * 1024u * 1024u;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double CpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A table as users fill them: numbers, short texts (some Chinese) and a coloured column.
void Fill(MyCug& grid, int cols, long rows)
{
    grid.SetNumberCols(cols);
    grid.SetNumberRows(rows);
    const std::string chinese = codepage::Utf8ToGbk("项目");
    std::string text;
    for (long r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            CUGCell cell;
            grid.GetCell(c, r, &cell);
            if (c % 3 == 0) {
                cell.SetNumber(r * 1.5 + c);
            } else {
                text = (c % 3 == 1 ? chinese : std::string("item ")) + std::to_string(r) + "-" + std::to_string(c);
                cell.SetText(text.c_str());
            }
            if (c == 1)
                cell.SetBackColor(RGB(255, 255, 200));
            grid.SetCell(c, r, &cell);
        }
    }
}

std::string Save(MyCug& grid)
{
    CXMLParser parser;
    parser.m_grid = &grid.XmlGrid();
    CMemory out;
    parser.SaveGrid(out);
    return std::string(out.View());
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

std::string ReadFile(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // Sized once, so that reading does not double the text's memory while it grows.
        std::fseek(f, 0, SEEK_END);
        text.reserve(static_cast<size_t>(std::max(0L, std::ftell(f))));
        std::fseek(f, 0, SEEK_SET);
        char buffer[1 << 16];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Saves a filled grid and loads the text into a new one, `rounds` times; prints the fastest
// round and writes the text to `path` for the office suite.
int GridRoundTrip(int cols, long rows, int rounds, const std::string& path)
{
    MyCug source;
    const double fillCpu = CpuSeconds();
    Fill(source, cols, rows);
    std::printf("grid %d x %ld filled by hand: cpu %.1f ms\n", cols, rows, (CpuSeconds() - fillCpu) * 1e3);
    double bestSave = 1e9, bestLoad = 1e9, cpuSave = 1e9, cpuLoad = 1e9, bestCheck = 1e9, cpuCheck = 1e9;
    std::string text;
    long loadedRows = 0;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        double cpu = CpuSeconds();
        CMemory saved;
        CXMLParser writer;
        writer.m_grid = &source.XmlGrid();
        writer.SaveGrid(saved);
        bestSave = std::min(bestSave, Seconds(start));
        cpuSave = std::min(cpuSave, CpuSeconds() - cpu);
        MyCug target;
        CXMLParser parser;
        parser.m_grid = &target.XmlGrid();
        start = Clock::now();
        cpu = CpuSeconds();
        parser.LoadGrid(saved.GetText());
        bestLoad = std::min(bestLoad, Seconds(start));
        cpuLoad = std::min(cpuLoad, CpuSeconds() - cpu);
        loadedRows = target.GetNumberRows();
        if (i + 1 == rounds)
            text = saved.View();
        // The table document checks a stored text as a whole before it loads it.
        cpu = CpuSeconds();
        start = Clock::now();
        const bool whole = CXMLParser::IsWorkbookText(saved.GetText());
        bestCheck = std::min(bestCheck, Seconds(start));
        cpuCheck = std::min(cpuCheck, CpuSeconds() - cpu);
        if (!whole)
            return 1;
    }
    std::printf("grid %d x %ld: save %.1f ms (cpu %.1f), load %.1f ms (cpu %.1f), together %.1f ms (cpu %.1f) (best "
                "of %d; %.1f MB text; %ld rows back); peak %ld MB\n",
                cols, rows, bestSave * 1e3, cpuSave * 1e3, bestLoad * 1e3, cpuLoad * 1e3, (bestSave + bestLoad) * 1e3,
                (cpuSave + cpuLoad) * 1e3, rounds, text.size() / 1048576.0, loadedRows, PeakMegabytes());
    std::printf("grid %d x %ld: the document's check of the text before loading %.1f ms (cpu %.1f)\n", cols, rows,
                bestCheck * 1e3, cpuCheck * 1e3);
    std::printf("grid %d x %ld: the table document's whole path (save, check, load) %.1f ms (cpu %.1f)\n", cols, rows,
                (bestSave + bestCheck + bestLoad) * 1e3, (cpuSave + cpuCheck + cpuLoad) * 1e3);
    return WriteFile(path, text) && loadedRows == rows ? 0 : 1;
}

// A book of `sheets` sheets, each holding one cell (or none), as another program writes it.
std::string ManySheetsText(int sheets, bool withCells)
{
    std::string text = "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                       "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
    for (int i = 1; i <= sheets; ++i) {
        text += " <Worksheet ss:Name=\"Sheet" + std::to_string(i) + "\">\n  <Table>\n";
        if (withCells)
            text += "   <Row><Cell><Data ss:Type=\"Number\">" + std::to_string(i) + "</Data></Cell></Row>\n";
        text += "  </Table>\n </Worksheet>\n";
    }
    return text + "</Workbook>\n";
}

// A book of many sheets read into the table grid, as the table view reads its stored text.
// Prints the time and the peak memory of the process, and what the process held before. A grid
// holds at most CXMLParser::kMaxSheets sheets: a text of more is read up to there (and the
// table view, which checks the text first, keeps it unread).
int ManySheets(int sheets, bool withCells, const std::string& path)
{
    const std::string text = ManySheetsText(sheets, withCells);
    const long before = PeakMegabytes();
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    MyCug grid;
    CXMLParser parser;
    parser.m_grid = &grid.XmlGrid();
    parser.LoadGrid(text.c_str());
    const int expected = std::min(sheets, CXMLParser::kMaxSheets);
    std::printf("%d sheets %s (%.0f KB text): read %.1f ms (cpu %.1f), peak %ld MB (%ld MB before), %d sheets "
                "read%s\n",
                sheets, withCells ? "of one cell" : "without cells", text.size() / 1024.0, Seconds(start) * 1e3,
                (CpuSeconds() - cpu) * 1e3, PeakMegabytes(), before, grid.GetNumberSheets(),
                grid.GetNumberSheets() == expected ? "" : " FAILED");
    return grid.GetNumberSheets() == expected && WriteFile(path, text) ? 0 : 1;
}

// The large text: the grid's SpreadsheetML of a 15-column sheet, as many rows as make 48 MB.
int MakeLargeText(const std::string& path)
{
    MyCug grid;
    Fill(grid, 15, 1000);
    const size_t perRow = Save(grid).size() / 1000;
    Fill(grid, 15, static_cast<long>(kLargeTextBytes / perRow));
    std::string text = Save(grid);
    std::printf("large text: %.1f MB, %ld rows of 15 cells\n", text.size() / 1048576.0, grid.GetNumberRows());
    return WriteFile(path, text) ? 0 : 1;
}

int ParseLarge(const std::string& path)
{
    const std::string text = ReadFile(path);
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    COXParser parser;
    parser.SetTrimText(false);
    const int parsed = parser.Parse(text.c_str());
    std::printf("parse %.1f MB: %.3f s (cpu %.3f s), peak %ld MB, %s\n", text.size() / 1048576.0, Seconds(start),
                CpuSeconds() - cpu, PeakMegabytes(), parsed ? "parsed" : "FAILED");
    return parsed ? 0 : 1;
}

int PrintLarge(const std::string& path)
{
    COXParser parser;
    parser.SetTrimText(false);
    size_t size = 0;
    {
        const std::string text = ReadFile(path);
        size = text.size();
        if (!parser.Parse(text.c_str()))
            return 1;
    }
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    CMemory out;
    const int printed = parser.Write(out);
    std::printf("print %.1f MB parsed: %.3f s (cpu %.3f s), %.1f MB printed, peak %ld MB (parse included), %s\n",
                size / 1048576.0, Seconds(start), CpuSeconds() - cpu, out.GetSize() / 1048576.0, PeakMegabytes(),
                printed ? "printed" : "FAILED");
    return printed ? 0 : 1;
}

// The office suite reads the SpreadsheetML file and writes it as CSV; a first run makes its
// profile, the second is timed.
int Office(const std::string& folder, const std::string& input, const char* label)
{
    std::vector<std::string> args = {"soffice", "--headless", "--norestore",
                                     "-env:UserInstallation=file://" + folder + "/profile",
                                     "--infilter=MS Excel 2003 XML", "--convert-to", "csv", "--outdir",
                                     folder + "/office", input};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto run = [&argv]() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int status = 1;
        if (posix_spawnp(&pid, "soffice", &actions, nullptr, argv.data(), environ) == 0)
            waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        return status;
    };
    static bool warm = false;
    if (!warm) {
        warm = true;
        run();
    }
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    const int status = run();
    std::printf("office suite converts %s to CSV: %.3f s (cpu %.3f s)%s\n", label, Seconds(start),
                CpuSeconds(RUSAGE_CHILDREN) - cpu, status == 0 ? "" : " FAILED");
    return status == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = ".";
    bool office = true;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "quick")
            office = false;
        else if (arg == "small" || arg == "large" || arg == "parse" || arg == "print" || arg == "sheets")
            only.push_back(arg);
        else if (arg[0] != '-')
            folder = arg;
    }
    // The office suite takes its profile as a file URL, which must hold an absolute path
    // (a relative one leaves it waiting forever).
    folder = std::filesystem::absolute(folder).lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    auto wanted = [&only](const char* phase) {
        return only.empty() || std::find(only.begin(), only.end(), phase) != only.end();
    };
    const std::string small = folder + "/table-1000x26.xml";
    const std::string large = folder + "/sheet-65536x15.xml";
    const std::string text = folder + "/text-48mb.xml";
    const std::string manySheets = folder + "/sheets-1100.xml";
    int failures = 0;
    if (wanted("sheets")) {
        // The reference: the same book with its sheets empty (what the sheets alone cost).
        failures += InChild([&] { return ManySheets(1100, false, folder + "/sheets-1100-empty.xml"); });
        failures += InChild([&] { return ManySheets(1100, true, manySheets); });
    }
    if (wanted("small"))
        failures += InChild([&] { return GridRoundTrip(26, 1000, 5, small); });
    if (wanted("large"))
        failures += InChild([&] { return GridRoundTrip(15, 65536, 1, large); });
    if (only.empty() || ((wanted("parse") || wanted("print")) && access(text.c_str(), R_OK) != 0))
        failures += InChild([&] { return MakeLargeText(text); });
    if (wanted("parse"))
        failures += InChild([&] { return ParseLarge(text); });
    if (wanted("print"))
        failures += InChild([&] { return PrintLarge(text); });
    if (office && only.empty()) {
        failures += Office(folder, small, "the 1,000 x 26 table");
        failures += Office(folder, large, "the 65,536 x 15 sheet");
        failures += Office(folder, text, "the 48 MB text");
        failures += Office(folder, manySheets, "the book of 1,100 one-cell sheets");
    }
    return failures == 0 ? 0 : 1;
}
