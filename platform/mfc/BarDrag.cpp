/*
 * Drags a control bar to a new place. Begin records the press and the screen rectangle of the
 * window that moves. Move and End turn the pointer position into a target through Target, which
 * asks the dock site for a side under the pointer and then uses either DockedOutline's rectangle
 * or a floating one kept on the work area. A non-null m_bar is what makes the drag active, so End
 * and Cancel clear it before anything else.
 */
#include "platform/mfc/BarDrag.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CDockBar.h"

#include <algorithm>
#include <cstdlib>

namespace {

RECT ScreenRectOf(HWND hwnd)
{
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
}

// Converts the client rectangle to screen coordinates by treating its left/top and right/bottom
// pairs as two POINTs.
RECT ScreenClientOf(HWND hwnd)
{
    RECT r{};
    ::GetClientRect(hwnd, &r);
    ::ClientToScreen(hwnd, reinterpret_cast<POINT*>(&r.left));
    ::ClientToScreen(hwnd, reinterpret_cast<POINT*>(&r.right));
    return r;
}

// The window a drag of `bar` moves: the bar itself, or the floating window around it.
HWND MovedWindow(CControlBar* bar)
{
    if (bar->IsFloating() && bar->m_pDockBar)
        return ::GetAncestor(bar->m_hWnd, GA_ROOT);
    return bar->m_hWnd;
}

} // namespace

RECT BarDrag::FloatingPlace(POINT topLeft, SIZE size)
{
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The min comes before the max, so a window wider than the work area ends up at work.left.
    // E.g. with work.right 1024, cx 300 and x 900, x becomes min(900, 724) = 724.
    LONG x = std::min<LONG>(topLeft.x, work.right - size.cx);
    LONG y = std::min<LONG>(topLeft.y, work.bottom - size.cy);
    x = std::max<LONG>(x, work.left);
    y = std::max<LONG>(y, work.top);
    return RECT{x, y, x + size.cx, y + size.cy};
}

void BarDrag::Begin(CControlBar* bar, POINT screen)
{
    // Without a dock site there is nowhere to dock or float, so no drag starts and Active stays
    // false.
    if (!bar || !bar->m_hWnd || !bar->m_pDockSite)
        return;
    m_bar = bar;
    m_from = screen;
    m_moved = false;
    m_start = ScreenRectOf(MovedWindow(bar));
}

void BarDrag::Move(POINT screen)
{
    if (!m_bar)
        return;
    // Nothing shows until the pointer first leaves the 3-pixel square around the press; after that
    // m_moved stays true even if the pointer comes back.
    if (!m_moved && std::abs(screen.x - m_from.x) <= 3 && std::abs(screen.y - m_from.y) <= 3)
        return;
    m_moved = true;
    RECT outline{};
    const UINT side = Target(screen, outline);
    m_outline.Show(outline, side == 0);
}

bool BarDrag::End(POINT screen)
{
    CControlBar* bar = m_bar;
    const bool moved = m_moved;
    m_bar = nullptr;
    m_moved = false;
    m_outline.Hide();
    if (!bar || !moved)
        return false;
    // Target reads m_bar, so the bar is put back just for this call and cleared again right after.
    m_bar = bar;
    RECT outline{};
    const UINT side = Target(screen, outline);
    m_bar = nullptr;
    CFrameWnd* frame = bar->m_pDockSite;
    if (side) {
        // The row it joins is the one under where the bar was dropped.
        const RECT moved = Moved(screen);
        frame->DockControlBar(bar, side, &moved);
        return true;
    }
    // A bar that already floats keeps its own window and only moves it; a docked bar is handed to
    // the frame to be floated.
    if (bar->IsFloating() && bar->m_pDockBar) {
        // The floating window moves where its outline was.
        ::SetWindowPos(::GetAncestor(bar->m_hWnd, GA_ROOT), nullptr, outline.left, outline.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    frame->FloatControlBar(bar, CPoint(outline.left, outline.top));
    return true;
}

void BarDrag::Cancel()
{
    m_bar = nullptr;
    m_moved = false;
    m_outline.Hide();
}

RECT BarDrag::Moved(POINT screen) const
{
    const int dx = screen.x - m_from.x;
    const int dy = screen.y - m_from.y;
    // Offsets the start rectangle by the pointer's travel. Start (100,50,300,80), press (110,60)
    // and pointer (150,90) give (140,80,340,110).
    return RECT{m_start.left + dx, m_start.top + dy, m_start.right + dx, m_start.bottom + dy};
}

UINT BarDrag::Target(POINT screen, RECT& outline) const
{
    const RECT moved = Moved(screen);
    const UINT side = m_bar->m_pDockSite->DockSideAt(screen, m_bar->m_dwDockStyle ? m_bar->m_dwDockStyle
                                                                                   : CBRS_ALIGN_ANY);
    if (side) {
        outline = DockedOutline(side, moved);
        return side;
    }
    // Floating: a floating window keeps its size; a docked bar takes its floating one.
    SIZE size{m_start.right - m_start.left, m_start.bottom - m_start.top};
    // A docked bar's window size says nothing about its floating size, so the bar is asked for its
    // last floating width, and that is grown to a floating window's size.
    if (!m_bar->IsFloating()) {
        const CSize bar = m_bar->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
        size = CMiniDockFrameWnd::WindowSizeFor(SIZE{bar.cx, bar.cy});
    }
    outline = FloatingPlace(POINT{moved.left, moved.top}, size);
    return 0;
}

// The bar's docked size along `side`, inside the frame's client area: at the outer edge of
// that side's dock, and along it where the bar was dropped.
RECT BarDrag::DockedOutline(UINT side, const RECT& moved) const
{
    CFrameWnd* frame = m_bar->m_pDockSite;
    const RECT client = ScreenClientOf(frame->m_hWnd);
    const bool horizontal = side == AFX_IDW_DOCKBAR_TOP || side == AFX_IDW_DOCKBAR_BOTTOM;
    const CSize docked = m_bar->DockedSize(horizontal ? TRUE : FALSE);
    RECT dock = client;
    if (CControlBar* dockBar = frame->GetControlBar(side); dockBar && dockBar->m_hWnd)
        dock = ScreenRectOf(dockBar->m_hWnd);
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;
    if (horizontal) {
        // Sizes are capped to the client area so the clamp's upper bound never falls below its
        // lower one; a bar asking for 32767 along the side takes the client width.
        const int width = std::min<int>(docked.cx, clientWidth);
        const int height = std::min<int>(docked.cy, clientHeight);
        const int x = std::clamp<int>(moved.left, client.left, client.right - width);
        const int y = side == AFX_IDW_DOCKBAR_TOP ? std::max<int>(dock.top, client.top)
                                                  : std::min<int>(dock.bottom, client.bottom) - height;
        return RECT{x, y, x + width, y + height};
    }
    const int top = std::max<int>(dock.top, client.top);
    // The dock's span along the side is at least one pixel even for an empty dock bar, and the
    // bar's height is capped to that span.
    const int bottom = std::min<int>(std::max(dock.bottom, dock.top + 1), client.bottom);
    const int width = std::min<int>(docked.cx, clientWidth);
    const int height = std::min<int>(docked.cy, bottom - top);
    const int y = std::clamp<int>(moved.top, top, bottom - height);
    const int x = side == AFX_IDW_DOCKBAR_LEFT ? std::max<int>(dock.left, client.left)
                                               : std::min<int>(dock.right, client.right) - width;
    return RECT{x, y, x + width, y + height};
}
