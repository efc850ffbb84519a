// Keyboard focus, activation of top-level windows and mouse capture.
#include "platform/window/Internals.h"
#include "platform/window/WindowTable.h"

using window::WindowPtr;
namespace detail = window::detail;

namespace {

// The window the desktop has just activated by itself (its focus moved there): the desktop is
// not asked to activate it again. Echoing a focus change back raced with the desktop's later
// focus events when several windows were shown at once, and activation went round for ever.
HWND g_activatedByDesktop = nullptr;

} // namespace

namespace window::detail {

void ActivatedByDesktop(HWND top)
{
    HWND outer = g_activatedByDesktop;
    g_activatedByDesktop = top;
    ActivateTopLevel(top, WA_ACTIVE);
    g_activatedByDesktop = outer;
}

void ActivateTopLevel(HWND top, WORD how)
{
    ThreadState& here = Here();
    HWND old = here.active;
    if (old == top)
        return;
    WindowPtr next = FindHere(top);
    if (top && !next)
        return;
    here.active = top;
    if (WindowPtr previous = Find(old)) {
        Call(previous, WM_NCACTIVATE, FALSE, 0);
        Call(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, previous->iconic ? 1 : 0), reinterpret_cast<LPARAM>(top));
    }
    if (here.active != top)
        return;  // a handler activated something else meanwhile
    if (!next) {
        if (here.focus)
            SetFocus(nullptr);
        return;
    }
    WindowTable::Instance().RaiseTopLevel(top);
    Host* host = CurrentHost();
    if (host && top != g_activatedByDesktop)
        host->TopLevelActivate(top);
    Call(next, WM_NCACTIVATE, TRUE, 0);
    Call(next, WM_ACTIVATE, MAKEWPARAM(how, next->iconic ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

LRESULT DefaultMouseActivate(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    WindowPtr w = Find(hwnd);
    if (w && w->IsChild()) {
        if (LRESULT answer = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam))
            return answer;
    }
    return MA_ACTIVATE;
}

void ForgetWindow(HWND hwnd)
{
    ThreadState& here = Here();
    WindowPtr w = Find(hwnd);
    if (here.focus && IsAncestorOrSelf(hwnd, here.focus))
        SetFocus(w && w->IsChild() ? w->parent : nullptr);
    if (here.capture && IsAncestorOrSelf(hwnd, here.capture))
        ReleaseCapture();
    if (here.mouseOver && IsAncestorOrSelf(hwnd, here.mouseOver))
        here.mouseOver = nullptr;
    if (here.caret.hwnd && IsAncestorOrSelf(hwnd, here.caret.hwnd))
        DestroyCaret();
    if (here.active != hwnd)
        return;
    // The owner takes over, otherwise the next visible top-level window of this thread.
    HWND next = nullptr;
    WindowPtr owner = w ? Find(w->owner) : nullptr;
    if (owner && (owner->style & WS_VISIBLE) && !(owner->style & WS_DISABLED)) {
        next = owner->hwnd;
    } else {
        for (HWND top : WindowTable::Instance().TopLevels()) {
            WindowPtr candidate = FindHere(top);
            if (top != hwnd && candidate && !candidate->destroying && (candidate->style & WS_VISIBLE) &&
                !(candidate->style & WS_DISABLED)) {
                next = top;
                break;
            }
        }
    }
    ActivateTopLevel(next, WA_ACTIVE);
}

} // namespace window::detail

HWND SetFocus(HWND hwnd)
{
    window::ThreadState& here = detail::Here();
    if (hwnd) {
        WindowPtr w = detail::FindHere(hwnd);
        if (!w || (w->style & WS_DISABLED))
            return nullptr;
        HWND top = detail::TopLevelOf(hwnd);
        if (top != here.active)
            detail::ActivateTopLevel(top, WA_ACTIVE);
    }
    HWND old = here.focus;
    if (old == hwnd)
        return old;
    // A window that was given the focus but not yet told so (a kill-focus handler moved the
    // focus on) is not told it lost it either.
    bool oldWasTold = old != here.focusPending;
    here.focus = hwnd;
    here.focusPending = hwnd;
    if (old && oldWasTold && detail::Find(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // A kill-focus handler may have moved the focus on; then that move stands.
    if (here.focus != hwnd || !hwnd) {
        if (!hwnd)
            here.focusPending = nullptr;
        return old;
    }
    here.focusPending = nullptr;
    if (detail::Find(hwnd))
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    HWND focus = detail::Here().focus;
    return detail::Find(focus) ? focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    window::ThreadState& here = detail::Here();
    HWND old = here.active;
    HWND top = detail::TopLevelOf(hwnd);
    if (!top)
        return nullptr;
    detail::ActivateTopLevel(top, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow()
{
    HWND active = detail::Here().active;
    return detail::Find(active) ? active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    return SetActiveWindow(hwnd) || GetActiveWindow() == detail::TopLevelOf(hwnd) ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

HWND GetLastActivePopup(HWND hwnd)
{
    HWND active = GetActiveWindow();
    WindowPtr a = detail::Find(active);
    if (a && a->owner == hwnd)
        return active;
    return detail::Find(hwnd) ? hwnd : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    window::ThreadState& here = detail::Here();
    if (!detail::FindHere(hwnd))
        return nullptr;
    HWND old = here.capture;
    here.capture = hwnd;
    if (old && old != hwnd && detail::Find(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    window::ThreadState& here = detail::Here();
    HWND old = here.capture;
    here.capture = nullptr;
    if (old && detail::Find(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    HWND capture = detail::Here().capture;
    return detail::Find(capture) ? capture : nullptr;
}
