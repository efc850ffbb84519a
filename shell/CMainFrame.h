#pragma once
// The program's one top-level window: a tabbed MDI frame with the toolbar, the status bar and
// the MDI client, in which every library item (map, document, table) and every tool page is a
// child with a tab. It names each open child by its item id, opens or activates items,
// makes new ones, saves them in place or under a new name, marks a changed item's tab with
// "*", and answers the private requests of the windows around it.
#include "docking/CChevBar.h"
#include "docking/CTabMDIFrameWnd.h"
#include "docking/CTrueColorToolBar.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CToolBar.h"
#include "shell/CMDIClient.h"
#include "shell/ItemSaver.h"
#include "shell/ItemSaverHost.h"
#include "shell/MapFrameHost.h"
#include "shell/ShellLibrary.h"
#include "shell/ShellIds.h"
#include "shell/ShellCommandHost.h"
#include "shell/SideBarHost.h"
#include "shell/SideBars.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace shell {
class ProgressAfterWait;
class ShellServices;
class ShellPageLibrary;
}
class CChildFrame6;
class CChildFrame7;
class CChildView3;
class CTextDataBase;
class MapChildFrame;
namespace pages {
class ItemFrame;
}

// The main frame is also what the map, document and tool-page windows reach among their parents
// (shell::MapFrameHost, pages::PageHost): their views register with it, mark their tabs and
// remove them. It reads and writes an open library item through pages::ItemFrame, and saves it
// through its ItemSaver, to which it is the shell::ItemSaverHost.
class CMainFrame : public CTabMDIFrameWnd, public shell::MapFrameHost, private shell::ItemSaverHost {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // ---- members the other windows rely on --------------------------------------------------
    int m_stickyMode = 0;
    int m_rightBarShown = 0;
    int m_bottomBarShown = 0;
    CWnd* m_pCurrentView = nullptr;  // the view whose window was created last
    CString m_dataFolder;
    std::vector<CString> m_noteStrings;  // a sticky note's item texts on their way into a map

    // ---- the frame's parts and collaborators --------------------------------------------------
    shell::ShellLibrary& Library() override { return m_library; }
    void SetLibrary(shell::ShellLibrary library) { m_library = std::move(library); }
    // The side bars the frame's requests go to: the docked bars made with the window, or what a
    // test puts in their place (null puts the docked bars back). Valid once the window exists.
    void SetSideBars(shell::SideBarHost* bars);
    shell::SideBarHost& Bars() override { return *m_bars; }
    // The tray icon, the floating window, the sticky-note mode and the maintenance and cloud
    // commands (made with the window). Tests put their own receiver of those commands in its
    // place; null puts it back.
    shell::ShellServices* Services() { return m_services.get(); }
    void SetShellServices(shell::ShellCommandHost* services);
    // The open sticky-notes dialog tells the floating window that it is there.
    void AttachThinkingList(CWnd* dialog);
    CStatusBar& StatusBar() { return m_wndStatusBar; }
    CTrueColorToolBar& ToolBar() { return m_wndToolBar; }
    CChevBar& ReBar() { return m_wndReBar; }
    // The docked side bars (null before the frame's creation made them).
    shell::SideBars* DockedBars() const override { return m_sideBars.get(); }
    // What the left bar shows; set before the frame is created (by default the navigation bar,
    // whose page buttons switch between the library tree and the other pages).
    void SetLeftBarFactory(shell::LeftBarFactory factory) { m_leftBarFactory = std::move(factory); }
    // What the left bar of main frames made from now on shows (null: the navigation bar).
    static void SetDefaultLeftBarFactory(shell::LeftBarFactory factory);
    CMDIClient& MDIClient() { return m_wndMDIClient; }
    CCustomTabCtrl& TabStrip() { return m_tabCtrl; }
    int TabStripHeight() const;
    CString TabText(int index) const;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // ---- item lists -----------------------------------------------------------------------------
    CMDIChildWnd* FindFrameBySid(int id) const;
    int GetChildFrameId(CMDIChildWnd* frame) const override;
    BOOL IsAnyMapOpen() const;
    // Whether an open map holds so many nodes that the heap's kept blocks serve it.
    bool IsLargeMapOpen() const;
    BOOL HasUnsavedItem() const;
    int ItemCount() const { return static_cast<int>(m_itemIds.size()); }
    int ItemIdAt(int index) const { return m_itemIds.at(static_cast<size_t>(index)); }
    // A new id for an item of `kind` from the library's counters; 0 when none was given out. The
    // item counts as new (its save inserts a row and writes over none) until it is first saved.
    int FreshId(shell::ItemKind kind) override;

