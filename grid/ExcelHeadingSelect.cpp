#include "grid/ExcelHeadingSelect.h"

#include "grid/CUGCtrl.h"

namespace excelhdg {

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
