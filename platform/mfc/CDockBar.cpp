/*
 * Arranges control bars in rows, either docked along a frame edge or inside a small floating
 * window. A CDockBar keeps its bars as rows of slots, each with a preferred offset along the row.
 * Rows asks every visible bar for its size, DockRows turns the sizes and offsets into rectangles,
 * and LayoutBars moves the bar windows there; CalcFixedLayout reports the total size, and
 * OnSizeParent does both during the frame's layout. CMiniDockFrameWnd holds one such dock bar
 * below a caption it paints itself, sizes itself to that bar in RecalcLayout, and turns caption
 * clicks into a close-box press, a drag through BarDrag or docking on a double click.
 */
#include "platform/mfc/CDockBar.h"

#include "platform/controls/ClassicLook.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/BarDrag.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNAMIC(CMiniDockFrameWnd, CWnd)

// ---------------------------------------------------------------------------------------------
// Row arithmetic

std::vector<std::vector<RECT>> DockRows(const std::vector<std::vector<SIZE>>& sizes,
                                        const std::vector<std::vector<int>>& preferred, bool horizontal,
                                        int length, int& thickness)
{
    std::vector<std::vector<RECT>> out;
    thickness = 0;
    // `preferred` must have the same rows and counts as `sizes`. Each row's rectangles are stacked
    // after the rows before it, at offset `thickness`.
    for (size_t r = 0; r < sizes.size(); ++r) {
        const auto& row = sizes[r];
        // A row is as thick as its thickest bar, measured across the row (height when horizontal).
        int across = 0;
        for (const SIZE& s : row)
            across = std::max(across, static_cast<int>(horizontal ? s.cy : s.cx));
        // Along the row: each at its preferred offset or after the one before; then, from the
        // end, pulled back so that the last ones stay inside.
        std::vector<int> at(row.size());
        int cursor = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            at[i] = std::max(cursor, preferred[r][i]);
            cursor = at[i] + static_cast<int>(horizontal ? row[i].cx : row[i].cy);
        }
        // Example: with length 100 and two bars 40 long at preferred offsets 0 and 70, the forward
        // pass puts them at 0 and 70. The backward pass moves the second to 100 - 40 = 60 and
        // keeps the first at 0, since 60 - 40 = 20 still leaves it room. No offset goes below 0.
        int limit = length;
        for (size_t i = row.size(); i-- > 0;) {
            const int size = static_cast<int>(horizontal ? row[i].cx : row[i].cy);
            at[i] = std::max(0, std::min(at[i], limit - size));
            limit = at[i];
        }
        std::vector<RECT> rects;
        for (size_t i = 0; i < row.size(); ++i) {
            const int size = static_cast<int>(horizontal ? row[i].cx : row[i].cy);
            rects.push_back(horizontal ? RECT{at[i], thickness, at[i] + size, thickness + across}
                                       : RECT{thickness, at[i], thickness + across, at[i] + size});
        }
        out.push_back(std::move(rects));
        thickness += across;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Dock bar

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, &CDockBar::OnSizeParent)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateBar(style | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, parent, id);
}

// Index into m_rows of the row holding `bar`, or -1; hidden bars are found too.
int CDockBar::RowOf(const CControlBar* bar) const
{
    for (size_t r = 0; r < m_rows.size(); ++r)
        for (const DockSlot& slot : m_rows[r])
            if (slot.bar == bar)
                return static_cast<int>(r);
    return -1;
}

int CDockBar::GetDockedCount() const
{
    int n = 0;
    for (const auto& row : m_rows)
        n += static_cast<int>(row.size());
    return n;
}

int CDockBar::GetDockedVisibleCount() const
{
    int n = 0;
    for (const auto& row : m_rows)
        for (const DockSlot& slot : row)
            n += slot.bar->IsVisible() ? 1 : 0;
    return n;
}

std::vector<CControlBar*> CDockBar::RowBars(const CControlBar* bar) const
{
    std::vector<CControlBar*> bars;
    const int row = RowOf(bar);
    if (row < 0)
        return bars;
    for (const DockSlot& slot : m_rows[static_cast<size_t>(row)])
        bars.push_back(slot.bar);
    return bars;
}

// The bar and those after it become a new row just below, with their preferred offsets reset to 0
// so they pack from the start.
void CDockBar::BreakRowBefore(const CControlBar* bar)
{
    const int row = RowOf(bar);
    if (row < 0)
        return;
    auto& slots = m_rows[static_cast<size_t>(row)];
    auto at = std::find_if(slots.begin(), slots.end(), [&](const DockSlot& s) { return s.bar == bar; });
    if (at == slots.begin())
        return;  // already the first of its row
    std::vector<DockSlot> moved(at, slots.end());
    slots.erase(at, slots.end());
    for (DockSlot& slot : moved)
        slot.preferred = 0;
    m_rows.insert(m_rows.begin() + row + 1, std::move(moved));
}

