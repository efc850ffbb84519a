/*
 * Measures and paints a block of text that keeps its own line breaks. Its height is measured once,
 * in the font of the mode it was first measured in, and kept until SetText.
 */
#include "sidebars/CDirectUIItemStatic.h"

#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "sidebars/CardLook.h"

HCURSOR CDirectUIItemStatic::GetCursor() const { return ::LoadCursor(nullptr, IDC_ARROW); }

int CDirectUIItemStatic::GetHeight(CDC& dc, int listMode, int)
{
    if (m_height >= 0)
        return m_height;
    // Measured in the font it is drawn with, so no line of a block is cut off.
    HGDIOBJ old = dc.SelectObject(listMode == 2 ? cardlook::VariableFont() : cardlook::CardFont());
    CRect box(0, 0, 1000, 1000);
    // DT_CALCRECT without DT_WORDBREAK breaks only at the text's own line breaks within the
    // 1000-pixel box; empty text is measured as a space, so it still gets one line.
    dc.DrawText(m_text.IsEmpty() ? CString(" ") : m_text, &box, DT_CALCRECT | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc.SelectObject(old);
    // Ten pixels are added to the text height because Draw starts the text 5 pixels down.
    m_height = box.Height() + 10;
    return m_height;
}

void CDirectUIItemStatic::Draw(CDC& dc, const CRect& rect, int listMode)
{
    m_rect = rect;
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const UINT format = DT_END_ELLIPSIS;
    if (listMode == 2) {
        CRect text(rect.left, rect.top + 5, rect.right, rect.bottom);
        const bool hidden = (m_state & kHidden) != 0;
        cardlook::DrawText(dc, m_text, text, cardlook::VariableFont(),
             hidden ? ::GetSysColor(COLOR_GRAYTEXT) : cardlook::Lighten(highlight, 0.15), format);
        return;
    }
    CRect text(rect.left + 10, rect.top + 5, rect.right - 10, rect.bottom);
    cardlook::DrawText(dc, m_text, text, cardlook::CardFont(), highlight, format);
}

