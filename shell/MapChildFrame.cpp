#include "shell/MapChildFrame.h"

#include "pages/ActiveChildOnly.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"
#include "shell/MapFrameHost.h"
#include "shell/ShellIds.h"
#include "shell/ShellMessageBox.h"
#include "shell/SideBars.h"

IMPLEMENT_DYNCREATE(MapChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(MapChildFrame, CMDIChildWnd)
    ON_COMMAND(shell::ID_ITEM_SAVE, &MapChildFrame::OnSave)
    ON_COMMAND(shell::ID_ITEM_SAVE_AS, &MapChildFrame::OnSaveAs)
    ON_COMMAND(shell::ID_EDIT_UNDO, &MapChildFrame::OnUndo)
    ON_COMMAND(shell::ID_EDIT_REDO, &MapChildFrame::OnRedo)
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

MapChildFrame::MapChildFrame() : ItemFrame(DefaultName()), m_view(m_viewShell) {}

MapChildFrame::~MapChildFrame() = default;

CString MapChildFrame::DefaultName() { return Gbk(kDefaultName); }

int MapChildFrame::SaveKind() const { return pages::kSaveMap; }

bool MapChildFrame::IsModified() const { return const_cast<CChildView&>(m_view).Document().Modified != 0; }

void MapChildFrame::SetModified(bool modified) { m_view.Document().Modified = modified ? 1 : 0; }

void MapChildFrame::EndInPlaceEdit() { m_view.Canvas().EndEdit(true); }

void MapChildFrame::SetDataFolder(const CString& folder)
{
    m_dataFolder = folder;
    Document().SetDataFolder(folder);
}

BOOL MapChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, area, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    m_main = MainWindow();
    SetActiveView(&m_view);
    AnnounceView();
    return TRUE;
}

CMDIFrameWnd* MapChildFrame::MainWindow() const
{
    if (m_hWnd) {
        if (CMDIFrameWnd* frame = GetMDIFrame(); dynamic_cast<shell::MapFrameHost*>(frame))
            return frame;
    }
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    return dynamic_cast<shell::MapFrameHost*>(main) ? main : nullptr;
}

shell::MapFrameHost* MapChildFrame::Host() const
{
    return dynamic_cast<shell::MapFrameHost*>(m_main ? m_main : MainWindow());
}

void MapChildFrame::AnnounceView()
{
    if (shell::MapFrameHost* host = Host())
        host->SetViewBeingCreated(&m_view);
}

void MapChildFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    // A map put behind another tab ends its open editor as Return would.
    if (!activate)
        EndInPlaceEdit();
    pages::ShowOnlyWhileActive(*this, activate, activated);
}

void MapChildFrame::OnSave()
{
    if (shell::MapFrameHost* host = Host())
        host->SaveItemAs(pages::kSaveMap);
}

void MapChildFrame::OnSaveAs()
{
    if (shell::MapFrameHost* host = Host())
        host->SaveItemAs(pages::kSaveMap + pages::kSaveAsOffset);
}

void MapChildFrame::OnUndo()
{
    Document().OnUndo();
    m_view.Invalidate(FALSE);
}

void MapChildFrame::OnRedo()
{
    Document().OnRedo();
    m_view.Invalidate(FALSE);
}

void MapChildFrame::OnDestroy()
{
    // A closed map leaves no autosave file behind.
    Document().OnNcDestroy();
    CMDIChildWnd::OnDestroy();
}

// The toolbar's, the menus' and the bars' inserts are the view's own insert, as the Insert key
// makes it (nothing without a selection, the central topic's children on the current side, the
// view's default colour): the map is drawn, the new node scrolled into view and shown in the
// property bar, and the change committed. A refused insert still commits, so the map counts as
// changed as after any other command.
void MapChildFrame::InsertThroughView(int kind, const CString* title)
{
    MapCanvas& canvas = m_view.Canvas();
    if (!canvas.HasSelectedTreeNode()) {
        Document().CommitChange(0);
        return;
    }
    if (title)
        canvas.InsertAndShowWithText(kind, *title);
    else
        canvas.InsertAndShow(kind);
}

