#include "grid/CUGLstBox.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGDropListType.h"
#include "grid/CUGGrid.h"

LRESULT CUGLstBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS: {
        const LRESULT result = CListBox::WindowProc(message, wParam, lParam);
        OnSetFocusMsg();
        return result;
    }
    case WM_KILLFOCUS:
        CListBox::WindowProc(message, wParam, lParam);
        OnKillFocusMsg();
        return 0;
    case WM_GETDLGCODE:
        return CListBox::WindowProc(message, wParam, lParam) | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return OnLButtonDownMsg(message, wParam, lParam);
    case WM_LBUTTONUP:
        OnLButtonUpMsg(wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        OnKeyDownMsg(wParam, lParam);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    default:
        return CListBox::WindowProc(message, wParam, lParam);
    }
}

void CUGLstBox::OnSetFocusMsg()
{
    SetCapture();
    m_open = 1;
    m_choiceMade = 0;
    m_closing = false;
    m_pressInside = false;
}

// The list goes away whenever it loses the focus. A loss without a choice and without an
// explicit close (another window took the focus) marks the list cell -2, so that the press
// which took the focus does not open the list again.
void CUGLstBox::OnKillFocusMsg()
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    const bool chosen = m_choiceMade != 0;
    const bool closing = m_closing;
    m_open = 0;
    m_choiceMade = 0;
    m_closing = false;
    m_pressInside = false;
    if (!chosen && m_col && m_row) {
        *m_col = closing ? -1 : -2;
        *m_row = closing ? -1 : -2;
    }
    // The platform keeps the window's record until this handler has returned, and the object
    // belongs to the cell type: destroying here is safe as long as nothing below touches the
    // window.
    DestroyWindow();
    if (m_ctrl && m_ctrl->GetGridWnd() && m_ctrl->GetGridWnd()->m_hWnd) {
        m_ctrl->GetGridWnd()->Invalidate(FALSE);
        m_ctrl->GetGridWnd()->UpdateWindow();
    }
}

bool CUGLstBox::InsideClient(LPARAM lParam) const
{
    RECT client;
    GetClientRect(&client);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
}

// While the list holds the mouse every press comes here. A press on the entries selects as a
// list does; one on the list's own scroll bar scrolls it; one anywhere else closes the list
// without a choice and is used up by that.
LRESULT CUGLstBox::OnLButtonDownMsg(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (InsideClient(lParam)) {
        m_pressInside = true;
        return CListBox::WindowProc(message, wParam, lParam);
    }
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(&screen);
    RECT window;
    GetWindowRect(&window);
    const bool onWindow =
        screen.x >= window.left && screen.x < window.right && screen.y >= window.top && screen.y < window.bottom;
    if (!onWindow) {
        CloseWithoutChoice();
        return 0;
    }
    const LPARAM at = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
    const LRESULT hit = SendMessage(WM_NCHITTEST, 0, at);
    if (hit == HTVSCROLL) {
        ::ReleaseCapture();
        SendMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
        if (m_hWnd && m_open && ::GetFocus() == m_hWnd)
            SetCapture();
    }
    return 0;
}

void CUGLstBox::OnLButtonUpMsg(WPARAM wParam, LPARAM lParam)
{
    if (!m_pressInside)
        return;
    m_pressInside = false;
    CListBox::WindowProc(WM_LBUTTONUP, wParam, lParam);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (InsideClient(lParam) && GetCurSel() != LB_ERR) {
        MakeChoice();
        return;
    }
    // Nothing chosen: the list stays open and keeps the mouse, so a press outside still
    // closes it.
    SetCapture();
}

void CUGLstBox::OnKeyDownMsg(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case VK_ESCAPE:
        CloseWithoutChoice();
        return;
    case VK_RETURN:
        if (GetCurSel() != LB_ERR) {
            MakeChoice();
            return;
        }
        m_open = 0;
        CloseWithoutChoice();
        return;
    default:
        CListBox::WindowProc(WM_KEYDOWN, wParam, lParam);
        return;
    }
}

void CUGLstBox::CloseWithoutChoice()
{
    m_closing = true;
    if (m_ctrl && m_ctrl->GetGridWnd() && m_ctrl->GetGridWnd()->m_hWnd && ::GetFocus() == m_hWnd) {
        m_ctrl->GetGridWnd()->SetFocus();
        return;
    }
    // Without the focus there is no focus loss to close the list: close it here.
    OnKillFocusMsg();
}

void CUGLstBox::MakeChoice()
{
    m_choiceMade = 1;
    const int col = m_col ? *m_col : -1;
    const long row = m_row ? *m_row : -1;
    CUGCell cell;
    if (m_ctrl && col >= 0 && row >= 0 && m_ctrl->GetCellIndirect(col, row, &cell) == 0 && !cell.GetReadOnly()) {
        const int index = GetCurSel();
        CString text;
        GetText(index, text);
        m_type->OnCellTypeNotify(m_typeId, col, row, UGCT_SELCHANGE, index);
        if (m_type->OnCellTypeNotify(m_typeId, col, row, UGCT_SELECTION, reinterpret_cast<LONG_PTR>(&text))) {
            // Only the cell's own properties are written back: what the grid lent it while
            // building it (column defaults, colours of the moment) stays where it came from.
            CUGCell stored;
            m_ctrl->GetCell(col, row, &stored);
            stored.SetText(text);
            m_ctrl->SetCell(col, row, &stored);
            m_type->OnCellTypeNotify(m_typeId, col, row, UGCT_SELECTIONSET, reinterpret_cast<LONG_PTR>(&text));
            m_ctrl->RedrawCell(col, row);
        }
    }
    m_open = 0;
    if (m_col && m_row) {
        *m_col = -1;
        *m_row = -1;
    }
    // The focus going back to the cell area closes the list (its focus-loss handler).
    if (m_ctrl && m_ctrl->GetGridWnd() && m_ctrl->GetGridWnd()->m_hWnd && m_hWnd)
        m_ctrl->GetGridWnd()->SetFocus();
    else if (m_hWnd)
        OnKillFocusMsg();
}
