/*
 * Ends any in-place editing before the frame closes or goes behind another tab, so an open
 * editor's text counts when the frame checks for changes.
 */
#include "pages/TextItemFrame.h"

#include "pages/PageHost.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/MessageMap.h"

IMPLEMENT_DYNAMIC(TextItemFrame, CPageFrame)

BEGIN_MESSAGE_MAP(TextItemFrame, CPageFrame)
    ON_WM_CLOSE()
    ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

CString TextItemFrame::NewItemName() const { return Gbk(m_newItemName); }

void TextItemFrame::OnClose()
{
    // The page host ends editing when one is found; otherwise the frame ends its own editor.
    if (pages::PageHost* host = pages::FindPageHost(this))
        host->EndEditing(this);
    else
        EndInPlaceEdit();
    if (IsModified() && !pages::ConfirmDiscard(m_hWnd))
        return;
    CPageFrame::OnClose();
}

void TextItemFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CPageFrame::OnMDIActivate(activate, activated, deactivated);
    if (!activate)
        EndInPlaceEdit();
}
