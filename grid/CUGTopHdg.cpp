#include "grid/CUGTopHdg.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Walks the shown columns: the locked ones, then from the left column on, while they fit.
template <typename Visit>
void ForEachShownCol(CUGCtrl* ctrl, CUGGridInfo& gi, int width, Visit visit)
{
    LONG x = 0;
    for (int col = 0; col < gi.m_numberCols; ++col) {
        if (col == gi.m_numLockCols && col < gi.m_leftCol)
            col = gi.m_leftCol;
        if (col >= gi.m_numberCols)
            break;
        const int w = ctrl->GetColWidth(col);
        if (!visit(col, x, w))
            return;
        x += w;
        if (x > width)
            return;
    }
}

} // namespace

int CUGTopHdg::ColLeft(int col) const
{
    int left = -1;
    ForEachShownCol(m_ctrl, *m_GI, m_GI->m_gridWidth, [&](int c, LONG x, int) {
        if (c != col)
            return true;
        left = static_cast<int>(x);
        return false;
    });
    return left;
}

int CUGTopHdg::BorderAt(int x) const
{
    int found = -1;
    ForEachShownCol(m_ctrl, *m_GI, m_GI->m_gridWidth, [&](int c, LONG left, int w) {
        // The last border within reach wins, so a column dragged to width 0 can be grabbed again.
        if (std::abs(x - static_cast<int>(left + w)) < 3)
            found = c;
        return left + w <= x + 3;
    });
    return found;
}

int CUGTopHdg::GetCellRect(POINT point, int* col, long* row, RECT* rect)
{
    *col = -1;
    *row = -1;
    int foundCol = -1;
    LONG colLeft = 0;
    int colWidth = 0;
    ForEachShownCol(m_ctrl, *m_GI, m_GI->m_gridWidth, [&](int c, LONG x, int w) {
        if (point.x >= x && point.x < x + w) {
            foundCol = c;
            colLeft = x;
            colWidth = w;
            return false;
        }
        return true;
    });
    if (foundCol < 0)
        return 1;
    LONG y = 0;
    for (int k = m_GI->m_numberTopHdgRows - 1; k >= 0; --k) {
        const int h = m_GI->m_topHdgHeights[static_cast<size_t>(k)];
        if (point.y >= y && point.y < y + h) {
            *col = foundCol;
            *row = -1 - k;
            if (rect)
                *rect = RECT{colLeft, y, colLeft + colWidth, y + h};
            return 0;
        }
        y += h;
    }
    return 1;
}

