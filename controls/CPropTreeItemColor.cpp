/*
 * Draws a colour property as a filled square followed by its red, green and blue numbers, and
 * edits it through a borderless popup holding a grid of palette squares in rows of eight. Activate
 * places the popup under the item's row inside the work area and gives it the focus. Painting and
 * hit testing both go through SwatchRect, so the drawn grid and the clickable grid line up. A
 * click stores the palette entry in m_cColor before CommitChanges, and Commit only hides the
 * popup.
 */
#include "controls/CPropTreeItemColor.h"

#include "controls/CPropTree.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPropTreeItemColor, CWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_KILLFOCUS()
    ON_WM_CLOSE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

const COLORREF CPropTreeItemColor::kPalette[kSwatches] = {
    0x000000, 0x002AA5, 0x404000, 0x005500, 0x5E0000, 0x8B0000, 0x82004B, 0x282828,
    0x00008B, 0x2068FF, 0x008B8B, 0x009300, 0x8E8E38, 0xFF0000, 0xC07B7B, 0x666666,
    0x0000FF, 0x5BADFF, 0x32CD32, 0x71B33C, 0xD4FF7F, 0xC09E7D, 0x800080, 0x7F7F7F,
    0xCBC0FF, 0x00D7FF, 0x00FFFF, 0x00FF00, 0xD0E040, 0xFFFFC0, 0x480048, 0xC0C0C0,
    0xE1E4FF, 0x8CB4D2, 0xE0FFFF, 0x98FB98, 0xEEEEAF, 0x8B8368, 0xFAE6E6, 0xFFFFFF,
};

CPropTreeItemColor::~CPropTreeItemColor()
{
    m_pProp = nullptr;
}

void CPropTreeItemColor::SetEditable(BOOL editable)
{
    m_bEditable = editable;
    ReadOnly(!editable);
}

// Swatches run in rows of eight on an 18-pixel pitch with a 3-pixel margin, each 13 pixels square;
// index 9 is column 1, row 1, so its rectangle spans (21, 21) to (34, 34).
CRect CPropTreeItemColor::SwatchRect(int index)
{
    const int x = (index % 8) * 18 + 3;
    const int y = (index / 8) * 18 + 3;
    return CRect(x, y, x + 13, y + 13);
}

// The hit area is the swatch grown by 2 pixels on each side, the same frame OnPaint draws; frames
// are 17 pixels wide on an 18-pixel pitch, so they never overlap and a point in a gap gives -1.
int CPropTreeItemColor::SwatchAt(CPoint point)
{
    for (int i = 0; i < kSwatches; ++i) {
        CRect frame = SwatchRect(i);
        frame.InflateRect(2, 2);
        if (frame.PtInRect(point))
            return i;
    }
    return -1;
}

CString CPropTreeItemColor::ValueText(COLORREF colour)
{
    CString text;
    text.Format("R = %d, G = %d, B = %d", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

void CPropTreeItemColor::DrawValue(CDC* dc, CRect& rect)
{
    // A read-only colour draws nothing in the value column: no square and no numbers.
    if (!m_bEditable)
        return;
    // The square's side is one pixel less than the row height, anchored at the row's top-left, and
    // the text starts 4 pixels to its right.
    const int side = rect.Height() - 1;
    CRect swatch(rect.left, rect.top, rect.left + side, rect.top + side);
    dc->FillSolidRect(&swatch, m_cColor);
    dc->DrawEdge(&swatch, EDGE_SUNKEN, BF_RECT);
    PrepareValueText(dc);
    CRect text(swatch.right + 4, rect.top, rect.right, rect.bottom);
    dc->DrawText(ValueText(m_cColor), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CPropTreeItemColor::Activate()
{
    if (!m_pProp || !m_bEditable)
        return;
    CWnd* list = m_pProp->GetCtrlParent();
    CPoint at(m_rc.left, m_rc.bottom);
    list->ClientToScreen(&at);
    // Kept on the screen: moved left at its right edge, and above the row at its bottom.
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    if (at.x + kPopupWidth > work.right)
        at.x = work.right - kPopupWidth;
    if (at.y + kPopupHeight > work.bottom) {
        CPoint rowTop(m_rc.left, m_rc.top);
        list->ClientToScreen(&rowTop);
        // The flipped popup ends at the row's top edge, so the row itself stays uncovered.
        at.y = rowTop.y - kPopupHeight;
    }
    // The left and top clamps come last, so a popup that fits on neither side is pinned to the
    // work area's top-left.
    at.x = std::max<LONG>(at.x, work.left);
    at.y = std::max<LONG>(at.y, work.top);
    // The popup window is created once, owned by the tree's control parent, and reused on every
    // later activation.
    if (!GetSafeHwnd()) {
        const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
        CreateEx(0, cls, "", WS_POPUP | WS_BORDER, at.x, at.y, kPopupWidth, kPopupHeight, list->GetSafeHwnd(),
                 nullptr);
    }
    if (!GetSafeHwnd())
        return;
    // Clearing the hover index keeps a highlight from a previous opening from showing before the
    // mouse moves.
    m_nHover = -1;
    SetWindowPos(nullptr, at.x, at.y, kPopupWidth, kPopupHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    SetFocus();
}

void CPropTreeItemColor::Commit()
{
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

void CPropTreeItemColor::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    for (int i = 0; i < kSwatches; ++i) {
        CRect swatch = SwatchRect(i);
        CRect frame = swatch;
        frame.InflateRect(2, 2);
        // The hovered swatch gets a sunken frame and all others a raised one.
        dc.DrawEdge(&frame, i == m_nHover ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        dc.FillSolidRect(&swatch, kPalette[i]);
    }
}

void CPropTreeItemColor::OnMouseMove(UINT, CPoint point)
{
    const int hover = SwatchAt(point);
    // Repainting only when the index changes keeps moves inside one swatch or gap from redrawing;
    // Invalidate(FALSE) skips erasing because OnPaint fills the whole client area itself.
    if (hover != m_nHover) {
        m_nHover = hover;
        Invalidate(FALSE);
    }
}

void CPropTreeItemColor::OnLButtonDown(UINT, CPoint point)
{
    const int index = SwatchAt(point);
    // A click in a gap or the margin does nothing and leaves the popup open.
    if (index < 0)
        return;
    m_cColor = kPalette[index];
    CommitChanges();
}

void CPropTreeItemColor::OnKillFocus(CWnd* next)
{
    CWnd::OnKillFocus(next);
    if (IsActivated())
        CommitChanges();
}

void CPropTreeItemColor::OnClose()
{
    if (IsActivated())
        CommitChanges();
}

BOOL CPropTreeItemColor::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    // Over a swatch the hand cursor is set and TRUE stops default handling from replacing it;
    // elsewhere the class's arrow cursor applies.
    if (SwatchAt(point) >= 0) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
