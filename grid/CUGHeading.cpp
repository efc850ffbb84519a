/*
 * Shared drawing and depth-sizing steps of the heading windows. DrawCell reads a cell into m_cell
 * and draws it through its cell type between SaveDC and RestoreDC. PaintHeading wraps a paint
 * callback with the sheet's default font and the grid's DC setup. Depth sizing records the press
 * in Start, passes offsets from it in Drag, and lets headingwalk finish in End.
 */
#include "grid/CUGHeading.h"

#include "grid/CUGCtrl.h"
#include "grid/HeadingWalk.h"
#include "platform/gdi/Gdi.h"

void CUGHeading::DrawCell(CDC& dc, int col, long row, RECT rect)
{
    m_ctrl->GetCellIndirect(col, row, &m_cell);
    const int saved = dc.SaveDC();
    m_ctrl->GetCellType(m_cell.GetCellType())->OnDraw(&dc, &rect, col, row, &m_cell, 0, 0);
    dc.RestoreDC(saved);
}

void CUGHeading::PaintHeading(int section, const std::function<void(CDC& dc, const RECT& client)>& cells)
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    CFont* oldFont = m_GI->m_defFont ? dc.SelectObject(m_GI->m_defFont) : nullptr;
    m_ctrl->OnScreenDCSetup(&dc, nullptr, section);
    cells(dc, client);
    // The old font goes back only when one was replaced, so a sheet without a default font leaves
    // the DC alone.
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CUGHeading::RedrawNow()
{
    if (!m_hWnd)
        return;
    Invalidate(FALSE);
    UpdateWindow();
}

void CUGHeading::StartDepthSizing(const headingwalk::Depth& depth, int hdg, int at)
{
    m_isSizing = 1;
    m_depthIndex = hdg;
    m_depthStartAt = at;
    // hdg runs -1 .. -n, so -1 - hdg gives index 0 for -1 and 2 for -3.
    m_depthStartSize = headingwalk::DepthSize(*m_GI, depth, -1 - hdg);
    m_depthStartTotal = m_GI->*depth.total;
    SetCapture();
}

void CUGHeading::DragDepthSizing(const headingwalk::Depth& depth, int at)
{
    // The offset is taken from the press point, not from the previous move, and goes with the size
    // and total recorded at the press.
    headingwalk::DragDepth(*m_ctrl, *m_GI, depth, m_depthIndex, m_depthStartSize, m_depthStartTotal, at - m_depthStartAt);
}

void CUGHeading::EndDepthSizing(const headingwalk::Depth& depth)
{
    m_isSizing = 0;
    ::ReleaseCapture();
    headingwalk::EndDepthDrag(*m_ctrl, *m_GI, depth);
}
