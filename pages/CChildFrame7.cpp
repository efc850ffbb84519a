#include "pages/CChildFrame7.h"

#include "pages/PageHost.h"
#include "platform/mfc/MessageMap.h"

IMPLEMENT_DYNCREATE(CChildFrame7, CPageFrame)

BEGIN_MESSAGE_MAP(CChildFrame7, CPageFrame)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CChildFrame7::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context)
{
    if (!CPageFrame::OnCreateClient(cs, context))
        return FALSE;
    m_view.mainFrame = pages::FindPageHost(this);
    return TRUE;
}

void CChildFrame7::OnClose()
{
    if (m_view.modified == 1 && !pages::ConfirmDiscard(m_hWnd))
        return;
    CPageFrame::OnClose();
}
