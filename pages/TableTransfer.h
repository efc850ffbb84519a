#pragma once
// The import and export of a table as an Excel 97-2003 workbook or a CSV file. Cells travel as
// text through the table's text operations; the dialog's chosen filter (1 workbook, 2 CSV), not
// the file's extension, decides the format.
// An import fills the table's fixed block, its first 30 rows and 15 columns. It never clears the
// table: cells outside the block, and cells the file has nothing for, keep their text. A file
// that cannot be read changes nothing and says so; a file with text beyond the block is imported
// as far as the block and the user is told what was left out.
// An export writes the block, and beyond it as far as the table's text reaches, so that a table
// grown by pastes and imports leaves nothing behind; a CSV file has no limit, a workbook sheet
// ends at 65,536 rows and 256 columns, and what lies beyond it is named to the user.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"
#include "spreadsheet/FileReach.h"

#include <string>

namespace pages {

// The text operations of a table (a spreadsheet grid's column-mapped ones). Setting a text
// into a cell beyond the table's last row or column grows the table to hold it.
class TableText {
public:
    virtual ~TableText() = default;
    virtual CString QuickGetText(int col, long row) = 0;
    virtual void QuickSetText(int col, long row, const char* text) = 0;
    // The table's size: the text lies within these rows and columns.
    virtual long RowCount() = 0;
    virtual int ColCount() = 0;
};

constexpr int kTransferRows = 30;
constexpr int kTransferCols = 15;
constexpr int kFilterWorkbook = 1;
constexpr int kFilterCsv = 2;

// Paths are code page 936. Each returns false when the file could not be read or written;
// `error` then says why. An import tells in `reach` how far the file's text reaches.
bool ImportWorkbook(TableText& table, const CString& path, std::string& error, FileReach* reach = nullptr);
bool ImportCsv(TableText& table, const CString& path, std::string& error, FileReach* reach = nullptr);
// An export tells in `reach` how far the table's text reaches (what a workbook sheet cannot hold
// lies beyond ExcelSheet::kMaxRows by kMaxColumns).
bool ExportWorkbook(TableText& table, const CString& path, FileReach* reach = nullptr);
bool ExportCsv(TableText& table, const CString& path);

// The commands: the file dialog, then the transfer in the chosen format.
void ImportTable(HWND owner, TableText& table);
void ExportTable(HWND owner, TableText& table);

} // namespace pages
