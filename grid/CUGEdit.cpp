/*
 * Implements the plain in-cell editor on top of the shared editor base. OnEditorSetFocus decides
 * once per edit whether growing applies and records the starting rectangle. Each EN_UPDATE
 * notification then calls CalcEditRect, which measures the text and widens or deepens the window
 * to the next cell border, never below where it started. Escape is caught before normal dispatch
 * and cancels the edit.
 */
#include "grid/CUGEdit.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "platform/gdi/CDC.h"

#include <algorithm>

int CUGEdit::SetAutoSize(int flag)
{
    // The new setting takes effect at the next focus gain, since m_autoSizeActive is copied from
    // it only there.
    const int old = m_autoSize;
    m_autoSize = flag;
    return old;
}

LRESULT CUGEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The I-beam cursor shows over the whole editor, whatever its parent would choose.
    if (message == WM_SETCURSOR) {
        ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
        return TRUE;
    }
    return CUGEditBase::WindowProc(message, wParam, lParam);
}

BOOL CUGEdit::PreTranslateMessage(MSG* msg)
{
    // Escape is caught here, before normal dispatch, and only for this window; the key does not
    // reach the edit control.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && msg->hwnd == m_hWnd) {
        CancelEdit();
        return TRUE;
    }
    return CUGEditBase::PreTranslateMessage(msg);
}

BOOL CUGEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The edit tells its parent about changed text before it draws it, so the window is resized
    // first.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
        CalcEditRect();
        return TRUE;
    }
    return CUGEditBase::OnChildNotify(message, wParam, lParam, result);
}

void CUGEdit::OnEditorSetFocus()
{
    // Growing applies only when it is switched on, a grid is editing a cell, and that cell's type
    // allows its text to overlap its neighbours.
    m_autoSizeActive = m_autoSize;
    CUGCtrl* ctrl = GetGrid();
    CUGCell* cell = EditedCell();
    if (ctrl && cell) {
        CUGCellType* type = ctrl->GetCellType(cell->IsPropertySet(UGCELL_CELLTYPE_SET) ? cell->GetCellType() : 0);
        if (!type->CanOverLap(cell))
            m_autoSizeActive = 0;
    } else {
        m_autoSizeActive = 0;
    }
    RECT client{};
    GetClientRect(&client);
    // m_origHeight is the client height plus 4 when the edit begins.
    m_origHeight = client.bottom - client.top + 4;
    m_currentHeight = m_origHeight;
    // The editor's own rectangle as placed, in its parent's coordinates: it never shrinks below.
    GetWindowRect(&m_startRect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&m_startRect);
    CalcEditRect();
    m_cancel = 0;
    m_continueFlag = 0;
    // Typing after focus gain replaces the whole selected text.
    SetSel(0, -1);
}

// Measures the text (with room for two more characters) across the space to the right edge of
// the parent, then snaps the new right and bottom edges to cell borders.
void CUGEdit::CalcEditRect()
{
    if (!m_autoSizeActive || !m_hWnd)
        return;
    CWnd* parent = GetParent();
    CUGCtrl* ctrl = GetGrid();
    if (!parent || !ctrl)
        return;
    RECT editor{};
    GetWindowRect(&editor);
    parent->ScreenToClient(&editor);
    RECT client{};
    parent->GetClientRect(&client);

    CString text;
    GetWindowText(text);
    text += " X X";
    // The measuring rectangle runs from just inside the editor to the parent's right edge with no
    // height, so DT_CALCRECT returns the height the word-broken text needs.
    RECT measured{editor.left + 2, editor.top, client.right, editor.top};
    {
        CClientDC dc(this);
        CFont* font = GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        dc.DrawText(text, -1, &measured, DT_CALCRECT | DT_WORDBREAK);
        if (old)
            dc.SelectObject(old);
    }
    measured.bottom = std::min<LONG>(measured.bottom, client.bottom - 1);

    RECT next = editor;
    const bool cellArea = parent == ctrl->GetGridWnd();
    if (measured.right > editor.right) {
        LONG right = client.right;
        int col = 0;
        long row = 0;
        RECT cell{};
        // In the cell area, the new right edge snaps to the border of the cell just beyond the
        // text. Example: text ending at x 160 inside a cell that spans 150 to 230 gives a right
        // edge of 229; elsewhere the parent's right edge is used.
        if (cellArea && ctrl->GetCellFromPoint(measured.right + 1, editor.top + 1, &col, &row, &cell) == 0)
            right = std::min<LONG>(cell.right, client.right);
        next.right = right - 1;
    }
    if (measured.bottom > editor.bottom) {
        LONG bottom = client.bottom;
        int col = 0;
        long row = 0;
        RECT cell{};
        if (cellArea && ctrl->GetCellFromPoint(editor.left + 1, measured.bottom + 1, &col, &row, &cell) == 0)
            bottom = cell.bottom;
        next.bottom = std::min<LONG>(bottom - 1, client.bottom - 1);
    }
    // The editor never shrinks, neither below its current size nor below its starting rectangle.
    next.right = std::max(next.right, std::max(editor.right, m_startRect.right));
    next.bottom = std::max(next.bottom, std::max(editor.bottom, m_startRect.bottom));
    if (next.right == editor.right && next.bottom == editor.bottom)
        return;
    MoveWindow(next.left, next.top, next.right - next.left, next.bottom - next.top, TRUE);
    ::ValidateRect(parent->m_hWnd, &next);
    m_currentHeight = next.bottom - next.top;
}
