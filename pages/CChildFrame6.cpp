#include "pages/CChildFrame6.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/MessageMap.h"

#include <string_view>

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

int CChildFrame6::SaveKind() const { return pages::kSaveDocument; }

CString CChildFrame6::NewItemName() const { return Gbk("新建文档"); }

void CChildFrame6::SetContent(const CString& text)
{
    const std::string_view stored(text.GetString(), static_cast<size_t>(text.GetLength()));
    // Documents kept before they were rich text hold plain text.
    if (stored.substr(0, 5) == "{\\rtf")
        m_view.SetRTF(std::string(stored));
    else
        m_view.Edit().SetText(std::string(stored));
}

CString CChildFrame6::Content() { return CString(m_view.GetRTF().c_str()); }

void CChildFrame6::OnClose()
{
    if (IsModified() && !pages::ConfirmDiscard(m_hWnd))
        return;
    CPageFrame::OnClose();
}
