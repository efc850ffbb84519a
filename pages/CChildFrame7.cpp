#include "pages/CChildFrame7.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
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

int CChildFrame7::SaveKind() const { return pages::kSaveTable; }

CString CChildFrame7::NewItemName() const { return Gbk("新建表格"); }

void CChildFrame7::SetContent(const CString& text)
{
    if (!m_view.ImportSpreadsheetXml(text.GetString()))
        pages::ShowError(m_hWnd, Gbk("表格内容无法读取, 保存时保留原来的内容。"));
}

CString CChildFrame7::Content()
{
    CMemory text;
    m_view.ExportSpreadsheetXml(text);
    // One copy of the text (a large table is many megabytes): up to its terminator.
    return CString(text.GetText());
}

void CChildFrame7::OnClose()
{
    if (IsModified() && !pages::ConfirmDiscard(m_hWnd))
        return;
    CPageFrame::OnClose();
}
