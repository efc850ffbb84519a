/*
 * Draws the landing frame of a dragged bar as a popup window that is topmost and never activated,
 * with a window region that cuts it to a hollow ring. Show creates the window on first use and
 * moves it to the given screen rectangle on each call. It rebuilds the region only when the
 * thickness or size changed or the window is hidden. Hide only hides the window, and the
 * destructor destroys it.
 */
#include "platform/mfc/DragOutline.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWnd.h"
#include "platform/window/WindowShape.h"
#include "platform/window/WinUser.h"

#include <algorithm>

namespace {

constexpr DWORD kStyle = WS_POPUP;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;

} // namespace

DragOutline::~DragOutline()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

void DragOutline::Show(const RECT& screen, bool thick)
{
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    if (width <= 0 || height <= 0) {
        Hide();
        return;
    }
    if (!m_hwnd || !::IsWindow(m_hwnd)) {
        const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_3DDKSHADOW));
        m_hwnd = ::CreateWindowEx(kExStyle, cls, "", kStyle, screen.left, screen.top, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
        if (!m_hwnd)
            return;
        // Clearing the remembered rectangle means a newly created window always gets its region on
        // this call.
        m_shown = RECT{};
    }
    // Only the size matters here, because the region is in window coordinates; a pure move keeps
    // the old region.
    const bool reshaped = thick != m_thick || width != m_shown.right - m_shown.left ||
                          height != m_shown.bottom - m_shown.top || !::IsWindowVisible(m_hwnd);
    ::SetWindowPos(m_hwnd, HWND_TOPMOST, screen.left, screen.top, width, height, SWP_NOACTIVATE);
    if (reshaped) {
        // Only the frame is window; what lies inside it stays visible.
        const int edge = thick ? kThick : kThin;
        HRGN ring = ::CreateRectRgn(0, 0, width, height);
        // The max keeps the hole from inverting on tiny rectangles: width 6 with edge 4 gives hole
        // left 4 and right max(4,2)=4, an empty hole, so the whole window is drawn.
        HRGN hole = ::CreateRectRgn(edge, edge, std::max(edge, width - edge), std::max(edge, height - edge));
        ::CombineRgn(ring, ring, hole, RGN_DIFF);
        ::DeleteObject(hole);
        ::SetWindowRgn(m_hwnd, ring, TRUE);
    }
    m_shown = screen;
    m_thick = thick;
    ::ShowWindow(m_hwnd, SW_SHOWNA);
    ::UpdateWindow(m_hwnd);
}

void DragOutline::Hide()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::ShowWindow(m_hwnd, SW_HIDE);
}
