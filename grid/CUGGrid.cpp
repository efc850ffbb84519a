// The cell area: painting pass, scroll step, keys, mouse, wheel and the drag loop.
#include "grid/CUGGrid.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTopHdg.h"
#include "platform/base/Clock.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Help.h"
#include "platform/window/VirtualKeys.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The high bit of GetKeyState is set while the key is down, as of the message being handled.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

} // namespace

// ---- redraw list and painting --------------------------------------------------------------------

void CUGGrid::AddToPass(int col, long row)
{
    // A cell already inside the hint is not added again.
    if (!m_drawHint.InRange(col, row))
        m_drawHint.AddCell(col, row);
}

void CUGGrid::AddAll()
{
    // The whole sheet enters the hint, and max keeps an empty sheet from producing a range ending
    // at -1. The view drawn is recorded as the origin that Moved measures scrolling from.
    m_drawHint.AddRange(0, 0, std::max(0, m_GI->m_numberCols - 1), std::max(0L, m_GI->m_numberRows - 1));
    m_paintedLeftCol = m_GI->m_leftCol;
    m_paintedTopRow = m_GI->m_topRow;
}

void CUGGrid::DrawCellsIntoDC(CDC* dc)
{
    CUGGridInfo& gi = *m_GI;
    CFont* oldFont = gi.m_defFont ? dc->SelectObject(gi.m_defFont) : nullptr;
    m_ctrl->OnScreenDCSetup(dc, nullptr, UG_GRID);
    // The edges start at the counts, meaning everything fits. They are lowered to the first column
    // or row that passes the area's edge.
    gi.m_rightCol = gi.m_numberCols;
    gi.m_bottomRow = gi.m_numberRows;
    const int width = gi.m_gridWidth;
    const int height = gi.m_gridHeight;
    long long y = 0;
    long lastRowDrawn = -1;
    int lastColX = 0;
    bool bottomReached = false;
    for (long row = 0; row < gi.m_numberRows; ++row) {
        // After the locked rows, the walk jumps to m_topRow and skips the rows scrolled away.
        // Example: one locked row and m_topRow 10 draw rows 0, 10, 11 and so on.
        if (row == gi.m_numLockRows && row < gi.m_topRow)
            row = gi.m_topRow;
        if (row >= gi.m_numberRows)
            break;
        const int rowHeight = m_ctrl->GetRowHeight(row);
        // A zero-height row is hidden: nothing is drawn and y does not advance. Zero-width columns
        // below are handled the same way.
        if (rowHeight == 0)
            continue;
        long long x = 0;
        for (int col = 0; col < gi.m_numberCols; ++col) {
            if (col == gi.m_numLockCols && col < gi.m_leftCol)
                col = gi.m_leftCol;
            if (col >= gi.m_numberCols)
                break;
            const int colWidth = m_ctrl->GetColWidth(col);
            if (colWidth == 0)
                continue;
            RECT rect{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + colWidth),
                      static_cast<LONG>(y + rowHeight)};
            // Only cells in the hint are drawn; the others keep the pixels already in the buffer
            // or on screen.
            if (m_drawHint.InRange(col, row)) {
                m_ctrl->GetCellIndirect(col, row, &m_cell);
                int drawCol = col;
                long drawRow = row;
                bool draw = true;
                // A joined block is drawn once, from its origin, over the whole block's rectangle.
                // draw turns false when TestAndAddOrigin reports the origin as already handled in
                // this pass.
                if (m_cell.IsPropertySet(UGCELL_JOIN_SET)) {
                    int sc = col, ec = col;
                    long sr = row, er = row;
                    if (m_ctrl->JoinedBlock(col, row, &sc, &sr, &ec, &er)) {
                        draw = !m_drawHint.TestAndAddOrigin(sc, sr);
                        if (draw) {
                            drawCol = sc;
                            drawRow = sr;
                            m_ctrl->GetCellRect(sc, sr, &rect);
                            m_ctrl->GetCellIndirect(sc, sr, &m_cell);
                        }
                    }
                }
                if (draw) {
                    int selected = 0;
                    int block = 0;
                    const bool current = drawCol == gi.m_currentCol && drawRow == gi.m_currentRow;
                    // selected carries the block index plus one, so 0 means unselected. The
                    // current-cell flag is passed only for an unselected current cell.
                    if (gi.m_multiSelect.GetNumberBlocks() > 0 && gi.m_multiSelect.IsSelected(drawCol, drawRow, &block))
                        selected = block + 1;
                    CUGCellType* type = m_ctrl->GetCellType(m_cell.IsPropertySet(UGCELL_CELLTYPE_SET) ? m_cell.GetCellType() : 0);
                    // Whatever the cell type selects into the DC is undone before the next cell.
                    const int saved = dc->SaveDC();
                    type->OnDraw(dc, &rect, drawCol, drawRow, &m_cell, selected, current && !selected ? 1 : 0);
                    dc->RestoreDC(saved);
                }
            }
            // The focus rectangle is recorded for the current cell whether or not it was drawn.
            if (col == gi.m_currentCol && row == gi.m_currentRow)
                m_ctrl->GetCellRect(col, row, &m_focusRect);
            x += colWidth;
            // The first column reaching past the width is partly shown and becomes m_rightCol, and
            // the rest of the row is skipped.
            if (x > width) {
                gi.m_rightCol = col;
                break;
            }
        }
        lastColX = static_cast<int>(std::min<long long>(x, width));
        lastRowDrawn = row;
        y += rowHeight;
        // Likewise, the first row reaching past the height becomes m_bottomRow and ends the walk.
        if (y > height) {
            gi.m_bottomRow = row;
            bottomReached = true;
            break;
        }
        // Once the last row has been drawn, the data source may add rows. They enter the hint and,
        // since the loop bound is read again, are drawn in this pass. A one-row sheet never asks.
        if (row == gi.m_numberRows - 1 && row > 0) {
            // The owner may supply more rows when the last one comes into view.
            const long before = gi.m_numberRows;
            long found = 0;
            gi.m_defDataSource->OnHitBottom(before, 0, &found);
            if (gi.m_numberRows > before)
                m_drawHint.AddRange(0, before, std::max(0, gi.m_numberCols - 1), gi.m_numberRows - 1);
        }
    }
    (void)lastRowDrawn;
    // Lock lines.
    CPen black;
    black.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&black);
    // The lock lines lie on the last pixel of the locked column and row bands.
    if (gi.m_numLockCols > 0) {
        dc->MoveTo(gi.m_lockColWidth - 1, 0);
        dc->LineTo(gi.m_lockColWidth - 1, height);
    }
    if (gi.m_numLockRows > 0) {
        dc->MoveTo(0, gi.m_lockRowHeight - 1);
        dc->LineTo(width, gi.m_lockRowHeight - 1);
    }
    dc->SelectObject(oldPen);
    // The hint is emptied here, so cells added after drawing, such as the frame ring in
    // OnDrawFocusRect, wait for the next pass.
    m_drawHint.Clear();
    // The blank areas right of the last column and below the last row.
    const COLORREF blank = m_ctrl->GetDefaultBackColor(UG_GRID);
    // The blank area to the right of the cells is filled only when every column fitted, and only
    // down to the last row drawn.
    if (lastColX < width && gi.m_rightCol == gi.m_numberCols) {
        RECT r{lastColX, 0, width, static_cast<LONG>(std::min<long long>(y, height))};
        dc->FillSolidRect(&r, blank);
    }
    if (!bottomReached && y < height) {
        RECT r{0, static_cast<LONG>(y), width, height};
        dc->FillSolidRect(&r, blank);
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CUGGrid::RedrawCells()
{
    // m_painting stops a paint from starting while another is running; the hint keeps what the
    // second paint asked for.
    if (!m_hWnd || !m_GI->m_enableUpdate || m_painting)
        return;
    m_painting = true;
    CClientDC client(this);
    // With a buffer, the cells are drawn into the bitmap, which still holds the earlier pixels for
    // unhinted cells, and the whole area is copied out at once.
    if (m_doubleBufferMode && m_bitmap) {
        CDC memory;
        memory.CreateCompatibleDC(&client);
        CBitmap* old = memory.SelectObject(m_bitmap.get());
        DrawCellsIntoDC(&memory);
        client.BitBlt(0, 0, m_GI->m_gridWidth, m_GI->m_gridHeight, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    } else {
        DrawCellsIntoDC(&client);
    }
    // The focus frame is drawn on the window after the copy, so it never enters the bitmap; the
    // cells under it have to be hinted to wipe it.
    if (m_hasFocus && !m_ctrl->IsEditing() && m_GI->m_currentCol >= 0 && m_GI->m_currentRow >= 0) {
        m_ctrl->GetCellRect(m_GI->m_currentCol, m_GI->m_currentRow, &m_focusRect);
        m_ctrl->OnDrawFocusRect(&client, &m_focusRect);
    }
    m_painting = false;
}

void CUGGrid::Paint()
{
    // CPaintDC begins and ends the paint, so the update region is validated even when updates are
    // disabled.
    CPaintDC paint(this);
    if (!m_GI->m_enableUpdate)
        return;
    const RECT r = paint.m_ps.rcPaint;
    int c1 = 0, c2 = 0;
    long r1 = 0, r2 = 0;
    // This is the top-left cell of the update rectangle; outside the cells, the range starts at
    // (0, 0).
    if (m_ctrl->GetCellFromPoint(r.left, r.top, &c1, &r1) != 0) {
        c1 = 0;
        r1 = 0;
    }
    // A RECT's right and bottom are exclusive, hence the −1. A failure extends the range to the
    // sheet's last cell, and a joined cell extends it to its block's end.
    if (m_ctrl->GetCellFromPoint(std::max<LONG>(0, r.right - 1), std::max<LONG>(0, r.bottom - 1), &c2, &r2) != 0) {
        c2 = std::max(0, m_GI->m_numberCols - 1);
        r2 = std::max(0L, m_GI->m_numberRows - 1);
    } else {
        int ec = c2;
        long er = r2;
        int sc = c2;
        long sr = r2;
        if (m_ctrl->JoinedBlock(c2, r2, &sc, &sr, &ec, &er)) {
            c2 = ec;
            r2 = er;
        }
    }
    // Locked columns and rows lie left of and above the scrolling ones.
    if (r.left < m_GI->m_lockColWidth)
        c1 = 0;
    if (r.top < m_GI->m_lockRowHeight)
        r1 = 0;
    RECT client;
    GetClientRect(&client);
    // A paint of the whole client area redraws everything and resets the painted origin through
    // AddAll.
    if (r.left <= 0 && r.top <= 0 && r.right >= client.right && r.bottom >= client.bottom)
        AddAll();
    else
        m_drawHint.AddRange(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
    // The current cell is always redrawn so that its focus mark stays right.
    m_drawHint.AddCell(m_GI->m_currentCol, m_GI->m_currentRow);
    // A nested paint only adds to the hint, which the running pass then draws.
    if (m_painting)
        return;
    m_painting = true;
    if (m_doubleBufferMode && m_bitmap) {
        CDC memory;
        memory.CreateCompatibleDC(&paint);
        CBitmap* old = memory.SelectObject(m_bitmap.get());
        DrawCellsIntoDC(&memory);
        paint.BitBlt(0, 0, m_GI->m_gridWidth, m_GI->m_gridHeight, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    } else {
        DrawCellsIntoDC(&paint);
    }
    if (m_hasFocus && !m_ctrl->IsEditing() && m_GI->m_currentCol >= 0 && m_GI->m_currentRow >= 0) {
        m_ctrl->GetCellRect(m_GI->m_currentCol, m_GI->m_currentRow, &m_focusRect);
        m_ctrl->OnDrawFocusRect(&paint, &m_focusRect);
    }
    m_painting = false;
}

int CUGGrid::SetDoubleBufferMode(int mode)
{
    // The old bitmap goes first, so a failed creation leaves buffering off and returns 1.
    m_bitmap.reset();
    m_doubleBufferMode = 0;
    if (!mode)
        return 0;
    // Without a window, a 1×1 bitmap is made; WM_SIZE recreates it at the client size.
    RECT r{0, 0, 1, 1};
    if (m_hWnd)
        GetClientRect(&r);
    auto bitmap = std::make_unique<CBitmap>();
    CClientDC dc(m_hWnd ? this : nullptr);
    if (!bitmap->CreateCompatibleBitmap(&dc, std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top)))
        return 1;
    m_bitmap = std::move(bitmap);
    m_doubleBufferMode = 1;
    return 0;
}

void CUGGrid::Moved()
{
    if (!m_hWnd || !m_GI->m_enableUpdate)
        return;
    CUGGridInfo& gi = *m_GI;
    RECT pending;
    // When part of the window already awaits painting, the pixels are not used for scrolling. The
    // window is invalidated and painted at once, which Paint turns into a full redraw.
    if (::GetUpdateRect(m_hWnd, &pending, FALSE)) {
        Invalidate(FALSE);
        UpdateWindow();
        return;
    }
    // The pixel distance the view moved since the pixels were drawn.
    long long dx = 0, dy = 0;
    const int paintedLeft = m_paintedLeftCol;
    const long paintedTop = m_paintedTopRow;
    const bool colMoved = paintedLeft >= 0 && paintedLeft != gi.m_leftCol;
    const bool rowMoved = paintedTop >= 0 && paintedTop != gi.m_topRow;
    // Without a recorded origin there is nothing to scroll from.
    if (paintedLeft < 0 || paintedTop < 0) {
        AddAll();
    } else {
        if (colMoved) {
            const int a = std::min(paintedLeft, gi.m_leftCol);
            const int b = std::max(paintedLeft, gi.m_leftCol);
            // dx sums the widths of the columns between the old and the new left column, and stops
            // once past the width, where everything is redrawn anyway. Example: m_leftCol going
            // from 3 to 5 with widths 40 and 60 gives dx 100; going back from 5 to 3 gives −100.
            for (int c = a; c < b && dx <= gi.m_gridWidth; ++c)
                dx += m_ctrl->GetColWidth(c);
            if (gi.m_leftCol < paintedLeft)
                dx = -dx;
        }
        if (rowMoved) {
            const long a = std::min(paintedTop, gi.m_topRow);
            const long b = std::max(paintedTop, gi.m_topRow);
            // Example: four rows at a uniform 20 pixels give dy 80.
            if (gi.m_uniformRowHeightFlag)
                dy = static_cast<long long>(b - a) * gi.m_defRowHeight;
            else
                for (long r = a; r < b && dy <= gi.m_gridHeight; ++r)
                    dy += m_ctrl->GetRowHeight(r);
            if (gi.m_topRow < paintedTop)
                dy = -dy;
        }
        // Moving both ways at once would leave the locked bands behind: all is drawn again.
        if (std::llabs(dx) >= gi.m_gridWidth || std::llabs(dy) >= gi.m_gridHeight || (dx != 0 && dy != 0)) {
            AddAll();
        } else if (dx != 0 || dy != 0) {
            RECT area{0, 0, gi.m_gridWidth, gi.m_gridHeight};
            // A vertical move keeps the locked rows at the top out of the scrolled area, and a
            // horizontal move keeps the locked columns at the left out of it.
            if (dx == 0)
                area.top = gi.m_lockRowHeight;
            if (dy == 0)
                area.left = gi.m_lockColWidth;
            // The pixels move by −dx, −dy within the area. With buffering they move in the bitmap,
            // which RedrawCells then copies out; otherwise they move on the window.
            if (m_doubleBufferMode && m_bitmap) {
                CClientDC client(this);
                CDC memory;
                memory.CreateCompatibleDC(&client);
                CBitmap* old = memory.SelectObject(m_bitmap.get());
                memory.ScrollDC(static_cast<int>(-dx), static_cast<int>(-dy), &area, &area, nullptr, nullptr);
                memory.SelectObject(old);
            } else {
                CClientDC client(this);
                client.ScrollDC(static_cast<int>(-dx), static_cast<int>(-dy), &area, &area, nullptr, nullptr);
            }
            const int lastCol = std::max(0, gi.m_numberCols - 1);
            const long lastRow = std::max(0L, gi.m_numberRows - 1);
            // What came into view: the cells beyond the old edge (the edges are recounted
            // for the new view by walking the visible sizes).
            if (dx > 0)
                m_drawHint.AddRange(std::max(gi.m_leftCol, gi.m_rightCol - static_cast<int>(0)) - 1, 0, lastCol, lastRow);
            else if (dx < 0)
                m_drawHint.AddRange(0, 0, paintedLeft, lastRow);
            if (dy > 0) {
                // Rows whose pixels were not on screen before: from the old bottom on.
                long long space = static_cast<long long>(gi.m_gridHeight) - gi.m_lockRowHeight - dy;
                long r = gi.m_topRow;
                while (r < gi.m_numberRows && space > 0) {
                    space -= m_ctrl->GetRowHeight(r);
                    if (space >= 0)
                        ++r;
                }
                m_drawHint.AddRange(0, r, lastCol, lastRow);
            } else if (dy < 0) {
                // When the view moves up, the rows up to the old top row come into view.
                m_drawHint.AddRange(0, 0, lastCol, paintedTop);
            }
            // The origin is updated only after a scroll; the full-redraw paths set it in AddAll.
            m_paintedLeftCol = gi.m_leftCol;
            m_paintedTopRow = gi.m_topRow;
        }
    }
    // The old current cell loses its focus mark; the new one gets it.
    if (gi.m_lastCol >= 0 && gi.m_lastRow >= 0) {
        // The range starts as the cell itself, and JoinedBlock widens it over a joined block, so
        // the old focus mark is cleared across the whole block.
        int sc = gi.m_lastCol, ec = gi.m_lastCol;
        long sr = gi.m_lastRow, er = gi.m_lastRow;
        m_ctrl->JoinedBlock(gi.m_lastCol, gi.m_lastRow, &sc, &sr, &ec, &er);
        m_drawHint.AddRange(sc, sr, ec, er);
    }
    if (gi.m_currentCol >= 0 && gi.m_currentRow >= 0)
        m_drawHint.AddCell(gi.m_currentCol, gi.m_currentRow);
    RedrawCells();
}

// ---- messages ----------------------------------------------------------------------------------------

LRESULT CUGGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until the grid belongs to a control, every message takes the default path.
    if (!m_ctrl)
        return CWnd::WindowProc(message, wParam, lParam);
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    // The background is never erased, because DrawCellsIntoDC covers the cells and fills the blank
    // areas itself.
    case WM_ERASEBKGND:
        return 0;
    case WM_SIZE: {
        // Default handling runs first, so the new client size is in place before the buffer is
        // recreated at it.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (m_doubleBufferMode)
            SetDoubleBufferMode(1);
        return result;
    }
    case WM_SETFOCUS:
        // On gaining focus, key repeat and cell-type capture start afresh, and the current cell is
        // redrawn so its focus mark appears. Losing the focus redraws it likewise.
        m_hasFocus = 1;
        m_keyRepeatCount = 0;
        m_cellTypeCapture = 0;
        m_ctrl->OnSetFocus(UG_GRID);
        if (m_GI->m_currentCol >= 0)
            m_ctrl->RedrawCell(m_GI->m_currentCol, m_GI->m_currentRow);
        return 0;
    case WM_KILLFOCUS:
        m_hasFocus = 0;
        // A lead byte still held when the focus leaves is dropped, so it cannot join a later byte.
        m_pendingLead = 0;
        m_ctrl->OnKillFocus(UG_GRID, CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        if (m_GI->m_currentCol >= 0)
            m_ctrl->RedrawCell(m_GI->m_currentCol, m_GI->m_currentRow);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
        OnCharMessage(message, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), point);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), point);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), point);
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), point);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), point);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), point);
        return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_GETDLGCODE:
        // Arrows, Tab and the other keys come here instead of being used for dialog navigation.
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // Scroll messages are passed on to the control.
        return m_ctrl->SendMessage(message, wParam, lParam);
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    case WM_HELP: {
        // With F1 held the current cell is meant, otherwise the cell under the pointer.
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        int col = m_GI->m_currentCol;
        long row = m_GI->m_currentRow;
        if (info && !KeyDown(VK_F1)) {
            POINT p = info->MousePos;
            ScreenToClient(&p);
            // A help request from outside the cells is made for (-1, -1).
            if (m_ctrl->GetCellFromPoint(p.x, p.y, &col, &row) != 0) {
                col = -1;
                row = -1;
            }
        }
        const int id = m_ctrl->OnGetHelpId(col, row, UG_GRID);
        // An id of 0 means no help; CUGExcel answers 0 for every cell.
        if (id != 0)
            WinHelp(static_cast<DWORD_PTR>(id), HELP_CONTEXT);
        return TRUE;
    }
    case WM_HELPHITTEST: {
        int col = -1;
        long row = -1;
        m_ctrl->GetCellFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &col, &row);
        return m_ctrl->OnGetHelpId(col, row, UG_GRID);
    }
    case WM_MOUSEACTIVATE:
        CWnd::WindowProc(message, wParam, lParam);
        // The click that activates the window is kept and still delivered as a mouse message.
        return MA_ACTIVATE;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- keys ----------------------------------------------------------------------------------------------

