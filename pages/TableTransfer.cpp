/*
 * Moves a table's text to and from workbook and CSV files. An import reads only the fixed 30-by-15
 * block into the table but measures the whole file into a FileReach, so the command can tell the
 * user what stayed out. An export measures the table's own text and writes up to the larger of
 * that reach and the block, capped by the format. Both writers write a temporary file beside the
 * target and rename it over the target only after a complete write, and remove the temporary on
 * failure.
 */
#include "pages/TableTransfer.h"

#include "pages/PageHost.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/mfc/CFileDialog.h"
#include "spreadsheet/CCSVFile.h"
#include "spreadsheet/ExcelBook.h"
#include "spreadsheet/ExcelSheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace pages {

namespace {

constexpr const char* kFilter = "Excel文件(*.xls)|*.xls|CSV文件(*.csv)|*.csv||";

// Where a file is written before it takes the place of the chosen one.
CString TemporaryBeside(const CString& path)
{
    // The process id in the name keeps two running copies that export to the same path from
    // sharing a temporary file.
    return path + CString(".tmp") + CString(std::to_string(::getpid()).c_str());
}

bool ReplaceWith(const CString& temporary, const CString& path)
{
    std::error_code error;
    // When the rename fails, the temporary is removed so no stray file is left beside the target.
    std::filesystem::rename(files::NativePath(temporary.GetString()), files::NativePath(path.GetString()), error);
    if (!error)
        return true;
    std::filesystem::remove(files::NativePath(temporary.GetString()), error);
    return false;
}

// How far the table's text reaches.
FileReach TextReach(TableText& table)
{
    FileReach reach;
    // Every cell is visited, so the cost grows with rows times columns even when most cells are
    // empty.
    const long rows = table.RowCount();
    const int cols = table.ColCount();
    for (long r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (!table.QuickGetText(c, r).IsEmpty())
                reach.Take(r, c);
        }
    }
    return reach;
}

// The rows and columns an export writes: the fixed block whatever the table holds, and beyond it
// as far as the text reaches, within what the file can hold.
struct ExportSize {
    long rows;
    int cols;

    // For example, a reach of 40 rows and 10 columns gives 40 rows by 15 columns, and for a
    // workbook a reach of 70,000 rows is cut to the sheet's row limit.
    ExportSize(const FileReach& reach, long maxRows, int maxCols)
        : rows(std::min(std::max<long>(reach.Rows(), kTransferRows), maxRows)),
          cols(std::min(std::max(reach.Cols(), kTransferCols), maxCols))
    {
    }
};

} // namespace

bool ImportWorkbook(TableText& table, const CString& path, std::string& error, FileReach* reach)
{
    ExcelBook book;
    if (!book.Load(path.GetString())) {
        error = book.GetLoadError();
        return false;
    }
    // A book without sheets has no cells to give.
    ExcelSheet* sheet = book.GetWorksheet(0);
    if (!sheet) {
        error = "no worksheet";
        return false;
    }
    for (int r = 0; r < kTransferRows; ++r) {
        for (int c = 0; c < kTransferCols; ++c) {
            // A null cell, or one whose shown text cannot be had, leaves the table's text in that
            // cell as it was.
            const ExcelCell* cell = sheet->Peek(static_cast<unsigned>(r), static_cast<unsigned>(c));
            std::string text;
            if (cell && cell->GetShownText(text))
                table.QuickSetText(c, r, text.c_str());
        }
    }
    if (reach)
        *reach = FileReach::Of(*sheet);
    return true;
}

