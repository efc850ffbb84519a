/*
 * Applies a handler's answers to the item being updated: a menu item by its position in m_pMenu,
 * otherwise the window in m_pOther. DoUpdate routes the request and, when asked to, disables items
 * that nothing handles.
 */
#include "platform/mfc/CCmdUI.h"

#include "platform/controls/Menus.h"
#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWnd.h"

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu) {
        ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther) {
        m_pOther->EnableWindow(on);
    }
    // Recorded even when neither m_pMenu nor m_pOther is set, so DoUpdate still sees that the item
    // was answered.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu) {
        ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
    }
}

void CCmdUI::SetText(const char* text)
{
    if (m_pMenu) {
        ::ModifyMenu(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING,
                     ::GetMenuItemID(m_pMenu->m_hMenu, static_cast<int>(m_nIndex)), text);
    } else if (m_pOther) {
        m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (m_nID == 0 || (m_nID & 0xF000) == 0xF000)
        return TRUE;  // separators and system commands are left alone
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    // Enable sets m_bEnableChanged, and OnCmdMsg sets it when it finds an update handler. So only
    // items nothing answered get here, where a non-null handlerInfo just asks whether any command
    // handler exists.
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        // No handler at all: the command cannot run, so the item is shown disabled.
        BOOL any = target->OnCmdMsg(m_nID, static_cast<int>(CN_COMMAND), nullptr, reinterpret_cast<void*>(1));
        Enable(any);
    }
    return handled;
}
