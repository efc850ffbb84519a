#include "shell/ItemChildFrame.h"

#include "platform/mfc/CWinApp.h"
#include "shell/CMainFrame.h"

IMPLEMENT_DYNAMIC(ItemChildFrame, CMDIChildWnd)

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

void ItemChildFrame::ReleaseTab()
{
    if (CMainFrame* main = MainFrame()) {
        main->HideTabBarIfSingle();
        main->RemoveItemTab(GetView(), this);
    }
}
