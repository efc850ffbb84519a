/*
 * Draws the property tree's rows and turns mouse, wheel, scroll-bar and key input into calls on
 * the owning CPropTree, which holds the items, the focus, the divider column and the scroll
 * offset. Painting fills a back bitmap kept by RecreateBackBuffer and copies only the invalid part
 * to the screen; if that bitmap could not be made it draws on the window directly. Scrolling goes
 * through ScrollTo, which clamps the offset to the range UpdateResize last set, then moves the
 * items. A divider drag runs from OnLButtonDown through OnMouseMove to OnLButtonUp with the mouse
 * captured, drawing an inverted bar that each next draw erases.
 */
#include "controls/CPropTreeList.h"

#include "controls/CPropTree.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CEdit.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPropTreeList, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_MESSAGE(WM_IME_CHAR, &CPropTreeList::OnImeChar)
    ON_WM_GETDLGCODE()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

BOOL CPropTreeList::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // CS_DBLCLKS is what makes OnLButtonDblClk get called; CS_HREDRAW and CS_VREDRAW repaint the
    // whole list on any resize.
    const char* cls =
        AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", style, rect, parent, id);
}

void CPropTreeList::RecreateBackBuffer(int width, int height)
{
    // The bitmap grows only.
    if (m_BackBufferSize.cx >= width && m_BackBufferSize.cy >= height)
        return;
    // The old bitmap is dropped before the new one is made; on failure the size goes to zero, so
    // the next call tries again and OnPaint draws without a back buffer.
    m_BackBuffer.DeleteObject();
    CClientDC dc(this);
    // Each side keeps the larger of the old and asked size: a 300x200 bitmap asked for 250x400
    // becomes 300x400, so a window that only narrows never reallocates.
    const int w = std::max<int>(width, m_BackBufferSize.cx);
    const int h = std::max<int>(height, m_BackBufferSize.cy);
    // At least 1x1, so an empty client area still yields a bitmap.
    if (!m_BackBuffer.CreateCompatibleBitmap(&dc, std::max(1, w), std::max(1, h))) {
        m_BackBufferSize = CSize(0, 0);
        return;
    }
    m_BackBufferSize = CSize(w, h);
}

void CPropTreeList::OnSize(UINT, int cx, int cy)
{
    // The buffer is grown before the layout changes so the repaint that follows has room.
    RecreateBackBuffer(cx, cy);
    if (m_pProp) {
        UpdateResize();
        // The current column is passed back to SetColumn once the scroll range is set, and only
        // then are all items moved.
        m_pProp->SetColumn(m_pProp->GetColumn());
        m_pProp->UpdateMoveAllItems();
    }
    Invalidate();
}

