#include "grid/CUGSideHdg.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/HeadingWalk.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The shown rows: the locked ones, then from the top row on, while they fit in `height`.
auto ShownRows(CUGCtrl* ctrl, const CUGGridInfo& gi, int height)
{
    return headingwalk::ShownWalk(gi.m_numberRows, gi.m_numLockRows, gi.m_topRow, height,
                                  [ctrl](long row) { return ctrl->GetRowHeight(row); });
}

} // namespace

long CUGSideHdg::BorderAt(int y) const
{
    return headingwalk::ShownBorderAt<long>(ShownRows(m_ctrl, *m_GI, m_GI->m_gridHeight), y);
}

int CUGSideHdg::HeadingColBorderAt(int x) const
{
    return headingwalk::DepthBorderAt(*m_GI, headingwalk::kSideHeadingCols, x);
}

int CUGSideHdg::GetCellRect(POINT point, int* col, long* row, RECT* rect)
{
    return headingwalk::HeadingCellRect(ShownRows(m_ctrl, *m_GI, m_GI->m_gridHeight), *m_GI,
                                        headingwalk::kSideHeadingCols, true, point, col, row, rect);
}

void CUGSideHdg::Paint()
{
    PaintHeading(UG_SIDEHEADING, [this](CDC& dc, const RECT& client) {
        const CUGGridInfo& gi = *m_GI;
        LONG bottom = 0;
        LONG x = 0;
        // The heading columns share the row heading's width; the last one takes what is left.
        for (int k = gi.m_numberSideHdgCols - 1; k >= 0; --k) {
            int w = gi.m_sideHdgWidths[static_cast<size_t>(k)];
            if (k == 0)
                w = std::max(0, static_cast<int>(client.right - x));
            const int col = -1 - k;
            if (w > 0) {
                ShownRows(m_ctrl, gi, client.bottom)([&](long row, LONG y, int h) {
                    if (h > 0)
                        DrawCell(dc, col, row, RECT{x, y, x + w, y + h});
                    bottom = std::max(bottom, y + h);
                    return true;
                });
            }
            x += w;
        }
        if (bottom < client.bottom) {
            RECT blank{0, bottom, client.right, client.bottom};
            dc.FillSolidRect(&blank, m_ctrl->GetDefaultBackColor(UG_SIDEHEADING));
        }
    });
}

void CUGSideHdg::FitHeadingCols()
{
    if (headingwalk::FitOutermost(*m_ctrl, *m_GI, headingwalk::kSideHeadingCols))
        RedrawNow();
}

void CUGSideHdg::Moved()
{
    RedrawNow();
}

LRESULT CUGSideHdg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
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
        ::SetCursor(::LoadCursor(nullptr, m_canSize || m_isSizing ? IDC_SIZENS : IDC_ARROW));
        return TRUE;
    case WM_MOUSEMOVE: {
        if (m_isSizing && m_sizingWhat == 1) {
            DragDepthSizing(headingwalk::kSideHeadingCols, point.x);
            return 0;
        }
        if (m_isSizing) {
            int height = std::max(0, m_sizingStartHeight + static_cast<int>(point.y) - m_sizingStartY);
            m_ctrl->OnRowSizing(m_sizingRow, &height);
            if (!gi.m_uniformRowHeightFlag)
                gi.m_rowHeights[static_cast<size_t>(m_sizingRow)] = height;
            else
                gi.m_defRowHeight = std::max(1, height);
            m_ctrl->CalcLockRowHeight();
            m_ctrl->RedrawAll();
            return 0;
        }
        m_canSize = 0;
        m_sizingWhat = 0;
        if (gi.m_userSizingMode != 0) {
            const long row = BorderAt(point.y);
            if (row >= 0 && m_ctrl->OnCanSizeRow(row)) {
                m_canSize = 1;
            } else if (const int hdgCol = HeadingColBorderAt(point.x); hdgCol < 0 && m_ctrl->OnCanSizeSideHdg()) {
                m_canSize = 1;
                m_sizingWhat = 1;
                m_sizingHdgCol = hdgCol;
            }
        }
        ::SetCursor(::LoadCursor(nullptr, !m_canSize ? IDC_ARROW : (m_sizingWhat ? IDC_SIZEWE : IDC_SIZENS)));
        return 0;
    }
    case WM_LBUTTONDOWN: {
        m_ctrl->GetGridWnd()->SetFocus();
        if (m_canSize && m_sizingWhat == 1) {
            StartDepthSizing(headingwalk::kSideHeadingCols, m_sizingHdgCol, point.x);
            return 0;
        }
        if (m_canSize) {
            const long row = BorderAt(point.y);
            if (row >= 0) {
                m_isSizing = 1;
                m_sizingRow = row;
                m_sizingStartHeight = m_ctrl->GetRowHeight(row);
                m_sizingStartY = point.y;
                SetCapture();
                return 0;
            }
        }
        headingwalk::AnswerButton(*this, *m_ctrl, gi, headingwalk::kSideHeadingNotices, message, point);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_isSizing && m_sizingWhat == 1) {
            m_sizingWhat = 0;
            EndDepthSizing(headingwalk::kSideHeadingCols);
            return 0;
        }
        if (m_isSizing) {
            m_isSizing = 0;
            ::ReleaseCapture();
            int height = std::max(0, m_sizingStartHeight + static_cast<int>(point.y) - m_sizingStartY);
            m_ctrl->SetRowHeight(m_sizingRow, height);
            m_ctrl->AdjustComponentSizes();
            return 0;
        }
        headingwalk::AnswerButton(*this, *m_ctrl, gi, headingwalk::kSideHeadingNotices, message, point);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        headingwalk::AnswerButton(*this, *m_ctrl, gi, headingwalk::kSideHeadingNotices, message, point);
        return 0;
    case WM_HELP:
    case WM_HELPHITTEST:
        return headingwalk::AnswerHelp(*this, *m_ctrl, UG_SIDEHEADING, message, lParam, point);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