void CUGGrid::OnKeyDown(UINT key)
{
    CUGGridInfo& gi = *m_GI;
    gi.m_moveType = UG_MOVE_PROGRAM;
    ++m_keyRepeatCount;
    const int step = 1;
    // The cell type sees the key first, then the control's OnKeyDown. Both get its address, so
    // either may change the key the switch below acts on.
    const BOOL processed = m_ctrl->GetCellTypeObject(gi.m_currentCol, gi.m_currentRow)
                               ->OnKeyDown(gi.m_currentCol, gi.m_currentRow, &key);
    m_ctrl->OnKeyDown(&key, processed);
    int sc = 0, ec = 0;
    long sr = 0, er = 0;
    // Arrow moves start from the drag cell (m_dragCol, m_dragRow), which a mouse release sets to
    // the current cell.
    switch (key) {
    case VK_LEFT: {
        const int target = gi.m_dragCol - step;
        // Moving left into a joined block that starts elsewhere goes to the block's origin.
        // Example: with columns 2–4 joined and the drag cell at 5, target 4 lies in the block with
        // sc 2, so the move is GotoCell(2, sr). Otherwise GotoCol takes the target as it is, -1
        // included.
        if (target >= 0 && m_ctrl->JoinedBlock(target, gi.m_dragRow, &sc, &sr, &ec, &er) && sc != gi.m_dragCol)
            m_ctrl->GotoCell(sc, sr);
        else
            m_ctrl->GotoCol(target);
        break;
    }
    case VK_RIGHT: {
        int from = gi.m_dragCol;
        // Moving right starts from the end of the block the drag cell is in. Example: a drag cell
        // at column 2 in a block 2–4 gives target 5.
        if (m_ctrl->JoinedBlock(gi.m_dragCol, gi.m_dragRow, &sc, &sr, &ec, &er))
            from = ec;
        const int target = from + step;
        if (target < gi.m_numberCols && m_ctrl->JoinedBlock(target, gi.m_dragRow, &sc, &sr, &ec, &er))
            m_ctrl->GotoCell(sc, sr);
        else
            m_ctrl->GotoCol(target);
        break;
    }
    case VK_UP: {
        const long target = gi.m_dragRow - step;
        // Up and Down mirror Left and Right, over rows.
        if (target >= 0 && m_ctrl->JoinedBlock(gi.m_dragCol, target, &sc, &sr, &ec, &er) && sr != gi.m_dragRow)
            m_ctrl->GotoCell(sc, sr);
        else
            m_ctrl->GotoRow(target);
        break;
    }
    case VK_DOWN: {
        long from = gi.m_dragRow;
        if (m_ctrl->JoinedBlock(gi.m_dragCol, gi.m_dragRow, &sc, &sr, &ec, &er))
            from = er;
        const long target = from + step;
        if (target < gi.m_numberRows && m_ctrl->JoinedBlock(gi.m_dragCol, target, &sc, &sr, &ec, &er))
            m_ctrl->GotoCell(sc, sr);
        else
            m_ctrl->GotoRow(target);
        break;
    }
    case VK_PRIOR:
        m_ctrl->MoveCurrentRow(UG_PAGEUP);
        break;
    case VK_NEXT:
        m_ctrl->MoveCurrentRow(UG_PAGEDOWN);
        break;
    case VK_HOME:
        // Ctrl+Home and Ctrl+End go to the first and last row; plain Home and End go to the first
        // and last column.
        if (KeyDown(VK_CONTROL))
            m_ctrl->MoveCurrentRow(UG_TOP);
        else
            m_ctrl->MoveCurrentCol(UG_TOP);
        break;
    case VK_END:
        if (KeyDown(VK_CONTROL))
            m_ctrl->MoveCurrentRow(UG_BOTTOM);
        else
            m_ctrl->MoveCurrentCol(UG_BOTTOM);
        break;
    default:
        break;
    }
}