    // ---- the store replaced under the program ---------------------------------------------------
    // An open item's row as it is now: taken before the store is replaced (a restore).
    struct OpenItemRow {
        HWND frame = nullptr;
        shell::ItemDate row;
    };
    std::vector<OpenItemRow> OpenItemRows() const;
    // The store at the library's path was replaced and the program goes on with it: the store is
    // given a library id of its own, and the maps open belong to it as none of its items; the side
    // bars read the library again; a new item takes a fresh id from the new store's counters;
    // every stored item open keeps its row in `before` as the one it came from, so that its save
    // asks when the row now under its id differs or is gone, and then stores a new item.
    void OnLibraryReplaced(const std::vector<OpenItemRow>& before);
    // Whether the store's row under `id` is no longer the one `item` was opened from (another
    // item's, or gone) since the store was replaced; `now`, when given, receives that row. False
    // for an item open from the store in use.
    bool RowReplacedUnder(const pages::ItemFrame& item, int id, shell::ItemDate* now = nullptr) const override;

    // ---- opening ---------------------------------------------------------------------------------
    void OpenOrActivateItem(int id);
    void OpenItem(int id);
    // The openers: register a child the application object has just created and give it its
    // tab. A new item takes a fresh id of its kind; an opened one keeps `id`. False (and the
    // child destroyed) when the child cannot be registered.
    bool OnNewMap(MapChildFrame* frame);
    // With `wait`, the text is read into the map on a thread of its own (see MapChildFrame).
    bool OnOpenMap(MapChildFrame* frame, int id, const CString& name, const CString& xml, bool fromRow,
                   shell::ProgressAfterWait* wait = nullptr);
    // A new map just read from an autosave file whose text names the library item it was stored
    // as: the map goes back to that item when the file was written for this library, the row is
    // still there and no tab shows it; else it stays a new map.
    void OnRecoveredMap(MapChildFrame* frame);
    bool OnNewDocument(CChildFrame6* frame);
    bool OnNewTable(CChildFrame7* frame);
    // A stored document (CChildFrame6) or table (CChildFrame7) with its stored text.
    bool OnOpenTextItem(CMDIChildWnd* frame, int id, const CString& name, const CString& content);
    bool OnNewToolPage(CMDIChildWnd* frame, int id, const CString& caption);
    void OnTabActivate(CWnd* view, int isNew) override;

    // ---- saving ---------------------------------------------------------------------------------
    // Saves the active item when it takes save kind `kind` % 10; a kind of 10 or more asks for a
    // new name first.
    void SaveItemAs(int kind) override;
    // The in-place editor of the item `frame` shows and every editor of the bars end as Return
    // would: what was typed is in the items before a save or a close reads them.
    void EndEditing(CWnd* frame) override;

    // ---- the tab strip and the side bars --------------------------------------------------------
    void ResetTabBar();
    void HideTabBarIfSingle() override;
    void MarkTabModified(CWnd* view) override;
    void ShowSideBars();
    void HideSideBars() override;
    void HideSideBarsIfNoMap() override;
    bool BottomBarShown() const override { return m_bottomBarShown != 0; }
    bool RightBarShown() const override { return m_rightBarShown != 0; }
    bool HoldCloseWhileSaving(CWnd& frame) override;
    void ActivateTab(CWnd* view) override { CTabMDIFrameWnd::ActivateTab(view); }
    // A child's view is going: its tab and its list entries go (CTabMDIFrameWnd::RemoveTab);
    // when its tab was the current one, the tab that takes its place brings its child forward.
    void RemoveTab(CWnd* view) override;

    // ---- what the document and tool-page windows ask (pages::PageHost) ---------------------------
    void SetViewBeingCreated(CWnd* view) override { m_pCurrentView = view; }
    void RecalcMainLayout() override { RecalcLayout(TRUE); }
    void SetStatusText(const CString& text) override;
    void ReloadSavedSearches() override;

