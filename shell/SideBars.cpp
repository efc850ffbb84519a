#include "shell/SideBars.h"

#include "platform/base/CodePage.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/CMyBarLeft.h"
#include "shell/CMainFrame.h"
#include "shell/MapChildFrame.h"
#include "imaging/CxImage.h"
#include "shell/MapFrameIds.h"
#include "sidebars/CMyBarBottom.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/CTextDataBase.h"

#include <cstdlib>
#include <utility>

namespace shell {

namespace {

constexpr DWORD kBarStyle = 0x50002800;  // child, visible, aligned top with a bottom border
constexpr DWORD kExtraBarStyle = CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
constexpr UINT kLibraryPaneId = 1001;
constexpr UINT kPropertyPaneId = 1003;

} // namespace

LeftBarContent MakeNavigationBar(CWnd* bar)
{
    LeftBarContent content;
    auto navigation = std::make_unique<CMyBarLeft>();
    // The store comes up in OpenLibrary, once the library pane knows the frame.
    navigation->SetOpenStoreOnCreate(false);
    if (!navigation->Create(bar, RECT{0, 0, 0, 0}, kLibraryPaneId))
        return content;
    content.library = &navigation->Library();
    content.navigation = navigation.get();
    content.window = std::move(navigation);
    return content;
}

SideBars::SideBars(LeftBarFactory leftBar) : m_factory(std::move(leftBar)) {}

SideBars::~SideBars()
{
    // The content is a child of the left bar: it goes first, while the bar still exists.
    if (m_leftContent.window && m_leftContent.window->GetSafeHwnd())
        m_leftContent.window->DestroyWindow();
    if (m_rightContent && m_rightContent->GetSafeHwnd())
        m_rightContent->DestroyWindow();
    if (m_bottomContent && m_bottomContent->GetSafeHwnd())
        m_bottomContent->DestroyWindow();
}

bool SideBars::Create(CFrameWnd* frame)
{
    if (!frame)
        return false;
    m_frame = frame;
    struct Made {
        CSizingControlBarG& bar;
        const char* title;
        UINT id;
        UINT dockBar;
    };
    Made bars[] = {{m_left, "导航栏", kLeftBarId, AFX_IDW_DOCKBAR_LEFT},
                   {m_bottom, "扩展栏", kBottomBarId, AFX_IDW_DOCKBAR_BOTTOM},
                   {m_right, "属性栏", kRightBarId, AFX_IDW_DOCKBAR_RIGHT}};
    for (Made& made : bars) {
        if (!made.bar.Create(Gbk(made.title), frame, made.id, kBarStyle))
            return false;
        made.bar.SetBarStyle(made.bar.GetBarStyle() | kExtraBarStyle);
        made.bar.EnableDocking(CBRS_ALIGN_ANY);
        // The content fills the bar.
        made.bar.SetSizingStyle(made.bar.SizingStyle() | SCBS_SIZECHILD);
        made.bar.ReadSizesFromProfile(kProfilePrefix);
    }
    if (m_factory)
        m_leftContent = m_factory(&m_left);
    // A bar closed with its cross stays closed: the frame's flag that shows it with a map goes.
    m_bottom.OnCloseButton = [this] {
        if (auto* main = dynamic_cast<CMainFrame*>(m_frame))
            main->m_bottomBarShown = 0;
    };
    m_right.OnCloseButton = [this] {
        if (auto* main = dynamic_cast<CMainFrame*>(m_frame))
            main->m_rightBarShown = 0;
    };
    // The bottom and right bars start hidden: their content is made when first needed.
    for (Made& made : bars)
        frame->DockControlBar(&made.bar, made.dockBar);
    Show(m_bottom, false);
    Show(m_right, false);
    // A bar left floating at the last end floats where it was (hidden ones float hidden).
    CWinApp* app = AfxGetApp();
    for (Made& made : bars) {
        const CString section = ProfileSection(made.bar);
        if (!app || !app->GetProfileInt(section, kFloatingEntry, 0))
            continue;
        const int left = static_cast<int>(app->GetProfileInt(section, kFloatLeftEntry, 0));
        const int top = static_cast<int>(app->GetProfileInt(section, kFloatTopEntry, 0));
        frame->FloatControlBar(&made.bar, CPoint(left, top));
    }
    return true;
}

CString SideBars::ProfileSection(const CSizingControlBarG& bar)
{
    CString section;
    section.Format("%s-SCBar-%d", kProfilePrefix, ::GetDlgCtrlID(bar.m_hWnd));
    return section;
}

bool SideBars::OpenLibrary(HWND frame, const std::function<int()>& startPage)
{
    CTextDataBase* library = Library();
    if (!library)
        return false;
    // The library's result list asks the frame to open maps and to search tags (request 2).
    library->SetFrameWindow(frame);
    library->OpenDatabase();
    // Its header line "[...]" is where a tag search is typed.
    library->ResetResultList();
    if (CMyBarLeft* navigation = Navigation()) {
        // The panes' requests go to the frame: the watch list searches with request 3, the date
        // pane's list only opens maps, the templates and saved searches send 7 and 8.
        navigation->SetNotifyWindow(frame);
        navigation->WatchList().SetFrameWindow(frame);
        navigation->Dates().SetFrameWindow(frame);
        if (startPage)
            navigation->SelectPage(startPage());
        navigation->StoreOpened();
    }
    return true;
}

void SideBars::SaveBarSizes()
{
    CWinApp* app = AfxGetApp();
    CSizingControlBarG* const bars[] = {&m_left, &m_bottom, &m_right};
    for (CSizingControlBarG* bar : bars) {
        if (!bar->GetSafeHwnd())
            continue;
        bar->WriteSizesToProfile(kProfilePrefix);
        if (!app)
            continue;
        const CString section = ProfileSection(*bar);
        const bool floating = bar->IsFloating() && bar->m_pDockBar;
        app->WriteProfileInt(section, kFloatingEntry, floating ? 1 : 0);
        if (!floating)
            continue;
        RECT place{};
        ::GetWindowRect(::GetAncestor(bar->m_hWnd, GA_ROOT), &place);
        app->WriteProfileInt(section, kFloatLeftEntry, place.left);
        app->WriteProfileInt(section, kFloatTopEntry, place.top);
    }
}

void SideBars::Show(CSizingControlBarG& bar, bool show)
{
    if (!m_frame || !bar.GetSafeHwnd())
        return;
    if (((bar.GetStyle() & WS_VISIBLE) != 0) == show)
        return;
    // A bar is never shown empty.
    if (show && &bar == &m_bottom)
        MakeBottomContent();
    if (show && &bar == &m_right)
        MakeRightContent();
    m_frame->ShowControlBar(&bar, show ? TRUE : FALSE, FALSE);
}

namespace {

// The bar's client area, where its content goes.
RECT ContentBox(CWnd& bar)
{
    RECT box{0, 0, 0, 0};
    ::GetClientRect(bar.m_hWnd, &box);
    return box;
}

} // namespace

CMyBarBottom* SideBars::MakeBottomContent()
{
    if (m_bottomContent || !m_bottom.GetSafeHwnd())
        return m_bottomContent.get();
    auto content = std::make_unique<CMyBarBottom>();
    if (!content->Create(&m_bottom, ContentBox(m_bottom), kBottomPaneId))
        return nullptr;
    m_bottomContent = std::move(content);
    if (m_bottomNode) {
        const NodePages node = *std::exchange(m_bottomNode, std::nullopt);
        m_bottomContent->ShowMapNode(node.mapId, node.mapName, node.nodeTitle, node.nodeCode);
    }
    return m_bottomContent.get();
}

CMyBarRight* SideBars::MakeRightContent()
{
    if (m_rightContent || !m_right.GetSafeHwnd())
        return m_rightContent.get();
    auto content = std::make_unique<CMyBarRight>();
    if (!content->Create(&m_right, ContentBox(m_right), kPropertyPaneId))
        return nullptr;
    m_rightContent = std::move(content);
    if (m_rightToldMap)
        m_rightContent->ShowMapProperties(m_rightShowsMap ? &m_rightView : nullptr);
    if (m_rightSelection) {
        if (*m_rightSelection)
            m_rightContent->BuildNodeProperties(**m_rightSelection);
        else
            m_rightContent->ClearNodeProperties();
    }
    m_rightSelection.reset();
    return m_rightContent.get();
}

void SideBars::ShowMapNode(const CString& mapId, const CString& mapName, const CString& nodeTitle,
                           const CString& nodeCode)
{
    if (m_bottomContent)
        m_bottomContent->ShowMapNode(mapId, mapName, nodeTitle, nodeCode);
    else
        m_bottomNode = NodePages{mapId, mapName, nodeTitle, nodeCode};
}

void SideBars::ShowNodeProperties(const SelectionProperties* selection)
{
    if (!m_rightContent) {
        m_rightSelection = selection ? std::optional<SelectionProperties>(*selection) : std::nullopt;
        return;
    }
    if (selection)
        m_rightContent->BuildNodeProperties(*selection);
    else
        m_rightContent->ClearNodeProperties();
}

void SideBars::ShowBottomAndRight(bool bottom, bool right)
{
    Show(m_bottom, bottom);
    Show(m_right, right);
}

// ---- SideBarHost ----------------------------------------------------------------------------------

void SideBars::TogglePropertyBar()
{
    const bool show = (m_right.GetStyle() & WS_VISIBLE) == 0;
    if (auto* main = dynamic_cast<CMainFrame*>(m_frame))
        main->m_rightBarShown = show ? 1 : 0;
    Show(m_right, show);
}

void SideBars::ShowBottomBar(int show, const CString& mapId, const CString& mapName, const CString& nodeTitle,
                             const CString& nodeCode)
{
    const bool visible = show < 0 ? (m_bottom.GetStyle() & WS_VISIBLE) == 0 : show != 0;
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    if (main)
        main->m_bottomBarShown = visible ? 1 : 0;
    // Shown or hidden, the bar writes back the pages it showed; shown, it loads the node's.
    auto* map = dynamic_cast<MapChildFrame*>(main ? main->FindFrameBySid(std::atoi(mapId.GetString())) : nullptr);
    ShowMapNode(map ? PagesMapId(*map) : mapId, mapName.IsEmpty() ? MapChildFrame::DefaultName() : mapName, nodeTitle,
                nodeCode);
    Show(m_bottom, visible);
}

MapChildFrame* SideBars::ActiveMap() const
{
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    return main ? main->ActiveMapFrame() : nullptr;
}

bool SideBars::BottomBarWanted() const
{
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    return main && main->m_bottomBarShown != 0;
}

void SideBars::ShowSelectedNode(MapChildFrame& map, bool onlyNewNode)
{
    if (!MakeBottomContent())
        return;
    // A node has pages of its own when it carries the node-page mark (attachment kind 4); any
    // other selection shows the map's stand-in node.
    const CTreeNode* node = map.Document().GetSelectedNode();
    const bool pages = node && node->Attachment.Shown && node->Attachment.Id == 4;
    const CString title = pages ? node->Title.Text : Gbk("未选择");
    const CString code = pages ? node->Code : CString("N1217");
    const CString name = map.Name().IsEmpty() ? MapChildFrame::DefaultName() : map.Name();
    const CString mapId = PagesMapId(map);
    if (onlyNewNode && m_bottomContent->MapId() == mapId && m_bottomContent->NodeCode() == code) {
        m_bottomContent->UpdateCaption(name, title);
        return;
    }
    m_bottomContent->ShowMapNode(mapId, name, title, code);
}

void SideBars::BuildNodeProperties(LPARAM selection)
{
    if (selection)
        ShowNodeProperties(reinterpret_cast<const SelectionProperties*>(selection));
    if (!BottomBarWanted())
        return;
    if (MapChildFrame* map = ActiveMap())
        ShowSelectedNode(*map, true);
}

void SideBars::SaveBottomBarPages()
{
    if (m_bottomContent)
        m_bottomContent->SaveAll();
}

void SideBars::MapSaved(int oldId, int newId)
{
    if (!m_bottomContent)
        return;
    // The node pages went with the new item's row: what the bar shows of them, and what was
    // typed into them while the save ran, is the new item's.
    if (oldId > 0 && oldId != newId)
        m_bottomContent->MapRenumbered(oldId, newId);
    m_bottomContent->SaveAll();
    // A map whose pages had no key (its id another item's after a restore) now has a row of its
    // own: the bar shows the (empty) pages kept under it.
    if (oldId <= 0)
        if (MapChildFrame* map = ActiveMap(); map && BottomBarWanted())
            ShowSelectedNode(*map, true);
}

void SideBars::EndEditing()
{
    if (CTextDataBase* library = Library(); library && library->Tree().GetSafeHwnd())
        library->Tree().EndEditLabelNow(FALSE);
    if (m_rightContent)
        m_rightContent->FinishEditing();
    if (m_bottomContent && m_bottomContent->Grid().GetSafeHwnd())
        m_bottomContent->Grid().CommitOpenEdit();
}

void SideBars::NodePageCommand(UINT id)
{
    if (!MakeBottomContent())
        return;
    // The commands work on the node the bar shows: a hidden bar is shown with the selection first.
    if (!(m_bottom.GetStyle() & WS_VISIBLE)) {
        MapChildFrame* map = ActiveMap();
        if (!map)
            return;
        if (auto* main = dynamic_cast<CMainFrame*>(m_frame))
            main->m_bottomBarShown = 1;
        ShowSelectedNode(*map, false);
        Show(m_bottom, true);
    }
    CMyBarBottom& bar = *m_bottomContent;
    bool changed = false;  // the node's pages now hold something the map has to keep
    switch (id) {
    case ID_NODE_IMPORT_TEXT:
        bar.SelectPage(CMyBarBottom::kTextPage);
        changed = bar.ImportTextFile();
        break;
    case ID_NODE_EXPORT_TEXT:
        bar.SelectPage(CMyBarBottom::kTextPage);
        bar.ExportNodeText();
        break;
    case ID_NODE_IMPORT_TABLE:
        bar.SelectPage(CMyBarBottom::kTablePage);
        changed = bar.ImportTable();
        break;
    case ID_NODE_EXPORT_TABLE:
        bar.SelectPage(CMyBarBottom::kTablePage);
        bar.ExportNodeTable();
        break;
    case ID_NODE_IMPORT_PICTURE:
        bar.SelectPage(CMyBarBottom::kPicturePage);
        changed = bar.Pictures().AddPicture() > 0;
        break;
    case ID_NODE_EXPORT_PICTURES:
        bar.SelectPage(CMyBarBottom::kPicturePage);
        bar.ExportNodeImages();
        break;
    case ID_NODE_IMPORT_FILES:
        bar.SelectPage(CMyBarBottom::kFilePage);
        changed = bar.AddNodeFiles() > 0;
        break;
    case ID_NODE_EXPORT_FILES:
        bar.SelectPage(CMyBarBottom::kFilePage);
        bar.ExportNodeFiles();
        break;
    default: break;
    }
    // What an import put on the pages (of a node, or of the map itself when no node with pages
    // is selected) belongs to the map: the map is marked, so that closing it asks and a save
    // keeps its row with them.
    MapChildFrame* map = ActiveMap();
    if (changed && map && map->IdText() == bar.MapId())
        map->Document().MarkModified();
}

void SideBars::ImageNodeRequest(LPARAM picture)
{
    // The sender keeps its picture (and frees it when this returns): the map gets a copy.
    const auto* image = reinterpret_cast<const CxImage*>(picture);
    MapChildFrame* map = ActiveMap();
    if (!map || !image || !image->IsValid())
        return;
    map->View().Canvas().InsertImageFromMainFrame(std::make_unique<CxImage>(*image));
    map->Document().CommitChange(0);
    map->View().Invalidate(FALSE);
}

void SideBars::ReloadSharedImages()
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->Gallery().StartLoading();
}

