// Timed driver for large maps in a 1280 x 800 view of the headless back end, run on maps of about
// 5,000, 100,000, 200,000 and 500,000 nodes (two sides, ten branches of ten children each, the
// leaves spread evenly below them, a memo on every twentieth leaf):
// - opening: the map's text read into a new view (load) and its first frame, goal 0.5 s together
//   at 100,000 nodes, and what the first frame leaves to do before the picture stands;
// - whole frames (layout, paint, copy) while the view stands still, while it scrolls down and
//   back a page at a time, and after a single edit (a title made longer, then shorter, as the
//   property bar sets it), goal 16 ms median and 95th percentile.
// - a title typed into a node's editor and Return pressed, with the program's commit (undo step and
//   autosave file), until the frame stands (goal 50 ms at 100,000 nodes, 100 ms at 500,000), a key
//   typed right after it, the wait a change right after it has (until the commit has read the map)
//   and then the wait until the step is in the history (a commit that follows waits for it after
//   its frame); beside them, the same edit with the commit made whole before the frame as the
//   reference. Then two such edits one right after the other: how long a key typed after the
//   second one waits (the second commit must not wait for the first step to be made). Beside
//   them, the commit's read of the map alone (what a change right after waits for), the map's
//   text printed on this thread as the commit's printer prints it, into memory kept from the text
//   before, until the map has been read whole: its wall time and the CPU time of all the threads
//   that print.
// Each figure is given as wall time, as this thread's CPU time (on a busy machine the CPU time
// shows the work apart from the waiting for a core) and as the CPU time of all the process's
// threads (painting shares large batches of shapes out among threads). "--big" runs the map of
// 100,000 nodes, "--huge" those of 200,000 and 500,000 (both may be given).
// For comparing builds and profiling: BENCH_FRAMES_DIR=folder writes every scrolled frame of the
// large map there as PNG (after its timing), to be compared file by file with another build's;
// BENCH_SCROLL_ROUNDS=n scrolls down and back n times instead of once (the figures cover all);
// BENCH_OPEN_ONLY=1 stops after the first frame (to profile the opening alone);
// BENCH_WARM=1 first reads the map into a view that is let go again, and gives that load's
// figures too: the timed load then finds memory the process has used before, and the
// difference between the two is what taking fresh memory from the system costs;
// BENCH_FRAME_TIMES=1 prints each scrolled frame's figures (to find which frames are slow);
// BENCH_PERF_CONTROL=fifo writes "enable" to that fifo before each timed load and "disable" after
// its first frame, for `perf record -D -1 --control fifo:fifo` to sample the opening alone.
#include "mapdoc/CMapDocument.h"
#include "BenchMap.h"
#include "mapview/CAggWrapper.h"
#include "mapview/MapCanvas.h"
#include "tests/mapview/StandInShell.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 101;

// Wall, this thread's CPU and all threads' CPU milliseconds of one call.
struct Timing {
    double wall = 0;
    double cpu = 0;
    double all = 0;
};

template <class Work> Timing Measure(Work work)
{
    const double c = ThreadCpuMs(), p = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    return Timing{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                  ThreadCpuMs() - c, ProcessCpuMs() - p};
}

void Report(const char* what, const std::vector<Timing>& runs, const char* goal)
{
    std::vector<double> wall, cpu, all;
    for (const Timing& t : runs)
        wall.push_back(t.wall), cpu.push_back(t.cpu), all.push_back(t.all);
    const Stats w = Summarise(wall), c = Summarise(cpu), a = Summarise(all);
    std::printf("  %-26s wall median %6.2f p95 %6.2f   CPU median %6.2f p95 %6.2f   all threads median %6.2f p95 "
                "%6.2f ms %s\n",
                what, w.median, w.p95, c.median, c.p95, a.median, a.p95, goal);
}