    // ---- requests ---------------------------------------------------------------------------------
    LRESULT OnFrameRequest(WPARAM code, LPARAM value);
    LRESULT OnForwardToView(WPARAM code, LPARAM);
    LRESULT OnModeRequest(WPARAM code, LPARAM);
    LRESULT OnShowFloatWindow(WPARAM, LPARAM);
    LRESULT OnBarNotify(WPARAM code, LPARAM value);
    LRESULT OnTreeItemMoved(WPARAM parent, LPARAM item);
    LRESULT OnTreeItemDeleted(WPARAM item, LPARAM);
    LRESULT OnTreeRenamed(WPARAM item, LPARAM);
    LRESULT OnTreeFolderAdded(WPARAM parent, LPARAM item);
    LRESULT OnOpenItemRequest(WPARAM mode, LPARAM value);
    // A new map from sticky note `noteId`: its name the central topic, its lines the branches.
    void NewMapFromItem(int noteId);
    void NodeTextHook(const CString&) {}
    void NodeLinkHook(const CString&, int) {}
    void OnExit();
    // Closes the main window as its close box does and, once the close goes through, runs
    // `restart` (which starts this program again): the close prompt may keep the program running
    // for unsaved items, and then no new instance is left waiting behind it.
    void CloseToRestart(std::function<BOOL()> restart);

    // The active map frame, or null when the active child is not a map.
    MapChildFrame* ActiveMapFrame() const;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnToggleLeftBar();
    void OnToggleToolBar();
    void OnToggleStatusBar();
    void OnUpdateLeftBar(CCmdUI* ui);
    void OnUpdateToolBar(CCmdUI* ui);
    void OnUpdateStatusBar(CCmdUI* ui);
    void OnInsertCommand(UINT id);
    void OnStickyMode();
    void OnTrayCommand(UINT id);
    void OnMaintenanceCommand(UINT id);
    void OnIgnoredCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // ---- what the item saver asks (shell::ItemSaverHost) ------------------------------------------
    CWnd& MainWindow() override { return *this; }
    // The id of an open child in the frame's list, and of the item it shows (its id text).
    void SetItemIdOfFrame(CMDIChildWnd* frame, int newId) override;
    bool IsNewItemId(int id) const override;
    // The item of `id` was saved: it is new no longer.
    void ForgetNewItemId(int id) override;
    // The library pane of the left bar: it owns the library's rows, gives out item ids, checks
    // names and saves items. Null only for a left bar made without one.
    CTextDataBase* LibraryPane() const override;
    void ShowItemName(pages::ItemFrame& item, const CString& name) override;

    bool Register(CMDIChildWnd* frame, int id, const CString& name, const CString& tabTitle);
    // Once a large stored map has changed, the library reads its node-search rows on a thread
    // of its own, so that the map's first save need not read them.
    void ReadNodeRowsAheadOf(CWnd* view);
    // A stored map text that did not read whole: what can be read is shown, the user is told.
    void ShowSalvagedMap(MapChildFrame* frame, const CString& xml);
    // Marks an item (of id `id`) whose stored text did not read whole and tells the user `cause`.
    void WarnStoredTextUnread(pages::ItemFrame& item, int id, const CString& cause);
    void ToggleBar(CControlBar& bar);
    void SetTabStripHeight(int height);
    // Sets a tab's text, cut to what a tab holds at a whole character.
    void SetTabText(int index, const CString& text);
    // The active child, or null.
    CMDIChildWnd* ActiveChild() const;
    // The open calendar page's view, or null.
    CChildView3* CalendarPage() const;

    shell::ShellLibrary m_library;
    // While the frame lives, every operation on its thread that opens the store is lent the
    // library's kept connection: the program reads and writes its store through one connection
    // (worker threads open their own).
    store::SharedConnectionScope m_sharedStore{m_library.Store()};
    shell::SideBarHost* m_bars = nullptr;  // the docked bars once made
    std::unique_ptr<shell::ShellServices> m_services;
    shell::ShellCommandHost* m_commands = nullptr;  // where the tray, sticky and tool commands go
    std::set<int> m_newItemIds;  // ids FreshId gave out whose items have not been saved yet
    shell::ItemSaver m_saver{*this};
    std::function<BOOL()> m_restartOnClose;  // run once the next close goes through
    CStatusBar m_wndStatusBar;
    CTrueColorToolBar m_wndToolBar;
    CChevBar m_wndReBar;
    CMDIClient m_wndMDIClient;
    shell::LeftBarFactory m_leftBarFactory;
    std::unique_ptr<shell::SideBars> m_sideBars;
    std::unique_ptr<shell::ShellPageLibrary> m_pageLibrary;  // the tool pages' view of the library
};
