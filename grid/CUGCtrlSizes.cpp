// Row and column counts, sizes, locks, scroll limits, the layout of the parts, cell geometry,
// fitting and the initial state.
#include "grid/CUGCtrl.h"

#include "grid/CUGGrid.h"
#include "grid/CUGCnrBtn.h"
#include "grid/CUGHScroll.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTopHdg.h"
#include "grid/CUGVScroll.h"
#include "grid/CUGTab.h"

#include <algorithm>
#include <cmath>

// ---- counts ---------------------------------------------------------------------------------------

int CUGCtrl::SetNumberCols(int count, BOOL redraw)
{
    // A count outside 0..UG_MAX_COLS returns 1 and changes nothing; every accepted count returns
    // 0.
    if (count < 0 || count > UG_MAX_COLS)
        return 1;
    CUGGridInfo& gi = *m_GI;
    // Locked columns must leave at least one scrolling column. With 5 locked and a new count of 3,
    // the lock drops to 2; a count of 0 leaves the lock alone.
    if (count >= 1 && count <= gi.m_numLockCols)
        gi.m_numLockCols = count - 1;
    const int old = gi.m_numberCols;
    // Shrinking drops the trailing column infos. Growing keeps the existing ones, and the loop
    // fills only the new slots from the old count up to count-1.
    gi.m_colInfo.resize(static_cast<size_t>(count));
    for (int col = old; col < count; ++col) {
        CUGColInfo& info = gi.m_colInfo[static_cast<size_t>(col)];
        info.width = gi.m_defColWidth;
        info.dataSource = gi.m_defDataSource;
        // Each new column gets its own default cell, seeded from the grid defaults, and a
        // translation that maps the column to itself.
        info.defaultCell = std::make_unique<CUGCell>();
        info.defaultCell->CopyInfoFrom(gi.m_gridDefaults);
        info.colTranslation = col;
    }
    gi.m_numberCols = count;
    // The scroll limit is recomputed against the new column set. This may start a new layout when
    // scrolling becomes possible or stops being possible.
    CalcLeftCol();
    // If the current column no longer exists, it moves to the last one. With count 0 this gives
    // -1, and the block below does not reset it.
    if (gi.m_currentCol >= count) {
        gi.m_currentCol = count - 1;
        gi.m_dragCol = count - 1;
    }
    CalcLockColWidth();
    // The first cell becomes current as the starting point, not as a move to report.
    if (gi.m_currentCol < 0 && count >= 1) {
        gi.m_currentCol = gi.m_dragCol = gi.m_lastCol = 0;
        // The row is set as well only when rows exist, so a fresh grid starts at cell 0,0.
        if (gi.m_currentRow < 0 && gi.m_numberRows > 0)
            gi.m_currentRow = gi.m_dragRow = gi.m_lastRow = 0;
    }
    if (m_enableUpdateAll && redraw)
        RedrawAll();
    return 0;
}

int CUGCtrl::SetNumberRows(long count, BOOL redraw)
{
    // Rows have no upper limit; only a negative count returns 1.
    if (count < 0)
        return 1;
    CUGGridInfo& gi = *m_GI;
    if (count >= 1 && count <= gi.m_numLockRows)
        gi.m_numLockRows = count - 1;
    // Above UG_UNIFORM_ROWS_ABOVE rows, the per-row height array is given up for one uniform
    // height. Nothing here switches back when the count later falls.
    if (count > UG_UNIFORM_ROWS_ABOVE && !gi.m_uniformRowHeightFlag)
        SetUniformRowHeight(1);
    if (!gi.m_uniformRowHeightFlag)
        gi.m_rowHeights.resize(static_cast<size_t>(count), gi.m_defRowHeight);
    gi.m_numberRows = count;
    // The old top row is kept so the move notifications fire only when the clamping in CalcTopRow
    // actually scrolled the view.
    const long oldTop = gi.m_topRow;
    CalcTopRow();
    if (gi.m_currentRow >= count) {
        gi.m_currentRow = count - 1;
        gi.m_lastRow = count - 1;
        gi.m_dragRow = count - 1;
    }
    // The drag row is clamped on its own, since it can lie past the end even when the current row
    // does not.
    if (gi.m_dragRow >= count)
        gi.m_dragRow = count - 1;
    CalcLockRowHeight();
    if (gi.m_currentRow < 0 && count >= 1) {
        gi.m_currentRow = gi.m_dragRow = gi.m_lastRow = 0;
        if (gi.m_currentCol < 0 && gi.m_numberCols > 0)
            gi.m_currentCol = gi.m_dragCol = gi.m_lastCol = 0;
    }
    if (gi.m_topRow != oldTop)
        MoveNotifications();
    if (m_enableUpdateAll && redraw)
        RedrawAll();
    return 0;
}

// ---- sizes ----------------------------------------------------------------------------------------

