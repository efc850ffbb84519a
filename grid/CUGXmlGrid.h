#pragma once
// The grid operations the SpreadsheetML reader and writer use, by the grid's own names: sheets
// and their tabs, counts, sizes, default cells, cells as shown, joins and the font list. The
// grid control answers them; so can any other holder of sheets of cells.
#include "grid/CUGCell.h"
#include "platform/base/CString.h"
#include "platform/gdi/GdiTypes.h"

class CFont;

class CUGXmlGrid {
public:
    virtual ~CUGXmlGrid() = default;

    virtual int EnableUpdate(int flag) = 0;
    virtual int GetSheetNumber() const = 0;
    virtual int SetSheetNumber(int sheet, int flag = 1) = 0;
    virtual int GetNumberSheets() const = 0;
    virtual int SetNumberSheets(int count) = 0;
    virtual int AddTab(const char* label, long id) = 0;
    virtual int SetTabWidth(int width) = 0;
    // The label of tab `index`; empty when there is no such tab.
    virtual CString GetTabLabel(int index) const = 0;

    virtual int GetNumberCols() const = 0;
    virtual int SetNumberCols(int count, BOOL redraw = TRUE) = 0;
    virtual long GetNumberRows() const = 0;
    virtual int SetNumberRows(long count, BOOL redraw = TRUE) = 0;
    virtual int GetColWidth(int col) const = 0;
    virtual int SetColWidth(int col, int width) = 0;
    virtual int GetRowHeight(long row) const = 0;
    virtual int SetRowHeight(long row, int height) = 0;
    // The current sheet's defaults.
    virtual int GetDefColWidth() const = 0;
    virtual int SetDefColWidth(int width) = 0;
    virtual int GetDefRowHeight() const = 0;
    virtual int SetDefRowHeight(int height) = 0;
    virtual int SetSideHdgWidth(int width) = 0;
    virtual int SetTopHdgHeight(int height) = 0;
    virtual CFont* GetDefFont() const = 0;

    virtual int GetGridDefault(CUGCell* cell) = 0;
    virtual int SetGridDefault(CUGCell* cell) = 0;
    virtual int GetColDefault(int col, CUGCell* cell) = 0;
    virtual int SetColDefault(int col, CUGCell* cell) = 0;
    // The cell as shown: column default, stored cell and what the grid adds, merged.
    virtual int GetCellIndirect(int col, long row, CUGCell* cell) = 0;
    // The cell's own stored record, without what its column and the grid add. A holder that
    // keeps no separate records answers with the cell as shown.
    virtual int GetCell(int col, long row, CUGCell* cell) { return GetCellIndirect(col, row, cell); }
    virtual int SetCell(int col, long row, CUGCell* cell) = 0;
    virtual int JoinCells(int startCol, long startRow, int endCol, long endRow) = 0;

    virtual int ClearAllFonts() = 0;
    // Lists the font (an equal listed font is reused) and returns its index; -1 on failure.
    virtual int AddFontIndirect(LOGFONT logFont) = 0;
    virtual CFont* GetFont(int index) const = 0;
};