void MapChildFrame::InsertChildNode() { InsertThroughView(kInsertChild, nullptr); }
void MapChildFrame::InsertParentNode() { InsertThroughView(kInsertParent, nullptr); }
void MapChildFrame::InsertUpperSiblingNode() { InsertThroughView(kInsertUpperSibling, nullptr); }
void MapChildFrame::InsertLowerSiblingNode() { InsertThroughView(kInsertLowerSibling, nullptr); }
void MapChildFrame::InsertChildNodeWithText(const CString& text) { InsertThroughView(kInsertChild, &text); }
void MapChildFrame::InsertLowerSiblingWithText(const CString& text) { InsertThroughView(kInsertLowerSibling, &text); }

void MapChildFrame::SetNodeSymbol(int code)
{
    m_view.SetFocus();
    CTreeNode* node = Document().GetSelectedNode();
    if (!node)
        return;
    node->Symbol.Id = code;
    node->Symbol.Shown = code > 0 ? 1 : 0;
    Document().CommitChange(0);
    m_view.Invalidate(FALSE);
}

// ---- view shell -------------------------------------------------------------------------------

void MapChildFrame::ViewShell::SetCurrentMapView(MapCanvas*)
{
    m_frame.AnnounceView();
}

void MapChildFrame::ViewShell::HideTabBarIfSingle()
{
    if (shell::MapFrameHost* host = m_frame.Host())
        host->HideTabBarIfSingle();
}

void MapChildFrame::ViewShell::RemoveTab(MapCanvas*)
{
    if (shell::MapFrameHost* host = m_frame.Host())
        host->RemoveTab(&m_frame.m_view);
}

void MapChildFrame::ViewShell::HideSideBarsIfNoMap()
{
    if (shell::MapFrameHost* host = m_frame.Host())
        host->HideSideBarsIfNoMap();
}

void MapChildFrame::ViewShell::NotifySelectionProperties(const SelectionProperties& properties)
{
    // The bar shows the active map: a map behind another tab is read again when it comes forward.
    // Sent, not posted: the record lives for this call only.
    if (m_frame.m_main && m_frame.m_main->MDIGetActive() == &m_frame)
        m_frame.m_main->SendMessage(shell::WM_BAR_NOTIFY, shell::kBarSelection, reinterpret_cast<LPARAM>(&properties));
}

CString& MapChildFrame::ViewShell::CopyBuffer()
{
    // One buffer for every map of the main window, so a branch copied in one pastes into another.
    return SharedCopyBuffer();
}

bool MapChildFrame::ViewShell::HandImageToMainFrame(MapCanvas*, std::unique_ptr<CxImage>&)
{
    // A picture is pasted into the map whose view has the focus, which is the main window's
    // active map: that view takes it itself.
    return false;
}

void MapChildFrame::ViewShell::ShowDigestText(const CString&)
{
    // The main window has no digest pane: the digests stay with the map and are saved with it.
}

void MapChildFrame::ViewShell::MarkTabModified()
{
    if (shell::MapFrameHost* host = m_frame.Host())
        host->MarkTabModified(&m_frame.m_view);
}

void MapChildFrame::ViewShell::ReportError(const CString& message)
{
    m_frame.m_errorReported = true;
    shell::ShowMessageBox(m_frame.m_hWnd, message, Gbk("错误"), MB_ICONERROR, CString());
}

shell::SideBars* MapChildFrame::ViewShell::Palettes() const
{
    shell::MapFrameHost* host = m_frame.Host();
    return host ? host->DockedBars() : nullptr;
}

std::string MapChildFrame::ViewShell::SymbolIcon(int index)
{
    shell::SideBars* bars = Palettes();
    return bars ? bars->SymbolIconBytes(index) : std::string();
}

bool MapChildFrame::ViewShell::SetCustomSymbolIcon(int index, const std::string& iconBytes)
{
    shell::SideBars* bars = Palettes();
    return bars && bars->SetCustomSymbolIcon(index, iconBytes);
}