void CUGCtrl::ApplyWidthAdjustments(int col, int* width)
{
    // Cell types are consulted only when the window exists, is visible and updating equals 1, and
    // only for the rows from the top row up to, but not including, m_bottomRow. Every call
    // receives the same pointer, so OnColSized sees the value as it stands after them.
    if (m_hWnd && IsWindowVisible() && m_GI->m_enableUpdate == 1) {
        for (long row = m_GI->m_topRow; row < m_GI->m_bottomRow && row < m_GI->m_numberRows; ++row)
            GetCellTypeObject(col, row)->OnChangedCellWidth(col, row, width);
    }
    // OnColSized runs even when the window is hidden or updates are off.
    OnColSized(col, width);
}

void CUGCtrl::ApplyHeightAdjustments(long row, int* height)
{
    // This is the same pattern as the width case, applied across the visible columns from leftCol
    // up to, but not including, rightCol.
    if (m_hWnd && IsWindowVisible() && m_GI->m_enableUpdate == 1) {
        for (int col = m_GI->m_leftCol; col < m_GI->m_rightCol && col < m_GI->m_numberCols; ++col)
            GetCellTypeObject(col, row)->OnChangedCellHeight(col, row, height);
    }
    OnRowSized(row, height);
}

int CUGCtrl::SetColWidth(int col, int width)
{
    CUGGridInfo& gi = *m_GI;
    // Negative columns address the side heading columns: -1 is index 0 and -2 is index 1. A bad
    // index or a negative width returns 1, and a width above UG_MAX_HEADING_SIZE returns 2.
    // Heading widths bypass the cell-type hooks.
    if (col < 0) {
        const int index = -1 - col;
        if (index >= gi.m_numberSideHdgCols || width < 0)
            return 1;
        if (width > UG_MAX_HEADING_SIZE)
            return 2;
        gi.m_sideHdgWidths[static_cast<size_t>(index)] = width;
        return 0;
    }
    // A negative width would turn every rectangle to its right inside out.
    if (col >= gi.m_numberCols || width < 0)
        return 1;
    ApplyWidthAdjustments(col, &width);
    // The width is clamped at 0 again after the hooks, since they received it by pointer.
    gi.m_colInfo[static_cast<size_t>(col)].width = std::max(0, width);
    // Only a locked column changes the locked width total.
    if (col < gi.m_numLockCols)
        CalcLockColWidth();
    return 0;
}

int CUGCtrl::GetColWidth(int col) const
{
    // Out-of-range and heading columns read as 0 here; the pointer form reads heading widths.
    if (col < 0 || col >= m_GI->m_numberCols)
        return 0;
    return m_GI->m_colInfo[static_cast<size_t>(col)].width;
}

int CUGCtrl::GetColWidth(int col, int* width) const
{
    // The pointer form returns 1 on any failure and leaves *width untouched.
    if (!width)
        return 1;
    if (col < 0) {
        const int index = -1 - col;
        if (index >= m_GI->m_numberSideHdgCols)
            return 1;
        *width = m_GI->m_sideHdgWidths[static_cast<size_t>(index)];
        return 0;
    }
    if (col >= m_GI->m_numberCols)
        return 1;
    *width = GetColWidth(col);
    return 0;
}

int CUGCtrl::SetRowHeight(long row, int height)
{
    CUGGridInfo& gi = *m_GI;
    // Negative rows address the top heading rows, with -1 as index 0. The return codes match
    // SetColWidth.
    if (row < 0) {
        const long index = -1 - row;
        if (index >= gi.m_numberTopHdgRows || height < 0)
            return 1;
        if (height > UG_MAX_HEADING_SIZE)
            return 2;
        gi.m_topHdgHeights[static_cast<size_t>(index)] = height;
        return 0;
    }
    if (row >= gi.m_numberRows || height < 0)
        return 1;
    ApplyHeightAdjustments(row, &height);
    height = std::max(0, height);
    // In uniform mode, setting any row's height sets the height of all rows. For that reason the
    // locked height is recalculated even for an unlocked row.
    if (gi.m_uniformRowHeightFlag)
        gi.m_defRowHeight = height;
    else
        gi.m_rowHeights[static_cast<size_t>(row)] = height;
    if (row < gi.m_numLockRows || gi.m_uniformRowHeightFlag)
        CalcLockRowHeight();
    return 0;
}

int CUGCtrl::GetRowHeight(long row) const
{
    if (row < 0 || row >= m_GI->m_numberRows)
        return 0;
    // An empty height array falls back to the default height rather than being indexed.
    if (m_GI->m_uniformRowHeightFlag || m_GI->m_rowHeights.empty())
        return m_GI->m_defRowHeight;
    return m_GI->m_rowHeights[static_cast<size_t>(row)];
}

int CUGCtrl::GetRowHeight(long row, int* height) const
{
    if (!height)
        return 1;
    if (row < 0) {
        const long index = -1 - row;
        if (index >= m_GI->m_numberTopHdgRows)
            return 1;
        *height = m_GI->m_topHdgHeights[static_cast<size_t>(index)];
        return 0;
    }
    if (row >= m_GI->m_numberRows)
        return 1;
    *height = GetRowHeight(row);
    return 0;
}

