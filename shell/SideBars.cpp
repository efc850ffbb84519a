#include "shell/SideBars.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CFrameWnd.h"
#include "sidebars/CMyBarLeft.h"
#include "shell/CMainFrame.h"
#include "shell/MapChildFrame.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/CTextDataBase.h"

namespace shell {

namespace {

constexpr DWORD kBarStyle = 0x50002800;  // child, visible, aligned top with a bottom border
constexpr DWORD kExtraBarStyle = CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
constexpr UINT kLibraryPaneId = 1001;
constexpr UINT kPropertyPaneId = 1003;

} // namespace

LeftBarContent MakeLibraryPane(CWnd* bar)
{
    LeftBarContent content;
    auto pane = std::make_unique<CTextDataBase>();
    if (!pane->CreatePane(bar, RECT{0, 0, 0, 0}, kLibraryPaneId))
        return content;
    content.library = pane.get();
    content.window = std::move(pane);
    return content;
}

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
    m_rightContent = std::make_unique<CMyBarRight>();
    if (!m_rightContent->Create(&m_right, RECT{0, 0, 0, 0}, kPropertyPaneId))
        m_rightContent.reset();
    for (Made& made : bars)
        frame->DockControlBar(&made.bar, made.dockBar);
    Show(m_bottom, false);
    Show(m_right, false);
    return true;
}

bool SideBars::OpenLibrary(HWND frame)
{
    CTextDataBase* library = Library();
    if (!library)
        return false;
    library->SetFrameWindow(frame);
    library->OpenDatabase();
    if (CMyBarLeft* navigation = Navigation())
        navigation->StoreOpened();
    return true;
}

void SideBars::SaveBarSizes()
{
    for (CSizingControlBarG* bar : {&m_left, &m_bottom, &m_right})
        if (bar->GetSafeHwnd())
            bar->WriteSizesToProfile(kProfilePrefix);
}

void SideBars::Show(CSizingControlBarG& bar, bool show)
{
    if (!m_frame || !bar.GetSafeHwnd())
        return;
    if (((bar.GetStyle() & WS_VISIBLE) != 0) == show)
        return;
    m_frame->ShowControlBar(&bar, show ? TRUE : FALSE, FALSE);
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

void SideBars::ShowBottomBar(int show, const CString&, const CString&, const CString&, const CString&)
{
    const bool visible = show < 0 ? (m_bottom.GetStyle() & WS_VISIBLE) == 0 : show != 0;
    if (auto* main = dynamic_cast<CMainFrame*>(m_frame))
        main->m_bottomBarShown = visible ? 1 : 0;
    Show(m_bottom, visible);
}

void SideBars::BuildNodeProperties(LPARAM selection)
{
    if (m_rightContent && selection)
        m_rightContent->BuildNodeProperties(*reinterpret_cast<const SelectionProperties*>(selection));
}

void SideBars::ShowMapProperties(int mapId, bool loadRow)
{
    // The bar edits the frame's row properties; a map shown for the first time has its row read
    // (a new map has none, and keeps what the frame holds).
    auto* main = dynamic_cast<CMainFrame*>(m_frame);
    auto* map = main ? dynamic_cast<MapChildFrame*>(main->FindFrameBySid(mapId)) : nullptr;
    m_rightView.Attach(map);
    if (map && loadRow && CMyBarRight::LoadMapRow(mapId, &m_rightView))
        m_rightView.MapPropertiesChanged();
    if (m_rightContent)
        m_rightContent->ShowMapProperties(map ? &m_rightView : nullptr);
}

void SideBars::SearchByTag(const CString& text)
{
    if (CTextDataBase* library = Library())
        library->SearchByTag(text);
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

void SideBars::MoveItem(HANDLE parent, HANDLE item) { MoveItemRow(parent, item); }

bool SideBars::MoveItemRow(HANDLE parent, HANDLE item)
{
    CTextDataBase* library = Library();
    return library && library->MoveItemRow(reinterpret_cast<HTREEITEM>(parent), reinterpret_cast<HTREEITEM>(item));
}

void SideBars::DeleteItemRow(HANDLE item)
{
    if (CTextDataBase* library = Library())
        library->DeleteItemRow(reinterpret_cast<HTREEITEM>(item));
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
