#include "grid/CExcelSideHdg.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/ExcelHeadingSelect.h"

long CExcelSideHdg::RowAt(int y) const
{
    const CUGGridInfo& gi = *Sheet();
    if (y < 0)
        return -1;
    long bottom = 0;
    for (long row = 0; row < gi.m_numLockRows && row < gi.m_numberRows; ++row) {
        bottom += Ctrl()->GetRowHeight(row);
        if (y < bottom)
            return row;
    }
    for (long row = std::max(gi.m_topRow, gi.m_numLockRows); row < gi.m_numberRows; ++row) {
        bottom += Ctrl()->GetRowHeight(row);
        if (y < bottom)
            return row;
        if (bottom > gi.m_gridHeight + 1024L * 1024L)
            break;  // far below the window: no row is there
    }
    return -1;
}

void CExcelSideHdg::StartSelection(long row, WPARAM keys)
{
    CUGCtrl& grid = *Ctrl();
    CUGGridInfo& gi = *Sheet();
    CUGMultiSelect& select = gi.m_multiSelect;
    if (keys & MK_SHIFT) {
        int left = 0, right = 0;
        long top = 0, bottom = 0;
        if (select.GetNumberBlocks() == 0)
            select.StartBlock(0, std::max(gi.m_currentRow, 0L));
        else if (select.GetTotalRange(&left, &top, &right, &bottom), left != 0)
            select.StartBlock(0, top);
    } else {
        if (!(keys & MK_CONTROL))
            select.ClearAll();
        select.StartBlock(0, row);
        excelhdg::MoveCurrentCell(grid, 0, row);
    }
    select.EndBlock(gi.m_numberCols - 1, row);
    m_lastDragRow = row;
    grid.RedrawAll();
}

LRESULT CExcelSideHdg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CUGCtrl* grid = Ctrl();
    if (!grid)
        return CUGSideHdg::WindowProc(message, wParam, lParam);
    CUGGridInfo& gi = *Sheet();
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_LBUTTONDOWN: {
        if (CanSize() || m_dragSelect || !gi.m_multiSelectFlag)
            return CUGSideHdg::WindowProc(message, wParam, lParam);
        if (CWnd* cells = grid->GetGridWnd(); cells && ::GetFocus() != cells->m_hWnd)
            cells->SetFocus();
        m_dragSelect = 1;
        SetCapture();
        const long row = RowAt(y);
        if (row >= 0 && gi.m_numberCols > 0)
            StartSelection(row, wParam);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!m_dragSelect)
            return CUGSideHdg::WindowProc(message, wParam, lParam);
        const long row = RowAt(y);
        if (row >= 0 && row != m_lastDragRow && gi.m_numberCols > 0) {
            gi.m_multiSelect.EndBlock(gi.m_numberCols - 1, row);
            m_lastDragRow = row;
            grid->RedrawAll();
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!m_dragSelect)
            return CUGSideHdg::WindowProc(message, wParam, lParam);
        m_dragSelect = 0;
        m_lastDragRow = -1;
        ::ReleaseCapture();
        const long row = RowAt(y);
        if (row >= 0 && gi.m_numberCols > 0) {
            gi.m_dragCol = gi.m_numberCols - 1;
            gi.m_dragRow = row;
        }
        return 0;
    }
    default:
        return CUGSideHdg::WindowProc(message, wParam, lParam);
    }
}
