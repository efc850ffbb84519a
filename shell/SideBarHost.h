#pragma once
// What the main frame's requests and commands ask of the side bars, the tray, the tool pages
// and the store maintenance around it. Each call does nothing here; the windows that carry
// them implement the calls they own and are installed on the main frame, so the requests
// reach them through one place (and tests see every call).
#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

#include <ctime>
#include <vector>

namespace shell {

// A tree item's data in the library tree: its row id and kind (9 a map, 0 a folder).
struct TreeItemData {
    int sid = 0;
    int kind = 0;
};

class SideBarHost {
public:
    virtual ~SideBarHost() = default;

    // Left bar and its panes.
    virtual void SearchByTag(const CString& text) {}
    virtual void SearchWatchedByTag(const CString& text) {}
    virtual void ListMapsByDate(std::time_t from, std::time_t to) {}
    virtual void SelectLeftBarPage(int page) {}
    virtual void ListFavourites(int group) {}
    virtual void DeleteFavourite(int group) {}
    virtual void ToggleLeftBar() {}
    virtual bool LeftBarVisible() const { return false; }
    // Right bar and bottom bar.
    virtual void BuildNodeProperties(LPARAM selection) {}
    virtual void ShowMapProperties(int mapId, bool loadRow) {}
    virtual void SaveBottomBarPages() {}
    // Tool pages.
    virtual void CalendarGoTo(LPARAM date) {}
    virtual void ReloadCalendarItems() {}
    virtual void LoadSavedSearch(int searchId) {}
    // A search was saved on the locate page: the list of saved searches is read again.
    virtual void ReloadSavedSearches() {}
    virtual void OpenTemplate(int templateId) {}
    // Library tree.
    virtual TreeItemData ItemData(HANDLE item) { return TreeItemData{}; }
    virtual CString ItemText(HANDLE item) { return CString(); }
    virtual void MoveItem(HANDLE parent, HANDLE item) {}
    // The same, answering whether the row moved (the tree keeps the item where it was if not).
    virtual bool MoveItemRow(HANDLE parent, HANDLE item)
    {
        MoveItem(parent, item);
        return true;
    }
    virtual void DeleteItemRow(HANDLE item) {}
    virtual void RenameItemRow(HANDLE item) {}
    virtual void AddFolderRow(HANDLE parent, HANDLE item) {}
    // An item was saved under `id` and `name` (slist: 0 map, 1 document, 2 table).
    virtual void ItemSaved(int id, const CString& name, int slist) {}
    // Tray, sticky notes, maintenance and cloud commands.
    virtual void EnterStickyNoteMode() {}
    virtual void TrayCommand(UINT id) {}
    virtual void MaintenanceCommand(UINT id) {}
    virtual void ImageNodeRequest(LPARAM picture) {}
    virtual void RemoveTrayIcon() {}
    // Panes that show what the maintenance commands and the sticky-note mode change.
    virtual void FillCustomSymbols() {}
    virtual void ReloadSharedImages() {}
    // The shared-image pane imports picture files (its own open dialog) or deletes every shared
    // picture; false when there is no such pane to do it.
    virtual bool ImportSharedImages() { return false; }
    virtual bool ClearSharedImages() { return false; }
    virtual void RefreshNotePane() {}
    // A template was stored: the template list is read again.
    virtual void ReloadTemplates() {}
    // The map frame's commands that reach the bars; each does nothing while its bar is absent.
    // The bottom bar shown or hidden (`show` -1 toggles), then given the map's id and name and a
    // node's title and code, so it saves its previous pages and loads the node's.
    virtual void ShowBottomBar(int show, const CString& mapId, const CString& mapName, const CString& nodeTitle,
                               const CString& nodeCode) {}
    virtual void TogglePropertyBar() {}
    // The node page commands of the bottom bar and the picture strip: import or export of the
    // node's text, table, pictures and files (ids 32880, 32881, 32882, 32895, 32930 to 32933).
    virtual void NodePageCommand(UINT id) {}
    // A sticky note made of a map's first-level titles; the note list is refreshed.
    virtual void AddStickyNoteFromMap(const CString& title, const std::vector<CString>& lines) {}
    // The map's watch flag; the watch list is refreshed.
    virtual void SetMapWatched(int mapId, bool watched) {}
    // A favourite group named `name` with these titles, replacing or adding to a group of that name.
    virtual void StoreFavouriteGroup(const CString& name, const std::vector<CString>& titles, bool replace) {}
};

} // namespace shell
