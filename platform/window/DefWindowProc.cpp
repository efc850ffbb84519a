// What a window does with a message its own procedure passes on.
#include "platform/window/Internals.h"

#include <algorithm>
#include <cstring>

using window::WindowPtr;
namespace detail = window::detail;

namespace {

LRESULT DefaultHitTest(const WindowPtr& w, POINT screen)
{
    RECT windowRect;
    GetWindowRect(w->hwnd, &windowRect);
    if (!rects::Contains(windowRect, screen))
        return HTNOWHERE;
    // The client rectangle is held relative to the window's top-left, so the screen point is
    // converted to that frame first.
    POINT local{screen.x - windowRect.left, screen.y - windowRect.top};
    if (rects::Contains(w->client, local))
        return HTCLIENT;
    if (LRESULT bar = detail::ScrollBarHitTest(*w, screen); bar != HTNOWHERE)
        return bar;
    // WS_CAPTION has two bits, so the sizing grip is given to child windows and to top-level
    // windows without the full caption.
    if ((w->style & WS_THICKFRAME) && (w->IsChild() || (w->style & WS_CAPTION) != WS_CAPTION)) {
        const int edge = 4;
        bool left = local.x < edge;
        // For a width of 200, local.x of 196 or more is on the right edge. Corners are tested
        // before single edges, so they win.
        bool right = local.x >= w->Width() - edge;
        bool top = local.y < edge;
        bool bottom = local.y >= w->Height() - edge;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    // Any other frame point that is not client or scroll bar is plain border.
    return HTBORDER;
}

LRESULT DefaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return FALSE;
    // The parent has the first word, so a container can set the cursor for its children.
    if (w->IsChild() && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam))
        return TRUE;
    // The hit code is the low word of lParam, taken as a signed value.
    auto hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
    if (hit == HTCLIENT) {
        // With no class cursor, the client area leaves the current cursor as it is.
        if (w->windowClass->cursor)
            SetCursor(w->windowClass->cursor);
        return FALSE;
    }
    SetCursor(detail::ArrowCursor());
    return FALSE;
}

// Set through SetKeyMenuHandler. While it is null, SC_KEYMENU does nothing.
window::KeyMenuHandler g_keyMenuHandler = nullptr;