bool SideBars::ImportSharedImages()
{
    CMyBarLeft* navigation = Navigation();
    if (!navigation)
        return false;
    // The pane is brought forward, so the new pictures are seen arriving.
    if (navigation->Gallery().ImportImages() > 0) {
        Show(m_left, true);
        navigation->SelectPage(CMyBarLeft::kSharedImages);
    }
    return true;
}

bool SideBars::ClearSharedImages()
{
    CMyBarLeft* navigation = Navigation();
    if (!navigation)
        return false;
    navigation->Gallery().ClearImages();
    return true;
}

void SideBars::RefreshNotePane()
{
    // A pane not filled yet reads the notes as they are when it is first shown.
    CMyBarLeft* navigation = Navigation();
    if (navigation && !navigation->PageFillPending(CMyBarLeft::kStickyNotes))
        navigation->Notes().Refresh();
}

void SideBars::ReloadSavedSearches()
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->SavedQueries().LoadQueries();
}

void SideBars::ReloadTemplates()
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->Templates().FillTemplates();
}

void SideBars::FillCustomSymbols()
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->FillCustomSymbols();
}

void SideBars::ShowMapProperties(int mapId, bool loadRow)
{
    // The bar edits the frame's row properties; a map shown for the first time has its row read
    // (a new map has none, and keeps what the frame holds).
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    auto* map = main ? dynamic_cast<MapChildFrame*>(main->FindFrameBySid(mapId)) : nullptr;
    // A value still being typed in the bar belongs to the map it was shown for.
    if (m_rightContent)
        m_rightContent->FinishEditing();
    m_rightView.Attach(map);
    if (map && loadRow && CMyBarRight::LoadMapRow(mapId, &m_rightView))
        m_rightView.TakeRecord();
    m_rightToldMap = true;
    m_rightShowsMap = map != nullptr;
    if (m_rightContent)
        m_rightContent->ShowMapProperties(map ? &m_rightView : nullptr);
    // The node section shows what is selected on this map, not on the one shown before.
    SelectionProperties selection;
    const bool selected = map && map->View().Canvas().SelectionPropertiesOf(-1, selection);
    ShowNodeProperties(selected ? &selection : nullptr);
    // Another map brought forward: the bottom bar shows its selected node.
    if (map && BottomBarWanted())
        ShowSelectedNode(*map, true);
}

