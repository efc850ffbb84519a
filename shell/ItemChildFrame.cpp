/*
 * Gives item child frames their shared behaviour: inactive children hide on MDI activation, and
 * the view is registered with the owning main frame.
 */
#include "shell/ItemChildFrame.h"

#include "pages/ActiveChildOnly.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"
#include "shell/CMainFrame.h"

IMPLEMENT_DYNAMIC(ItemChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(ItemChildFrame, CMDIChildWnd)
    ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

void ItemChildFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    // The base class handles activation first, then visibility follows whichever child is active.
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    pages::ShowOnlyWhileActive(*this, activate, activated);
}

CMainFrame* ItemChildFrame::MainFrame() const
{
    // Before the window exists there is no MDI frame to ask, so the application's main window is
    // used instead.
    if (m_hWnd) {
        if (auto* frame = dynamic_cast<CMainFrame*>(GetMDIFrame()))
            return frame;
    }
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

void ItemChildFrame::AnnounceView()
{
    if (CMainFrame* main = MainFrame())
        main->m_pCurrentView = GetView();
}
