// Windows: create and destroy, the tree and z-order, geometry, show and enable, text and
// window longs, and the framework's hooks on them.
#include "platform/gdi/Gdi.h"
#include "platform/window/Internals.h"
#include "platform/window/WindowTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

using window::WindowPtr;
using window::WindowRecord;
using window::WindowTable;
namespace detail = window::detail;

namespace window::detail {


// A null handle gives null without touching the table. The result is a shared pointer, so a record
// stays usable while held even after Remove drops it from the table.
WindowPtr Find(HWND hwnd)
{
    return hwnd ? WindowTable::Instance().Find(hwnd) : nullptr;
}

// Only windows created by the calling thread; the calls that change a window use this, so called
// from another thread they behave as for a dead handle.
WindowPtr FindHere(HWND hwnd)
{
    WindowPtr w = Find(hwnd);
    if (!w || !w->thread->IsCurrent())
        return nullptr;
    return w;
}

ThreadState& Here()
{
    return *ThreadState::Current();
}

namespace {

// A key that only types (a letter, digit, space or mark without Control or Alt, the backspace,
// a modifier or the input method's), as opposed to one that may edit or command.
bool OnlyTypes(UINT key)
{
    // Modifier keys and the input method's key count as typing before the Control and Alt test, so
    // pressing Control alone does not end typing.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_PROCESSKEY)
        return true;
    // GetKeyState is negative while the key is held down, so any Control or Alt chord counts as a
    // command.
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return false;
    // The map's fold and zoom keys ("=", "-", ".", ",") change it.
    if (key == VK_OEM_PLUS || key == VK_OEM_MINUS || key == VK_OEM_PERIOD || key == VK_OEM_COMMA)
        return false;
    // Letters and digits are tested by their character codes; the numeric pad and the punctuation
    // keys VK_OEM_1 to VK_OEM_7 count as typing too.
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == VK_SPACE || key == VK_BACK ||
           (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || (key >= VK_OEM_1 && key <= VK_OEM_7);
}

// WM_CHAR and WM_IME_CHAR always count as typing, WM_KEYDOWN only for keys OnlyTypes accepts;
// WM_SYSKEYDOWN never raises the typing depth, though PassesGate still looks at it.
bool IsTyping(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_KEYDOWN: return OnlyTypes(static_cast<UINT>(wParam & 0xff));
    case WM_CHAR:
    case WM_IME_CHAR: return true;
    default: return false;
    }
}

// True means the message leaves the input gate alone; false makes Call fire the gate. Clicks, the
// wheel, commands and closing always fire it, a pointer move passes only with no button held, and
// any message not listed passes.
bool PassesGate(HWND hwnd, UINT message, WPARAM wParam)
{
    switch (message) {
    // A window whose own child takes the focus (a view opening its in-place editor) ends nothing.
    case WM_KILLFOCUS: return wParam && IsChild(hwnd, reinterpret_cast<HWND>(wParam));
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return OnlyTypes(static_cast<UINT>(wParam & 0xff));
    case WM_MOUSEMOVE: return (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_CLOSE: return false;
    default: return true;
    }
}

} // namespace

// Every message this file sends to a procedure goes through here, so the gate, the typing depth
// and the dispatch depth see all of them. A null procedure or record returns 0 without calling
// anything.
LRESULT Call(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!w || !w->proc)
        return 0;
    // What a typed key or character does on its way (an editor opened, its parent told of the
    // change) passes with it.
    ThreadState& here = Here();
    const bool typing = IsTyping(message, wParam);
    // The gate is not fired while a typing message is still being handled further up the stack
    // (typingDepth above 0), so messages a typed key's handler sends on do not end it.
    if (!typing && here.typingDepth == 0 && here.inputGate && !PassesGate(w->hwnd, message, wParam))
        here.inputGate();
    WindowPtr keep = w;  // the record outlives a DestroyWindow inside the procedure
    // Counted on the kept record, so the decrement lands even when the procedure destroyed the
    // window; DispatchDepth reads this count.
    ++keep->dispatchDepth;
    here.typingDepth += typing ? 1 : 0;
    LRESULT result = keep->proc(keep->hwnd, message, wParam, lParam);
    here.typingDepth -= typing ? 1 : 0;
    --keep->dispatchDepth;
    return result;
}

// Follows parent links to the top; if a parent lookup fails, the walk stops and returns the last
// window it found rather than null.
HWND TopLevelOf(HWND hwnd)
{
    WindowPtr w = Find(hwnd);
    while (w && w->IsChild()) {
        WindowPtr up = Find(w->parent);
        if (!up)
            break;
        w = up;
    }
    return w ? w->hwnd : nullptr;
}

// Counts the window itself as its own ancestor; IsChild removes that case, and SetParent uses it
// to refuse making a window a child of itself or of its own descendant.
bool IsAncestorOrSelf(HWND ancestor, HWND hwnd)
{
    for (WindowPtr w = Find(hwnd); w; w = w->IsChild() ? Find(w->parent) : nullptr) {
        if (w->hwnd == ancestor)
            return true;
    }
    return false;
}

// Each window up to its top-level must have WS_VISIBLE and not be iconic; a parent that cannot be
// found makes the chain hidden.
bool IsVisibleChain(const WindowRecord& window)
{
    const WindowRecord* w = &window;
    // Keeps the parent record alive while the raw pointer w points into it.
    WindowPtr hold;
    while (true) {
        if (!(w->style & WS_VISIBLE) || w->iconic)
            return false;
        if (!w->IsChild())
            return true;
        hold = Find(w->parent);
        if (!hold)
            return false;
        w = hold.get();
    }
}

// A top-level's own rectangle is the origin of its surface, so it is (0,0); a child's rectangle is
// in its parent's client coordinates, so the parent's client origin is added, recursing upward.
// Example: a parent whose client starts at (4,30) and a child at left 10, top 5 give (14,35).
POINT WindowOriginInTop(const WindowRecord& window)
{
    if (!window.IsChild())
        return POINT{0, 0};
    WindowPtr parent = Find(window.parent);
    if (!parent)
        return POINT{0, 0};
    POINT base = ClientOriginInTop(*parent);
    return POINT{base.x + window.rect.left, base.y + window.rect.top};
}

POINT ClientOriginInTop(const WindowRecord& window)
{
    POINT origin = WindowOriginInTop(window);
    return POINT{origin.x + window.client.left, origin.y + window.client.top};
}

// The client rectangle already holds its offset inside the window, so it is shifted by the origin
// minus that offset; its top-left lands exactly on the client origin before clipping.
RECT VisibleClientInTop(const WindowRecord& window)
{
    POINT origin = ClientOriginInTop(window);
    RECT visible = rects::Offset(window.client, origin.x - window.client.left, origin.y - window.client.top);
    visible = rects::Intersect(visible, VisibleWindowInTop(window));
    return visible;
}

// Empty when any window in the chain is hidden or iconic; otherwise the window box is clipped by
// each ancestor's client area in turn. Shape regions are not applied here.
RECT VisibleWindowInTop(const WindowRecord& window)
{
    if (!IsVisibleChain(window))
        return RECT{};
    POINT origin = WindowOriginInTop(window);
    RECT visible{origin.x, origin.y, origin.x + window.Width(), origin.y + window.Height()};
    for (WindowPtr up = window.IsChild() ? Find(window.parent) : nullptr; up; up = up->IsChild() ? Find(up->parent) : nullptr) {
        POINT upOrigin = ClientOriginInTop(*up);
        RECT upClient{upOrigin.x, upOrigin.y, upOrigin.x + up->client.right - up->client.left,
                      upOrigin.y + up->client.bottom - up->client.top};
        visible = rects::Intersect(visible, upClient);
    }
    return visible;
}

// Insets all four sides by the frame and edge widths, then takes scroll bars off the right and
// bottom. Example: a WS_THICKFRAME child with WS_EX_CLIENTEDGE in a 100x50 rectangle gets inset 6
// and client {6,6,94,44}.
RECT DefaultClientFor(const WindowRecord& w, const RECT& windowRect)
{
    RECT client{0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
    // A captioned top-level window has its frame drawn by the desktop; every other window
    // draws its own border.
    bool desktopFrame = !w.IsChild() && (w.style & WS_CAPTION) == WS_CAPTION;
    int inset = 0;
    if (!desktopFrame) {
        if (w.style & WS_THICKFRAME)
            inset += 4;
        else if ((w.style & WS_CAPTION) == WS_DLGFRAME || (w.exStyle & WS_EX_DLGMODALFRAME))
            inset += 3;
        else if (w.style & WS_BORDER)
            inset += 1;
    }
    if (w.exStyle & WS_EX_CLIENTEDGE)
        inset += 2;
    if (w.exStyle & WS_EX_STATICEDGE)
        inset += 1;
    client.left += inset;
    client.top += inset;
    client.right -= inset;
    client.bottom -= inset;
    if (w.bars[SB_VERT].shown)
        client.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w.bars[SB_HORZ].shown)
        client.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // Clamps so a window too small for its frame gets an empty client area, never one with
    // negative width or height.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// Asks the procedure for the client area through WM_NCCALCSIZE. All three rectangles start as the
// window rectangle, so a procedure that leaves rgrc[0] alone makes the whole window its client
// area. SetWindowPos passes true, creation false.
void RecalcClient(const WindowPtr& w, bool calcValidRects)
{
    // The record starts with the rectangle, so handlers of either form read rgrc[0].
    NCCALCSIZE_PARAMS params;
    WINDOWPOS pos{w->hwnd, nullptr, w->rect.left, w->rect.top, w->Width(), w->Height(), 0};
    params.rgrc[0] = w->rect;
    params.rgrc[1] = w->rect;
    params.rgrc[2] = w->rect;
    params.lppos = &pos;
    Call(w, WM_NCCALCSIZE, calcValidRects ? TRUE : FALSE, reinterpret_cast<LPARAM>(&params));
    RECT r = params.rgrc[0];
    // The answer is in the same coordinates as the window rectangle; keep it relative.
    w->client = rects::Offset(r, -w->rect.left, -w->rect.top);
    w->client.right = std::max(w->client.right, w->client.left);
    w->client.bottom = std::max(w->client.bottom, w->client.top);
}

} // namespace window::detail

namespace {

struct DesktopWindow {
    HWND hwnd = nullptr;
};

// Without a host both the work area and the screen fall back to 1280x800; the largest track size
// is the screen plus 12 in each direction. WM_GETMINMAXINFO handlers may change any of these.
MINMAXINFO DefaultMinMax()
{
    window::Host* host = window::CurrentHost();
    RECT work = host ? host->WorkArea() : RECT{0, 0, 1280, 800};
    SIZE screen = host ? host->ScreenSize() : SIZE{1280, 800};
    MINMAXINFO info;
    info.ptMaxSize = {work.right - work.left, work.bottom - work.top};
    info.ptMaxPosition = {work.left, work.top};
    info.ptMinTrackSize = {112, 27};
    info.ptMaxTrackSize = {screen.cx + 12, screen.cy + 12};
    return info;
}

// The client area's origin: screen coordinates for a top-level, parent-client ones for a child.
LPARAM MovePoint(const WindowRecord& w)
{
    // Each coordinate is cut to 16 bits, so a negative one travels as its two's complement: -5
    // arrives as 0xFFFB and the receiver must sign-extend it.
    return MAKELPARAM(static_cast<WORD>(w.rect.left + w.client.left), static_cast<WORD>(w.rect.top + w.client.top));
}

// Iconic wins over zoomed, so a minimised window that was maximised reports SIZE_MINIMIZED.
WPARAM SizeKind(const WindowRecord& w)
{
    if (w.iconic)
        return SIZE_MINIMIZED;
    return w.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// Width in the low word, height in the high word, each cut to 16 bits.
LPARAM ClientSize(const WindowRecord& w)
{
    return MAKELPARAM(static_cast<WORD>(w.client.right - w.client.left), static_cast<WORD>(w.client.bottom - w.client.top));
}

// WM_DESTROY goes parent first, then down the tree. The child list is copied because a handler may
// change it, and each child is marked destroying so a DestroyWindow called on it inside a handler
// returns at once.
void SendDestroy(const WindowPtr& w)
{
    detail::Call(w, WM_DESTROY, 0, 0);
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        if (WindowPtr c = detail::Find(child)) {
            c->destroying = true;
            SendDestroy(c);
        }
    }
}

// Children are freed first, so WM_NCDESTROY reaches the deepest windows before their parents. The
// window leaves the table only at the end, so Find still works inside WM_NCDESTROY.
void FreeWindow(const WindowPtr& w)
{
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        if (WindowPtr c = detail::Find(child))
            FreeWindow(c);
    }
    detail::Call(w, WM_NCDESTROY, 0, 0);
    window::ThreadState& here = detail::Here();
    auto& timers = here.timers;
    // Only timers of this window on the calling thread's list are dropped.
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const window::Timer& t) { return t.hwnd == w->hwnd; }),
                 timers.end());
    // A child is unlinked from its parent's list; a top-level is reported to the host instead,
    // since it sits in the z-order list, which Remove clears.
    if (w->IsChild()) {
        if (WindowPtr parent = detail::Find(w->parent))
            std::erase(parent->children, w->hwnd);
    } else if (window::Host* host = window::CurrentHost()) {
        host->TopLevelDestroyed(w->hwnd);
    }
    detail::DropShape(*w);
    // Cleared so GetObject on a record still held elsewhere no longer returns the framework's
    // object.
    w->object = nullptr;
    WindowTable::Instance().Remove(w->hwnd);
}

