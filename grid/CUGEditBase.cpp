/*
 * Implements the shared behaviour of the in-cell editors. WindowProc routes the focus, key and
 * character messages. Typed characters pass through VerifyChar (the data source, then the grid)
 * before OnEditorChar or OnEditorDoubleByte sees them. The moving keys set m_continueFlag with a
 * target cell and hand the focus to the grid, and Escape sets m_cancel. The loss of focus that
 * follows runs OnKillFocusMsg, which gives the text and these flags to EditFinish.
 */
#include "grid/CUGEditBase.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGDataSource.h"
#include "grid/CUGGrid.h"

namespace {

bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

} // namespace

CUGCtrl* CUGEditBase::GetGrid()
{
    // A grid that is already known is returned at once; otherwise the parents are walked until one
    // has a permanent CUGCtrl wrapper, and that grid is cached.
    if (m_ctrl || !m_hWnd)
        return m_ctrl;
    for (HWND w = ::GetParent(m_hWnd); w; w = ::GetParent(w)) {
        if (auto* ctrl = dynamic_cast<CUGCtrl*>(CWnd::FromHandlePermanent(w))) {
            m_ctrl = ctrl;
            break;
        }
    }
    return m_ctrl;
}

CUGCell* CUGEditBase::EditedCell()
{
    CUGCtrl* ctrl = GetGrid();
    return ctrl && ctrl->IsEditing() ? ctrl->GetEditCell() : nullptr;
}

LRESULT CUGEditBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        OnSetFocusMsg(wParam, lParam);
        return 0;
    case WM_KILLFOCUS:
        OnKillFocusMsg(wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        // m_lastKey always holds the most recent key or character, even when the message is
        // swallowed.
        m_lastKey = static_cast<UINT>(wParam);
        if (OnKeyDownMsg(wParam))
            return 0;
        return CEdit::WindowProc(message, wParam, lParam);
    case WM_CHAR: {
        auto ch = static_cast<UINT>(wParam);
        m_lastKey = ch;
        // These characters are dropped because their WM_KEYDOWN already ended or cancelled the
        // edit.
        if (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE)
            return 0;
        if (!VerifyChar(&ch))
            return 0;
        OnEditorChar(ch, lParam);
        return 0;
    }
    case WM_IME_CHAR:
        OnImeCharMsg(wParam, lParam);
        return 0;
    case WM_GETDLGCODE:
        // Asking for all keys keeps a dialog from taking Tab, Enter or the arrows for its own
        // navigation.
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    default:
        return CEdit::WindowProc(message, wParam, lParam);
    }
}

void CUGEditBase::OnEditorChar(UINT ch, LPARAM lParam) { CEdit::WindowProc(WM_CHAR, ch, lParam); }

void CUGEditBase::OnEditorDoubleByte(UINT lead, UINT trail, LPARAM lParam)
{
    // The two bytes are rejoined with the lead byte high, as they arrived.
    CEdit::WindowProc(WM_IME_CHAR, ((lead & 0xFF) << 8) | (trail & 0xFF), lParam);
}

// A character of the double-byte code page arrives whole; it is checked as its two bytes, as
// typed characters are checked one byte at a time, and dropped when either is refused.
void CUGEditBase::OnImeCharMsg(WPARAM wParam, LPARAM lParam)
{
    // Example: wParam 0x1234 gives lead 0x12 and trail 0x34; a zero lead byte means a single-byte
    // character.
    UINT lead = (static_cast<UINT>(wParam) >> 8) & 0xFF;
    UINT trail = static_cast<UINT>(wParam) & 0xFF;
    if (!lead) {
        m_lastKey = trail;
        if (trail == VK_TAB || trail == VK_RETURN || trail == VK_ESCAPE || !VerifyChar(&trail))
            return;
        OnEditorChar(trail, lParam);
        return;
    }
    m_lastKey = lead;
    // m_lastKey records the lead byte, and a refusal of either byte drops the whole character.
    if (!VerifyChar(&lead) || !VerifyChar(&trail))
        return;
    OnEditorDoubleByte(lead, trail, lParam);
}

bool CUGEditBase::VerifyChar(UINT* ch)
{
    CUGCtrl* ctrl = GetGrid();
    // With no grid, or when the grid is not editing, every character is accepted unchecked.
    if (!ctrl || !ctrl->IsEditing())
        return true;
    CUGDataSource* source = ctrl->GetSheetInfo()->m_defDataSource;
    // The data source is asked first; the grid is asked only when the source accepts, and either
    // may rewrite *ch.
    if (source && !source->OnEditVerify(ctrl->GetEditCol(), ctrl->GetEditRow(), this, ch))
        return false;
    return VerifyWithGrid(ch);
}

bool CUGEditBase::VerifyWithGrid(UINT* ch)
{
    CUGCtrl* ctrl = GetGrid();
    if (!ctrl || !ctrl->IsEditing())
        return true;
    return ctrl->OnEditVerify(ctrl->GetEditCol(), ctrl->GetEditRow(), this, ch) != 0;
}

