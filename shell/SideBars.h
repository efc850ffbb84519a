#pragma once
// The main frame's three docked bars: the left bar (the navigation bar with its pages over the
// library), the bottom bar with the pages of one map node and the right property bar, and the
// side-bar requests of the main frame that they answer. The left bar's content is made by the
// function the frame hands over (the navigation bar, or a test's content).
//
// While the bottom bar is shown it follows the active map: the node the map selects (one that
// carries the node-page mark, else the map's "未选择" stand-in) has its pages shown, and the
// pages of the node shown before are written back first.
//
// The bottom and right bars start hidden: their content is made when a bar is first shown (or
// first asked for), and what it was told before (the node to show, the map and selection whose
// properties to list) is kept here until then and handed to it when it is made.
#include "docking/CSizingControlBarG.h"
#include "shell/ClosableSideBar.h"
#include "shell/MapFramePropertyView.h"
#include "shell/SideBarHost.h"

#include "mapview/MapCanvas.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CFrameWnd;
class CMyBarBottom;
class CMyBarLeft;
class MapChildFrame;
class CMyBarRight;
class CTextDataBase;

namespace shell {

// What the left bar shows: its window (made as a child of the bar) and, inside it, the library
// pane that owns the store's library rows (null when the content has none).
struct LeftBarContent {
    std::unique_ptr<CWnd> window;
    CTextDataBase* library = nullptr;
    // The navigation bar, when the content is one: it offers symbols and favourites.
    CMyBarLeft* navigation = nullptr;
};
using LeftBarFactory = std::function<LeftBarContent(CWnd* bar)>;

// The navigation bar: the library tree among the twelve pages, the symbol palettes and the
// favourites.
LeftBarContent MakeNavigationBar(CWnd* bar);

class SideBars : public SideBarHost {
public:
    static constexpr UINT kLeftBarId = 123;
    static constexpr UINT kBottomBarId = 124;
    static constexpr UINT kRightBarId = 125;
    static constexpr UINT kBottomPaneId = 1002;
    static constexpr const char* kProfilePrefix = "Bars";

    explicit SideBars(LeftBarFactory leftBar);
    // The profile values of a floating bar's place, beside its sizes.
    static constexpr const char* kFloatingEntry = "floating";
    static constexpr const char* kFloatLeftEntry = "floatLeft";
    static constexpr const char* kFloatTopEntry = "floatTop";
    ~SideBars() override;

    // Creates the three bars on `frame` (which has docking enabled), with their sizes from the
    // profile, docks them left, bottom and right and hides the bottom and right ones.
    bool Create(CFrameWnd* frame);
    // The library pane brings the store up (restore offer, tables, default rows), fills its
    // tree and sends its requests to `frame`. `startPage`, when given, reads from the store the
    // left-bar page the window starts on: it is selected before the pages are filled, so that
    // only that page reads the store now and the others when first shown. False when the left
    // bar has no library pane.
    bool OpenLibrary(HWND frame, const std::function<int()>& startPage = {});
    // Keeps the bars' sizes in the profile for the next start, and for a bar left floating its
    // window's place (Create floats it there again, on the screen).
    void SaveBarSizes();

    CSizingControlBarG& LeftBar() { return m_left; }
    CSizingControlBarG& BottomBar() { return m_bottom; }
    CSizingControlBarG& RightBar() { return m_right; }
    CWnd* LeftContent() const { return m_leftContent.window.get(); }
    // The right bar's property tree of the active map and its selection (made on the first call
    // when the bar has not been shown yet; null when it cannot be made).
    CMyBarRight* RightContent() { return MakeRightContent(); }
    // The bottom bar's pages of one node (made on the first call, as the right bar's).
    CMyBarBottom* BottomContent() { return MakeBottomContent(); }
    // Whether the content of the bottom and right bars has been made yet.
    bool BottomContentMade() const { return m_bottomContent != nullptr; }
    bool RightContentMade() const { return m_rightContent != nullptr; }
    CTextDataBase* Library() const { return m_leftContent.library; }
    CMyBarLeft* Navigation() const { return m_leftContent.navigation; }
    // The 16 x 16 picture of a node symbol from the left bar's palettes; false without one.
    bool SymbolPixels(int symbol, std::uint32_t* pixels) const;
    // A symbol's picture as an icon for a map's text, and one read from a map's text handed to
    // the custom palette (CMyBarLeft); empty and false without a navigation bar.
    std::string SymbolIconBytes(int symbol) const;
    bool SetCustomSymbolIcon(int symbol, const std::string& iconBytes) const;
    // Shows or hides the bottom and right bars (the frame's shown flags decide).
    void ShowBottomAndRight(bool bottom, bool right);