int CUGCtrl::SetDefColWidth(int width)
{
    if (width < 0)
        return 1;
    // Only columns created afterwards take this width; existing columns keep theirs.
    m_GI->m_defColWidth = width;
    return 0;
}

int CUGCtrl::SetDefRowHeight(int height)
{
    // Row heights must lie in 1..1024. In uniform mode the change affects every row at once, so
    // the locked height follows it.
    if (height < 1 || height > 1024)
        return 1;
    m_GI->m_defRowHeight = height;
    if (m_GI->m_uniformRowHeightFlag)
        CalcLockRowHeight();
    return 0;
}

int CUGCtrl::SetUniformRowHeight(int flag)
{
    CUGGridInfo& gi = *m_GI;
    if (flag) {
        gi.m_uniformRowHeightFlag = 1;
        // Swapping with an empty vector releases the storage, rather than only emptying it.
        std::vector<int>().swap(gi.m_rowHeights);
    } else {
        gi.m_uniformRowHeightFlag = 0;
        // Leaving uniform mode gives every row the current default height. Heights set before the
        // switch to uniform mode are not recovered.
        gi.m_rowHeights.assign(static_cast<size_t>(gi.m_numberRows), gi.m_defRowHeight);
    }
    CalcLockRowHeight();
    return 0;
}

namespace {

// Shares `total` over the heading parts in proportion to their old sizes. When the old sizes
// add up to nothing (a heading dragged to 0), the outermost part takes it all.
void Rescale(std::vector<int>& parts, int total)
{
    long long old = 0;
    for (int part : parts)
        old += part;
    if (old <= 0) {
        std::fill(parts.begin(), parts.end(), 0);
        if (!parts.empty())
            parts.back() = total;
        return;
    }
    // Each part is rounded on its own, so the parts need not add up exactly to total. For example,
    // 1,1,1 scaled to 10 become 3,3,3.
    for (int& part : parts)
        part = static_cast<int>(std::llround(static_cast<double>(part) * total / static_cast<double>(old)));
}

} // namespace

int CUGCtrl::SetTopHdgHeight(int height)
{
    if (height < 0 || height > UG_MAX_HEADING_SIZE)
        return 1;
    // The parts are rescaled before the total is stored and the layout is redone, so each heading
    // row keeps its share. For example, 20 and 10 rescaled to 60 become 40 and 20.
    Rescale(m_GI->m_topHdgHeights, height);
    m_GI->m_topHdgHeight = height;
    AdjustComponentSizes();
    return 0;
}

int CUGCtrl::SetSideHdgWidth(int width)
{
    if (width < 0 || width > UG_MAX_HEADING_SIZE)
        return 1;
    Rescale(m_GI->m_sideHdgWidths, width);
    m_GI->m_sideHdgWidth = width;
    AdjustComponentSizes();
    return 0;
}

int CUGCtrl::SetTopHdgRowHeight(int index, int height)
{
    if (index < 0 || index >= m_GI->m_numberTopHdgRows || height < 0 || height > UG_MAX_HEADING_SIZE)
        return 1;
    // Only this one part changes. The stored total is not updated and no layout runs.
    m_GI->m_topHdgHeights[static_cast<size_t>(index)] = height;
    return 0;
}

int CUGCtrl::SetSideHdgColWidth(int index, int width)
{
    if (index < 0 || index >= m_GI->m_numberSideHdgCols || width < 0 || width > UG_MAX_HEADING_SIZE)
        return 1;
    m_GI->m_sideHdgWidths[static_cast<size_t>(index)] = width;
    return 0;
}

// ---- locks and scroll limits ----------------------------------------------------------------------

void CUGCtrl::CalcLockColWidth()
{
    long long sum = 0;
    for (int col = 0; col < m_GI->m_numLockCols; ++col)
        sum += GetColWidth(col);
    // The sum is taken in 64 bits and capped at INT32_MAX, so many wide locked columns cannot
    // overflow the int field.
    m_GI->m_lockColWidth = static_cast<int>(std::min<long long>(sum, INT32_MAX));
}

void CUGCtrl::CalcLockRowHeight()
{
    long long sum = 0;
    // Uniform mode multiplies instead of walking the locked rows.
    if (m_GI->m_uniformRowHeightFlag)
        sum = static_cast<long long>(m_GI->m_numLockRows) * m_GI->m_defRowHeight;
    else
        for (long row = 0; row < m_GI->m_numLockRows; ++row)
            sum += GetRowHeight(row);
    m_GI->m_lockRowHeight = static_cast<int>(std::min<long long>(sum, INT32_MAX));
}

int CUGCtrl::LockColumns(int count)
{
    // The count may equal the number of columns.
    if (count < 0 || count > m_GI->m_numberCols)
        return 1;
    m_GI->m_numLockCols = count;
    CalcLockColWidth();
    // The first scrolling column is set to just after the lock and then clamped, so locking resets
    // the horizontal scroll.
    m_GI->m_leftCol = count;
    CalcLeftCol();
    return 0;
}

