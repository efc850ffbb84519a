// Window scroll bars: their state, their place in the non-client area, drawing, and the
// tracking loop that turns presses on arrows, page areas and the thumb into WM_HSCROLL and
// WM_VSCROLL codes.
#include "platform/gdi/Gdi.h"
#include "platform/window/Internals.h"
#include "platform/window/SurfaceGlue.h"

#include <algorithm>

using window::WindowPtr;
namespace detail = window::detail;

namespace {

// Width of a vertical bar, height of a horizontal one, and the size of an arrow button.
int BarSize()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

struct BarGeometry {
    RECT bar{};       // window coordinates
    RECT lowArrow{};  // up or left
    RECT highArrow{}; // down or right
    RECT thumb{};
    int trackStart = 0;
    int trackLength = 0;
    int thumbLength = 0;
    bool vertical = true;
};

int MaxPos(const window::ScrollBarState& s)
{
    return std::max(s.min, s.max - std::max<int>(static_cast<int>(s.page), 1) + 1);
}

bool ShouldShow(const window::ScrollBarState& s)
{
    long long range = static_cast<long long>(s.max) - s.min + 1;
    return s.max > s.min && (s.page == 0 || static_cast<long long>(s.page) < range);
}

BarGeometry Geometry(const window::WindowRecord& w, int which)
{
    const window::ScrollBarState& s = w.bars[which];
    BarGeometry g;
    g.vertical = which == SB_VERT;
    if (g.vertical) {
        g.bar = RECT{w.client.right, w.client.top, w.client.right + BarSize(), w.client.bottom};
        int len = g.bar.bottom - g.bar.top;
        int arrow = std::min(BarSize(), len / 2);
        g.lowArrow = RECT{g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow};
        g.highArrow = RECT{g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom};
        g.trackStart = g.bar.top + arrow;
        g.trackLength = std::max(0, len - 2 * arrow);
    } else {
        g.bar = RECT{w.client.left, w.client.bottom, w.client.right, w.client.bottom + BarSize()};
        int len = g.bar.right - g.bar.left;
        int arrow = std::min(BarSize(), len / 2);
        g.lowArrow = RECT{g.bar.left, g.bar.top, g.bar.left + arrow, g.bar.bottom};
        g.highArrow = RECT{g.bar.right - arrow, g.bar.top, g.bar.right, g.bar.bottom};
        g.trackStart = g.bar.left + arrow;
        g.trackLength = std::max(0, len - 2 * arrow);
    }
    long long range = static_cast<long long>(s.max) - s.min + 1;
    g.thumbLength = s.page ? static_cast<int>(g.trackLength * static_cast<long long>(s.page) / std::max(range, 1LL)) : BarSize();
    g.thumbLength = std::clamp(g.thumbLength, std::min(8, g.trackLength), g.trackLength);
    int span = MaxPos(s) - s.min;
    int offset = span > 0 ? static_cast<int>(static_cast<long long>(g.trackLength - g.thumbLength) * (s.pos - s.min) / span) : 0;
    if (g.vertical)
        g.thumb = RECT{g.bar.left, g.trackStart + offset, g.bar.right, g.trackStart + offset + g.thumbLength};
    else
        g.thumb = RECT{g.trackStart + offset, g.bar.top, g.trackStart + offset + g.thumbLength, g.bar.bottom};
    return g;
}

// Position for the thumb's leading edge at `along` (window coordinates on the bar's axis).
int PositionFor(const window::ScrollBarState& s, const BarGeometry& g, int along)
{
    int room = g.trackLength - g.thumbLength;
    if (room <= 0)
        return s.min;
    int offset = std::clamp(along - g.trackStart, 0, room);
    return s.min + static_cast<int>(static_cast<long long>(MaxPos(s) - s.min) * offset / room);
}

void ApplyVisibility(const WindowPtr& w, int which, bool show)
{
    if (w->bars[which].shown == show)
        return;
    w->bars[which].shown = show;
    SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool ValidBar(int bar)
{
    return bar == SB_HORZ || bar == SB_VERT;
}

void Raised(HDC dc, const RECT& r)
{
    namespace glue = window::glue;
    glue::FillSolid(dc, r, RGB(212, 208, 200));
    glue::FillSolid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, RGB(255, 255, 255));
    glue::FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, RGB(255, 255, 255));
    glue::FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, RGB(64, 64, 64));
    glue::FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, RGB(64, 64, 64));
    glue::FillSolid(dc, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, RGB(128, 128, 128));
    glue::FillSolid(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, RGB(128, 128, 128));
}

