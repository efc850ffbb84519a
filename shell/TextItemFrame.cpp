/*
 * Implements the document and table child frames and their shared PageItemFrame base. Each frame
 * creates its view as the first pane in OnCreateClient and sizes it to the client area. SetContent
 * loads the stored text into the view when an item opens, and GetContent reads it back for saving.
 * OnClose asks before discarding a modified view. PageItemFrame passes the view's PageHost calls
 * on to the main frame and drops them when there is none.
 */
#include "shell/TextItemFrame.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/MessageMap.h"
#include "pages/CChildFrame6.h"
#include "shell/CMainFrame.h"

#include <string_view>

BEGIN_MESSAGE_MAP(PageItemFrame, TextItemFrame)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(DocumentChildFrame, PageItemFrame)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(TableChildFrame, PageItemFrame)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(TextItemFrame, ItemChildFrame)
IMPLEMENT_DYNAMIC(PageItemFrame, TextItemFrame)
IMPLEMENT_DYNCREATE(DocumentChildFrame, PageItemFrame)
IMPLEMENT_DYNCREATE(TableChildFrame, PageItemFrame)

// ---- rich-text documents -------------------------------------------------------------------------

BOOL DocumentChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // The view is created at zero size; the MoveWindow below gives it the whole client area.
    RECT empty{0, 0, 0, 0};
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    // The view is given this frame before it becomes the active view.
    pages::StartDocumentView(m_view, this);
    SetActiveView(&m_view);
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    m_view.MoveWindow(area);
    return TRUE;
}

void DocumentChildFrame::SetContent(const CString& text)
{
    // The view uses the explicit length, and substr copes with short text: "{\rtf1..." goes to
    // SetRTF, while "abc" (shorter than five) and any other start go to the plain-text path.
    const std::string_view stored(text.GetString(), static_cast<size_t>(text.GetLength()));
    // Documents kept before they were rich text hold plain text.
    if (stored.substr(0, 5) == "{\\rtf")
        m_view.SetRTF(std::string(stored));
    else
        m_view.Edit().SetText(std::string(stored));
}

CString DocumentChildFrame::GetContent() { return CString(m_view.GetRTF().c_str()); }

void DocumentChildFrame::OnClose()
{
    // Only a modified value of 1 asks; declining returns before the base OnClose, so the frame
    // stays open.
    if (m_view.modified == 1 && !pages::ConfirmDiscard(m_hWnd))
        return;
    PageItemFrame::OnClose();
}

// ---- the pages' host ------------------------------------------------------------------------------

void PageItemFrame::OnDestroy()
{
    // The tab is released before the base destroy runs.
    ReleaseTab();
    TextItemFrame::OnDestroy();
}

void PageItemFrame::SetViewBeingCreated(CWnd* view)
{
    // Without a main frame the call does nothing, as in each forwarding method below.
    if (CMainFrame* main = MainFrame())
        main->m_pCurrentView = view;
}

void PageItemFrame::MarkTabModified(CWnd* view)
{
    if (CMainFrame* main = MainFrame())
        main->MarkTabModified(view);
}

void PageItemFrame::SaveItemAs(int kind)
{
    if (CMainFrame* main = MainFrame())
        main->SaveItemAs(kind);
}

void PageItemFrame::HideSideBars()
{
    if (CMainFrame* main = MainFrame())
        main->HideSideBars();
}

void PageItemFrame::RecalcMainLayout()
{
    if (CMainFrame* main = MainFrame())
        main->RecalcLayout(TRUE);
}

void PageItemFrame::ActivateTab(CWnd* view)
{
    if (CMainFrame* main = MainFrame())
        main->ActivateTab(view);
}

void PageItemFrame::SetStatusText(const CString& text)
{
    if (CMainFrame* main = MainFrame())
        main->StatusBar().SetPaneText(0, text, TRUE);
}

// ---- tables ----------------------------------------------------------------------------------------

BOOL TableChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    RECT empty{0, 0, 0, 0};
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    // The table view's mainFrame is this child frame, not the main frame.
    m_view.mainFrame = this;
    SetActiveView(&m_view);
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    m_view.MoveWindow(area);
    return TRUE;
}

void TableChildFrame::SetContent(const CString& text)
{
    // When the import fails, an error is shown and nothing else is done here.
    if (!m_view.ImportSpreadsheetXml(text.GetString()))
        pages::ShowError(m_hWnd, Gbk("表格内容无法读取, 保存时保留原来的内容。"));
}

CString TableChildFrame::GetContent()
{
    CMemory text;
    // The whole table is exported into a memory buffer, and the CString below copies it once.
    m_view.ExportSpreadsheetXml(text);
    // One copy of the text (a large table is many megabytes): up to its terminator, as before.
    return CString(text.GetText());
}

void TableChildFrame::OnClose()
{
    // Same rule as the document: only a modified value of 1 asks, and declining keeps the frame
    // open.
    if (m_view.modified == 1 && !pages::ConfirmDiscard(m_hWnd))
        return;
    PageItemFrame::OnClose();
}
