#pragma once
// What the heading windows (the row heading, the column heading and the corner button where
// they meet) hold alike: the grid and the sheet they show, the cell each heading cell is read
// into before it is drawn, and whether the mouse is sizing or may start sizing there.
#include "grid/CUGCell.h"
#include "grid/CUGPart.h"
#include "platform/mfc/CWnd.h"

class CUGHeading : public CUGPart<CWnd> {
public:
    int IsSizing() const { return m_isSizing; }
    // 1 while the pointer rests where a button press would start sizing.
    int CanSize() const { return m_canSize; }

protected:
    CUGCtrl* Ctrl() const { return m_ctrl; }
    CUGGridInfo* Sheet() const { return m_GI; }
    // Draws the heading cell (col, row) in `rect` through its cell type, leaving `dc` as it was.
    void DrawCell(CDC& dc, int col, long row, RECT rect);
    // Repaints the window at once, when it has been created.
    void RedrawNow();

    CUGCell m_cell;
    int m_isSizing = 0;
    int m_canSize = 0;
};
