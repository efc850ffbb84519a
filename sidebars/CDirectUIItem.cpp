/*
 * Gives a plain card-list item its behaviour: a click posts a message to the list's notify window,
 * hover and hidden are bits in m_state, and height and painting use the shared card look. Place
 * and Draw set m_rect and HitTest reads it, so an item is hit only where it was last placed or
 * drawn.
 */
#include "sidebars/CDirectUIItem.h"

#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "sidebars/CWndDirectUI.h"
#include "sidebars/CardLook.h"
#include "sidebars/SideBarMessages.h"

namespace {

// The message is posted, not sent, so the click returns before it is handled; with no window,
// nothing is posted.
void PostTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window)
        ::PostMessage(window, message, wParam, lParam);
}

} // namespace

CDirectUIItem::CDirectUIItem(const CString& text, int commandId, int data)
    : m_text(text), m_secondText(text), m_commandId(commandId), m_data(data)
{
}

int CDirectUIItem::LineHeight() { return cardlook::LineHeight(); }

HCURSOR CDirectUIItem::GetCursor() const { return ::LoadCursor(nullptr, IDC_HAND); }

int CDirectUIItem::OnClick(CWndDirectUI& host, int, int, int, int)
{
    if (m_commandId == kCardOpenFavourite)
        PostTo(host.NotifyWindow(), sidebar::WM_BAR_NOTIFY, sidebar::kBarOpen, m_data);
    else
        PostTo(host.NotifyWindow(), WM_COMMAND, static_cast<WPARAM>(m_commandId), 0);
    return 0;
}

int CDirectUIItem::OnMouseLeave(CWndDirectUI&)
{
    m_state &= ~kHovered;
    return 1;
}

int CDirectUIItem::OnMouseEnter(CWndDirectUI&)
{
    m_state |= kHovered;
    return 1;
}

// Showing clears every state bit, hover included. The result is 1 only when visibility changed:
// hiding a visible item gives 1, and hiding it again gives 0.
int CDirectUIItem::SetVisible(bool show)
{
    const bool hidden = (m_state & kHidden) != 0;
    if (show) {
        m_state = 0;
        return hidden ? 1 : 0;
    }
    m_state |= kHidden;
    return hidden ? 0 : 1;
}

void CDirectUIItem::UpdateImageIndex(HWND window)
{
    const LRESULT index = window ? ::SendMessage(window, 0x42C, static_cast<WPARAM>(m_commandId), 0) : 0;
    // Any reply below 1, including the 0 used when there is no window, leaves -1 (no picture), so
    // Draw indents the text 10 pixels instead of 30.
    m_imageIndex = index < 1 ? -1 : static_cast<int>(index);
}

bool CDirectUIItem::HitTest(int x, int y) const
{
    if (m_state & kHidden)
        return false;
    return m_rect.PtInRect(CPoint(x, y)) != FALSE;
}

void CDirectUIItem::SetText(const CString& text)
{
    m_text = text;
    // Setting -1 makes the next GetHeight measure again.
    m_height = -1;
}

int CDirectUIItem::GetHeight(CDC&, int, int)
{
    if (m_height < 0)
        m_height = LineHeight();
    return m_height;
}

void CDirectUIItem::Draw(CDC& dc, const CRect& rect, int listMode)
{
    m_rect = rect;
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const bool hidden = (m_state & kHidden) != 0;
    const bool hovered = (m_state & kHovered) != 0;
    const UINT format = DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER;
    // Palette mode shifts the text 20 pixels right and never underlines it; the card modes
    // underline and highlight a hovered item.
    if (listMode == 2) {
        CRect text = rect;
        text.OffsetRect(20, 0);
        cardlook::DrawText(dc, m_text, text, cardlook::VariableFont(),
             hidden ? ::GetSysColor(COLOR_GRAYTEXT) : cardlook::Lighten(highlight, 0.15), format);
        return;
    }
    CRect text(rect.left + (m_imageIndex >= 0 ? 30 : 10), rect.top, rect.right - 10, rect.bottom);
    COLORREF colour = hidden ? ::GetSysColor(COLOR_GRAYTEXT) : hovered ? highlight : cardlook::Lighten(highlight, 0.15);
    cardlook::DrawText(dc, m_text, text, hovered ? cardlook::UnderlinedFont() : cardlook::CardFont(), colour, format);
}

