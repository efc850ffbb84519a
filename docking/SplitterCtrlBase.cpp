/*
 * A grid of panes separated by draggable dividers. Each cell holds stored sizes and shares for
 * both axes plus a laid-out rectangle. RecalcLayout turns these into column and row extents, sets
 * each cell's rectangle and moves the cell's window there; painting, hit tests and cursors all
 * read those rectangles. Column geometry is read from row 0 and row geometry from column 0, and
 * every write covers the whole column or row so the cells stay in step. A drag copies each cell's
 * now geometry into saved, changes one copy as the mouse moves (live relayout or tracker lines, by
 * m_dragMode), then keeps it or copies saved back. Metrics and drawing go through the recalc and
 * draw managers.
 */
#include "docking/SplitterCtrlBase.h"

#include "docking/VirtualWindowClient.h"
#include "platform/window/VirtualKeys.h"

#include <algorithm>
#include <new>

namespace {

// The function-local static registers the class on the first call only; later calls just return
// the name.
const char* RegisterSplitterClass()
{
    static const bool done = [] {
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "BrellixSplitterCtrl";
        return ::RegisterClass(&wc) != 0;
    }();
    (void)done;
    return "BrellixSplitterCtrl";
}

// Adds 0.5 and truncates, so non-negative values round half up, for example 150.5 to 151.
int Round(double value) { return static_cast<int>(value + 0.5); }

} // namespace

// OnNcHitTest returns the splitter's own hit codes over dividers, so pressing or double-clicking a
// divider arrives as a non-client message. Once the mouse is captured, moves and the button
// release come as client messages.
BEGIN_MESSAGE_MAP(SplitterCtrlBase, CWnd)
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_WM_PAINT()
    ON_WM_NCHITTEST()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_CAPTURECHANGED()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_MBUTTONDOWN()
END_MESSAGE_MAP()

SplitterCtrlBase::SplitterCtrlBase() : m_recalc(&m_service) {}

SplitterCtrlBase::~SplitterCtrlBase()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL SplitterCtrlBase::Create(CWnd* parent, DWORD style, const RECT& rect, UINT id)
{
    // Clipping children and siblings keeps divider painting off the panes.
    if (!CreateEx(0, RegisterSplitterClass(), "", style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect, parent, id))
        return FALSE;
    m_cursorRows = ::LoadCursor(nullptr, IDC_SIZENS);
    m_cursorColumns = ::LoadCursor(nullptr, IDC_SIZEWE);
    m_cursorBoth = ::LoadCursor(nullptr, IDC_SIZEALL);
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so the border from OnNcCalcSize
    // takes effect at once.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return TRUE;
}

// ---- the grid --------------------------------------------------------------------------------

