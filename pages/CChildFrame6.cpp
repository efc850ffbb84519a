#include "pages/CChildFrame6.h"

#include "pages/PageHost.h"
#include "platform/mfc/MessageMap.h"

IMPLEMENT_DYNCREATE(CChildFrame6, CPageFrame)

BEGIN_MESSAGE_MAP(CChildFrame6, CPageFrame)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace pages {

void StartDocumentView(CChildView6& view, PageHost* host)
{
    view.m_edit.SetFontSize(14);
    view.m_edit.SetModify(FALSE);
    view.mainFrame = host;
}

} // namespace pages

BOOL CChildFrame6::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context)
{
    if (!CPageFrame::OnCreateClient(cs, context))
        return FALSE;
    pages::StartDocumentView(m_view, pages::FindPageHost(this));
    return TRUE;
}

void CChildFrame6::OnClose()
{
    if (m_view.modified == 1 && !pages::ConfirmDiscard(m_hWnd))
        return;
    CPageFrame::OnClose();
}
