// Window scroll bars: their state, their place in the non-client area, drawing, and the
// tracking loop that turns presses on arrows, page areas and the thumb into WM_HSCROLL and
// WM_VSCROLL codes.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ScrollBarLook.h"
#include "platform/window/Internals.h"
#include "platform/window/ScrollInfo.h"
#include "platform/window/SurfaceGlue.h"

#include <algorithm>

using window::WindowPtr;
namespace detail = window::detail;

namespace {

// Width of a vertical bar, height of a horizontal one, and the size of an arrow button.
int BarSize()
{
    // SM_CXVSCROLL serves both orientations, including the height of a horizontal bar.
    return GetSystemMetrics(SM_CXVSCROLL);
}

int MaxPos(const window::ScrollBarState& s)
{
    // Delegates to ScrollBarLook, so clamping uses the same limit the bar is drawn with.
    return gdi::ScrollBarLook::MaxPos(gdi::ScrollRange{s.min, s.max, s.page, s.pos});
}

bool ShouldShow(const window::ScrollBarState& s)
{
    // The range is computed in 64 bits because max - min + 1 overflows int when min is INT_MIN and
    // max is INT_MAX. For example, min 0, max 99, page 100 gives range 100, and the page is not
    // below it, so the bar is hidden.
    long long range = static_cast<long long>(s.max) - s.min + 1;
    return s.max > s.min && (s.page == 0 || static_cast<long long>(s.page) < range);
}

// The bar in window coordinates, beside or below the client area.
RECT BarRect(const window::WindowRecord& w, int which)
{
    // The bars sit just outside the client rect, in window coordinates. The horizontal bar spans
    // only the client width, and DrawScrollBars fills the corner square.
    if (which == SB_VERT)
        return RECT{w.client.right, w.client.top, w.client.right + BarSize(), w.client.bottom};
    return RECT{w.client.left, w.client.bottom, w.client.right, w.client.bottom + BarSize()};
}

gdi::ScrollBarLook Look(const window::WindowRecord& w, int which)
{
    const window::ScrollBarState& s = w.bars[which];
    // While the thumb is dragged, trackPos is drawn, so the thumb follows the mouse before the
    // application moves pos.
    return gdi::ScrollBarLook(BarRect(w, which), which == SB_VERT,
                              gdi::ScrollRange{s.min, s.max, s.page, s.tracking ? s.trackPos : s.pos});
}

void ApplyVisibility(const WindowPtr& w, int which, bool show)
{
    // Only a real change goes on to SWP_FRAMECHANGED, which recalculates the frame and the client
    // rect.
    if (w->bars[which].shown == show)
        return;
    w->bars[which].shown = show;
    SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool ValidBar(int bar)
{
    return bar == SB_HORZ || bar == SB_VERT;
}

} // namespace

namespace window::detail {

LRESULT ScrollBarHitTest(const WindowRecord& w, POINT screen)
{
    RECT windowRect;
    GetWindowRect(w.hwnd, &windowRect);
    // The screen point becomes window coordinates through the window rect. The vertical bar is
    // tested first, and a bar that is not shown is never hit.
    POINT local{screen.x - windowRect.left, screen.y - windowRect.top};
    if (w.bars[SB_VERT].shown && rects::Contains(BarRect(w, SB_VERT), local))
        return HTVSCROLL;
    if (w.bars[SB_HORZ].shown && rects::Contains(BarRect(w, SB_HORZ), local))
        return HTHSCROLL;
    return HTNOWHERE;
}

void DrawScrollBars(const WindowPtr& w)
{
    if (!w->bars[SB_VERT].shown && !w->bars[SB_HORZ].shown)
        return;
    HDC dc = GetWindowDC(w->hwnd);
    if (!dc)
        return;
    for (int which : {SB_VERT, SB_HORZ}) {
        const ScrollBarState& s = w->bars[which];
        if (s.shown)
            Look(*w, which).Paint(dc, static_cast<gdi::ScrollPart>(s.pressed), ShouldShow(s));
    }
    if (w->bars[SB_VERT].shown && w->bars[SB_HORZ].shown)  // the corner between both bars
        glue::FillSolid(dc, RECT{w->client.right, w->client.bottom, w->client.right + BarSize(), w->client.bottom + BarSize()},
                        GetSysColor(COLOR_BTNFACE));
    glue::FreeDC(dc);
}

namespace {

// Shows which part the mouse holds (None when it lets go) and whether the thumb is dragged.
void ShowPressed(HWND hwnd, int which, gdi::ScrollPart part, bool tracking)
{
    // The window is looked up again because a message sent during tracking may destroy it.
    WindowPtr live = Find(hwnd);
    if (!live)
        return;
    live->bars[which].pressed = static_cast<int>(part);
    live->bars[which].tracking = tracking;
    DrawScrollBars(live);
}

UINT CodeFor(gdi::ScrollPart part)
{
    // None and Thumb fall to the default. Callers pass neither: None returns early and the thumb
    // sends no code on press.
    switch (part) {
    case gdi::ScrollPart::LessArrow: return SB_LINEUP;
    case gdi::ScrollPart::MoreArrow: return SB_LINEDOWN;
    case gdi::ScrollPart::LessPage: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
    }
}

} // namespace

void ScrollBarTrack(const WindowPtr& w, int which, POINT screen)
{
    HWND hwnd = w->hwnd;
    UINT message = which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    RECT windowRect;
    GetWindowRect(hwnd, &windowRect);
    POINT local{screen.x - windowRect.left, screen.y - windowRect.top};
    // This check comes before the hit test, so a bar with no range takes no clicks at all.
    if (!ShouldShow(w->bars[which]))
        return;  // a bar kept on screen without a range takes no clicks
    const gdi::ScrollBarLook look = Look(*w, which);
    const gdi::ScrollPart part = look.HitTest(local);
    if (part == gdi::ScrollPart::None)
        return;
    const bool onThumb = part == gdi::ScrollPart::Thumb;
    // grab is how far into the thumb the press landed. Keeping it stops the thumb jumping under
    // the cursor: pressed 5 pixels in, the thumb later starts 5 pixels before the mouse.
    const int grab = look.Along(local) - look.ThumbStart();
    w->bars[which].trackPos = w->bars[which].pos;
    ShowPressed(hwnd, which, part, onThumb);
    if (!onThumb)
        SendMessage(hwnd, message, CodeFor(part), 0);
    // Follow the mouse until the button comes up. Input that was queued before the capture
    // arrives as non-client messages; both kinds are understood.
    SetCapture(hwnd);
    MSG msg;
    while (GetCapture() == hwnd) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // With no message queued, tracking stops once the high bit shows the left button is
            // up, even if its button-up message was missed.
            if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
                break;
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT)
            break;
        // Only a button-up addressed to this window ends tracking.
        if (msg.hwnd == hwnd && (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP))
            break;
        if (msg.hwnd == hwnd && (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) && onThumb) {
            WindowPtr live = Find(hwnd);
            if (!live)
                break;
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            // WM_MOUSEMOVE carries client coordinates, converted here to screen; non-client moves
            // are already in screen coordinates. windowRect is the one taken when tracking began.
            if (msg.message == WM_MOUSEMOVE)
                ClientToScreen(hwnd, &p);
            const POINT at{p.x - windowRect.left, p.y - windowRect.top};
            // The offset comes from the original look, and the position from a fresh look, so a
            // range changed during the drag is honoured.
            const int pos = Look(*live, which).PositionAt(look.Along(at) - grab);
            // A repeated position sends no SB_THUMBTRACK.
            if (pos == live->bars[which].trackPos)
                continue;
            live->bars[which].trackPos = pos;
            DrawScrollBars(live);
            // The position is cast to WORD, so only 16 bits travel in wParam: 70000 arrives as
            // 4464. GetScrollInfo returns the full trackPos.
            SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
            continue;
        }
        // Other mouse input is dropped while tracking; keyboard, paint and other messages are
        // dispatched as usual.
        if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
            (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (msg.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(msg.wParam));
    if (GetCapture() == hwnd)
        ReleaseCapture();
    ShowPressed(hwnd, which, gdi::ScrollPart::None, false);
    // SB_THUMBPOSITION follows only a thumb drag, and pos itself is not changed here. SB_ENDSCROLL
    // is sent whenever the window still exists.
    if (WindowPtr live = Find(hwnd); live && onThumb)
        SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(live->bars[which].trackPos)), 0);
    if (Find(hwnd))
        SendMessage(hwnd, message, SB_ENDSCROLL, 0);
}

} // namespace window::detail

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w || !info || !ValidBar(bar))
        return 0;
    window::ScrollBarState& s = w->bars[bar];
    // The steps run in order: range, then page, then page capped to the range, then position, then
    // clamp.
    if (info->fMask & SIF_RANGE) {
        s.min = info->nMin;
        s.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        s.page = info->nPage;
    long long range = static_cast<long long>(s.max) - s.min + 1;
    // For example, min 0, max 9 and page 50 cap the page to 10.
    if (range > 0 && s.page > range)
        s.page = static_cast<UINT>(range);
    if (info->fMask & SIF_POS)
        s.pos = info->nPos;
    // The clamp applies on every call, so a new range can move pos even without SIF_POS. The
    // clamped pos is returned.
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
    // SIF_DISABLENOSCROLL keeps the bar shown even when it has no usable range.
    bool show = ShouldShow(s) || (info->fMask & SIF_DISABLENOSCROLL);
    ApplyVisibility(w, bar, show);
    // Only the frame is invalidated, and only when the bar is shown.
    if (redraw && s.shown)
        detail::InvalidateFrame(w);
    return s.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !info || !ValidBar(bar))
        return FALSE;
    const window::ScrollBarState& s = w->bars[bar];
    // An all-zero state on a hidden bar counts as never set.
    if (s.min == 0 && s.max == 0 && s.page == 0 && s.pos == 0 && !s.shown)
        return FALSE;  // no scroll information
    FillScrollInfo(*info, SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, s.min, s.max, s.page, s.pos, s.trackPos});
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w || !ValidBar(bar))
        return 0;
    // Returns the position from before the call, not the clamped new one.
    int previous = w->bars[bar].pos;
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    WindowPtr w = detail::Find(hwnd);
    return w && ValidBar(bar) ? w->bars[bar].pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    // The comma operator discards SetScrollInfo's result and yields TRUE.
    return detail::FindHere(hwnd) && ValidBar(bar) ? (SetScrollInfo(hwnd, bar, &info, redraw), TRUE) : FALSE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !ValidBar(bar) || !minPos || !maxPos)
        return FALSE;
    *minPos = w->bars[bar].min;
    *maxPos = w->bars[bar].max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    // SB_BOTH applies to both bars. Any other bar value changes nothing and still returns TRUE.
    // The range and position are untouched.
    if (bar == SB_HORZ || bar == SB_BOTH)
        ApplyVisibility(w, SB_HORZ, show != FALSE);
    if (bar == SB_VERT || bar == SB_BOTH)
        ApplyVisibility(w, SB_VERT, show != FALSE);
    return TRUE;
}
