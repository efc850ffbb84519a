// Moving the current cell and the view, with the veto chain and the move notifications.
#include "grid/CUGCtrl.h"

#include "grid/CUGGrid.h"
#include "grid/CUGCnrBtn.h"
#include "grid/CUGHScroll.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTopHdg.h"
#include "grid/CUGVScroll.h"

#include <algorithm>

namespace {

bool DataSourceAllows(CUGDataSource* source, int oldCol, long oldRow, int newCol, long newRow)
{
    // With no data source any move is allowed; otherwise only an OnCanMove result of exactly 1
    // allows it.
    return !source || source->OnCanMove(oldCol, oldRow, newCol, newRow) == 1;
}

} // namespace

// ---- target adjustment --------------------------------------------------------------------------

int CUGCtrl::AdjustTargetRow(long* row)
{
    // Clamps a target row into the grid and steps it over a joined block in the drag column.
    // Returns 1 only when the target lay past the end and the drag row is already at or past the
    // last row; *row is then left unchanged.
    CUGGridInfo& gi = *m_GI;
    if (*row >= gi.m_numberRows) {
        const long count = gi.m_numberRows;
        long found = 0;
        // Both are told how many rows past the end were asked for: target row 12 with 10 rows
        // gives 3. m_numberRows is read again afterwards, so a count changed by these calls is the
        // one used.
        gi.m_defDataSource->OnHitBottom(count, *row - count + 1, &found);
        OnHitBottom(count, *row - count + 1, found);
        if (gi.m_dragRow >= gi.m_numberRows - 1)
            return 1;
        *row = std::min(*row, gi.m_numberRows - 1);
    }
    if (*row < 0)
        *row = 0;
    int sc = 0, ec = 0;
    long sr = 0, er = 0;
    // Block in rows 4 to 6. Moving down from row 3 to row 4 lands on 4, and moving down from row 4
    // to row 5 jumps to 7 if it exists. Moving up from row 5 to row 4 gives 3, and moving up from
    // row 7 to row 6 gives 4. A block starting at row 0 leaves an upward target unchanged.
    if (gi.m_dragCol >= 0 && JoinedBlock(gi.m_dragCol, *row, &sc, &sr, &ec, &er)) {
        if (*row > gi.m_dragRow) {
            if (gi.m_dragRow < sr)
                *row = sr;
            else if (er + 1 < gi.m_numberRows)
                *row = er + 1;
        } else if (*row < gi.m_dragRow && sr - 1 >= 0) {
            *row = gi.m_dragRow >= sr && gi.m_dragRow <= er ? sr - 1 : sr;
        }
    }
    return 0;
}

// Columns follow the same rules across a joined block in the drag row. A target past the last
// column returns 1 only if the drag column is already at or past the last column, and makes no
// hit-bottom calls.
int CUGCtrl::AdjustTargetCol(int* col)
{
    CUGGridInfo& gi = *m_GI;
    if (*col >= gi.m_numberCols) {
        if (gi.m_dragCol >= gi.m_numberCols - 1)
            return 1;
        *col = gi.m_numberCols - 1;
    }
    if (*col < 0)
        *col = 0;
    int sc = 0, ec = 0;
    long sr = 0, er = 0;
    if (gi.m_dragRow >= 0 && JoinedBlock(*col, gi.m_dragRow, &sc, &sr, &ec, &er)) {
        if (*col > gi.m_dragCol) {
            if (gi.m_dragCol < sc)
                *col = sc;
            else if (ec + 1 < gi.m_numberCols)
                *col = ec + 1;
        } else if (*col < gi.m_dragCol && sc - 1 >= 0) {
            *col = gi.m_dragCol >= sc && gi.m_dragCol <= ec ? sc - 1 : sc;
        }
    }
    return 0;
}

// ---- keeping the drag cell visible ---------------------------------------------------------------

