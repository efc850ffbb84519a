#pragma once
// What the heading windows (the row heading, the column heading and the corner button where
// they meet) hold alike: the grid and the sheet they show, the cell each heading cell is read
// into before it is drawn, and whether the mouse is sizing or may start sizing there.
#include "grid/CUGCell.h"
#include "platform/mfc/CWnd.h"

class CUGCtrl;
class CUGGridInfo;

class CUGHeading : public CWnd {
public:
    void Attach(CUGCtrl* ctrl, CUGGridInfo* sheet)
    {
        m_ctrl = ctrl;
        m_GI = sheet;
    }
    void SetSheet(CUGGridInfo* sheet) { m_GI = sheet; }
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

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_GI = nullptr;
    CUGCell m_cell;
    int m_isSizing = 0;
    int m_canSize = 0;
};
