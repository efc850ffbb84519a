#include "shell/TextItemFrame.h"

#include "platform/mfc/MessageMap.h"
#include "shell/CMainFrame.h"

BEGIN_MESSAGE_MAP(TextItemFrame, ItemChildFrame)
    ON_EN_CHANGE(AFX_IDW_PANE_FIRST, &TextItemFrame::OnViewChanged)
    ON_COMMAND(shell::ID_ITEM_SAVE, &TextItemFrame::OnSave)
    ON_COMMAND(shell::ID_ITEM_SAVE_AS, &TextItemFrame::OnSaveAs)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(ToolPageFrame, ItemChildFrame)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(TextItemFrame, ItemChildFrame)
IMPLEMENT_DYNCREATE(DocumentChildFrame, TextItemFrame)
IMPLEMENT_DYNCREATE(TableChildFrame, TextItemFrame)
IMPLEMENT_DYNCREATE(ToolPageFrame, ItemChildFrame)

BOOL TextItemFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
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

void TextItemFrame::SetContent(const CString& text)
{
    m_loading = true;
    m_view.SetWindowText(text);
    m_loading = false;
}

CString TextItemFrame::GetContent() const
{
    CString text;
    m_view.GetWindowText(text);
    return text;
}

void TextItemFrame::OnViewChanged()
{
    if (m_loading || m_modified)
        return;
    m_modified = true;
    if (CMainFrame* main = MainFrame())
        main->MarkTabModified(&m_view);
}

void TextItemFrame::OnSave()
{
    if (CMainFrame* main = MainFrame())
        main->SaveItemAs(SaveKind());
}

void TextItemFrame::OnSaveAs()
{
    if (CMainFrame* main = MainFrame())
        main->SaveItemAs(SaveKind() + 10);
}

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

void TextItemFrame::OnDestroy()
{
    ReleaseTab();
    ItemChildFrame::OnDestroy();
}

void ToolPageFrame::OnDestroy()
{
    ReleaseTab();
    ItemChildFrame::OnDestroy();
}
