// Input from the back end: routing of mouse and keyboard input to windows, double clicks,
// mouse activation, leave tracking, committed text, and the key state queries.
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/window/Internals.h"
#include "platform/window/WindowInput.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using window::WindowPtr;
namespace detail = window::detail;

namespace window::input {
// TopLevelConfigured turns this on just before its SetWindowPos and off just after it.
void ApplyingDesktopChange(bool on);
}

namespace {

// Key state shared by the whole process, updated as input arrives from the back end. Each thread's
// keyState is different: it changes only when NoteRetrieved sees a message taken from the queue.
// Bit 0x80 means the key is down, and bit 0x01 flips on each fresh press.
std::array<BYTE, 256> g_asyncKeys{};
// The last pointer position in screen coordinates. Every mouse input and SetCursorPos set it, and
// key, character and leave messages use it as their pt.
POINT g_cursor{};

// An empty target has a null hwnd and HTNOWHERE, and callers drop the input when they get one.
struct PointerTarget {
    HWND hwnd = nullptr;
    LRESULT hit = HTNOWHERE;
};

// Back-end points are relative to the top-level window's rectangle. With rect.left 100 and
// rect.top 50, the point (10,20) becomes (110,70). For an unknown window the point comes back
// unchanged.
POINT ToScreen(HWND top, POINT point)
{
    WindowPtr w = detail::Find(top);
    if (!w)
        return point;
    return POINT{w->rect.left + point.x, w->rect.top + point.y};
}

// A live capture takes every pointer input and is reported as HTCLIENT without any WM_NCHITTEST.
// Without a capture, the deepest window under the point is hit-tested. A window whose top-level is
// disabled gets nothing.
PointerTarget TargetAt(HWND top, POINT screen)
{
    window::ThreadState& here = detail::Here();
    if (here.capture && detail::Find(here.capture))
        return {here.capture, HTCLIENT};
    WindowPtr t = detail::Find(top);
    if (!t)
        return {};
    HWND hit = detail::WindowAtInTop(top, screen);
    // A point in a hole of a shaped window, or on its key colour, belongs to what is below.
    if (!hit && rects::Contains(t->rect, screen))
        hit = WindowFromPoint(screen);
    WindowPtr hitTop = hit ? detail::Find(detail::TopLevelOf(hit)) : nullptr;
    if (!hitTop || (hitTop->style & WS_DISABLED))
        return {};
    LRESULT code = SendMessage(hit, WM_NCHITTEST, 0, PointToLParam(screen));
    return {hit, code};
}

LPARAM ClientPoint(HWND hwnd, POINT screen)
{
    POINT p = screen;
    ScreenToClient(hwnd, &p);
    return PointToLParam(p);
}

// The time and screen point are set here, and the message goes to the queue of the thread that
// owns the window. If the window no longer exists the input is dropped.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT screen)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return;
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = screen;
    w->thread->Post(msg);
}

// A press while the key is already down (an auto-repeat) does not flip the toggle bit again. Caps
// Lock goes from 0x00 to 0x81 when pressed, stays 0x81 on a repeat, and becomes 0x01 when
// released.
void PressAsync(UINT vk, bool down)
{
    BYTE& state = g_asyncKeys[vk & 0xff];
    if (down) {
        if (!(state & 0x80))
            state ^= 0x01;
        state |= 0x80;
    } else {
        state &= static_cast<BYTE>(~0x80);
    }
}

// mouseOver is cleared in every case. WM_MOUSELEAVE is posted only if the window asked for it
// through TrackMouseEvent, and the request is then used up.
void LeaveTracked(window::ThreadState& here)
{
    WindowPtr old = detail::Find(here.mouseOver);
    here.mouseOver = nullptr;
    if (old && old->trackLeave) {
        old->trackLeave = false;
        Post(old->hwnd, WM_MOUSELEAVE, 0, 0, g_cursor);
    }
}

// Each button's up message directly follows its down message. This relies on every non-client
// message lying the same distance below its client counterpart, so Left, up, non-client gives
// WM_LBUTTONUP minus that distance, which is WM_NCLBUTTONUP.
UINT ButtonMessage(window::input::Button button, bool down, bool nonClient)
{
    using window::input::Button;
    UINT base = 0;
    switch (button) {
    case Button::Left: base = WM_LBUTTONDOWN; break;
    case Button::Right: base = WM_RBUTTONDOWN; break;
    case Button::Middle: base = WM_MBUTTONDOWN; break;
    }
    UINT message = down ? base : base + 1;
    return nonClient ? message - (WM_LBUTTONDOWN - WM_NCLBUTTONDOWN) : message;
}