void SideBars::SearchByTag(const CString& text)
{
    if (CTextDataBase* library = Library())
        library->SearchByTag(text);
}

void SideBars::SearchWatchedByTag(const CString& text)
{
    // The plain library pane has no watch list: there is nothing to search then.
    if (CMyBarLeft* navigation = Navigation())
        navigation->WatchList().SearchWatchedByTag(text);
}

void SideBars::ListMapsByDate(std::time_t from, std::time_t to)
{
    // The plain library pane has no date pane: there is nothing to list then.
    if (CMyBarLeft* navigation = Navigation())
        navigation->Dates().ListMapsByDate(static_cast<std::int64_t>(from), static_cast<std::int64_t>(to));
}

void SideBars::AddStickyNoteFromMap(const CString& title, const std::vector<CString>& lines)
{
    CTextDataBase* library = Library();
    if (!library)
        return;
    if (library->MakeNoteFromMap(title, lines))
        RefreshNotePane();
}

void SideBars::SetMapWatched(int mapId, bool watched)
{
    // The flag is the map's row's: it is set whether or not a watch list is shown.
    if (!CTextThinking::SetWatch(mapId, watched ? 1 : 0))
        return;
    CMyBarLeft* navigation = Navigation();
    if (navigation && !navigation->PageFillPending(CMyBarLeft::kWatchList))
        navigation->WatchList().ListWatched();
}