void CUGGrid::OnKeyUp(UINT key)
{
    // The repeat count restarts with each release.
    m_keyRepeatCount = 0;
    const BOOL processed = m_ctrl->GetCellTypeObject(m_GI->m_currentCol, m_GI->m_currentRow)
                               ->OnKeyUp(m_GI->m_currentCol, m_GI->m_currentRow, &key);
    m_ctrl->OnKeyUp(&key, processed);
}

// A character typed while the cell area has the focus. A double-byte character counts as one:
// whole from WM_IME_CHAR, or joined from its two WM_CHAR bytes, so that the editor it starts
// receives it whole. Characters that come while an edit runs (the rest of a phrase an input
// method hands over at once, keys typed ahead of the editor taking the focus) belong to the
// editor.
void CUGGrid::OnCharMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto ch = static_cast<UINT>(wParam);
    if (message == WM_CHAR) {
        // WM_CHAR carries one byte. A lead byte is held until the next WM_CHAR, which supplies the
        // low byte: 0x81 followed by 0x40 makes 0x8140.
        ch &= 0xFF;
        if (m_pendingLead) {
            ch |= m_pendingLead << 8;
            m_pendingLead = 0;
        } else if (IsGbkLeadByte(static_cast<unsigned char>(ch))) {
            m_pendingLead = ch;
            return;
        }
    } else {
        // A WM_IME_CHAR brings the whole character and drops any held lead byte.
        m_pendingLead = 0;
        ch &= 0xFFFF;
    }
    CUGEditBase* editor = m_ctrl->IsEditing() ? m_ctrl->GetEditCtrl() : nullptr;
    // Only a visible editor receives characters. Values above 0xFF go as WM_IME_CHAR, so the
    // editor gets both bytes at once.
    if (editor && editor->m_hWnd && ::IsWindowVisible(editor->m_hWnd)) {
        if (ch > 0xFF)
            editor->SendMessage(WM_IME_CHAR, ch, lParam);
        else
            editor->SendMessage(WM_CHAR, ch, lParam);
        return;
    }
    // Otherwise the character goes to the cell type, then to the control.
    OnChar(ch);
}

