#include "pages/CChildFrame7.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"

IMPLEMENT_DYNCREATE(CChildFrame7, TextItemFrame)

CChildFrame7::CChildFrame7() : TextItemFrame(pages::kSaveTable, "新建表格") {}

BOOL CChildFrame7::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context)
{
    if (!TextItemFrame::OnCreateClient(cs, context))
        return FALSE;
    m_view.mainFrame = pages::FindPageHost(this);
    return TRUE;
}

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
