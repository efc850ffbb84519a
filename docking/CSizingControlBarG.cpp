/*
 * Adds a gripper band with a close button to the sizing bar and lets the user move the bar by
 * dragging that band. CalcClientRect reserves the band and records the close button's corner in
 * m_closeAt, which the hit test, painting and OnUpdateCmdUI then read. Non-client and mouse
 * messages pass through the gripper handlers first: they deal with the close button and with band
 * drags through m_drag, and hand everything else to the base handlers. The button's look lives in
 * m_biHideHot and m_biHidePushed, which change only through SetCloseState.
 */
#include "docking/CSizingControlBarG.h"

#include "platform/controls/ClassicLook.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CDockBar.h"
#include "platform/mfc/MessageMap.h"


IMPLEMENT_DYNAMIC(CSizingControlBarG, CSizingControlBar)

BEGIN_MESSAGE_MAP(CSizingControlBarG, CSizingControlBar)
    ON_MESSAGE(WM_NCHITTEST, &CSizingControlBarG::OnGripNcHitTest)
    ON_MESSAGE(WM_NCLBUTTONDOWN, &CSizingControlBarG::OnGripNcLButtonDown)
    ON_MESSAGE(WM_NCLBUTTONUP, &CSizingControlBarG::OnGripNcLButtonUp)
    ON_MESSAGE(WM_NCLBUTTONDBLCLK, &CSizingControlBarG::OnGripNcLButtonDblClk)
    ON_MESSAGE(WM_MOUSEMOVE, &CSizingControlBarG::OnGripMouseMove)
    ON_MESSAGE(WM_LBUTTONUP, &CSizingControlBarG::OnGripLButtonUp)
    ON_MESSAGE(WM_CAPTURECHANGED, &CSizingControlBarG::OnGripCaptureChanged)
END_MESSAGE_MAP()

namespace {

POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// The right and bottom edges are excluded, as with Windows rectangles.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

} // namespace

RECT CSizingControlBarG::CalcClientRect(const RECT& r, UINT dockBarId)
{
    // This also writes the close button's corner into m_closeAt, so the button follows every
    // non-client size calculation.
    return SizingBarLayout::ClientRect(r, SizingBarLayout::SideOfDockBar(dockBarId), m_dwSCBStyle,
                                       ShowsGripper() != 0, &m_closeAt);
}

RECT CSizingControlBarG::CloseButtonRect() const
{
    // A hidden button gives an empty rectangle, which no point is inside.
    if (!CloseButtonShown())
        return RECT{0, 0, 0, 0};
    constexpr int size = SizingBarLayout::kCloseButtonSize;
    return RECT{m_closeAt.x, m_closeAt.y, m_closeAt.x + size, m_closeAt.y + size};
}

LRESULT CSizingControlBarG::OnGripNcHitTest(WPARAM wParam, LPARAM lParam)
{
    const LRESULT hit = OnNcHitTestMsg(wParam, lParam);
    // Only points the base reports as client are tested further, so sizing edges come before the
    // close button and the band.
    if (hit != HTCLIENT || !CloseButtonShown())
        return hit;
    POINT p = PointOf(lParam);
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    p.x -= w.left;
    p.y -= w.top;
    if (Inside(CloseButtonRect(), p))
        return HTCLOSE;
    // The gripper band above the client area moves the bar.
    const int bandTop = m_closeAt.y + 1;
    if (p.y >= bandTop && p.y < bandTop + m_cyGripper)
        return HTCAPTION;
    return hit;
}

LRESULT CSizingControlBarG::OnGripNcLButtonDown(WPARAM hit, LPARAM lParam)
{
    // A press on the close button only draws it pushed; the bar is hidden on release. A band press
    // starts a move only with a dock site and dock style, and not during a resize.
    if (static_cast<LRESULT>(hit) == HTCLOSE) {
        SetCloseState(true, true);
        return 0;
    }
    if (static_cast<LRESULT>(hit) == HTCAPTION && !m_bTracking && m_pDockSite && m_dwDockStyle) {
        m_drag.Begin(this, PointOf(lParam));
        ::SetCapture(m_hWnd);
        return 0;
    }
    return OnNcLButtonDownMsg(hit, lParam);
}