// A small solid triangle pointing up (0), down (1), left (2) or right (3).
void Arrow(HDC dc, const RECT& r, int direction)
{
    int cx = (r.left + r.right) / 2;
    int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        switch (direction) {
        case 0: window::glue::FillSolid(dc, RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i}, 0); break;
        case 1: window::glue::FillSolid(dc, RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, 0); break;
        case 2: window::glue::FillSolid(dc, RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1}, 0); break;
        default: window::glue::FillSolid(dc, RECT{cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i}, 0); break;
        }
    }
}

} // namespace

namespace window::detail {

LRESULT ScrollBarHitTest(const WindowRecord& w, POINT screen)
{
    RECT windowRect;
    GetWindowRect(w.hwnd, &windowRect);
    POINT local{screen.x - windowRect.left, screen.y - windowRect.top};
    if (w.bars[SB_VERT].shown && rects::Contains(Geometry(w, SB_VERT).bar, local))
        return HTVSCROLL;
    if (w.bars[SB_HORZ].shown && rects::Contains(Geometry(w, SB_HORZ).bar, local))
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
        if (!w->bars[which].shown)
            continue;
        BarGeometry g = Geometry(*w, which);
        glue::FillSolid(dc, g.bar, RGB(236, 233, 216));
        Raised(dc, g.lowArrow);
        Raised(dc, g.highArrow);
        Arrow(dc, g.lowArrow, g.vertical ? 0 : 2);
        Arrow(dc, g.highArrow, g.vertical ? 1 : 3);
        if (!rects::IsEmpty(g.thumb))
            Raised(dc, g.thumb);
    }
    if (w->bars[SB_VERT].shown && w->bars[SB_HORZ].shown)  // the corner between both bars
        glue::FillSolid(dc, RECT{w->client.right, w->client.bottom, w->client.right + BarSize(), w->client.bottom + BarSize()},
                        RGB(212, 208, 200));
    glue::FreeDC(dc);
}

void ScrollBarTrack(const WindowPtr& w, int which, POINT screen)
{
    HWND hwnd = w->hwnd;
    UINT message = which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    RECT windowRect;
    GetWindowRect(hwnd, &windowRect);
    POINT local{screen.x - windowRect.left, screen.y - windowRect.top};
    BarGeometry g = Geometry(*w, which);
    int along = g.vertical ? local.y : local.x;
    int grab = along - (g.vertical ? g.thumb.top : g.thumb.left);
    bool onThumb = rects::Contains(g.thumb, local);
    if (!onThumb) {
        UINT code = SB_PAGEDOWN;
        if (rects::Contains(g.lowArrow, local))
            code = SB_LINEUP;
        else if (rects::Contains(g.highArrow, local))
            code = SB_LINEDOWN;
        else if (along < (g.vertical ? g.thumb.top : g.thumb.left))
            code = SB_PAGEUP;
        SendMessage(hwnd, message, code, 0);
    }
    // Follow the mouse until the button comes up. Input that was queued before the capture
    // arrives as non-client messages; both kinds are understood.
    SetCapture(hwnd);
    MSG msg;
    while (GetCapture() == hwnd) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
                break;
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT)
            break;
        if (msg.hwnd == hwnd && (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP))
            break;
        if (msg.hwnd == hwnd && (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) && onThumb) {
            WindowPtr live = Find(hwnd);
            if (!live)
                break;
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.message == WM_MOUSEMOVE)
                ClientToScreen(hwnd, &p);
            int pos = PositionFor(live->bars[which], Geometry(*live, which),
                                  (g.vertical ? p.y - windowRect.top : p.x - windowRect.left) - grab);
            live->bars[which].trackPos = pos;
            SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
            continue;
        }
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
    if (info->fMask & SIF_RANGE) {
        s.min = info->nMin;
        s.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        s.page = info->nPage;
    long long range = static_cast<long long>(s.max) - s.min + 1;
    if (range > 0 && s.page > range)
        s.page = static_cast<UINT>(range);
    if (info->fMask & SIF_POS)
        s.pos = info->nPos;
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
    bool show = ShouldShow(s) || (info->fMask & SIF_DISABLENOSCROLL);
    ApplyVisibility(w, bar, show);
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
    if (s.min == 0 && s.max == 0 && s.page == 0 && s.pos == 0 && !s.shown)
        return FALSE;  // no scroll information
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.trackPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w || !ValidBar(bar))
        return 0;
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
    if (bar == SB_HORZ || bar == SB_BOTH)
        ApplyVisibility(w, SB_HORZ, show != FALSE);
    if (bar == SB_VERT || bar == SB_BOTH)
        ApplyVisibility(w, SB_VERT, show != FALSE);
    return TRUE;
}
