#include "pages/CChildFrame7.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"

IMPLEMENT_DYNCREATE(CChildFrame7, TextItemFrame)

CChildFrame7::CChildFrame7() : TextItemFrame(pages::kSaveTable, "新建表格") {}

BOOL CChildFrame7::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context)
{
    if (!TextItemFrame::OnCreateClient(cs, context))
        return FALSE;
    m_view.mainFrame = pages::FindPageHost(this);
    return TRUE;
}

StoredTextReading CChildFrame7::SetContent(const CString& text) { return m_view.ImportSpreadsheetXml(text); }

CString CChildFrame7::Content()
{
    CMemory text;
    m_view.ExportSpreadsheetXml(text);
    // One copy of the text (a large table is many megabytes): up to its terminator.
    return CString(text.GetText());
}
