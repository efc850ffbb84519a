/*
 * Paints the corner button as cell (-1, -1) and turns its mouse and help messages into the owner's
 * corner-button notifications. When user sizing is on, a press in the last three pixels of the
 * right or bottom edge captures the mouse. Each move then sets the side-heading width or
 * top-heading height live, after the owner's sizing notification has seen the value. The release
 * reports the final size and clears the sizing flags. The right button can open the popup menu.
 */
#include "grid/CUGCnrBtn.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

void CUGCnrBtn::Paint()
{
    // The whole client area is one cell, (-1, -1).
    PaintHeading(UG_CORNERBUTTON, [this](CDC& dc, const RECT& client) { DrawCell(dc, -1, -1, client); });
}

LRESULT CUGCnrBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until a control is attached, every message takes the default path.
    if (!m_ctrl)
        return CWnd::WindowProc(message, wParam, lParam);
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    GetClientRect(&client);
    // The sizing zones: the last three pixels of the right and of the bottom edge.
    const bool onRight = m_GI->m_userSizingMode && point.x >= client.right - 3;
    const bool onBottom = m_GI->m_userSizingMode && point.y >= client.bottom - 3;
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        if (m_isSizing) {
            if (m_sizingWidth) {
                // With the mouse captured, the pointer can leave the button, so negative
                // coordinates become zero. The owner may change the value through the pointer, and
                // the cap applies after that: a move to x = 1100 sets a width of 1024 if the owner
                // leaves it.
                int width = std::max(0, static_cast<int>(point.x));
                if (m_ctrl->OnSideHdgSizing(&width))
                    m_ctrl->SetSideHdgWidth(std::min(width, UG_MAX_HEADING_SIZE));
            } else {
                int height = std::max(0, static_cast<int>(point.y));
                if (m_ctrl->OnTopHdgSizing(&height))
                    m_ctrl->SetTopHdgHeight(std::min(height, UG_MAX_HEADING_SIZE));
            }
            return 0;
        }
        ::SetCursor(::LoadCursor(nullptr, onRight ? IDC_SIZEWE : (onBottom ? IDC_SIZENS : IDC_ARROW)));
        return 0;
    case WM_LBUTTONDOWN:
        m_ctrl->GetGridWnd()->SetFocus();
        // Width sizing is checked first, as in the cursor choice. The click notification's last
        // argument tells the owner whether this press started a resize.
        if (onRight && m_ctrl->OnCanSizeSideHdg()) {
            m_isSizing = 1;
            m_sizingWidth = 1;
            SetCapture();
        } else if (onBottom && m_ctrl->OnCanSizeTopHdg()) {
            m_isSizing = 1;
            m_sizingHeight = 1;
            SetCapture();
        }
        m_ctrl->OnCornerBtnLClicked(1, &client, &point, m_isSizing ? TRUE : FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (m_isSizing) {
            if (m_sizingWidth) {
                // The size reported is the last one set during the drag, read back from the sheet,
                // not from the release point.
                int width = m_GI->m_sideHdgWidth;
                m_ctrl->OnSideHdgSized(&width);
            } else {
                int height = m_GI->m_topHdgHeight;
                m_ctrl->OnTopHdgSized(&height);
            }
            // Clearing all three flags makes later moves set the cursor again instead of sizing.
            m_isSizing = m_sizingWidth = m_sizingHeight = 0;
            ::ReleaseCapture();
            m_ctrl->OnCornerBtnLClicked(0, &client, &point, TRUE);
            return 0;
        }
        m_ctrl->OnCornerBtnLClicked(0, &client, &point, FALSE);
        return 0;
    case WM_LBUTTONDBLCLK:
        m_ctrl->OnCornerBtnDClicked(&client, &point, FALSE);
        return 0;
    case WM_RBUTTONDOWN:
        m_ctrl->OnCornerBtnRClicked(1, &client, &point, FALSE);
        if (m_GI->m_enableMenu) {
            POINT screen = point;
            ClientToScreen(&screen);
            // The menu opens at the click's screen position for the corner section, with no cell.
            m_ctrl->StartMenu(-1, -1, &screen, UG_CORNERBUTTON);
        }
        return 0;
    case WM_RBUTTONUP:
        m_ctrl->OnCornerBtnRClicked(0, &client, &point, FALSE);
        return 0;
    case WM_HELP:
        m_ctrl->OpenHelp(-1, -1, UG_CORNERBUTTON);
        // TRUE marks the help request as handled here.
        return TRUE;
    case WM_HELPHITTEST:
        return m_ctrl->OnGetHelpId(-1, -1, UG_CORNERBUTTON);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
