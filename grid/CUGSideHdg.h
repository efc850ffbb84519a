#pragma once
// The row heading left of the cell area: draws the heading cells of the visible rows, sizes
// rows with the mouse and forwards clicks to the grid's notifications.
#include "grid/CUGAxisHeading.h"

class CUGSideHdg : public CUGAxisHeading {
public:
    CUGSideHdg();
    int GetCellRect(POINT point, int* col, long* row, RECT* rect) override;
    void Moved();
    // The outermost heading column takes what the others leave of the heading's width.
    void FitHeadingCols();
    // The row whose bottom border lies within two pixels of y, or -1.
    long BorderAt(int y) const;
    // The heading column whose right edge lies within two pixels of x (-1 .. -m), or 0.
    int HeadingColBorderAt(int x) const;

protected:
    void Paint() override;
    long PlaceBorderAt(POINT point) const override;
    bool CanSizePlace(long row) override;
    bool CanSizeDepth() override;
    void StartPlaceSizing(long row, POINT point) override;
    void DragPlaceSizing(POINT point) override;
    void EndPlaceSizing(POINT point) override;

private:
    // The row's height the pointer at `point` gives it.
    int DraggedHeight(POINT point) const;

    long m_sizingRow = -1;
    int m_sizingStartHeight = 0;
    int m_sizingStartY = 0;
};
