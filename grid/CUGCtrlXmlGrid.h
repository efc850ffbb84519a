#pragma once
// The grid window seen through the operations the SpreadsheetML reader and writer use. It
// holds no state of its own: every call goes to the grid's current sheet, its tab bar and its
// font list, so a parser bound to it saves and loads the grid as the user sees it.
#include "grid/CUGXmlGrid.h"

class CUGCtrl;

class CUGCtrlXmlGrid : public CUGXmlGrid {
public:
    explicit CUGCtrlXmlGrid(CUGCtrl& grid) : m_grid(grid) {}

    int EnableUpdate(int flag) override;
    int GetSheetNumber() const override;
    int SetSheetNumber(int sheet, int flag = 1) override;
    int GetNumberSheets() const override;
    int SetNumberSheets(int count) override;
    int AddTab(const char* label, long id) override;
    int SetTabWidth(int width) override;
    CString GetTabLabel(int index) const override;

    int GetNumberCols() const override;
    int SetNumberCols(int count, BOOL redraw = TRUE) override;
    long GetNumberRows() const override;
    int SetNumberRows(long count, BOOL redraw = TRUE) override;
    int GetColWidth(int col) const override;
    int SetColWidth(int col, int width) override;
    int GetRowHeight(long row) const override;
    int SetRowHeight(long row, int height) override;
    int GetDefColWidth() const override;
    int SetDefColWidth(int width) override;
    int GetDefRowHeight() const override;
    int SetDefRowHeight(int height) override;
    int SetSideHdgWidth(int width) override;
    int SetTopHdgHeight(int height) override;
    CFont* GetDefFont() const override;

    int GetGridDefault(CUGCell* cell) override;
    int SetGridDefault(CUGCell* cell) override;
    int GetColDefault(int col, CUGCell* cell) override;
    int SetColDefault(int col, CUGCell* cell) override;
    int GetCellIndirect(int col, long row, CUGCell* cell) override;
    int GetCell(int col, long row, CUGCell* cell) override;
    int SetCell(int col, long row, CUGCell* cell) override;
    int JoinCells(int startCol, long startRow, int endCol, long endRow) override;

    int ClearAllFonts() override;
    int AddFontIndirect(LOGFONT logFont) override;
    CFont* GetFont(int index) const override;

private:
    CUGCtrl& m_grid;
};
