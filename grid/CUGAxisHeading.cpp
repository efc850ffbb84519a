/*
 * Handles a heading laid along one axis; m_axis.placesDown chooses vertical or horizontal places.
 * It paints itself, sizes places by dragging their borders under mouse capture, sizes its own
 * depth across the axis, and passes other buttons and help to headingwalk. PointerMoved records in
 * m_canSize, m_sizingWhat and m_sizingHdg what lies under the pointer. LeftPressed reads those
 * flags to start a sizing and LeftReleased ends it, so sizing needs a move over a border before
 * the press.
 */
#include "grid/CUGAxisHeading.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/HeadingWalk.h"

LRESULT CUGAxisHeading::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a control, every message gets only the default processing.
    if (!m_ctrl)
        return CWnd::WindowProc(message, wParam, lParam);
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const LPCTSTR placeCursor = m_axis.placesDown ? IDC_SIZENS : IDC_SIZEWE;
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Returning nonzero marks the background as erased, leaving all drawing to Paint.
        return 1;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursor(nullptr, m_canSize || m_isSizing ? placeCursor : IDC_ARROW));
        return TRUE;
    case WM_MOUSEMOVE:
        PointerMoved(point);
        return 0;
    case WM_LBUTTONDOWN:
        LeftPressed(point);
        return 0;
    case WM_LBUTTONUP:
        LeftReleased(point);
        return 0;
    case WM_LBUTTONDBLCLK:
        // A double click that DoubleClicked does not take is answered like a button message.
        if (!DoubleClicked(point))
            AnswerButton(message, point);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        AnswerButton(message, point);
        return 0;
    case WM_HELP:
    case WM_HELPHITTEST:
        return headingwalk::AnswerHelp(*this, *m_ctrl, m_axis.notices->section, message, lParam, point);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CUGAxisHeading::PointerMoved(POINT point)
{
    // A running depth sizing follows only the coordinate across the axis; a place sizing follows
    // the whole point.
    if (m_isSizing && m_sizingWhat == 1) {
        DragDepthSizing(*m_axis.depth, Across(point));
        return;
    }
    if (m_isSizing) {
        DragPlaceSizing(point);
        return;
    }
    // The hover state is rebuilt from scratch on every move, so leaving a border clears it.
    m_canSize = 0;
    m_sizingWhat = 0;
    // A sizing mode of 0 turns off both kinds of sizing.
    if (m_GI->m_userSizingMode != 0) {
        // A place border is tested before a depth border. A negative result from DepthBorderAt
        // counts as a depth border and is kept for LeftPressed.
        if (const long place = PlaceBorderAt(point); place >= 0 && CanSizePlace(place)) {
            m_canSize = 1;
        } else if (const int hdg = headingwalk::DepthBorderAt(*m_GI, *m_axis.depth, Across(point));
                   hdg < 0 && CanSizeDepth()) {
            m_canSize = 1;
            m_sizingWhat = 1;
            m_sizingHdg = hdg;
        }
    }
    // The heading's own columns size across the rows, and its own rows across the columns.
    const LPCTSTR placeCursor = m_axis.placesDown ? IDC_SIZENS : IDC_SIZEWE;
    const LPCTSTR depthCursor = m_axis.placesDown ? IDC_SIZEWE : IDC_SIZENS;
    ::SetCursor(::LoadCursor(nullptr, !m_canSize ? IDC_ARROW : (m_sizingWhat ? depthCursor : placeCursor)));
}

void CUGAxisHeading::LeftPressed(POINT point)
{
    // Focus moves to the grid window on every press, including one that starts a sizing.
    m_ctrl->GetGridWnd()->SetFocus();
    if (m_canSize && m_sizingWhat == 1) {
        StartDepthSizing(*m_axis.depth, m_sizingHdg, Across(point));
        return;
    }
    if (m_canSize) {
        // The border is looked up again at the press point; if there is none, the press is handled
        // as a selection.
        if (const long place = PlaceBorderAt(point); place >= 0) {
            m_isSizing = 1;
            // Capture keeps moves and the release coming even outside the window.
            SetCapture();
            StartPlaceSizing(place, point);
            return;
        }
    }
    PressedOffBorders(point);
    AnswerButton(WM_LBUTTONDOWN, point);
}

void CUGAxisHeading::LeftReleased(POINT point)
{
    if (m_isSizing && m_sizingWhat == 1) {
        m_sizingWhat = 0;
        EndDepthSizing(*m_axis.depth);
        return;
    }
    if (m_isSizing) {
        m_isSizing = 0;
        ::ReleaseCapture();
        EndPlaceSizing(point);
        return;
    }
    AnswerButton(WM_LBUTTONUP, point);
}

void CUGAxisHeading::AnswerButton(UINT message, POINT point)
{
    // Forwards the message together with the axis's notice section to the shared handler.
    headingwalk::AnswerButton(*this, *m_ctrl, *m_GI, *m_axis.notices, message, point);
}
