/*
 * Gives the base item empty value hooks, a fixed row height and the row drawing. DrawItem both
 * lays out and paints a row with its expanded descendants. It records the content location, value
 * rectangle, expand box and check box, and appends the row to the tree's visible list, which the
 * tree's hit testing and scrolling read. ActivateItem and CommitChanges bracket an edit, and a
 * commit is reported at most once per activation.
 */
#include "controls/CPropTreeItem.h"

#include "controls/CPropTree.h"
#include "platform/gdi/Gdi.h"

CPropTreeItem::~CPropTreeItem() = default;

void CPropTreeItem::DrawValue(CDC*, CRect&) {}

LONG CPropTreeItem::GetHeight()
{
    return kRowHeight;
}

LPARAM CPropTreeItem::GetValue()
{
    return 0;
}

void CPropTreeItem::SetValue(LPARAM) {}
void CPropTreeItem::Reposition() {}
void CPropTreeItem::Refresh() {}
void CPropTreeItem::Commit() {}
void CPropTreeItem::Activate() {}

BOOL CPropTreeItem::IsRootLevel() const
{
    // Top-level rows are those whose parent is the tree's root; without an owner no row is
    // top-level.
    return m_pProp && m_pParent == m_pProp->GetRootItem();
}

LONG CPropTreeItem::GetTotalHeight()
{
    // Children count only when the row is expanded; an expanded row with two collapsed children
    // gives 3 × 21 = 63.
    LONG height = GetHeight();
    if (IsExpanded()) {
        for (CPropTreeItem* child = m_pChild; child; child = child->GetSibling())
            height += child->GetTotalHeight();
    }
    return height;
}

void CPropTreeItem::ActivateItem()
{
    m_bActivated = TRUE;
    // Re-arms the commit so that one commit can follow each activation.
    m_bCommitOnce = FALSE;
    Activate();
}

void CPropTreeItem::CommitChanges()
{
    m_bActivated = FALSE;
    // A repeated commit, or one made before a tree owns the item, does nothing; only ActivateItem
    // clears the flag again.
    if (m_bCommitOnce || !m_pProp)
        return;
    m_bCommitOnce = TRUE;
    Commit();
    m_pProp->SendNotify(PTN_ITEMCHANGED, this);
    m_pProp->RefreshItems(this);
}

void CPropTreeItem::PrepareValueText(CDC* dc) const
{
    dc->SelectObject(IsReadOnly() ? CPropTree::GetNormalFont() : CPropTree::GetBoldFont());
    dc->SetBkMode(TRANSPARENT);
    const bool enabled = m_pProp && m_pProp->IsWindowEnabled();
    dc->SetTextColor(::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

LONG CPropTreeItem::DrawItem(CDC* dc, const RECT& rect, LONG x, LONG y)
{
    if (!m_pProp)
        return 0;
    // Every laid-out or painted row joins the visible list, which is why LayoutItems clears that
    // list first.
    m_pProp->AddToVisibleList(this);
    m_loc = CPoint(x, y);
    const LONG height = GetHeight();
    // Converted to list-client coordinates; content y 105 with scroll 42 is drawn at 63.
    const LONG top = y - m_pProp->GetScrollOffset();
    const LONG column = m_pProp->GetColumn();
    const bool category = IsRootLevel();
    // The value area runs from 5 pixels right of the divider to the right edge and stops one pixel
    // short of the row bottom, where the dotted line goes.
    m_rc.SetRect(column + 5, top, rect.right, top + height - 1);

    if (m_pChild) {
        // Centres the box vertically: with height 21, boxTop is top + 10 − 6 = top + 4.
        const LONG boxTop = top + height / 2 - 6;
        m_rcExpand.SetRect(x + 4, boxTop, x + 12, boxTop + 8);
    } else {
        m_rcExpand.SetRectEmpty();
    }
    LONG labelLeft = x + kIndent + 2;
    if (IsCheckBox()) {
        // A 14-pixel box centred in the row ((21 − 14) / 2 = 3 from the top); the label moves 18
        // pixels right.
        m_rcCheckbox.SetRect(labelLeft, top + (height - 14) / 2, labelLeft + 14, top + (height - 14) / 2 + 14);
        labelLeft += 18;
    } else {
        m_rcCheckbox.SetRectEmpty();
    }

    if (dc) {
        const bool enabled = m_pProp->IsWindowEnabled();
        if (category)
            dc->FillSolidRect(rect.left, top, rect.right - rect.left, height, ::GetSysColor(COLOR_BTNFACE));
        if (m_pChild) {
            CRect box(m_rcExpand.left, m_rcExpand.top, m_rcExpand.left + 9, m_rcExpand.top + 9);
            dc->FillSolidRect(&box, RGB(255, 255, 255));
            CBrush frame(::GetSysColor(COLOR_BTNSHADOW));
            dc->FrameRect(&box, &frame);
            // The minus bar is always drawn, and a collapsed row adds the vertical bar to make a
            // plus.
            dc->FillSolidRect(box.left + 2, box.top + 4, 5, 1, RGB(0, 0, 0));
            if (!IsExpanded())
                dc->FillSolidRect(box.left + 4, box.top + 2, 1, 5, RGB(0, 0, 0));
        }
        if (IsCheckBox()) {
            CRect check = m_rcCheckbox;
            dc->DrawFrameControl(&check, DFC_BUTTON, DFCS_BUTTONCHECK | (IsChecked() ? DFCS_CHECKED : 0));
        }
        if (!m_sLabel.IsEmpty()) {
            dc->SelectObject(category ? CPropTree::GetBoldFont() : CPropTree::GetNormalFont());
            dc->SetBkMode(TRANSPARENT);
            const LONG right = category ? rect.right : column;
            CRect text(labelLeft, top, right, top + height);
            CRect extent = text;
            dc->DrawText(m_sLabel, &extent, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
            COLORREF colour = ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            if (IsSelected()) {
                // The highlight covers the measured label plus 2 pixels but never passes the right
                // limit.
                CRect box(labelLeft - 1, top + 2, std::min(extent.right + 2, right), top + height - 2);
                dc->FillSolidRect(&box, ::GetSysColor(COLOR_HIGHLIGHT));
                colour = enabled ? ::GetSysColor(COLOR_BTNHIGHLIGHT) : ::GetSysColor(COLOR_GRAYTEXT);
            }
            dc->SetTextColor(colour);
            dc->DrawText(m_sLabel, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
        // Dotted separator on the row's last line, one pixel in every two.
        for (LONG px = x; px < rect.right; px += 2)
            dc->SetPixel(px, top + height - 1, shadow);
        if (!category) {
            dc->FillSolidRect(column, top, 1, height, shadow);
            dc->FillSolidRect(column + 1, top, 1, height, RGB(255, 255, 255));
            CRgn clip;
            clip.CreateRectRgnIndirect(&m_rc);
            // The value is clipped to its rectangle while DrawValue runs; afterwards the clip is
            // set to the list rectangle inset by 2.
            dc->SelectClipRgn(&clip, RGN_AND);
            CRect value = m_rc;
            DrawValue(dc, value);
            CRect inside(rect);
            inside.DeflateRect(2, 2);
            CRgn restore;
            restore.CreateRectRgnIndirect(&inside);
            dc->SelectClipRgn(&restore);
        }
    }

    LONG used = height;
    if (IsExpanded()) {
        // Children of a top-level row start at its own x; deeper levels indent by kIndent.
        const LONG childX = category ? x : x + kIndent;
        for (CPropTreeItem* child = m_pChild; child; child = child->GetSibling())
            used += child->DrawItem(dc, rect, childX, y + used);
    }
    return used;
}
