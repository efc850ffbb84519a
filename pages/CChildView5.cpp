/*
 * Draws the locate page: a 30-pixel title band with the "定位" button at its right, over a search
 * grid that fills the rest. OnSize places the children and the title rectangle, and OnPaint draws
 * only the band. A plain click on the button runs the grid's search. The drop part shows a menu
 * built on the spot; if its save item is chosen and the grid saves, the host reloads its saved
 * searches.
 */
#include "pages/CChildView5.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/MessageMap.h"

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView5, CPageView)

BEGIN_MESSAGE_MAP(CChildView5, CPageView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_COMMAND(kLocateButtonId, &CChildView5::OnLocate)
END_MESSAGE_MAP()

HMENU CChildView5::CreateLocatorMenu()
{
    // The caller owns the returned popup menu; OnLocate destroys it right after tracking.
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenu(menu, MF_STRING, ID_LOCATE_SAVE, Gbk("保存 ..."));
    return menu;
}

int CChildView5::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    m_title = Gbk(" 新定位表达式");
    m_font.CreatePointFont(100, Gbk("新宋体"));
    const RECT empty{0, 0, 0, 0};
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, kTableGridId))
        return -1;
    if (!m_button.Create(Gbk("定位"), WS_CHILD | WS_VISIBLE, empty, this, kLocateButtonId))
        return -1;
    m_button.SetFont(&m_font);
    m_button.SetType(FooButton::PushButtonMulti);
    return 0;
}

void CChildView5::OnSize(UINT, int cx, int cy)
{
    if (m_grid.m_hWnd)
        m_grid.MoveWindow(0, 30, cx, cy > 30 ? cy - 30 : 0);
    if (m_button.m_hWnd)
        m_button.MoveWindow(cx - 101, 6, 100, 20);
    m_titleRect = CRect(0, 0, cx > 150 ? cx - 150 : 0, 30);
    Invalidate();
}

void CChildView5::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // Only the band is filled, since the grid covers the rest of the client area.
    RECT band{0, 0, 0, 30};
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    band.right = client.right;
    ::FillRect(dc, &band, ::GetSysColorBrush(COLOR_WINDOW));
    // The previous font is kept and selected back before EndPaint, so the DC is returned as it was
    // given.
    HGDIOBJ oldFont = ::SelectObject(dc, m_font.m_hObject);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    RECT text = m_titleRect;
    ::DrawText(dc, m_title, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &ps);
}

void CChildView5::OnLocate()
{
    // A click that is not on the drop part runs the search directly.
    if (!m_button.IsMultiClicked()) {
        m_grid.RunSearch();
        return;
    }
    HMENU menu = CreateLocatorMenu();
    const int chosen = m_button.TrackMenu(menu);
    ::DestroyMenu(menu);
    if (chosen != static_cast<int>(ID_LOCATE_SAVE))
        return;
    if (m_grid.SaveSearch()) {
        if (PageHost* host = Host())
            host->ReloadSavedSearches();
    }
}
