// Timed driver for the mouse on a generated map of about 5,000 nodes in a 1280 x 800 view of the
// headless back end: a 200-move node drag (every move finds the drop target, lays the map out and
// paints it), a 200-move pan drag (every move scrolls and paints), and the whole map exported as
// PNG with the peak memory of the process during the export. Median and 95th percentile.
#include "controls/XMessageBox.h"
#include "BenchMap.h"
#include "mapdoc/CMapDocument.h"
#include "mapview/MapCanvas.h"
#include "tests/mapview/StandInShell.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kMoves = 200;

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The process's peak resident size in KiB, and a reset of it (Linux).
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void Report(const char* what, const Stats& s, const char* goal)
{
    std::printf("%-40s median %8.2f ms   p95 %8.2f ms   %s\n", what, s.median, s.p95, goal);
}

POINT ClientOf(MapCanvas& canvas, const CTreeNode* node)
{
    const HitRecord* r = canvas.Layout().RightHitMap.Find(node);
    if (!r)
        r = canvas.Layout().LeftHitMap.Find(node);
    if (!r)
        return POINT{-1, -1};
    return POINT{r->X + r->Width / 2 + canvas.Layout().ScrollOriginX,
                 r->Y + r->TextHeight / 2 + canvas.Layout().ScrollOriginY};
}

} // namespace

int main(int argc, char** argv)
{
    // "--export" times only the PNG export (for profiling); "--keep" leaves the PNG behind.
    bool exportOnly = false, keep = false;
    for (int i = 1; i < argc; ++i) {
        exportOnly = exportOnly || std::string(argv[i]) == "--export";
        keep = keep || std::string(argv[i]) == "--keep";
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    headless::HeadlessBackend backend;
    // A message box would wait for a click: its text is printed instead.
    xmsgbox::Script boxes;
    for (int i = 0; i < 8; ++i)
        boxes.Answer(IDOK);
    StandInShell shell;
    MapCanvas canvas(shell);
    BuildBenchMap(canvas.Document(), 24);
    HWND hwnd = canvas.Create(nullptr, RECT{0, 0, 1280, 800}, 0);
    canvas.Painter().BlinkingOn = false;
    canvas.Document().CommitChange(1);
    SetFocus(hwnd);
    backend.RunUntilIdle();
    std::printf("map of %zu nodes, view 1280x800, %d moves each\n", canvas.Document().NodeCount(), kMoves);

    if (!exportOnly) {
    // A node on screen is pressed and dragged up and down over its neighbours.
    const CTreeNode* dragged = nullptr;
    for (const HitRecord& r : canvas.Layout().RightHitMap.Records())
        if (!canvas.Document().IsRootNode(r.Node) && r.Node->Parent && r.Node->Parent->Parent) {
            dragged = r.Node;
            break;
        }
    if (!dragged) {
        std::printf("no node on screen\n");
        return 1;
    }
    const POINT from = ClientOf(canvas, dragged);
    backend.MouseMove(hwnd, from);
    backend.RunUntilIdle();
    backend.MouseDown(hwnd, from);
    backend.RunUntilIdle();
    std::vector<double> drag, dragCpu;
    for (int i = 0; i < kMoves; ++i) {
        const POINT p{from.x + 3 * (i % 20), from.y - 100 + (i % 40) * 5};
        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        backend.MouseMove(hwnd, p);
        backend.RunUntilIdle();
        drag.push_back(Ms(start));
        dragCpu.push_back(ThreadCpuMs() - cpuStart);
    }
    backend.MouseUp(hwnd, POINT{5, 5});  // released on empty canvas: nothing moves
    backend.RunUntilIdle();
    backend.AdvanceClock(1000);
    if (canvas.DragMode() != 0) {
        std::printf("the drag did not end\n");
        return 1;
    }
    Report("node drag, one move (layout + paint)", Summarise(drag), "goal: median <= 16 ms, p95 <= 25 ms");
    Report("  the same, CPU time", Summarise(dragCpu), "");

    // Panning from empty canvas near the top-left corner.
    const POINT panFrom{20, 20};
    backend.MouseMove(hwnd, panFrom);
    backend.RunUntilIdle();
    backend.MouseDown(hwnd, panFrom);
    backend.RunUntilIdle();
    std::vector<double> pan, panCpu;
    const POINT before = canvas.ScrollPosition();
    for (int i = 0; i < kMoves; ++i) {
        // Up and down by 40 pixels a move, so every frame scrolls.
        const POINT p{panFrom.x + (i % 2) * 7, panFrom.y + ((i / 10) % 2 ? -40 : 40) * (i % 10)};
        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        backend.MouseMove(hwnd, p);
        backend.RunUntilIdle();
        pan.push_back(Ms(start));
        panCpu.push_back(ThreadCpuMs() - cpuStart);
    }
    backend.MouseUp(hwnd, panFrom);
    backend.RunUntilIdle();
    const POINT after = canvas.ScrollPosition();
    Report("pan drag, one frame (scroll + paint)", Summarise(pan), "goal: <= 16 ms a frame");
    Report("  the same, CPU time", Summarise(panCpu), "");
    std::printf("  (scroll position moved from %ld,%ld to %ld,%ld)\n", static_cast<long>(before.x),
                static_cast<long>(before.y), static_cast<long>(after.x), static_cast<long>(after.y));
    }

    // The whole map as PNG, drawn in bands and compressed while drawn.
    std::vector<double> png, cpu, drawing;
    long peak = 0, base = 0;
    for (int i = 0; i < 3; ++i) {
        ResetPeak();
        base = ResidentKiB();
        const double cpuStart = ProcessCpuMs(), drawingStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        if (!canvas.SaveMapImage("drag-bench-map.png", 3)) {
            std::printf("the export failed: %s\n",
                        boxes.Log().empty() ? "" : codepage::GbkToUtf8(boxes.Log().back().text).c_str());
            return 1;
        }
        png.push_back(Ms(start));
        cpu.push_back(ProcessCpuMs() - cpuStart);
        drawing.push_back(ThreadCpuMs() - drawingStart);
        peak = std::max(peak, PeakKiB() - base);
    }
    Report("whole-map PNG export", Summarise(png), "goal: <= 1 s");
    std::printf("  CPU time: all threads %.0f ms, the drawing thread %.0f ms (medians); peak memory during the "
                "export +%.1f MiB above %.1f MiB resident\n",
                Summarise(cpu).median, Summarise(drawing).median, peak / 1024.0, base / 1024.0);
    if (!keep)
        std::remove("drag-bench-map.png");
    if (!exportOnly) {
        // For comparison: the whole picture in one piece, as BMP, GIF, JPEG, PDF, the clipboard and
        // printing still take it.
        ResetPeak();
        base = ResidentKiB();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<PaintBuffer> picture = canvas.RenderWholeMap();
        const double ms = Ms(start);
        std::printf("  the picture in one piece (%d x %d pixels): rendering alone %.0f ms, peak +%.1f MiB\n",
                    picture ? picture->Width() : 0, picture ? picture->Height() : 0, ms, (PeakKiB() - base) / 1024.0);
    }
    DestroyWindow(hwnd);
    backend.RunUntilIdle();
    return 0;
}