void CUGCtrl::KeepDragCellVisible()
{
    CUGGridInfo& gi = *m_GI;
    // Rows: a drag row above the view becomes the top row; one below it raises the top row
    // until the drag row is the last that fits.
    if (gi.m_dragRow >= gi.m_numLockRows) {
        if (gi.m_topRow > gi.m_dragRow) {
            gi.m_topRow = gi.m_dragRow;
        } else {
            // Computed in 64 bits. With uniform rows, `visible` counts the whole rows that fit, at
            // least 1. A height of 230 with 30 locked and rows of 20 gives 10, so drag row 25
            // makes the top row at least 16.
            const long long space = static_cast<long long>(gi.m_gridHeight) - gi.m_lockRowHeight;
            if (gi.m_uniformRowHeightFlag) {
                const long visible = gi.m_defRowHeight > 0 ? static_cast<long>(std::max<long long>(1, space / gi.m_defRowHeight)) : 1;
                if (gi.m_dragRow - visible + 1 > gi.m_topRow)
                    gi.m_topRow = gi.m_dragRow - visible + 1;
            } else {
                // Heights are summed upward from the drag row until they exceed the space. With
                // space 100 and rows of 40, the sum breaks at the third row, so the row before
                // that break is the first one that fits.
                long long used = 0;
                long row = gi.m_dragRow;
                while (row >= gi.m_numLockRows) {
                    used += GetRowHeight(row);
                    if (used > space)
                        break;
                    --row;
                }
                const long firstFit = std::min(gi.m_dragRow, row + 1);
                if (firstFit > gi.m_topRow)
                    gi.m_topRow = firstFit;
            }
        }
        // A drag row inside the locked rows leaves the top row untouched. Otherwise it is held
        // between the first unlocked row and m_maxTopRow, or the lock count if m_maxTopRow is
        // smaller.
        gi.m_topRow = std::clamp(gi.m_topRow, gi.m_numLockRows, std::max(gi.m_numLockRows, gi.m_maxTopRow));
    }
    // Columns take the same steps, always summing widths, since there is no uniform-width
    // shortcut.
    if (gi.m_dragCol >= gi.m_numLockCols) {
        if (gi.m_leftCol > gi.m_dragCol) {
            gi.m_leftCol = gi.m_dragCol;
        } else {
            const long long space = static_cast<long long>(gi.m_gridWidth) - gi.m_lockColWidth;
            long long used = 0;
            int col = gi.m_dragCol;
            while (col >= gi.m_numLockCols) {
                used += GetColWidth(col);
                if (used > space)
                    break;
                --col;
            }
            const int firstFit = std::min(gi.m_dragCol, col + 1);
            if (firstFit > gi.m_leftCol)
                gi.m_leftCol = firstFit;
        }
        gi.m_leftCol = std::clamp(gi.m_leftCol, gi.m_numLockCols, std::max(gi.m_numLockCols, gi.m_maxLeftCol));
    }
}

// ---- moves ---------------------------------------------------------------------------------------------

int CUGCtrl::GotoCell(int col, long row)
{
    // Returns 0 when the target already is the drag cell or the move happened, 1 for a cell
    // outside the grid (headings included), and 2 when the data source, OnCanMove or OnCanViewMove
    // vetoes.
    CUGGridInfo& gi = *m_GI;
    if (col == gi.m_dragCol && row == gi.m_dragRow) {
        // For the same cell, a Shift press with multi-select still goes to the selection and
        // repaints.
        if (gi.m_multiSelectFlag && IsShiftDown()) {
            gi.m_multiSelect.OnLClick(col, row, gi.m_mouseKeyFlags);
            RedrawAll();
        }
        return 0;
    }
    if (col < 0 || row < 0 || col >= gi.m_numberCols || row >= gi.m_numberRows)
        return 1;
    int sc = col;
    long sr = row;
    // A target inside a joined block moves to the block's start cell.
    if (JoinedBlock(col, row, &sc, &sr, nullptr, nullptr)) {
        col = sc;
        row = sr;
    }
    // The vetoes come in order: data source, control, then view. The move's origin here is the
    // current cell, not the drag cell.
    if (!DataSourceAllows(gi.m_defDataSource, gi.m_currentCol, gi.m_currentRow, col, row))
        return 2;
    if (!OnCanMove(gi.m_currentCol, gi.m_currentRow, col, row))
        return 2;
    // m_rightCol and m_bottomRow are exclusive bounds. OnCanViewMove is asked only when the target
    // lies outside them.
    const bool visible = col >= gi.m_leftCol && col < gi.m_rightCol && row >= gi.m_topRow && row < gi.m_bottomRow;
    if (!visible && !OnCanViewMove(gi.m_leftCol, gi.m_topRow, col, row))
        return 2;
    // Only the drag cell is set here. MoveNotifications derives the current cell from it and fires
    // the change events.
    gi.m_dragCol = col;
    gi.m_dragRow = row;
    KeepDragCellVisible();
    MoveNotifications();
    return 0;
}

