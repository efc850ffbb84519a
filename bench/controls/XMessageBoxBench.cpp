// How long the program's message box with a 25-line message takes to be built, shown (laid out
// and painted once) and dismissed. The aim is at most 5 ms.
#include "controls/XMessageBox.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Menus.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void MessageBoxWith25Lines(benchmark::State& state)
{
    headless::HeadlessBackend backend;
    std::string text;
    for (int i = 1; i <= 25; ++i)
        text += Gbk("第").GetString() + std::to_string(i) + Gbk("行: 导图已经保存到数据库中, 请检查结果.").GetString() + "\n";
    MessageBoxParams params;
    params.SetCustomButtons(Gbk("是\n否\n取消").GetString());
    params.countdownSeconds = 5;
    params.textColor = RGB(255, 0, 0);
    params.backgroundColor = RGB(255, 255, 255);
    // The box is answered as soon as its loop runs: it has been created, shown and painted.
    modal::SetEnterHook([](HWND box) { PostMessage(box, WM_COMMAND, 24, 0); });
    for (auto _ : state) {
        UINT result = XMessageBox(nullptr, text.c_str(), Gbk("提示").GetString(), MB_ICONQUESTION, &params);
        benchmark::DoNotOptimize(result);
    }
    modal::SetEnterHook(nullptr);
}
BENCHMARK(MessageBoxWith25Lines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
