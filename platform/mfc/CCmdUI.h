#pragma once
// A request to bring one user-interface item (menu item, bar button, pane) up to date with its
// command: routed like the command itself, so the handler that would run the command decides.
#include "platform/base/WinTypes.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;       // the popup being opened, for menu items
    CWnd* m_pOther = nullptr;       // the bar or control, for other items
    BOOL m_bEnableChanged = FALSE;  // whether a handler answered
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const char* text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes the request through `target`; items without a handler are disabled when
    // `disableIfNoHandler` (menus do so for ids below the framework's range).
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};
