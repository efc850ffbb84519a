#pragma once
// What the main frame's requests and the map frame's commands ask of the side bars. The bars the
// program installs (SideBars) implement every call; there are no default bodies, so a call that
// is added here and not implemented there does not compile. The tray, the sticky-note mode and
// the maintenance commands have their own interface (ShellCommandHost).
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

    // ---- left bar and its panes ----
    // The library pane lists the maps whose tag holds the text (request 2).
    virtual void SearchByTag(const CString& text) = 0;
    // The watch-list pane lists the watched maps whose tag holds the text (request 3).
    virtual void SearchWatchedByTag(const CString& text) = 0;
    // The date pane lists the maps stored from `from` to `to` (request 4).
    virtual void ListMapsByDate(std::time_t from, std::time_t to) = 0;
    virtual void SelectLeftBarPage(int page) = 0;
    virtual void ListFavourites(int group) = 0;
    virtual void DeleteFavourite(int group) = 0;
    virtual void ToggleLeftBar() = 0;
    virtual bool LeftBarVisible() const = 0;

    // ---- right bar and bottom bar ----
    virtual void BuildNodeProperties(LPARAM selection) = 0;
    virtual void ShowMapProperties(int mapId, bool loadRow) = 0;
    virtual void SaveBottomBarPages() = 0;
    // A map was saved under `newId` (its id before the save: `oldId`): when the map became a new
    // item, whose row took copies of its node pages along, the bottom bar shows them under the new
    // id; then it writes the pages it shows. `oldId` 0: the map had no pages of its own to take
    // along (the row under its id was another item's after a restore); the bar then shows the
    // (empty) pages kept under the new row.
    virtual void MapSaved(int oldId, int newId) = 0;
    // Every editor open in the bars ends as Return would end it: the library tree's rename, a
    // value being typed in the right bar, a cell of the bottom bar's table.
    virtual void EndEditing() = 0;

    // ---- library tree ----
    virtual TreeItemData ItemData(HANDLE item) = 0;
    virtual CString ItemText(HANDLE item) = 0;
    // The dragged item's row under the new parent; false keeps the item where it was.
    virtual bool MoveItemRow(HANDLE parent, HANDLE item) = 0;
    virtual void DeleteItemRow(HANDLE item) = 0;
    virtual void RenameItemRow(HANDLE item) = 0;
    virtual void AddFolderRow(HANDLE parent, HANDLE item) = 0;
    // An item was saved under `id` and `name` (slist: 0 map, 1 document, 2 table).
    virtual void ItemSaved(int id, const CString& name, int slist) = 0;
    // Library rows were deleted in the store behind the tree (the maintenance commands, or an item
    // found gone when it was opened): the tree, the tag results, the date pane and the watch
    // list show what the store holds now.
    virtual void LibraryRowsDeleted() = 0;
    // The store was replaced under the program (a restore): the tree and every pane that shows
    // the store's rows read them again, and every pane that writes back what it shows lets go of
    // what it held without writing it.
    virtual void LibraryReplaced() = 0;

    // ---- panes that show what the maintenance commands and the sticky-note mode change ----
    // A picture from the shared-image pane (or the clipboard) goes into the active map.
    virtual void ImageNodeRequest(LPARAM picture) = 0;
    virtual void FillCustomSymbols() = 0;
    virtual void ReloadSharedImages() = 0;
    // The shared-image pane imports picture files (its own open dialog) or deletes every shared
    // picture; false when there is no such pane to do it.
    virtual bool ImportSharedImages() = 0;
    virtual bool ClearSharedImages() = 0;
    virtual void RefreshNotePane() = 0;
    // A template was stored: the template list is read again.
    virtual void ReloadTemplates() = 0;
    // A search was saved on the locate page: the list of saved searches is read again.
    virtual void ReloadSavedSearches() = 0;

    // ---- the map frame's commands that reach the bars ----
    // The bottom bar shown or hidden (`show` -1 toggles), then given the map's id and name and a
    // node's title and code, so it saves its previous pages and loads the node's.
    virtual void ShowBottomBar(int show, const CString& mapId, const CString& mapName, const CString& nodeTitle,
                               const CString& nodeCode) = 0;
    virtual void TogglePropertyBar() = 0;
    // The node page commands of the bottom bar and the picture strip: import or export of the
    // node's text, table, pictures and files (ids 32880, 32881, 32882, 32895, 32930 to 32933).
    virtual void NodePageCommand(UINT id) = 0;
    // A sticky note named `title` with one line per first-level node title; the note list is
    // refreshed.
    virtual void AddStickyNoteFromMap(const CString& title, const std::vector<CString>& lines) = 0;
    // The map's watch flag in the store; the watch list is refreshed.
    virtual void SetMapWatched(int mapId, bool watched) = 0;
    // A favourite group named `name` with these titles, replacing or adding to a group of that
    // name; the favourites page shows it.
    virtual void StoreFavouriteGroup(const CString& name, const std::vector<CString>& titles, bool replace) = 0;
};

} // namespace shell