void CUGEditBase::OnSetFocusMsg(WPARAM wParam, LPARAM lParam)
{
    // Default handling runs first, then the derived editor's step, and then the shared state is
    // reset.
    CEdit::WindowProc(WM_SETFOCUS, wParam, lParam);
    OnEditorSetFocus();
    m_lastKey = 0;
    m_cancel = 0;
    m_continueFlag = 0;
    SetSel(0, -1);
    CUGCell* cell = EditedCell();
    // A read-only cell makes the editor read-only; the kill-focus path turns this off again.
    if (cell && cell->GetReadOnly())
        SetReadOnly(TRUE);
}

// Losing the focus ends the edit. Focus going to the grid window itself (a moving key) goes
// on to its cell area; focus going anywhere else is told to the grid first. When the grid
// refuses to end the edit, the current cell returns to the edited one and the editor takes
// the focus back.
void CUGEditBase::OnKillFocusMsg(WPARAM wParam, LPARAM lParam)
{
    SetReadOnly(FALSE);
    CEdit::WindowProc(WM_KILLFOCUS, wParam, lParam);
    OnEditorKillFocus();
    CUGCtrl* ctrl = GetGrid();
    if (!ctrl || !ctrl->IsEditing())
        return;
    // For WM_KILLFOCUS, wParam is the window that is gaining the focus.
    const HWND next = reinterpret_cast<HWND>(wParam);
    if (next != ctrl->m_hWnd)
        ctrl->OnKillFocus(UG_GRID, CWnd::FromHandle(next));
    else if (ctrl->GetGridWnd() && ctrl->GetGridWnd()->m_hWnd)
        ctrl->GetGridWnd()->SetFocus();
    const int col = ctrl->GetEditCol();
    const long row = ctrl->GetEditRow();
    CString text;
    GetWindowText(text);
    // A nonzero result from EditFinish means the edit ended; otherwise the edited cell becomes
    // current again and the editor takes back the focus and releases any mouse capture.
    if (ctrl->EditFinish(text, m_cancel, m_continueFlag, m_continueCol, m_continueRow))
        return;
    ctrl->GotoCell(col, row);
    SetFocus();
    ::ReleaseCapture();
}

void CUGEditBase::GiveFocusToGrid()
{
    CUGCtrl* ctrl = GetGrid();
    if (ctrl && ctrl->m_hWnd)
        ctrl->SetFocus();
}

void CUGEditBase::ContinueBy(int dCol, long dRow)
{
    CUGCtrl* ctrl = GetGrid();
    if (!ctrl)
        return;
    // The target is an offset from the edited cell. Taking the focus away from the editor triggers
    // the kill-focus path, and that path passes the target to EditFinish.
    m_continueCol = ctrl->GetEditCol() + dCol;
    m_continueRow = ctrl->GetEditRow() + dRow;
    m_continueFlag = 1;
    GiveFocusToGrid();
}

void CUGEditBase::CancelEdit()
{
    // Cancelling clears any pending move, so EditFinish sees only the cancel.
    m_cancel = 1;
    m_continueFlag = 0;
    GiveFocusToGrid();
}

// The keys that end the edit; true when the key was used up here.
bool CUGEditBase::OnKeyDownMsg(WPARAM wParam)
{
    switch (wParam) {
    case VK_TAB:
        ContinueBy(KeyHeld(VK_SHIFT) ? -1 : 1, 0);
        return true;
    case VK_RETURN: {
        CUGCell* cell = EditedCell();
        const long style = cell && cell->IsPropertySet(UGCELL_CELLTYPEEX_SET) ? cell->GetCellTypeEx() : 0;
        // Ctrl+Enter in a word-breaking cell lets the typed line break through.
        if (KeyHeld(VK_CONTROL) && (style & UGCT_NORMALMULTILINE))
            return true;
        ContinueBy(0, 1);
        return true;
    }
    case VK_ESCAPE:
        CancelEdit();
        return true;
    case VK_UP:
        ContinueBy(0, -1);
        return true;
    case VK_DOWN:
        ContinueBy(0, 1);
        return true;
    case VK_RIGHT: {
        int start = 0, end = 0;
        GetSel(start, end);
        const int length = GetWindowTextLength();
        // Right leaves the cell only at the end of the text or with all of it selected. For "abc",
        // a selection of (3,3) or (0,3) moves right, while (1,1) moves the caret.
        if ((start == end && end >= length) || (start == 0 && end >= length)) {
            ContinueBy(1, 0);
            return true;
        }
        return false;
    }
    case VK_LEFT: {
        int start = 0, end = 0;
        GetSel(start, end);
        // Left leaves the cell only with the caret at 0 and nothing selected.
        if (start == 0 && end == 0) {
            ContinueBy(-1, 0);
            return true;
        }
        return false;
    }
    case VK_DELETE: {
        UINT ch = 127;
        // Delete goes through the same character check as code 127; a refused delete is swallowed,
        // and an accepted one goes on to the edit control.
        return !VerifyChar(&ch);
    }
    default:
        return false;
    }
}