void SideBars::StoreFavouriteGroup(const CString& name, const std::vector<CString>& titles, bool replace)
{
    // Favourites live in the navigation bar; the plain library pane keeps none.
    CMyBarLeft* navigation = Navigation();
    if (!navigation || titles.empty())
        return;
    // The replacing form empties the group once, before its first entry; the rest are added.
    int group = -1;
    for (size_t i = 0; i < titles.size(); ++i) {
        const BOOL first = replace && i == 0 ? TRUE : FALSE;
        group = navigation->SaveFavourite(group, name, titles[i], first);
        if (group < 0)
            break;
        navigation->FindFavourite(name, titles[i], first);
    }
    navigation->SelectPage(CMyBarLeft::kFavourites);
}

void SideBars::SelectLeftBarPage(int page)
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->SelectPage(page);
}

void SideBars::ListFavourites(int group)
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->ListFavourites(group);
}

void SideBars::DeleteFavourite(int group)
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->DeleteFavourite(group);
}

bool SideBars::SymbolPixels(int symbol, std::uint32_t* pixels) const
{
    CMyBarLeft* navigation = Navigation();
    return navigation && navigation->SymbolPixels(symbol, pixels);
}

std::string SideBars::SymbolIconBytes(int symbol) const
{
    CMyBarLeft* navigation = Navigation();
    return navigation ? navigation->SymbolIconBytes(symbol) : std::string();
}

