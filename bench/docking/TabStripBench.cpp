// How long the main frame's tab strip takes to take 200 tabs (inserted one by one, each insert
// laying the strip out again) and paint them once. The aim is 5 ms or less.
#include "docking/CCustomTabCtrl.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Times a custom tab strip on a headless back end: a parent window of a bare class, whose
// procedure hands every message to DefWindowProc, hosts a fresh 1280-pixel strip in each
// iteration. The labels are made once beforehand; each iteration then inserts and selects 200
// tabs, paints, and drains the queue, all inside the measured time.
LRESULT PlainParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Built before timing, so the measured time covers only the strip.
std::vector<std::string> Labels(int count)
{
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i)
        labels.push_back(codepage::Utf8ToGbk(" 导图 " + std::to_string(i) + " 工作计划 "));
    return labels;
}

void InsertLayOutAndPaint200Tabs(benchmark::State& state)
{
    headless::HeadlessBackend backend;
    controls::RegisterClasses();
    WNDCLASS wc;
    wc.lpfnWndProc = &PlainParent;
    wc.lpszClassName = "DockingBenchParent";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, "DockingBenchParent", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    const std::vector<std::string> labels = Labels(200);
    for (auto _ : state) {
        // Each iteration starts from an empty strip, and its teardown at the end of the loop body
        // is timed too.
        CCustomTabCtrl strip;
        strip.Create(WS_CHILD | WS_VISIBLE | 0x708, CRect(0, 0, 1280, 22), CWnd::FromHandle(parent), 100);
        strip.SetItemTooltipText(TabHitPrev, "prev");
        strip.SetItemTooltipText(TabHitNext, "next");
        for (int i = 0; i < 200; ++i) {
            strip.InsertItem(i, labels[static_cast<std::size_t>(i)].c_str(), static_cast<DWORD_PTR>(i));
            // Each tab is selected as soon as it is inserted, so the selection always moves to the
            // newest tab.
            strip.SetCurSel(i);
        }
        strip.UpdateWindow();
        // Pending messages are handled before the iteration ends, so their cost is counted.
        backend.RunUntilIdle();
        // Reading a value from the laid-out strip keeps the work from being optimized away.
        benchmark::DoNotOptimize(strip.GetFirstVisible());
    }
    // The parent outlives every strip and is destroyed once after all iterations.
    DestroyWindow(parent);
}
BENCHMARK(InsertLayOutAndPaint200Tabs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