int CUGCtrl::LockRows(long count)
{
    if (count < 0 || count > m_GI->m_numberRows)
        return 1;
    m_GI->m_numLockRows = count;
    CalcLockRowHeight();
    // As with columns, locking resets the vertical scroll to the first unlocked row before
    // clamping.
    m_GI->m_topRow = count;
    CalcTopRow();
    return 0;
}

void CUGCtrl::CalcTopRow()
{
    CUGGridInfo& gi = *m_GI;
    const long oldMax = gi.m_maxTopRow;
    // Space is the grid height left after the locked rows. It goes negative when the locked rows
    // overfill the grid.
    long long space = static_cast<long long>(gi.m_gridHeight) - gi.m_lockRowHeight;
    long row = gi.m_numberRows - 1;
    if (gi.m_uniformRowHeightFlag) {
        // The rows that fit, counted at once: a million rows cost no more than ten.
        const long fit = gi.m_defRowHeight > 0 ? static_cast<long>(std::max<long long>(0, space / gi.m_defRowHeight)) : 0;
        // At least one row stays scrollable. With 100 rows, a grid 200 high, no lock and a height
        // of 20, fit is 10 and the highest top row is 90.
        row = gi.m_numberRows - std::max(1L, fit);
    } else {
        // The walk runs up from the last row and stops at the first row that no longer fits; the
        // increment then points at the top of the tail that fits. With heights 30,30,30 and 70 of
        // space, rows 2 and 1 fit and row 0 does not, giving 1.
        while (row >= 0) {
            space -= GetRowHeight(row);
            if (space < 0)
                break;
            --row;
        }
        ++row;
    }
    // The limit never falls below the lock count, and the top row is clamped into the range from
    // the lock to that limit.
    gi.m_maxTopRow = std::max(row, gi.m_numLockRows);
    gi.m_topRow = std::clamp(gi.m_topRow, gi.m_numLockRows, std::max(gi.m_numLockRows, gi.m_maxTopRow));
    // The layout is redone only when the limit changes between zero and nonzero. It is never
    // redone while a layout is in progress, which stops recursion with AdjustComponentSizes.
    if ((oldMax == 0) != (gi.m_maxTopRow == 0) && !m_inLayout)
        AdjustComponentSizes();
}

void CUGCtrl::CalcLeftCol()
{
    CUGGridInfo& gi = *m_GI;
    const int oldMax = gi.m_maxLeftCol;
    long long space = static_cast<long long>(gi.m_gridWidth) - gi.m_lockColWidth;
    // This is the same walk as the non-uniform row case; columns have no uniform shortcut.
    int col = gi.m_numberCols - 1;
    while (col >= 0) {
        space -= GetColWidth(col);
        if (space < 0)
            break;
        --col;
    }
    ++col;
    gi.m_maxLeftCol = std::max(col, gi.m_numLockCols);
    gi.m_leftCol = std::clamp(gi.m_leftCol, gi.m_numLockCols, std::max(gi.m_numLockCols, gi.m_maxLeftCol));
    if ((oldMax == 0) != (gi.m_maxLeftCol == 0) && !m_inLayout)
        AdjustComponentSizes();
}

// ---- layout ----------------------------------------------------------------------------------------

CUGLayoutResult UGComputeLayout(const CUGLayoutInput& in)
{
    // The result depends only on the input. The horizontal bar is decided first, from a tab or
    // from columns that do not fit. Its height then reduces the room for rows, and that decides
    // the vertical bar, which does not reopen the horizontal decision.
    CUGLayoutResult out;
    const int w = in.clientWidth;
    const int h = in.clientHeight;
    long long widthLeft = w - in.sideHdgWidth;
    long long heightLeft = h - in.topHdgHeight;
    const bool colsFit = in.colSum <= widthLeft;
    // Example: with a client 500 wide, a side heading of 40 and columns summing to 480, the test
    // 480 <= 460 fails, so the horizontal bar appears.
    bool hNeeded = in.tabWidth > 0 || !colsFit;
    int hHeight = hNeeded ? in.hScrollHeight : 0;
    heightLeft -= hHeight;
    const bool rowsFit = in.rowSum <= heightLeft;
    const int vWidth = rowsFit ? 0 : in.vScrollWidth;
    widthLeft -= vWidth;
    int tab = in.tabWidth;
    // When the columns fit, the tab is given w + 6, wider than the client, so the horizontal
    // scroll rectangle starts beyond the right edge. Otherwise the tab is cut to widthLeft -
    // vWidth when it reaches that value, and never below 0.
    if (tab > 0) {
        if (colsFit)
            tab = w + 6;
        else if (tab >= widthLeft - vWidth)
            tab = static_cast<int>(std::max<long long>(0, widthLeft - vWidth));
    }
    out.vScrollWidth = vWidth;
    out.hScrollHeight = hHeight;
    out.tabWidth = tab;
    // The parts share edges: the grid ends where both bars begin, and the corner button spans
    // exactly the heading sizes.
    out.vScroll = RECT{w - vWidth, 0, w, h - hHeight};
    out.hScroll = RECT{tab, h - hHeight, w - vWidth, h};
    out.tab = RECT{0, h - hHeight, tab, h};
    out.topHdg = RECT{in.sideHdgWidth, 0, w - vWidth, in.topHdgHeight};
    out.sideHdg = RECT{0, in.topHdgHeight, in.sideHdgWidth, h - hHeight};
    out.cnrBtn = RECT{0, 0, in.sideHdgWidth, in.topHdgHeight};
    out.grid = RECT{in.sideHdgWidth, in.topHdgHeight, w - vWidth, h - hHeight};
    return out;
}

