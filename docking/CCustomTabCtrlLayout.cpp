// The tab strip's geometry: measuring, the buttons, placing the tabs from the first visible
// one, scrolling, the label editor's place and docking in a frame. The strip is always worked
// out as a horizontal band (length along x, thickness h along y); a vertical strip is that band
// turned by 90 degrees.
#include "docking/CCustomTabCtrl.h"

#include "platform/mfc/CFrameWnd.h"

#include <algorithm>

// Returns the strip's length along the band, its thickness across it, and the side of a square
// button; with no window it returns a default Band. The button side is thickness minus 3, so a
// 20-pixel-thick strip gets 17-pixel buttons.
CCustomTabCtrl::Band CCustomTabCtrl::GetBand() const
{
    Band band;
    if (!m_hWnd)
        return band;
    CRect client;
    GetClientRect(&client);
    const bool vertical = (GetStyle() & TabStyleVertical) != 0;
    band.length = vertical ? client.Height() : client.Width();
    band.thickness = vertical ? client.Width() : client.Height();
    band.button = band.thickness - 3;
    return band;
}

// For a vertical strip, the client's bottom edge becomes the band's start, so band x counts up
// from the bottom. With a client height of 200, client point (5, 150) maps to band point (50, 5).
CPoint CCustomTabCtrl::ToBand(CPoint client) const
{
    if (!m_hWnd || !(GetStyle() & TabStyleVertical))
        return client;
    CRect r;
    GetClientRect(&r);
    return CPoint(r.Height() - client.y, client.x);
}

// Turns a band rectangle back into client coordinates for a vertical strip. Empty rectangles pass
// through unchanged, so hidden buttons stay empty. With height 200, band rectangle (10, 0, 27, 20)
// becomes client rectangle (0, 173, 20, 190).
CRect CCustomTabCtrl::ToClient(const CRect& band) const
{
    if (!m_hWnd || !(GetStyle() & TabStyleVertical) || band.IsRectEmpty())
        return band;
    CRect r;
    GetClientRect(&r);
    return CRect(band.top, r.Height() - band.right, band.bottom, r.Height() - band.left);
}

// Every tab's rectangles from position 0, with the bold font's label widths (measured once
// per label and font).
void CCustomTabCtrl::Measure()
{
    const Band band = GetBand();
    const int h = band.thickness;
    const DWORD style = m_hWnd ? GetStyle() : 0;
    bool needDc = false;
    // A device context is created only when at least one label still has no measured width.
    for (const auto& item : m_items)
        needDc |= item->m_labelWidth < 0;
    if (needDc) {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, m_fontBold.m_hObject);
        for (auto& item : m_items) {
            if (item->m_labelWidth >= 0)
                continue;
            CRect r(0, 0, 0, 0);
            if (!item->m_label.IsEmpty())
                ::DrawText(dc, item->m_label.GetString(), item->m_label.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE);
            // An empty label, or a failed measurement, gives width 0, never -1, so the label is
            // not measured again.
            item->m_labelWidth = std::max<int>(0, r.Width());
        }
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    // The widest label is used by every tab when TabStyleFixedWidth is set.
    int widest = 0;
    for (const auto& item : m_items)
        widest = std::max(widest, item->m_labelWidth);
    const bool top = (style & TabStyleTop) != 0;
    // A strip above the content spans rows 0 to h-2; otherwise it spans rows 1 to h-1, leaving the
    // outer row free.
    const int t = top ? 0 : 1;
    const int b = top ? h - 2 : h - 1;
    int x = 0;
    for (auto& item : m_items) {
        const int w = (style & TabStyleFixedWidth) ? widest : item->m_labelWidth;
        // A tab is label width + 4 plus a full thickness for its two slants, and its label starts
        // h/2 in. Each following tab starts h/2 before this one ends, so neighbours overlap. With
        // h = 20 and w = 40, the tab is 0..64, the label is 10..54, and the next tab starts at 54.
        item->m_rectTab.SetRect(x, t, x + h + w + 4, b);
        item->m_rectLabel.SetRect(x + h / 2, t, x + h / 2 + w + 4, b);
        x += item->m_rectTab.Width() - h / 2;
    }
    // m_totalLength is the right edge of the last tab with the tabs laid out from 0. UpdateButtons
    // and LastRightFrom compare it against the band.
    m_totalLength = m_items.empty() ? 0 : m_items.back()->m_rectTab.right;
}