bool SideBars::SetCustomSymbolIcon(int symbol, const std::string& iconBytes) const
{
    CMyBarLeft* navigation = Navigation();
    return navigation && navigation->SetCustomSymbolIcon(symbol, iconBytes);
}

void SideBars::ToggleLeftBar() { Show(m_left, !LeftBarVisible()); }

bool SideBars::LeftBarVisible() const { return m_left.GetSafeHwnd() && (m_left.GetStyle() & WS_VISIBLE); }

TreeItemData SideBars::ItemData(HANDLE item)
{
    CTextDataBase* library = Library();
    if (!library || !item)
        return TreeItemData{};
    const MapTreeItemData data = library->Tree().DataOf(reinterpret_cast<HTREEITEM>(item));
    if (!data.present)
        return TreeItemData{};
    return TreeItemData{data.sid, data.kind};
}

CString SideBars::ItemText(HANDLE item)
{
    CTextDataBase* library = Library();
    if (!library || !item)
        return CString();
    return library->Tree().GetItemText(reinterpret_cast<HTREEITEM>(item));
}

bool SideBars::MoveItemRow(HANDLE parent, HANDLE item)
{
    CTextDataBase* library = Library();
    return library && library->MoveItemRow(reinterpret_cast<HTREEITEM>(parent), reinterpret_cast<HTREEITEM>(item));
}

