#pragma once
// What the worksheet headings share when they select whole columns or rows: making a cell
// current without the grid's own selection rules getting in between.
class CUGCtrl;

namespace excelhdg {

// Makes (col, row) the current cell while leaving the selection blocks as they are.
void MoveCurrentCell(CUGCtrl& grid, int col, long row);

} // namespace excelhdg