// The default branch covers Button::Middle.
UINT ButtonKey(window::input::Button button)
{
    using window::input::Button;
    switch (button) {
    case Button::Left: return VK_LBUTTON;
    case Button::Right: return VK_RBUTTON;
    default: return VK_MBUTTON;
    }
}

// A press is a double click when the class allows it and it follows the remembered press on the
// same window with the same button, within GetDoubleClickTime and within 2 pixels on each axis.
// Example: (100,100) and then (102,99) 300 ms later is a double click. Any other press becomes the
// remembered first press.
bool IsDoubleClick(window::ThreadState& here, HWND hwnd, UINT downMessage, POINT screen, bool classAllows,
                   std::optional<DWORD> stamp)
{
    std::uint64_t now = GetTickCount64();
    window::ClickMemory& last = here.lastClick;
    // Two stamped presses are apart by their stamps (which wrap after 49 days, as DWORDs do).
    const std::uint64_t apart = stamp && last.stamp ? static_cast<DWORD>(*stamp - *last.stamp) : now - last.time;
    bool dbl = classAllows && last.valid && last.hwnd == hwnd && last.button == downMessage &&
               apart <= GetDoubleClickTime() && std::abs(screen.x - last.pt.x) <= 2 &&
               std::abs(screen.y - last.pt.y) <= 2;
    if (dbl) {
        last.valid = false;  // a third press starts over
        return true;
    }
    last = window::ClickMemory{hwnd, downMessage, screen, now, stamp, true};
    return false;
}

} // namespace

namespace window::detail {

// Returns a reference to the byte, so callers can change the shared state directly. The key code
// is masked to 0..255.
BYTE& AsyncKey(UINT vk)
{
    return g_asyncKeys[vk & 0xff];
}

// Read when the message is posted, not when it is taken from the queue.
WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    if (g_asyncKeys[VK_LBUTTON] & 0x80)
        flags |= MK_LBUTTON;
    if (g_asyncKeys[VK_RBUTTON] & 0x80)
        flags |= MK_RBUTTON;
    if (g_asyncKeys[VK_MBUTTON] & 0x80)
        flags |= MK_MBUTTON;
    if (g_asyncKeys[VK_SHIFT] & 0x80)
        flags |= MK_SHIFT;
    if (g_asyncKeys[VK_CONTROL] & 0x80)
        flags |= MK_CONTROL;
    return flags;
}

} // namespace window::detail

namespace {

// True when `route` was kept for later, because input is held on this thread.
bool KeptForLater(std::function<void()> route)
{
    window::ThreadState& here = detail::Here();
    if (here.inputHolds == 0)
        return false;
    // The input's arguments were captured by value. HoldInput replays the kept inputs in the order
    // they arrived.
    here.heldInput.push_back(std::move(route));
    return true;
}

} // namespace

