/*
 * Draws the column heading and lets the mouse size columns. One walk over the shown columns (the
 * locked ones first, then from m_leftCol on while they fit) feeds ColLeft, BorderAt, cell lookup
 * and painting. Sizing follows the base's Start, Drag, End order. During a drag, each shown row's
 * cell type and then the grid may change the width. In sizing mode 1 only an XOR line on the grid
 * window follows the border, while other modes redraw the grid on every move. On release, the cell
 * types and the grid confirm the width. Paint records the left column, so Moved redraws only after
 * horizontal scrolling.
 */
#include "grid/CUGTopHdg.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/HeadingWalk.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The shown columns: the locked ones, then from the left column on, while they fit in `width`.
auto ShownCols(CUGCtrl* ctrl, const CUGGridInfo& gi, int width)
{
    return headingwalk::ShownWalk(gi.m_numberCols, gi.m_numLockCols, gi.m_leftCol, width,
                                  [ctrl](int col) { return ctrl->GetColWidth(col); });
}

} // namespace

CUGTopHdg::CUGTopHdg()
    : CUGAxisHeading(Axis{&headingwalk::kTopHeadingRows, &headingwalk::kTopHeadingNotices, false})
{
}

int CUGTopHdg::ColLeft(int col) const
{
    return headingwalk::ShownStart(ShownCols(m_ctrl, *m_GI, m_GI->m_gridWidth), col);
}

int CUGTopHdg::BorderAt(int x) const
{
    return headingwalk::ShownBorderAt<int>(ShownCols(m_ctrl, *m_GI, m_GI->m_gridWidth), x);
}

long CUGTopHdg::HeadingRowBorderAt(int y) const
{
    return headingwalk::DepthBorderAt(*m_GI, headingwalk::kTopHeadingRows, y);
}

int CUGTopHdg::GetCellRect(POINT point, int* col, long* row, RECT* rect)
{
    return headingwalk::HeadingCellRect(ShownCols(m_ctrl, *m_GI, m_GI->m_gridWidth), *m_GI,
                                        headingwalk::kTopHeadingRows, false, point, col, row, rect);
}

void CUGTopHdg::Paint()
{
    PaintHeading(UG_TOPHEADING, [this](CDC& dc, const RECT& client) {
        const CUGGridInfo& gi = *m_GI;
        LONG right = 0;
        LONG y = 0;
        // Heading rows go from -n at the top down to -1, the last one drawn, against the cells.
        for (int k = gi.m_numberTopHdgRows - 1; k >= 0; --k) {
            const int h = gi.m_topHdgHeights[static_cast<size_t>(k)];
            const long row = -1 - k;
            if (h > 0) {
                ShownCols(m_ctrl, gi, client.right)([&](int col, LONG x, int w) {
                    if (w > 0)
                        DrawCell(dc, col, row, RECT{x, y, x + w, y + h});
                    // `right` keeps the furthest right edge of any column walked.
                    right = std::max(right, x + w);
                    return true;
                });
            }
            y += h;
        }
        // The strip right of the last column is filled at full height. The strip under the heading
        // rows is filled only up to `right`, so the two fills never overlap.
        if (right < client.right) {
            RECT blank{right, 0, client.right, client.bottom};
            dc.FillSolidRect(&blank, m_ctrl->GetDefaultBackColor(UG_TOPHEADING));
        }
        if (y < client.bottom) {
            RECT blank{0, y, std::min(right, client.right), client.bottom};
            dc.FillSolidRect(&blank, m_ctrl->GetDefaultBackColor(UG_TOPHEADING));
        }
    });
    // Moved compares against this to tell whether the view scrolled since the last paint.
    m_lastLeftCol = m_GI->m_leftCol;
}

void CUGTopHdg::FitHeadingRows()
{
    if (headingwalk::FitOutermost(*m_ctrl, *m_GI, headingwalk::kTopHeadingRows))
        RedrawNow();
}

void CUGTopHdg::Moved()
{
    if (m_hWnd && m_GI->m_leftCol != m_lastLeftCol)
        RedrawNow();
}

