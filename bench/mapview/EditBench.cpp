// Timed driver for keyboard editing on a generated map of about 5,000 nodes in a 1280 x 800 view
// of the headless back end: one Enter that inserts a node (the insert, layout and paint of the
// frame, then the commit: light form, undo snapshot and autosave file), the whole key press as
// the message loop runs it, and opening the in-place editor on a node. Then whole frames (layout,
// paint, copy) of maps of 5,000, 20,000 and 80,000 nodes. Median and 95th percentile of each.
#include "mapdoc/CMapDocument.h"
#include "mapview/CBasicEdit.h"
#include "BenchMap.h"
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
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 50;

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* what, const Stats& s, const char* goal)
{
    std::printf("%-44s median %8.2f ms   p95 %8.2f ms   %s\n", what, s.median, s.p95, goal);
}

} // namespace

int main(int argc, char** argv)
{
    // "--frames" times only the whole frames of the growing maps.
    const bool framesOnly = argc > 1 && std::string(argv[1]) == "--frames";
    // "--keys" repeats the key presses many times (for profiling).
    const bool keysOnly = argc > 1 && std::string(argv[1]) == "--keys";
    headless::HeadlessBackend backend;
    StandInShell shell;
    const std::string folder = "edit-bench-autosave";
    CreateDirectory(folder.c_str(), nullptr);
    if (!framesOnly) {
        MapCanvas canvas(shell);
        CTreeNode* anchor = BuildBenchMap(canvas.Document(), 24)[5]; // a leaf of the first branch
        canvas.Document().SetDataFolder(folder.c_str());
        HWND hwnd = canvas.Create(nullptr, RECT{0, 0, 1280, 800}, 0);
        canvas.Painter().BlinkingOn = false;
        canvas.Document().CommitChange(1);
        SetFocus(hwnd);
        backend.RunUntilIdle();
        std::printf("map of %zu nodes, view 1280x800, %d runs each\n", canvas.Document().NodeCount(), kRuns);

        std::vector<double> frame, commit, key, editor;
        for (int i = 0; i < kRuns + 1; ++i) {
            canvas.SelectNode(anchor);
            auto start = std::chrono::steady_clock::now();
            canvas.InsertNode(1);
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
            const double f = Ms(start);
            start = std::chrono::steady_clock::now();
            canvas.CommitChange();
            const double c = Ms(start);
            canvas.Document().DeleteBranch(canvas.Document().SelectedNode, false);
            if (i) {  // the first run warms the caches
                frame.push_back(f);
                commit.push_back(c);
            }
        }
        for (int i = 0; i < (keysOnly ? 20 : 1) * kRuns + 1; ++i) {
            canvas.SelectNode(anchor);
            backend.RunUntilIdle();
            const auto start = std::chrono::steady_clock::now();
            backend.PressKey(VK_RETURN);
            backend.RunUntilIdle();
            const double k = Ms(start);
            canvas.Document().DeleteBranch(canvas.Document().SelectedNode, false);
            if (i)
                key.push_back(k);
        }
        canvas.SelectNode(anchor);
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        for (int i = 0; i < kRuns + 1; ++i) {
            const auto start = std::chrono::steady_clock::now();
            canvas.EditSelection();
            const double e = Ms(start);
            if (!canvas.Editor()) {
                std::printf("the editor did not open\n");
                return 1;
            }
            canvas.EndEdit(false);
            backend.RunUntilIdle();
            if (i)
                editor.push_back(e);
        }
        std::vector<double> withCommit(frame.size());
        for (size_t i = 0; i < frame.size(); ++i)
            withCommit[i] = frame[i] + commit[i];
        Report("Enter: insert, layout and paint (the frame)", Summarise(frame), "(goal 16 ms)");
        Report("Enter: commit alone", Summarise(commit), "");
        Report("Enter: frame and commit", Summarise(withCommit), "(goal 50 ms)");
        Report("Enter pressed through the message loop", Summarise(key), "(goal 50 ms)");
        Report("opening the editor on a node", Summarise(editor), "(goal 5 ms)");
        DestroyWindow(hwnd);
        backend.RunUntilIdle();
    }
    // Whole frames of growing maps: the frame should not grow with the nodes that are not drawn.
    for (int leaves : framesOnly ? std::vector<int>{398} : std::vector<int>{24, 98, 398}) {
        MapCanvas canvas(shell);
        BuildBenchMap(canvas.Document(), leaves);
        HWND hwnd = canvas.Create(nullptr, RECT{0, 0, 1280, 800}, 0);
        canvas.Painter().BlinkingOn = false;
        backend.RunUntilIdle();
        std::vector<double> ms, cpu, edited, editedCpu;
        for (int i = 0; i < (framesOnly ? 101 : 21); ++i) {
            const double c = ThreadCpuMs();
            const auto start = std::chrono::steady_clock::now();
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
            if (i) {
                ms.push_back(Ms(start));
                cpu.push_back(ThreadCpuMs() - c);
            }
        }
        // A frame after one title changed as the property bar sets it: the layout measures that
        // title only, and places its branch again.
        CTreeNode* first = canvas.Document().RightRoot->FirstChild;
        canvas.SelectNode(first);
        UpdateWindow(hwnd);
        for (int i = 0; i < (framesOnly ? 101 : 21); ++i) {
            const double c = ThreadCpuMs();
            const auto start = std::chrono::steady_clock::now();
            canvas.SetSelectedNodeText(first->Title.Text + "x");
            UpdateWindow(hwnd);
            if (i) {
                edited.push_back(Ms(start));
                editedCpu.push_back(ThreadCpuMs() - c);
            }
        }
        char what[96];
        std::snprintf(what, sizeof what, "frame of the %zu-node map", canvas.Document().NodeCount());
        Report(what, Summarise(ms), "(goal 16 ms)");
        Report("  the same, CPU time", Summarise(cpu), "");
        Report("  after a title changed", Summarise(edited), "(goal 16 ms)");
        Report("  after a title changed, CPU time", Summarise(editedCpu), "");
        DestroyWindow(hwnd);
        backend.RunUntilIdle();
    }
    return 0;
}