void CDockBar::RemoveControlBar(CControlBar* bar)
{
    // The bar is dropped from every row it appears in, and then any row left empty is dropped.
    for (auto& row : m_rows)
        row.erase(std::remove_if(row.begin(), row.end(), [&](const DockSlot& s) { return s.bar == bar; }), row.end());
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return row.empty(); }), m_rows.end());
    // Cleared only if it points here, so a bar already moved to another dock bar keeps that link.
    if (bar->m_pDockBar == this)
        bar->m_pDockBar = nullptr;
}

void CDockBar::DockControlBar(CControlBar* bar, const RECT* screenRect)
{
    // Taken out of its previous dock bar first, which may be this one, so re-docking here does not
    // leave a second slot.
    if (bar->m_pDockBar)
        bar->m_pDockBar->RemoveControlBar(bar);
    // Without a rectangle, or before this dock bar has a window, the slot gets offset 0 and goes
    // into a new last row.
    DockSlot slot{bar, 0};
    int row = -1;
    if (screenRect && m_hWnd) {
        RECT r = *screenRect;
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
        const bool h = Horizontal();
        // The preferred offset is the rectangle's leading edge along the row, in client
        // coordinates and clamped to 0.
        slot.preferred = std::max(0, static_cast<int>(h ? r.left : r.top));
        // The row under the rectangle's leading edge; before the first or after the last
        // row makes a new one.
        const int across = h ? r.top + 4 : r.left + 4;
        std::vector<std::vector<SIZE>> sizes;
        std::vector<std::vector<int>> preferred;
        std::vector<std::vector<CControlBar*>> bars;
        // The hit test walks the rows as laid out, so hidden bars add no thickness.
        Rows(sizes, preferred, bars);
        int edge = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            int thick = 0;
            for (const SIZE& s : sizes[i])
                thick = std::max(thick, static_cast<int>(h ? s.cy : s.cx));
            if (across >= edge && across < edge + thick) {
                row = static_cast<int>(i);
                break;
            }
            edge += thick;
        }
        // A point above the first row makes a new first row; below the last row, `row` stays -1,
        // which appends a new last row.
        if (row < 0 && across < 0)
            row = -2;  // a new first row
    }
    if (row >= 0 && row < static_cast<int>(m_rows.size())) {
        auto& target = m_rows[static_cast<size_t>(row)];
        // Slots stay sorted by preferred offset: the new one goes before the first with a larger
        // offset, so on a tie it goes after the existing ones.
        auto it = std::find_if(target.begin(), target.end(), [&](const DockSlot& s) { return s.preferred > slot.preferred; });
        target.insert(it, slot);
    } else if (row == -2) {
        m_rows.insert(m_rows.begin(), std::vector<DockSlot>{slot});
    } else {
        m_rows.push_back({slot});
    }
    bar->m_pDockBar = this;
    DWORD style = bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING);
    // A floating dock bar marks its bars floating and top-aligned; a docked one gives them its own
    // alignment bits.
    style |= m_floating ? (CBRS_FLOATING | CBRS_ALIGN_TOP) : (m_dwStyle & CBRS_ALIGN_ANY);
    bar->SetBarStyle(style);
    if (::GetParent(bar->m_hWnd) != m_hWnd)
        ::SetParent(bar->m_hWnd, m_hWnd);
}

void CDockBar::Rows(std::vector<std::vector<SIZE>>& sizes, std::vector<std::vector<int>>& preferred,
                    std::vector<std::vector<CControlBar*>>& bars) const
{
    const bool h = Horizontal();
    // Floating bars are asked for the horizontal layout at their most recently used width; docked
    // ones for the layout of the dock's orientation.
    const DWORD mode = m_floating ? (LM_HORZ | LM_MRUWIDTH) : (h ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK);
    // A bar asked for its size may rearrange the rows (a row break): walk a copy.
    const auto rows = m_rows;
    for (const auto& row : rows) {
        std::vector<SIZE> s;
        std::vector<int> p;
        std::vector<CControlBar*> b;
        for (const DockSlot& slot : row) {
            if (!slot.bar->IsVisible())
                continue;
            const CSize size = slot.bar->CalcDynamicLayout(-1, mode);
            s.push_back(SIZE{size.cx, size.cy});
            p.push_back(slot.preferred);
            b.push_back(slot.bar);
        }
        // Rows with no visible bar are left out, so the three outputs stay in step and hold only
        // rows that take up space.
        if (!b.empty()) {
            sizes.push_back(std::move(s));
            preferred.push_back(std::move(p));
            bars.push_back(std::move(b));
        }
    }
}