int CUGCtrl::AdjustComponentSizes()
{
    // Without a window, or when already inside a layout, the call returns 1. Nested calls from
    // CalcTopRow or CalcLeftCol therefore stop here.
    if (!m_hWnd || m_inLayout)
        return 1;
    CUGGridInfo& gi = *m_GI;
    // The stored bar sizes are the configured ones. The computed sizes are written for the length
    // of the call and the saved ones are put back at the end, so a bar hidden now can come back at
    // full size later.
    const int savedV = gi.m_vScrollWidth;
    const int savedH = gi.m_hScrollHeight;
    const int savedTab = gi.m_tabWidth;
    RECT client;
    GetClientRect(&client);

    CUGLayoutInput in;
    in.clientWidth = client.right - client.left;
    in.clientHeight = client.bottom - client.top;
    in.sideHdgWidth = gi.m_sideHdgWidth;
    in.topHdgHeight = gi.m_topHdgHeight;
    in.vScrollWidth = savedV;
    in.hScrollHeight = savedH;
    in.tabWidth = savedTab;
    const long long widthLeft = in.clientWidth - in.sideHdgWidth;
    // The sums stop as soon as they exceed the room, since the layout only asks whether they fit.
    // A grid with many columns or rows is therefore not walked in full.
    for (int col = 0; col < gi.m_numberCols && in.colSum <= widthLeft; ++col)
        in.colSum += GetColWidth(col);
    const long long heightLeft = in.clientHeight - in.topHdgHeight;
    if (gi.m_uniformRowHeightFlag) {
        // Uniform heights use a product capped at the room plus 1, which is enough to answer that
        // the rows do not fit.
        in.rowSum = std::min<long long>(static_cast<long long>(gi.m_numberRows) * gi.m_defRowHeight, heightLeft + 1);
    } else {
        for (long row = 0; row < gi.m_numberRows && in.rowSum <= heightLeft; ++row)
            in.rowSum += GetRowHeight(row);
    }
    CUGLayoutResult out = UGComputeLayout(in);
    gi.m_vScrollWidth = out.vScrollWidth;
    gi.m_hScrollHeight = out.hScrollHeight;
    gi.m_tabWidth = out.tabWidth;
    // The grid size is set before the hook so the hook can read it. It is set again afterwards
    // from the rectangles that were handed to the hook by pointer.
    gi.m_gridWidth = out.grid.right - out.grid.left;
    gi.m_gridHeight = out.grid.bottom - out.grid.top;
    OnAdjustComponentSizes(&out.grid, &out.topHdg, &out.sideHdg, &out.cnrBtn, &out.vScroll, &out.hScroll, &out.tab);
    gi.m_gridRect = out.grid;
    gi.m_topHdgRect = out.topHdg;
    gi.m_sideHdgRect = out.sideHdg;
    gi.m_cnrBtnRect = out.cnrBtn;
    gi.m_vScrollRect = out.vScroll;
    gi.m_hScrollRect = out.hScroll;
    gi.m_tabRect = out.tab;
    gi.m_gridWidth = out.grid.right - out.grid.left;
    gi.m_gridHeight = out.grid.bottom - out.grid.top;
    // Children are moved and limits recomputed only when updating equals 1. m_inLayout is held
    // meanwhile, so CalcTopRow and CalcLeftCol cannot start a second layout.
    if (gi.m_enableUpdate == 1) {
        m_inLayout = true;
        MoveChildren(out);
        // While a tab is being sized, heading fitting, the scroll limits and the full redraw are
        // all skipped.
        if (!m_tabSizing) {
            m_CUGTopHdg->FitHeadingRows();
            m_CUGSideHdg->FitHeadingCols();
            CalcTopRow();
            CalcLeftCol();
        }
        m_inLayout = false;
        if (!m_tabSizing)
            RedrawAll();
    }
    gi.m_vScrollWidth = savedV;
    gi.m_hScrollHeight = savedH;
    gi.m_tabWidth = savedTab;
    gi.m_lastTopRow = gi.m_topRow;
    gi.m_lastLeftCol = gi.m_leftCol;
    return 0;
}