void CUGGrid::OnChar(UINT ch)
{
    const BOOL processed = m_ctrl->GetCellTypeObject(m_GI->m_currentCol, m_GI->m_currentRow)
                               ->OnCharDown(m_GI->m_currentCol, m_GI->m_currentRow, &ch);
    m_ctrl->OnCharDown(&ch, processed);
}

// ---- mouse ----------------------------------------------------------------------------------------------

void CUGGrid::OnLButtonDown(UINT flags, POINT point)
{
    // The focus is taken even while an edit runs; the click itself is then ignored.
    SetFocus();
    if (m_ctrl->IsEditing())
        return;
    // Capture keeps the button-up and the drag moves coming here when the pointer leaves the area.
    SetCapture();
    m_GI->m_moveType = UG_MOVE_LBUTTON;
    m_GI->m_mouseKeyFlags = flags;
    // The press moves the current cell; if the cell type claims it, later moves go to that cell
    // type.
    Click(&CUGCellType::OnLClicked, &CUGCtrl::OnLClicked, 1, point, true);
    m_GI->m_moveType = UG_MOVE_PROGRAM;
    // m_buttonDown is set only after a handled press, so a release or drag without one is ignored.
    m_buttonDown = 1;
}

void CUGGrid::OnLButtonUp(UINT, POINT point)
{
    if (m_buttonDown != 1)
        return;
    Click(&CUGCellType::OnLClicked, &CUGCtrl::OnLClicked, 0, point);
    ::ReleaseCapture();
    // The released cell becomes the anchor for arrow keys and dragging.
    m_GI->m_dragCol = m_GI->m_currentCol;
    m_GI->m_dragRow = m_GI->m_currentRow;
    m_cellTypeCapture = 0;
    m_buttonDown = 0;
}

