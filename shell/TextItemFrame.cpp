#include "shell/TextItemFrame.h"

#include "platform/mfc/MessageMap.h"
#include "pages/CChildFrame6.h"
#include "shell/CMainFrame.h"

#include <string_view>

BEGIN_MESSAGE_MAP(PlainTextItemFrame, TextItemFrame)
    ON_EN_CHANGE(AFX_IDW_PANE_FIRST, &PlainTextItemFrame::OnViewChanged)
    ON_COMMAND(shell::ID_ITEM_SAVE, &PlainTextItemFrame::OnSave)
    ON_COMMAND(shell::ID_ITEM_SAVE_AS, &PlainTextItemFrame::OnSaveAs)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(DocumentChildFrame, TextItemFrame)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(ToolPageFrame, ItemChildFrame)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(TextItemFrame, ItemChildFrame)
IMPLEMENT_DYNAMIC(PlainTextItemFrame, TextItemFrame)
IMPLEMENT_DYNCREATE(DocumentChildFrame, TextItemFrame)
IMPLEMENT_DYNCREATE(TableChildFrame, PlainTextItemFrame)
IMPLEMENT_DYNCREATE(ToolPageFrame, ItemChildFrame)

// ---- plain text --------------------------------------------------------------------------------

BOOL PlainTextItemFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (!m_view.Create(style, area, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    SetActiveView(&m_view);
    AnnounceView();
    return TRUE;
}

void PlainTextItemFrame::SetContent(const CString& text)
{
    m_loading = true;
    m_view.SetWindowText(text);
    m_loading = false;
}

CString PlainTextItemFrame::GetContent()
{
    CString text;
    m_view.GetWindowText(text);
    return text;
}

void PlainTextItemFrame::OnViewChanged()
{
    if (m_loading || m_modified)
        return;
    m_modified = true;
    if (CMainFrame* main = MainFrame())
        main->MarkTabModified(&m_view);
}

void PlainTextItemFrame::OnSave()
{
    if (CMainFrame* main = MainFrame())
        main->SaveItemAs(SaveKind());
}

void PlainTextItemFrame::OnSaveAs()
{
    if (CMainFrame* main = MainFrame())
        main->SaveItemAs(SaveKind() + 10);
}

void PlainTextItemFrame::OnDestroy()
{
    ReleaseTab();
    TextItemFrame::OnDestroy();
}

// ---- rich-text documents -------------------------------------------------------------------------

BOOL DocumentChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    RECT empty{0, 0, 0, 0};
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    pages::StartDocumentView(m_view, this);
    SetActiveView(&m_view);
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    m_view.MoveWindow(area);
    return TRUE;
}

void DocumentChildFrame::SetContent(const CString& text)
{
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
    if (m_view.modified == 1 && !pages::ConfirmDiscard(m_hWnd))
        return;
    TextItemFrame::OnClose();
}

void DocumentChildFrame::OnDestroy()
{
    ReleaseTab();
    TextItemFrame::OnDestroy();
}

void DocumentChildFrame::SetViewBeingCreated(CWnd* view)
{
    if (CMainFrame* main = MainFrame())
        main->m_pCurrentView = view;
}

void DocumentChildFrame::MarkTabModified(CWnd* view)
{
    if (CMainFrame* main = MainFrame())
        main->MarkTabModified(view);
}

void DocumentChildFrame::SaveItemAs(int kind)
{
    if (CMainFrame* main = MainFrame())
        main->SaveItemAs(kind);
}

void DocumentChildFrame::HideSideBars()
{
    if (CMainFrame* main = MainFrame())
        main->HideSideBars();
}

void DocumentChildFrame::RecalcMainLayout()
{
    if (CMainFrame* main = MainFrame())
        main->RecalcLayout(TRUE);
}

void DocumentChildFrame::ActivateTab(CWnd* view)
{
    if (CMainFrame* main = MainFrame())
        main->ActivateTab(view);
}

void DocumentChildFrame::SetStatusText(const CString& text)
{
    if (CMainFrame* main = MainFrame())
        main->StatusBar().SetPaneText(0, text, TRUE);
}

// ---- tool pages ----------------------------------------------------------------------------------

BOOL ToolPageFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_WINDOW));
    if (!m_view.CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, area, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    SetActiveView(&m_view);
    AnnounceView();
    return TRUE;
}

void ToolPageFrame::OnDestroy()
{
    ReleaseTab();
    ItemChildFrame::OnDestroy();
}