void CCustomTabCtrl::UpdateButtons(const Band& band)
{
    const DWORD style = m_hWnd ? GetStyle() : 0;
    // Only a hidden button is switched on, so a button already pressed or highlighted keeps its
    // state.
    auto show = [this](TabButton button) {
        if (m_buttons[button] == ButtonHidden)
            m_buttons[button] = ButtonNormal;
    };
    if (style & TabStyleCloseButton)
        show(TabButtonClose);
    else
        m_buttons[TabButtonClose] = ButtonHidden;
    // When the close button shows, it takes one button side plus 3 pixels out of the room left for
    // the tabs.
    const int closeArea = m_buttons[TabButtonClose] != ButtonHidden ? band.button + 3 : 0;
    // With auto-hide, the scroll buttons vanish when there is at most one tab or every tab fits
    // beside the close button. Since nothing can scroll then, the first visible tab goes back to
    // 0.
    if ((style & TabStyleAutoHideButtons) && (GetItemCount() < 2 || m_totalLength <= band.length - closeArea)) {
        m_buttons[TabButtonPrev] = m_buttons[TabButtonNext] = ButtonHidden;
        m_buttons[TabButtonFirst] = m_buttons[TabButtonLast] = ButtonHidden;
        m_firstVisible = 0;
        return;
    }
    show(TabButtonPrev);
    show(TabButtonNext);
    if (style & TabStyleFourButtons) {
        show(TabButtonFirst);
        show(TabButtonLast);
    } else {
        m_buttons[TabButtonFirst] = m_buttons[TabButtonLast] = ButtonHidden;
    }
}

int CCustomTabCtrl::ButtonAreaLength(const Band& band) const
{
    // Every shown button counts here, the close button included.
    const int shown = static_cast<int>(std::count_if(m_buttons.begin(), m_buttons.end(),
                                                     [](ButtonState s) { return s != ButtonHidden; }));
    // Two shown buttons with a side of 17 give 2 * 17 + 3 = 37 pixels; no shown buttons give 0.
    return shown > 0 ? shown * band.button + 3 : 0;
}

int CCustomTabCtrl::TabsStart(const Band& band) const
{
    // With the buttons at the far end, the tabs start at the band's origin; otherwise they start
    // right after the button area.
    return (m_hWnd && (GetStyle() & TabStyleButtonsFarEnd)) ? 0 : ButtonAreaLength(band);
}

int CCustomTabCtrl::UsableEnd(const Band& band) const
{
    // The tabs may run up to the band's end unless the buttons sit there.
    return (m_hWnd && (GetStyle() & TabStyleButtonsFarEnd)) ? band.length - ButtonAreaLength(band) : band.length;
}

// The last tab's right edge once tab `first` starts where the tabs start.
int CCustomTabCtrl::LastRightFrom(int first, const Band& band) const
{
    if (m_items.empty())
        return 0;
    // `first` must be a valid index when the list is not empty. With a total of 300, tab `first`
    // at 120, and tabs starting at 37, the last edge lands at 217.
    return m_totalLength - m_items[static_cast<std::size_t>(first)]->m_rectTab.left + TabsStart(band);
}