int CUGCtrl::GotoRow(long row)
{
    // Returns 0 when the row ends up unchanged, before or after adjustment. Returns 1 for an empty
    // grid or when AdjustTargetRow refuses, and 2 on a veto from OnCanMove or OnCanViewMove. The
    // move starts from the drag cell.
    CUGGridInfo& gi = *m_GI;
    if (row == gi.m_dragRow)
        return 0;
    if (gi.m_numberRows <= 0)
        return 1;
    if (AdjustTargetRow(&row) != 0)
        return 1;
    if (row == gi.m_dragRow)
        return 0;
    if (!OnCanMove(gi.m_dragCol, gi.m_dragRow, gi.m_dragCol, row))
        return 2;
    const bool visible = row >= gi.m_topRow && row < gi.m_bottomRow;
    if (!visible && !OnCanViewMove(gi.m_leftCol, gi.m_topRow, gi.m_leftCol, row))
        return 2;
    gi.m_dragRow = row;
    KeepDragCellVisible();
    MoveNotifications();
    return 0;
}

int CUGCtrl::GotoCol(int col)
{
    // Returns the same codes as GotoRow, but the data source is asked before the control.
    CUGGridInfo& gi = *m_GI;
    if (col == gi.m_dragCol)
        return 0;
    if (gi.m_numberCols <= 0)
        return 1;
    if (AdjustTargetCol(&col) != 0)
        return 1;
    if (col == gi.m_dragCol)
        return 0;
    if (!DataSourceAllows(gi.m_defDataSource, gi.m_dragCol, gi.m_dragRow, col, gi.m_dragRow))
        return 2;
    if (!OnCanMove(gi.m_dragCol, gi.m_dragRow, col, gi.m_dragRow))
        return 2;
    const bool visible = col >= gi.m_leftCol && col < gi.m_rightCol;
    if (!visible && !OnCanViewMove(gi.m_leftCol, gi.m_topRow, col, gi.m_topRow))
        return 2;
    gi.m_dragCol = col;
    KeepDragCellVisible();
    MoveNotifications();
    return 0;
}

int CUGCtrl::SetTopRow(long row)
{
    CUGGridInfo& gi = *m_GI;
    // Clamped to the range from the first unlocked row to m_maxTopRow, so with 2 locked rows a
    // request for 0 becomes 2. An unchanged row returns 0 with no notifications, and the current
    // cell never moves.
    row = std::clamp(row, gi.m_numLockRows, std::max(gi.m_numLockRows, gi.m_maxTopRow));
    if (row == gi.m_topRow)
        return 0;
    if (!OnCanViewMove(gi.m_leftCol, gi.m_topRow, gi.m_leftCol, row))
        return 2;
    gi.m_topRow = row;
    MoveNotifications();
    return 0;
}

int CUGCtrl::SetLeftCol(int col)
{
    CUGGridInfo& gi = *m_GI;
    // Clamped like SetTopRow, with locked columns and m_maxLeftCol.
    col = std::clamp(col, gi.m_numLockCols, std::max(gi.m_numLockCols, gi.m_maxLeftCol));
    if (col == gi.m_leftCol)
        return 0;
    if (!OnCanViewMove(gi.m_leftCol, gi.m_topRow, col, gi.m_topRow))
        return 2;
    gi.m_leftCol = col;
    MoveNotifications();
    return 0;
}

namespace {

// The row a page away from `from`: rows are taken while they still fit the space.
template <typename SizeOf>
long PageTarget(long from, int direction, long long space, long first, long last, SizeOf sizeOf)
{
    // Steps on while the next index stays within first..last and its size still fits the space
    // left; the size of `from` itself is not counted. From 10 going +1 with space 100 and sizes of
    // 30, rows 11, 12 and 13 fit (10 left), and 14 would go negative, so 13 is returned.
    long row = from;
    while (true) {
        const long next = row + direction;
        if (next < first || next > last)
            break;
        space -= sizeOf(next);
        if (space < 0)
            break;
        row = next;
    }
    return row;
}

} // namespace