namespace window::input {

// Holds nest: each HoldInput(true) needs a matching HoldInput(false), and a release while nothing
// is held is ignored. Held input is replayed only by the release that brings the count back to
// zero.
void HoldInput(bool hold)
{
    ThreadState& here = detail::Here();
    if (hold) {
        ++here.inputHolds;
        return;
    }
    if (here.inputHolds == 0 || --here.inputHolds > 0)
        return;
    // Routed as it came; what routing one input does may hold input again, which keeps the rest.
    std::vector<std::function<void()>> kept = std::exchange(here.heldInput, {});
    for (size_t i = 0; i < kept.size(); ++i) {
        if (here.inputHolds > 0) {
            // The inputs not yet routed go in front of any input held during the replay, which
            // keeps the order of arrival.
            here.heldInput.insert(here.heldInput.begin(), std::make_move_iterator(kept.begin() + static_cast<long>(i)),
                                  std::make_move_iterator(kept.end()));
            return;
        }
        kept[i]();
    }
}

// A move with no target still updates g_cursor and leave tracking. WM_SETCURSOR is sent
// synchronously, but only when nothing has the capture. Hit codes of HTNOWHERE and below post no
// move at all.
void MouseMove(HWND top, POINT point)
{
    if (KeptForLater([=] { MouseMove(top, point); }))
        return;
    POINT screen = ToScreen(top, point);
    g_cursor = screen;
    ThreadState& here = detail::Here();
    PointerTarget target = TargetAt(top, screen);
    // The old window's leave notice is posted before any message for the new target.
    if (here.mouseOver != target.hwnd) {
        LeaveTracked(here);
        here.mouseOver = target.hwnd;
    }
    if (!target.hwnd)
        return;
    if (!here.capture)
        SendMessage(target.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(target.hwnd), MAKELPARAM(static_cast<WORD>(target.hit), WM_MOUSEMOVE));
    if (target.hit == HTCLIENT)
        Post(target.hwnd, WM_MOUSEMOVE, detail::MouseKeyFlags(), ClientPoint(target.hwnd, screen), screen);
    else if (target.hit > HTNOWHERE)
        Post(target.hwnd, WM_NCMOUSEMOVE, static_cast<WPARAM>(target.hit), PointToLParam(screen), screen);
}

void MouseButton(HWND top, POINT point, Button button, bool down, std::optional<DWORD> stamp)
{
    if (KeptForLater([=] { MouseButton(top, point, button, down, stamp); }))
        return;
    POINT screen = ToScreen(top, point);
    g_cursor = screen;
    // The async state records the press before the target is looked up, so a press on nothing
    // still counts as the button being down.
    PressAsync(ButtonKey(button), down);
    ThreadState& here = detail::Here();
    PointerTarget target = TargetAt(top, screen);
    if (!target.hwnd || target.hit <= HTNOWHERE)
        return;
    bool nonClient = target.hit != HTCLIENT;
    UINT downMessage = ButtonMessage(button, true, nonClient);
    if (down) {
        // Child windows hear of every press (a frame makes the clicked view active this way);
        // a top-level window only when the press would activate it.
        HWND targetTop = detail::TopLevelOf(target.hwnd);
        if (targetTop != here.active || target.hwnd != targetTop) {
            LRESULT answer = SendMessage(target.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(targetTop),
                                         MAKELPARAM(static_cast<WORD>(target.hit), static_cast<WORD>(downMessage)));
            // Only MA_ACTIVATE and MA_ACTIVATEANDEAT activate anything, and only a top-level
            // window that is not already active.
            if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && targetTop != here.active)
                detail::ActivateTopLevel(targetTop, WA_CLICKACTIVE);
            // An eaten press posts nothing, so the thread's key state never sees it; only the
            // async state does. A handler that destroyed the window also ends the press here.
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT || !detail::Find(target.hwnd))
                return;
        }
        if (!here.capture)
            SendMessage(target.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(target.hwnd),
                        MAKELPARAM(static_cast<WORD>(target.hit), static_cast<WORD>(downMessage)));
    }
    UINT message = ButtonMessage(button, down, nonClient);
    if (down) {
        WindowPtr w = detail::Find(target.hwnd);
        // Non-client double clicks are always detected. Client-area double clicks need CS_DBLCLKS
        // on the class. For Left, WM_LBUTTONDOWN + 2 gives WM_LBUTTONDBLCLK.
        bool classAllows = nonClient || (w && (w->windowClass->style & CS_DBLCLKS));
        if (IsDoubleClick(here, target.hwnd, downMessage, screen, classAllows, stamp))
            message = downMessage + 2;  // xBUTTONDBLCLK follows xBUTTONUP
    }
    // Non-client messages carry the hit code and the screen point. Client messages carry the
    // button and modifier flags and the point in client coordinates.
    if (nonClient)
        Post(target.hwnd, message, static_cast<WPARAM>(target.hit), PointToLParam(screen), screen);
    else
        Post(target.hwnd, message, detail::MouseKeyFlags(), ClientPoint(target.hwnd, screen), screen);
}

