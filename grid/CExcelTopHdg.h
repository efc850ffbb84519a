#pragma once
// The worksheet's column heading: a click on a column's heading selects the whole column, a
// drag extends the selection over the columns passed, Shift extends the selection to the
// clicked column and Ctrl adds the column as a further block. On a column border it sizes the
// column as the plain heading does.
#include "grid/CUGTopHdg.h"
#include "grid/ExcelHeadingSelect.h"

class CExcelTopHdg : public CUGTopHdg {
public:
    int IsDragSelecting() const { return m_drag.selecting; }
    int LastDragCol() const { return static_cast<int>(m_drag.last); }
    // The column at x in this window (locked columns first, then from the left column on), or
    // -1 right of the last one.
    int ColAt(int x) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    excelhdg::LineDrag m_drag;
};
