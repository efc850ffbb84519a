// Timed driver of opening a large map in the running program, on the headless back end in a
// scratch folder, each figure beside its reference measured in the same run:
//  - the reference: the map's text read into a new map view of 1280 x 800 and its first frame,
//    as the map view's benchmark of large maps times them (no main frame, no bars, no store);
//  - opening the map stored in the library: Enter on its row in the library tree, until the
//    program is idle again with everything drawn (reading the row, the new tab, the read, the
//    bars and panes that follow a new map, and every window's drawing);
//  - importing the same map from a FreeMind file into a new map tab: the import command with
//    the file dialog answered at once, until the program is idle with everything drawn.
// Goal: both within 1.2 times the reference. The three are taken in turn, a round at a time,
// so that each finds the process's memory as the others do; medians of the rounds are given
// as wall time and as the CPU time of all the process's threads (on a machine that others
// share, the CPU time shows the work apart from the waiting for a core), with the load average
// before and after.
// Arguments: "--nodes=N" for a map of about N nodes (100,000 by default), "--rounds=N" (5).
// Arguments meant for other benchmark programs are ignored.
#include "BenchArguments.h"
#include "ShellBenchSupport.h"
#include "bench/mapview/BenchMap.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapview/MapCanvas.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/shell/FileDialogs.h"
#include "shell/CBRELLIXApp.h"
#include "shell/CMainFrame.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CTextDataBase.h"
#include "sidebars/CTreeCtrlDrag.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreMessageBox.h"
#include "tests/mapview/StandInShell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using shellbench::Argument;
using shellbench::LoadAverage;

constexpr int kMapId = 500;

using Clock = std::chrono::steady_clock;

// Wall and all threads' CPU milliseconds of one call.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <class Work> Timing Measure(Work work)
{
    const double cpu = ProcessCpuMs();
    const auto begin = Clock::now();
    work();
    return Timing{std::chrono::duration<double, std::milli>(Clock::now() - begin).count(), ProcessCpuMs() - cpu};
}

struct Series {
    std::vector<double> wall;
    std::vector<double> cpu;
    void Add(const Timing& t)
    {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    double Wall() const { return Summarise(wall).median; }
    double Cpu() const { return Summarise(cpu).median; }
};

// Stops the benchmark with `what` went wrong.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "open_map_bench: %s\n", what);
    std::exit(1);
}

// The program started on the headless back end, shown and idle.
void Start(headless::HeadlessBackend& backend, CBRELLIXApp& app)
{
    app.m_commandLine = "brellix";
    if (!app.InitInstance())
        Fail("start-up failed");
    backend.RunUntilIdle();
}

void Quit(headless::HeadlessBackend& backend, CBRELLIXApp& app)
{
    app.m_pMainWnd->DestroyWindow();
    backend.RunUntilIdle();
    app.ExitInstance();
}

// The map text read into a new view of 1280 x 800 and its first frame, as the map view's
// benchmark of large maps times it.
Timing Reference(headless::HeadlessBackend& backend, const CString& text)
{
    StandInShell shell;
    MapCanvas canvas(shell);
    HWND hwnd = nullptr;
    const Timing t = Measure([&] {
        canvas.Document().LoadMapXmlText(text);
        hwnd = canvas.Create(nullptr, RECT{0, 0, 1280, 800}, 0);
        canvas.Painter().BlinkingOn = false;
        UpdateWindow(hwnd);
    });
    DestroyWindow(hwnd);
    backend.RunUntilIdle();
    return t;
}

// The nodes of the map in the current tab, which is then closed without the question to save.
size_t CloseActiveMap(headless::HeadlessBackend& backend, CMainFrame& frame, const char* failure)
{
    MapChildFrame* map = frame.ActiveMapFrame();
    if (!map)
        Fail(failure);
    const size_t nodes = map->Document().NodeCount();
    map->Document().Modified = 0;
    map->DestroyWindow();
    backend.RunUntilIdle();
    return nodes;
}

// Enter on the map's row in the library tree, until the program is idle again.
Timing OpenFromLibrary(headless::HeadlessBackend& backend, CMainFrame& frame, size_t& nodes)
{
    CTextDataBase* library = frame.DockedBars()->Library();
    CTreeCtrlDrag& tree = library->Tree();
    tree.SelectItem(library->FindItemBySid(kMapId));
    tree.SetFocus();
    backend.RunUntilIdle();
    const Timing t = Measure([&] {
        backend.PressKey(VK_RETURN);
        backend.RunUntilIdle();
    });
    nodes = CloseActiveMap(backend, frame, "the map did not open from the library");
    return t;
}

