#include "pages/CPageView.h"

#include "pages/PageHost.h"
#include "platform/mfc/MessageMap.h"

using namespace pages;

IMPLEMENT_DYNAMIC(CPageView, CWnd)

BEGIN_MESSAGE_MAP(CPageView, CWnd)
    ON_WM_CREATE()
    ON_WM_ACTIVATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CPageView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    // The view's background and title are painted around its children, never over them: a grid
    // keeps its own children (headings, cell area) out of its update region, so a view painting
    // over it after a resize would leave the headings blank until they were drawn again.
    cs.style |= WS_CLIPCHILDREN;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                       ::GetSysColorBrush(COLOR_WINDOW));
    return TRUE;
}

pages::PageHost* CPageView::Host() const
{
    if (PageHost* host = FindPageHost(this))
        return host;
    return m_host;
}

int CPageView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_host = FindPageHost(this);
    if (m_host)
        m_host->SetViewBeingCreated(this);
    return 0;
}

void CPageView::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
    if (PageHost* host = Host())
        host->ActivateTab(this);
}

void CPageView::OnDestroy()
{
    CWnd::OnDestroy();
    if (PageHost* host = Host()) {
        host->HideTabBarIfSingle();
        host->RemoveTab(this);
    }
}