void CUGGrid::OnLButtonDblClk(UINT, POINT point)
{
    int col = -1;
    long row = -1;
    RECT rect{};
    POINT p = point;
    BOOL processed = FALSE;
    // Outside the cells the cell type is not asked, and the control is told (-1, -1).
    if (m_ctrl->GetCellFromPoint(point.x, point.y, &col, &row, &rect) == 0)
        processed = m_ctrl->GetCellTypeObject(col, row)->OnDClicked(col, row, &rect, &p) ? TRUE : FALSE;
    else
        col = -1, row = -1;
    m_ctrl->OnDClicked(col, row, &rect, &p, processed);
}

void CUGGrid::OnRButtonDown(UINT flags, POINT point)
{
    if (m_ctrl->IsEditing())
        return;
    m_GI->m_moveType = UG_MOVE_RBUTTON;
    m_GI->m_mouseKeyFlags = flags;
    // The press moves the current cell, and the menu then opens at the pointer's screen position
    // for that cell.
    const auto [col, row] = Click(&CUGCellType::OnRClicked, &CUGCtrl::OnRClicked, 1, point);
    m_GI->m_moveType = UG_MOVE_PROGRAM;
    if (m_GI->m_enableMenu) {
        POINT screen = point;
        ClientToScreen(&screen);
        m_ctrl->StartMenu(col, row, &screen, UG_GRID);
    }
    m_buttonDown = 1;
}

