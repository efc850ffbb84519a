/*
 * Lets the SpreadsheetML reader and writer run with no grid window. Each sheet's counts, defaults,
 * column records and cell store live in the CUGGridInfo that GI() returns for the current sheet.
 * Column widths and row heights sit in maps keyed by sheet number, and all sheets share the tabs
 * and the font list. A cell read puts the stored cell over the column default, and joins are
 * written straight into the cell store, so the writer gets what a grid would hand it.
 */
#pragma once
// Sheets of cells for the SpreadsheetML reader and writer without a window: the grid's sheet
// list with its per-sheet records, each storing cells in its in-memory data source, tab labels
// and a font list, answering the grid operations the way the grid does.
#include "grid/CUGSheetList.h"
#include "grid/CUGXmlGrid.h"
#include "platform/gdi/CFont.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

class XmlGridModel : public CUGXmlGrid {
public:
    // SetNumberCols and SetNumberRows write through GI(), which is the current sheet's record, so
    // the sheet list gets its one sheet before either is called.
    XmlGridModel(int cols = 1, long rows = 1)
    {
        m_sheets.SetNumberSheets(1);
        SetNumberCols(cols);
        SetNumberRows(rows);
    }

    int updates = 0;  // EnableUpdate(1) calls

    int EnableUpdate(int flag) override { updates += flag; return 0; }
    int GetSheetNumber() const override { return m_sheets.GetSheetNumber(); }
    int SetSheetNumber(int sheet, int flag = 1) override { return m_sheets.SetSheetNumber(sheet, flag); }
    int GetNumberSheets() const override { return m_sheets.GetNumberSheets(); }
    int SetNumberSheets(int count) override { return m_sheets.SetNumberSheets(count); }
    // Tabs are appended in call order with no check for a repeated label or id, and GetTabLabel
    // and GetTabId look them up by that position.
    int AddTab(const char* label, long id) override
    {
        m_tabs.push_back({CString(label), id});
        return 0;
    }
    int SetTabWidth(int width) override { m_tabWidth = width; return 0; }
    CString GetTabLabel(int index) const override
    {
        // An index outside the list gives an empty label rather than a failure, unlike GetTabId,
        // where at() throws std::out_of_range.
        return index >= 0 && index < static_cast<int>(m_tabs.size()) ? m_tabs[static_cast<size_t>(index)].label : CString();
    }
    long GetTabId(int index) const { return m_tabs.at(static_cast<size_t>(index)).id; }
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }

    int GetNumberCols() const override { return GI().m_numberCols; }
    // A negative count is refused with 1 and changes nothing. Resizing m_colInfo keeps one record
    // per column, so shrinking drops the defaults of the removed columns and growing adds records
    // that have no default.
    int SetNumberCols(int count, BOOL = TRUE) override
    {
        if (count < 0)
            return 1;
        GI().m_numberCols = count;
        GI().m_colInfo.resize(static_cast<size_t>(count));
        return 0;
    }
    long GetNumberRows() const override { return GI().m_numberRows; }
    int SetNumberRows(long count, BOOL = TRUE) override
    {
        if (count < 0)
            return 1;
        GI().m_numberRows = count;
        return 0;
    }
    // Any column with no width of its own answers the current sheet's default width, even a column
    // outside the sheet.
    int GetColWidth(int col) const override
    {
        auto it = Widths().find(col);
        return it == Widths().end() ? GI().m_defColWidth : it->second;
    }
    // Widths are kept only for columns inside the sheet, in the map for the current sheet number,
    // so each sheet has its own.
    int SetColWidth(int col, int width) override
    {
        if (col < 0 || col >= GetNumberCols())
            return 1;
        m_widths[GetSheetNumber()][col] = width;
        return 0;
    }
    int GetRowHeight(long row) const override
    {
        auto it = Heights().find(row);
        return it == Heights().end() ? GI().m_defRowHeight : it->second;
    }
    int SetRowHeight(long row, int height) override
    {
        if (row < 0 || row >= GetNumberRows())
            return 1;
        m_heights[GetSheetNumber()][row] = height;
        return 0;
    }
    int GetDefColWidth() const override { return GI().m_defColWidth; }
    int SetDefColWidth(int width) override { GI().m_defColWidth = width; return 0; }
    int GetDefRowHeight() const override { return GI().m_defRowHeight; }
    int SetDefRowHeight(int height) override { GI().m_defRowHeight = height; return 0; }
    int SetSideHdgWidth(int width) override { GI().m_sideHdgWidth = width; return 0; }
    int SetTopHdgHeight(int height) override { GI().m_topHdgHeight = height; return 0; }
    // A font set on the grid default cell wins over m_defFont.
    CFont* GetDefFont() const override
    {
        return GI().m_gridDefaults.IsPropertySet(UGCELL_FONT_SET) ? GI().m_gridDefaults.GetFont() : GI().m_defFont;
    }

    int GetGridDefault(CUGCell* cell) override { return cell->CopyInfoFrom(GI().m_gridDefaults); }
    int SetGridDefault(CUGCell* cell) override { return GI().m_gridDefaults.CopyInfoFrom(*cell); }
    int GetColDefault(int col, CUGCell* cell) override
    {
        if (col < 0 || col >= GetNumberCols())
            return 1;
        // A column with no default leaves the cell untouched and still returns 0.
        if (const auto& def = GI().m_colInfo[static_cast<size_t>(col)].defaultCell)
            cell->CopyInfoFrom(*def);
        return 0;
    }
    int SetColDefault(int col, CUGCell* cell) override
    {
        if (col < 0 || col >= GetNumberCols())
            return 1;
        auto& def = GI().m_colInfo[static_cast<size_t>(col)].defaultCell;
        // Each call replaces the column's default with a fresh copy, so the caller keeps ownership
        // of cell.
        def = std::make_unique<CUGCell>();
        def->CopyInfoFrom(*cell);
        return 0;
    }
    // The cell is emptied first so nothing from its earlier use shows through, even when the
    // position is refused with 1. Inside the sheet, the column default is copied in and the stored
    // cell is laid over it, so stored properties win.
    int GetCellIndirect(int col, long row, CUGCell* cell) override
    {
        cell->ClearAll();
        cell->SetPropertyFlags(0);
        if (col < 0 || col >= GetNumberCols() || row < 0 || row >= GetNumberRows())
            return 1;
        GetColDefault(col, cell);
        GI().m_memDataSource.GetCell(col, row, cell);
        return 0;
    }
    int SetCell(int col, long row, CUGCell* cell) override
    {
        if (col < 0 || col >= GetNumberCols() || row < 0 || row > GetNumberRows())
            return 1;
        // Any nonzero result from the data source becomes 1.
        return GI().m_memDataSource.SetCell(col, row, cell) == 0 ? 0 : 1;
    }
    // Every cell of the block is marked as covered, with offsets pointing back to the start. The
    // start cell is then marked as the origin with the block's span. For a join from (0, 3) to (1,
    // 4), cell (1, 4) gets 0, -1, -1 and cell (0, 3) ends with 1, 1, 1.
    int JoinCells(int startCol, long startRow, int endCol, long endRow) override
    {
        if (startCol > endCol || startRow > endRow || startCol < 0 || startRow < 0 || endCol >= GetNumberCols() ||
            endRow >= GetNumberRows())
            return 1;
        CUGCell cell;
        for (long row = startRow; row <= endRow; ++row) {
            for (int col = startCol; col <= endCol; ++col) {
                // Flags are reset before each read so that a property of the previous cell is not
                // carried into a position the store holds nothing for.
                cell.SetPropertyFlags(0);
                GI().m_memDataSource.GetCell(col, row, &cell);
                cell.SetJoinInfo(0, -(col - startCol), -(row - startRow));
                GI().m_memDataSource.SetCell(col, row, &cell);
            }
        }
        // The loop wrote the start cell as covered with offsets 0, 0, so it is read again and
        // overwritten as the origin.
        cell.SetPropertyFlags(0);
        GI().m_memDataSource.GetCell(startCol, startRow, &cell);
        cell.SetJoinInfo(1, endCol - startCol, endRow - startRow);
        GI().m_memDataSource.SetCell(startCol, startRow, &cell);
        return 0;
    }

    int ClearAllFonts() override
    {
        cleared = true;
        return 0;  // fonts stay alive: cells of other grids may still point at them
    }
    // A LOGFONT already in the list, compared byte for byte, returns its earlier index, so
    // repeated styles share one font. A font that cannot be created returns -1 and is not added,
    // which keeps m_logFonts and m_fonts the same length and index for index.
    int AddFontIndirect(LOGFONT logFont) override
    {
        for (size_t i = 0; i < m_logFonts.size(); ++i) {
            if (std::memcmp(&m_logFonts[i], &logFont, sizeof(LOGFONT)) == 0)
                return static_cast<int>(i);
        }
        auto font = std::make_unique<CFont>();
        if (!font->CreateFontIndirect(&logFont))
            return -1;
        m_logFonts.push_back(logFont);
        m_fonts.push_back(std::move(font));
        return static_cast<int>(m_fonts.size() - 1);
    }
    CFont* GetFont(int index) const override
    {
        // An index outside the list gives nullptr.
        return index >= 0 && index < static_cast<int>(m_fonts.size()) ? m_fonts[static_cast<size_t>(index)].get() : nullptr;
    }
    // ClearAllFonts sets this so that a test can see the call was made.
    bool cleared = false;

    // Shortcuts for tests.
    CUGGridInfo& GI() const { return *m_sheets.Current(); }
    // The stored cell is read first so that its other properties survive, and the write goes
    // through SetCell with its bounds check.
    void QuickSetText(int col, long row, const char* text)
    {
        CUGCell cell;
        cell.SetPropertyFlags(0);
        GI().m_memDataSource.GetCell(col, row, &cell);
        cell.SetText(text);
        SetCell(col, row, &cell);
    }

private:
    struct Tab {
        CString label;
        long id = 0;
    };
    // operator[] inserts an empty map for a sheet with nothing set, which is why m_widths and
    // m_heights are mutable.
    const std::map<int, int>& Widths() const { return m_widths[GetSheetNumber()]; }
    const std::map<long, int>& Heights() const { return m_heights[GetSheetNumber()]; }

    CUGSheetList m_sheets;
    std::vector<Tab> m_tabs;
    int m_tabWidth = 0;
    // Holds widths by sheet number, then by column; only columns that were given a width appear.
    mutable std::map<int, std::map<int, int>> m_widths;
    mutable std::map<int, std::map<long, int>> m_heights;
    std::vector<LOGFONT> m_logFonts;
    std::vector<std::unique_ptr<CFont>> m_fonts;
};
