/*
 * Creates each tool page's view as the frame's only pane and passes the view's host calls on to
 * the main frame, doing nothing when there is no main frame. Closing the frame releases its tab
 * before the base handles the destroy.
 */
#include "shell/PageViewFrame.h"

#include "platform/mfc/MessageMap.h"
#include "shell/CMainFrame.h"
#include "shell/SideBarHost.h"

IMPLEMENT_DYNAMIC(PageViewFrame, ItemChildFrame)
IMPLEMENT_DYNCREATE(LocatePageFrame, PageViewFrame)
IMPLEMENT_DYNCREATE(OptionsPageFrame, PageViewFrame)
IMPLEMENT_DYNCREATE(ShortcutPageFrame, PageViewFrame)
IMPLEMENT_DYNCREATE(CalendarPageFrame, PageViewFrame)
IMPLEMENT_DYNCREATE(SummaryPageFrame, PageViewFrame)
IMPLEMENT_DYNCREATE(RecentPageFrame, PageViewFrame)

BEGIN_MESSAGE_MAP(PageViewFrame, ItemChildFrame)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL PageViewFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    CWnd* view = GetView();
    RECT empty{0, 0, 0, 0};
    // The view is made with the first pane id, so the frame's layout treats it as its client; a
    // missing view or a failed create fails the frame's creation.
    if (!view || !view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    SetActiveView(view);
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    // Sized now to the whole client area, so it fills the frame from the start.
    view->MoveWindow(area);
    return TRUE;
}

void PageViewFrame::OnDestroy()
{
    ReleaseTab();
    ItemChildFrame::OnDestroy();
}

void PageViewFrame::SetViewBeingCreated(CWnd* view)
{
    if (CMainFrame* main = MainFrame())
        main->m_pCurrentView = view;
}

void PageViewFrame::HideSideBars()
{
    if (CMainFrame* main = MainFrame())
        main->HideSideBars();
}

void PageViewFrame::RecalcMainLayout()
{
    if (CMainFrame* main = MainFrame())
        main->RecalcLayout(TRUE);
}

void PageViewFrame::ActivateTab(CWnd* view)
{
    if (CMainFrame* main = MainFrame())
        main->ActivateTab(view);
}

void PageViewFrame::SetStatusText(const CString& text)
{
    // Pane 0 is the status bar's first pane; TRUE asks it to repaint.
    if (CMainFrame* main = MainFrame())
        main->StatusBar().SetPaneText(0, text, TRUE);
}

void PageViewFrame::ReloadSavedSearches()
{
    if (CMainFrame* main = MainFrame())
        main->Bars().ReloadSavedSearches();
}
