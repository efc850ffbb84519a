#pragma once
// The worksheet's row heading: a click on a row's heading selects the whole row, a drag
// extends the selection over the rows passed, Shift extends the selection to the clicked row
// and Ctrl adds the row as a further block. On a row border it sizes the row as the plain
// heading does.
#include "grid/CUGSideHdg.h"
#include "grid/ExcelHeadingSelect.h"

class CExcelSideHdg : public CUGSideHdg {
public:
    int IsDragSelecting() const { return m_drag.selecting; }
    long LastDragRow() const { return m_drag.last; }
    // The row at y in this window (locked rows first, then from the top row on), or -1 below
    // the last one.
    long RowAt(int y) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    excelhdg::LineDrag m_drag;
};