int CUGCtrl::MoveCurrentRow(int action)
{
    CUGGridInfo& gi = *m_GI;
    const long long space = static_cast<long long>(gi.m_gridHeight) - gi.m_lockRowHeight;
    // A negative row index is measured with the default height.
    auto height = [this](long r) { return r < 0 ? m_GI->m_defRowHeight : GetRowHeight(r); };
    switch (action) {
    case UG_LINEUP:
        // A row before 0 is raised to 0 by AdjustTargetRow, and one past the end goes through its
        // hit-bottom handling.
        return GotoRow(gi.m_dragRow - 1);
    case UG_LINEDOWN:
        return GotoRow(gi.m_dragRow + 1);
    case UG_PAGEUP:
        // With uniform heights a page is the fitting row count minus one. From drag row 25 with 10
        // fitting rows, this gives 16 going up and 34 going down, clamped to the grid.
        if (gi.m_uniformRowHeightFlag && gi.m_defRowHeight > 0)
            return GotoRow(std::max(0L, gi.m_dragRow - static_cast<long>(std::max<long long>(1, space / gi.m_defRowHeight)) + 1));
        return GotoRow(PageTarget(gi.m_dragRow, -1, space, 0, gi.m_numberRows - 1, height));
    case UG_PAGEDOWN:
        if (gi.m_uniformRowHeightFlag && gi.m_defRowHeight > 0)
            return GotoRow(std::min(gi.m_numberRows - 1,
                                    gi.m_dragRow + static_cast<long>(std::max<long long>(1, space / gi.m_defRowHeight)) - 1));
        return GotoRow(PageTarget(gi.m_dragRow, +1, space, 0, gi.m_numberRows - 1, height));
    case UG_TOP:
        return GotoRow(0);
    case UG_BOTTOM:
        return GotoRow(gi.m_numberRows - 1);
    default:
        return 0;
    }
}

int CUGCtrl::MoveCurrentCol(int action)
{
    // UG_LINEUP and UG_LINEDOWN step one column left or right here, and pages always measure real
    // widths.
    CUGGridInfo& gi = *m_GI;
    const long long space = static_cast<long long>(gi.m_gridWidth) - gi.m_lockColWidth;
    auto width = [this](long c) { return GetColWidth(static_cast<int>(c)); };
    switch (action) {
    case UG_LINEUP:
        return GotoCol(gi.m_dragCol - 1);
    case UG_LINEDOWN:
        return GotoCol(gi.m_dragCol + 1);
    case UG_PAGEUP:
        return GotoCol(static_cast<int>(PageTarget(gi.m_dragCol, -1, space, 0, gi.m_numberCols - 1, width)));
    case UG_PAGEDOWN:
        return GotoCol(static_cast<int>(PageTarget(gi.m_dragCol, +1, space, 0, gi.m_numberCols - 1, width)));
    case UG_TOP:
        return GotoCol(0);
    case UG_BOTTOM:
        return GotoCol(gi.m_numberCols - 1);
    default:
        return 0;
    }
}

