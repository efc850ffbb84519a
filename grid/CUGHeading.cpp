#include "grid/CUGHeading.h"

#include "grid/CUGCtrl.h"
#include "platform/gdi/Gdi.h"

void CUGHeading::DrawCell(CDC& dc, int col, long row, RECT rect)
{
    m_ctrl->GetCellIndirect(col, row, &m_cell);
    const int saved = dc.SaveDC();
    m_ctrl->GetCellType(m_cell.GetCellType())->OnDraw(&dc, &rect, col, row, &m_cell, 0, 0);
    dc.RestoreDC(saved);
}

void CUGHeading::RedrawNow()
{
    if (!m_hWnd)
        return;
    Invalidate(FALSE);
    UpdateWindow();
}