// A button's rectangle in band coordinates (the whole thickness): at the start of the band, or
// at its far end with the close button outermost and the scroll buttons in their usual order.
CRect CCustomTabCtrl::BandButtonRect(TabButton button, const Band& band) const
{
    // A hidden button has an empty rectangle, which ToClient passes through unchanged.
    if (m_buttons[button] == ButtonHidden)
        return CRect(0, 0, 0, 0);
    const int h = band.thickness;
    const int b = band.button;
    const bool farEnd = m_hWnd && (GetStyle() & TabStyleButtonsFarEnd);
    if (button == TabButtonClose)
        return farEnd ? CRect(band.length - b - 1, 0, band.length, h) : CRect(0, 0, h - 2, h);
    // c is the room the close button takes before the scroll buttons.
    const int c = m_buttons[TabButtonClose] != ButtonHidden ? b : 0;
    const bool four = m_buttons[TabButtonFirst] != ButtonHidden;
    int left = 0;
    int right = 0;
    switch (button) {
    case TabButtonFirst: left = c; right = c + b + 1; break;
    case TabButtonPrev:
        left = four ? c + b + 1 : c;
        right = four ? c + 2 * b + 1 : c + b + 1;
        break;
    case TabButtonNext:
        left = four ? c + 2 * b + 1 : c + b + 1;
        right = four ? c + 3 * b + 2 : c + 2 * b + 3;
        break;
    default: left = c + 3 * b + 2; right = c + 4 * b + 3; break;
    }
    // At the far end, the scroll block is moved so that it ends c short of the band's end, leaving
    // room for the close button. With band length 300, b = 17, c = 17 and two buttons, the shift
    // is 229: Prev spans 246..264 and Next spans 264..283.
    if (farEnd) {
        const int block = four ? 4 * b + 3 : 2 * b + 3;
        const int shift = band.length - c - block - c;
        left += shift;
        right += shift;
    }
    return CRect(left, 0, right, h);
}

CRect CCustomTabCtrl::GetButtonRect(TabButton button) const
{
    return ToClient(BandButtonRect(button, GetBand()));
}

void CCustomTabCtrl::BuildCorners(CCustomTabCtrlItem& item, int h) const
{
    (void)h;
    auto& p = item.m_corners;
    const bool top = m_hWnd && (GetStyle() & TabStyleTop);
    const LONG l = item.m_rectTab.left;
    const LONG r = item.m_rectTab.right;
    const LONG t = item.m_rectTab.top;
    const LONG b = item.m_rectTab.bottom;
    const LONG hh = b - t;
    // With the strip above the content the wide side lies at the bottom, one pixel over the
    // rectangle; below the content it lies at the top edge itself.
    const LONG wide = top ? b + 1 : t;
    const LONG narrow = top ? t : b;
    const LONG middle = top ? hh / 2 : b - hh / 2;
    // A whole tab is a trapezoid that slants in from the wide edge to the narrow one through the
    // middle row. An under-next tab pulls its last point in by hh/2, so its right corner ends
    // under the following tab. The sliver shapes repeat their last point so that six points are
    // always given to the region and line calls.
    switch (item.m_shape) {
    case TabShapeWhole:
    case TabShapeUnderNext:
        // For a top strip with l = 0, r = 64, t = 0 and b = 18, the points are (0,19), (4,9),
        // (9,0), (55,0), (60,9) and (64,19).
        p = {POINT{l, wide}, POINT{l + hh / 4, middle}, POINT{l + hh / 2, narrow}, POINT{r - hh / 2, narrow},
             POINT{r - hh / 4, middle}, POINT{item.m_shape == TabShapeWhole ? r : r - hh / 2, wide}};
        break;
    case TabShapeSelectedSliver: {
        const POINT last{l + hh / 2, wide};
        p = {POINT{l, wide}, POINT{l, narrow}, last, last, last, last};
        break;
    }
    case TabShapeSliver: {
        const POINT last{l, narrow};
        p = {POINT{l, wide}, POINT{l + hh / 4, middle}, last, last, last, last};
        break;
    }
    // A hidden tab gets six zero points, which make an empty region that no point falls in.
    default: p = {}; break;
    }
}

