/*
 * Lists the store's recent maps (rows with stree = 9) as a task list under a painted title band,
 * with a two-part button above it. A plain click repaints the title and fills the list again with
 * m_limit rows. A multi click opens a menu built once from kLimits; its choice sets m_limit, the
 * title and the button text but leaves the list as it is until the next plain click. m_titleRect
 * is worked out again in OnPaint and ChooseLimit, so only the band is invalidated when the title
 * changes.
 */
#include "pages/CChildView9.h"

#include "pages/TaskRow.h"
#include "pages/TitleBand.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/MessageMap.h"
#include "store/Database.h"
#include "store/Query.h"

#include <string>

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView9, CPageView)

BEGIN_MESSAGE_MAP(CChildView9, CPageView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CChildView9::kButtonId, &CChildView9::OnButton)
END_MESSAGE_MAP()

namespace {

// Menu items are numbered by their position here: command ID_RECENT_FIRST + i chooses kLimits[i],
// so 32925 chooses 30.
constexpr int kLimits[] = {10, 20, 30, 50, 100};

CString TitleOf(int limit) { return Gbk(" 最近 " + std::to_string(limit) + " 个文件"); }

void RegisterLimitMenu()
{
    // A function-local static is initialised on the first call only, so the menu resource is
    // registered once and later calls do nothing.
    static const bool registered = [] {
        std::vector<MenuSpec> items;
        for (UINT i = 0; i < std::size(kLimits); ++i)
            items.push_back({std::to_string(kLimits[i]), CChildView9::ID_RECENT_FIRST + i});
        RegisterMenuResource(CChildView9::kMenuId, {{"RECENT", 0, 0, items}});
        return true;
    }();
    (void)registered;
}

} // namespace

// The title starts out matching the default m_limit of 10, before any choice is made.
CChildView9::CChildView9() : m_title(TitleOf(10)) {}

int CChildView9::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体"));
    RECT empty{0, 0, 0, 0};
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, empty, this, kGridId))
        return -1;
    if (!m_button.Create("10", WS_CHILD | WS_VISIBLE, empty, this, kButtonId))
        return -1;
    m_button.SetFont(&m_font, TRUE);
    m_button.SetType(FooButton::PushButtonMulti);
    // The list is filled while the view is created; the grid gets its real size from OnSize
    // afterwards.
    FillTaskList();
    return 0;
}

void CChildView9::OnSize(UINT, int cx, int cy)
{
    Default();
    // The grid sits below the title band, and its height is clamped at zero, so a view shorter
    // than the band gets no negative size.
    if (m_grid.GetSafeHwnd())
        m_grid.MoveWindow(0, kTitleBandHeight, cx, std::max(0, cy - kTitleBandHeight));
    if (m_button.GetSafeHwnd())
        m_button.MoveWindow(TitleButtonRect(cx));
}

void CChildView9::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The band's rectangle is refreshed on each paint, so a later click invalidates the band at
    // its current size.
    m_titleRect = TitleRect(client);
    PaintTitleBand(dc, client, m_title);
}

void CChildView9::FillTaskList()
{
    // The columns are laid out for m_limit rows before any row is added.
    m_grid.SetupColumns(m_limit);
    Database db(store::kStoreFileName);
    Query q(db);
    Query lookup(db);
    // The limit is bound as a query parameter, and the loop stops at m_limit as well; lookup is a
    // second query on the same database that TaskRow can use while q is still being stepped.
    q.get_result((std::string(kTaskColumns) + " where stree = 9 limit ?").c_str(), {m_limit});
    for (int k = 0; k < m_limit && q.next_row(); ++k)
        m_grid.AddRow(k, TaskRow::FromQuery(q, lookup));
    q.release_result();
    if (m_grid.GetSafeHwnd())
        m_grid.RedrawAll();
}

void CChildView9::ChooseLimit(UINT command)
{
    // Any value outside the five menu ids is ignored, so m_limit always stays one of kLimits.
    if (command < ID_RECENT_FIRST || command >= ID_RECENT_FIRST + std::size(kLimits))
        return;
    m_limit = kLimits[command - ID_RECENT_FIRST];
    m_title = TitleOf(m_limit);
    if (m_button.GetSafeHwnd())
        m_button.SetWindowText(std::to_string(m_limit).c_str());
    // The title names the new choice at once; the list itself waits for the button.
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        m_titleRect = TitleRect(client);
        InvalidateRect(&m_titleRect, TRUE);
    }
}

void CChildView9::OnButton()
{
    if (m_button.IsMultiClicked()) {
        RegisterLimitMenu();
        CMenu menu;
        menu.Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(kMenuId)));
        ChooseLimit(static_cast<UINT>(m_button.TrackMenu(::GetSubMenu(menu.GetSafeHmenu(), 0))));
        return;
    }
    // A plain click refills the list with the limit chosen last.
    InvalidateRect(&m_titleRect, TRUE);
    FillTaskList();
}
