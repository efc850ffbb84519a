#include "grid/CUGSideHdg.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "grid/HeadingWalk.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Walks the shown rows: the locked ones, then from the top row on, while they fit.
template <typename Visit>
void ForEachShownRow(CUGCtrl* ctrl, CUGGridInfo& gi, int height, Visit visit)
{
    headingwalk::ForEachShown(gi.m_numberRows, gi.m_numLockRows, gi.m_topRow, height,
                              [ctrl](long row) { return ctrl->GetRowHeight(row); }, visit);
}

} // namespace

int CUGSideHdg::RowTop(long row) const
{
    int top = -1;
    ForEachShownRow(m_ctrl, *m_GI, m_GI->m_gridHeight, [&](long r, LONG y, int) {
        if (r != row)
            return true;
        top = static_cast<int>(y);
        return false;
    });
    return top;
}

long CUGSideHdg::BorderAt(int y) const
{
    long found = -1;
    ForEachShownRow(m_ctrl, *m_GI, m_GI->m_gridHeight, [&](long r, LONG top, int h) {
        if (std::abs(y - static_cast<int>(top + h)) < 3)
            found = r;
        return top + h <= y + 3;
    });
    return found;
}

int CUGSideHdg::HeadingColBorderAt(int x) const
{
    // Leftward from the heading's right edge: column -1 ends there, column -2 left of it, ...
    int right = m_GI->m_sideHdgWidth;
    for (int k = 0; k < m_GI->m_numberSideHdgCols; ++k) {
        if (std::abs(x - right) < 3)
            return -1 - k;
        right -= m_GI->m_sideHdgWidths[static_cast<size_t>(k)];
    }
    return 0;
}

int CUGSideHdg::GetCellRect(POINT point, int* col, long* row, RECT* rect)
{
    *col = -1;
    *row = -1;
    long foundRow = -1;
    LONG rowTop = 0;
    int rowHeight = 0;
    ForEachShownRow(m_ctrl, *m_GI, m_GI->m_gridHeight, [&](long r, LONG y, int h) {
        if (point.y >= y && point.y < y + h) {
            foundRow = r;
            rowTop = y;
            rowHeight = h;
            return false;
        }
        return true;
    });
    if (foundRow < 0)
        return 1;
    LONG x = 0;
    for (int k = m_GI->m_numberSideHdgCols - 1; k >= 0; --k) {
        const int w = m_GI->m_sideHdgWidths[static_cast<size_t>(k)];
        if (point.x >= x && point.x < x + w) {
            *col = -1 - k;
            *row = foundRow;
            if (rect)
                *rect = RECT{x, rowTop, x + w, rowTop + rowHeight};
            return 0;
        }
        x += w;
    }
    return 1;
}

