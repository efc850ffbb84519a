// The scroll-bar control: arrows, page areas and a thumb, horizontal (SBS_HORZ) or vertical
// (SBS_VERT). It keeps range, page and position (SBM_ messages) and tells its parent what the
// user did with WM_HSCROLL/WM_VSCROLL, ending each action with SB_ENDSCROLL.
#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace controls::detail {
namespace {

enum class Part { None, LessArrow, LessPage, Thumb, MorePage, MoreArrow };

struct BarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    Part pressed = Part::None;
    int grab = 0;  // where in the thumb the pointer took it
};
StateTable<BarState> g_bars;

bool Vertical(HWND hwnd)
{
    return (Style(hwnd) & SBS_VERT) != 0;
}

int MaxPos(const BarState& s)
{
    return std::max(s.min, s.max - std::max(static_cast<int>(s.page), 1) + 1);
}

struct Geometry {
    int length = 0;   // along the bar
    int arrow = 0;
    int thumbStart = 0;
    int thumbLength = 0;
};

Geometry Measure(HWND hwnd, const BarState& s)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    Geometry g;
    g.length = Vertical(hwnd) ? client.bottom : client.right;
    int thickness = Vertical(hwnd) ? client.right : client.bottom;
    g.arrow = std::min(thickness, g.length / 2);
    int track = g.length - 2 * g.arrow;
    int range = s.max - s.min + 1;
    if (track <= 8 || range <= 0)
        return g;
    g.thumbLength = s.page ? std::max(8, static_cast<int>(static_cast<long long>(track) * static_cast<int>(s.page) / range))
                           : std::min(thickness, track);
    g.thumbLength = std::min(g.thumbLength, track);
    int span = MaxPos(s) - s.min;
    int position = s.pressed == Part::Thumb ? s.trackPos : s.pos;
    g.thumbStart = g.arrow + (span > 0 ? static_cast<int>(static_cast<long long>(track - g.thumbLength) * (position - s.min) / span) : 0);
    return g;
}

RECT Along(HWND hwnd, int from, int to)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    return Vertical(hwnd) ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
}

Part HitPart(HWND hwnd, const BarState& s, POINT p)
{
    Geometry g = Measure(hwnd, s);
    int at = Vertical(hwnd) ? p.y : p.x;
    if (at < g.arrow)
        return Part::LessArrow;
    if (at >= g.length - g.arrow)
        return Part::MoreArrow;
    if (g.thumbLength == 0)
        return Part::None;
    if (at < g.thumbStart)
        return Part::LessPage;
    if (at < g.thumbStart + g.thumbLength)
        return Part::Thumb;
    return Part::MorePage;
}