// Scroll range: the items' heights as expanded now plus the never-drawn root's row.
void CPropTreeList::UpdateResize()
{
    if (!m_pProp || !GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // Starts at one row for the root and adds each top-level item's total height. Example: if a
    // row is 20 pixels and there are three collapsed top-level rows, nMax is 80.
    LONG total = CPropTreeItem::kRowHeight;
    for (CPropTreeItem* item = m_pProp->GetRootItem()->GetChild(); item; item = item->GetSibling())
        total += item->GetTotalHeight();
    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = total;
    // The page is the client height plus one, the same page ScrollTo and OnVScroll use.
    info.nPage = static_cast<UINT>(client.Height() + 1);
    // When everything fits in one page, the offset returns to the top so no rows stay scrolled out
    // of view.
    if (static_cast<LONG>(info.nPage) > total)
        m_pProp->SetScrollOffset(0);
    // The position is written with the range so the bar shows the offset even when it was just
    // reset.
    info.fMask |= SIF_POS;
    info.nPos = m_pProp->GetScrollOffset();
    SetScrollInfo(SB_VERT, &info, TRUE);
    m_pProp->SetColumn(m_pProp->GetColumn());
}

void CPropTreeList::OnPaint()
{
    CPaintDC paint(this);
    // Without an owner nothing is drawn, though the CPaintDC still validates the area.
    if (!m_pProp)
        return;
    CRect client;
    GetClientRect(&client);
    RecreateBackBuffer(client.Width(), client.Height());
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CDC* dc = &paint;
    CBitmap* oldBitmap = nullptr;
    // Falls back to the window DC when no back buffer exists.
    if (m_BackBuffer.GetSafeHandle()) {
        oldBitmap = memory.SelectObject(&m_BackBuffer);
        dc = &memory;
    }
    m_pProp->ClearVisibleList();
    const BOOL enabled = m_pProp->IsWindowEnabled();
    // Layers: a button-face frame, an inner area inset 2 pixels (white, or button face when
    // disabled), a button-face gutter kIndent wide down its left side, then a sunken edge around
    // the whole client.
    dc->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    CRect inside = client;
    inside.DeflateRect(2, 2);
    dc->FillSolidRect(&inside, enabled ? RGB(255, 255, 255) : ::GetSysColor(COLOR_BTNFACE));
    dc->FillSolidRect(inside.left, inside.top, CPropTreeItem::kIndent, inside.Height(), ::GetSysColor(COLOR_BTNFACE));
    CRect edge = client;
    dc->DrawEdge(&edge, BDR_SUNKENOUTER, BF_RECT);

    CRgn clip;
    // Rows are clipped to the inner area so they cannot draw over the frame.
    clip.CreateRectRgnIndirect(&inside);
    dc->SelectClipRgn(&clip);
    // Each DrawItem returns the height it drew, so y stacks the top-level rows with their expanded
    // children below them.
    LONG y = 0;
    for (CPropTreeItem* item = m_pProp->GetRootItem()->GetChild(); item; item = item->GetSibling())
        y += item->DrawItem(dc, client, 0, y);
    dc->SelectClipRgn(nullptr);

    // Only the paint's clip box is copied, so a small invalidation redraws the bitmap but blits
    // just the changed part; the old bitmap is put back so m_BackBuffer is not left selected in
    // the temporary DC.
    if (dc != &paint) {
        CRect box;
        paint.GetClipBox(&box);
        paint.BitBlt(box.left, box.top, box.Width(), box.Height(), &memory, box.left, box.top, SRCCOPY);
        memory.SelectObject(oldBitmap);
    }
}

BOOL CPropTreeList::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Only client-area hits get the tree's cursors: sizing arrows on the divider, a hand on expand
    // buttons and check boxes; everything else falls to the class's arrow.
    if (m_pProp && hitTest == HTCLIENT) {
        // WM_SETCURSOR carries no point, so the cursor position is read and made client-relative.
        CPoint point;
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        switch (m_pProp->HitTest(point)) {
        case HTPROPTREE_COLUMN:
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        case HTPROPTREE_EXPAND:
        case HTPROPTREE_CHECKBOX:
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        default:
            break;
        }
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CPropTreeList::DrawDividerBar(int x)
{
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    // DSTINVERT undoes itself: the 5-pixel bar (x - 2 to x + 2) drawn twice at the same x restores
    // the screen, which is how a drag erases its previous bar.
    dc.PatBlt(x - 2, client.top, 5, client.Height(), DSTINVERT);
}

void CPropTreeList::OnLButtonDown(UINT, CPoint point)
{
    if (!m_pProp || m_pProp->IsDisableInput() || !m_pProp->IsWindowEnabled())
        return;
    // The list takes the keyboard focus first so OnKeyDown and OnChar work after any click.
    SetFocus();
    const LONG hit = m_pProp->HitTest(point);
    CPropTreeItem* item = m_pProp->FindItemAt(point);
    switch (hit) {
    case HTPROPTREE_COLUMN:
        // A nonzero result from PTN_COLUMNCLICK cancels the drag.
        if (m_pProp->SendNotify(PTN_COLUMNCLICK, item))
            return;
        // Capture keeps mouse messages coming while the drag leaves the window; the first bar is
        // drawn at the current column so OnMouseMove has one to erase.
        m_bColDrag = TRUE;
        SetCapture();
        m_nPrevCol = m_pProp->GetColumn();
        DrawDividerBar(m_nPrevCol);
        return;
    case HTPROPTREE_EXPAND:
        m_pProp->ToggleExpand(item);
        return;
    case HTPROPTREE_CHECKBOX:
        item->Check(!item->IsChecked());
        m_pProp->SendNotify(PTN_CHECKCLICK, item);
        Invalidate();
        return;
    default:
        break;
    }
    // Any other hit selects: all items are deselected, then the clicked one is selected and
    // focused. A click on empty space clears the focus and always notifies; for an item
    // PTN_SELCHANGE is sent only when the focus moved to a different item.
    CPropTreeItem* old = m_pProp->GetFocusedItem();
    m_pProp->SelectItems(nullptr, FALSE);
    if (!item) {
        m_pProp->SetFocusedItem(nullptr);
        m_pProp->SendNotify(PTN_SELCHANGE, nullptr);
        return;
    }
    item->Select();
    m_pProp->SetFocusedItem(item);
    if (old != item)
        m_pProp->SendNotify(PTN_SELCHANGE, item);
    // A click on the value part of a non-root-level row opens its editor unless PTN_PROPCLICK
    // returns nonzero or the row is read-only.
    if (hit == HTPROPTREE_ATTRIBUTE && !item->IsRootLevel()) {
        if (!m_pProp->SendNotify(PTN_PROPCLICK, item) && !item->IsReadOnly())
            item->ActivateItem();
    }
}

void CPropTreeList::OnMouseMove(UINT, CPoint point)
{
    if (!m_bColDrag)
        return;
    // The previous bar is inverted away before the new one is drawn at the mouse x.
    DrawDividerBar(m_nPrevCol);
    m_nPrevCol = point.x;
    DrawDividerBar(m_nPrevCol);
}

void CPropTreeList::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bColDrag)
        return;
    // The last bar is erased before the drag ends so no inverted stripe remains; the column then
    // becomes the release x and every item is moved to it.
    DrawDividerBar(m_nPrevCol);
    m_bColDrag = FALSE;
    ::ReleaseCapture();
    m_pProp->SetColumn(point.x);
    m_pProp->UpdateMoveAllItems();
    Invalidate();
}