void CUGSideHdg::Paint()
{
    CPaintDC dc(this);
    CUGGridInfo& gi = *m_GI;
    RECT client;
    GetClientRect(&client);
    CFont* oldFont = gi.m_defFont ? dc.SelectObject(gi.m_defFont) : nullptr;
    m_ctrl->OnScreenDCSetup(&dc, nullptr, UG_SIDEHEADING);
    LONG bottom = 0;
    LONG x = 0;
    // The heading columns share the row heading's width; the last one takes what is left.
    for (int k = gi.m_numberSideHdgCols - 1; k >= 0; --k) {
        int w = gi.m_sideHdgWidths[static_cast<size_t>(k)];
        if (k == 0)
            w = std::max(0, static_cast<int>(client.right - x));
        const int col = -1 - k;
        if (w > 0) {
            ForEachShownRow(m_ctrl, gi, client.bottom, [&](long row, LONG y, int h) {
                if (h > 0) {
                    RECT rect{x, y, x + w, y + h};
                    m_ctrl->GetCellIndirect(col, row, &m_cell);
                    const int saved = dc.SaveDC();
                    m_ctrl->GetCellType(m_cell.GetCellType())->OnDraw(&dc, &rect, col, row, &m_cell, 0, 0);
                    dc.RestoreDC(saved);
                }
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
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CUGSideHdg::FitHeadingCols()
{
    const int m = m_GI->m_numberSideHdgCols;
    if (m < 1)
        return;
    int others = 0;
    for (int k = 0; k < m - 1; ++k)
        others += m_GI->m_sideHdgWidths[static_cast<size_t>(k)];
    m_ctrl->SetSideHdgColWidth(m - 1, std::clamp(m_GI->m_sideHdgWidth - others, 0, UG_MAX_HEADING_SIZE));
    if (m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CUGSideHdg::Moved()
{
    if (!m_hWnd)
        return;
    Invalidate(FALSE);
    UpdateWindow();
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
            const int dx = static_cast<int>(point.x) - m_sizingStartX;
            const int width = std::max(0, m_sizingStartHeight + dx);
            int total = std::max(0, m_sizingStartTotal + dx);
            if (m_ctrl->OnSideHdgSizing(&total) == 1) {
                m_ctrl->SetSideHdgColWidth(-1 - m_sizingHdgCol, std::min(width, UG_MAX_HEADING_SIZE));
                gi.m_sideHdgWidth = std::clamp(total, 0, UG_MAX_HEADING_SIZE);
                m_ctrl->AdjustComponentSizes();
            }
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
            m_isSizing = 1;
            m_sizingStartX = point.x;
            m_sizingStartHeight = gi.m_sideHdgWidths[static_cast<size_t>(-1 - m_sizingHdgCol)];
            m_sizingStartTotal = gi.m_sideHdgWidth;
            SetCapture();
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
        int col = -1;
        long row = -1;
        RECT rect{};
        if (GetCellRect(point, &col, &row, &rect) == 0) {
            const BOOL processed = m_ctrl->GetCellTypeObject(col, row)->OnLClicked(col, row, 1, &rect, &point) ? TRUE : FALSE;
            m_ctrl->OnSideHdgLClicked(col, row, 1, &rect, &point, processed);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_isSizing && m_sizingWhat == 1) {
            m_isSizing = 0;
            m_sizingWhat = 0;
            ::ReleaseCapture();
            int total = gi.m_sideHdgWidth;
            m_ctrl->OnSideHdgSized(&total);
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
        int col = -1;
        long row = -1;
        RECT rect{};
        if (GetCellRect(point, &col, &row, &rect) == 0) {
            const BOOL processed = m_ctrl->GetCellTypeObject(col, row)->OnLClicked(col, row, 0, &rect, &point) ? TRUE : FALSE;
            m_ctrl->OnSideHdgLClicked(col, row, 0, &rect, &point, processed);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int col = -1;
        long row = -1;
        RECT rect{};
        if (GetCellRect(point, &col, &row, &rect) == 0) {
            const BOOL processed = m_ctrl->GetCellTypeObject(col, row)->OnDClicked(col, row, &rect, &point) ? TRUE : FALSE;
            m_ctrl->OnSideHdgDClicked(col, row, &rect, &point, processed);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        const int down = message == WM_RBUTTONDOWN ? 1 : 0;
        int col = -1;
        long row = -1;
        RECT rect{};
        if (GetCellRect(point, &col, &row, &rect) == 0) {
            const BOOL processed = m_ctrl->GetCellTypeObject(col, row)->OnRClicked(col, row, down, &rect, &point) ? TRUE : FALSE;
            m_ctrl->OnSideHdgRClicked(col, row, down, &rect, &point, processed);
        }
        if (down && gi.m_enableMenu) {
            POINT screen = point;
            ClientToScreen(&screen);
            m_ctrl->StartMenu(col, row, &screen, UG_SIDEHEADING);
        }
        return 0;
    }
    case WM_HELP:
    case WM_HELPHITTEST:
        return headingwalk::AnswerHelp(*this, *m_ctrl, UG_SIDEHEADING, message, lParam, point);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