LRESULT CSizingControlBarG::OnGripNcLButtonUp(WPARAM hit, LPARAM lParam)
{
    if (m_drag.Active()) {
        // A release reported outside the client area ends a drag as one inside does.
        m_drag.End(PointOf(lParam));
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        return 0;
    }
    // The bar hides only when the press was on the button and the release is on it too. The state
    // is reset first so the button is drawn released either way.
    const bool wasPushed = m_biHidePushed;
    SetCloseState(false, false);
    if (static_cast<LRESULT>(hit) == HTCLOSE && wasPushed && CloseButtonShown()) {
        if (CFrameWnd* frame = GetDockingFrame())
            frame->ShowControlBar(this, FALSE, FALSE);
    }
    return 0;
}

LRESULT CSizingControlBarG::OnGripNcLButtonDblClk(WPARAM hit, LPARAM)
{
    if (static_cast<LRESULT>(hit) != HTCAPTION || !m_pDockSite || !m_dwDockStyle)
        return 0;
    // The press before the double click began a drag that never moved: it ends here.
    if (m_drag.Active()) {
        m_drag.Cancel();
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // The bar floats at a point 20 pixels right of and below its window's top-left corner.
    m_pDockSite->FloatControlBar(this, CPoint(r.left + 20, r.top + 20));
    return 0;
}

LRESULT CSizingControlBarG::OnGripMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_drag.Active())
        return OnMouseMoveMsg(wParam, lParam);
    POINT p = PointOf(lParam);
    ::ClientToScreen(m_hWnd, &p);
    m_drag.Move(p);
    return 0;
}

LRESULT CSizingControlBarG::OnGripLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (!m_drag.Active())
        return OnEndDragMsg(wParam, lParam);
    POINT p = PointOf(lParam);
    ::ClientToScreen(m_hWnd, &p);
    // Ended before the capture goes, whose loss would cancel it.
    m_drag.End(p);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    return 0;
}

LRESULT CSizingControlBarG::OnGripCaptureChanged(WPARAM wParam, LPARAM lParam)
{
    if (m_drag.Active() && reinterpret_cast<HWND>(lParam) != m_hWnd)
        m_drag.Cancel();  // taken away: the bar stays where it was
    // The base handler still runs, so a lost capture also ends an edge resize.
    return OnCaptureChangedMsg(wParam, lParam);
}

void CSizingControlBarG::SetCloseState(bool hot, bool pushed)
{
    // The frame is repainted only on a real change, because OnUpdateCmdUI calls this on every
    // update pass.
    if (hot == m_biHideHot && pushed == m_biHidePushed)
        return;
    m_biHideHot = hot;
    m_biHidePushed = pushed;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void CSizingControlBarG::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    if (!CloseButtonShown() || !m_hWnd)
        return;
    POINT p{};
    ::GetCursorPos(&p);
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    p.x -= w.left;
    p.y -= w.top;
    const bool over = Inside(CloseButtonRect(), p);
    const bool down = (::GetKeyState(VK_LBUTTON) & 0x8000) != 0;
    // Over the button with the left button up means hot; with it down means pushed; away from the
    // button both are cleared.
    SetCloseState(over && !down, over && down);
}

void CSizingControlBarG::DrawGripperArea(HDC dc, const RECT& window)
{
    if (!CloseButtonShown())
        return;
    const RECT inner{window.left + 1, window.top + 1, window.right - 1, window.bottom - 1};
    const RECT button = CloseButtonRect();
    const int bandTop = m_closeAt.y + 1;
    // Two raised lines along the band, up to just before the close button.
    for (int i = 0; i < 2; ++i) {
        // Each line ends 3 pixels before the button and is skipped when the bar is too narrow for
        // it.
        RECT line{inner.left + 2, bandTop + i * 3, button.left - 3, bandTop + i * 3 + 3};
        if (line.right > line.left)
            ::DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
    }
    RECT frame = button;
    if (m_biHidePushed)
        ::DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    else if (m_biHideHot)
        ::DrawEdge(dc, &frame, BDR_RAISEDINNER, BF_RECT);
    // The cross of the button, two pixels wide.
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = ::SelectObject(dc, pen);
    // A pushed button gets a sunken frame, and its cross moves one pixel right and down.
    const int shift = m_biHidePushed ? 1 : 0;
    const int x = button.left + 3 + shift;
    const int y = button.top + 3 + shift;
    // LineTo leaves out its end point, so each diagonal covers 5 pixels; the second pass repeats
    // both diagonals one pixel to the right.
    for (int d = 0; d < 2; ++d) {
        ::MoveToEx(dc, x + d, y, nullptr);
        ::LineTo(dc, x + d + 5, y + 5);
        ::MoveToEx(dc, x + d + 4, y, nullptr);
        ::LineTo(dc, x + d - 1, y + 5);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}
