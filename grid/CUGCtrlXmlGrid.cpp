/*
 * Implements the CUGXmlGrid interface by forwarding each call to the bound CUGCtrl and returning
 * its result unchanged. Default column width, row height and font are read straight from the
 * fields of the sheet info that GetSheetInfo returns, not through getters, so they reflect the
 * sheet selected at call time. Tab calls go through the grid's tab window and fall back when there
 * is none.
 */
#include "grid/CUGCtrlXmlGrid.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGTab.h"

int CUGCtrlXmlGrid::EnableUpdate(int flag) { return m_grid.EnableUpdate(flag); }
int CUGCtrlXmlGrid::GetSheetNumber() const { return m_grid.GetSheetNumber(); }
int CUGCtrlXmlGrid::SetSheetNumber(int sheet, int flag) { return m_grid.SetSheetNumber(sheet, flag); }
int CUGCtrlXmlGrid::GetNumberSheets() const { return m_grid.GetNumberSheets(); }
int CUGCtrlXmlGrid::SetNumberSheets(int count) { return m_grid.SetNumberSheets(count); }

int CUGCtrlXmlGrid::AddTab(const char* label, long id)
{
    // A grid without its windows has no tab bar; its sheets still load.
    CUGTab* tabs = m_grid.GetTabWnd();
    // Without a tab window, 1 is returned and no tab is added.
    return tabs ? tabs->AddTab(label, id) : 1;
}

int CUGCtrlXmlGrid::SetTabWidth(int width) { return m_grid.SetTabWidth(width); }

CString CUGCtrlXmlGrid::GetTabLabel(int index) const
{
    CUGTab* tabs = m_grid.GetTabWnd();
    // Without a tab window, the result is an empty string for any index.
    return tabs ? tabs->GetTabLabel(index) : CString();
}

int CUGCtrlXmlGrid::GetNumberCols() const { return m_grid.GetNumberCols(); }
// The redraw flag defaults to TRUE in the header, so a loader that wants no repaint per call must
// pass FALSE.
int CUGCtrlXmlGrid::SetNumberCols(int count, BOOL redraw) { return m_grid.SetNumberCols(count, redraw); }
long CUGCtrlXmlGrid::GetNumberRows() const { return m_grid.GetNumberRows(); }
int CUGCtrlXmlGrid::SetNumberRows(long count, BOOL redraw) { return m_grid.SetNumberRows(count, redraw); }
int CUGCtrlXmlGrid::GetColWidth(int col) const { return m_grid.GetColWidth(col); }
int CUGCtrlXmlGrid::SetColWidth(int col, int width) { return m_grid.SetColWidth(col, width); }
int CUGCtrlXmlGrid::GetRowHeight(long row) const { return m_grid.GetRowHeight(row); }
int CUGCtrlXmlGrid::SetRowHeight(long row, int height) { return m_grid.SetRowHeight(row, height); }
// The value comes from the current sheet, so it changes after SetSheetNumber selects another
// sheet.
int CUGCtrlXmlGrid::GetDefColWidth() const { return m_grid.GetSheetInfo()->m_defColWidth; }
int CUGCtrlXmlGrid::SetDefColWidth(int width) { return m_grid.SetDefColWidth(width); }
int CUGCtrlXmlGrid::GetDefRowHeight() const { return m_grid.GetSheetInfo()->m_defRowHeight; }
int CUGCtrlXmlGrid::SetDefRowHeight(int height) { return m_grid.SetDefRowHeight(height); }
int CUGCtrlXmlGrid::SetSideHdgWidth(int width) { return m_grid.SetSideHdgWidth(width); }
int CUGCtrlXmlGrid::SetTopHdgHeight(int height) { return m_grid.SetTopHdgHeight(height); }
// Returns the sheet's stored font pointer itself.
CFont* CUGCtrlXmlGrid::GetDefFont() const { return m_grid.GetSheetInfo()->m_defFont; }

int CUGCtrlXmlGrid::GetGridDefault(CUGCell* cell) { return m_grid.GetGridDefault(cell); }
int CUGCtrlXmlGrid::SetGridDefault(CUGCell* cell) { return m_grid.SetGridDefault(cell); }
int CUGCtrlXmlGrid::GetColDefault(int col, CUGCell* cell) { return m_grid.GetColDefault(col, cell); }
int CUGCtrlXmlGrid::SetColDefault(int col, CUGCell* cell) { return m_grid.SetColDefault(col, cell); }
int CUGCtrlXmlGrid::GetCellIndirect(int col, long row, CUGCell* cell) { return m_grid.GetCellIndirect(col, row, cell); }
int CUGCtrlXmlGrid::GetCell(int col, long row, CUGCell* cell) { return m_grid.GetCell(col, row, cell); }
int CUGCtrlXmlGrid::SetCell(int col, long row, CUGCell* cell) { return m_grid.SetCell(col, row, cell); }

int CUGCtrlXmlGrid::JoinCells(int startCol, long startRow, int endCol, long endRow)
{
    return m_grid.JoinCells(startCol, startRow, endCol, endRow);
}

int CUGCtrlXmlGrid::ClearAllFonts() { return m_grid.ClearAllFonts(); }
// The LOGFONT is taken by value and passed on as it is.
int CUGCtrlXmlGrid::AddFontIndirect(LOGFONT logFont) { return m_grid.AddFontIndirect(logFont); }
CFont* CUGCtrlXmlGrid::GetFont(int index) const { return m_grid.GetFont(index); }
