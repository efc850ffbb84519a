#include "shell/CMainFrame.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"
#include "shell/CBRELLIXApp.h"
#include "shell/CSaveAsDlg.h"
#include "platform/base/HeapReuse.h"
#include "shell/MapChildFrame.h"
#include "shell/ProgressAfterWait.h"
#include "pages/CChildFrame3.h"
#include "pages/CChildFrame5.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/CChildFrame8.h"
#include "pages/CPageFrame.h"
#include "pages/ItemFrame.h"
#include "pages/TextItemFrame.h"
#include "shell/ShellMessageBox.h"
#include "shell/ShellPageLibrary.h"
#include "shell/ShellServices.h"
#include "sidebars/CTextDataBase.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreProblem.h"
#include "mapdoc/MapTextSalvage.h"
#include "mapview/ViewCommands.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

using namespace shell;

IMPLEMENT_DYNCREATE(CMainFrame, CTabMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CTabMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(shell::WM_FRAME_REQUEST, &CMainFrame::OnFrameRequest)
    ON_MESSAGE(WM_FORWARD_TO_VIEW, &CMainFrame::OnForwardToView)
    ON_MESSAGE(WM_MODE_REQUEST, &CMainFrame::OnModeRequest)
    ON_MESSAGE(WM_SHOW_FLOAT_WINDOW, &CMainFrame::OnShowFloatWindow)
    ON_MESSAGE(shell::WM_BAR_NOTIFY, &CMainFrame::OnBarNotify)
    ON_MESSAGE(shell::WM_TREE_ITEM_MOVED, &CMainFrame::OnTreeItemMoved)
    ON_MESSAGE(shell::WM_TREE_ITEM_DELETED, &CMainFrame::OnTreeItemDeleted)
    ON_MESSAGE(shell::WM_TREE_RENAMED, &CMainFrame::OnTreeRenamed)
    ON_MESSAGE(shell::WM_TREE_FOLDER_ADDED, &CMainFrame::OnTreeFolderAdded)
    ON_MESSAGE(shell::WM_OPEN_ITEM, &CMainFrame::OnOpenItemRequest)
    ON_COMMAND(ID_VIEW_LEFT_BAR, &CMainFrame::OnToggleLeftBar)
    ON_COMMAND(ID_VIEW_TOOLBAR, &CMainFrame::OnToggleToolBar)
    ON_COMMAND(ID_VIEW_STATUS_BAR, &CMainFrame::OnToggleStatusBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LEFT_BAR, &CMainFrame::OnUpdateLeftBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CMainFrame::OnUpdateToolBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CMainFrame::OnUpdateStatusBar)
    // The second toolbar's commands; the other numbers up to 11000 have no handler and do nothing.
    ON_COMMAND_RANGE(ID_INSERT_CHILD, ID_PLACE_IMAGE, &CMainFrame::OnInsertCommand)
    ON_COMMAND(ID_STICKY_MODE, &CMainFrame::OnStickyMode)
    ON_COMMAND_RANGE(ID_TRAY_NORMAL, ID_TRAY_EXIT, &CMainFrame::OnTrayCommand)
    ON_COMMAND_RANGE(ID_LOAD_SAMPLES, ID_LOAD_SAMPLES, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(ID_DELETE_SAMPLES, ID_DELETE_SAMPLES, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(ID_DELETE_ALL_DATA, ID_DELETE_ALL_DATA, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(ID_IMPORT_CUSTOM_ICONS, ID_IMPORT_CUSTOM_ICONS, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(ID_CLEAR_CUSTOM_ICONS, ID_CLEAR_CUSTOM_ICONS, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(ID_IMPORT_SHARED_IMAGES, ID_CLEAR_SHARED_IMAGES, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(ID_SAVE_AS_TEMPLATE, ID_SAVE_AS_TEMPLATE, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(ID_CLOUD_BACKUP, ID_CLOUD_RESTORE, &CMainFrame::OnMaintenanceCommand)
    ON_COMMAND_RANGE(32771, 32772, &CMainFrame::OnIgnoredCommand)
    ON_COMMAND_RANGE(32781, 32781, &CMainFrame::OnIgnoredCommand)
    ON_COMMAND_RANGE(32872, 32874, &CMainFrame::OnIgnoredCommand)
    ON_COMMAND_RANGE(32887, 32888, &CMainFrame::OnIgnoredCommand)
END_MESSAGE_MAP()

namespace {

constexpr int kMaxOpenedNameBytes = 50;

// Cuts `text` to at most `limit` bytes without splitting a double-byte character.
CString CutName(const CString& text, int limit)
{
    int end = 0;
    while (end < text.GetLength()) {
        const int step = (static_cast<unsigned char>(text[end]) >= 0x81 && end + 1 < text.GetLength()) ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return text.Left(end);
}

CString IdText(int id)
{
    CString text;
    text.Format("%d", id);
    return text;
}

CBRELLIXApp* App() { return dynamic_cast<CBRELLIXApp*>(AfxGetApp()); }

// The library item an open child shows, or null (a tool page, or no child).
pages::ItemFrame* ItemOf(CWnd* frame) { return dynamic_cast<pages::ItemFrame*>(frame); }

// The view whose tab stands for an open child: an item's, or a tool page's; null for any other
// window.
CWnd* ViewOf(CWnd* frame)
{
    if (pages::ItemFrame* item = ItemOf(frame))
        return &item->View();
    if (auto* page = dynamic_cast<CPageFrame*>(frame))
        return &page->View();
    return nullptr;
}

// The library tree's store side, until the left bar carries it: brings the store up (the
// backup restore offer, tables, default rows) with the main frame as the owner of its question.
class StartupLibrary : public CTextDataBaseCore {
public:
    explicit StartupLibrary(HWND owner) : m_owner(owner) {}
    void InsertTreeItem(int, int, const CString&, int, int) override {}

protected:
    void* MessageBoxOwner() const override { return m_owner; }

private:
    HWND m_owner;
};

} // namespace

namespace {

shell::LeftBarFactory& DefaultLeftBarFactory()
{
    static shell::LeftBarFactory factory;
    return factory;
}

} // namespace

CMainFrame::CMainFrame() : m_leftBarFactory(DefaultLeftBarFactory() ? DefaultLeftBarFactory() : MakeNavigationBar) {}

CTextDataBase* CMainFrame::LibraryPane() const { return DockedBars() ? DockedBars()->Library() : nullptr; }

void CMainFrame::SetDefaultLeftBarFactory(shell::LeftBarFactory factory) { DefaultLeftBarFactory() = std::move(factory); }

CMainFrame::~CMainFrame()
{
    if (m_pageLibrary)
        pages::InstallPageLibrary(nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    const CString slogan = m_library.ReadTitleText();
    m_strTitle = CString("Quorvane 2.1 - ") + (slogan.IsEmpty() ? Gbk("让思想自由奔跑.") : slogan);
    cs.lpszName = m_strTitle.GetString();
    return CTabMDIFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    // The toolbar with true-colour pictures and a drop-down on "new", in a rebar with chevrons.
    if (!m_wndToolBar.CreateEx(this, 0x8810, 0x50002834, RECT{0, 0, 0, 0}, kToolBarId) ||
        !m_wndToolBar.LoadToolBarInTrueColor(IDR_MAINFRAME, 16, IDB_TOOLBAR_NORMAL, IDB_TOOLBAR_HOT,
                                             IDB_TOOLBAR_DISABLED))
        return -1;
    m_wndToolBar.ModifyStyle(0, TBSTYLE_FLAT);
    m_wndToolBar.AddDropDownButton(this, ID_FILE_NEW, IDR_TOOLBAR_DROPDOWN);
    if (!m_wndReBar.Create(this, RBS_BANDBORDERS, 0x56002800, kReBarId) ||
        !m_wndReBar.AddBar(&m_wndToolBar, 0, nullptr, RBBS_GRIPPERALWAYS | RBBS_USECHEVRON))
        return -1;
    if (!m_wndStatusBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kStatusBarId))
        return -1;
    const UINT indicators[] = {0};
    m_wndStatusBar.SetIndicators(indicators, 1);
    // The left, bottom and right bars, docked; the bottom and right ones start hidden.
    EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT | CBRS_ALIGN_BOTTOM);
    m_sideBars = std::make_unique<SideBars>(m_leftBarFactory);
    m_bars = m_sideBars.get();
    if (!m_sideBars->Create(this))
        return -1;
    if (!m_tabCtrl.Create(0x50000708, RECT{0, 0, 0, kTabStripHeight}, this, kTabStripId))
        return -1;
    m_tabCtrl.SetItemTooltipText(TabHitPrev, Gbk("向前"));
    m_tabCtrl.SetItemTooltipText(TabHitNext, Gbk("向后"));
    HideTabBarIfSingle();
    if (!m_wndMDIClient.SubclassWindow(m_hWndMDIClient))
        return -1;
    m_wndMDIClient.SetBackgroundColor(::GetSysColor(COLOR_BTNFACE));
    // The library pane brings the store up and shows its rows; without one, the store is
    // brought up here.
    if (!m_sideBars->OpenLibrary(m_hWnd, [this] { return m_library.ReadLeftBarStartPage(); }))
        StartupLibrary(m_hWnd).OpenDatabase();
    m_services = std::make_unique<ShellServices>(*this);
    m_services->Create();
    m_commands = m_services.get();
    // The calendar page adds and removes maps through the library tree.
    m_pageLibrary = std::make_unique<ShellPageLibrary>(*this);
    pages::InstallPageLibrary(m_pageLibrary.get());
    return 0;
}

void CMainFrame::SetSideBars(shell::SideBarHost* bars) { m_bars = bars ? bars : m_sideBars.get(); }

void CMainFrame::SetShellServices(shell::ShellCommandHost* services)
{
    m_commands = services ? services : m_services.get();
}

void CMainFrame::AttachThinkingList(CWnd* dialog)
{
    if (m_services)
        m_services->FloatWindow().SetTarget(dialog);
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // Minimised into the tray when there is one to bring it back from; else as usual.
    if ((id & 0xFFF0) == SC_MINIMIZE && m_services && m_services->Tray().IconShown()) {
        CSystemTray::MinimiseToTray(this);
        return;
    }
    CTabMDIFrameWnd::OnSysCommand(id, lParam);
}

// ---- item lists ------------------------------------------------------------------------------

CMDIChildWnd* CMainFrame::FindFrameBySid(int id) const
{
    for (size_t i = 0; i < m_itemIds.size(); ++i) {
        if (m_itemIds[i] == id)
            return m_frames[i];
    }
    return nullptr;
}

int CMainFrame::GetChildFrameId(CMDIChildWnd* frame) const
{
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i] == frame)
            return m_itemIds[i];
    }
    return -1;
}

void CMainFrame::SetItemIdOfFrame(CMDIChildWnd* frame, int newId)
{
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i] == frame)
            m_itemIds[i] = newId;
    }
    if (pages::ItemFrame* item = ItemOf(frame))
        item->SetIdText(IdText(newId));
}

BOOL CMainFrame::IsAnyMapOpen() const
{
    for (int id : m_itemIds) {
        if (ItemKindOfId(id) == ItemKind::Map)
            return TRUE;
    }
    return FALSE;
}

bool CMainFrame::IsLargeMapOpen() const
{
    for (CMDIChildWnd* frame : m_frames) {
        auto* map = dynamic_cast<MapChildFrame*>(frame);
        if (map && map->m_hWnd && map->Document().NodeCount() >= kLargeMapNodes)
            return true;
    }
    return false;
}

BOOL CMainFrame::HasUnsavedItem() const
{
    // Tool pages are no items and never hold unsaved work.
    for (CMDIChildWnd* frame : m_frames) {
        if (const pages::ItemFrame* item = ItemOf(frame); item && item->IsModified())
            return TRUE;
    }
    return FALSE;
}

CMDIChildWnd* CMainFrame::ActiveChild() const
{
    CMDIChildWnd* child = MDIGetActive();
    if (!child || child == static_cast<const CWnd*>(this))
        return nullptr;
    return child;
}

MapChildFrame* CMainFrame::ActiveMapFrame() const { return dynamic_cast<MapChildFrame*>(ActiveChild()); }

// ---- opening ---------------------------------------------------------------------------------

namespace {

// An item asked for from a pane that still listed it, deleted from the library since: no empty
// map opens in its place (a save would store that as a new item), and the panes let it go.
void ItemGone(CMainFrame& frame, shell::SideBarHost* bars)
{
    ShowMessageBox(frame.m_hWnd, Gbk("这一项已从库中删除, 无法打开."), Gbk("提示"), MB_ICONINFORMATION, CString());
    if (bars)
        bars->LibraryRowsDeleted();
}

} // namespace

void CMainFrame::OpenOrActivateItem(int id)
{
    if (CMDIChildWnd* frame = FindFrameBySid(id)) {
        if (ItemKindOfId(id) == ItemKind::ToolPage)
            return;
        if (CWnd* view = ViewOf(frame))
            ActivateTab(view);
        return;
    }
    OpenItem(id);
}

void CMainFrame::OpenItem(int id)
{
    CBRELLIXApp* app = App();
    if (!app || id <= 0)
        return;
    const ItemKind kind = ItemKindOfId(id);
    // A large map's text is read apart while the windows are drawn, and its open is told of
    // once it lasts, until the map is drawn.
    std::optional<shell::ProgressAfterWait> wait;
    if (kind == ItemKind::Map && m_library.MapTextBytes(id) >= MapChildFrame::kReadApartBytes)
        wait.emplace(Gbk("打开"), Gbk("正在打开..."));
    ItemRow row;
    if (wait)
        wait->RunApart(nullptr, [&](shell::WorkerWait&) { row = m_library.ReadMapRow(id); }, MapChildFrame::kTextTakenAt);
    else
        row = kind == ItemKind::Map ? m_library.ReadMapRow(id) : m_library.ReadTaggedRow(id);
    // A row or text that cannot be read opens no empty item in its place (a save would store
    // that over it); the user is told why. A map row made without a text opens empty under its
    // id; one whose text is gone while its plain text remains is damaged.
    CString cause;
    if (row.error == 0 && !row.found) {
        wait.reset();
        return ItemGone(*this, m_bars);
    }
    if (row.error != 0)
        cause = store::StoreWriteFailureText(row.error);
    else if (row.content.IsEmpty() && (kind != ItemKind::Map || m_library.MapTextLost(id)))
        cause.Format(Gbk("资料库中没有保存“%s”的内容.").GetString(), row.name.GetString());
    if (!cause.IsEmpty()) {
        wait.reset();
        ShowMessageBox(m_hWnd, ItemKindWord(id) + Gbk("无法打开: ") + cause, Gbk("错误"), MB_ICONERROR, CString());
        return;
    }
    const int opens = kind == ItemKind::Map ? 0 : kind == ItemKind::Document ? 1 : 2;
    app->NewMapTabWithText(id, row.name, std::move(row.content), opens, wait ? &*wait : nullptr);
}

bool CMainFrame::IsNewItemId(int id) const { return m_newItemIds.count(id) > 0; }

void CMainFrame::ForgetNewItemId(int id) { m_newItemIds.erase(id); }

int CMainFrame::FreshId(ItemKind kind)
{
    CTextDataBase* pane = LibraryPane();
    if (!pane)
        return 0;
    const int first = kind == ItemKind::Map ? 0 : kind == ItemKind::Document ? kFirstDocumentId : kFirstTableId;
    // A store put in place of the one the open items came from (a restore) may give out an id
    // that an open item holds: that id is passed over, so two tabs never share an id.
    for (size_t tries = 0; tries <= m_itemIds.size(); ++tries) {
        const int next = pane->NextMapId(kind == ItemKind::Map ? 0 : 1);
        if (next <= 0)
            return 0;
        const int id = first + next;
        if (FindFrameBySid(id))
            continue;
        m_newItemIds.insert(id);
        return id;
    }
    return 0;
}

std::vector<CMainFrame::OpenItemRow> CMainFrame::OpenItemRows() const
{
    std::vector<OpenItemRow> rows;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (!ItemOf(m_frames[i]) || m_newItemIds.count(m_itemIds[i]))
            continue;
        rows.push_back({m_frames[i]->GetSafeHwnd(), m_library.ReadMapDate(m_itemIds[i])});
    }
    return rows;
}

void CMainFrame::OnLibraryReplaced(const std::vector<OpenItemRow>& before)
{
    // The store is another library now: the maps open go on in it, as none of its items yet.
    m_library.RenewName();
    for (CMDIChildWnd* frame : m_frames)
        if (auto* map = dynamic_cast<MapChildFrame*>(frame))
            map->Document().SetLibrary(m_library.Name());
    // Copies: a fresh id changes the frame's entry in the lists.
    const std::vector<CMDIChildWnd*> frames = m_frames;
    for (CMDIChildWnd* frame : frames) {
        pages::ItemFrame* item = ItemOf(frame);
        if (!item)
            continue;
        const int id = GetChildFrameId(frame);
        if (m_newItemIds.count(id)) {
            // Given out by the old store's counters: the new store may have a row under it.
            if (const int fresh = FreshId(ItemKindOfId(id)); fresh > 0) {
                m_newItemIds.erase(id);
                SetItemIdOfFrame(frame, fresh);
            }
            continue;
        }
        pages::ItemFrame::RowBeforeReplace row;
        for (const OpenItemRow& taken : before) {
            if (taken.frame == frame->GetSafeHwnd() && taken.row.found)
                row = {true, taken.row.name, taken.row.date};
        }
        // Replaced twice: the row it came from is the one of the first store.
        if (!item->m_rowBeforeReplace)
            item->m_rowBeforeReplace = row;
    }
    // The panes let go of what they read, once the open items know where their rows are (the
    // bottom bar shows an item's pages only when its row is its own).
    m_bars->LibraryReplaced();
    // The tool pages that write on their own what they show are read again: the calendar's day
    // lists (a day's maps are deleted by their ids) and the options (each change at once).
    if (CChildView3* calendar = CalendarPage())
        calendar->LoadDatedItems();
    if (auto* options = dynamic_cast<CChildFrame8*>(FindFrameBySid(kOptionsPageId)))
        options->m_view.m_grid.StoreReplaced();
}

bool CMainFrame::RowReplacedUnder(const pages::ItemFrame& item, int id, ItemDate* now) const
{
    if (!item.m_rowBeforeReplace)
        return false;
    const pages::ItemFrame::RowBeforeReplace& before = *item.m_rowBeforeReplace;
    const ItemDate row = m_library.ReadMapDate(id);
    if (now)
        *now = row;
    return row.found != before.found || (row.found && (row.name != before.name || row.date != before.date));
}

bool CMainFrame::Register(CMDIChildWnd* frame, int id, const CString& name, const CString& tabTitle)
{
    CWnd* view = ViewOf(frame);
    if (!view || !frame->m_hWnd || id <= 0) {
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
        return false;
    }
    m_itemIds.push_back(id);
    m_frames.push_back(frame);
    SetItemIdOfFrame(frame, id);
    ResetTabBar();
    if (pages::ItemFrame* item = ItemOf(frame))
        item->SetName(name);
    m_pCurrentView = view;
    if (!AddTab(CutName(tabTitle, kTabLabelMax), view, CString())) {
        RemoveFrameEntries(frame);
        frame->DestroyWindow();
        return false;
    }
    return true;
}

bool CMainFrame::OnNewMap(MapChildFrame* frame)
{
    const CString name = MapChildFrame::DefaultName();
    if (!Register(frame, FreshId(ItemKind::Map), name, CString("   ") + name + "    "))
        return false;
    frame->SetDataFolder(m_dataFolder);
    frame->Document().SetLibrary(m_library.Name());
    return true;
}

bool CMainFrame::OnOpenMap(MapChildFrame* frame, int id, const CString& name, const CString& xml, bool fromRow,
                           shell::ProgressAfterWait* wait)
{
    const CString shown = name.IsEmpty() ? MapChildFrame::DefaultName() : name;
    const CString title = fromRow ? CString(" ") + CutName(shown, kMaxOpenedNameBytes) + " "
                                  : CString("   ") + shown + "    ";
    if (!Register(frame, id, shown, title))
        return false;
    frame->SetDataFolder(m_dataFolder);
    CMapDocument& doc = frame->Document();
    doc.SetLibrary(m_library.Name());
    const bool read = xml.IsEmpty() || (wait ? frame->ReadApart(*wait, [&] { return doc.LoadMapXmlText(xml); })
                                             : doc.LoadMapXmlText(xml));
    if (!read) {
        // The salvage tells what it could not read: no progress window stands over it.
        if (wait)
            wait->Close();
        ShowSalvagedMap(frame, xml);
    }
    // The autosave file names the stored item, so that a crash does not part the map from it.
    if (const ItemDate row = fromRow ? m_library.ReadMapDate(id) : ItemDate(); row.found)
        frame->Document().StoredAs = CMapDocument::LibraryItem{id, shown, row.date};
    return true;
}

void CMainFrame::OnRecoveredMap(MapChildFrame* frame)
{
    // Only a file written for this very library names one of its items: another library's (a
    // copy of this one, or the store this one replaced) or one that names none stays a new map.
    const LibraryName& library = frame->Document().LibraryInText;
    if (!library.Known() || !(library == m_library.Name()))
        return;
    const CMapDocument::LibraryItem item = frame->Document().StoredAsInText;
    const ItemDate row = item.Id > 0 && ItemKindOfId(item.Id) == ItemKind::Map && !FindFrameBySid(item.Id)
                             ? m_library.ReadMapDate(item.Id)
                             : ItemDate();
    if (!row.found)
        return;
    SetItemIdOfFrame(frame, item.Id);
    frame->SetName(row.name);
    const int tab = FindTab(&frame->View());
    if (tab >= 0)
        SetTabText(tab, CutName(CString(" ") + CutName(row.name, kMaxOpenedNameBytes) + " ", kTabLabelMax));
    // The row's properties, which a save writes back with the map.
    m_bars->ShowMapProperties(item.Id, true);
    // The date the map knew, not the row's: a save compares the two.
    frame->Document().StoredAs = CMapDocument::LibraryItem{item.Id, row.name, item.Date};
    frame->m_recovered = true;
}

void CMainFrame::ShowSalvagedMap(MapChildFrame* frame, const CString& xml)
{
    const MapTextSalvage salvage(xml.view());
    frame->Document().LoadMapXmlText(CString(salvage.Text()));
    CString cause;
    cause.Format(Gbk("资料库中保存的文本有 %d 处损坏 (从第 %d 个字节起)").GetString(), salvage.DamagedPlaces(),
                 static_cast<int>(salvage.FirstDamage()) + 1);
    WarnStoredTextUnread(*frame, GetChildFrameId(frame), cause);
}

void CMainFrame::WarnStoredTextUnread(pages::ItemFrame& item, int id, const CString& cause)
{
    // What can be read is shown; the stored text stays as it is until the user agrees to
    // replace it (see ItemSaver).
    item.m_storedTextUnread = true;
    CString text;
    text.Format(Gbk("%s“%s”的内容无法完整读取: %s.\n显示的是能读出的部分. 保存时会先询问, 原来的内容会另存一份.")
                    .GetString(),
                ItemKindWord(id).GetString(), item.Name().GetString(), cause.GetString());
    ShowMessageBox(m_hWnd, text, Gbk("警告"), MB_ICONWARNING, Gbk("确定"));
}

bool CMainFrame::OnNewDocument(CChildFrame6* frame)
{
    return Register(frame, FreshId(ItemKind::Document), CString(), Gbk("    新建文档    "));
}

bool CMainFrame::OnNewTable(CChildFrame7* frame)
{
    return Register(frame, FreshId(ItemKind::Table), CString(), Gbk("    新建表格    "));
}

bool CMainFrame::OnOpenTextItem(CMDIChildWnd* frame, int id, const CString& name, const CString& content)
{
    if (!Register(frame, id, name, CString(" ") + CutName(name, kMaxOpenedNameBytes) + " "))
        return false;
    auto* item = dynamic_cast<TextItemFrame*>(frame);
    if (!item)
        return true;
    const StoredTextReading reading = item->SetContent(content);
    if (!reading.Whole())
        WarnStoredTextUnread(*item, id, reading.CauseText());
    return true;
}

bool CMainFrame::OnNewToolPage(CMDIChildWnd* frame, int id, const CString& caption)
{
    return Register(frame, id, CString(), caption);
}

void CMainFrame::OnTabActivate(CWnd* view, int isNew)
{
    if (!view)
        return;
    auto* frame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
    const int id = GetChildFrameId(frame);
    if (id < 0)
        return;
    if (ItemKindOfId(id) == ItemKind::Map) {
        m_bars->ShowMapProperties(id, isNew != 0);
        ShowSideBars();
    } else {
        HideSideBars();
    }
}

// ---- saving ------------------------------------------------------------------------------------

void CMainFrame::SaveItemAs(int kind)
{
    // A title still being typed is part of the item the dialog names and the save stores.
    CMDIChildWnd* active = ActiveChild();
    EndEditing(active);
    CString saveAsName;  // empty for a save in place
    if (kind >= 10) {
        CSaveAsDlg dialog(this);
        if (dialog.DoModal() != IDOK || dialog.m_strText.IsEmpty())
            return;
        saveAsName = dialog.m_strText;
        active = ActiveChild();
    }
    const pages::ItemFrame* item = ItemOf(active);
    if (item && item->SaveKind() == kind % 10)
        m_saver.Save(active, saveAsName);
}

void CMainFrame::EndEditing(CWnd* frame)
{
    if (pages::ItemFrame* item = ItemOf(frame))
        item->EndInPlaceEdit();
    if (m_bars)
        m_bars->EndEditing();
}

bool CMainFrame::HoldCloseWhileSaving(CWnd& frame) { return m_saver.HoldFrameClose(frame); }

// ---- tab strip and side bars --------------------------------------------------------------------

int CMainFrame::TabStripHeight() const
{
    if (!m_tabCtrl.GetSafeHwnd())
        return 0;
    RECT r;
    m_tabCtrl.GetWindowRect(&r);
    return r.bottom - r.top;
}

void CMainFrame::SetTabStripHeight(int height)
{
    if (!m_tabCtrl.GetSafeHwnd())
        return;
    RECT r;
    m_tabCtrl.GetWindowRect(&r);
    ScreenToClient(&r);
    m_tabCtrl.MoveWindow(r.left, r.top, r.right - r.left, height);
    RecalcLayout();
}

CString CMainFrame::TabText(int index) const
{
    CString text;
    m_tabCtrl.GetItemText(index, text);
    return text;
}

void CMainFrame::SetTabText(int index, const CString& text)
{
    m_tabCtrl.SetItemText(index, CutName(text, kTabLabelMax));
}

void CMainFrame::ResetTabBar()
{
    if (m_tabCtrl.GetItemCount() != 0)
        return;
    SetTabStripHeight(kTabStripHeight);
}

void CMainFrame::HideTabBarIfSingle()
{
    if (m_tabCtrl.GetItemCount() >= 2)
        return;
    SetTabStripHeight(0);
}

void CMainFrame::MarkTabModified(CWnd* view)
{
    const int tab = FindTab(view);
    if (tab < 0)
        return;
    CString text = TabText(tab);
    if (text.IsEmpty())
        text = "*";
    else
        text.SetAt(0, '*');
    SetTabText(tab, text);
    ReadNodeRowsAheadOf(view);
}

void CMainFrame::ReadNodeRowsAheadOf(CWnd* view)
{
    // Only a large map's: a small map's rows take its save little time to read and compare.
    auto* map = dynamic_cast<MapChildFrame*>(view->GetParentFrame());
    CTextDataBase* pane = LibraryPane();
    if (!map || !pane || map->Document().NodeCount() < kLargeMapNodes)
        return;
    const int id = GetChildFrameId(map);
    if (id > 0)
        pane->ReadNodeRowsAhead(id);
}

void CMainFrame::ShowSideBars()
{
    if (m_sideBars)
        m_sideBars->ShowBottomAndRight(m_bottomBarShown != 0, m_rightBarShown != 0);
}

void CMainFrame::HideSideBars()
{
    if (m_sideBars)
        m_sideBars->ShowBottomAndRight(false, false);
}

void CMainFrame::HideSideBarsIfNoMap()
{
    if (IsAnyMapOpen())
        return;
    m_rightBarShown = 0;
    m_bottomBarShown = 0;
    HideSideBars();
    RecalcLayout();
}

void CMainFrame::RemoveTab(CWnd* view)
{
    // Asked once the closing child is gone with its map.
    PostMessage(shell::WM_FRAME_REQUEST, shell::kRequestGiveBackMemory, 0);
    const int tab = FindTab(view);
    const bool wasCurrent = tab >= 0 && tab == m_tabCtrl.GetCurSel();
    CTabMDIFrameWnd::RemoveTab(view);
    if (m_pCurrentView == view)
        m_pCurrentView = nullptr;
    // The tab that takes the closed one's place brings its child forward, and the bars follow it
    // as they do when that tab is chosen (the side bars show or go, the right bar shows its map).
    if (!wasCurrent || m_tabCtrl.GetCurSel() < 0)
        return;
    CWnd* next = ViewOfTab(m_tabCtrl.GetCurSel());
    ActivateFrameOf(next);
    OnTabActivate(next, 0);
}

void CMainFrame::SetStatusText(const CString& text) { m_wndStatusBar.SetPaneText(0, text, TRUE); }

void CMainFrame::ReloadSavedSearches()
{
    if (m_bars)
        m_bars->ReloadSavedSearches();
}

// ---- requests ---------------------------------------------------------------------------------

LRESULT CMainFrame::OnShowFloatWindow(WPARAM, LPARAM)
{
    if (m_services)
        m_services->ShowFloatWindow();
    return 0;
}

LRESULT CMainFrame::OnFrameRequest(WPARAM code, LPARAM value)
{
    switch (code) {
    case kRequestOpenItem:
        OpenOrActivateItem(static_cast<int>(value));
        break;
    case kRequestTagSearch:
        if (value)
            m_bars->SearchByTag(CString(reinterpret_cast<const char*>(value)));
        break;
    case kRequestWatchSearch:
        if (value)
            m_bars->SearchWatchedByTag(CString(reinterpret_cast<const char*>(value)));
        break;
    case kRequestDay: {
        const int encoded = static_cast<int>(value);
        std::tm day{};
        day.tm_year = encoded / 10000;
        day.tm_mon = encoded / 100 % 100;
        day.tm_mday = encoded % 100;
        day.tm_isdst = -1;  // the zone decides, so a summer day is not shifted by an hour
        std::tm last = day;
        last.tm_hour = 23;
        last.tm_min = 59;
        last.tm_sec = 59;
        m_bars->ListMapsByDate(std::mktime(&day), std::mktime(&last));
        m_bars->SelectLeftBarPage(2);
        break;
    }
    case kRequestCalendarDate:
        if (CChildView3* calendar = CalendarPage()) {
            const auto* date = reinterpret_cast<const COleDateTime*>(value);
            if (date && date->GetStatus() == COleDateTime::valid && calendar->Calendar())
                calendar->Calendar()->GoTo(*date, false);
        }
        break;
    case kRequestTemplate:
        if (CBRELLIXApp* app = App())
            app->OpenMapBuffer(static_cast<int>(value));
        break;
    case kRequestSavedSearch:
        if (CBRELLIXApp* app = App())
            app->OnShowLocate();
        if (auto* page = dynamic_cast<CChildFrame5*>(FindFrameBySid(kLocatePageId))) {
            ActivateTab(&page->View());
            // The page itself puts the saved conditions back into its form.
            page->m_view.m_grid.LoadSavedSearch(static_cast<int>(value));
        }
        break;
    case kRequestGiveBackMemory:
        // Only once no large map is left to reuse the blocks the saves keep.
        if (IsLargeMapOpen())
            break;
        if (CTextDataBase* pane = LibraryPane())
            pane->ReleaseSaveBuffers();
        HeapReuse::GiveBackFreedBlocks();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CMainFrame::OnForwardToView(WPARAM code, LPARAM)
{
    MapChildFrame* map = ActiveMapFrame();
    if (!map)
        return 1;
    if (code == kForwardAttachmentMark) {
        map->View().Canvas().ToggleAttachmentMark();
        return 1;
    }
    map->SetNodeSymbol(static_cast<int>(code));
    return 1;
}

LRESULT CMainFrame::OnModeRequest(WPARAM code, LPARAM)
{
    if (code == 1)
        OnExit();
    else if (m_commands)
        m_commands->EnterStickyNoteMode();
    return 1;
}

LRESULT CMainFrame::OnBarNotify(WPARAM code, LPARAM value)
{
    switch (code) {
    case kBarSelection:
        m_bars->BuildNodeProperties(value);
        break;
    case kBarListFavourites:
        if (ActiveChild())
            m_bars->ListFavourites(static_cast<int>(value));
        break;
    case kBarDeleteFavourite:
        m_bars->DeleteFavourite(static_cast<int>(value));
        break;
    case kBarInsertChildText:
    case kBarInsertSiblingText:
        if (MapChildFrame* map = ActiveMapFrame(); map && value) {
            const CString text(reinterpret_cast<const char*>(value));
            if (code == kBarInsertChildText)
                map->InsertChildNodeWithText(text);
            else
                map->InsertLowerSiblingWithText(text);
        }
        break;
    case kBarInsertImage:
        if (ActiveMapFrame() && value)
            m_bars->ImageNodeRequest(value);
        break;
    default:
        break;
    }
    return 1;
}

CChildView3* CMainFrame::CalendarPage() const
{
    auto* frame = dynamic_cast<CChildFrame3*>(FindFrameBySid(kCalendarPageId));
    return frame ? &frame->m_view : nullptr;
}

LRESULT CMainFrame::OnTreeItemMoved(WPARAM parent, LPARAM item)
{
    // The tree moves its item only when the row moved.
    return m_bars->MoveItemRow(reinterpret_cast<HANDLE>(parent), reinterpret_cast<HANDLE>(item)) ? 1 : 0;
}

LRESULT CMainFrame::OnTreeItemDeleted(WPARAM item, LPARAM)
{
    const TreeItemData data = m_bars->ItemData(reinterpret_cast<HANDLE>(item));
    if (data.kind == 9) {
        if (CMDIChildWnd* open = FindFrameBySid(data.sid))
            open->DestroyWindow();
    }
    m_bars->DeleteItemRow(reinterpret_cast<HANDLE>(item));
    if (data.kind == 9) {
        if (CChildView3* calendar = CalendarPage())
            calendar->LoadDatedItems();
    }
    return 1;
}

LRESULT CMainFrame::OnTreeRenamed(WPARAM item, LPARAM)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(item);
    m_bars->RenameItemRow(handle);
    const TreeItemData data = m_bars->ItemData(handle);
    if (data.kind != 9)
        return 1;
    pages::ItemFrame* open = ItemOf(FindFrameBySid(data.sid));
    if (!open)
        return 1;
    // A rename the store refused leaves the stored name on the item, and the tab as it was.
    const CString name = m_bars->ItemText(handle);
    if (name == open->Name())
        return 1;
    ShowItemName(*open, name);
    return 1;
}

void CMainFrame::ShowItemName(pages::ItemFrame& item, const CString& name)
{
    item.SetName(name);
    const int tab = FindTab(&item.View());
    if (tab < 0)
        return;
    SetTabText(tab, CString("  ") + name + "  ");
    // An item with changes that are not stored keeps its mark: the tab shows it, and only a first
    // change would put it back.
    if (item.IsModified())
        MarkTabModified(&item.View());
}

LRESULT CMainFrame::OnTreeFolderAdded(WPARAM parent, LPARAM item)
{
    m_bars->AddFolderRow(reinterpret_cast<HANDLE>(parent), reinterpret_cast<HANDLE>(item));
    return 1;
}

LRESULT CMainFrame::OnOpenItemRequest(WPARAM mode, LPARAM value)
{
    if (mode == 0 && value != 0)
        OpenOrActivateItem(static_cast<int>(value));
    else if (mode == 1 && value >= 0)
        NewMapFromItem(static_cast<int>(value));
    return 1;
}

void CMainFrame::NewMapFromItem(int noteId)
{
    CBRELLIXApp* app = App();
    if (!app)
        return;
    m_noteStrings.clear();
    CString name;
    {
        Database db(m_library.StorePath().c_str());
        Query q(db);
        name = q.get_text("select sname from snote where sid = ?", {noteId});
        if (q.get_result("select stext from sitem where sid = ?", {noteId})) {
            while (q.next_row())
                m_noteStrings.emplace_back(q.column_text(0));
        }
        q.release_result();
    }
    MapChildFrame* child = app->NewMapChild();
    if (!child || !OnNewMap(child))
        return;
    BuildMapFromStrings(child->Document(), name, m_noteStrings);
    // Laid out and drawn again; the property bar is told the central topic's new title.
    child->View().Canvas().Invalidate();
    child->Document().CommitChange(1);
}

void CMainFrame::OnExit()
{
    // Inside the sticky-note mode the notes dialog ends first, and its end closes the window.
    if (m_stickyMode && m_services) {
        m_services->OnExit();
        return;
    }
    PostMessage(WM_CLOSE);
}

// ---- commands -----------------------------------------------------------------------------------

void CMainFrame::ToggleBar(CControlBar& bar)
{
    if (!bar.m_hWnd)
        return;
    bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    RecalcLayout();
}

void CMainFrame::OnToggleLeftBar()
{
    m_bars->ToggleLeftBar();
    RecalcLayout();
}

void CMainFrame::OnToggleToolBar() { ToggleBar(m_wndReBar); }
void CMainFrame::OnToggleStatusBar() { ToggleBar(m_wndStatusBar); }
void CMainFrame::OnUpdateLeftBar(CCmdUI* ui) { ui->SetCheck(m_bars->LeftBarVisible() ? 1 : 0); }
void CMainFrame::OnUpdateToolBar(CCmdUI* ui) { ui->SetCheck(m_wndReBar.IsWindowVisible() ? 1 : 0); }
void CMainFrame::OnUpdateStatusBar(CCmdUI* ui) { ui->SetCheck(m_wndStatusBar.IsWindowVisible() ? 1 : 0); }

void CMainFrame::OnInsertCommand(UINT id)
{
    MapChildFrame* map = ActiveMapFrame();
    if (!map)
        return;
    switch (id) {
    case ID_INSERT_CHILD:
        map->InsertChildNode();
        break;
    case ID_INSERT_PARENT:
        map->InsertParentNode();
        break;
    case ID_INSERT_UPPER_SIBLING:
        map->InsertUpperSiblingNode();
        break;
    case ID_INSERT_LOWER_SIBLING:
        map->InsertLowerSiblingNode();
        break;
    case ID_PLACE_FREE_NODE:
        map->BeginPlaceFreeNode();
        break;
    case ID_PLACE_IMAGE:
        map->BeginPlaceImageElement();
        break;
    default:
        break;
    }
}

void CMainFrame::OnStickyMode()
{
    if (m_commands)
        m_commands->EnterStickyNoteMode();
}

void CMainFrame::OnTrayCommand(UINT id)
{
    if (m_commands)
        m_commands->TrayCommand(id);
}

void CMainFrame::OnMaintenanceCommand(UINT id)
{
    if (m_commands)
        m_commands->MaintenanceCommand(id);
}
void CMainFrame::OnIgnoredCommand(UINT) {}

void CMainFrame::CloseToRestart(std::function<BOOL()> restart)
{
    m_restartOnClose = std::move(restart);
    PostMessage(WM_CLOSE);
}

void CMainFrame::OnClose()
{
    if (m_saver.HoldMainClose())
        return;
    // What open editors hold counts as typed: it goes into the items, and the question below
    // asks for it.
    for (CMDIChildWnd* frame : m_frames) {
        if (pages::ItemFrame* item = ItemOf(frame))
            item->EndInPlaceEdit();
    }
    EndEditing(nullptr);
    // A restart asked for belongs to this close only: kept running, the program starts none.
    const std::function<BOOL()> restart = std::exchange(m_restartOnClose, nullptr);
    if (HasUnsavedItem()) {
        const int answer = ShowMessageBox(m_hWnd, Gbk("有文件尚未保存,是否丢弃!"), Gbk("提示"), MB_DEFBUTTON2,
                                          Gbk("是\n否"));
        if ((answer & 0xFF) == store::kCustomButton2) {
            ShowWindow(SW_SHOW);
            return;
        }
    }
    // The new instance waits until this one has ended before it opens the store.
    if (restart && !restart()) {
        ShowMessageBox(m_hWnd, Gbk("无法重新启动Quorvane.2, 程序继续运行."), Gbk("错误"), MB_ICONERROR, CString());
        return;
    }
    m_bars->SaveBottomBarPages();
    if (m_sideBars)
        m_sideBars->SaveBarSizes();
    if (m_commands)
        m_commands->RemoveTrayIcon();
    CTabMDIFrameWnd::OnClose();
}