CSize CDockBar::CalcFixedLayout(BOOL, BOOL)
{
    std::vector<std::vector<SIZE>> sizes;
    std::vector<std::vector<int>> preferred;
    std::vector<std::vector<CControlBar*>> bars;
    Rows(sizes, preferred, bars);
    int thickness = 0;
    int longest = 0;
    const bool h = Horizontal();
    // A length of 2^20 is long enough that the backward pass never pulls a bar back, so the result
    // is the natural extent: the far edge of the furthest bar along, and the summed row thickness
    // across.
    const auto rects = DockRows(sizes, preferred, h, 1 << 20, thickness);
    for (const auto& row : rects)
        for (const RECT& r : row)
            longest = std::max(longest, static_cast<int>(h ? r.right : r.bottom));
    return h ? CSize(longest, thickness) : CSize(thickness, longest);
}

void CDockBar::LayoutBars(int length)
{
    m_layoutLength = length;
    std::vector<std::vector<SIZE>> sizes;
    std::vector<std::vector<int>> preferred;
    std::vector<std::vector<CControlBar*>> bars;
    Rows(sizes, preferred, bars);
    int thickness = 0;
    const auto rects = DockRows(sizes, preferred, Horizontal(), length, thickness);
    // `bars` and `rects` share row and slot indices because both come from the same Rows call.
    for (size_t r = 0; r < rects.size(); ++r)
        for (size_t i = 0; i < rects[r].size(); ++i) {
            const RECT& place = rects[r][i];
            ::MoveWindow(bars[r][i]->m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top,
                         TRUE);
        }
}

LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    RECT& r = layout->rect;
    const bool h = Horizontal();
    // The available length is the remaining frame rectangle's width for a horizontal dock bar, its
    // height for a vertical one.
    const int length = h ? r.right - r.left : r.bottom - r.top;
    m_layoutLength = length;
    const CSize size = CalcFixedLayout(TRUE, h);
    PlaceAlongEdge(r, size);
    LayoutBars(length);
    return 0;
}

void CDockBar::OnPaint()
{
    PaintFace();
}

// ---------------------------------------------------------------------------------------------
// Floating window

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CWnd)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {
// A one-pixel border and no desktop frame: the caption is the window's own.
constexpr DWORD kMiniStyle = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
// Used both by CreateEx and by AdjustWindowRectEx in WindowSizeFor, so the computed outer size
// matches the real frame.
constexpr DWORD kMiniExStyle = 0;
} // namespace

SIZE CMiniDockFrameWnd::WindowSizeFor(SIZE barSize)
{
    // The client area is at least 24 wide and 8 high below the caption. For example, a bar of 10
    // by 30 gives a client of 24 by 30 + kCaptionHeight, which AdjustWindowRectEx grows by the
    // border.
    RECT outer{0, 0, std::max(24, static_cast<int>(barSize.cx)), std::max(8, static_cast<int>(barSize.cy)) + kCaptionHeight};
    ::AdjustWindowRectEx(&outer, kMiniStyle, FALSE, kMiniExStyle);
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

BOOL CMiniDockFrameWnd::Create(CFrameWnd* owner, CPoint screenPoint)
{
    m_pDockSite = owner;
    m_bAutoDelete = true;
    // CS_DBLCLKS is what makes the window receive the double clicks that OnLButtonDblClk handles.
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    if (!CWnd::CreateEx(kMiniExStyle, cls, "", kMiniStyle, screenPoint.x, screenPoint.y, 100, 40, owner->m_hWnd,
                        nullptr))
        return FALSE;
    return m_wndDockBar.Create(this, CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_FLOAT);
}

CControlBar* CMiniDockFrameWnd::FirstBar() const
{
    // The dock bar's first child is taken as the window's bar, and its text becomes the title. The
    // result is null with no dock bar window, no child, or a child that is not a control bar.
    CWnd* child = m_wndDockBar.m_hWnd ? m_wndDockBar.GetWindow(GW_CHILD) : nullptr;
    return child ? dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child->m_hWnd)) : nullptr;
}

RECT CMiniDockFrameWnd::CaptionRect() const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The caption is the top kCaptionHeight pixels of the client area, or less if the client area
    // is shorter.
    return RECT{0, 0, client.right, std::min<LONG>(kCaptionHeight, client.bottom)};
}

RECT CMiniDockFrameWnd::CloseRect() const { return classic::CaptionCloseBox(CaptionRect()); }

