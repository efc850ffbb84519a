#pragma once
// Everything the window layer keeps per thread: the message queue (which other threads post
// into), timers, focus, activation, capture, the caret, key state as of the current message,
// and the framework's hooks. Internal to platform/window.
#include "platform/window/WinUser.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace window {

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    std::uint64_t due = 0;
    TIMERPROC proc = nullptr;
};

struct Caret {
    HWND hwnd = nullptr;
    int width = 0;
    int height = 0;
    POINT pos;
    int hideCount = 1;  // a new caret is hidden until ShowCaret
    bool drawn = false; // currently inverted on the surface
    RECT drawnRect{};   // where, in the top-level surface
    HWND drawnTop = nullptr;
};

struct ClickMemory {
    HWND hwnd = nullptr;
    UINT button = 0;  // WM_xBUTTONDOWN of the last press
    POINT pt;
    std::uint64_t time = 0;
    std::optional<DWORD> stamp;  // the desktop's time of the press, when it gave one
    bool valid = false;
};

class ThreadState {
public:
    explicit ThreadState(DWORD id) : m_id(id) {}

    // The calling thread's state, made on first use.
    static std::shared_ptr<ThreadState> Current();
    static std::shared_ptr<ThreadState> ForThread(DWORD threadId);

    DWORD Id() const { return m_id; }
    bool IsCurrent() const;

    // Queue (any thread). Mouse moves replace a queued mouse move to the same window.
    void Post(const MSG& msg);
    void PostFront(const MSG& msg);
    void PostQuit(int code);
    // Takes the first queued message that passes the filter (hwnd filter matches the window
    // and its descendants). Messages for dead windows are dropped on the way.
    bool TakePosted(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove);
    bool TakeQuit(MSG& out, bool remove);
    bool HasPosted();
    // Blocks this thread until something is posted or timeoutMs passes (-1: no limit).
    void WaitForPost(int timeoutMs);

    // Timers (owning thread only).
    std::deque<Timer> timers;
    std::optional<MSG> TakeDueTimer(HWND filter, UINT minMsg, UINT maxMsg, bool remove);
    int MsUntilNextTimer() const;  // -1 when none
    UINT_PTR nextTimerId = 0x7FF0;

    // Focus, activation, capture.
    HWND focus = nullptr;
    HWND focusPending = nullptr;  // has the focus but has not yet been told (WM_SETFOCUS pending)
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND mouseOver = nullptr;  // window under the pointer, for WM_MOUSELEAVE

    Caret caret;
    UINT caretBlinkMs = 530;

    // Key state as of the message being handled (GetKeyState).
    std::array<BYTE, 256> keyState{};
    DWORD messageTime = 0;
    DWORD messagePos = 0;
    ClickMemory lastClick;
    // Alt or F10 went down with nothing else pressed since (the key, or 0); when that key comes
    // up again, menuKeyTap holds it for the key-up message being handled, which opens the menu bar.
    UINT menuKeyAlone = 0;
    UINT menuKeyTap = 0;

    window::CreateHook createHook;
    window::PreTranslateHook preTranslate;
    window::InputGate inputGate = nullptr;
    // How many typed keys and characters are being handled: what they send passes the gate.
    int typingDepth = 0;
    // Input the desktop reported while it was held (window::input::HoldInput), in order.
    int inputHolds = 0;
    std::vector<std::function<void()>> heldInput;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    // A queued keyboard message that follows the focus, addressed to the window that has it now.
    MSG FollowingFocus(const MSG& queued) const;

    DWORD m_id;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<MSG> m_queue;
    bool m_quit = false;
    int m_quitCode = 0;
};

} // namespace window
