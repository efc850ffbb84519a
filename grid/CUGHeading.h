#pragma once
// What the heading windows (the row heading, the column heading and the corner button where
// they meet) hold alike: the grid and the sheet they show, the cell each heading cell is read
// into before it is drawn, and whether the mouse is sizing or may start sizing there.
#include "grid/CUGCell.h"
#include "grid/CUGPart.h"
#include "platform/mfc/CWnd.h"

#include <functional>

namespace headingwalk {
struct Depth;
}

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
    // WM_PAINT of a heading: `cells(dc, client)` draws into the paint DC with the sheet's
    // default font selected and the DC set up for `section` (UG_SIDEHEADING, ...).
    void PaintHeading(int section, const std::function<void(CDC& dc, const RECT& client)>& cells);

    // Sizing a heading row (column heading) or heading column (row heading) with the mouse:
    // the button pressed on the inner edge of `hdg` (-1 .. -n) at `at` across the heading, the
    // pointer moved to `at`, the button released (the grid is told the heading's new size).
    void StartDepthSizing(const headingwalk::Depth& depth, int hdg, int at);
    void DragDepthSizing(const headingwalk::Depth& depth, int at);
    void EndDepthSizing(const headingwalk::Depth& depth);

    CUGCell m_cell;
    int m_isSizing = 0;
    int m_canSize = 0;

private:
    // The heading row or column being sized, and where the pointer, it and the whole heading
    // were when the button was pressed.
    int m_depthIndex = 0;
    int m_depthStartAt = 0;
    int m_depthStartSize = 0;
    int m_depthStartTotal = 0;
};