// ---- geometry ----------------------------------------------------------------------------------------

namespace {

// Where a column or row starts in the cell area: 0 and the edge when it is at or right of the
// view's start and not past its end; -1 left of (above) the view; 1 beyond its end.
template <typename SizeOf>
int StartEdge(long index, long locked, long first, long long lockedSize, long long areaSize, SizeOf sizeOf,
              long long uniform, long long& edge)
{
    // For a locked index, the edge is the sum of the sizes before it, counted from 0, and no area
    // check is made. For other indexes, the edge starts after the locked size, and a positive
    // uniform size replaces the walk. For example, index 15, first 10, a lock of 40 and a uniform
    // size of 20 give 40 + 5*20 = 140.
    edge = 0;
    if (index < locked) {
        for (long k = 0; k < index; ++k)
            edge += sizeOf(k);
        return 0;
    }
    if (index < first)
        return -1;
    edge = lockedSize;
    if (uniform > 0) {
        edge += static_cast<long long>(index - first) * uniform;
        return edge > areaSize ? 1 : 0;
    }
    // The walk stops as soon as the edge passes the area, so indexes far beyond the view cost few
    // steps.
    for (long k = first; k < index; ++k) {
        edge += sizeOf(k);
        if (edge > areaSize)
            return 1;
    }
    return 0;
}

} // namespace

int CUGCtrl::GetCellRect(int col, long row, RECT* rect)
{
    if (!rect)
        return 1;
    CUGGridInfo& gi = *m_GI;
    int startCol = col, endCol = col;
    long startRow = row, endRow = row;
    // Data cells pass through JoinedBlock, which can move the start and end. Heading cells are
    // used as given.
    if (col >= 0 && row >= 0)
        JoinedBlock(col, row, &startCol, &startRow, &endCol, &endRow);
    // An edge left at -10 marks a cell left of or above the view. A cell past the end gets the
    // area size plus 10 on both edges, so in either case it has no extent inside the area.
    long long left = -10, right = -10, top = -10, bottom = -10;
    if (startCol < 0) {
        // Heading columns are laid out from the cell area's left edge outwards.
        long long x = gi.m_sideHdgWidth;
        for (int k = 0; k < gi.m_numberSideHdgCols; ++k) {
            const int width = gi.m_sideHdgWidths[static_cast<size_t>(k)];
            // Heading index k is column -1-k. With a side width of 60 and heading widths 20 and
            // 40, column -1 spans 40..60 and column -2 spans 0..40.
            if (-1 - k == startCol) {
                left = x - width;
                right = x;
            }
            x -= width;
        }
    } else {
        long long edge = 0;
        const int where = StartEdge(startCol, gi.m_numLockCols, gi.m_leftCol, gi.m_lockColWidth, gi.m_gridWidth,
                                    [this](long c) { return GetColWidth(static_cast<int>(c)); }, 0, edge);
        if (where > 0) {
            left = right = gi.m_gridWidth + 10;
        } else if (where == 0) {
            left = edge;
            right = edge;
            for (int c = startCol; c <= endCol; ++c)
                right += GetColWidth(c);
        }
    }
    if (startRow < 0) {
        long long y = gi.m_topHdgHeight;
        for (int k = 0; k < gi.m_numberTopHdgRows; ++k) {
            const int height = gi.m_topHdgHeights[static_cast<size_t>(k)];
            if (-1 - k == startRow) {
                top = y - height;
                bottom = y;
            }
            y -= height;
        }
    } else {
        long long edge = 0;
        const long long uniform = gi.m_uniformRowHeightFlag ? gi.m_defRowHeight : 0;
        const int where = StartEdge(startRow, gi.m_numLockRows, gi.m_topRow, gi.m_lockRowHeight, gi.m_gridHeight,
                                    [this](long r) { return GetRowHeight(r); }, uniform, edge);
        if (where > 0) {
            top = bottom = gi.m_gridHeight + 10;
        } else if (where == 0) {
            top = edge;
            bottom = edge;
            // The sum stops once bottom passes INT32_MAX, and the final clamp then fits it into
            // LONG.
            for (long r = startRow; r <= endRow && bottom <= INT32_MAX; ++r)
                bottom += GetRowHeight(r);
        }
    }
    auto clampLong = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    *rect = RECT{clampLong(left), clampLong(top), clampLong(right), clampLong(bottom)};
    return 0;
}

