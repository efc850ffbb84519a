#pragma once
// The column heading above the cell area: draws the heading cells of the scrolling and locked
// columns, sizes columns with the mouse (live, or with a sizing line in mode 1), fits a column
// on a double click on its border, and forwards clicks to the grid's notifications.
#include "grid/CUGHeading.h"

class CUGTopHdg : public CUGHeading {
public:
    // The heading cell under a point with its rectangle; 1 (col and row -1) when none.
    int GetCellRect(POINT point, int* col, long* row, RECT* rect);
    // The left edge of a column in this window, or -1 when it is not shown.
    int ColLeft(int col) const;
    void Moved();
    // The outermost heading row takes what the others leave of the heading's height.
    void FitHeadingRows();
    // The column whose right border lies within two pixels of x, or -1.
    int BorderAt(int x) const;
    // The heading row whose bottom edge lies within two pixels of y (-1 .. -n), or 0.
    long HeadingRowBorderAt(int y) const;
    const RECT& SizingLine() const { return m_sizingLine; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void DrawSizingLine();

    int m_sizingCol = -1;
    int m_sizingWhat = 0; // 0 a column width, 1 a heading row's height
    long m_sizingHdgRow = 0;
    int m_sizingStartWidth = 0;
    int m_sizingStartX = 0;
    RECT m_sizingLine{-1, 0, -1, 0};
    int m_lastLeftCol = -1;
};