void SideBars::DeleteItemRow(HANDLE item)
{
    if (CTextDataBase* library = Library())
        library->DeleteItemRow(reinterpret_cast<HTREEITEM>(item));
    if (CMyBarLeft* navigation = Navigation())
        navigation->DropLinesOfGoneItems();
}

void SideBars::RenameItemRow(HANDLE item)
{
    if (CTextDataBase* library = Library())
        library->RenameItemRow(reinterpret_cast<HTREEITEM>(item));
}

void SideBars::AddFolderRow(HANDLE parent, HANDLE item)
{
    if (CTextDataBase* library = Library())
        library->AddFolderRow(reinterpret_cast<HTREEITEM>(parent), reinterpret_cast<HTREEITEM>(item));
}

void SideBars::LibraryRowsDeleted()
{
    if (CMyBarLeft* navigation = Navigation())
        navigation->DropLinesOfGoneItems();
    CTextDataBase* library = Library();
    if (!library)
        return;
    library->DropItemsGoneFromStore();
    // The tag results may lead to deleted maps: the list starts again.
    library->ResetResultList();
}

void SideBars::LibraryReplaced()
{
    // What the panes hold was read from the store that is gone: each lets go of it without
    // writing it anywhere, and shows what the new store holds. A name being typed in the tree
    // would rename the row under its id, another item's now: it is dropped.
    CTextDataBase* library = Library();
    if (library && library->Tree().GetSafeHwnd())
        library->Tree().EndEditLabelNow(TRUE);
    if (CMyBarLeft* navigation = Navigation())
        navigation->StoreReplaced();
    else if (library)
        library->ReloadFromStore();
    if (m_bottomContent)
        m_bottomContent->StoreReplaced();
    m_bottomNode.reset();
    // The active map's properties and its selected node's pages, read again.
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    if (MapChildFrame* map = ActiveMap(); map && main)
        ShowMapProperties(main->GetChildFrameId(map), false);
}

CString SideBars::PagesMapId(const MapChildFrame& map) const
{
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    if (main && main->RowReplacedUnder(map, std::atoi(map.IdText().GetString())))
        return CString();
    return map.IdText();
}

void SideBars::ItemSaved(int id, const CString& name, int slist)
{
    // The right bar shows the saved map's name and row: a new map had the default name there.
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    if (slist == 0 && main && m_rightView.Frame() && main->FindFrameBySid(id) == m_rightView.Frame())
        ShowMapProperties(id, false);
    CTextDataBase* library = Library();
    if (!library || !library->Tree().GetSafeHwnd())
        return;
    // A first save stores the item in the default folder (sid 1): it appears there; a stored
    // item keeps its place and shows its (maybe new) name.
    if (HTREEITEM item = library->FindItemBySid(id))
        library->Tree().SetItemText(item, name);
    else
        library->InsertTreeItem(id, 1, name, kKindMap, slist);
    library->Tree().Invalidate();
}

} // namespace shell
