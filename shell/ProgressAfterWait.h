#pragma once
// A wait the user did not ask to watch, such as a large map read from the library or from a file,
// laid out and drawn: its long steps run on a thread of their own (WorkerWait) while the windows
// are drawn, its short ones on the window thread. By the time the wait has lasted half a second a
// progress window tells of it, on the screen before the step that follows goes on, its bar moving
// on with the steps, until the wait ends (Close, or the object goes). A wait over before the
// window is due shows nothing.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>

class CProgressWnd;

namespace shell {

class WorkerWait;

class ProgressAfterWait {
public:
    // How long a wait goes untold: the window is made well before half a second has passed, so
    // that it is on the screen by then (a step's turns come every 50 ms, and on a busy machine
    // the window waits for a core and the desktop takes a while to show it: made at 400 ms, it
    // was seen at 530-550 ms beside two busy programs on two cores).
    static constexpr ULONGLONG kUntoldMs = 300;
    // The bar's range: steps say how far along it they end.
    static constexpr int kBarEnd = 100;

    // The wait starts now; `caption` and `text` (code page 936) are the window's when it shows.
    ProgressAfterWait(CString caption, CString text);
    // The wait started at `since` (GetTickCount64), e.g. when the user answered the dialog that
    // asked for the file read.
    ProgressAfterWait(CString caption, CString text, ULONGLONG since);
    ~ProgressAfterWait();
    ProgressAfterWait(const ProgressAfterWait&) = delete;
    ProgressAfterWait& operator=(const ProgressAfterWait&) = delete;

    // Runs `step` on a thread of its own (see WorkerWait; `heldFrame`'s windows are painted once
    // it is over), the bar creeping towards `endsAt` while it runs; an exception it threw is
    // thrown here. A wait already due to be told shows its window before the step starts.
    void RunApart(HWND heldFrame, const std::function<void(WorkerWait&)>& step, int endsAt);
    // For the window thread between steps: the window shows once the wait is due to be told, and
    // the bar stands at `at`; what changed is on the screen before this returns.
    void Reached(int at);
    // The wait is over: the window goes.
    void Close();
    // Whether the window is up.
    bool Shown() const;

private:
    // The window, made once the wait is due to be told; false while it is not (or cannot be made).
    bool ShowWhenDue();
    // Paints the window now and puts it on the screen, without handling anything else waiting.
    void PaintNow();

    const CString m_caption;
    const CString m_text;
    const ULONGLONG m_start;
    int m_at = 0;
    std::unique_ptr<CProgressWnd> m_window;
};

} // namespace shell
