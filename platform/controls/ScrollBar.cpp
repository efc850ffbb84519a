// The scroll-bar control: arrows, page areas and a thumb, horizontal (SBS_HORZ) or vertical
// (SBS_VERT). It keeps range, page and position (SBM_ messages) and tells its parent what the
// user did with WM_HSCROLL/WM_VSCROLL, ending each action with SB_ENDSCROLL.
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ScrollBarLook.h"
#include "platform/window/ScrollInfo.h"

#include <algorithm>

namespace controls::detail {
namespace {

using Part = gdi::ScrollPart;

// Per-window state of one bar, created at WM_NCCREATE and erased at WM_NCDESTROY.
struct BarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    // The position the thumb is dragged to; it stands in for pos in drawing and in
    // SBM_GETSCROLLINFO only while pressed is Thumb.
    int trackPos = 0;
    // The part that took the button press, or None when no press is active.
    Part pressed = Part::None;
    int grab = 0;  // where in the thumb the pointer took it
};
StateTable<BarState> g_bars;

bool Vertical(HWND hwnd)
{
    return (Style(hwnd) & SBS_VERT) != 0;
}

// The largest position allowed for the range and page, as ScrollBarLook computes it; SetInfo
// clamps to it.
int MaxPos(const BarState& s)
{
    return gdi::ScrollBarLook::MaxPos(gdi::ScrollRange{s.min, s.max, s.page, s.pos});
}

// The whole client area is the bar; a dragged thumb shows where it is being taken.
gdi::ScrollBarLook Look(HWND hwnd, const BarState& s)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    const int position = s.pressed == Part::Thumb ? s.trackPos : s.pos;
    return gdi::ScrollBarLook(client, Vertical(hwnd), gdi::ScrollRange{s.min, s.max, s.page, position});
}

// Sends the parent WM_VSCROLL or WM_HSCROLL to match the style. The position travels in the high
// word, so only 16 bits reach the parent, and lParam names this bar.
void Tell(HWND hwnd, UINT code, int pos = 0)
{
    ::SendMessage(::GetParent(hwnd), Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                  MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd, HDC dc, BarState& s)
{
    // A bar whose max is not above min is drawn disabled even when the window is enabled.
    const bool enabled = Enabled(hwnd) && s.max > s.min;
    // The parent's WM_CTLCOLORSCROLLBAR reply is the brush handed to the painter.
    HBRUSH brush = reinterpret_cast<HBRUSH>(::SendMessage(::GetParent(hwnd), WM_CTLCOLORSCROLLBAR,
                                                          reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    Look(hwnd, s).Paint(dc, s.pressed, enabled, brush);
}

// Applies the fields fMask selects, then clamps pos into [min, MaxPos] even without SIF_POS, so a
// narrower range or a bigger page pulls the position in; returns the new position.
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

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // State exists from the first WM_NCCREATE, and any message before it or after WM_NCDESTROY
    // goes to DefWindowProc.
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
        if (s.max <= s.min)
            return 0;  // without a range the bar is drawn disabled
        const gdi::ScrollBarLook look = Look(hwnd, s);
        s.pressed = look.HitTest(p);
        if (s.pressed == Part::None)
            return 0;
        ::SetCapture(hwnd);
        // Capture keeps mouse moves and the button release coming here after the pointer leaves
        // the bar.
        if (s.pressed == Part::Thumb) {
            // grab is the pointer's distance into the thumb along the bar, so a drag keeps that
            // spot under the pointer.
            s.grab = look.Along(p) - look.ThumbStart();
            s.trackPos = s.pos;
        } else {
            // A press on an arrow or a page area sends one step, looked up by the part's enum
            // value; holding the button does not repeat it.
            static const UINT codes[] = {0, SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
            Tell(hwnd, codes[static_cast<int>(s.pressed)]);
        }
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.pressed == Part::Thumb) {
            const gdi::ScrollBarLook look = Look(hwnd, s);
            // The pointer's place along the bar minus grab is where the thumb should start, and
            // PositionAt turns that into a position.
            const int track = look.PositionAt(look.Along(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) - s.grab);
            // Only a changed position redraws and sends SB_THUMBTRACK, so moves within one
            // position step send nothing.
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
        // SB_THUMBPOSITION carries the final drag position, but s.pos is not changed here; it
        // changes only through the SBM_ set messages.
        if (s.pressed == Part::Thumb)
            Tell(hwnd, SB_THUMBPOSITION, s.trackPos);
        // pressed is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds no
        // press to cancel.
        s.pressed = Part::None;
        ::ReleaseCapture();
        ::InvalidateRect(hwnd, nullptr, TRUE);
        Tell(hwnd, SB_ENDSCROLL);
        return 0;
    case WM_CAPTURECHANGED:
        // A capture lost elsewhere ends the press silently, with no SB_THUMBPOSITION or
        // SB_ENDSCROLL.
        if (s.pressed != Part::None) {
            s.pressed = Part::None;
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYDOWN: {
        // 0xFFFF marks a key that has no scroll code.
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
        // Each key press is a whole action, so SB_ENDSCROLL follows at once.
        if (code != 0xFFFF) {
            Tell(hwnd, code);
            Tell(hwnd, SB_ENDSCROLL);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        // Returns the position before the change; a nonzero lParam redraws.
        int old = s.pos;
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = static_cast<int>(wParam);
        SetInfo(hwnd, s, info, lParam != 0);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    // Setting the range always redraws and returns the position after clamping.
    case SBM_SETRANGE: {
        SCROLLINFO info;
        info.fMask = SIF_RANGE;
        info.nMin = static_cast<int>(wParam);
        info.nMax = static_cast<int>(lParam);
        SetInfo(hwnd, s, info, true);
        return s.pos;
    }
    case SBM_GETRANGE:
        // Either pointer may be null to skip that value.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_SETSCROLLINFO:
        // wParam is the redraw flag; with no SCROLLINFO the current position is returned
        // unchanged.
        return lParam ? SetInfo(hwnd, s, *reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0) : s.pos;
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!info)
            return FALSE;
        // During a drag the track position is the drag position, otherwise the plain position.
        const int trackPos = s.pressed == Part::Thumb ? s.trackPos : s.pos;
        FillScrollInfo(*info, SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, s.min, s.max, s.page, s.pos, trackPos});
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
    // CS_DBLCLKS makes double-clicks arrive as WM_LBUTTONDBLCLK, which the bar treats as another
    // press.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &BarProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "SCROLLBAR";
    ::RegisterClass(&wc);
}

} // namespace controls::detail
