#include "grid/CExcelTopHdg.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/ExcelHeadingSelect.h"

int CExcelTopHdg::ColAt(int x) const
{
    const CUGGridInfo& gi = *Sheet();
    if (x < 0)
        return -1;
    int right = 0;
    for (int col = 0; col < gi.m_numLockCols && col < gi.m_numberCols; ++col) {
        right += Ctrl()->GetColWidth(col);
        if (x < right)
            return col;
    }
    for (int col = std::max(gi.m_leftCol, gi.m_numLockCols); col < gi.m_numberCols; ++col) {
        right += Ctrl()->GetColWidth(col);
        if (x < right)
            return col;
    }
    return -1;
}

void CExcelTopHdg::StartSelection(int col, WPARAM keys)
{
    CUGCtrl& grid = *Ctrl();
    CUGGridInfo& gi = *Sheet();
    CUGMultiSelect& select = gi.m_multiSelect;
    if (keys & MK_SHIFT) {
        int left = 0, right = 0;
        long top = 0, bottom = 0;
        if (select.GetNumberBlocks() == 0)
            select.StartBlock(std::max(gi.m_currentCol, 0), 0);
        else if (select.GetTotalRange(&left, &top, &right, &bottom), top != 0)
            select.StartBlock(left, 0);
    } else {
        if (!(keys & MK_CONTROL))
            select.ClearAll();
        select.StartBlock(col, 0);
        excelhdg::MoveCurrentCell(grid, col, 0);
    }
    select.EndBlock(col, gi.m_numberRows - 1);
    m_lastDragCol = col;
    grid.RedrawAll();
}

LRESULT CExcelTopHdg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CUGCtrl* grid = Ctrl();
    if (!grid)
        return CUGTopHdg::WindowProc(message, wParam, lParam);
    CUGGridInfo& gi = *Sheet();
    const int x = GET_X_LPARAM(lParam);
    switch (message) {
    case WM_LBUTTONDOWN: {
        if (CanSize() || m_dragSelect || !gi.m_multiSelectFlag)
            return CUGTopHdg::WindowProc(message, wParam, lParam);
        if (CWnd* cells = grid->GetGridWnd(); cells && ::GetFocus() != cells->m_hWnd)
            cells->SetFocus();
        m_dragSelect = 1;
        SetCapture();
        const int col = ColAt(x);
        if (col >= 0 && gi.m_numberRows > 0)
            StartSelection(col, wParam);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!m_dragSelect)
            return CUGTopHdg::WindowProc(message, wParam, lParam);
        const int col = ColAt(x);
        if (col >= 0 && col != m_lastDragCol && gi.m_numberRows > 0) {
            gi.m_multiSelect.EndBlock(col, gi.m_numberRows - 1);
            m_lastDragCol = col;
            grid->RedrawAll();
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!m_dragSelect)
            return CUGTopHdg::WindowProc(message, wParam, lParam);
        m_dragSelect = 0;
        m_lastDragCol = -1;
        ::ReleaseCapture();
        const int col = ColAt(x);
        if (col >= 0 && gi.m_numberRows > 0) {
            gi.m_dragCol = col;
            gi.m_dragRow = gi.m_numberRows - 1;
        }
        return 0;
    }
    default:
        return CUGTopHdg::WindowProc(message, wParam, lParam);
    }
}
