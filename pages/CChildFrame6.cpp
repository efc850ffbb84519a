#include "pages/CChildFrame6.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"

#include <string_view>

IMPLEMENT_DYNCREATE(CChildFrame6, TextItemFrame)

CChildFrame6::CChildFrame6() : TextItemFrame(pages::kSaveDocument, "新建文档") {}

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
    if (!TextItemFrame::OnCreateClient(cs, context))
        return FALSE;
    pages::StartDocumentView(m_view, pages::FindPageHost(this));
    return TRUE;
}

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
