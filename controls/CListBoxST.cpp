/*
 * An owner-draw list box that attaches a Record (data, pointer, image index, flags, text format)
 * to each row. The base list box's item data holds the Record's address, and m_records owns the
 * Records keyed by that address, so a row counts as having a record only when its address is found
 * there. WindowProc frees a row's record before a delete or reset reaches the base control, and
 * OnDestroy frees them all. MeasureItem and DrawItem size and paint rows, with an optional icon
 * column from the image list. A double-click on an enabled row sends the configured message to the
 * target window.
 */
#include "controls/CListBoxST.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CListBoxST, CListBox)
    ON_CONTROL_REFLECT_EX(LBN_DBLCLK, &CListBoxST::OnDblClk)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CListBoxST::CListBoxST() = default;
CListBoxST::~CListBoxST() = default;

// ---- rows and records ---------------------------------------------------------------------------

int CListBoxST::AddString(LPCSTR text, int image)
{
    const int index = CListBox::AddString(text);
    // LB_ERRSPACE means the list ran out of room.
    if (index == LB_ERR || index == LB_ERRSPACE) return index;
    // All four fields are set, so a new row starts with a fresh record carrying its image.
    SetItemRecord(index, 0, nullptr, image, 0, kMaskData | kMaskPointer | kMaskImage | kMaskFlags);
    return index;
}

CListBoxST::Record* CListBoxST::RecordOf(int index) const
{
    if (!GetSafeHwnd() || index < 0 || index >= GetCount()) return nullptr;
    // The lookup goes through the map, so item data that is not a known record, such as 0 after
    // FreeRecord, yields nullptr.
    const auto* key = reinterpret_cast<const Record*>(CListBox::GetItemData(index));
    auto found = m_records.find(key);
    return found == m_records.end() ? nullptr : found->second.get();
}

const CListBoxST::Record* CListBoxST::ItemRecord(int index) const { return RecordOf(index); }

int CListBoxST::SetItemRecord(int index, DWORD_PTR data, void* pointer, int image, DWORD flags, BYTE mask)
{
    if (!GetSafeHwnd() || index < 0 || index >= GetCount()) return -1;
    Record* record = RecordOf(index);
    // The first set on a row creates its record and stores the address as item data.
    if (!record) {
        auto owned = std::make_unique<Record>();
        record = owned.get();
        m_records.emplace(record, std::move(owned));
        CListBox::SetItemData(index, reinterpret_cast<DWORD_PTR>(record));
    }
    // The mask picks the fields to change; SetItemData passes only kMaskData, leaving image and
    // flags as they were.
    if (mask & kMaskData) record->data = data;
    if (mask & kMaskPointer) record->pointer = pointer;
    if (mask & kMaskImage) record->image = image;
    if (mask & kMaskFlags) record->flags = flags;
    return 0;
}

int CListBoxST::SetItemData(int index, DWORD_PTR data) { return SetItemRecord(index, data, nullptr, 0, 0, kMaskData); }

DWORD_PTR CListBoxST::GetItemData(int index) const
{
    const Record* record = RecordOf(index);
    // -1 for an invalid index or a row without a record.
    return record ? record->data : static_cast<DWORD_PTR>(-1);
}

BOOL CListBoxST::IsItemEnabled(int index) const
{
    const Record* record = RecordOf(index);
    // Rows without a record count as enabled.
    return !record || !(record->flags & kDisabled);
}

void CListBoxST::FreeRecord(int index)
{
    if (Record* record = RecordOf(index)) {
        // Item data is cleared before the erase so the row keeps no address of a freed record.
        CListBox::SetItemData(index, 0);
        m_records.erase(record);
    }
}

void CListBoxST::SetImageList(CImageList* images)
{
    m_images = images;
    // Sizes are zeroed first, so a null or empty image list leaves 0 by 0.
    m_iconWidth = m_iconHeight = 0;
    if (images && images->GetSafeHandle()) images->GetIconSize(&m_iconWidth, &m_iconHeight);
    if (GetSafeHwnd()) Invalidate();
}

void CListBoxST::SetRowSelect(BYTE style, BOOL repaint)
{
    // Only styles 0 to 2 exist; other values are ignored.
    if (style > 2) return;
    m_rowSelect = style;
    if (repaint && GetSafeHwnd()) Invalidate();
}

LRESULT CListBoxST::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record is freed before the base control removes the row, while the index still names
    // that row.
    if (message == LB_DELETESTRING) FreeRecord(static_cast<int>(wParam));
    if (message == LB_RESETCONTENT)
        for (int i = GetCount() - 1; i >= 0; --i) FreeRecord(i);
    return CListBox::WindowProc(message, wParam, lParam);
}

void CListBoxST::OnDestroy()
{
    for (int i = GetCount() - 1; i >= 0; --i) FreeRecord(i);
    // Also drops any records no longer attached to a row.
    m_records.clear();
    Default();
}

