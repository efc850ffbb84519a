/*
 * Lays out and paints one group of a card list and hit-tests its header. The list calls Measure
 * for the group's height, then Place to lay out the header parts and item rectangles, then Draw,
 * which paints at that placement; PartAt reads the rectangles Place left behind. The mode is read
 * through m_listMode on every call (4 when it is null), but the stored rectangles change only at
 * the next Place.
 */
#include "sidebars/CDirectUIGroup.h"

#include "sidebars/CardLook.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>


namespace {

// Indexed by m_priority in DrawCardHeader after a clamp to 0..3, so exactly four entries are
// needed.
const char* const kPriority[] = {"N  ", "L  ", "M  ", "H  "};

} // namespace

// The item takes this group's id, and the group's height must be measured again.
void CDirectUIGroup::AddItem(std::unique_ptr<CDirectUIItem> item)
{
    item->m_groupId = m_id;
    m_items.push_back(std::move(item));
    m_needsMeasuring = 1;
}

int CDirectUIGroup::IndexOf(const CDirectUIItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

CDirectUIItem* CDirectUIGroup::ItemAt(int index) const
{
    return index >= 0 && index < ItemCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// An item that is not in this group yields null and leaves the group unflagged; a taken item keeps
// the m_groupId it had here.
std::unique_ptr<CDirectUIItem> CDirectUIGroup::TakeItem(const CDirectUIItem* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    std::unique_ptr<CDirectUIItem> taken = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    m_needsMeasuring = 1;
    return taken;
}

int CDirectUIGroup::HeaderHeight() const
{
    // With a 22-pixel caption, an editable group in mode 3 gets 26 and any other group gets 22.
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    return Mode() == 3 && m_editable ? caption + 4 : caption;
}

int CDirectUIGroup::Measure(CDC& dc, int width)
{
    int height = HeaderHeight();
    if (!m_collapsed)
        for (auto& item : m_items)
            height += item->GetHeight(dc, Mode(), width);
    m_height = height;
    m_needsMeasuring = 0;
    return height;
}

// Every part is emptied first, so a part this layout skips keeps no old hit area for PartAt.
// Example: a header 300 wide at x 0, no buttons, mode 3, editable and current, gives a toggle of
// 0..40, a percent of 260..294, a slider of 182..256 only 14 high, and a title of 62..178; when
// not current, the title runs to 256.
void CDirectUIGroup::LayoutHeader(const CRect& header)
{
    const int h = header.Height();
    m_rectToggle.SetRectEmpty();
    m_rectOpen.SetRectEmpty();
    m_rectDelete.SetRectEmpty();
    m_rectSlider.SetRectEmpty();
    m_rect4.SetRectEmpty();
    int right = header.right;
    // Delete and open take two header-height squares at the right, with delete outermost; h 20 on
    // a right edge of 300 gives delete 280..300 and open 260..280.
    if (m_headerButtons) {
        m_rectDelete = CRect(right - h, header.top, right, header.bottom);
        m_rectOpen = CRect(right - 2 * h, header.top, right - h, header.bottom);
        right -= 2 * h;
    }
    int left = header.left;
    if (!m_headerButtons) {
        m_rectToggle = CRect(left, header.top, left + (m_editable ? 40 : 20), header.bottom);
        left = m_rectToggle.right;
    }
    if (Mode() == 3 && m_editable) {
        // Priority letter, title, then the slider and the percent at the right.
        const int percentLeft = right - 40;
        m_rectSlider = CRect(percentLeft - 78, header.top, percentLeft - 4, header.top + 14);
        m_rect4 = CRect(percentLeft, header.top, right - 6, header.bottom);
        left += 22;  // the priority letter
        // The slider is always laid out, but the title only gives way to it in the current group;
        // elsewhere the title runs up to the percent.
        right = (m_current ? m_rectSlider.left : percentLeft) - 4;
    }
    m_rectTitle = CRect(left, header.top, std::max(left, right), header.bottom);
}

void CDirectUIGroup::Place(CDC& dc, const CRect& rect, bool current)
{
    m_current = current ? 1 : 0;
    m_rect = rect;
    LayoutHeader(CRect(rect.left, rect.top, rect.right, rect.top + HeaderHeight()));
    int y = rect.top + HeaderHeight();
    for (auto& item : m_items) {
        // Items of a collapsed group get an empty rectangle, so hit tests on them fail.
        if (m_collapsed) {
            item->m_rect.SetRectEmpty();
            continue;
        }
        const int h = item->GetHeight(dc, Mode(), rect.Width());
        item->m_rect = CRect(rect.left, y, rect.right, y + h);
        y += h;
    }
}

void CDirectUIGroup::Draw(CDC& dc)
{
    const CRect header(m_rect.left, m_rect.top, m_rect.right, m_rect.top + HeaderHeight());
    // The card header frames and fills the whole of m_rect, so it must be drawn before the items
    // or it would cover them.
    if (Mode() == 2)
        DrawPaletteHeader(dc, header);
    else
        DrawCardHeader(dc, header);
    if (m_headerButtons)
        DrawHeaderButtons(dc);
    if (m_collapsed)
        return;
    for (auto& item : m_items) {
        const CRect itemRect = item->m_rect;
        item->Draw(dc, itemRect, Mode());
    }
}

void CDirectUIGroup::DrawPaletteHeader(CDC& dc, const CRect& header)
{
    dc.FillSolidRect(&header, ::GetSysColor(COLOR_WINDOW));
    const COLORREF line = ::GetSysColor(COLOR_BTNFACE);
    dc.FillSolidRect(header.left, header.top, header.Width(), 1, line);
    dc.FillSolidRect(header.left, header.bottom - 1, header.Width(), 1, line);
    CRect title = m_rectTitle;
    title.left = header.left + 4;
    cardlook::DrawText(dc, m_title, title, cardlook::CardFont(), ::GetSysColor(COLOR_WINDOWTEXT),
         DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CDirectUIGroup::DrawCardHeader(CDC& dc, const CRect& header)
{
    const COLORREF fill = m_kind == 1 ? 0xFFDEBC : m_kind == 2 ? 0xC5E9FC : ::GetSysColor(COLOR_BTNFACE);
    CPen pen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
    CBrush brush(fill);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(&m_rect);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
    if (m_editable) {
        CRect bar = header;
        bar.DeflateRect(1, 1, 1, 0);
        dc.FillSolidRect(&bar, m_current ? 0xFFDEBC : 0xFAF0E1);
        CString count;
        // The count is one less than the item count and never below zero, so four items show 3.
        const int lines = std::max(0, ItemCount() - 1);
        // The number is wrapped in one pair of characters while collapsed and in another while
        // open.
        count.Format("%c%d%c", m_collapsed ? 0x5B : 0x2D, lines, m_collapsed ? 0x5D : 0x2D);
        cardlook::DrawText(dc, count, m_rectToggle, cardlook::CardFont(), text, line | DT_CENTER);
        CRect letter(m_rectToggle.right, header.top, m_rectToggle.right + 22, header.bottom);
        // Drawn in the 22-pixel gap that LayoutHeader leaves after the toggle; the clamp keeps any
        // m_priority inside the table.
        cardlook::DrawText(dc, CString(kPriority[std::clamp(m_priority, 0, 3)]), letter, cardlook::CardFont(), 0x0000C0, line);
        cardlook::DrawText(dc, m_title, m_rectTitle, m_percent == 100 ? cardlook::DoneFont() : cardlook::CardFont(), text, line);
        CString percent;
        percent.Format("%d%%", m_percent);
        cardlook::DrawText(dc, percent, m_rect4, cardlook::CardFont(), text, line | DT_RIGHT);
        return;
    }
    if (!m_headerButtons)
        cardlook::DrawText(dc, CString(m_collapsed ? "+" : "-"), m_rectToggle, cardlook::CardFont(), text, line | DT_CENTER);
    CRect title = m_rectTitle;
    if (m_headerButtons)
        title.left += 8;
    cardlook::DrawText(dc, m_title, title, cardlook::CardFont(), text, line);
}

void CDirectUIGroup::DrawHeaderButtons(CDC& dc)
{
    const COLORREF ink = ::GetSysColor(COLOR_WINDOWTEXT);
    CPen pen(PS_SOLID, 1, ink);
    CPen* old = dc.SelectObject(&pen);
    const CPoint d = m_rectDelete.CenterPoint();
    dc.MoveTo(d.x - 4, d.y - 4);
    dc.LineTo(d.x + 4, d.y + 4);
    dc.MoveTo(d.x + 4, d.y - 4);
    dc.LineTo(d.x - 4, d.y + 4);
    const CPoint o = m_rectOpen.CenterPoint();
    dc.MoveTo(o.x - 4, o.y);
    dc.LineTo(o.x + 4, o.y);
    dc.MoveTo(o.x + 1, o.y - 3);
    dc.LineTo(o.x + 4, o.y);
    dc.LineTo(o.x + 0, o.y + 4);
    dc.SelectObject(old);
    // Only when bit 1 of m_hover is set does the button under the last mouse point get a raised
    // edge; a point elsewhere raises nothing.
    if (!(m_hover & 1))
        return;
    const Part part = PartAt(m_lastPoint);
    const CRect* raised = part == kPartDelete ? &m_rectDelete : part == kPartOpen ? &m_rectOpen : nullptr;
    if (raised)
        dc.Draw3dRect(raised, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
}

CDirectUIGroup::Part CDirectUIGroup::PartAt(CPoint point) const
{
    // Checked in this order. The toggle and the two buttons are never laid out together, and
    // m_rect4 is non-empty only for an editable group in mode 3, so a point on the title or the
    // slider gives kPartNone.
    if (m_rectToggle.PtInRect(point))
        return kPartToggle;
    if (m_headerButtons && m_rectDelete.PtInRect(point))
        return kPartDelete;
    if (m_headerButtons && m_rectOpen.PtInRect(point))
        return kPartOpen;
    if (m_rect4.PtInRect(point))
        return kPart4;
    return kPartNone;
}