void Tell(HWND hwnd, UINT code, int pos = 0)
{
    ::SendMessage(::GetParent(hwnd), Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                  MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd, HDC dc, BarState& s)
{
    Geometry g = Measure(hwnd, s);
    bool enabled = Enabled(hwnd) && s.max > s.min;
    RECT track = Along(hwnd, g.arrow, g.length - g.arrow);
    HBRUSH brush = reinterpret_cast<HBRUSH>(::SendMessage(::GetParent(hwnd), WM_CTLCOLORSCROLLBAR,
                                                          reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    if (brush)
        ::FillRect(dc, &track, brush);
    else
        classic::Fill(dc, track, RGB(236, 233, 216));
    if (s.pressed == Part::LessPage || s.pressed == Part::MorePage) {
        RECT page = s.pressed == Part::LessPage ? Along(hwnd, g.arrow, g.thumbStart)
                                                : Along(hwnd, g.thumbStart + g.thumbLength, g.length - g.arrow);
        classic::Fill(dc, page, ::GetSysColor(COLOR_3DDKSHADOW));
    }
    classic::ScrollArrow(dc, Along(hwnd, 0, g.arrow), Vertical(hwnd) ? 0 : 2, s.pressed == Part::LessArrow, enabled);
    classic::ScrollArrow(dc, Along(hwnd, g.length - g.arrow, g.length), Vertical(hwnd) ? 1 : 3,
                         s.pressed == Part::MoreArrow, enabled);
    if (enabled && g.thumbLength > 0)
        classic::RaisedPanel(dc, Along(hwnd, g.thumbStart, g.thumbStart + g.thumbLength), ::GetSysColor(COLOR_BTNFACE));
}

int SetInfo(HWND hwnd, BarState& s, const SCROLLINFO& info, bool redraw)
{
    if (info.fMask & SIF_RANGE) {
        s.min = info.nMin;
        s.max = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        s.page = info.nPage;
    if (info.fMask & SIF_POS)
        s.pos = info.nPos;
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
    if (redraw)
        ::InvalidateRect(hwnd, nullptr, TRUE);
    return s.pos;
}

int TrackPosAt(HWND hwnd, const BarState& s, POINT p)
{
    Geometry g = Measure(hwnd, s);
    int track = g.length - 2 * g.arrow - g.thumbLength;
    if (track <= 0)
        return s.min;
    int at = (Vertical(hwnd) ? p.y : p.x) - g.arrow - s.grab;
    int span = MaxPos(s) - s.min;
    return std::clamp(s.min + static_cast<int>(static_cast<long long>(at) * span / track), s.min, MaxPos(s));
}

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        g_bars.Create(hwnd);
    BarState* state = g_bars.Get(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    BarState& s = *state;
    switch (message) {
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { Paint(hwnd, dc, s); });
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!Enabled(hwnd))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        s.pressed = HitPart(hwnd, s, p);
        if (s.pressed == Part::None)
            return 0;
        ::SetCapture(hwnd);
        if (s.pressed == Part::Thumb) {
            Geometry g = Measure(hwnd, s);
            s.grab = (Vertical(hwnd) ? p.y : p.x) - g.thumbStart;
            s.trackPos = s.pos;
        } else {
            static const UINT codes[] = {0, SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
            Tell(hwnd, codes[static_cast<int>(s.pressed)]);
        }
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.pressed == Part::Thumb) {
            int track = TrackPosAt(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (track != s.trackPos) {
                s.trackPos = track;
                ::InvalidateRect(hwnd, nullptr, TRUE);
                Tell(hwnd, SB_THUMBTRACK, track);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.pressed == Part::None)
            return 0;
        if (s.pressed == Part::Thumb)
            Tell(hwnd, SB_THUMBPOSITION, s.trackPos);
        s.pressed = Part::None;
        ::ReleaseCapture();
        ::InvalidateRect(hwnd, nullptr, TRUE);
        Tell(hwnd, SB_ENDSCROLL);
        return 0;
    case WM_CAPTURECHANGED:
        if (s.pressed != Part::None) {
            s.pressed = Part::None;
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYDOWN: {
        UINT code = 0xFFFF;
        switch (wParam) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        if (code != 0xFFFF) {
            Tell(hwnd, code);
            Tell(hwnd, SB_ENDSCROLL);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        int old = s.pos;
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = static_cast<int>(wParam);
        SetInfo(hwnd, s, info, lParam != 0);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETRANGE: {
        SCROLLINFO info;
        info.fMask = SIF_RANGE;
        info.nMin = static_cast<int>(wParam);
        info.nMax = static_cast<int>(lParam);
        SetInfo(hwnd, s, info, true);
        return s.pos;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_SETSCROLLINFO:
        return lParam ? SetInfo(hwnd, s, *reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0) : s.pos;
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!info)
            return FALSE;
        if (info->fMask & SIF_RANGE) {
            info->nMin = s.min;
            info->nMax = s.max;
        }
        if (info->fMask & SIF_PAGE)
            info->nPage = s.page;
        if (info->fMask & SIF_POS)
            info->nPos = s.pos;
        if (info->fMask & SIF_TRACKPOS)
            info->nTrackPos = s.pressed == Part::Thumb ? s.trackPos : s.pos;
        return TRUE;
    }
    case WM_ENABLE:
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_NCDESTROY:
        g_bars.Erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

void RegisterScrollBar()
{
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &BarProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "SCROLLBAR";
    ::RegisterClass(&wc);
}

} // namespace controls::detail
