#pragma once
// The headless back end: every top-level window is a memory surface, time is a virtual
// clock that tests move on, and input is scripted. Constructing it installs it as the
// window layer's host and as the clock; destroying it uninstalls both.
#include "platform/base/Clock.h"
#include "platform/gdi/Region.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowHost.h"
#include "platform/window/WindowInput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace headless {

// Modifier flags for scripted keys and clicks.
constexpr UINT kShift = 0x1;
constexpr UINT kControl = 0x2;
constexpr UINT kAlt = 0x4;

class HeadlessBackend : public window::Host, public ticks::Source {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // The virtual clock. Advancing it runs the message loop until idle.
    void AdvanceClock(std::uint64_t milliseconds);
    // Pins the calendar time ("now", ms since 1970 UTC) to the virtual clock: from here on it
    // moves only when the clock is advanced. Until then "now" is the system's.
    void SetWallClock(std::int64_t unixMs);

    // Dispatches queued messages (pre-translating and translating them as the standard loop
    // does), paints and fires due timers, until nothing is left or the bound is reached.
    // Returns the number of messages handled. A WM_QUIT stops it and is remembered.
    int RunUntilIdle(int bound = 100000);
    bool QuitSeen() const { return m_quitSeen; }
    int QuitCode() const { return m_quitCode; }

    // Scripted input. Points are client coordinates of the given window. Nothing is
    // dispatched until RunUntilIdle (or AdvanceClock) runs.
    void KeyDown(UINT virtualKey);
    void KeyUp(UINT virtualKey);
    void PressKey(UINT virtualKey, UINT modifiers = 0);  // modifiers down, key down and up, modifiers up
    void TypeText(const std::string& utf8);
    void MouseMove(HWND hwnd, POINT client);
    void MouseDown(HWND hwnd, POINT client, window::input::Button button = window::input::Button::Left);
    void MouseUp(HWND hwnd, POINT client, window::input::Button button = window::input::Button::Left);
    void Click(HWND hwnd, POINT client, window::input::Button button = window::input::Button::Left, UINT modifiers = 0);
    void Wheel(HWND hwnd, POINT client, int delta);
    void PointerLeaves(HWND hwnd);

    // Failure injection and settings.
    void FailClipboardOpen(bool fail) { m_failClipboard = fail; }
    void SetScreen(SIZE size, RECT workArea);
    // How many times the screen was told of changes so far; read from any thread.
    int PresentCount() const { return m_presents; }
    // What the desktop was told about a top-level window (255 and false when nothing).
    BYTE OpacityOf(HWND top) const;
    bool KeptAbove(HWND top) const;
    // Whether the desktop was told to offer its close box (true when never told otherwise).
    bool CloseBoxEnabled(HWND top) const;
    // The colour keyed out of a top-level window, if any.
    std::optional<COLORREF> ColorKeyOf(HWND top) const;
    // The window region the desktop was told (surface coordinates), if any.
    std::optional<gdi::Region> ShapeOf(HWND top) const;
    // The screen as the desktop would show it: the top-level windows it was told to show, from
    // the bottom up, each only inside its region and off its key colour and blended by its opacity, over
    // a plain desktop of kDesktopColour. ScreenPixel reads one pixel of it (COLORREF).
    static constexpr COLORREF kDesktopColour = 0x00A56E3A;
    COLORREF ScreenPixel(POINT screen) const;
    bool SaveScreenPng(const std::string& utf8Path, const RECT* screenPart = nullptr) const;
    // The cursor the desktop was last told to show (null when hidden or never set).
    HCURSOR ShownCursor() const { return m_cursor; }

    // ticks::Source
    std::uint64_t NowMs() override;
    void SleepMs(std::uint64_t milliseconds) override;
    std::int64_t WallMs() override;

    // window::Host
    void Present(HWND top, const RECT& part) override;
    void TopLevelKeepAbove(HWND top, bool above) override { m_above[top] = above; }
    void TopLevelBeginMove(HWND top, POINT screenPoint) override;
    void TopLevelOpacity(HWND top, BYTE alpha) override { m_opacity[top] = alpha; }
    void TopLevelCloseBox(HWND top, bool enabled) override { m_closeBox[top] = enabled; }
    bool TopLevelColorKey(HWND top, bool enabled, COLORREF key) override;
    void TopLevelShape(HWND top, const gdi::Region* shape) override;
    void TopLevelDestroyed(HWND top) override;
    void TopLevelShown(HWND top, bool visible) override;
    void CursorChanged(HCURSOR cursor) override { m_cursor = cursor; }
    bool CaretBlinks() override { return false; }
    RECT WorkArea() override { return m_workArea; }
    SIZE ScreenSize() override { return m_screen; }
    bool ClipboardOpen() override { return !m_failClipboard; }
    void Wait(int timeoutMs) override;
    void Wake() override;

private:
    // Where a window's client point lies in its top-level surface, and that top-level.
    HWND TopAndPoint(HWND hwnd, POINT client, POINT& inTop) const;
    void Modifiers(UINT modifiers, bool down);
    // The composed screen's pixels (0xAARRGGBB) over `area` (screen coordinates), row by row.
    std::vector<std::uint32_t> Compose(const RECT& area) const;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_now = 0;
    bool m_wallPinned = false;
    std::int64_t m_wallAtZero = 0;  // calendar time when the virtual clock read 0
    bool m_woken = false;
    bool m_closing = false;
    std::thread::id m_driver;
    bool m_failClipboard = false;
    bool m_quitSeen = false;
    int m_quitCode = 0;
    std::atomic<int> m_presents{0};
    std::map<HWND, BYTE> m_opacity;
    std::map<HWND, bool> m_above;
    std::map<HWND, bool> m_closeBox;
    std::map<HWND, COLORREF> m_colorKey;
    std::map<HWND, gdi::Region> m_shape;
    std::set<HWND> m_shown;
    HCURSOR m_cursor = nullptr;
    // A window the desktop moves with the pointer while the press it took lasts.
    struct Move {
        HWND top = nullptr;
        POINT pointer{};  // where the pointer was on the screen when the move began
        RECT start{};     // the window's rectangle then
    };
    Move m_move;
    SIZE m_screen{1280, 800};
    RECT m_workArea{0, 0, 1280, 770};
};

// Writes the pixels of a window (a child is cut out of its top-level surface) as PNG. A shaped
// or colour-keyed top-level shows what lies below through its holes, as on the screen.
bool SaveWindowPng(HWND hwnd, const std::string& utf8Path);

} // namespace headless
