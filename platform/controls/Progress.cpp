// The progress bar: a range, a position and a step, drawn as blocks or (PBS_SMOOTH) one bar.
#include "platform/controls/Progress.h"

#include "platform/controls/ControlSupport.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <map>

namespace {

// Per-window values of one bar; a new window starts with range 0 to 100, position 0 and step 10.
struct Bar {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
};

// Maps each progress window to its Bar; an entry is made at WM_NCCREATE and dropped at
// WM_NCDESTROY, and the function-local static is built on first use.
std::map<HWND, Bar>& Bars()
{
    static std::map<HWND, Bar> bars;
    return bars;
}

// Returns the previous position, which PBM_SETPOS and PBM_DELTAPOS hand back; only a real change
// repaints.
int SetPos(HWND hwnd, Bar& b, int pos)
{
    const int old = b.pos;
    // Keeps the position inside the range; the max covers an inverted range, where every position
    // collapses to low, e.g. low 50 and high 10 give 50.
    b.pos = std::clamp(pos, b.low, std::max(b.low, b.high));
    if (b.pos != old)
        InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

// Fills the face colour, draws a sunken frame, then the filled part inside a 2 px inset, as one
// bar or as blocks.
void Paint(HWND hwnd, const Bar& b, HDC dc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -2, -2);  // the edge and one pixel of space
    const int range = b.high - b.low;
    // An empty or inverted range, or a bar too narrow for the inset, shows only the frame.
    if (range <= 0 || r.right <= r.left)
        return;
    const int full = r.right - r.left;
    // Filled width in pixels, worked out in 64 bits so a wide bar times a large range cannot
    // overflow: 200 px at position 30 of 0..100 gives 60.
    const int filled = static_cast<int>(static_cast<long long>(full) * (b.pos - b.low) / range);
    HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & PBS_SMOOTH) {
        RECT bar{r.left, r.top, r.left + filled, r.bottom};
        FillRect(dc, &bar, brush);
        return;
    }
    // Blocks two-thirds as wide as the bar is high, 2 px apart; a block shows once it is reached.
    const int block = std::max(2, (r.bottom - r.top) * 2 / 3);
    // Each block starts block + 2 px after the last and the final one is cut at the right edge; a
    // 12 px high inset (block 8) with 60 px filled gets blocks at 0, 10, 20, 30, 40 and 50 from
    // its left.
    for (int x = r.left; x < r.left + filled; x += block + 2) {
        RECT piece{x, r.top, std::min(x + block, r.right), r.bottom};
        FillRect(dc, &piece, brush);
    }
}

// Looks up the window's Bar for every message after WM_NCCREATE; messages for a window without one
// go to the default procedure.
LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // Every window gets fresh defaults here, before WM_CREATE, so later messages find its Bar.
        Bars()[hwnd] = Bar{};
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    auto it = Bars().find(hwnd);
    if (it == Bars().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    Bar& b = it->second;
    switch (message) {
    case WM_NCDESTROY: Bars().erase(it); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return controls::detail::PaintOrPrint(hwnd, wParam, [&](HDC dc) { Paint(hwnd, b, dc); });
    // Paint fills the whole client area itself, so the separate erase is skipped.
    case WM_ERASEBKGND: return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The old range goes back packed as two 16-bit words like PBM_SETRANGE's lParam, so 32-bit
        // bounds come back cut to their low words.
        const LRESULT old = MAKELRESULT(static_cast<WORD>(b.low), static_cast<WORD>(b.high));
        if (message == PBM_SETRANGE) {
            // PBM_SETRANGE's bounds are unsigned words, so they run from 0 to 65535.
            b.low = LOWORD(lParam);
            b.high = HIWORD(lParam);
        } else {
            b.low = static_cast<int>(wParam);
            b.high = static_cast<int>(lParam);
        }
        // Pulls the current position back into the new range before the full repaint.
        SetPos(hwnd, b, b.pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE: {
        if (auto* out = reinterpret_cast<PBRANGE*>(lParam)) {
            out->iLow = b.low;
            out->iHigh = b.high;
        }
        // Nonzero wParam asks for the minimum, zero for the maximum; the PBRANGE is filled either
        // way when one is given.
        return wParam ? b.low : b.high;
    }
    case PBM_SETPOS: return SetPos(hwnd, b, static_cast<int>(wParam));
    case PBM_DELTAPOS: return SetPos(hwnd, b, b.pos + static_cast<int>(wParam));
    case PBM_GETPOS: return b.pos;
    case PBM_SETSTEP: {
        const int old = b.step;
        b.step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        int next = b.pos + b.step;
        const int range = b.high - b.low;
        // Wraps past either end by the range: with 0..100, position 95 and step 10 the sum 105
        // becomes 0 + 105 % 100 = 5; with step -10 from 5 the sum -5 becomes 100 - 5 % 100 = 95.
        if (range > 0 && next > b.high)
            next = b.low + (next - b.low) % range;
        else if (range > 0 && next < b.low)
            next = b.high - (b.low - next) % range;
        const int old = b.pos;
        // Unlike SetPos, a step repaints even when the position did not change.
        b.pos = std::clamp(next, b.low, std::max(b.low, b.high));
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {

// Registers the window class with ProgressProc; it has to run before a window of PROGRESS_CLASS is
// created.
void RegisterProgress()
{
    detail::RegisterControlClass(PROGRESS_CLASS, &ProgressProc);
}

} // namespace controls