void CUGGrid::OnRButtonUp(UINT, POINT point)
{
    if (m_buttonDown != 1)
        return;
    Click(&CUGCellType::OnRClicked, &CUGCtrl::OnRClicked, 0, point);
    m_GI->m_dragCol = m_GI->m_currentCol;
    m_GI->m_dragRow = m_GI->m_currentRow;
    m_buttonDown = 0;
}

std::pair<int, long> CUGGrid::Click(int (CUGCellType::*typeClick)(int, long, int, RECT*, POINT*),
                                    void (CUGCtrl::*notice)(int, long, int, RECT*, POINT*, int), int updn, POINT point,
                                    bool captureForType)
{
    int col = -1;
    long row = -1;
    RECT rect{};
    BOOL processed = FALSE;
    // Inside the cells, a press (updn 1) moves the current cell and the cell type answers first.
    // Outside, col and row become -1 and the rectangle stays empty. The control is told in both
    // cases.
    if (m_ctrl->GetCellFromPoint(point.x, point.y, &col, &row, &rect) == 0) {
        if (updn)
            m_ctrl->GotoCell(col, row);
        processed = (m_ctrl->GetCellTypeObject(col, row)->*typeClick)(col, row, updn, &rect, &point) ? TRUE : FALSE;
        if (captureForType)
            m_cellTypeCapture = processed ? 1 : 0;
    } else {
        col = -1;
        row = -1;
    }
    (m_ctrl->*notice)(col, row, updn, &rect, &point, processed);
    return {col, row};
}

