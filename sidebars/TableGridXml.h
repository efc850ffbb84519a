/*
 * Each override calls the same-named member of the referenced CUGCtrl and returns its result
 * unchanged, keeping no state of its own. The reader and writer therefore act on whatever sheet
 * the grid has current, and the grid must outlive this wrapper.
 */
#pragma once
// The bottom bar's table grid as the SpreadsheetML reader and writer see it: every operation
// they use, answered by the grid control itself, so a node's table is stored and read back in
// the program's one table format.
#include "grid/CUGCtrl.h"
#include "grid/CUGXmlGrid.h"

class TableGridXml : public CUGXmlGrid {
public:
    // Holds only a reference: the grid is neither owned nor copied, and the reference member makes
    // the class not copy-assignable.
    explicit TableGridXml(CUGCtrl& grid) : m_grid(grid) {}

    int EnableUpdate(int flag) override { return m_grid.EnableUpdate(flag); }
    int GetSheetNumber() const override { return m_grid.GetSheetNumber(); }
    // A call made through a CUGXmlGrid pointer or reference takes the base declaration's default
    // argument, not this one, because defaults bind to the static type.
    int SetSheetNumber(int sheet, int flag = 1) override { return m_grid.SetSheetNumber(sheet, flag); }
    int GetNumberSheets() const override { return m_grid.GetNumberSheets(); }
    int SetNumberSheets(int count) override { return m_grid.SetNumberSheets(count); }
    int AddTab(const char* label, long id) override;
    int SetTabWidth(int width) override { return m_grid.SetTabWidth(width); }
    CString GetTabLabel(int index) const override;
    int GetNumberCols() const override { return m_grid.GetNumberCols(); }
    // As with the sheet number, the redraw default used is the one from the type the call is made
    // through.
    int SetNumberCols(int count, BOOL redraw = TRUE) override { return m_grid.SetNumberCols(count, redraw); }
    long GetNumberRows() const override { return m_grid.GetNumberRows(); }
    int SetNumberRows(long count, BOOL redraw = TRUE) override { return m_grid.SetNumberRows(count, redraw); }
    int GetColWidth(int col) const override { return m_grid.GetColWidth(col); }
    int SetColWidth(int col, int width) override { return m_grid.SetColWidth(col, width); }
    int GetRowHeight(long row) const override { return m_grid.GetRowHeight(row); }
    int SetRowHeight(long row, int height) override { return m_grid.SetRowHeight(row, height); }
    int GetDefColWidth() const override;
    int SetDefColWidth(int width) override { return m_grid.SetDefColWidth(width); }
    int GetDefRowHeight() const override;
    int SetDefRowHeight(int height) override { return m_grid.SetDefRowHeight(height); }
    int SetSideHdgWidth(int width) override { return m_grid.SetSideHdgWidth(width); }
    int SetTopHdgHeight(int height) override { return m_grid.SetTopHdgHeight(height); }
    CFont* GetDefFont() const override;
    // The cell pointers passed here and below belong to the caller and are handed to the grid as
    // they are.
    int GetGridDefault(CUGCell* cell) override { return m_grid.GetGridDefault(cell); }
    int SetGridDefault(CUGCell* cell) override { return m_grid.SetGridDefault(cell); }
    int GetColDefault(int col, CUGCell* cell) override { return m_grid.GetColDefault(col, cell); }
    int SetColDefault(int col, CUGCell* cell) override { return m_grid.SetColDefault(col, cell); }
    int GetCellIndirect(int col, long row, CUGCell* cell) override { return m_grid.GetCellIndirect(col, row, cell); }
    int SetCell(int col, long row, CUGCell* cell) override { return m_grid.SetCell(col, row, cell); }
    int JoinCells(int startCol, long startRow, int endCol, long endRow) override
    {
        return m_grid.JoinCells(startCol, startRow, endCol, endRow);
    }
    int ClearAllFonts() override { return m_grid.ClearAllFonts(); }
    int AddFontIndirect(LOGFONT logFont) override { return m_grid.AddFontIndirect(logFont); }
    CFont* GetFont(int index) const override { return m_grid.GetFont(index); }

private:
    // Bound once in the constructor; every method reads and changes the grid through it.
    CUGCtrl& m_grid;
};
