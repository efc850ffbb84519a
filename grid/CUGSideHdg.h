#pragma once
// The row heading left of the cell area: draws the heading cells of the visible rows, sizes
// rows with the mouse and forwards clicks to the grid's notifications.
#include "grid/CUGCell.h"
#include "platform/mfc/CWnd.h"

class CUGCtrl;
class CUGGridInfo;

class CUGSideHdg : public CWnd {
public:
    void Attach(CUGCtrl* ctrl, CUGGridInfo* sheet)
    {
        m_ctrl = ctrl;
        m_GI = sheet;
    }
    void SetSheet(CUGGridInfo* sheet) { m_GI = sheet; }
    int GetCellRect(POINT point, int* col, long* row, RECT* rect);
    void Moved();
    // The outermost heading column takes what the others leave of the heading's width.
    void FitHeadingCols();
    // The row whose bottom border lies within two pixels of y, or -1.
    long BorderAt(int y) const;
    // The heading column whose right edge lies within two pixels of x (-1 .. -m), or 0.
    int HeadingColBorderAt(int x) const;
    int IsSizing() const { return m_isSizing; }
    // 1 while the pointer rests where a button press would start sizing.
    int CanSize() const { return m_canSize; }

protected:
    CUGCtrl* Ctrl() const { return m_ctrl; }
    CUGGridInfo* Sheet() const { return m_GI; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    int RowTop(long row) const;

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_GI = nullptr;
    CUGCell m_cell;
    int m_isSizing = 0;
    int m_canSize = 0;
    long m_sizingRow = -1;
    int m_sizingWhat = 0; // 0 a row height, 1 a heading column's width
    int m_sizingHdgCol = 0;
    int m_sizingStartX = 0;
    int m_sizingStartTotal = 0;
    int m_sizingStartHeight = 0;
    int m_sizingStartY = 0;
};