int CUGCtrl::MoveTopRow(int action)
{
    // Only scrolls the view. Returns 1 for an empty grid, otherwise whatever SetTopRow gives.
    CUGGridInfo& gi = *m_GI;
    if (gi.m_numberRows <= 0)
        return 1;
    const long long space = static_cast<long long>(gi.m_gridHeight) - gi.m_lockRowHeight;
    auto height = [this](long r) { return GetRowHeight(r); };
    switch (action) {
    case UG_LINEUP: {
        long row = gi.m_topRow - 1;
        // Rows of zero height are passed over so a line step lands on a row that has height. The
        // loop stops at the first unlocked row going up and at m_maxTopRow going down.
        while (row > gi.m_numLockRows && GetRowHeight(row) == 0)
            --row;
        return SetTopRow(row);
    }
    case UG_LINEDOWN: {
        long row = gi.m_topRow + 1;
        while (row < gi.m_maxTopRow && GetRowHeight(row) == 0)
            ++row;
        return SetTopRow(row);
    }
    case UG_PAGEUP:
        if (gi.m_uniformRowHeightFlag && gi.m_defRowHeight > 0)
            return SetTopRow(gi.m_topRow - static_cast<long>(std::max<long long>(1, space / gi.m_defRowHeight)));
        return SetTopRow(PageTarget(gi.m_topRow, -1, space, 0, gi.m_numberRows - 1, height));
    case UG_PAGEDOWN:
        if (gi.m_uniformRowHeightFlag && gi.m_defRowHeight > 0)
            return SetTopRow(gi.m_topRow + static_cast<long>(std::max<long long>(1, space / gi.m_defRowHeight)));
        // PageTarget gives the last row that fits below the top row, and the row after it becomes
        // the new top. From top 10 with rows 11 to 13 fitting, the new top is 14.
        return SetTopRow(PageTarget(gi.m_topRow, +1, space, 0, gi.m_numberRows - 1, height) + 1);
    case UG_TOP:
        return SetTopRow(0);
    case UG_BOTTOM:
        return SetTopRow(gi.m_maxTopRow);
    default:
        return 0;
    }
}

int CUGCtrl::MoveLeftCol(int action)
{
    CUGGridInfo& gi = *m_GI;
    if (gi.m_numberCols <= 0)
        return 1;
    const long long space = static_cast<long long>(gi.m_gridWidth) - gi.m_lockColWidth;
    auto width = [this](long c) { return GetColWidth(static_cast<int>(c)); };
    switch (action) {
    case UG_LINEUP:
        return SetLeftCol(gi.m_leftCol - 1);
    case UG_LINEDOWN:
        return SetLeftCol(gi.m_leftCol + 1);
    case UG_PAGEUP:
        return SetLeftCol(static_cast<int>(PageTarget(gi.m_leftCol, -1, space, 0, gi.m_numberCols - 1, width)));
    case UG_PAGEDOWN:
        // The +1 makes the column after the last one fitting the new left column, as in
        // MoveTopRow.
        return SetLeftCol(static_cast<int>(PageTarget(gi.m_leftCol, +1, space, 0, gi.m_numberCols - 1, width)) + 1);
    case UG_TOP:
        return SetLeftCol(0);
    case UG_BOTTOM:
        return SetLeftCol(gi.m_maxLeftCol);
    default:
        return 0;
    }
}

// ---- selection ---------------------------------------------------------------------------------------

int CUGCtrl::ClearSelection()
{
    m_GI->m_multiSelect.ClearAll();
    // The drag cell is pulled back to the current cell, so the next move starts from there.
    m_GI->m_dragCol = m_GI->m_currentCol;
    m_GI->m_dragRow = m_GI->m_currentRow;
    return 0;
}

int CUGCtrl::SelectRange(int startCol, long startRow, int endCol, long endRow)
{
    // Returns 1 without change when multi-select is off. The end cell becomes the drag cell, but
    // the current cell does not move and no notifications run. The range is repainted with its
    // corners normalized.
    if (!m_GI->m_multiSelectFlag)
        return 1;
    m_GI->m_multiSelect.StartBlock(startCol, startRow);
    m_GI->m_multiSelect.EndBlock(endCol, endRow);
    m_GI->m_dragCol = endCol;
    m_GI->m_dragRow = endRow;
    RedrawRange(std::min(startCol, endCol), std::min(startRow, endRow), std::max(startCol, endCol),
                std::max(startRow, endRow));
    return 0;
}

int CUGCtrl::SelectCell(int col, long row)
{
    // Neither checks m_multiSelectFlag nor moves the drag cell.
    m_GI->m_multiSelect.StartBlock(col, row);
    m_GI->m_multiSelect.EndBlock(col, row);
    RedrawCell(col, row);
    return 0;
}

// 0 means a cell was returned, which is how GetSelectedText uses it.
int CUGCtrl::EnumFirstSelected(int* col, long* row) { return m_GI->m_multiSelect.EnumFirstSelected(col, row); }
int CUGCtrl::EnumNextSelected(int* col, long* row) { return m_GI->m_multiSelect.EnumNextSelected(col, row); }