// The wheel goes to the focus window if there is one, and otherwise to the window under the
// pointer. The delta fills the high word as a signed 16-bit value, so -120 becomes 0xFF88. lParam
// stays in screen coordinates.
void MouseWheel(HWND top, POINT point, int delta)
{
    if (KeptForLater([=] { MouseWheel(top, point, delta); }))
        return;
    POINT screen = ToScreen(top, point);
    g_cursor = screen;
    ThreadState& here = detail::Here();
    HWND target = detail::Find(here.focus) ? here.focus : TargetAt(top, screen).hwnd;
    if (!target)
        return;
    WPARAM wParam = MAKEWPARAM(static_cast<WORD>(detail::MouseKeyFlags()), static_cast<WORD>(static_cast<short>(delta)));
    Post(target, WM_MOUSEWHEEL, wParam, PointToLParam(screen), screen);
}

void MouseLeft(HWND top)
{
    if (KeptForLater([=] { MouseLeft(top); }))
        return;
    LeaveTracked(detail::Here());
}

void Key(UINT virtualKey, bool down, bool characterFollows)
{
    if (KeptForLater([=] { Key(virtualKey, down, characterFollows); }))
        return;
    UINT vk = virtualKey & 0xff;
    // The previous state is read before PressAsync changes it; it sets the repeat bit 30.
    bool wasDown = (g_asyncKeys[vk] & 0x80) != 0;
    PressAsync(vk, down);
    ThreadState& here = detail::Here();
    bool alt = (g_asyncKeys[VK_MENU] & 0x80) != 0;
    bool control = (g_asyncKeys[VK_CONTROL] & 0x80) != 0;
    // Releasing Alt itself is a system key too, so a tap of Alt reaches DefWindowProc as
    // WM_SYSKEYDOWN then WM_SYSKEYUP.
    bool system = (alt && !control) || vk == VK_F10 || (vk == VK_MENU && !control);
    HWND target = detail::Find(here.focus) ? here.focus : nullptr;
    // With no focus, the active window gets the key, always as a system key.
    if (!target) {
        target = detail::Find(here.active) ? here.active : nullptr;
        system = true;
    }
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The repeat count is 1, bit 29 means Alt is down, bit 30 means the key was down before, and
    // bit 31 marks a release. Example: a first press of A with Alt held gives WM_SYSKEYDOWN with
    // 0x20000001, plus any back-end bits.
    LPARAM lParam = 1;
    if (alt)
        lParam |= 1 << 29;
    if (wasDown || !down)
        lParam |= 1 << 30;
    if (!down)
        lParam |= static_cast<LPARAM>(1u << 31);
    if (characterFollows)
        lParam |= detail::kCharacterSuppliedBit;
    // Only keys aimed at the focus window follow later focus changes; the active-window fallback
    // stays with that window.
    if (target == here.focus)
        lParam |= detail::kFollowsFocusBit;
    // With no focus and no active window, the key reaches no window, but the thread's key state
    // still records it.
    if (!target) {
        MSG lost;
        lost.message = message;
        lost.wParam = vk;
        detail::NoteRetrieved(lost);  // nobody receives it, but the key state follows
        return;
    }
    Post(target, message, vk, lParam, g_cursor);
}

void Text(std::string_view utf8)
{
    // The text is copied, because the view may not outlive a hold.
    if (KeptForLater([text = std::string(utf8)] { Text(text); }))
        return;
    // One character, typed: it goes to the window with the focus when it is handled.
    constexpr LPARAM kTypedCharacter = 1 | detail::kFollowsFocusBit;
    ThreadState& here = detail::Here();
    HWND target = detail::Find(here.focus) ? here.focus : nullptr;
    if (!target)
        return;
    for (char32_t cp : codepage::Utf8ToUtf32(utf8)) {
        // ASCII goes straight through as WM_CHAR.
        if (cp < 0x80) {
            Post(target, WM_CHAR, cp, kTypedCharacter, g_cursor);
            continue;
        }
        if (cp > 0xFFFF)
            continue;  // outside code page 936
        // Each character is converted through UTF-16 to code page 936. A single byte gives
        // WM_CHAR. Two bytes give WM_IME_CHAR with the first byte high: bytes 0xB0 and 0xA1 give
        // 0xB0A1.
        std::string bytes = codepage::FromUtf16(std::u16string(1, static_cast<char16_t>(cp)));
        if (bytes == "?" || bytes.empty())
            continue;  // no such character in code page 936: dropped, never turned into '?'
        if (bytes.size() == 1)
            Post(target, WM_CHAR, static_cast<BYTE>(bytes[0]), kTypedCharacter, g_cursor);
        else
            Post(target, WM_IME_CHAR, (static_cast<BYTE>(bytes[0]) << 8) | static_cast<BYTE>(bytes[1]),
                 kTypedCharacter, g_cursor);
    }
}