bool CCustomTabCtrl::HitItem(const CCustomTabCtrlItem& item, CPoint bandPoint) const
{
    // The bounds grow by one pixel up and down because the wide edge can lie one pixel outside the
    // tab rectangle. That cheap test runs before the polygon region is built.
    CRect bounds = item.m_rectTab;
    bounds.InflateRect(0, 1);
    if (!bounds.PtInRect(bandPoint))
        return false;
    HRGN region = ::CreatePolygonRgn(item.m_corners.data(), static_cast<int>(item.m_corners.size()), WINDING);
    const bool inside = region && ::PtInRegion(region, bandPoint.x, bandPoint.y);
    if (region)
        ::DeleteObject(region);
    return inside;
}

// Place shifts the rectangles Measure produced from position 0, so Measure must run before each
// call. Calling Place twice without it would shift the tabs twice.
void CCustomTabCtrl::Place(const Band& band)
{
    const int count = GetItemCount();
    if (count == 0)
        return;
    const int h = band.thickness;
    const int f = m_firstVisible;
    const int start = TabsStart(band);
    // If tab f sits at 120 in measured coordinates and the tabs start at 37, every tab from f
    // onward moves by -83.
    const int shift = start - m_items[static_cast<std::size_t>(f)]->m_rectTab.left;
    const bool farEnd = m_hWnd && (GetStyle() & TabStyleButtonsFarEnd);
    for (int i = 0; i < count; ++i) {
        CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(i)];
        // Tabs more than one before the first visible one are neither drawn nor hit.
        if (i < f - 1) {
            item.m_shape = TabShapeHidden;
            item.m_rectLabel.SetRectEmpty();
        } else if (i == f - 1) {
            item.m_rectTab.SetRect(0, 1, h / 2, h - 1);
            item.m_rectTab.OffsetRect(farEnd ? 0 : start, 0);
            item.m_rectLabel.SetRectEmpty();
            item.m_shape = i == m_selected ? TabShapeSelectedSliver : TabShapeSliver;
        } else {
            item.m_rectTab.OffsetRect(shift, 0);
            item.m_rectLabel.OffsetRect(shift, 0);
            // The selected tab and the last tab are drawn whole; every other visible tab has its
            // right corner under its neighbour.
            item.m_shape = (i == m_selected || i == count - 1) ? TabShapeWhole : TabShapeUnderNext;
        }
        BuildCorners(item, h);
    }
}

void CCustomTabCtrl::Layout(TabLayoutOp op, int item)
{
    const Band band = GetBand();
    // The order matters: UpdateButtons needs m_totalLength from Measure, and Place needs both.
    Measure();
    UpdateButtons(band);
    const int count = GetItemCount();
    // This keeps the first visible index valid after tabs were removed.
    m_firstVisible = std::clamp(m_firstVisible, 0, std::max(count - 1, 0));
    if (count == 0) {
        m_firstVisible = 0;
        if (m_hWnd)
            SyncTools();
        return;
    }
    const int usableEnd = UsableEnd(band);
    // If the tabs from the first visible one already run past the usable end, nothing changes.
    // Otherwise the first visible index steps back while the last tab still fits, so no space is
    // wasted after the last tab.
    auto refit = [&] {
        if (LastRightFrom(m_firstVisible, band) > usableEnd)
            return;
        while (m_firstVisible > 0) {
            --m_firstVisible;
            if (LastRightFrom(m_firstVisible, band) > usableEnd) {
                ++m_firstVisible;
                break;
            }
        }
    };
    switch (op) {
    case TabLayoutPrev:
        if (m_firstVisible > 0)
            --m_firstVisible;
        break;
    case TabLayoutNext:
        // Scrolling forward happens only while the last tab still runs past the usable end.
        if (LastRightFrom(m_firstVisible, band) > usableEnd && m_firstVisible < count - 1)
            ++m_firstVisible;
        break;
    case TabLayoutShowItem: {
        if (item < 0 || item >= count)
            break;
        // Asking for the sliver tab scrolls back by exactly one.
        if (item == m_firstVisible - 1) {
            --m_firstVisible;
            break;
        }
        const int start = TabsStart(band);
        const bool whole = item == m_selected || item == count - 1;
        const auto& tab = *m_items[static_cast<std::size_t>(item)];
        // Only a tab that is drawn whole pulls the strip forward. The strip advances until the
        // tab's right edge fits, or until its left edge reaches the tabs' start, which stops a tab
        // wider than the room from scrolling the strip past itself.
        while (m_firstVisible < item && whole) {
            const int offset = start - m_items[static_cast<std::size_t>(m_firstVisible)]->m_rectTab.left;
            if (tab.m_rectTab.right + offset <= usableEnd || tab.m_rectTab.left + offset <= start)
                break;
            ++m_firstVisible;
        }
        break;
    }
    case TabLayoutRefit: refit(); break;
    case TabLayoutFirst: m_firstVisible = 0; break;
    case TabLayoutLast:
        m_firstVisible = count - 1;
        // Going to the last tab sets it first, then the refit pulls back as many tabs as still
        // fit.
        refit();
        break;
    default: break;
    }
    Place(band);
    // The editor is placed only for TabLayoutEditor, after Place has set the rectangles it reads.
    if (op == TabLayoutEditor)
        PlaceEditor(band);
    if (m_hWnd && !m_toolIds.empty())
        SyncTools();
}