void NotifyPosChanged(const WindowPtr& w, WINDOWPOS& pos)
{
    detail::Call(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void SetVisible(const WindowPtr& w, bool visible)
{
    // WM_SHOWWINDOW goes first; if its handler destroyed the window, nothing else happens.
    detail::Call(w, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if (!detail::Find(w->hwnd))
        return;
    WINDOWPOS pos{w->hwnd, nullptr, 0, 0, 0, 0,
                  SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW)};
    detail::Call(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // Showing sets the bit before invalidating; hiding marks the parent's area while the bit is
    // still set and clears it after.
    if (visible) {
        w->style |= WS_VISIBLE;
        detail::InvalidateFrame(w);
        detail::InvalidateClient(w, nullptr, true, true);
    } else {
        if (w->IsChild())
            detail::InvalidateParentArea(*w);
        w->style &= ~WS_VISIBLE;
    }
    if (!w->IsChild()) {
        if (window::Host* host = window::CurrentHost())
            host->TopLevelShown(w->hwnd, visible);
    }
    NotifyPosChanged(w, pos);
}

// The front of a parent's list is the top: GW_CHILD returns it and hit testing tries it first.
// HWND_TOP (equal to null) and the topmost values put the window in front; HWND_BOTTOM or a handle
// not in the list put it at the back; any other sibling gets it just after.
void ReorderChild(const WindowPtr& parent, HWND hwnd, HWND insertAfter)
{
    auto& list = parent->children;
    std::erase(list, hwnd);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        list.insert(list.begin(), hwnd);
        return;
    }
    auto after = std::find(list.begin(), list.end(), insertAfter);
    if (insertAfter == HWND_BOTTOM || after == list.end()) {
        list.push_back(hwnd);
        return;
    }
    list.insert(after + 1, hwnd);
}

// The topmost bit is updated before reordering so RaiseTopLevel places the window in the right
// band; the host hears only when the bit actually changed. Every value but HWND_BOTTOM, including
// a sibling handle, raises the window.
void ReorderTopLevel(const WindowPtr& w, HWND insertAfter)
{
    WindowTable& table = WindowTable::Instance();
    bool wasAbove = (w->exStyle & WS_EX_TOPMOST) != 0;
    if (insertAfter == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST)
        w->exStyle &= ~WS_EX_TOPMOST;
    bool above = (w->exStyle & WS_EX_TOPMOST) != 0;
    if (above != wasAbove) {
        if (window::Host* host = window::CurrentHost())
            host->TopLevelKeepAbove(w->hwnd, above);
    }
    if (insertAfter == HWND_BOTTOM)
        table.LowerTopLevel(w->hwnd);
    else
        table.RaiseTopLevel(w->hwnd);
}

// Ignored for children and when the window is already in the asked state. The restored rectangle
// is saved before maximising and used to restore. zoomed changes before SetWindowPos, so IsZoomed
// inside WM_WINDOWPOSCHANGED already gives the new state.
void SetMaximized(const WindowPtr& w, bool maximize)
{
    if (w->IsChild() || w->zoomed == maximize)
        return;
    window::Host* host = window::CurrentHost();
    if (maximize) {
        w->normalRect = w->rect;
        w->zoomed = true;
        MINMAXINFO info = DefaultMinMax();
        detail::Call(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        SetWindowPos(w->hwnd, nullptr, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x, info.ptMaxSize.y,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else {
        w->zoomed = false;
        RECT r = w->normalRect;
        SetWindowPos(w->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (host)
        host->TopLevelMaximize(w->hwnd, maximize);
}

// Per thread; while set, SetWindowPos does not tell the host of a move or resize.
thread_local bool t_fromDesktop = false;

} // namespace

namespace window::input {
// Set while the back end applies a change the desktop already made, so it is not echoed.
void ApplyingDesktopChange(bool on)
{
    t_fromDesktop = on;
}
} // namespace window::input

// ---- create / destroy -----------------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    // An unknown class fails at once; a child also fails when its parent is not owned by the
    // calling thread.
    auto windowClass = window::FindClass(className);
    if (!windowClass)
        return nullptr;
    bool child = (style & WS_CHILD) != 0;
    WindowPtr parentRecord = detail::FindHere(parent);
    if (child && !parentRecord)
        return nullptr;

    auto w = std::make_shared<WindowRecord>();
    w->thread = window::ThreadState::Current();
    w->windowClass = windowClass;
    w->proc = windowClass->proc;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    // The extra bytes start zeroed; a negative class count gives none.
    w->extra.assign(static_cast<size_t>(std::max(windowClass->windowExtra, 0)), 0);
    w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
    // Example: a top-level with CW_USEDEFAULT for x and width gets (100,100) and 800x600; a child
    // gets (0,0) and size 0.
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : 100;
        y = child ? 0 : 100;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : 800;
        height = child ? 0 : 600;
    }
    // Negative sizes become 0 so the rectangle never turns inside out.
    width = std::max(width, 0);
    height = std::max(height, 0);
    w->rect = {x, y, x + width, y + height};
    // The whole window counts as client until RecalcClient runs after WM_NCCREATE.
    w->client = {0, 0, width, height};
    w->normalRect = w->rect;
    if (child) {
        w->parent = parent;
        w->id = static_cast<LONG_PTR>(reinterpret_cast<INT_PTR>(menuOrId));
    } else {
        // A top-level created with a parent is owned by that parent's top-level, not by the parent
        // itself.
        w->owner = parentRecord ? detail::TopLevelOf(parent) : nullptr;
        w->menu = menuOrId;
    }

    WindowTable& table = WindowTable::Instance();
    // Added before any message, so handlers can Find the window; Add also writes the handle into
    // the record.
    HWND hwnd = table.Add(w);
    if (child) {
        parentRecord->children.push_back(hwnd);  // new children start at the bottom
    } else {
        // The new top-level goes to the top of its band, and it gets a surface before the host is
        // told.
        table.AddTopLevel(hwnd);
        detail::CreateSurface(w);
        if (window::Host* host = window::CurrentHost()) {
            host->TopLevelCreated(hwnd);
            host->TopLevelTitleChanged(hwnd, w->text);
        }
    }

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    window::ThreadState& here = detail::Here();
    if (here.createHook) {
        // The hook is moved out and cleared before it runs, so it fires once, and a window created
        // inside it does not run it again. It runs before WM_GETMINMAXINFO and WM_NCCREATE.
        window::CreateHook hook = std::move(here.createHook);
        here.createHook = nullptr;
        hook(hwnd, cs);
    }

    MINMAXINFO info = DefaultMinMax();
    detail::Call(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // Only resizable top-levels are clamped. The std::max keeps the upper bound from falling below
    // the lower, which std::clamp requires. Example: width 50 with a minimum track width of 112
    // becomes 112.
    if (!child && (style & WS_THICKFRAME)) {
        int cx = std::clamp<int>(w->Width(), info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
        int cy = std::clamp<int>(w->Height(), info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
        w->rect.right = w->rect.left + cx;
        w->rect.bottom = w->rect.top + cy;
        detail::ResizeSurface(w);
    }
    // Each Find after a message checks whether a handler destroyed the window; if so creation
    // returns null.
    if (!detail::Find(hwnd))
        return nullptr;
    // WM_NCCREATE returning 0 fails creation, while WM_CREATE fails only by returning -1; both
    // destroy the half-made window.
    if (!detail::Call(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!detail::Find(hwnd))
        return nullptr;
    // The client area is computed between the two messages, so WM_CREATE sees the real one.
    detail::RecalcClient(w, false);
    if (detail::Call(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!detail::Find(hwnd))
        return nullptr;
    // WM_SIZE and WM_MOVE are sent once as if restored, before the window is shown.
    detail::Call(w, WM_SIZE, SIZE_RESTORED, ClientSize(*w));
    detail::Call(w, WM_MOVE, 0, MovePoint(*w));
    if (!detail::Find(hwnd))
        return nullptr;
    // The window becomes visible only here, after creation messages; WS_MAXIMIZE shows it
    // maximised.
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return detail::Find(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    // Only the owning thread can destroy; a second call during destruction returns TRUE without
    // doing anything.
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    if (w->destroying)
        return TRUE;
    w->destroying = true;

    // Windows owned by this one are destroyed first. TopLevels returns a copy, so those recursive
    // destructions can change the table while this loop runs.
    for (HWND top : WindowTable::Instance().TopLevels()) {
        WindowPtr owned = detail::Find(top);
        if (owned && owned->owner == hwnd)
            DestroyWindow(top);
    }
    // The window disappears from the screen before any destroy message is sent.
    if (w->style & WS_VISIBLE) {
        if (w->IsChild())
            detail::InvalidateParentArea(*w);
        else if (window::Host* host = window::CurrentHost())
            host->TopLevelShown(hwnd, false);
        w->style &= ~WS_VISIBLE;
    }
    detail::ForgetWindow(hwnd);
    // WM_DESTROY goes down the tree, then WM_NCDESTROY comes back up from the deepest windows.
    SendDestroy(w);
    FreeWindow(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return detail::Find(hwnd) ? TRUE : FALSE;
}

// ---- tree and z-order -----------------------------------------------------------------------

HWND GetParent(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return nullptr;
    // A top-level gives its owner, so GetParent never returns the desktop window.
    return w->IsChild() ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent)
{
    WindowPtr w = detail::FindHere(child);
    WindowPtr p = detail::FindHere(newParent);
    // Only a child can move, both windows must belong to this thread, and the new parent may not
    // be the child or inside it. WS_CHILD and the window's position numbers stay as they are.
    if (!w || !p || !w->IsChild() || detail::IsAncestorOrSelf(child, newParent))
        return nullptr;
    HWND old = w->parent;
    if (WindowPtr oldParent = detail::Find(old)) {
        detail::InvalidateParentArea(*w);
        std::erase(oldParent->children, child);
    }
    w->parent = newParent;
    // The moved child goes to the top of its new parent's list.
    p->children.insert(p->children.begin(), child);
    detail::InvalidateClient(w, nullptr, true, true);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return nullptr;
    switch (flags) {
    case GA_PARENT: return w->IsChild() ? w->parent : GetDesktopWindow();
    case GA_ROOT: return detail::TopLevelOf(hwnd);
    // From the top-level the walk follows owner links until a window has no owner.
    case GA_ROOTOWNER: {
        HWND root = detail::TopLevelOf(hwnd);
        for (WindowPtr r = detail::Find(root); r && r->owner; r = detail::Find(r->owner))
            root = r->owner;
        return root;
    }
    default: return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER)
        return w->IsChild() ? nullptr : w->owner;
    // Siblings are a copy, either the parent's child list or the z-ordered top-levels; next moves
    // toward the bottom, previous toward the top.
    std::vector<HWND> siblings;
    if (w->IsChild()) {
        WindowPtr parent = detail::Find(w->parent);
        if (parent)
            siblings = parent->children;
    } else {
        siblings = WindowTable::Instance().TopLevels();
    }
    if (siblings.empty())
        return nullptr;
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : *(at + 1);
    case GW_HWNDPREV: return (at == siblings.end() || at == siblings.begin()) ? nullptr : *(at - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd) {
        auto tops = WindowTable::Instance().TopLevels();
        return tops.empty() ? nullptr : tops.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow()
{
    // Created on the first call and kept for the process. It enters the table but never the
    // top-level list, so WindowFromPoint and GetWindow among top-levels never meet it. Its size is
    // the screen at the first call.
    static HWND desktop = [] {
        WNDCLASS wc;
        wc.lpszClassName = "#32769";
        wc.lpfnWndProc = &DefWindowProc;
        RegisterClass(&wc);
        auto w = std::make_shared<WindowRecord>();
        w->thread = window::ThreadState::Current();
        w->windowClass = window::FindClass("#32769");
        w->proc = &DefWindowProc;
        w->style = WS_VISIBLE | WS_CLIPCHILDREN;
        window::Host* host = window::CurrentHost();
        SIZE screen = host ? host->ScreenSize() : SIZE{1280, 800};
        w->rect = {0, 0, screen.cx, screen.cy};
        w->client = {0, 0, screen.cx, screen.cy};
        return WindowTable::Instance().Add(w);
    }();
    return desktop;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    // True for any descendant, not only a direct child, but false for the window itself and for
    // owned top-levels, since the walk stops at the top-level.
    return hwnd != parent && detail::IsAncestorOrSelf(parent, hwnd) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND parent, int id)
{
    WindowPtr w = detail::Find(parent);
    if (!w)
        return nullptr;
    // Only direct children, in z-order; the first with the id wins.
    for (HWND child : w->children) {
        WindowPtr c = detail::Find(child);
        if (c && c->id == id)
            return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    // A top-level gives 0 even though its menu field holds what a child's id would.
    return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- geometry -------------------------------------------------------------------------------

namespace {

// A top-level's rectangle is in screen coordinates and a child's in its parent's client
// coordinates, so the recursion sums client origins up the tree. Example: a top-level at (100,50)
// with client at (4,30) and a child at (10,5) with client at (1,1) give (115,86).
POINT ClientOriginOnScreen(const WindowRecord& w)
{
    POINT origin{w.rect.left + w.client.left, w.rect.top + w.client.top};
    if (w.IsChild()) {
        if (WindowPtr parent = detail::Find(w.parent)) {
            POINT base = ClientOriginOnScreen(*parent);
            origin.x += base.x;
            origin.y += base.y;
        }
    }
    return origin;
}

} // namespace

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->rect;
    if (w->IsChild()) {
        if (WindowPtr parent = detail::Find(w->parent)) {
            POINT base = ClientOriginOnScreen(*parent);
            *rect = rects::Offset(*rect, base.x, base.y);
        }
    }
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !point)
        return FALSE;
    POINT origin = ClientOriginOnScreen(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !point)
        return FALSE;
    POINT origin = ClientOriginOnScreen(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a{0, 0};
    POINT b{0, 0};
    // A null source or target stands for the screen, leaving its origin at (0,0).
    if (from && !ClientToScreen(from, &a))
        return 0;
    if (to && !ClientToScreen(to, &b))
        return 0;
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed into two 16-bit halves. Example: from a client at screen (100,50) to one
    // at (40,20) moves each point by (60,30).
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    WINDOWPOS pos{hwnd, insertAfter, x, y, width, height, flags};
    if (!(flags & SWP_NOSENDCHANGING))
        detail::Call(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!detail::Find(hwnd))
        return FALSE;
    flags = pos.flags;

    RECT oldRect = w->rect;
    RECT oldClient = w->client;
    RECT next = oldRect;
    // A move keeps the size and a resize keeps the top-left corner.
    if (!(flags & SWP_NOMOVE))
        next = rects::Offset(next, pos.x - oldRect.left, pos.y - oldRect.top);
    if (!(flags & SWP_NOSIZE)) {
        next.right = next.left + std::max(pos.cx, 0);
        next.bottom = next.top + std::max(pos.cy, 0);
    }
    bool moved = next.left != oldRect.left || next.top != oldRect.top;
    bool sized = (next.right - next.left) != (oldRect.right - oldRect.left) ||
                 (next.bottom - next.top) != (oldRect.bottom - oldRect.top);
    bool wasVisible = detail::IsVisibleChain(*w);
    // The parent repaints where the child was, before the rectangle changes; the new area is
    // invalidated later.
    if ((moved || sized) && w->IsChild() && wasVisible && !(flags & SWP_NOREDRAW))
        detail::InvalidateParentArea(*w);

    w->rect = next;
    if (!(flags & SWP_NOZORDER)) {
        if (w->IsChild()) {
            if (WindowPtr parent = detail::Find(w->parent))
                ReorderChild(parent, hwnd, insertAfter);
        } else {
            ReorderTopLevel(w, insertAfter);
        }
    }
    // A plain move keeps the client area, so RecalcClient runs only on a size change or when the
    // frame is asked to be recomputed.
    if (sized || (flags & SWP_FRAMECHANGED))
        detail::RecalcClient(w, true);
    bool clientSized = (w->client.right - w->client.left) != (oldClient.right - oldClient.left) ||
                       (w->client.bottom - w->client.top) != (oldClient.bottom - oldClient.top);
    if (!w->IsChild()) {
        // Only top-levels have a surface to resize and a desktop window to move.
        if (sized)
            detail::ResizeSurface(w);
        window::Host* host = window::CurrentHost();
        if (host && (moved || sized) && !t_fromDesktop)
            host->TopLevelMoved(hwnd, w->rect);
    }
    // Show or hide follows the geometry change, so the window appears already at its new place.
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE))
        SetVisible(w, true);
    else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE))
        SetVisible(w, false);
    // A window destroyed while being shown or hidden still counts as a successful call.
    if (!detail::Find(hwnd))
        return TRUE;

    // A z-order change repaints only a child; top-level stacking is the desktop's.
    bool zChanged = !(flags & SWP_NOZORDER) && w->IsChild();
    if ((sized || moved || zChanged || (flags & SWP_FRAMECHANGED)) && !(flags & SWP_NOREDRAW)) {
        detail::InvalidateFrame(w);
        detail::InvalidateClient(w, nullptr, true, true);
    }
    if (!(flags & SWP_NOACTIVATE) && !w->IsChild() && (w->style & WS_VISIBLE))
        detail::ActivateTopLevel(hwnd, WA_ACTIVE);

    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = w->Width();
    pos.cy = w->Height();
    // SWP_NOMOVE and SWP_NOSIZE are added when nothing moved or resized, then SWP_NOSIZE is
    // cleared whenever the client size changed, even if the caller passed it. Example:
    // SWP_FRAMECHANGED with the same window size but a smaller client area reports a size change.
    pos.flags = flags | (moved ? 0u : SWP_NOMOVE) | ((sized || clientSized) ? 0u : SWP_NOSIZE);
    pos.flags &= ~(clientSized ? SWP_NOSIZE : 0u);
    NotifyPosChanged(w, pos);
    return TRUE;
}

namespace {

// The deepest visible, enabled window under a point given in the window's parent-client
// coordinates (screen coordinates for a top-level).
HWND DeepestAt(const WindowPtr& w, POINT p)
{
    // A hidden window hides its whole subtree; disabled children are skipped below, but the
    // top-level passed in is tested even when disabled. Children are tried front first and only
    // when the point is inside the client area; with no child hit the window itself is the result.
    if (!(w->style & WS_VISIBLE) || !rects::Contains(w->rect, p))
        return nullptr;
    if (detail::OutsideShape(*w, POINT{p.x - w->rect.left, p.y - w->rect.top}))
        return nullptr;  // a hole of a shaped window: the point belongs to what is below
    POINT inClient{p.x - w->rect.left - w->client.left, p.y - w->rect.top - w->client.top};
    RECT clientBox{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (rects::Contains(clientBox, inClient)) {
        for (HWND child : w->children) {
            WindowPtr c = detail::Find(child);
            if (!c || (c->style & WS_DISABLED))
                continue;
            if (HWND hit = DeepestAt(c, inClient))
                return hit;
        }
    }
    return w->hwnd;
}

} // namespace

namespace window::detail {
// The point is passed unchanged to DeepestAt, which reads it in the same coordinates as the
// top-level's rectangle.
HWND WindowAtInTop(HWND top, POINT screen)
{
    WindowPtr w = Find(top);
    return w ? DeepestAt(w, screen) : nullptr;
}
} // namespace window::detail

HWND WindowFromPoint(POINT screenPoint)
{
    // Top-levels are tried from the front of the z-order, iconic ones skipped; the first hit wins.
    for (HWND top : WindowTable::Instance().TopLevels()) {
        WindowPtr w = detail::Find(top);
        if (!w || w->iconic)
            continue;
        if (HWND hit = DeepestAt(w, screenPoint))
            return hit;
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT clientPoint)
{
    WindowPtr w = detail::Find(parent);
    if (!w)
        return nullptr;
    RECT clientBox{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!rects::Contains(clientBox, clientPoint))
        return nullptr;
    // Only direct children, front first; unlike DeepestAt, hidden and disabled children are
    // returned too. A point inside the client area but on no child returns the parent itself.
    for (HWND child : w->children) {
        WindowPtr c = detail::Find(child);
        if (c && rects::Contains(c->rect, clientPoint) &&
            !detail::OutsideShape(*c, POINT{clientPoint.x - c->rect.left, clientPoint.y - c->rect.top}))
            return child;
    }
    return parent;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !placement)
        return FALSE;
    placement->flags = 0;
    placement->showCmd = w->iconic ? SW_SHOWMINIMIZED : w->zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // Minimised and maximised positions are reported as (-1,-1).
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = w->zoomed ? w->normalRect : w->rect;
    return TRUE;
}

namespace {

struct DeferLists {
    // Each list is keyed by its handle value; values grow by a fixed step from a starting value
    // and are never reused on a thread. The map is per thread, so a handle from one thread finds
    // nothing on another.
    std::map<std::uintptr_t, std::vector<WINDOWPOS>> lists;
    std::uintptr_t next = 0x100;
};

DeferLists& Deferred()
{
    thread_local DeferLists lists;
    return lists;
}

} // namespace

HDWP BeginDeferWindowPos(int count)
{
    DeferLists& all = Deferred();
    std::uintptr_t id = all.next;
    all.next += 8;
    all.lists[id].reserve(static_cast<size_t>(std::max(count, 0)));
    return reinterpret_cast<HDWP>(id);
}

HDWP DeferWindowPos(HDWP list, HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    DeferLists& all = Deferred();
    auto it = all.lists.find(reinterpret_cast<std::uintptr_t>(list));
    if (it == all.lists.end())
        return nullptr;
    // A window not owned by this thread discards the whole list and returns null; ending the old
    // handle then returns FALSE.
    if (!detail::FindHere(hwnd)) {
        all.lists.erase(it);
        return nullptr;
    }
    it->second.push_back(WINDOWPOS{hwnd, insertAfter, x, y, width, height, flags});
    return list;
}

BOOL EndDeferWindowPos(HDWP list)
{
    DeferLists& all = Deferred();
    auto it = all.lists.find(reinterpret_cast<std::uintptr_t>(list));
    if (it == all.lists.end())
        return FALSE;
    // The list is taken out of the map before any move, so procedures that begin new lists during
    // the moves do not disturb it. The moves run in the order deferred, and their results are not
    // checked.
    std::vector<WINDOWPOS> moves = std::move(it->second);
    all.lists.erase(it);
    for (const WINDOWPOS& move : moves)
        SetWindowPos(move.hwnd, move.hwndInsertAfter, move.x, move.y, move.cx, move.cy, move.flags);
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    WindowRecord probe;
    probe.style = style;
    probe.exStyle = exStyle;
    // The client area of a trial 1000x1000 window gives the frame widths, and the rectangle grows
    // by the same amounts. Example: WS_BORDER alone gives client {1,1,999,999}, so the rectangle
    // grows by 1 on every side.
    RECT client = detail::DefaultClientFor(probe, RECT{0, 0, 1000, 1000});
    rect->left -= client.left;
    rect->top -= client.top;
    rect->right += 1000 - client.right;
    rect->bottom += 1000 - client.bottom;
    // A frame's menu bar takes one menu line at the top of what would be client area.
    if (menu && !(style & WS_CHILD))
        rect->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}

// ---- show / enable --------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int command)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // Only top-levels without WS_EX_NOACTIVATE are activated; the return value is always the
    // visibility before the call.
    bool activate = !w->IsChild() && !(w->exStyle & WS_EX_NOACTIVATE);
    switch (command) {
    case SW_HIDE:
        // Hiding returns at once, so it never activates.
        if (wasVisible)
            SetVisible(w, false);
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!wasVisible)
            SetVisible(w, true);
        // A child becomes visible but never iconic. The window gets SIZE_MINIMIZED with a zero
        // size, and this case returns before the activation step, so minimising never activates.
        if (!w->iconic && !w->IsChild()) {
            w->iconic = true;
            if (window::Host* host = window::CurrentHost())
                host->TopLevelMinimize(hwnd);
            detail::Call(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return wasVisible;
    case SW_SHOWMAXIMIZED:
        // A hidden window takes its maximised size first and then appears at it: it is laid
        // out, painted and put on the desktop once, at the size the user sees.
        w->iconic = false;
        SetMaximized(w, true);
        if (!wasVisible && detail::Find(hwnd))
            SetVisible(w, true);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        if (!wasVisible)
            SetVisible(w, true);
        // Leaving the iconic state repaints and sends WM_SIZE; a window still zoomed reports
        // SIZE_MAXIMIZED here.
        if (w->iconic) {
            w->iconic = false;
            detail::InvalidateClient(w, nullptr, true, true);
            detail::Call(w, WM_SIZE, SizeKind(*w), ClientSize(*w));
        }
        if (w->zoomed && command != SW_SHOWDEFAULT)
            SetMaximized(w, false);
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        activate = false;
        if (!wasVisible)
            SetVisible(w, true);
        break;
    // Any command not named above acts like SW_SHOW.
    default:  // SW_SHOW
        if (!wasVisible)
            SetVisible(w, true);
        break;
    }
    if (activate && detail::Find(hwnd))
        detail::ActivateTopLevel(hwnd, WA_ACTIVE);
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return FALSE;
    // Unlike IsVisibleChain, an iconic window still counts as visible here, and a parent that
    // cannot be found ends the walk as visible.
    for (WindowPtr up = w; up; up = up->IsChild() ? detail::Find(up->parent) : nullptr) {
        if (!(up->style & WS_VISIBLE))
            return FALSE;
    }
    return TRUE;
}

BOOL IsZoomed(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    return w && w->zoomed ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    return w && w->iconic ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Returns the earlier disabled state; no message is sent when the state does not change.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        window::ThreadState& here = detail::Here();
        // Disabling takes capture and focus away from the window and its descendants before
        // WM_ENABLE is sent.
        if (here.capture && detail::IsAncestorOrSelf(hwnd, here.capture))
            ReleaseCapture();
        if (here.focus && detail::IsAncestorOrSelf(hwnd, here.focus))
            SetFocus(nullptr);
    }
    detail::Call(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- text and window longs ------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!detail::Find(hwnd))
        return FALSE;
    // The text goes through the procedure's WM_SETTEXT, so its result decides success; a null text
    // is sent as an empty string.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    // The buffer is terminated first, so a procedure that writes nothing leaves an empty string.
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// The class's extra window bytes (cbWndExtra), read and written a pointer at a time.
LONG_PTR* ExtraSlot(WindowRecord& w, int index)
{
    // The index is a byte offset, and a whole LONG_PTR must fit. Example: with 16 extra bytes and
    // an 8-byte LONG_PTR, index 8 works and index 9 gives null. The offset need not be aligned,
    // which is why the callers copy with memcpy.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size())
        return nullptr;
    return reinterpret_cast<LONG_PTR*>(w.extra.data() + index);
}

} // namespace

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return 0;
    // An index out of range reads as 0, the same as a stored zero.
    if (index >= 0) {
        LONG_PTR* slot = ExtraSlot(*w, index);
        LONG_PTR value = 0;
        if (slot)
            std::memcpy(&value, slot, sizeof value);
        return value;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID: return w->IsChild() ? w->id : reinterpret_cast<LONG_PTR>(w->menu);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return 0;
    // The old value is read first and returned, so 0 means either a stored zero or an unknown
    // index or out-of-range offset.
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    if (index >= 0) {
        LONG_PTR* slot = ExtraSlot(*w, index);
        if (!slot)
            return 0;
        std::memcpy(slot, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // Style words change at once; the frame is recomputed when SWP_FRAMECHANGED asks.
        STYLESTRUCT change{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        // The negative index itself travels as wParam, telling the handlers which word is
        // changing.
        WPARAM which = static_cast<WPARAM>(static_cast<LONG_PTR>(index));
        // The handler may change styleNew, and the changed value is the one stored.
        detail::Call(w, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&change));
        if (index == GWL_STYLE) {
            // A window does not change between child and top-level; its visible bit changes
            // below, with the window.
            DWORD keep = w->style & (WS_CHILD | WS_VISIBLE);
            // Example: old style WS_CHILD with new value WS_POPUP keeps WS_CHILD and takes
            // WS_POPUP, giving both bits.
            w->style = (change.styleNew & ~(WS_CHILD | WS_VISIBLE)) | keep;
        } else {
            w->exStyle = change.styleNew;
        }
        detail::Call(w, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&change));
        // Setting or clearing WS_VISIBLE shows or hides the window itself (on the desktop for a
        // top-level one), as ShowWindow does without activating it: the bit never says a window
        // is seen while the desktop shows nothing.
        const bool visible = (change.styleNew & WS_VISIBLE) != 0;
        // Shows or hides through SetVisible only if the window survived the style messages and the
        // asked visibility differs from the current one.
        if (index == GWL_STYLE && detail::Find(hwnd) && visible != ((w->style & WS_VISIBLE) != 0))
            SetVisible(w, visible);
        break;
    }
    case GWLP_ID:
        if (w->IsChild())
            w->id = value;
        else
            w->menu = reinterpret_cast<HMENU>(value);
        break;
    case GWLP_HWNDPARENT:
        // A child ignores a new owner but still gets the old value back.
        if (!w->IsChild())
            w->owner = reinterpret_cast<HWND>(value);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    default:
        return 0;
    }
    return old;
}

// ---- framework hooks ------------------------------------------------------------------------

namespace window {

void SetObject(HWND hwnd, void* object)
{
    // Cleared again by FreeWindow, so the object pointer never outlives the window's table entry.
    if (WindowPtr w = detail::Find(hwnd))
        w->object = object;
}

void* GetObject(HWND hwnd)
{
    WindowPtr w = detail::Find(hwnd);
    return w ? w->object : nullptr;
}

void HookNextCreate(CreateHook hook)
{
    // One hook per thread for the next CreateWindowEx; setting another before that replaces the
    // first.
    detail::Here().createHook = std::move(hook);
}

int DispatchDepth(HWND hwnd)
{
    // A dead handle reads as 0, the same as a window not being dispatched.
    WindowPtr w = detail::Find(hwnd);
    return w ? w->dispatchDepth : 0;
}

} // namespace window