bool SplitterCtrlBase::AddRow()
{
    // The whole row is built before it is appended, so a failed allocation leaves the grid
    // unchanged and returns false.
    try {
        std::vector<Cell> row(static_cast<std::size_t>(m_columns));
        if (m_cells.empty()) {
            for (int c = 0; c < m_columns; ++c) {
                Geometry& g = row[static_cast<std::size_t>(c)].now;
                g.width = g.height = 100;
                g.rowPart = 1.0;
                // The first row splits the width by halving from the left: with three columns the
                // shares go 1.0, then 0.5/0.5, then 0.5/0.25/0.25.
                if (c == 0) {
                    g.columnPart = 1.0;
                } else {
                    Geometry& before = row[static_cast<std::size_t>(c - 1)].now;
                    g.columnPart = before.columnPart / 2;
                    before.columnPart -= g.columnPart;
                }
            }
        } else {
            // A later row copies widths and column shares from the row above and takes half of
            // that row's share, so 1.0 becomes 0.5 and 0.5.
            std::vector<Cell>& above = m_cells.back();
            for (int c = 0; c < m_columns; ++c) {
                Geometry& up = above[static_cast<std::size_t>(c)].now;
                Geometry& g = row[static_cast<std::size_t>(c)].now;
                g.width = up.width;
                g.columnPart = up.columnPart;
                g.height = 100;
                g.rowPart = up.rowPart / 2;
                up.rowPart -= g.rowPart;
            }
        }
        m_cells.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SplitterCtrlBase::AddColumn()
{
    try {
        // Every row is reserved before any cell is added, so the push_backs below cannot
        // reallocate and fail partway. With no rows, only the column count grows.
        for (auto& row : m_cells)
            row.reserve(static_cast<std::size_t>(m_columns + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t r = 0; r < m_cells.size(); ++r) {
        std::vector<Cell>& row = m_cells[r];
        Cell cell;
        Geometry& g = cell.now;
        // The first column gets full-width cells, and the row shares halve downward as AddRow
        // does.
        if (m_columns == 0) {
            g.width = g.height = 100;
            g.columnPart = 1.0;
            if (r == 0) {
                g.rowPart = 1.0;
            } else {
                Geometry& before = m_cells[r - 1][0].now;
                g.rowPart = before.rowPart / 2;
                before.rowPart -= g.rowPart;
            }
        } else {
            // Otherwise the new cell copies the height and row share of the row's last cell and
            // takes half of its column share.
            Geometry& left = row.back().now;
            g.height = left.height;
            g.rowPart = left.rowPart;
            g.width = 100;
            g.columnPart = left.columnPart / 2;
            left.columnPart -= g.columnPart;
        }
        row.push_back(cell);
    }
    ++m_columns;
    return true;
}

const SplitterCtrlBase::Cell& SplitterCtrlBase::GetCell(int row, int column) const
{
    // at() throws std::out_of_range on a bad index; GetCellRect checks the range before calling
    // it.
    return m_cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

void SplitterCtrlBase::SetWindow(int row, int column, HWND window)
{
    // An out-of-range cell is ignored. WS_CLIPSIBLINGS is added to the pane so it does not paint
    // over its sibling panes.
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_columns)
        return;
    m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].window = window;
    if (window)
        ::SetWindowLong(window, GWL_STYLE, ::GetWindowLong(window, GWL_STYLE) | static_cast<LONG>(WS_CLIPSIBLINGS));
}

void SplitterCtrlBase::SetRowPercents(const std::vector<int>& percents)
{
    // Ignored unless there is one percentage per row and they sum to exactly 100.
    if (percents.size() != m_cells.size() || m_cells.empty())
        return;
    int sum = 0;
    for (int p : percents)
        sum += p;
    if (sum != 100)
        return;
    int given = 0;
    for (std::size_t r = 0; r < m_cells.size(); ++r) {
        const double part = percents[r] / 100.0;
        // The last row takes what is left, so the heights always add up to m_totalHeight. Example:
        // 301 with 50/50 gives Round(150.5) = 151 and then 150.
        const int height = r + 1 < m_cells.size() ? Round(m_totalHeight * part) : m_totalHeight - given;
        given += height;
        for (Cell& cell : m_cells[r]) {
            cell.now.rowPart = part;
            cell.now.height = height;
        }
    }
}

CRect SplitterCtrlBase::GetCellRect(int row, int column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_columns)
        return CRect(0, 0, 0, 0);
    // This is the rectangle from the last RecalcLayout, in client coordinates.
    return GetCell(row, column).now.rect;
}

// ---- layout ----------------------------------------------------------------------------------

void SplitterCtrlBase::Update()
{
    RecalcLayout();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Bit 1 of m_anchor lays rows out from the bottom, and bit 2 lays columns out from the right: the
// start is the far edge and the direction is -1. Without a window the client is empty, so start
// and far edge are both 0.
SplitterCtrlBase::Axis SplitterCtrlBase::MakeAxis(bool columns) const
{
    CRect client(0, 0, 0, 0);
    if (m_hWnd)
        GetClientRect(&client);
    Axis axis;
    axis.columns = columns;
    axis.count = columns ? m_columns : GetRowCount();
    const bool reversed = columns ? (m_anchor & 2) != 0 : (m_anchor & 1) != 0;
    const int nearEdge = columns ? client.left : client.top;
    const int farEdge = columns ? client.right : client.bottom;
    axis.start = reversed ? farEdge : nearEdge;
    axis.farEdge = reversed ? nearEdge : farEdge;
    axis.direction = reversed ? -1 : 1;
    axis.divider = columns ? DividerWidth() : DividerHeight();
    axis.minimum = columns ? m_minWidth : m_minHeight;
    return axis;
}

// Extents (low, high) of every column or row, in index order; the new stored sizes and shares
// are written into the cells.
std::vector<std::pair<int, int>> SplitterCtrlBase::LayOutAxis(const Axis& axis, int& total)
{
    // total is the space left for cells after the dividers, but never less than n minimums.
    const int n = axis.count;
    const int length = std::abs(axis.farEdge - axis.start);
    const int minimum = axis.minimum;
    // Column sizes and shares are read from row 0, row ones from column 0.
    auto stored = [&](int k) -> Geometry& { return axis.columns ? Geo(0, k, false) : Geo(k, 0, false); };
    auto size = [&](int k) { return axis.columns ? stored(k).width : stored(k).height; };
    auto part = [&](int k) { return axis.columns ? stored(k).columnPart : stored(k).rowPart; };
    // Pixels from pos to the far edge in the axis direction, and 0 once past it.
    auto distance = [&](int pos) { return std::max(0, axis.direction > 0 ? axis.farEdge - pos : pos - axis.farEdge); };
    total = std::max(length - (n - 1) * axis.divider, minimum * n);

    std::vector<int> widths(static_cast<std::size_t>(n), 0);
    // Every column but the last keeps its stored size, raised to the minimum. The last takes what
    // remains, but at least the minimum, and total becomes the sum actually used.
    if (m_resizeMode == 1) {
        int sum = 0;
        for (int k = 0; k < n - 1; ++k) {
            widths[static_cast<std::size_t>(k)] = std::max(size(k), minimum);
            sum += widths[static_cast<std::size_t>(k)];
        }
        widths[static_cast<std::size_t>(n - 1)] = std::max(minimum, length - (n - 1) * axis.divider - sum);
        total = sum + widths[static_cast<std::size_t>(n - 1)];
    } else if (m_resizeMode == 2) {
        // First pass: shares to pixels, the last to the far edge; what the narrow ones lack (D)
        // is then taken from the wide ones in proportion to what they have beyond the minimum (S).
        int pos = axis.start;
        // Example: length 300, no divider, minimum 50, shares 0.9, 0.05, 0.05. The first pass
        // gives 270, 15 and 15, so the surplus is 220 and the deficit is 70.
        double surplus = 0;
        double deficit = 0;
        std::vector<int> first(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const int w = k < n - 1 ? Round(total * part(k)) : distance(pos);
            first[static_cast<std::size_t>(k)] = w;
            if (w > minimum)
                surplus += w - minimum;
            else
                deficit += minimum - w;
            pos += axis.direction * (w + axis.divider);
        }
        pos = axis.start;
        // Continuing the example: the first width loses Round(220/220*70) = 70 to become 200, the
        // narrow ones rise to 50, and the last is then measured to the far edge as 50.
        for (int k = 0; k < n; ++k) {
            int w = first[static_cast<std::size_t>(k)];
            if (k < n - 1 && w > minimum && surplus > 0)
                w -= Round((w - minimum) / surplus * deficit);
            if (k == n - 1)
                w = distance(pos);
            w = std::max(w, minimum);
            widths[static_cast<std::size_t>(k)] = w;
            pos += axis.direction * (w + axis.divider);
        }
    } else {
        // Each width keeps its stored size as far as room allows, leaving room for the later ones
        // at their minimum. Example: sizes 100 each, length 250, divider 5, minimum 20 give 100,
        // 100, and then 40 for the last.
        int pos = axis.start;
        for (int k = 0; k < n; ++k) {
            const int room = std::max(0, distance(pos) - (axis.divider + minimum) * (n - 1 - k));
            int w = std::min(size(k), room);
            if (k == n - 1)
                w = room;
            w = std::max(w, minimum);
            widths[static_cast<std::size_t>(k)] = w;
            pos += axis.direction * (w + axis.divider);
        }
    }

    std::vector<std::pair<int, int>> extents(static_cast<std::size_t>(n));
    int pos = axis.start;
    for (int k = 0; k < n; ++k) {
        const int w = widths[static_cast<std::size_t>(k)];
        // On a reversed axis pos is the high end, so the extent runs from pos - w up to pos.
        extents[static_cast<std::size_t>(k)] = axis.direction > 0 ? std::make_pair(pos, pos + w) : std::make_pair(pos - w, pos);
        pos += axis.direction * (w + axis.divider);
        const int rows = GetRowCount();
        for (int other = 0; other < (axis.columns ? rows : m_columns); ++other) {
            Geometry& g = axis.columns ? Geo(other, k, false) : Geo(k, other, false);
            // Proportional mode stores the pixel widths and keeps the shares. The other modes keep
            // the stored sizes and refresh the shares from this layout as w / total.
            if (m_resizeMode == 2) {
                (axis.columns ? g.width : g.height) = w;
            } else {
                const double share = total > 0 ? static_cast<double>(w) / total : 0.0;
                (axis.columns ? g.columnPart : g.rowPart) = share;
            }
        }
    }
    return extents;
}

void SplitterCtrlBase::RecalcLayout()
{
    // Without both rows and columns there is nothing to lay out, and the cell rectangles keep
    // their last values.
    if (m_cells.empty() || m_columns == 0)
        return;
    const auto columns = LayOutAxis(MakeAxis(true), m_totalWidth);
    const auto rows = LayOutAxis(MakeAxis(false), m_totalHeight);
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const auto& x = columns[static_cast<std::size_t>(c)];
            const auto& y = rows[static_cast<std::size_t>(r)];
            // Each cell's rectangle is the cross of its column's and its row's extents.
            Geo(r, c, false).rect.SetRect(x.first, y.first, x.second, y.second);
        }
    }
    MoveWindows();
}

void SplitterCtrlBase::MoveWindows()
{
    for (const auto& row : m_cells) {
        for (const Cell& cell : row) {
            // Empty cells and cells whose window has been destroyed are skipped.
            if (!cell.window || !::IsWindow(cell.window))
                continue;
            CRect target = cell.now.rect;
            ::MapWindowPoints(m_hWnd, ::GetParent(cell.window), reinterpret_cast<POINT*>(&target), 2);
            CRect current;
            ::GetWindowRect(cell.window, &current);
            ::MapWindowPoints(nullptr, ::GetParent(cell.window), reinterpret_cast<POINT*>(&current), 2);
            // A pane is moved only when its rectangle differs, which avoids needless moves and
            // repaints.
            if (current != target)
                ::MoveWindow(cell.window, target.left, target.top, target.Width(), target.Height(), TRUE);
        }
    }
}

CRect SplitterCtrlBase::GetRowDividerRect(int index) const
{
    // Only indexes 0 to rows - 2 have a divider. It spans the client width under the row-0... cell
    // of column 0, or above it when rows are laid out from the bottom.
    if (index < 0 || index + 1 >= GetRowCount() || m_columns == 0)
        return CRect(0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    const CRect cell = GetCell(index, 0).now.rect;
    const int dh = DividerHeight();
    if (m_anchor & 1)
        return CRect(client.left, cell.top - dh, client.right, cell.top);
    return CRect(client.left, cell.bottom, client.right, cell.bottom + dh);
}

CRect SplitterCtrlBase::GetColumnDividerRect(int index) const
{
    if (index < 0 || index + 1 >= m_columns || m_cells.empty())
        return CRect(0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    const CRect cell = GetCell(0, index).now.rect;
    const int dw = DividerWidth();
    if (m_anchor & 2)
        return CRect(cell.left - dw, client.top, cell.left, client.bottom);
    return CRect(cell.right, client.top, cell.right + dw, client.bottom);
}

int SplitterCtrlBase::HitRowDivider(CPoint client) const
{
    // The first divider rectangle that contains the point decides: if that divider's flag on the
    // column-0 cell is off, the result is -1 and later dividers are not tried.
    for (int i = 0; i + 1 < GetRowCount(); ++i) {
        if (GetRowDividerRect(i).PtInRect(client))
            return GetCell(i, 0).rowDivider ? i : -1;
    }
    return -1;
}

int SplitterCtrlBase::HitColumnDivider(CPoint client) const
{
    for (int i = 0; i + 1 < m_columns; ++i) {
        if (GetColumnDividerRect(i).PtInRect(client))
            return GetCell(0, i).columnDivider ? i : -1;
    }
    return -1;
}

// ---- messages --------------------------------------------------------------------------------

void SplitterCtrlBase::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    // Default computes the client area first, and then the border is taken off each side without
    // letting the rectangle invert.
    Default();
    if (!m_border || !params)
        return;
    const int b = BorderWidth();
    RECT& r = params->rgrc[0];
    r.left += b;
    r.top += b;
    r.right = std::max(r.left, r.right - b);
    r.bottom = std::max(r.top, r.bottom - b);
}

void SplitterCtrlBase::OnNcPaint()
{
    if (!m_border || !m_draw) {
        Default();
        return;
    }
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    // A window DC's origin is the window's top-left, hence the shift of the rectangle to (0,0).
    window.OffsetRect(-window.left, -window.top);
    m_draw->DrawBorder(dc, window);
}

void SplitterCtrlBase::OnPaint()
{
    if (!m_draw) {
        // Creating and dropping a CPaintDC validates the update region, so WM_PAINT is not sent
        // again and again.
        CPaintDC validate(this);
        return;
    }
    VirtualWindowClient dc(this);
    if (!dc.IsValid())
        return;
    // Dividers are drawn between DrawBegin and DrawEnd: the row dividers first, then the column
    // dividers.
    m_draw->DrawBegin(dc);
    for (int i = 0; i + 1 < GetRowCount(); ++i)
        m_draw->DrawDivider(dc, true, i, GetRowDividerRect(i));
    for (int i = 0; i + 1 < m_columns; ++i)
        m_draw->DrawDivider(dc, false, i, GetColumnDividerRect(i));
    m_draw->DrawEnd(dc);
}

LRESULT SplitterCtrlBase::OnNcHitTest(CPoint screen)
{
    CPoint client = screen;
    ScreenToClient(&client);
    CRect area;
    GetClientRect(&area);
    if (area.PtInRect(client)) {
        const bool row = HitRowDivider(client) >= 0;
        const bool column = HitColumnDivider(client) >= 0;
        // Where a row divider crosses a column divider, both are reported together.
        if (row && column)
            return kSplitterHitBoth;
        if (column)
            return kSplitterHitColumn;
        if (row)
            return kSplitterHitRow;
    }
    return Default();
}

void SplitterCtrlBase::OnSize(UINT, int, int)
{
    RecalcLayout();
    Invalidate(FALSE);
}

BOOL SplitterCtrlBase::OnSetCursor(CWnd*, UINT hit, UINT)
{
    HCURSOR cursor = nullptr;
    // During a drag, the cursor follows the drag flags even after the pointer leaves the divider.
    // Before Create loads the cursors, handling falls back to Default.
    if (hit == kSplitterHitBoth || (m_dragRow && m_dragColumn))
        cursor = m_cursorBoth;
    else if (hit == kSplitterHitColumn || m_dragColumn)
        cursor = m_cursorColumns;
    else if (hit == kSplitterHitRow || m_dragRow)
        cursor = m_cursorRows;
    if (!cursor)
        return static_cast<BOOL>(Default());
    ::SetCursor(cursor);
    return TRUE;
}

// ---- dragging --------------------------------------------------------------------------------

void SplitterCtrlBase::OnNcLButtonDown(UINT hit, CPoint screen)
{
    // Only the splitter's own hit codes start a drag; anything else gets default handling.
    if (hit != kSplitterHitRow && hit != kSplitterHitColumn && hit != kSplitterHitBoth) {
        Default();
        return;
    }
    CPoint client = screen;
    ScreenToClient(&client);
    // The hit code limits which divider kinds are looked up. A divider whose flag is off yields
    // -1, and then no drag starts.
    m_dragRowIndex = hit != kSplitterHitColumn ? HitRowDivider(client) : -1;
    m_dragColumnIndex = hit != kSplitterHitRow ? HitColumnDivider(client) : -1;
    m_dragRow = m_dragRowIndex >= 0;
    m_dragColumn = m_dragColumnIndex >= 0;
    if (!IsDragging())
        return;
    m_dragStart = client;
    // Every cell's geometry is copied into saved before anything moves, because both drag modes
    // and the cancel path rely on this copy.
    for (auto& row : m_cells) {
        for (Cell& cell : row)
            cell.saved = cell.now;
    }
    SetCapture();
    if (m_dragMode == 0) {
        m_trackRow = TrackerRect(false);
        m_trackColumn = TrackerRect(true);
        // The first draw of the trackers passes empty old rectangles, so nothing is erased.
        DrawTrackers(true, CRect(0, 0, 0, 0), CRect(0, 0, 0, 0));
    }
}

// The dragged divider where the tracker geometry (the saved copies) puts it.
CRect SplitterCtrlBase::TrackerRect(bool columns) const
{
    // Example: if the laid-out width of the dragged column is 120 and its saved width is 150, the
    // divider is drawn 30 pixels to the right, or 30 to the left when columns are laid out from
    // the right.
    if (columns ? !m_dragColumn : !m_dragRow)
        return CRect(0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    const int index = columns ? m_dragColumnIndex : m_dragRowIndex;
    const Geometry& ref = columns ? GetCell(0, index).now : GetCell(index, 0).now;
    const Geometry& moved = columns ? GetCell(0, index).saved : GetCell(index, 0).saved;
    CRect r = columns ? GetColumnDividerRect(index) : GetRowDividerRect(index);
    const bool reversed = columns ? (m_anchor & 2) != 0 : (m_anchor & 1) != 0;
    const int grown = columns ? moved.width - ref.rect.Width() : moved.height - ref.rect.Height();
    const int shift = reversed ? -grown : grown;
    if (columns)
        r.OffsetRect(shift, 0);
    else
        r.OffsetRect(0, shift);
    return r;
}

void SplitterCtrlBase::DrawTrackers(bool firstTime, const CRect& oldRow, const CRect& oldColumn)
{
    if (!m_draw)
        return;
    // The tracker crosses the panes, which are child windows: it is drawn on a DC that does not
    // leave them out, or it would show only over the dividers.
    HDC handle = ::GetDCEx(m_hWnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    if (!handle)
        return;
    CDC dc;
    dc.Attach(handle);
    if (m_dragRow)
        m_draw->DrawDragRect(dc, true, firstTime, m_trackRow, oldRow);
    if (m_dragColumn)
        m_draw->DrawDragRect(dc, false, firstTime, m_trackColumn, oldColumn);
    // The handle is detached so the CDC's destructor does not delete a cached DC; ReleaseDC
    // returns it to the cache instead.
    dc.Detach();
    ::ReleaseDC(m_hWnd, handle);
}

// Reads the pair from one copy and writes the other, chosen by live. Because delta is measured
// from the drag start against a copy that does not change during the drag, each move recomputes
// the sizes from scratch.
void SplitterCtrlBase::DragPair(bool columns, int index, int delta)
{
    const bool live = m_dragMode == 1;
    const bool reversed = columns ? (m_anchor & 2) != 0 : (m_anchor & 1) != 0;
    const int minimum = columns ? m_minWidth : m_minHeight;
    const Geometry& a = columns ? Geo(0, index, live) : Geo(index, 0, live);
    const Geometry& b = columns ? Geo(0, index + 1, live) : Geo(index + 1, 0, live);
    const int refA = columns ? a.rect.Width() : a.rect.Height();
    const int refB = columns ? b.rect.Width() : b.rect.Height();
    const double partA = columns ? a.columnPart : a.rowPart;
    const double partB = columns ? b.columnPart : b.rowPart;
    const int combined = refA + refB;
    // Both sides are held to the minimum, with the second having the last word. Example: 100 and
    // 80, minimum 30, delta 70 give 170 and 10, which are then set to 150 and 30.
    int newA = std::max(refA + (reversed ? -delta : delta), minimum);
    int newB = combined - newA;
    if (newB < minimum) {
        newB = minimum;
        newA = combined - minimum;
    }
    const double parts = partA + partB;
    // The pair's combined share is split in proportion to pixels: with shares summing to 0.6 and
    // 150 of 180 pixels, the shares are 0.5 and 0.1.
    double shareA = combined > 0 ? parts * newA / combined : partA;
    double shareB = parts - shareA;
    shareA = std::max(shareA, 0.0);
    shareB = std::max(shareB, 0.0);
    // Every cell across the grid gets the same values, so the column or row stays consistent.
    const int across = columns ? GetRowCount() : m_columns;
    for (int other = 0; other < across; ++other) {
        Geometry& ga = columns ? Geo(other, index, !live) : Geo(index, other, !live);
        Geometry& gb = columns ? Geo(other, index + 1, !live) : Geo(index + 1, other, !live);
        (columns ? ga.width : ga.height) = newA;
        (columns ? gb.width : gb.height) = newB;
        (columns ? ga.columnPart : ga.rowPart) = shareA;
        (columns ? gb.columnPart : gb.rowPart) = shareB;
    }
}

void SplitterCtrlBase::OnMouseMove(UINT, CPoint point)
{
    if (!IsDragging()) {
        Default();
        return;
    }
    const CPoint delta = point - m_dragStart;
    if (m_dragColumn)
        DragPair(true, m_dragColumnIndex, delta.x);
    if (m_dragRow)
        DragPair(false, m_dragRowIndex, delta.y);
    // In live mode the panes follow the mouse at once. In tracker mode only the tracker lines
    // move, the old ones being erased as the new ones are drawn.
    if (m_dragMode == 1) {
        RecalcLayout();
        Invalidate(FALSE);
        return;
    }
    const CRect oldRow = m_trackRow;
    const CRect oldColumn = m_trackColumn;
    m_trackRow = TrackerRect(false);
    m_trackColumn = TrackerRect(true);
    DrawTrackers(false, oldRow, oldColumn);
}

void SplitterCtrlBase::EndDrag(bool commit)
{
    if (!IsDragging())
        return;
    // The trackers are erased by drawing with empty new rectangles, so only the old lines are
    // inverted back.
    if (m_dragMode == 0) {
        const CRect oldRow = m_trackRow;
        const CRect oldColumn = m_trackColumn;
        m_trackRow.SetRectEmpty();
        m_trackColumn.SetRectEmpty();
        DrawTrackers(false, oldRow, oldColumn);
    }
    // A tracker drag writes the saved copy, so committing it copies saved into now. A live drag
    // writes now, so cancelling copies saved back. The other two cases keep now as it is.
    const bool restore = (m_dragMode == 0) == commit;  // tracker commits the copies; live cancels to them
    // The drag state is reset before the capture is released, because releasing capture sends
    // WM_CAPTURECHANGED, and OnCaptureChanged ends any drag still under way.
    m_dragRow = m_dragColumn = false;
    m_dragRowIndex = m_dragColumnIndex = -1;
    if (restore) {
        for (auto& row : m_cells) {
            for (Cell& cell : row)
                cell.now = cell.saved;
        }
        RecalcLayout();
    }
    // Capture is released only if this window holds it.
    if (GetCapture() == this)
        ::ReleaseCapture();
    Invalidate(FALSE);
}

void SplitterCtrlBase::OnLButtonUp(UINT, CPoint)
{
    if (IsDragging())
        EndDrag(true);
    else
        Default();
}

void SplitterCtrlBase::OnRButtonDown(UINT, CPoint)
{
    if (IsDragging())
        EndDrag(false);
    else
        Default();
}

void SplitterCtrlBase::OnMButtonDown(UINT, CPoint)
{
    if (IsDragging())
        EndDrag(false);
    else
        Default();
}

void SplitterCtrlBase::OnCaptureChanged(CWnd* wnd)
{
    // Losing the capture to another window, or to none, cancels the drag; capture passing back to
    // this window does not.
    if (IsDragging() && (!wnd || wnd->GetSafeHwnd() != m_hWnd))
        EndDrag(false);
}

BOOL SplitterCtrlBase::PreTranslateMessage(MSG* msg)
{
    // Escape cancels a drag, and returning TRUE keeps the key from being dispatched any further.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && IsDragging()) {
        EndDrag(false);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

// ---- equalising ------------------------------------------------------------------------------

void SplitterCtrlBase::Equalise(bool columns, int index)
{
    // Works on the laid-out copy and uses no tracker; the caller relays out afterwards.
    const int minimum = columns ? m_minWidth : m_minHeight;
    const Geometry& a = columns ? Geo(0, index, false) : Geo(index, 0, false);
    const Geometry& b = columns ? Geo(0, index + 1, false) : Geo(index + 1, 0, false);
    const int combined = columns ? a.rect.Width() + b.rect.Width() : a.rect.Height() + b.rect.Height();
    const double parts = columns ? a.columnPart + b.columnPart : a.rowPart + b.rowPart;
    int first = std::max(combined / 2, minimum);
    // Example: 201 pixels split into 100 and 101. Each side gets half of the pair's combined
    // share, and both sides are held to the minimum.
    int second = combined - first;  // the odd pixel goes here
    if (second < minimum) {
        second = minimum;
        first = combined - minimum;
    }
    const int across = columns ? GetRowCount() : m_columns;
    for (int other = 0; other < across; ++other) {
        Geometry& ga = columns ? Geo(other, index, false) : Geo(index, other, false);
        Geometry& gb = columns ? Geo(other, index + 1, false) : Geo(index + 1, other, false);
        (columns ? ga.width : ga.height) = first;
        (columns ? gb.width : gb.height) = second;
        (columns ? ga.columnPart : ga.rowPart) = parts / 2;
        (columns ? gb.columnPart : gb.rowPart) = parts / 2;
    }
}

void SplitterCtrlBase::OnNcLButtonDblClk(UINT hit, CPoint screen)
{
    if (hit != kSplitterHitRow && hit != kSplitterHitColumn && hit != kSplitterHitBoth) {
        Default();
        return;
    }
    CPoint client = screen;
    ScreenToClient(&client);
    // On a crossing of a row and a column divider, both pairs are equalised, and the layout then
    // runs once for both.
    const int row = hit != kSplitterHitColumn ? HitRowDivider(client) : -1;
    const int column = hit != kSplitterHitRow ? HitColumnDivider(client) : -1;
    if (row >= 0)
        Equalise(false, row);
    if (column >= 0)
        Equalise(true, column);
    RecalcLayout();
    Invalidate(FALSE);
}