BOOL CListBoxST::OnDblClk()
{
    const DWORD at = ::GetMessagePos();
    // Message coordinates are cast to short so positions left of or above the primary screen stay
    // negative.
    CPoint point(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)));
    ScreenToClient(&point);
    BOOL outside = TRUE;
    const int index = static_cast<int>(ItemFromPoint(point, outside));
    // Clicks outside rows, on disabled rows or with no target are ignored; lParam carries the
    // row's data.
    if (!outside && IsItemEnabled(index) && m_target)
        ::SendMessage(m_target, m_targetMessage, m_targetWParam, static_cast<LPARAM>(GetItemData(index)));
    return FALSE;  // the parent hears the double click too
}

// ---- measuring and drawing ----------------------------------------------------------------------

CRect CListBoxST::TextRect(CDC& dc, const CString& text, const CRect& area, UINT format) const
{
    // A zero-height rectangle lets DT_CALCRECT extend the bottom to the text height at that width.
    CRect measured(area.left, area.top, area.right, area.top);
    dc.DrawText(text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | format);
    return measured;
}

void CListBoxST::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    CString text;
    GetText(static_cast<int>(measure->itemID), text);
    CRect client;
    GetClientRect(&client);
    // Room for the vertical scrollbar and the icon column is subtracted so wrapping matches
    // drawing.
    const int width = client.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - IconColumn();
    CClientDC dc(this);
    CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    const CRect measured = TextRect(dc, text, CRect(0, 0, std::max(width, 1), 0), 0);
    if (old) dc.SelectObject(old);
    int height = measured.Height();
    if (m_images) height = std::max(height, m_iconHeight);
    // 4 pixels of padding: 13-pixel text with 16-pixel icons gives 20.
    measure->itemHeight = static_cast<UINT>(height + 4);
    measure->itemWidth = static_cast<UINT>(measured.Width());
}

void CListBoxST::OnDrawText(CDC* dc, const CRect& area, COLORREF back) { dc->FillSolidRect(&area, back); }

void CListBoxST::OnDrawIconBackground(CDC* dc, const CRect& column, COLORREF back) { dc->FillSolidRect(&column, back); }

void CListBoxST::OnDrawIcon(CDC* dc, const CRect& column, const Record& record, bool disabled)
{
    if (!m_images || record.image < 0) return;
    m_images->Draw(dc, record.image, CPoint(column.left + 3, column.top + 2),
                   disabled ? ILD_TRANSPARENT | ILD_BLEND50 : ILD_TRANSPARENT);
}

void CListBoxST::DrawItem(LPDRAWITEMSTRUCT draw)
{
    const int index = static_cast<int>(draw->itemID);
    const Record* record = RecordOf(index);
    // Rows without a record are not painted.
    if (!record) return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF normalText = ::GetSysColor(COLOR_WINDOWTEXT);
    const bool disabled = (draw->itemState & ODS_DISABLED) || (record->flags & kDisabled);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const bool focused = (draw->itemState & ODS_FOCUS) != 0;

    COLORREF text = normalText;
    COLORREF back = window;
    if (disabled) {
        text = ::GetSysColor(COLOR_GRAYTEXT);
    } else if (selected) {
        // Selected text is the inverse of the window text colour, e.g. black 0x000000 becomes
        // white 0xFFFFFF.
        text = ~normalText & 0xFFFFFF;
        back = highlight;
    }

    const CRect row(draw->rcItem);
    const CRect column(row.left, row.top, row.left + IconColumn(), row.bottom);
    CRect area(column.right, row.top, row.right, row.bottom);
    CString label;
    GetText(index, label);
    CFont* old = GetFont() ? dc->SelectObject(GetFont()) : nullptr;
    CRect measured = TextRect(*dc, label, area, record->format);
    // Centres the text vertically: a 20-pixel row with 13-pixel text gives an offset of 3.
    const int offset = std::max(0, (row.Height() - measured.Height()) / 2);
    measured.OffsetRect(0, offset);

    if (m_images)
        OnDrawIconBackground(dc, column, selected && !disabled && m_rowSelect == 0 ? highlight : window);
    // Style 2 fills the whole row, 1 the area right of the icon column, 0 only the measured text.
    CRect filled = m_rowSelect == 2 ? row : m_rowSelect == 1 ? area : measured;
    // Style 0 highlights the text only; the rest of the row keeps the window colour.
    if (m_rowSelect == 0) OnDrawText(dc, area, window);
    OnDrawText(dc, filled, back);
    if (m_images) OnDrawIcon(dc, column, *record, disabled);

    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(text);
    CRect textArea(area.left, measured.top, area.right, measured.bottom);
    dc->DrawText(label, &textArea, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | record->format);
    // The focus rectangle surrounds the same area that was filled.
    if (focused && !disabled) dc->DrawFocusRect(&filled);
    if (old) dc->SelectObject(old);
}
