// How long a dialog with 50 controls takes to open (create, initialise, lay out and paint
// once) and close. The aim is well under 20 ms.
#include "platform/backend/HeadlessBackend.h"
#include "platform/mfc/CDialog.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Builds 48 controls that cycle through the five classes by i % 5, in 6 columns 65 units apart and
// rows 28 apart, so i = 13 is a list box (kind 3, the only one 24 high) at (70, 61) with ID 1013.
// The OK and Cancel buttons bring the total to 50.
DialogTemplate FiftyControls()
{
    DialogTemplate dialog;
    dialog.cx = 400;
    dialog.cy = 260;
    dialog.title = "五十个控件";
    const char* classes[] = {"STATIC", "EDIT", "BUTTON", "LISTBOX", "COMBOBOX"};
    const DWORD styles[] = {SS_LEFT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, BS_AUTOCHECKBOX | WS_TABSTOP,
                            LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, CBS_DROPDOWNLIST | WS_TABSTOP};
    for (int i = 0; i < 48; ++i) {
        int kind = i % 5;
        short x = static_cast<short>(5 + (i % 6) * 65);
        short y = static_cast<short>(5 + (i / 6) * 28);
        dialog.items.push_back({WS_VISIBLE | styles[kind], 0, x, y, 60, static_cast<short>(kind == 3 ? 24 : 12), 1000 + i,
                                classes[kind], "控件 " + std::to_string(i)});
    }
    dialog.items.push_back({WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 280, 240, 50, 14, IDOK, "BUTTON", "确定"});
    dialog.items.push_back({WS_VISIBLE | WS_TABSTOP, 0, 340, 240, 50, 14, IDCANCEL, "BUTTON", "取消"});
    return dialog;
}

// The template is built once, outside the loop, so each iteration times only creating, showing,
// painting, draining the backend and destroying the dialog.
void OpenFiftyControlDialog(benchmark::State& state)
{
    headless::HeadlessBackend backend;
    const DialogTemplate dialog = FiftyControls();
    for (auto _ : state) {
        CDialog wnd;
        wnd.CreateIndirect(&dialog);
        wnd.ShowWindow(SW_SHOW);
        wnd.UpdateWindow();
        // Runs the backend until it is idle, so the work queued by showing and updating the dialog
        // is done inside the timed iteration.
        backend.RunUntilIdle();
        wnd.DestroyWindow();
    }
}
BENCHMARK(OpenFiftyControlDialog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
