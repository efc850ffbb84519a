#pragma once
// A heading that runs along one axis of the cells (the row heading down the rows, the column
// heading across the columns) and its window procedure: the mouse sizes the axis's rows or
// columns by their far border and the heading's own columns or rows by their inner edge, and
// other button presses go to the heading cell's type and to the grid's notifications.
#include "grid/CUGHeading.h"

namespace headingwalk {
struct ClickNotices;
}

class CUGAxisHeading : public CUGHeading {
public:
    // The heading cell under a point with its rectangle; 1 (col and row -1) when none.
    virtual int GetCellRect(POINT point, int* col, long* row, RECT* rect) = 0;

protected:
    // What sets the two headings apart besides the hooks below.
    struct Axis {
        const headingwalk::Depth* depth;           // the heading's own columns or rows
        const headingwalk::ClickNotices* notices;  // the grid's notifications of its clicks
        bool placesDown;                           // the rows or columns it heads run down
    };

    explicit CUGAxisHeading(const Axis& axis) : m_axis(axis) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void Paint() = 0;
    // The row or column whose far border lies under `point`, or -1; and whether the grid lets
    // the user size it.
    virtual long PlaceBorderAt(POINT point) const = 0;
    virtual bool CanSizePlace(long place) = 0;
    // Whether the grid lets the heading's own columns or rows be sized.
    virtual bool CanSizeDepth() = 0;
    // Sizing a row or column with the mouse: the button pressed on its border (capture is
    // taken), the pointer moved, the button released (capture is given back).
    virtual void StartPlaceSizing(long place, POINT point) = 0;
    virtual void DragPlaceSizing(POINT point) = 0;
    virtual void EndPlaceSizing(POINT point) = 0;
    // A left press away from any border, before the heading cell's type hears of it.
    virtual void PressedOffBorders(POINT) {}
    // A left double click; true when it was taken and the cell's type and the grid are not told.
    virtual bool DoubleClicked(POINT) { return false; }

private:
    // The pointer's place across the heading, where its own columns or rows lie.
    int Across(POINT point) const { return m_axis.placesDown ? point.x : point.y; }
    void PointerMoved(POINT point);
    void LeftPressed(POINT point);
    void LeftReleased(POINT point);
    void AnswerButton(UINT message, POINT point);

    Axis m_axis;
    int m_sizingWhat = 0;  // 0 a row or column, 1 one of the heading's own columns or rows
    int m_sizingHdg = 0;   // which of those (-1 .. -n)
};