// ---- move notifications --------------------------------------------------------------------------------

void CUGCtrl::MoveNotifications()
{
    // Brings the current cell in line with the drag cell, fires callbacks against the m_last
    // fields, then stores the new state as last. GotoCell, GotoRow, GotoCol, SetTopRow and
    // SetLeftCol all end here.
    CUGGridInfo& gi = *m_GI;
    if (gi.m_multiSelectFlag && !m_editInProgress) {
        CUGMultiSelect& select = gi.m_multiSelect;
        // m_moveType picks the selection handler. When a block then exists its origin becomes the
        // current cell, otherwise the drag cell does.
        switch (gi.m_moveType) {
        case UG_MOVE_PROGRAM:
            select.OnKeyMove(gi.m_dragCol, gi.m_dragRow);
            break;
        case UG_MOVE_LBUTTON:
            select.OnLClick(gi.m_dragCol, gi.m_dragRow, gi.m_mouseKeyFlags);
            break;
        case UG_MOVE_RBUTTON:
            select.OnRClick(gi.m_dragCol, gi.m_dragRow, gi.m_mouseKeyFlags);
            break;
        case UG_MOVE_DRAG:
            select.OnMouseMove(gi.m_dragCol, gi.m_dragRow, gi.m_mouseKeyFlags);
            break;
        default:
            break;
        }
        int col = gi.m_dragCol;
        long row = gi.m_dragRow;
        if (select.GetNumberBlocks() > 0)
            select.GetOrigin(&col, &row);
        gi.m_currentCol = col;
        gi.m_currentRow = row;
    } else {
        gi.m_currentCol = gi.m_dragCol;
        gi.m_currentRow = gi.m_dragRow;
    }
    // Data source before control and column before row; then one OnCellChange for either change,
    // and then the view changes.
    const bool colChanged = gi.m_currentCol != gi.m_lastCol;
    const bool rowChanged = gi.m_currentRow != gi.m_lastRow;
    if (colChanged) {
        gi.m_defDataSource->OnColChange(gi.m_lastCol, gi.m_currentCol);
        OnColChange(gi.m_lastCol, gi.m_currentCol);
    }
    if (rowChanged) {
        gi.m_defDataSource->OnRowChange(gi.m_lastRow, gi.m_currentRow);
        OnRowChange(gi.m_lastRow, gi.m_currentRow);
    }
    if (colChanged || rowChanged)
        OnCellChange(gi.m_lastCol, gi.m_currentCol, gi.m_lastRow, gi.m_currentRow);
    if (gi.m_leftCol != gi.m_lastLeftCol)
        OnLeftColChange(gi.m_lastLeftCol, gi.m_leftCol);
    if (gi.m_topRow != gi.m_lastTopRow)
        OnTopRowChange(gi.m_lastTopRow, gi.m_topRow);
    if (colChanged || rowChanged) {
        CUGCell cell;
        // The old cell loses focus only if it lies inside the grid. The new cell gains it whenever
        // both indexes are non-negative.
        if (gi.m_lastCol >= 0 && gi.m_lastRow >= 0 && gi.m_lastCol < gi.m_numberCols && gi.m_lastRow < gi.m_numberRows) {
            GetCellIndirect(gi.m_lastCol, gi.m_lastRow, &cell);
            GetCellType(cell.GetCellType())->OnKillFocus(gi.m_lastCol, gi.m_lastRow, &cell);
        }
        if (gi.m_currentCol >= 0 && gi.m_currentRow >= 0) {
            GetCellIndirect(gi.m_currentCol, gi.m_currentRow, &cell);
            GetCellType(cell.GetCellType())->OnSetFocus(gi.m_currentCol, gi.m_currentRow, &cell);
        }
    }
    // A repaint needs both update flags on and an existing window.
    if (gi.m_enableUpdate && m_enableUpdateAll && m_hWnd)
        RepaintAfterMove();
    // Stored last, so every callback above still sees the previous values in the m_last fields.
    gi.m_lastTopRow = gi.m_topRow;
    gi.m_lastRow = gi.m_currentRow;
    gi.m_lastLeftCol = gi.m_leftCol;
    gi.m_lastCol = gi.m_currentCol;
}