int CUGCtrl::GetCellFromPoint(int x, int y, int* col, long* row, RECT* rect)
{
    if (!col || !row)
        return 1;
    CUGGridInfo& gi = *m_GI;
    // The coordinates are relative to the cell area. A point outside it returns 1 and leaves *col
    // and *row untouched.
    if (x < 0 || y < 0 || x >= gi.m_gridWidth || y >= gi.m_gridHeight)
        return 1;
    long left = 0;
    int foundCol = -1;
    for (int c = 0; c < gi.m_numberCols; ++c) {
        // After the locked columns, the walk jumps to the left column, so the scrolled-away
        // columns take no space. With 2 locked columns and a left column of 5, the order is 0, 1,
        // 5, 6 and so on.
        if (c == gi.m_numLockCols && c < gi.m_leftCol)
            c = gi.m_leftCol;
        if (c >= gi.m_numberCols)
            break;
        const int width = GetColWidth(c);
        if (left + width > x) {
            foundCol = c;
            break;
        }
        left += width;
    }
    if (foundCol < 0)
        return 1;
    long long top = 0;
    long foundRow = -1;
    // A point inside the locked height searches only the locked rows; otherwise uniform mode
    // divides directly. With a lock of 40, a height of 20, a top row of 10 and y at 95, the row is
    // 10 + 55/20 = 12 and its top is 80.
    if (y < gi.m_lockRowHeight) {
        for (long r = 0; r < gi.m_numLockRows; ++r) {
            const int height = GetRowHeight(r);
            if (top + height > y) {
                foundRow = r;
                break;
            }
            top += height;
        }
    } else if (gi.m_uniformRowHeightFlag && gi.m_defRowHeight > 0) {
        const long r = gi.m_topRow + (y - gi.m_lockRowHeight) / gi.m_defRowHeight;
        if (r < gi.m_numberRows) {
            foundRow = r;
            top = gi.m_lockRowHeight + static_cast<long long>(r - gi.m_topRow) * gi.m_defRowHeight;
        }
    } else {
        top = gi.m_lockRowHeight;
        for (long r = gi.m_topRow; r < gi.m_numberRows; ++r) {
            const int height = GetRowHeight(r);
            if (top + height > y) {
                foundRow = r;
                break;
            }
            top += height;
        }
    }
    if (foundRow < 0)
        return 1;
    *col = foundCol;
    *row = foundRow;
    int startCol = foundCol;
    long startRow = foundRow;
    // When JoinedBlock returns nonzero, the start it reports replaces the hit cell and the rect
    // comes from GetCellRect. Otherwise the rect is built from the edges found by the walk.
    if (JoinedBlock(foundCol, foundRow, &startCol, &startRow, nullptr, nullptr)) {
        *col = startCol;
        *row = startRow;
        if (rect)
            GetCellRect(startCol, startRow, rect);
        return 0;
    }
    if (rect)
        *rect = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + GetColWidth(foundCol)),
                     static_cast<LONG>(top + GetRowHeight(foundRow))};
    return 0;
}

// ---- fitting -------------------------------------------------------------------------------------------

int CUGCtrl::FitToWindow(int startCol, int endCol)
{
    // The range must satisfy 0 <= start <= end < count; otherwise 1 is returned.
    if (startCol < 0 || endCol < startCol || endCol >= m_GI->m_numberCols)
        return 1;
    // When updating is off, it is switched on briefly and a layout run so the grid width is
    // current. The saved setting is restored before the final layout.
    const int savedUpdate = m_GI->m_enableUpdate;
    if (!savedUpdate) {
        m_GI->m_enableUpdate = 1;
        AdjustComponentSizes();
    }
    int client = m_GI->m_gridWidth;
    // The grid window's client width is used in place of the stored grid width whenever that
    // window exists.
    if (m_CUGGrid && m_CUGGrid->m_hWnd) {
        RECT r;
        m_CUGGrid->GetClientRect(&r);
        client = r.right - r.left;
    }
    long long total = 0;
    for (int col = startCol; col <= endCol; ++col)
        total += GetColWidth(col);
    const int count = endCol - startCol + 1;
    long long used = 0;
    // Columns before the last are scaled in proportion and truncated, and the last column takes
    // the remainder, so the range fills the width exactly. For example, 100,100,100 fitted into
    // 500 become 166,166,168.
    for (int col = startCol; col < endCol; ++col) {
        // Columns of no width at all share the space equally instead of dividing by nothing.
        const int width = total > 0 ? static_cast<int>(static_cast<double>(GetColWidth(col)) * client / static_cast<double>(total))
                                    : client / count;
        m_GI->m_colInfo[static_cast<size_t>(col)].width = std::max(0, width);
        used += std::max(0, width);
    }
    m_GI->m_colInfo[static_cast<size_t>(endCol)].width = static_cast<int>(std::max<long long>(0, client - used));
    CalcLockColWidth();
    m_GI->m_enableUpdate = savedUpdate;
    AdjustComponentSizes();
    RedrawAll();
    return 0;
}

