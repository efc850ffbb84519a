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
        for (int k = gi.m_numberTopHdgRows - 1; k >= 0; --k) {
            const int h = gi.m_topHdgHeights[static_cast<size_t>(k)];
            const long row = -1 - k;
            if (h > 0) {
                ShownCols(m_ctrl, gi, client.right)([&](int col, LONG x, int w) {
                    if (w > 0)
                        DrawCell(dc, col, row, RECT{x, y, x + w, y + h});
                    right = std::max(right, x + w);
                    return true;
                });
            }
            y += h;
        }
        if (right < client.right) {
            RECT blank{right, 0, client.right, client.bottom};
            dc.FillSolidRect(&blank, m_ctrl->GetDefaultBackColor(UG_TOPHEADING));
        }
        if (y < client.bottom) {
            RECT blank{0, y, std::min(right, client.right), client.bottom};
            dc.FillSolidRect(&blank, m_ctrl->GetDefaultBackColor(UG_TOPHEADING));
        }
    });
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
    if (m_sizingLine.left < 0)
        return;
    CUGGrid* grid = m_ctrl->GetGridWnd();
    CClientDC dc(grid);
    dc.DrawFocusRect(&m_sizingLine);
}

LRESULT CUGTopHdg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_ctrl)
        return CWnd::WindowProc(message, wParam, lParam);
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    CUGGridInfo& gi = *m_GI;
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursor(nullptr, m_canSize || m_isSizing ? IDC_SIZEWE : IDC_ARROW));
        return TRUE;
    case WM_MOUSEMOVE: {
        if (m_isSizing && m_sizingWhat == 1) {
            DragDepthSizing(headingwalk::kTopHeadingRows, point.y);
            return 0;
        }
        if (m_isSizing) {
            int width = std::max(0, m_sizingStartWidth + static_cast<int>(point.x) - m_sizingStartX);
            for (long row = gi.m_topRow; row < gi.m_bottomRow && row < gi.m_numberRows; ++row)
                m_ctrl->GetCellTypeObject(m_sizingCol, row)->OnChangingCellWidth(m_sizingCol, row, &width);
            m_ctrl->OnColSizing(m_sizingCol, &width);
            width = std::max(0, width);
            gi.m_colInfo[static_cast<size_t>(m_sizingCol)].width = width;
            m_ctrl->CalcLockColWidth();
            if (gi.m_userSizingMode == 1) {
                // The cells wait for the release; a line shows where the border will be.
                DrawSizingLine();
                const int x = ColLeft(m_sizingCol) + width;
                m_sizingLine = RECT{x - 1, 0, x + 1, gi.m_gridHeight};
                DrawSizingLine();
            } else {
                m_ctrl->RedrawAll();
            }
            return 0;
        }
        m_canSize = 0;
        m_sizingWhat = 0;
        if (gi.m_userSizingMode != 0) {
            const int col = BorderAt(point.x);
            if (col >= 0 && m_ctrl->OnCanSizeCol(col)) {
                m_canSize = 1;
            } else if (const long hdgRow = HeadingRowBorderAt(point.y); hdgRow < 0 && m_ctrl->OnCanSizeTopHdg()) {
                m_canSize = 1;
                m_sizingWhat = 1;
                m_sizingHdgRow = hdgRow;
            }
        }
        ::SetCursor(::LoadCursor(nullptr, !m_canSize ? IDC_ARROW : (m_sizingWhat ? IDC_SIZENS : IDC_SIZEWE)));
        return 0;
    }
    case WM_LBUTTONDOWN: {
        m_ctrl->GetGridWnd()->SetFocus();
        if (m_canSize && m_sizingWhat == 1) {
            StartDepthSizing(headingwalk::kTopHeadingRows, static_cast<int>(m_sizingHdgRow), point.y);
            return 0;
        }
        if (m_canSize) {
            const int col = BorderAt(point.x);
            if (col >= 0) {
                m_isSizing = 1;
                m_sizingCol = col;
                m_sizingStartWidth = m_ctrl->GetColWidth(col);
                m_sizingStartX = point.x;
                SetCapture();
                if (gi.m_userSizingMode == 1) {
                    const int x = ColLeft(col) + m_sizingStartWidth;
                    m_sizingLine = RECT{x - 1, 0, x + 1, gi.m_gridHeight};
                    DrawSizingLine();
                }
                return 0;
            }
        }
        // A press on a column's heading may start moving the column.
        if (const int col = headingwalk::CellAt(*this, point).first; col >= 0)
            m_ctrl->OnColSwapStart(col);
        headingwalk::AnswerButton(*this, *m_ctrl, gi, headingwalk::kTopHeadingNotices, message, point);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_isSizing && m_sizingWhat == 1) {
            m_sizingWhat = 0;
            EndDepthSizing(headingwalk::kTopHeadingRows);
            return 0;
        }
        if (m_isSizing) {
            DrawSizingLine();
            m_sizingLine = RECT{-1, 0, -1, 0};
            m_isSizing = 0;
            ::ReleaseCapture();
            int width = m_ctrl->GetColWidth(m_sizingCol);
            for (long row = gi.m_topRow; row < gi.m_bottomRow && row < gi.m_numberRows; ++row)
                m_ctrl->GetCellTypeObject(m_sizingCol, row)->OnChangedCellWidth(m_sizingCol, row, &width);
            m_ctrl->OnColSized(m_sizingCol, &width);
            if (width != m_ctrl->GetColWidth(m_sizingCol))
                m_ctrl->SetColWidth(m_sizingCol, std::max(0, width));
            m_ctrl->GetGridWnd()->Invalidate(FALSE);
            m_ctrl->AdjustComponentSizes();
            return 0;
        }
        headingwalk::AnswerButton(*this, *m_ctrl, gi, headingwalk::kTopHeadingNotices, message, point);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        const int border = gi.m_userSizingMode ? BorderAt(point.x) : -1;
        if (border >= 0 && m_ctrl->OnCanSizeCol(border)) {
            m_ctrl->BestFit(border, border, 20, 1);
            return 0;
        }
        headingwalk::AnswerButton(*this, *m_ctrl, gi, headingwalk::kTopHeadingNotices, message, point);
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        headingwalk::AnswerButton(*this, *m_ctrl, gi, headingwalk::kTopHeadingNotices, message, point);
        return 0;
    case WM_HELP:
    case WM_HELPHITTEST:
        return headingwalk::AnswerHelp(*this, *m_ctrl, UG_TOPHEADING, message, lParam, point);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