LRESULT DefaultSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // The low four bits are masked off, so SC_CLOSE with any of them set is still handled as
    // SC_CLOSE.
    switch (wParam & 0xFFF0) {
    case SC_KEYMENU:
        if (g_keyMenuHandler)
            g_keyMenuHandler(detail::TopLevelOf(hwnd), static_cast<UINT>(lParam));
        return 0;
    case SC_CLOSE:
        // A window whose close box is disabled ignores SC_CLOSE, whether it came from a key, the
        // close box or a posted command.
        if (!window::CloseEnabled(hwnd))
            return 0;
        return SendMessage(hwnd, WM_CLOSE, 0, 0);
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOVE:
        if (window::Host* host = window::CurrentHost())
            host->TopLevelBeginMove(detail::TopLevelOf(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    default: return 0;
    }
}

LRESULT DefaultNcButtonDown(const WindowPtr& w, WPARAM hit, LPARAM lParam)
{
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (hit) {
    case HTCAPTION:
        // The desktop moves the window for as long as the press lasts. A press that ended before
        // this message came (a click, its message posted on) starts nothing: a move begun then
        // would follow the pointer until the next click.
        if (GetAsyncKeyState(VK_LBUTTON) >= 0)
            return 0;
        if (window::Host* host = window::CurrentHost())
            host->TopLevelBeginMove(detail::TopLevelOf(w->hwnd), screen);
        return 0;
    case HTVSCROLL:
        detail::ScrollBarTrack(w, SB_VERT, screen);
        return 0;
    case HTHSCROLL:
        detail::ScrollBarTrack(w, SB_HORZ, screen);
        return 0;
    case HTCLOSE:
        // Routed through WM_SYSCOMMAND so the window's own handler and the close-enabled check
        // both apply.
        return SendMessage(w->hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
    default:
        return 0;
    }
}

} // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam);  // rgrc[0] when wParam is TRUE
        if (!r)
            return 0;
        // The client area is computed relative to the window, then shifted by the rectangle's left
        // and top so it comes back in the caller's coordinates.
        RECT client = detail::DefaultClientFor(*w, *r);
        *r = rects::Offset(client, r->left, r->top);
        return 0;
    }
    case WM_NCHITTEST:
        return DefaultHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        detail::DefaultNcPaint(w);
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_NCLBUTTONDOWN:
        return DefaultNcButtonDown(w, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            ShowWindow(hwnd, w->zoomed ? SW_RESTORE : SW_SHOWMAXIMIZED);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the update region, so the window does not keep
        // receiving WM_PAINT.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return detail::DefaultEraseBackground(w, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        return DefaultSysCommand(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Keys typed with Alt work from any window: they act on its top-level window.
        if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29)))
            PostMessage(detail::TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);  // from the keyboard: (-1,-1)
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // Alt or F10 tapped alone enters the menu bar.
        if ((wParam == VK_MENU || wParam == VK_F10) && detail::Here().menuKeyTap == wParam)
            SendMessage(detail::TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter: the menu title with that mnemonic. (Without Alt, a system character
        // only comes from a window without focus, and means nothing.)
        if (wParam >= 0x20 && (lParam & (LPARAM{1} << 29)))
            SendMessage(detail::TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam & 0xff));
        return 0;
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCSTR>(lParam);
        // A null text sets the text to empty. Only top-level titles are passed on to the host.
        w->text = text ? text : "";
        if (!w->IsChild()) {
            if (window::Host* host = window::CurrentHost())
                host->TopLevelTitleChanged(hwnd, w->text);
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        int size = static_cast<int>(wParam);
        if (!buffer || size <= 0)
            return 0;
        // Copies at most size - 1 bytes plus a terminator. For the text "Hello" and a size of 4,
        // the buffer gets "Hel" and 3 is returned.
        int n = std::min(static_cast<int>(w->text.size()), size - 1);
        std::memcpy(buffer, w->text.data(), static_cast<size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR:
        return DefaultSetCursor(hwnd, wParam, lParam);
    case WM_MOUSEACTIVATE:
        return detail::DefaultMouseActivate(hwnd, wParam, lParam);
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimized, so it does not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        if (!(pos->flags & SWP_NOSIZE)) {
            WPARAM kind = w->iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessage(hwnd, WM_SIZE, kind,
                        MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                                   static_cast<WORD>(w->client.bottom - w->client.top)));
        }
        // The window is looked up again because a WM_SIZE handler may have destroyed it.
        if (!(pos->flags & SWP_NOMOVE) && detail::Find(hwnd))
            SendMessage(hwnd, WM_MOVE, 0,
                        MAKELPARAM(static_cast<WORD>(w->rect.left + w->client.left),
                                   static_cast<WORD>(w->rect.top + w->client.top)));
        return 0;
    }
    case WM_IME_CHAR: {
        // A double-byte character reaches windows that only know WM_CHAR as its two bytes.
        BYTE lead = static_cast<BYTE>((wParam >> 8) & 0xff);
        BYTE trail = static_cast<BYTE>(wParam & 0xff);
        // A zero lead byte means a one-byte character. The window is checked before the second
        // byte because handling the first may have destroyed it.
        if (lead)
            SendMessage(hwnd, WM_CHAR, lead, lParam);
        if (detail::Find(hwnd))
            SendMessage(hwnd, WM_CHAR, trail, lParam);
        return 0;
    }
    case WM_RBUTTONUP: {
        // Releasing the right button asks for a context menu, at the pointer on the screen.
        POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // lParam holds client coordinates, while WM_CONTEXTMENU expects screen ones.
        ClientToScreen(hwnd, &screen);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), PointToLParam(screen));
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0))
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);  // from the keyboard: (-1,-1)
        return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        // Unhandled wheel and context-menu messages move up to the parent, one level per call.
        if (w->IsChild())
            return SendMessage(w->parent, message, wParam, lParam);
        return 0;
    case WM_KEYF1: {
        HELPINFO info;
        info.iContextType = HELPINFO_WINDOW;
        // A top-level window reports a control id of 0.
        info.iCtrlId = w->IsChild() ? static_cast<int>(w->id) : 0;
        info.hItemHandle = hwnd;
        GetCursorPos(&info.MousePos);
        SendMessage(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return 0;
    }
    case WM_HELP: {
        // Unanswered requests go to the parent of a child window, or the owner of a top-level one.
        HWND up = w->IsChild() ? w->parent : GetWindow(hwnd, GW_OWNER);
        return up ? SendMessage(up, WM_HELP, wParam, lParam) : 0;
    }
    case WM_SETREDRAW:
        // WM_SETREDRAW with FALSE locks drawing; any nonzero wParam unlocks it.
        w->redrawLocked = !wParam;
        return 0;
    case WM_QUERYENDSESSION:
        // TRUE lets the session end.
        return TRUE;
    default:
        return 0;
    }
}

namespace window {

void SetCloseEnabled(HWND hwnd, bool enabled)
{
    // Only windows of the calling thread are found here. Calls that change nothing return early,
    // so the host is not told twice.
    WindowPtr w = detail::FindHere(hwnd);
    if (!w || w->closeDisabled == !enabled)
        return;
    w->closeDisabled = !enabled;
    // Only top-level windows have their close box passed to the host.
    if (Host* host = CurrentHost(); host && !w->IsChild())
        host->TopLevelCloseBox(hwnd, enabled);
}

bool CloseEnabled(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    // An unknown window counts as not closable.
    return w && !w->closeDisabled;
}

void SetKeyMenuHandler(KeyMenuHandler handler)
{
    g_keyMenuHandler = handler;
}

} // namespace window
