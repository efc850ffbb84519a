#pragma once
// The column heading above the cell area: draws the heading cells of the scrolling and locked
// columns, sizes columns with the mouse (live, or with a sizing line in mode 1), fits a column
// on a double click on its border, and forwards clicks to the grid's notifications.
#include "grid/CUGAxisHeading.h"

class CUGTopHdg : public CUGAxisHeading {
public:
    CUGTopHdg();
    int GetCellRect(POINT point, int* col, long* row, RECT* rect) override;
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
    void Paint() override;
    long PlaceBorderAt(POINT point) const override;
    bool CanSizePlace(long col) override;
    bool CanSizeDepth() override;
    void StartPlaceSizing(long col, POINT point) override;
    void DragPlaceSizing(POINT point) override;
    void EndPlaceSizing(POINT point) override;
    void PressedOffBorders(POINT point) override;
    bool DoubleClicked(POINT point) override;

private:
    void DrawSizingLine();
    // In sizing mode 1 the cells wait for the release, and a line shows where the sizing
    // column's border will be when it is `width` wide.
    void MoveSizingLine(int width);

    int m_sizingCol = -1;
    int m_sizingStartWidth = 0;
    int m_sizingStartX = 0;
    RECT m_sizingLine{-1, 0, -1, 0};
    int m_lastLeftCol = -1;
};
