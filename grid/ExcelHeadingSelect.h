#pragma once
// What the worksheet headings share when they select whole rows (the row heading) or whole
// columns (the column heading): finding the line under the pointer, the selection a press
// starts and a drag extends, and making a cell current without the grid's own selection
// rules getting in between.
#include "platform/base/WinTypes.h"

class CUGCtrl;
class CUGGridInfo;
class CWnd;

namespace excelhdg {

// Which lines a heading selects whole.
enum class Lines { Rows, Cols };

// A drag across a heading that selects the lines it passes.
struct LineDrag {
    int selecting = 0;  // 1 from the press that started it to the release
    long last = -1;     // the line the selection reaches; -1 outside a drag
};

// The line `at` pixels along the heading (the locked lines first, then from the first line
// scrolled to), or -1 before the first or past the last one.
long LineAt(CUGCtrl& grid, const CUGGridInfo& gi, Lines lines, int at);

// Answers a message of a heading that selects whole lines: a press on a line starts a
// selection of it (Shift extends the selection to it, Ctrl adds it as a further block), a
// drag extends it over the lines passed, the release ends it. False for what the plain
// heading answers instead: every other message, and a press where the heading would size a
// line (`canSize`) or where the grid selects only single blocks.
bool AnswerDrag(CWnd& heading, CUGCtrl& grid, CUGGridInfo& gi, Lines lines, bool canSize, LineDrag& drag, UINT message,
                WPARAM wParam, LPARAM lParam);

// Makes (col, row) the current cell while leaving the selection blocks as they are.
void MoveCurrentCell(CUGCtrl& grid, int col, long row);

} // namespace excelhdg