void CMiniDockFrameWnd::RecalcLayout()
{
    const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
    const SIZE outer = WindowSizeFor(SIZE{size.cx, size.cy});
    RECT now{};
    ::GetWindowRect(m_hWnd, &now);
    // The current top-left corner goes through BarDrag::FloatingPlace, which may move it; the size
    // is the one computed above.
    const RECT place = BarDrag::FloatingPlace(POINT{now.left, now.top}, outer);
    ::SetWindowPos(m_hWnd, nullptr, place.left, place.top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    ::MoveWindow(m_wndDockBar.m_hWnd, 0, kCaptionHeight, size.cx, size.cy, TRUE);
    m_wndDockBar.LayoutBars(size.cx);
    if (CControlBar* bar = FirstBar()) {
        CString title;
        bar->GetWindowText(title);
        CString shown;
        GetWindowText(shown);
        if (shown != title)
            SetWindowText(title);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    // Shown without activation while any bar is visible, hidden when none is, so hiding the last
    // bar also hides the window.
    if (m_wndDockBar.GetDockedVisibleCount() > 0)
        ::ShowWindow(m_hWnd, SW_SHOWNA);
    else
        ::ShowWindow(m_hWnd, SW_HIDE);
}

void CMiniDockFrameWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    CString title;
    GetWindowText(title);
    classic::ToolCaption(dc, CaptionRect(), title.GetString(), m_closePressed);
    ::EndPaint(m_hWnd, &ps);
}

void CMiniDockFrameWnd::OnLButtonDown(UINT, CPoint point)
{
    const POINT p{point.x, point.y};
    const RECT caption = CaptionRect();
    if (!::PtInRect(&caption, p))
        return;
    const RECT close = CloseRect();
    // A press on the close box only marks it pressed and captures the mouse; closing waits for the
    // release over the box.
    if (::PtInRect(&close, p)) {
        m_closePressed = true;
        ::InvalidateRect(m_hWnd, &close, FALSE);
        ::SetCapture(m_hWnd);
        return;
    }
    CControlBar* bar = FirstBar();
    if (!bar)
        return;
    POINT screen = p;
    ::ClientToScreen(m_hWnd, &screen);
    // The drag starts at the screen position, and the capture keeps move and release messages
    // coming here for its whole length.
    m_drag.Begin(bar, screen);
    ::SetCapture(m_hWnd);
}

void CMiniDockFrameWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_drag.Active())
        return;
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    m_drag.Move(screen);
}

void CMiniDockFrameWnd::OnLButtonUp(UINT, CPoint point)
{
    const POINT p{point.x, point.y};
    if (m_closePressed) {
        m_closePressed = false;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        const RECT close = CloseRect();
        ::InvalidateRect(m_hWnd, &close, FALSE);
        // The window closes only if the button is released still inside the close box; released
        // elsewhere, the press is just dropped.
        if (::PtInRect(&close, p))
            OnClose();
        return;
    }
    if (!m_drag.Active())
        return;
    POINT screen = p;
    ::ClientToScreen(m_hWnd, &screen);
    // Ended before the capture goes, whose loss would cancel it. Docking may take the window's
    // last bar and destroy the window (and this object) with it: only the handle is used after.
    const HWND self = m_hWnd;
    m_drag.End(screen);
    if (::IsWindow(self) && ::GetCapture() == self)
        ::ReleaseCapture();
}

void CMiniDockFrameWnd::OnCaptureChanged(CWnd* gaining)
{
    // Capture taken by this same window keeps the drag; losing it to any other window cancels the
    // drag and any close press.
    if (gaining && gaining->m_hWnd == m_hWnd)
        return;
    m_drag.Cancel();
    m_closePressed = false;
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing a floating window hides its bar; the bar and the window stay for showing again.
    for (int guard = 0; guard < 64; ++guard) {
        CControlBar* visible = nullptr;
        for (CWnd* child = m_wndDockBar.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child->m_hWnd));
            if (bar && bar->IsVisible())
                visible = bar;
        }
        if (!visible)
            break;
        m_pDockSite->ShowControlBar(visible, FALSE, FALSE);
    }
    ::ShowWindow(m_hWnd, SW_HIDE);
}

void CMiniDockFrameWnd::OnLButtonDblClk(UINT, CPoint point)
{
    const POINT p{point.x, point.y};
    const RECT caption = CaptionRect();
    const RECT close = CloseRect();
    if (!::PtInRect(&caption, p) || ::PtInRect(&close, p))
        return;
    // A double click on the caption, outside the close box, docks the first bar on its last
    // docking side.
    if (CControlBar* bar = FirstBar())
        m_pDockSite->DockControlBar(bar, bar->m_lastDockSide);
}

void CMiniDockFrameWnd::PostNcDestroy()
{
    CWnd::PostNcDestroy();
}