void CPropTreeList::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (!m_pProp || m_pProp->IsDisableInput() || !m_pProp->IsWindowEnabled())
        return;
    CPropTreeItem* item = m_pProp->FindItemAt(point);
    if (!item)
        return;
    const LONG hit = m_pProp->HitTest(point);
    if (!item->GetChild()) {
        // A property without children opens its editor, wherever on its row the double click
        // falls (a double click on the value lands in the editor the first click opened).
        if (hit == HTPROPTREE_COLUMN || hit == HTPROPTREE_CHECKBOX || item->IsRootLevel() || item->IsReadOnly() ||
            item->IsActivated())
            return;
        // The first click of the pair has usually focused the row already; focus and the selection
        // notice are repeated only when it has not.
        if (m_pProp->GetFocusedItem() != item) {
            m_pProp->SelectItems(nullptr, FALSE);
            item->Select();
            m_pProp->SetFocusedItem(item);
            m_pProp->SendNotify(PTN_SELCHANGE, item);
        }
        if (!m_pProp->SendNotify(PTN_PROPCLICK, item))
            item->ActivateItem();
        return;
    }
    // On a parent: a divider hit does nothing, and a check-box hit toggles the check once more, as
    // the second click of the pair.
    if (hit == HTPROPTREE_COLUMN)
        return;
    if (hit == HTPROPTREE_CHECKBOX) {
        item->Check(!item->IsChecked());
        m_pProp->SendNotify(PTN_CHECKCLICK, item);
        Invalidate();
        return;
    }
    // A value hit on a non-root-level parent does nothing; anywhere else the row is selected and
    // focused, then expanded or collapsed.
    if (hit == HTPROPTREE_ATTRIBUTE && !item->IsRootLevel())
        return;
    CPropTreeItem* old = m_pProp->GetFocusedItem();
    m_pProp->SelectItems(nullptr, FALSE);
    item->Select();
    m_pProp->SetFocusedItem(item);
    if (old != item)
        m_pProp->SendNotify(PTN_SELCHANGE, item);
    m_pProp->ToggleExpand(item);
    (void)flags;
}

UINT CPropTreeList::OnGetDlgCode()
{
    // Asks the dialog manager to hand arrows, characters and all other keys, Enter and Tab among
    // them, to the list instead of using them for dialog navigation.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
}

void CPropTreeList::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!m_pProp || m_pProp->IsDisableInput() || !IsWindowEnabled())
        return;
    CPropTreeItem* focus = m_pProp->GetFocusedItem();
    // Keys typed right after the characters that opened an editor were meant for it (Enter
    // ends the typing there): they go on to it instead of opening it again.
    if (focus && focus->IsActivated()) {
        HWND editor = ::GetFocus();
        // Forwards only when the focus window is a child of the list other than the list itself.
        if (editor && editor != m_hWnd && ::IsChild(m_hWnd, editor)) {
            ::SendMessage(editor, WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
            return;
        }
    }
    CPropTreeItem* target = nullptr;
    switch (key) {
    case VK_RETURN:
        if (focus && !focus->IsRootLevel() && !focus->IsReadOnly())
            focus->ActivateItem();
        return;
    case VK_HOME:
        target = m_pProp->FirstVisible();
        break;
    case VK_END:
        target = m_pProp->LastVisible();
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (focus) {
            // A nonzero PTN_ITEMEXPANDING blocks both the expand or collapse and the move.
            if (m_pProp->SendNotify(PTN_ITEMEXPANDING, focus))
                return;
            const bool collapse = key == VK_LEFT;
            // Left collapses an expanded parent, Right expands a collapsed one. The scroll range
            // is recomputed and the items laid out before the synchronous repaint, and the focus
            // check runs last, on the new layout.
            if (focus->GetChild() && (collapse ? focus->IsExpanded() : !focus->IsExpanded())) {
                focus->Expand(!collapse);
                UpdateResize();
                m_pProp->LayoutItems();
                Invalidate();
                UpdateWindow();
                m_pProp->CheckFocusStillVisible();
                return;
            }
        }
        // Left on a collapsed or childless row moves up like Up, Right on an expanded or childless
        // row moves down like Down; without a focus, Up and Left go to the last visible row, Down
        // and Right to the first.
        [[fallthrough]];
    case VK_UP:
    case VK_DOWN:
        if (key == VK_UP || key == VK_LEFT)
            target = focus ? m_pProp->PreviousVisible(focus) : m_pProp->LastVisible();
        else
            target = focus ? focus->GetNextVisible() : m_pProp->FirstVisible();
        break;
    default:
        return;
    }
    // A null target leaves the focus where it is.
    if (target)
        m_pProp->FocusItemByKey(target);
}

