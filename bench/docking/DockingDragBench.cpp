// A live drag across the main frame, one mouse move per iteration, each move laying the frame
// out again and repainting it: the inside edge of a docked sizing bar (a 1280 x 800 frame with
// bars on the left, bottom and right, each holding a list), and the divider of a two-row
// splitter filling such a frame. The aim is a median of 8 ms a move or less.
#include "docking/CSizingControlBarG.h"
#include "docking/SplitterCtrl.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "platform/mfc/CFrameWnd.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

HWND FilledList(HWND parent, int lines, UINT id = 0)
{
    HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DefaultFont()), FALSE);
    for (int i = 0; i < lines; ++i) {
        const std::string text = "line " + std::to_string(i);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return list;
}

CFrameWnd* MakeFrame()
{
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 1280, 800});
    FilledList(frame->m_hWnd, 200, AFX_IDW_PANE_FIRST);
    return frame;
}

// One step of a drag that sweeps back and forth over `span` pixels.
int Sweep(int step, int span)
{
    const int phase = step % (2 * span);
    return phase < span ? phase : 2 * span - phase;
}

void SizingBarEdgeLiveDrag(benchmark::State& state)
{
    headless::HeadlessBackend backend;
    controls::RegisterClasses();
    CFrameWnd* frame = MakeFrame();
    frame->EnableDocking(CBRS_ALIGN_ANY);
    std::vector<std::unique_ptr<CSizingControlBarG>> bars;
    const UINT docks[] = {AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_RIGHT};
    for (int i = 0; i < 3; ++i) {
        bars.push_back(std::make_unique<CSizingControlBarG>());
        CSizingControlBarG& bar = *bars.back();
        bar.Create("bar", frame, 123 + static_cast<UINT>(i), 0x50002800);
        bar.SetSizingStyle(bar.SizingStyle() | SCBS_SIZECHILD);
        bar.EnableDocking(CBRS_ALIGN_ANY);
        FilledList(bar.m_hWnd, 100);
        frame->DockControlBar(&bar, docks[i]);
    }
    backend.RunUntilIdle();
    CSizingControlBarG& left = *bars.front();
    RECT w{};
    left.GetWindowRect(&w);
    POINT edge{w.right - 2, (w.top + w.bottom) / 2};
    ::ScreenToClient(left.m_hWnd, &edge);
    backend.MouseDown(left.m_hWnd, edge);
    backend.RunUntilIdle();
    int step = 0;
    const int presents = backend.PresentCount();
    int widths = 0;
    for (auto _ : state) {
        const int dx = 1 + Sweep(step++, 200);
        backend.MouseMove(left.m_hWnd, POINT{edge.x + dx, edge.y});
        backend.RunUntilIdle();
        frame->UpdateWindow();
        widths += left.m_szVert.cx;
    }
    // What each move did: the frame shown again, the bar as wide as the pointer says.
    state.counters["presents_per_move"] = benchmark::Counter(backend.PresentCount() - presents, benchmark::Counter::kAvgIterations);
    state.counters["mean_bar_width"] = benchmark::Counter(widths, benchmark::Counter::kAvgIterations);
    backend.MouseUp(left.m_hWnd, edge);
    backend.RunUntilIdle();
    frame->DestroyWindow();
    backend.RunUntilIdle();
}
BENCHMARK(SizingBarEdgeLiveDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void SplitterLiveDrag(benchmark::State& state)
{
    headless::HeadlessBackend backend;
    controls::RegisterClasses();
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 1280, 800});
    RECT client{};
    frame->GetClientRect(&client);
    SplitterCtrl splitter;
    splitter.Create(frame, WS_CHILD | WS_VISIBLE, client, AFX_IDW_PANE_FIRST);
    splitter.AddRow();
    splitter.AddRow();
    splitter.AddColumn();
    splitter.SetWindow(0, 0, FilledList(splitter.GetSafeHwnd(), 200));
    splitter.SetWindow(1, 0, FilledList(splitter.GetSafeHwnd(), 200));
    splitter.SetResizeMode(2);
    splitter.SetDragMode(1);
    splitter.Update();
    backend.RunUntilIdle();
    const CRect d = splitter.GetRowDividerRect(0);
    const POINT from{(d.left + d.right) / 2, (d.top + d.bottom) / 2};
    backend.MouseDown(splitter.GetSafeHwnd(), from);
    backend.RunUntilIdle();
    int step = 0;
    const int presents = backend.PresentCount();
    for (auto _ : state) {
        const int dy = Sweep(step++, 300) - 150;
        backend.MouseMove(splitter.GetSafeHwnd(), POINT{from.x, from.y + dy});
        backend.RunUntilIdle();
        frame->UpdateWindow();
    }
    state.counters["presents_per_move"] = benchmark::Counter(backend.PresentCount() - presents, benchmark::Counter::kAvgIterations);
    backend.MouseUp(splitter.GetSafeHwnd(), from);
    backend.RunUntilIdle();
    splitter.DestroyWindow();
    frame->DestroyWindow();
    backend.RunUntilIdle();
}
BENCHMARK(SplitterLiveDrag)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
