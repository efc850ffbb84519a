// The defaults of the notifications: nothing happens, the action is allowed, or the standard
// behaviour is computed. Derived grids override what they need.
#include "grid/CUGCtrl.h"

#include "platform/gdi/Gdi.h"

// These handlers take no action and read none of their arguments, so a grid that overrides none of
// them behaves only as the shared code around them does.
void CUGCtrl::OnSetFocus(int) {}
void CUGCtrl::OnSetup() {}
void CUGCtrl::OnSetupLayout() {}
void CUGCtrl::OnSheetSetup(int) {}
// Returning 1 is the allowing answer. Among the defaults in this block, OnGetHelpId is the only
// one that returns 0.
int CUGCtrl::OnCanMove(int, long, int, long) { return 1; }
int CUGCtrl::OnCanViewMove(int, long, int, long) { return 1; }
void CUGCtrl::OnHitBottom(long, long, long) {}
void CUGCtrl::OnReservedA(long, long) {}
int CUGCtrl::OnCanSizeCol(int) { return 1; }
void CUGCtrl::OnColSizing(int, int*) {}
void CUGCtrl::OnColSized(int, int*) {}
int CUGCtrl::OnCanSizeRow(long) { return 1; }
void CUGCtrl::OnRowSizing(long, int*) {}
void CUGCtrl::OnRowSized(long, int*) {}
int CUGCtrl::OnCanSizeTopHdg() { return 1; }
int CUGCtrl::OnCanSizeSideHdg() { return 1; }
// The heading sizing hooks receive the proposed size by pointer. The defaults leave that size as
// it is and answer 1.
int CUGCtrl::OnTopHdgSizing(int*) { return 1; }
int CUGCtrl::OnSideHdgSizing(int*) { return 1; }
int CUGCtrl::OnTopHdgSized(int*) { return 1; }
int CUGCtrl::OnSideHdgSized(int*) { return 1; }
void CUGCtrl::OnColChange(int, int) {}
void CUGCtrl::OnRowChange(long, long) {}
void CUGCtrl::OnCellChange(int, int, long, long) {}
void CUGCtrl::OnLeftColChange(int, int) {}
void CUGCtrl::OnTopRowChange(long, long) {}
void CUGCtrl::OnViewMoved(int, long, long) {}
void CUGCtrl::OnSelectionChanged(int, long, int, long, int) {}
void CUGCtrl::OnLClicked(int, long, int, RECT*, POINT*, int) {}
void CUGCtrl::OnRClicked(int, long, int, RECT*, POINT*, int) {}
void CUGCtrl::OnDClicked(int, long, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnMouseMove(int, long, POINT*, UINT, BOOL) {}
void CUGCtrl::OnTopHdgLClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnTopHdgRClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnTopHdgDClicked(int, long, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnSideHdgLClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnSideHdgRClicked(int, long, int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnSideHdgDClicked(int, long, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCornerBtnLClicked(int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCornerBtnRClicked(int, RECT*, POINT*, BOOL) {}
void CUGCtrl::OnCornerBtnDClicked(RECT*, POINT*, BOOL) {}
void CUGCtrl::OnKeyDown(UINT*, BOOL) {}
void CUGCtrl::OnKeyUp(UINT*, BOOL) {}
void CUGCtrl::OnCharDown(UINT*, BOOL) {}
void CUGCtrl::OnGetCell(int, long, CUGCell*) {}
void CUGCtrl::OnSetCell(int, long, CUGCell*) {}
void CUGCtrl::OnReservedB(long, long, long) {}
int CUGCtrl::OnCellTypeNotify(long, int, long, long, LONG_PTR) { return 1; }
int CUGCtrl::OnEditStart(int, long, CUGEditBase**) { return 1; }
int CUGCtrl::OnEditVerify(int, long, CUGEditBase*, UINT*) { return 1; }
int CUGCtrl::OnEditFinish(int, long, CUGEditBase*, const char*, BOOL) { return 1; }
int CUGCtrl::OnEditContinue(int, long, int*, long*) { return 1; }
int CUGCtrl::OnReservedC(long, long, long, long) { return 1; }
int CUGCtrl::OnReservedD(long, long, long, long) { return 1; }
void CUGCtrl::OnMenuCommand(int, long, int, int) {}
int CUGCtrl::OnMenuStart(int, long, int) { return 1; }
int CUGCtrl::OnGetHelpId(int, long, int) { return 0; }
int CUGCtrl::OnHint(int, long, int, CString*) { return 1; }
int CUGCtrl::OnVScrollHint(long, CString*) { return 1; }
int CUGCtrl::OnHScrollHint(int, CString*) { return 1; }
void CUGCtrl::OnScreenDCSetup(CDC*, CDC*, int) {}
void CUGCtrl::OnAdjustComponentSizes(RECT*, RECT*, RECT*, RECT*, RECT*, RECT*, RECT*) {}
void CUGCtrl::OnTabSelected(int) {}
// The two-argument form drops the window pointer and forwards the section to the one-argument form
// below.
void CUGCtrl::OnKillFocus(int section, CWnd*) { OnKillFocus(section); }
void CUGCtrl::OnKillFocus(int) {}
int CUGCtrl::OnColSwapStart(int) { return 1; }
int CUGCtrl::OnCanColSwap(int, int) { return 1; }
void CUGCtrl::OnColSwapped(int, int) {}
void CUGCtrl::OnReservedE(RECT*, RECT*) {}

int CUGCtrl::OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags)
{
    // Texts compare as code page 936 bytes, which puts Chinese texts in their syllable order.
    return CUGDataSourceHost::OnSortEvaluate(cell1, cell2, flags);
}

COLORREF CUGCtrl::GetDefaultBackColor(int section)
{
    // The cell area gets the window colour and every other section gets the button-face colour.
    // Both are read from the system on each call, so a changed system colour shows on the next
    // paint.
    return ::GetSysColor(section == UG_GRID ? COLOR_WINDOW : COLOR_BTNFACE);
}

void CUGCtrl::OnDrawFocusRect(CDC* dc, RECT* rect)
{
    const int col = m_GI->m_currentCol;
    const long row = m_GI->m_currentRow;
    // The current cell's type is offered the drawing first. A nonzero answer means it drew the
    // focus itself, and the default frame is skipped.
    if (GetCellTypeObject(col, row)->OnDrawFocusRect(dc, rect, col, row))
        return;
    // A copy is shrunk so the caller's rect is left unchanged. A cell rect of 0,0,100,20 gets its
    // frame drawn at 0,0,99,19, one pixel in from the right and bottom edges.
    RECT r = *rect;
    r.right -= 1;
    r.bottom -= 1;
    dc->DrawFocusRect(&r);
}