bool CPropTreeList::TypeIntoFocusedItem(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pProp || m_pProp->IsDisableInput() || !IsWindowEnabled())
        return false;
    CPropTreeItem* focus = m_pProp->GetFocusedItem();
    // Only a focused item that is also a CEdit takes typing; the cast gives null for other items
    // and for a null focus.
    auto* editor = dynamic_cast<CEdit*>(focus);
    if (!editor || focus->IsRootLevel() || focus->IsReadOnly())
        return false;
    // The first character opens the editor with its whole text selected, so the character
    // replaces it; the second byte of a character sent in two goes on to the open editor.
    if (!focus->IsActivated())
        focus->ActivateItem();
    // When ActivateItem did not bring up a visible editor, the character is dropped and false
    // returned.
    if (!editor->GetSafeHwnd() || !editor->IsWindowVisible())
        return false;
    ::SendMessage(editor->GetSafeHwnd(), message, wParam, lParam);
    return true;
}

void CPropTreeList::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch < 0x20 || ch == 0x7F)
        return;  // Enter, Tab, Backspace and Escape are keys, not text
    // Codes above 0x7F, such as the bytes of a two-byte character, pass on to the editor.
    TypeIntoFocusedItem(WM_CHAR, ch, MAKELPARAM(repeat, flags));
}

LRESULT CPropTreeList::OnImeChar(WPARAM wParam, LPARAM lParam)
{
    TypeIntoFocusedItem(WM_IME_CHAR, wParam, lParam);
    // Returning without the default handling keeps the IME character from also turning into
    // WM_CHAR messages.
    return 0;
}

void CPropTreeList::ScrollTo(int position)
{
    CRect client;
    GetClientRect(&client);
    SCROLLINFO info{};
    info.fMask = SIF_RANGE;
    GetScrollInfo(SB_VERT, &info);
    // The largest offset is the range end less one page: nMax 500 with a 300-pixel client gives
    // 500 - 301 = 199; a range shorter than a page gives 0.
    const int limit = std::max(0, info.nMax - (client.Height() + 1));
    position = std::clamp(position, 0, limit);
    // The tree's offset and the bar's position are set to the same clamped value before the items
    // move.
    m_pProp->SetScrollOffset(position);
    SetScrollPos(SB_VERT, position, TRUE);
    m_pProp->UpdateMoveAllItems();
    Invalidate();
}

void CPropTreeList::OnVScroll(UINT code, UINT position, CScrollBar*)
{
    if (!m_pProp)
        return;
    CRect client;
    GetClientRect(&client);
    int pos = m_pProp->GetScrollOffset();
    switch (code) {
    // Lines move kLine (21) pixels and pages one client height plus one; the thumb gives an
    // absolute position, clamped by ScrollTo. Other codes, such as SB_THUMBPOSITION, SB_TOP and
    // SB_BOTTOM, change nothing.
    case SB_LINEUP:
        pos -= kLine;
        break;
    case SB_LINEDOWN:
        pos += kLine;
        break;
    case SB_PAGEUP:
        pos -= client.Height() + 1;
        break;
    case SB_PAGEDOWN:
        pos += client.Height() + 1;
        break;
    case SB_THUMBTRACK:
        pos = static_cast<int>(position);
        break;
    default:
        return;
    }
    ScrollTo(pos);
}

BOOL CPropTreeList::OnMouseWheel(UINT, short delta, CPoint)
{
    if (!m_pProp)
        return FALSE;
    CRect client;
    GetClientRect(&client);
    SCROLLINFO info{};
    info.fMask = SIF_RANGE;
    GetScrollInfo(SB_VERT, &info);
    // When the whole range fits in a page, the wheel is swallowed (TRUE) without scrolling.
    if (info.nMax <= client.Height() + 1)
        return TRUE;
    // Each wheel message moves one line whatever the delta's size: a negative delta scrolls down
    // 21 pixels.
    ScrollTo(m_pProp->GetScrollOffset() + (delta < 0 ? kLine : -kLine));
    return TRUE;
}

void CPropTreeList::CheckVisibleFocus()
{
    if (m_pProp)
        m_pProp->CheckFocusStillVisible();
}
