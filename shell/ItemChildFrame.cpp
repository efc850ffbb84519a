#include "shell/ItemChildFrame.h"

#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"
#include "shell/CMainFrame.h"

IMPLEMENT_DYNAMIC(ItemChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(ItemChildFrame, CMDIChildWnd)
    ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

void ItemChildFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    if (!activate) {
        if (activated && activated != this)
            ShowWindow(SW_HIDE);
        return;
    }
    ShowWindow(SW_SHOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

CMainFrame* ItemChildFrame::MainFrame() const
{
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