void TopLevelConfigured(HWND top, const RECT& screenRect)
{
    if (KeptForLater([=] { TopLevelConfigured(top, screenRect); }))
        return;
    ApplyingDesktopChange(true);
    // The rectangle becomes a position and size: {10,20,410,320} places a 400 by 300 window at
    // (10,20). The desktop's own move neither activates the window nor reorders it.
    SetWindowPos(top, nullptr, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                 screenRect.bottom - screenRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyingDesktopChange(false);
}

void TopLevelCloseRequest(HWND top)
{
    if (KeptForLater([=] { TopLevelCloseRequest(top); }))
        return;
    // Posted as SC_CLOSE, so the close goes through the window's own system-command handling.
    PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void TopLevelActivated(HWND top, bool active)
{
    if (KeptForLater([=] { TopLevelActivated(top, active); }))
        return;
    // Deactivation reported by the desktop is ignored; only activation leads to any action.
    if (active)
        detail::ActivatedByDesktop(top);
}

void TopLevelStateChanged(HWND top, bool maximized, bool minimized)
{
    if (KeptForLater([=] { TopLevelStateChanged(top, maximized, minimized); }))
        return;
    WindowPtr w = detail::FindHere(top);
    if (!w)
        return;
    bool wasIconic = w->iconic;
    w->zoomed = maximized;
    w->iconic = minimized;
    // Entering the minimized state sends WM_SIZE synchronously with a zero size. Leaving it
    // invalidates and erases the whole client area and its children. Maximizing only updates
    // zoomed.
    if (minimized && !wasIconic)
        detail::Call(w, WM_SIZE, SIZE_MINIMIZED, 0);
    if (!minimized && wasIconic)
        detail::InvalidateClient(w, nullptr, true, true);
}

// Changes only the process-wide state; the thread's key state is untouched and no message is
// posted.
void SetAsyncKeyDown(UINT virtualKey, bool down)
{
    PressAsync(virtualKey, down);
}

} // namespace window::input

SHORT GetKeyState(int virtualKey)
{
    // Reads the thread's state as of the last message taken. 0xFF80 makes a down key negative and
    // bit 0 carries the toggle, so Caps Lock down and toggled on gives 0xFF81, which is -127.
    BYTE state = detail::Here().keyState[static_cast<UINT>(virtualKey) & 0xff];
    USHORT result = (state & 0x80) ? 0xFF80 : 0;
    result |= state & 0x01;
    return static_cast<SHORT>(result);
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // Only the down bit is reported; the toggle bit is not.
    BYTE state = g_asyncKeys[static_cast<UINT>(virtualKey) & 0xff];
    return static_cast<SHORT>((state & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // This only moves the recorded position, and the next mouse input overwrites it.
    g_cursor = POINT{x, y};
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return 500;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track)
        return FALSE;
    window::ThreadState& here = detail::Here();
    // TME_QUERY reports the window under the pointer only if it is still waiting for its leave
    // notice.
    if (track->dwFlags & TME_QUERY) {
        WindowPtr over = detail::Find(here.mouseOver);
        track->dwFlags = over && over->trackLeave ? TME_LEAVE : 0;
        track->hwndTrack = over && over->trackLeave ? over->hwnd : nullptr;
        return TRUE;
    }
    WindowPtr w = detail::FindHere(track->hwndTrack);
    if (!w)
        return FALSE;
    if (track->dwFlags & TME_CANCEL) {
        if (track->dwFlags & TME_LEAVE)
            w->trackLeave = false;
        return TRUE;
    }
    if (track->dwFlags & TME_LEAVE) {
        if (here.mouseOver == track->hwndTrack) {
            w->trackLeave = true;
        } else {
            // A leave request for a window the pointer is not over is answered at once.
            Post(track->hwndTrack, WM_MOUSELEAVE, 0, 0, g_cursor);  // the pointer is already elsewhere
        }
    }
    return TRUE;
}