void CUGTopHdg::DrawSizingLine()
{
    // A left edge below 0 means no line is on screen. DrawFocusRect inverts pixels, so drawing the
    // same rectangle again erases it.
    if (m_sizingLine.left < 0)
        return;
    CUGGrid* grid = m_ctrl->GetGridWnd();
    CClientDC dc(grid);
    dc.DrawFocusRect(&m_sizingLine);
}

void CUGTopHdg::MoveSizingLine(int width)
{
    if (m_GI->m_userSizingMode != 1)
        return;
    DrawSizingLine();
    // For example, a column left of 100 and a width of 60 put the line over x 159 to 160, down the
    // full grid height.
    const int x = ColLeft(m_sizingCol) + width;
    m_sizingLine = RECT{x - 1, 0, x + 1, m_GI->m_gridHeight};
    DrawSizingLine();
}

long CUGTopHdg::PlaceBorderAt(POINT point) const
{
    return BorderAt(point.x);
}

bool CUGTopHdg::CanSizePlace(long col)
{
    return m_ctrl->OnCanSizeCol(static_cast<int>(col)) != 0;
}

bool CUGTopHdg::CanSizeDepth()
{
    return m_ctrl->OnCanSizeTopHdg() != 0;
}

void CUGTopHdg::StartPlaceSizing(long col, POINT point)
{
    m_sizingCol = static_cast<int>(col);
    m_sizingStartWidth = m_ctrl->GetColWidth(m_sizingCol);
    m_sizingStartX = point.x;
    MoveSizingLine(m_sizingStartWidth);
}

void CUGTopHdg::DragPlaceSizing(POINT point)
{
    CUGGridInfo& gi = *m_GI;
    int width = std::max(0, m_sizingStartWidth + static_cast<int>(point.x) - m_sizingStartX);
    // Rows run from the top row to before the bottom row, capped at the row count. Each cell type,
    // and then the grid, may change `width` in turn.
    for (long row = gi.m_topRow; row < gi.m_bottomRow && row < gi.m_numberRows; ++row)
        m_ctrl->GetCellTypeObject(m_sizingCol, row)->OnChangingCellWidth(m_sizingCol, row, &width);
    m_ctrl->OnColSizing(m_sizingCol, &width);
    // Floored again, because the callbacks may return a negative width.
    width = std::max(0, width);
    // During the drag the width is written straight into the column record, followed by the locked
    // columns' total.
    gi.m_colInfo[static_cast<size_t>(m_sizingCol)].width = width;
    m_ctrl->CalcLockColWidth();
    if (gi.m_userSizingMode == 1)
        MoveSizingLine(width);
    else
        m_ctrl->RedrawAll();
}

void CUGTopHdg::EndPlaceSizing(POINT)
{
    // Erases the line and marks none as shown.
    DrawSizingLine();
    m_sizingLine = RECT{-1, 0, -1, 0};
    CUGGridInfo& gi = *m_GI;
    // This reads the width the last drag stored. The release callbacks may change it, and
    // SetColWidth runs only when they do.
    int width = m_ctrl->GetColWidth(m_sizingCol);
    for (long row = gi.m_topRow; row < gi.m_bottomRow && row < gi.m_numberRows; ++row)
        m_ctrl->GetCellTypeObject(m_sizingCol, row)->OnChangedCellWidth(m_sizingCol, row, &width);
    m_ctrl->OnColSized(m_sizingCol, &width);
    if (width != m_ctrl->GetColWidth(m_sizingCol))
        m_ctrl->SetColWidth(m_sizingCol, std::max(0, width));
    m_ctrl->GetGridWnd()->Invalidate(FALSE);
    m_ctrl->AdjustComponentSizes();
}

void CUGTopHdg::PressedOffBorders(POINT point)
{
    // A press on a column's heading may start moving the column.
    if (const int col = headingwalk::CellAt(*this, point).first; col >= 0)
        m_ctrl->OnColSwapStart(col);
}

bool CUGTopHdg::DoubleClicked(POINT point)
{
    // A double click on a column's border fits the column to its widest content.
    const int border = m_GI->m_userSizingMode ? BorderAt(point.x) : -1;
    if (border < 0 || !m_ctrl->OnCanSizeCol(border))
        return false;
    m_ctrl->BestFit(border, border, 20, 1);
    return true;
}