void Frame(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

// The environment's number under `name`, or `fallback`.
int Setting(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// Tells a profiler listening on BENCH_PERF_CONTROL's fifo to start or stop sampling.
void Profile(const char* command)
{
    if (const char* fifo = std::getenv("BENCH_PERF_CONTROL"))
        std::ofstream(fifo) << command << '\n' << std::flush;
}

// The map's light text printed as a commit's printer prints it, again and again with the same
// piece buffers and sharing the pieces of the text before, each timed from its start until the
// map has been read whole (the first is left out: it takes that memory's pages).
std::vector<Timing> ReadsOfTheMap(const CMapDocument& doc)
{
    ChunkedText text;
    std::vector<std::string> pieceRoom;
    std::vector<Timing> reads;
    for (int i = 0; i < kRuns / 4 + 1; ++i) {
        Timing read;
        const double c = ThreadCpuMs(), p = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        text = doc.WriteSnapshotPieces(text, &pieceRoom, [&] {
            read = Timing{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                          ThreadCpuMs() - c, ProcessCpuMs() - p};
        });
        if (i)
            reads.push_back(read);
    }
    return reads;
}

void Run(headless::HeadlessBackend& backend, int leaves, bool big)
{
    CString text;
    {
        CMapDocument source;
        BuildBenchMap(source, leaves);
        text = source.ExportMapXml();
    }
    if (Setting("BENCH_WARM", 0)) {
        StandInShell firstShell;
        MapCanvas first(firstShell);
        const Timing t = Measure([&] { first.Document().LoadMapXmlText(text); });
        std::printf("  %-26s wall %7.1f   CPU %7.1f   all threads %7.1f ms\n", "load into fresh memory", t.wall,
                    t.cpu, t.all);
    }
    StandInShell shell;
    MapCanvas canvas(shell);
    Profile("enable");
    const Timing load = Measure([&] { canvas.Document().LoadMapXmlText(text); });
    HWND hwnd = nullptr;
    const Timing first = Measure([&] {
        hwnd = canvas.Create(nullptr, RECT{0, 0, 1280, 800}, 0);
        canvas.Painter().BlinkingOn = false;
        UpdateWindow(hwnd);
    });
    Profile("disable");
    // What the first frame leaves to do (a frame drawn for a client area its scroll bars then
    // narrowed is drawn again) before the picture stands.
    const Timing settle = Measure([&] { backend.RunUntilIdle(); });
    std::printf("map of %zu nodes (%d KB of map text), view 1280x800, %d frames each\n",
                canvas.Document().NodeCount(), text.GetLength() / 1024, kRuns - 1);
    std::printf("  %-26s wall %7.1f   CPU %7.1f   all threads %7.1f ms\n", "load", load.wall, load.cpu, load.all);
    std::printf("  %-26s wall %7.1f   CPU %7.1f   all threads %7.1f ms\n", "first frame", first.wall, first.cpu,
                first.all);
    std::printf("  %-26s wall %7.1f   CPU %7.1f   all threads %7.1f ms\n", "  then until it stands", settle.wall,
                settle.cpu, settle.all);
    std::printf("  %-26s wall %7.1f   CPU %7.1f   all threads %7.1f ms (goal 500 ms)\n", "load and first frame",
                load.wall + first.wall, load.cpu + first.cpu, load.all + first.all);
    if (Setting("BENCH_OPEN_ONLY", 0)) {
        DestroyWindow(hwnd);
        backend.RunUntilIdle();
        return;
    }

    std::vector<Timing> still, scrolled, edited;
    for (int i = 0; i < kRuns; ++i) {
        const Timing t = Measure([&] { Frame(hwnd); });
        if (i)
            still.push_back(t);
    }
    // Down a page at a time for half the frames, then back up: each frame shows other nodes.
    const char* framesDir = big ? std::getenv("BENCH_FRAMES_DIR") : nullptr;
    const int rounds = std::max(1, Setting("BENCH_SCROLL_ROUNDS", 1));
    const bool frameTimes = Setting("BENCH_FRAME_TIMES", 0) != 0;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < kRuns; ++i) {
            const UINT code = i < kRuns / 2 ? SB_PAGEDOWN : SB_PAGEUP;
            const Timing t = Measure([&] {
                canvas.OnScroll(SB_VERT, code, 0);
                UpdateWindow(hwnd);
            });
            if (i)
                scrolled.push_back(t);
            if (frameTimes)
                std::printf("  scrolled frame %d: wall %.2f CPU %.2f all threads %.2f ms\n", i, t.wall, t.cpu, t.all);
            if (framesDir && round == 0)
                headless::SaveWindowPng(hwnd, std::string(framesDir) + "/scroll-" + std::to_string(i) + ".png");
        }
    // One title on screen made longer and shorter in turn, set as the property bar sets it.
    CTreeNode* node = canvas.Document().RightRoot->FirstChild->FirstChild;
    const CString title = node->Title.Text;
    canvas.SelectNode(node);
    UpdateWindow(hwnd);
    for (int i = 0; i < kRuns; ++i) {
        const Timing t = Measure([&] {
            canvas.SetSelectedNodeText(i % 2 ? title : title + Gbk(" 更长的标题"));
            UpdateWindow(hwnd);
        });
        if (i)
            edited.push_back(t);
    }
    // The same edits followed by a frame that lays out the whole map (as after any change the
    // document was not told node by node): the reference the edit's frame is measured against.
    std::vector<Timing> wholeLayout;
    for (int i = 0; i < kRuns; ++i) {
        const Timing t = Measure([&] {
            canvas.SetSelectedNodeText(i % 2 ? title : title + Gbk(" 更长的标题"));
            canvas.Invalidate();
            UpdateWindow(hwnd);
        });
        if (i)
            wholeLayout.push_back(t);
    }
    // A title typed into the node's editor and Return pressed, through the message loop until it
    // stands, with the commit the program makes (its undo step and autosave file). Then, right
    // after it, a typed key (it opens the editor again) and the wait that a key that changes the
    // map would have for the commit. The reference: the same edit with the commit made whole
    // before the frame, as every commit was made before.
    canvas.Document().SetDataFolder("bigmap-bench-autosave");
    CreateDirectory("bigmap-bench-autosave", nullptr);
    SetFocus(hwnd);
    backend.RunUntilIdle();
    std::vector<Timing> typedReturn, typedAfter, changeAfter, stepInHistory, wholeCommit;
    constexpr int kEdits = 21;
    for (int i = 0; i < kEdits; ++i) {
        canvas.SelectNode(node);
        backend.TypeText(i % 2 ? "b" : "a");
        backend.RunUntilIdle();
        const Timing t = Measure([&] {
            backend.PressKey(VK_RETURN);
            backend.RunUntilIdle();
        });
        const Timing typed = Measure([&] {
            backend.TypeText("c");
            backend.RunUntilIdle();
        });
        const Timing change = Measure([&] { CMapDocument::FinishMapReads(); });
        const Timing stepAfter = Measure([&] { canvas.Document().SettleCommit(); });
        backend.PressKey(VK_ESCAPE);
        backend.RunUntilIdle();
        if (!i)
            continue;
        typedReturn.push_back(t);
        typedAfter.push_back(typed);
        changeAfter.push_back(change);
        stepInHistory.push_back(stepAfter);
    }
    // Two changes one right after the other, as quick typing makes them: a title's Return, the
    // editor opened again at once and, as soon as the first commit has read the map, the second
    // Return; timed from the second Return until a key typed right after it is taken (the second
    // commit must not hold the window for the first step's making), then until both steps are kept.
    std::vector<Timing> secondChange, bothKept;
    for (int i = 0; i < kEdits; ++i) {
        canvas.SelectNode(node);
        backend.TypeText(i % 2 ? "b" : "a");
        backend.RunUntilIdle();
        backend.PressKey(VK_RETURN);
        backend.RunUntilIdle();
        backend.TypeText("d");
        backend.RunUntilIdle();
        CMapDocument::FinishMapReads();
        const Timing t = Measure([&] {
            backend.PressKey(VK_RETURN);
            backend.RunUntilIdle();
            backend.TypeText("c");
            backend.RunUntilIdle();
        });
        const Timing kept = Measure([&] { canvas.Document().SettleCommit(); });
        backend.PressKey(VK_ESCAPE);
        backend.RunUntilIdle();
        if (!i)
            continue;
        secondChange.push_back(t);
        bothKept.push_back(kept);
    }
    for (int i = 0; i < kEdits; ++i) {
        const Timing t = Measure([&] {
            canvas.SetSelectedNodeText(i % 2 ? title : title + "a");
            canvas.Document().CommitChange(0);
            UpdateWindow(hwnd);
        });
        if (i)
            wholeCommit.push_back(t);
    }
    Report("frame, standing still", still, "(goal 16 ms)");
    Report("frame, scrolling a page", scrolled, "(goal 16 ms)");
    Report("frame after a title edit", edited, "(goal 16 ms)");
    Report("  the same, all laid out", wholeLayout, "(reference)");
    Report("title typed, Return, drawn", typedReturn, "(goal 50 ms; 100 ms at 500,000 nodes)");
    Report("  a key typed right after", typedAfter, "");
    Report("  a change right after waits", changeAfter, "");
    Report("  then the step is kept", stepInHistory, "");
    Report("a key after a second quick change waits", secondChange, "");
    Report("  then both steps are kept", bothKept, "");
    Report("  commit whole, then frame", wholeCommit, "(reference)");
    Report("the commit's read alone", ReadsOfTheMap(canvas.Document()), "");
    DestroyWindow(hwnd);
    backend.RunUntilIdle();
}

} // namespace

int main(int argc, char** argv)
{
    // Without arguments every map is run; "--big" and "--huge" may be given together.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto asked = [&](const char* name) { return args.empty() || std::find(args.begin(), args.end(), name) != args.end(); };
    // BENCH_BATCH_THREADS=n paints large batches on n threads (1: on the painting thread alone),
    // to compare the shared painting with the single-threaded one in one build.
    if (const char* threads = std::getenv("BENCH_BATCH_THREADS"))
        CAggWrapper::SetBatchThreads(std::atoi(threads));
    headless::HeadlessBackend backend;
    if (args.empty())
        Run(backend, 24, false);
    if (asked("--big"))
        Run(backend, 498, true);
    if (asked("--huge")) {
        Run(backend, 998, false);
        Run(backend, 2498, false);
    }
    return 0;
}