void CUGGrid::OnMouseMove(UINT flags, POINT point)
{
    if (m_ctrl->IsEditing())
        return;
    POINT p = point;
    // While a cell type holds the capture, moves go to the current cell's type and the control,
    // with no drag.
    if (m_cellTypeCapture) {
        const BOOL processed = m_ctrl->GetCellTypeObject(m_GI->m_currentCol, m_GI->m_currentRow)
                                   ->OnMouseMove(m_GI->m_currentCol, m_GI->m_currentRow, &p, flags);
        m_ctrl->OnMouseMove(m_GI->m_currentCol, m_GI->m_currentRow, &p, flags, processed);
        return;
    }
    m_GI->m_moveType = UG_MOVE_DRAG;
    m_GI->m_mouseKeyFlags = flags;
    int col = -1;
    long row = -1;
    BOOL processed = FALSE;
    if (m_ctrl->GetCellFromPoint(point.x, point.y, &col, &row) == 0)
        processed = m_ctrl->GetCellTypeObject(col, row)->OnMouseMove(col, row, &p, flags) ? TRUE : FALSE;
    m_ctrl->OnMouseMove(col, row, &p, flags, processed);
    // A left-button drag after a press handled here runs the drag loop until the next mouse
    // message or the release.
    if ((flags & MK_LBUTTON) && m_buttonDown == 1)
        DragLoop(point);
    m_GI->m_moveType = UG_MOVE_PROGRAM;
}

