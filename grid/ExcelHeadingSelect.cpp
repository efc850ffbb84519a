#include "grid/ExcelHeadingSelect.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"

#include <algorithm>

namespace excelhdg {
namespace {

// How many cells each selected line spans: all the columns of a row, all the rows of a column.
long Across(const CUGGridInfo& gi, Lines lines)
{
    return lines == Lines::Rows ? static_cast<long>(gi.m_numberCols) : gi.m_numberRows;
}

// The first and the last cell of a line, the corners of the block that selects it whole.
void StartAt(CUGMultiSelect& select, Lines lines, long line)
{
    if (lines == Lines::Rows)
        select.StartBlock(0, line);
    else
        select.StartBlock(static_cast<int>(line), 0);
}

void EndAt(const CUGGridInfo& gi, Lines lines, long line, int* col, long* row)
{
    *col = lines == Lines::Rows ? gi.m_numberCols - 1 : static_cast<int>(line);
    *row = lines == Lines::Rows ? line : gi.m_numberRows - 1;
}

void StartSelection(CUGCtrl& grid, CUGGridInfo& gi, Lines lines, LineDrag& drag, long line, WPARAM keys)
{
    CUGMultiSelect& select = gi.m_multiSelect;
    const bool rows = lines == Lines::Rows;
    if (keys & MK_SHIFT) {
        // From the current line, or from where the selection starts unless it already
        // starts with whole lines.
        int left = 0, right = 0;
        long top = 0, bottom = 0;
        if (select.GetNumberBlocks() == 0)
            StartAt(select, lines, rows ? std::max(gi.m_currentRow, 0L) : std::max(gi.m_currentCol, 0));
        else if (select.GetTotalRange(&left, &top, &right, &bottom), (rows ? left : top) != 0)
            StartAt(select, lines, rows ? top : left);
    } else {
        if (!(keys & MK_CONTROL))
            select.ClearAll();
        StartAt(select, lines, line);
        if (rows)
            MoveCurrentCell(grid, 0, line);
        else
            MoveCurrentCell(grid, static_cast<int>(line), 0);
    }
    int col = 0;
    long row = 0;
    EndAt(gi, lines, line, &col, &row);
    select.EndBlock(col, row);
    drag.last = line;
    grid.RedrawAll();
}

} // namespace

long LineAt(CUGCtrl& grid, const CUGGridInfo& gi, Lines lines, int at)
{
    if (at < 0)
        return -1;
    const bool rows = lines == Lines::Rows;
    const long count = rows ? gi.m_numberRows : gi.m_numberCols;
    const long locked = rows ? gi.m_numLockRows : gi.m_numLockCols;
    const long first = rows ? gi.m_topRow : gi.m_leftCol;
    const long extent = rows ? gi.m_gridHeight : gi.m_gridWidth;
    auto sizeOf = [&](long line) { return rows ? grid.GetRowHeight(line) : grid.GetColWidth(static_cast<int>(line)); };
    long end = 0;
    for (long line = 0; line < locked && line < count; ++line) {
        end += sizeOf(line);
        if (at < end)
            return line;
    }
    for (long line = std::max(first, locked); line < count; ++line) {
        end += sizeOf(line);
        if (at < end)
            return line;
        if (end > extent + 1024L * 1024L)
            break;  // far beyond the window: no line is there
    }
    return -1;
}

bool AnswerDrag(CWnd& heading, CUGCtrl& grid, CUGGridInfo& gi, Lines lines, bool canSize, LineDrag& drag, UINT message,
                WPARAM wParam, LPARAM lParam)
{
    const int at = lines == Lines::Rows ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
    switch (message) {
    case WM_LBUTTONDOWN: {
        if (canSize || drag.selecting || !gi.m_multiSelectFlag)
            return false;
        if (CWnd* cells = grid.GetGridWnd(); cells && ::GetFocus() != cells->m_hWnd)
            cells->SetFocus();
        drag.selecting = 1;
        heading.SetCapture();
        const long line = LineAt(grid, gi, lines, at);
        if (line >= 0 && Across(gi, lines) > 0)
            StartSelection(grid, gi, lines, drag, line, wParam);
        return true;
    }
    case WM_MOUSEMOVE: {
        if (!drag.selecting)
            return false;
        const long line = LineAt(grid, gi, lines, at);
        if (line >= 0 && line != drag.last && Across(gi, lines) > 0) {
            int col = 0;
            long row = 0;
            EndAt(gi, lines, line, &col, &row);
            gi.m_multiSelect.EndBlock(col, row);
            drag.last = line;
            grid.RedrawAll();
        }
        return true;
    }
    case WM_LBUTTONUP: {
        if (!drag.selecting)
            return false;
        drag.selecting = 0;
        drag.last = -1;
        ::ReleaseCapture();
        // The selection's far corner is where a later Shift+move of the current cell goes on from.
        const long line = LineAt(grid, gi, lines, at);
        if (line >= 0 && Across(gi, lines) > 0)
            EndAt(gi, lines, line, &gi.m_dragCol, &gi.m_dragRow);
        return true;
    }
    default:
        return false;
    }
}

void MoveCurrentCell(CUGCtrl& grid, int col, long row)
{
    CUGGridInfo& gi = *grid.GetSheetInfo();
    if (gi.m_dragCol == col && gi.m_dragRow == row) {
        gi.m_currentCol = col;
        gi.m_currentRow = row;
        return;
    }
    // A scroll-type move leaves the blocks alone; the current cell then follows the origin of
    // the block the heading has just started.
    const int moveType = gi.m_moveType;
    gi.m_moveType = UG_MOVE_SCROLL;
    grid.GotoCell(col, row);
    gi.m_moveType = moveType;
}

} // namespace excelhdg