void CUGTopHdg::Paint()
{
    CPaintDC dc(this);
    CUGGridInfo& gi = *m_GI;
    RECT client;
    GetClientRect(&client);
    CFont* oldFont = gi.m_defFont ? dc.SelectObject(gi.m_defFont) : nullptr;
    m_ctrl->OnScreenDCSetup(&dc, nullptr, UG_TOPHEADING);
    LONG right = 0;
    LONG y = 0;
    for (int k = gi.m_numberTopHdgRows - 1; k >= 0; --k) {
        const int h = gi.m_topHdgHeights[static_cast<size_t>(k)];
        const long row = -1 - k;
        if (h > 0) {
            ForEachShownCol(m_ctrl, gi, client.right, [&](int col, LONG x, int w) {
                if (w > 0) {
                    RECT rect{x, y, x + w, y + h};
                    m_ctrl->GetCellIndirect(col, row, &m_cell);
                    const int saved = dc.SaveDC();
                    m_ctrl->GetCellType(m_cell.GetCellType())->OnDraw(&dc, &rect, col, row, &m_cell, 0, 0);
                    dc.RestoreDC(saved);
                }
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
    if (oldFont)
        dc.SelectObject(oldFont);
    m_lastLeftCol = gi.m_leftCol;
}

void CUGTopHdg::Moved()
{
    if (m_hWnd && m_GI->m_leftCol != m_lastLeftCol) {
        Invalidate(FALSE);
        UpdateWindow();
    }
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
        if (m_isSizing) {
            int width = std::max(0, m_sizingStartWidth + static_cast<int>(point.x) - m_sizingStartX);
            m_ctrl->OnColSizing(m_sizingCol, &width);
            m_ctrl->GetCellTypeObject(m_sizingCol, -1)->OnChangingCellWidth(m_sizingCol, -1, &width);
            if (gi.m_userSizingMode == 1) {
                DrawSizingLine();
                const int x = ColLeft(m_sizingCol) + width;
                m_sizingLine = RECT{x - 1, 0, x + 1, gi.m_gridHeight};
                DrawSizingLine();
            } else {
                gi.m_colInfo[static_cast<size_t>(m_sizingCol)].width = width;
                m_ctrl->CalcLockColWidth();
                m_ctrl->RedrawAll();
            }
            return 0;
        }
        m_canSize = 0;
        if (gi.m_userSizingMode != 0) {
            const int col = BorderAt(point.x);
            if (col >= 0 && m_ctrl->OnCanSizeCol(col))
                m_canSize = 1;
        }
        ::SetCursor(::LoadCursor(nullptr, m_canSize ? IDC_SIZEWE : IDC_ARROW));
        return 0;
    }
    case WM_LBUTTONDOWN: {
        m_ctrl->GetGridWnd()->SetFocus();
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
        int col = -1;
        long row = -1;
        RECT rect{};
        BOOL processed = FALSE;
        if (GetCellRect(point, &col, &row, &rect) == 0) {
            m_ctrl->OnColSwapStart(col);
            processed = m_ctrl->GetCellTypeObject(col, row)->OnLClicked(col, row, 1, &rect, &point) ? TRUE : FALSE;
            m_ctrl->OnTopHdgLClicked(col, row, 1, &rect, &point, processed);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_isSizing) {
            DrawSizingLine();
            m_sizingLine = RECT{-1, 0, -1, 0};
            m_isSizing = 0;
            ::ReleaseCapture();
            int width = std::max(0, m_sizingStartWidth + static_cast<int>(point.x) - m_sizingStartX);
            m_ctrl->GetCellTypeObject(m_sizingCol, -1)->OnChangedCellWidth(m_sizingCol, -1, &width);
            m_ctrl->OnColSized(m_sizingCol, &width);
            gi.m_colInfo[static_cast<size_t>(m_sizingCol)].width = std::max(0, width);
            m_ctrl->CalcLockColWidth();
            m_ctrl->AdjustComponentSizes();
            return 0;
        }
        int col = -1;
        long row = -1;
        RECT rect{};
        if (GetCellRect(point, &col, &row, &rect) == 0) {
            const BOOL processed = m_ctrl->GetCellTypeObject(col, row)->OnLClicked(col, row, 0, &rect, &point) ? TRUE : FALSE;
            m_ctrl->OnTopHdgLClicked(col, row, 0, &rect, &point, processed);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        const int border = gi.m_userSizingMode ? BorderAt(point.x) : -1;
        if (border >= 0 && m_ctrl->OnCanSizeCol(border)) {
            m_ctrl->BestFit(border, border, 20, 1);
            return 0;
        }
        int col = -1;
        long row = -1;
        RECT rect{};
        if (GetCellRect(point, &col, &row, &rect) == 0) {
            const BOOL processed = m_ctrl->GetCellTypeObject(col, row)->OnDClicked(col, row, &rect, &point) ? TRUE : FALSE;
            m_ctrl->OnTopHdgDClicked(col, row, &rect, &point, processed);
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
            m_ctrl->OnTopHdgRClicked(col, row, down, &rect, &point, processed);
        }
        if (down && gi.m_enableMenu) {
            POINT screen = point;
            ClientToScreen(&screen);
            m_ctrl->StartMenu(col, row, &screen, UG_TOPHEADING);
        }
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
