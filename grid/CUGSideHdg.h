#pragma once
// The row heading left of the cell area: draws the heading cells of the visible rows, sizes
// rows with the mouse and forwards clicks to the grid's notifications.
#include "grid/CUGHeading.h"

class CUGSideHdg : public CUGHeading {
public:
    int GetCellRect(POINT point, int* col, long* row, RECT* rect);
    void Moved();
    // The outermost heading column takes what the others leave of the heading's width.
    void FitHeadingCols();
    // The row whose bottom border lies within two pixels of y, or -1.
    long BorderAt(int y) const;
    // The heading column whose right edge lies within two pixels of x (-1 .. -m), or 0.
    int HeadingColBorderAt(int x) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();

    long m_sizingRow = -1;
    int m_sizingWhat = 0; // 0 a row height, 1 a heading column's width
    int m_sizingHdgCol = 0;
    int m_sizingStartHeight = 0;
    int m_sizingStartY = 0;
};