// A new map tab, then the FreeMind import with the file dialog answered at once.
Timing ImportFreeMind(headless::HeadlessBackend& backend, CMainFrame& frame, const std::string& path,
                      size_t& nodes)
{
    frame.PostMessage(WM_COMMAND, MAKEWPARAM(shell::ID_FILE_NEW, 0), 0);
    backend.RunUntilIdle();
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {path};
    shell::ScriptFileDialog(answer);
    const Timing t = Measure([&] {
        frame.PostMessage(WM_COMMAND, MAKEWPARAM(shell::ID_MAP_IMPORT_MM, 0), 0);
        backend.RunUntilIdle();
    });
    nodes = CloseActiveMap(backend, frame, "no map tab for the import");
    return t;
}

void Report(const char* what, const Series& series, const Series& reference, const char* goal)
{
    std::printf("  %-44s wall %7.1f ms (%.2fx)   CPU %7.1f ms (%.2fx)%s\n", what, series.Wall(),
                series.Wall() / reference.Wall(), series.Cpu(), series.Cpu() / reference.Cpu(), goal);
}

void Run(int leaves, int rounds)
{
    CString text;
    {
        CMapDocument source;
        BuildBenchMap(source, leaves);
        text = source.ExportMapXml();
        if (!FreeMindFormat(source).ExportFreeMind("big.mm"))
            Fail("the FreeMind file could not be written");
    }
    {
        // A first start makes the store; the map's row goes in before the start that is timed.
        headless::HeadlessBackend backend;
        CBRELLIXApp app;
        Start(backend, app);
        Quit(backend, app);
    }
    {
        Database db(store::kStoreFileName);
        Query q(db);
        q.execute("delete from sinfo where sid = ?", {kMapId});
        q.execute("insert into sinfo(sid, spid, sname, sxml, stree, slist) values (?, 1, ?, ?, 9, 0)",
                  {kMapId, Gbk("大图"), text});
    }
    const std::string mm = std::filesystem::absolute("big.mm").string();

    headless::HeadlessBackend backend;
    backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    CBRELLIXApp app;
    Start(backend, app);
    CMainFrame& frame = *app.MainFrame();
    const std::string loadBefore = LoadAverage();
    Series reference, opened, imported;
    size_t openedNodes = 0, importedNodes = 0;
    for (int round = 0; round < rounds; ++round) {
        reference.Add(Reference(backend, text));
        opened.Add(OpenFromLibrary(backend, frame, openedNodes));
        imported.Add(ImportFreeMind(backend, frame, mm, importedNodes));
    }
    std::printf("map of %zu nodes (%d KB of map text, %ju KB of FreeMind file), medians of %d rounds, "
                "load average %s before, %s after\n",
                openedNodes, text.GetLength() / 1024, static_cast<std::uintmax_t>(std::filesystem::file_size(mm) / 1024),
                rounds, loadBefore.c_str(), LoadAverage().c_str());
    std::printf("  %-44s wall %7.1f ms          CPU %7.1f ms\n", "reference: load and first frame in a view",
                reference.Wall(), reference.Cpu());
    Report("open from the library tree, all drawn", opened, reference, "  (goal <= 1.2x)");
    char importLine[96];
    std::snprintf(importLine, sizeof importLine, "import a FreeMind file (%zu nodes), all drawn", importedNodes);
    Report(importLine, imported, reference, "  (goal <= 1.2x)");
    Quit(backend, app);
}

} // namespace

int main(int argc, char** argv)
{
    const auto folder = shellbench::EnterScratchFolder("open-map-bench");
    controls::RegisterClasses();
    shellbench::FirstButton boxes;
    store::InstallMessageBox(&boxes);
    // Two sides of 10 branches of 10 children, the leaves spread evenly below them.
    const int nodes = std::max(1000, Argument(argc, argv, "--nodes", 100000));
    const int leaves = std::max(1, (nodes - 222) / 200);
    Run(leaves, std::max(1, Argument(argc, argv, "--rounds", 5)));
    store::InstallMessageBox(nullptr);
    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder);
    return 0;
}