    // ---- SideBarHost ----
    void SearchByTag(const CString& text) override;
    void SearchWatchedByTag(const CString& text) override;
    void ListMapsByDate(std::time_t from, std::time_t to) override;
    void SelectLeftBarPage(int page) override;
    void ListFavourites(int group) override;
    void DeleteFavourite(int group) override;
    void ToggleLeftBar() override;
    bool LeftBarVisible() const override;
    TreeItemData ItemData(HANDLE item) override;
    CString ItemText(HANDLE item) override;
    bool MoveItemRow(HANDLE parent, HANDLE item) override;
    void DeleteItemRow(HANDLE item) override;
    void RenameItemRow(HANDLE item) override;
    void AddFolderRow(HANDLE parent, HANDLE item) override;
    void ItemSaved(int id, const CString& name, int slist) override;
    void LibraryRowsDeleted() override;
    void LibraryReplaced() override;
    void BuildNodeProperties(LPARAM selection) override;
    // The map frame's "属性栏" and "扩展栏": the right bar shown or hidden, the bottom bar shown
    // (1), hidden (0) or switched (-1); the frame remembers the choice for its maps.
    void TogglePropertyBar() override;
    void ShowBottomBar(int show, const CString& mapId, const CString& mapName, const CString& nodeTitle,
                       const CString& nodeCode) override;
    void ShowMapProperties(int mapId, bool loadRow) override;
    // The bottom bar's pages written back (the main window closes).
    void SaveBottomBarPages() override;
    void MapSaved(int oldId, int newId) override;
    void EndEditing() override;
    // Imports and exports of the node's text, table, pictures and files; the bottom bar shows the
    // page the command works on (and, when it was hidden, the active map's selected node first).
    void NodePageCommand(UINT id) override;
    // A picture from the shared-image pane (or the clipboard) goes into the active map.
    void ImageNodeRequest(LPARAM picture) override;
    void ReloadSharedImages() override;
    bool ImportSharedImages() override;
    bool ClearSharedImages() override;
    void RefreshNotePane() override;
    void ReloadSavedSearches() override;
    void ReloadTemplates() override;
    void FillCustomSymbols() override;
    // The map frame's "转成 记事贴", "加入到关注列表" / "从关注列表中删除" and the two
    // favourite commands: each writes the store and refreshes the pane that lists it.
    void AddStickyNoteFromMap(const CString& title, const std::vector<CString>& lines) override;
    void SetMapWatched(int mapId, bool watched) override;
    void StoreFavouriteGroup(const CString& name, const std::vector<CString>& titles, bool replace) override;

private:
    static CString ProfileSection(const CSizingControlBarG& bar);
    void Show(CSizingControlBarG& bar, bool show);
    MapChildFrame* ActiveMap() const;
    // Gives the bottom bar `map`'s selected node (by the node-page rule); with `onlyNewNode` the
    // pages are saved and loaded only when that node is not the one shown already.
    void ShowSelectedNode(MapChildFrame& map, bool onlyNewNode);
    bool BottomBarWanted() const;
    // The map id the bottom bar keys `map`'s node pages with: none (nothing read or written) for
    // a map open from a store that was replaced when the row under its id is now another item's
    // or gone, as the pages kept under that id are not the map's.
    CString PagesMapId(const MapChildFrame& map) const;
    // The content of the bottom or right bar, made (filling the bar, and given what it was told
    // while it did not exist) the first time it is needed.
    CMyBarBottom* MakeBottomContent();
    CMyBarRight* MakeRightContent();
    // The bottom bar's pages of a node: shown by the content, or kept for it until it is made.
    void ShowMapNode(const CString& mapId, const CString& mapName, const CString& nodeTitle, const CString& nodeCode);
    // The selection whose properties the right bar lists: shown, or kept until it is made.
    void ShowNodeProperties(const SelectionProperties* selection);

    LeftBarFactory m_factory;
    CFrameWnd* m_frame = nullptr;
    CSizingControlBarG m_left;
    ClosableSideBar m_bottom;
    ClosableSideBar m_right;
    LeftBarContent m_leftContent;
    std::unique_ptr<CMyBarRight> m_rightContent;
    std::unique_ptr<CMyBarBottom> m_bottomContent;
    MapFramePropertyView m_rightView;
    // What the bottom and right bars were told before their content was made.
    struct NodePages {
        CString mapId, mapName, nodeTitle, nodeCode;
    };
    std::optional<NodePages> m_bottomNode;
    bool m_rightToldMap = false;  // ShowMapProperties was called (with m_rightView or none)
    bool m_rightShowsMap = false;
    std::optional<std::optional<SelectionProperties>> m_rightSelection;  // built (or cleared, nullopt)
};

} // namespace shell