bool ImportCsv(TableText& table, const CString& path, std::string& error, FileReach* reach)
{
    FileReach seen;
    try {
        CCSVFile file(path.GetString(), 0);
        CStringArray fields;
        // The records past the block are read only to learn how far the file goes.
        for (long k = 0; file.ReadData(fields); ++k) {
            const int count = static_cast<int>(fields.GetSize());
            for (int c = 0; c < count; ++c) {
                // Fields past column 15, and records past row 30, are kept out of the table but
                // still counted in the reach.
                if (k < kTransferRows && c < kTransferCols)
                    table.QuickSetText(c, k, fields[c].GetString());
                if (!fields[c].IsEmpty())
                    seen.Take(k, c);
            }
            fields.RemoveAll();
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    if (reach)
        *reach = seen;
    return true;
}

bool ExportWorkbook(TableText& table, const CString& path, FileReach* reach)
{
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* sheet = book.GetWorksheet(0);
    if (!sheet)
        return false;
    const FileReach text = TextReach(table);
    if (reach)
        *reach = text;
    const ExportSize size(text, ExcelSheet::kMaxRows, ExcelSheet::kMaxColumns);
    for (long r = 0; r < size.rows; ++r) {
        for (int c = 0; c < size.cols; ++c) {
            // Every cell of the fixed block is written, past it only those with text.
            const CString cellText = table.QuickGetText(c, r);
            // Empty cells outside the block are skipped, so the sheet holds no empty strings
            // there.
            if (cellText.IsEmpty() && (r >= kTransferRows || c >= kTransferCols))
                continue;
            if (ExcelCell* cell = sheet->Cell(static_cast<unsigned>(r), static_cast<unsigned>(c)))
                cell->SetString(cellText.GetString());
        }
    }
    const CString temporary = TemporaryBeside(path);
    const bool saved = book.SaveAs(temporary.GetString());
    // The storage is closed before the temporary is moved or removed, whether or not the save
    // worked.
    book.Storage().Close();
    if (!saved) {
        std::error_code error;
        std::filesystem::remove(files::NativePath(temporary.GetString()), error);
        return false;
    }
    return ReplaceWith(temporary, path);
}

bool ExportCsv(TableText& table, const CString& path)
{
    const CString temporary = TemporaryBeside(path);
    try {
        CCSVFile file(temporary.GetString(), 1);
        // Only the reach and the block bound a CSV export, and each row is written with every
        // column up to the widest text, empty ones included.
        const ExportSize size(TextReach(table), std::numeric_limits<long>::max(), std::numeric_limits<int>::max());
        for (long r = 0; r < size.rows; ++r) {
            CStringArray fields;
            for (int c = 0; c < size.cols; ++c)
                fields.Add(table.QuickGetText(c, r));
            if (!file.WriteData(fields))
                throw CCSVFileException("write failed");
        }
        file.Close();
    } catch (const std::exception&) {
        std::error_code error;
        std::filesystem::remove(files::NativePath(temporary.GetString()), error);
        return false;
    }
    return ReplaceWith(temporary, path);
}

void ImportTable(HWND owner, TableText& table)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, Gbk(kFilter), CWnd::FromHandle(owner));
    if (dialog.DoModal() != IDOK)
        return;
    const int format = static_cast<int>(dialog.m_ofn.nFilterIndex);
    std::string error;
    FileReach reach;
    bool read = true;
    // Any other filter index reads nothing, and because `read` stays true no error is shown.
    if (format == kFilterWorkbook)
        read = ImportWorkbook(table, dialog.GetPathName(), error, &reach);
    else if (format == kFilterCsv)
        read = ImportCsv(table, dialog.GetPathName(), error, &reach);
    if (!read)
        ShowError(owner, Gbk("无法读取文件: ") + dialog.GetPathName());
    else if (reach.Beyond(kTransferRows, kTransferCols))
        ShowNotice(owner, reach.LeftOutText(kTransferRows, kTransferCols));
}

void ExportTable(HWND owner, TableText& table)
{
    CFileDialog dialog(FALSE, nullptr, "Export.xls", OFN_NOCHANGEDIR, Gbk(kFilter), CWnd::FromHandle(owner));
    if (dialog.DoModal() != IDOK)
        return;
    const int format = static_cast<int>(dialog.m_ofn.nFilterIndex);
    if (format == kFilterCsv) {
        // A CSV export ends here, since no limit can leave text out.
        ExportCsv(table, dialog.GetPathName());
        return;
    }
    if (format != kFilterWorkbook)
        return;
    FileReach reach;
    if (!ExportWorkbook(table, dialog.GetPathName(), &reach))
        return;
    const long maxRows = ExcelSheet::kMaxRows;
    const int maxCols = ExcelSheet::kMaxColumns;
    // The notice comes only when the table's text reaches past the sheet's row or column limit.
    if (!reach.Beyond(maxRows, maxCols))
        return;
    CString text;
    text.Format(Gbk("表格的内容有 %ld 行 %d 列, Excel 文件只能保存前 %ld 行、前 %d 列; 其余的内容没有导出.").GetString(),
                reach.Rows(), reach.Cols(), maxRows, maxCols);
    ShowNotice(owner, text);
}

} // namespace pages