void CUGGrid::OnMouseWheel(short delta)
{
    if (m_ctrl->IsEditing())
        return;
    m_GI->m_moveType = UG_MOVE_SCROLL;
    // Only whole notches count: each WHEEL_DELTA scrolls three rows, and a partial delta scrolls
    // none. Example: +120 moves the top row up by 3, and −240 moves it down by 6.
    const long rows = (delta / WHEEL_DELTA) * 3;
    if (rows != 0)
        m_ctrl->SetTopRow(m_GI->m_topRow - rows);
    m_GI->m_moveType = UG_MOVE_PROGRAM;
}

void CUGGrid::DragStep(POINT point)
{
    CUGGridInfo& gi = *m_GI;
    gi.m_moveType = UG_MOVE_DRAG;
    int col = -1;
    long row = -1;
    if (m_ctrl->GetCellFromPoint(point.x, point.y, &col, &row) == 0) {
        // Without locked columns or rows, the current cell jumps to the cell under the pointer.
        if (gi.m_numLockCols == 0 && gi.m_numLockRows == 0) {
            m_ctrl->GotoCell(col, row);
        } else {
            // Pointing into the locked columns while the drag cell lies beyond them moves the
            // current column one step up (UG_LINEUP) rather than into the lock. Rows are handled
            // the same way.
            if (col < gi.m_numLockCols && gi.m_dragCol > gi.m_numLockCols)
                m_ctrl->MoveCurrentCol(UG_LINEUP);
            else
                m_ctrl->GotoCol(col);
            if (row < gi.m_numLockRows && gi.m_dragRow > gi.m_numLockRows)
                m_ctrl->MoveCurrentRow(UG_LINEUP);
            else
                m_ctrl->GotoRow(row);
        }
    }
    // Auto-scroll while the pointer is outside the cell area or on its partly shown edge.
    if (point.x < 0)
        m_ctrl->MoveCurrentCol(UG_LINEUP);
    else if (point.x >= gi.m_gridWidth || (col >= 0 && col == gi.m_rightCol))
        m_ctrl->MoveCurrentCol(UG_LINEDOWN);
    // Each call moves at most one column and one row past an edge. DragLoop repeats the call with
    // the same point, so holding the pointer there keeps scrolling.
    if (point.y < 0)
        m_ctrl->MoveCurrentRow(UG_LINEUP);
    else if (point.y >= gi.m_gridHeight || (row >= 0 && row == gi.m_bottomRow))
        m_ctrl->MoveCurrentRow(UG_LINEDOWN);
}

void CUGGrid::DragLoop(POINT point)
{
    // A negative m_dragLoopLimit sets no limit on turns.
    m_dragLoopTurns = 0;
    while (m_buttonDown == 1) {
        DragStep(point);
        ++m_dragLoopTurns;
        if (m_dragLoopLimit >= 0 && m_dragLoopTurns >= m_dragLoopLimit)
            break;
        MSG msg;
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Nothing arrived: step again, after a short rest so scrolling keeps a human pace.
            ::Sleep(30);
            continue;
        }
        // A mouse move or a release is left in the queue and ends the loop. The move re-enters
        // through OnMouseMove with the new point, and the release clears m_buttonDown in
        // OnLButtonUp.
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)
            break;
        // Other messages are removed and dispatched here, so paint and other messages are still
        // handled during the drag.
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            continue;
        // WM_QUIT is posted again, so the outer message loop still sees it.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    m_GI->m_moveType = UG_MOVE_PROGRAM;
}
