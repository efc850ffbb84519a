/*
 * Measures and paints the owner-drawn title band that AddTitle inserts at the top of the popup
 * menu. MeasureItem and DrawItem both read m_title and m_titleFont, so the title must be set
 * before the menu is shown. MeasureItem sizes the item from the title text in the bold font on a
 * screen DC. DrawItem fills the band with a gradient or a flat colour, adds an optional edge, then
 * draws the title and restores every DC setting it changed.
 */
#include "mapview/CTitleMenu.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/CDC.h"

CTitleMenu::CTitleMenu()
{
    // "新宋体" at size 100 (a height of -14 logical units), bold.
    m_titleFont.Init(Gbk("新宋体"), 100);
    m_titleFont.SetBold(true);
}

CTitleMenu::~CTitleMenu()
{
    DestroyMenu();
}

void CTitleMenu::AddTitle(const CString& title)
{
    m_title = title;
    // Without a title there is nothing to show in the band: the menu starts with its first
    // command instead of an empty coloured row.
    if (title.IsEmpty())
        return;
    InsertMenu(0, MF_BYPOSITION | MF_OWNERDRAW | MF_DISABLED, 0);
}

void CTitleMenu::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(screen, m_titleFont.m_hObject);
    SIZE size{};
    ::GetTextExtentPoint32(screen, m_title, m_title.GetLength(), &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    // The width is the text width, plus the check-mark column, plus 10 pixels: a text 80 wide with
    // a 15-pixel check column gives 105.
    measure->itemWidth = static_cast<UINT>(size.cx + ::GetSystemMetrics(SM_CXMENUCHECK) + 10);
    measure->itemHeight = static_cast<UINT>(size.cy + 2);
}

BOOL CTitleMenu::GradientFill(HDC dc, TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount, ULONG mode)
{
    return ::GradientFill(dc, vertices, count, mesh, meshCount, mode);
}

void CTitleMenu::DrawItem(LPDRAWITEMSTRUCT draw)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    RECT rect = draw->rcItem;
    const COLORREF oldBk = dc->SetBkColor(m_clLeft);
    // The gradient is used only when it is available and the two colours differ. Otherwise
    // ExtTextOut with ETO_OPAQUE and no text fills the rectangle in the background colour set just
    // above.
    if (m_gradientAvailable && m_clLeft != m_clRight) {
        // The rectangle loses one pixel at its right and bottom before filling, and the edge and
        // the text below use this smaller rectangle too.
        rect.right -= 1;
        rect.bottom -= 1;
        TRIVERTEX v[2];
        v[0].x = rect.left, v[0].y = rect.top;
        // COLORREF channels are 8 bits and TRIVERTEX channels are 16 bits, so each channel is
        // shifted up by 8: 0xC0 becomes 0xC000.
        v[0].Red = static_cast<COLOR16>(GetRValue(m_clLeft) << 8);
        v[0].Green = static_cast<COLOR16>(GetGValue(m_clLeft) << 8);
        v[0].Blue = static_cast<COLOR16>(GetBValue(m_clLeft) << 8);
        v[1].x = rect.right, v[1].y = rect.bottom;
        v[1].Red = static_cast<COLOR16>(GetRValue(m_clRight) << 8);
        v[1].Green = static_cast<COLOR16>(GetGValue(m_clRight) << 8);
        v[1].Blue = static_cast<COLOR16>(GetBValue(m_clRight) << 8);
        // Vertex 0 is the upper left and vertex 1 the lower right. With the horizontal mode the
        // colour blends from m_clLeft to m_clRight across the width.
        GRADIENT_RECT mesh{0, 1};
        GradientFill(draw->hDC, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
    } else {
        dc->ExtTextOut(0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    }
    if (m_drawEdge)
        dc->DrawEdge(&rect, m_edgeStyle, BF_RECT);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(m_clText);
    CFont* oldFont = dc->SelectObject(&m_titleFont);
    // The text starts after the check-mark column, matching the room MeasureItem added for it.
    rect.left += ::GetSystemMetrics(SM_CXMENUCHECK);
    dc->DrawText(m_title, -1, &rect, DT_SINGLELINE | DT_VCENTER);
    // The font, mode and colours are put back so that the menu's DC is unchanged when it paints
    // the other items.
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
}