int CUGCtrl::BestFit(int startCol, int endCol, int rowsToMeasure, int flags)
{
    CUGGridInfo& gi = *m_GI;
    // A start beyond the side heading columns returns 1, an end past the last column returns 2,
    // and a reversed range returns 3.
    if (startCol < -gi.m_numberSideHdgCols)
        return 1;
    if (endCol >= gi.m_numberCols)
        return 2;
    if (startCol > endCol)
        return 3;
    // The device context of the grid window, or of the screen when there is no grid window, is
    // used for measuring. It is released with the same handle at the end.
    HDC screen = ::GetDC(m_CUGGrid && m_CUGGrid->m_hWnd ? m_CUGGrid->m_hWnd : nullptr);
    CDC* dc = CDC::FromHandle(screen);
    // The width cap is 300 pixels unless the grid window has a client width; then it is that width
    // less the vertical bar width.
    int limit = 300;
    if (m_CUGGrid && m_CUGGrid->m_hWnd) {
        RECT r;
        m_CUGGrid->GetClientRect(&r);
        if (r.right - r.left > 0)
            limit = (r.right - r.left) - gi.m_vScrollWidth;
    }
    long hdgSum = 0;
    bool anyHdg = false;
    CUGCell cell;
    for (int col = startCol; col <= endCol; ++col) {
        int best = 3;
        // When bit 1 of flags is set, measuring starts at the top heading rows; otherwise it
        // starts at row 0.
        long row = (flags & 1) ? -gi.m_numberTopHdgRows : 0;
        int measured = 0;
        while (measured < rowsToMeasure && row < gi.m_numberRows) {
            // Rows between the locked rows and the top row are skipped and do not count toward
            // rowsToMeasure.
            if (row == gi.m_numLockRows && row < gi.m_topRow)
                row = gi.m_topRow;
            if (row >= gi.m_numberRows)
                break;
            GetCellIndirect(col, row, &cell);
            // Joined cells are not measured. Every other cell's type reports its best size,
            // starting from the current width and height, with type 0 used when the cell has no
            // type set.
            if (!cell.IsPropertySet(UGCELL_JOIN_SET)) {
                int height = 0;
                GetRowHeight(row, &height);
                int width = 0;
                GetColWidth(col, &width);
                CSize size(width, height);
                GetCellType(cell.IsPropertySet(UGCELL_CELLTYPE_SET) ? cell.GetCellType() : 0)->GetBestSize(dc, &size, &cell);
                best = std::max(best, static_cast<int>(size.cx));
            }
            ++row;
            ++measured;
        }
        // Widths above the cap are cut to it; other widths get 2 pixels of padding, with 3 as the
        // least measured width. A measured 120 gives 122, and a measured 900 under a cap of 600
        // gives 600.
        int width = best > limit ? limit : best + 2;
        // Heading columns go through SetColWidth, and their sum becomes the side heading width.
        // Data columns go through the cell-type hooks and are stored directly.
        if (col < 0) {
            hdgSum += width;
            anyHdg = true;
            SetColWidth(col, std::min(width, UG_MAX_HEADING_SIZE));
        } else {
            ApplyWidthAdjustments(col, &width);
            gi.m_colInfo[static_cast<size_t>(col)].width = std::max(0, width);
        }
    }
    ::ReleaseDC(m_CUGGrid && m_CUGGrid->m_hWnd ? m_CUGGrid->m_hWnd : nullptr, screen);
    CalcLockColWidth();
    if (anyHdg && hdgSum >= 1)
        gi.m_sideHdgWidth = static_cast<int>(std::min<long>(hdgSum, UG_MAX_HEADING_SIZE));
    AdjustComponentSizes();
    return 0;
}

// ---- initial state -------------------------------------------------------------------------------------

void CUGCtrl::StoreInitialStates()
{
    CUGCell cell;
    // Each sheet is made current in turn so that its column widths, its per-row heights and a
    // stored copy of every cell are recorded. Sheet 0 is current afterwards, whichever sheet was
    // current before.
    for (int sheet = 0; sheet < GetNumberSheets(); ++sheet) {
        SetSheetNumber(sheet, 0);
        CUGGridInfo& gi = *m_GI;
        gi.m_savedColWidths.clear();
        for (int col = 0; col < gi.m_numberCols; ++col)
            gi.m_savedColWidths.push_back(GetColWidth(col));
        // In uniform mode m_rowHeights is empty, so no row heights are saved.
        gi.m_savedRowHeights.assign(gi.m_rowHeights.begin(), gi.m_rowHeights.end());
        for (long row = 0; row < gi.m_numberRows; ++row) {
            for (int col = 0; col < gi.m_numberCols; ++col) {
                GetCell(col, row, &cell);
                cell.StoreCopy();
                SetCell(col, row, &cell);
            }
        }
    }
    SetSheetNumber(0, 0);
}

int CUGCtrl::RestoreInitialState(long startRow, long endRow, int startCol, int endCol)
{
    // Any edit in progress is cancelled before cells are changed.
    EditCancel();
    CUGCell cell;
    for (long row = startRow; row <= endRow; ++row) {
        for (int col = startCol; col <= endCol; ++col) {
            if (GetCell(col, row, &cell) != 0 && !cell.HasStoredCopy())
                continue;
            cell.RestoreCopy();
            SetCell(col, row, &cell);
        }
    }
    // Only cell contents are restored here; the saved column widths and row heights are not put
    // back. The grid is repainted once at the end.
    RedrawAll();
    return 0;
}
