/*
 * Handles a scroll bar's window messages. A right press opens the grid's menu at the press point,
 * and help messages are answered for the current cell. Everything else goes to CScrollBar.
 */
#include "grid/CUGScrollPart.h"

#include "grid/CUGCtrl.h"
#include "grid/CurrentCellHelp.h"

LRESULT CUGScrollPart::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RBUTTONDOWN && m_ctrl && m_GI->m_enableMenu) {
        // lParam holds client coordinates, and the menu needs screen coordinates.
        POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(&screen);
        m_ctrl->StartMenu(0, 0, &screen, m_section);
    }
    // The right press above still reaches the scroll bar, but help messages stop here.
    if ((message == WM_HELP || message == WM_HELPHITTEST) && m_ctrl)
        return AnswerCurrentCellHelp(*m_ctrl, *m_GI, m_section, message);
    return CScrollBar::WindowProc(message, wParam, lParam);
}
