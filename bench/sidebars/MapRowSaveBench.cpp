// The store write of a large map's save on its own, without the window or the texts' printing:
// the library pane's WriteMap of a generated map (500,000 nodes unless --nodes=N says), as the
// save after an import (the row and every node row new), after one node added mid-map, the second
// save after another such edit, and the first save after one edit in a program started afresh
// (nothing kept from an earlier save: the stored texts are read). Each step gives its wall time,
// the CPU time of the process in user and system mode, its page faults, the resident memory
// before it and the most the process held during it, and the most memory SQLite held. Meant for
// profiling this part of the save (perf record on this program) as much as for its figures.
#include "bench/shell/BenchArguments.h"
#include "bench/mapview/BenchMap.h"
#include "mapdoc/CMapDocument.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/StoreConnection.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMapId = 500;
using Clock = std::chrono::steady_clock;

double CpuMs(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double StatusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// Lets the peak resident set start again from what the process holds now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Measure(const char* what, const std::function<void()>& step)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double rss = StatusMb("VmRSS");
    ResetPeak();
    sqlite3_int64 current = 0;
    sqlite3_int64 highest = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 1);
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    const auto begin = Clock::now();
    step();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0);
    std::printf("[%ld.%06ld] ", static_cast<long>(at.tv_sec), at.tv_nsec / 1000);
    std::printf("%-44s wall %7.0f ms  user %6.0f  sys %6.0f ms  faults %7ld  rss %5.0f -> peak %5.0f -> %5.0f MB  "
                "sqlite peak %4.0f MB, after %4.0f MB\n",
                what, wall, CpuMs(after.ru_utime) - CpuMs(before.ru_utime),
                CpuMs(after.ru_stime) - CpuMs(before.ru_stime), after.ru_minflt - before.ru_minflt, rss,
                StatusMb("VmHWM"), StatusMb("VmRSS"), highest / 1048576.0, current / 1048576.0);
    std::fflush(stdout);
}

// The save of `texts`, which it takes over as the program's save does.
ItemSave SaveOf(MapSaveTexts& texts, const MapPropertiesRecord& properties, bool newItem)
{
    ItemSave save;
    save.id = kMapId;
    save.name = Gbk("大图");
    save.tag = std::move(texts.PlainText);
    save.xml = std::move(texts.FullXml);
    save.properties = &properties;
    save.nodeRows = &texts.Rows;
    save.newItem = newItem;
    return save;
}

} // namespace

int main(int argc, char** argv)
{
    const int nodes = shellbench::Argument(argc, argv, "--nodes", 500000);
    headless::HeadlessBackend backend;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "map-row-save-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    auto doc = std::make_unique<CMapDocument>();
    const std::vector<CTreeNode*> all = BuildBenchMap(*doc, std::max(1, (nodes - 220) / 200));
    MapPropertiesRecord properties;
    MapSaveTexts texts = doc->TakeSaveTexts();
    std::printf("%zu nodes, XML %.1f MB, plain text %.1f MB\n", doc->NodeCount(), static_cast<double>(texts.FullXml.size()) / 1048576.0,
                texts.PlainText.GetLength() / 1048576.0);
    // The program reaches its store through one kept connection, whose page cache and stamp carry
    // over from one save to the next.
    auto connection = std::make_unique<store::StoreConnection>(store::kStoreFileName);
    auto scope = std::make_unique<store::SharedConnectionScope>(*connection);
    auto pane = std::make_unique<CTextDataBase>();
    pane->OpenDatabase();
    int added = 0;
    auto edit = [&] {
        doc->AppendChild(all[all.size() / 2 + static_cast<size_t>(added) * 7], CString("added node"), 0x800080, true,
                         false);
        ++added;
        texts = doc->TakeSaveTexts();
    };
    // Each save takes the texts from their place, as the program's does.
    Measure("first save of a new map (insert)", [&] { pane->WriteMap(SaveOf(texts, properties, true)); });
    edit();
    Measure("save after one node added", [&] { pane->WriteMap(SaveOf(texts, properties, false)); });
    edit();
    Measure("second save after another node", [&] { pane->WriteMap(SaveOf(texts, properties, false)); });
    texts = doc->TakeSaveTexts();
    Measure("save unchanged", [&] { pane->WriteMap(SaveOf(texts, properties, false)); });
    pane->ReleaseSaveBuffers();
    pane.reset();
    scope.reset();
    connection = std::make_unique<store::StoreConnection>(store::kStoreFileName);
    scope = std::make_unique<store::SharedConnectionScope>(*connection);
    pane = std::make_unique<CTextDataBase>();
    pane->OpenDatabase();
    edit();
    Measure("first save of a fresh program after one node", [&] { pane->WriteMap(SaveOf(texts, properties, false)); });
    edit();
    Measure("its second save after another node", [&] { pane->WriteMap(SaveOf(texts, properties, false)); });
    pane.reset();
    scope.reset();
    pane.reset();
    scope.reset();
    return 0;
}