void CCustomTabCtrl::PlaceEditor(const Band& band)
{
    if (!IsEditing() || !ValidIndex(m_selected))
        return;
    const CCustomTabCtrlItem& tab = *m_items[static_cast<std::size_t>(m_selected)];
    CRect measured(0, 0, 0, 0);
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, m_fontBold.m_hObject);
        CString sample = tab.m_label;
        // One extra character is measured so there is room for the next typed character.
        sample += "X";
        ::DrawText(dc, sample.GetString(), sample.GetLength(), &measured, DT_CALCRECT | DT_SINGLELINE);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    // The editor is as wide as the measured text, centred in the label when the label is wider,
    // then moved 2 pixels right.
    auto editorRect = [&] {
        CRect r = m_items[static_cast<std::size_t>(m_selected)]->m_rectLabel;
        if (r.Width() > measured.Width()) {
            const int spare = r.Width() - measured.Width();
            r.left += spare / 2;
            r.right = r.left + measured.Width();
        }
        r.OffsetRect(2, 0);
        return r;
    };
    CRect r = editorRect();
    const int usableEnd = UsableEnd(band);
    // The tabs scroll until the editor fits, or until the selected tab is the first visible one.
    // Measure runs again before each Place because Place only shifts rectangles.
    while (r.right > usableEnd && m_firstVisible < m_selected) {
        ++m_firstVisible;
        Measure();
        Place(band);
        r = editorRect();
    }
    m_editor.MoveWindow(r);
}

// Answers the frame's layout request: the strip keeps its current thickness and docks to one side
// of the space left. That space then shrinks by the same amount, so later bars and the view are
// placed around the strip. A vertical strip docks left when TabStyleTop is set and right
// otherwise; a horizontal one docks top or bottom.
LRESULT CCustomTabCtrl::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // A null parameter leaves the layout untouched.
    if (!layout)
        return 0;
    CRect window;
    GetWindowRect(&window);
    const DWORD style = GetStyle();
    RECT& space = layout->rect;
    CRect placed;
    if (style & TabStyleVertical) {
        const int width = window.Width();
        if (style & TabStyleTop) {
            placed.SetRect(space.left, space.top, space.left + width, space.bottom);
            space.left += width;
        } else {
            placed.SetRect(space.right - width, space.top, space.right, space.bottom);
            space.right -= width;
        }
    } else {
        const int height = window.Height();
        if (style & TabStyleTop) {
            placed.SetRect(space.left, space.top, space.right, space.top + height);
            space.top += height;
        } else {
            placed.SetRect(space.left, space.bottom - height, space.right, space.bottom);
            space.bottom -= height;
        }
    }
    MoveWindow(placed);
    return 0;
}
