#include "pages/TableTransfer.h"

#include "pages/PageHost.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/mfc/CFileDialog.h"
#include "spreadsheet/CCSVFile.h"
#include "spreadsheet/ExcelBook.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace pages {

namespace {

constexpr const char* kFilter = "Excel文件(*.xls)|*.xls|CSV文件(*.csv)|*.csv||";

// Where a file is written before it takes the place of the chosen one.
CString TemporaryBeside(const CString& path)
{
    return path + CString(".tmp") + CString(std::to_string(::getpid()).c_str());
}

bool ReplaceWith(const CString& temporary, const CString& path)
{
    std::error_code error;
    std::filesystem::rename(files::NativePath(temporary.GetString()), files::NativePath(path.GetString()), error);
    if (!error)
        return true;
    std::filesystem::remove(files::NativePath(temporary.GetString()), error);
    return false;
}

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

bool ExportWorkbook(TableText& table, const CString& path)
{
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* sheet = book.GetWorksheet(0);
    if (!sheet)
        return false;
    for (int r = 0; r < kTransferRows; ++r) {
        for (int c = 0; c < kTransferCols; ++c) {
            if (ExcelCell* cell = sheet->Cell(static_cast<unsigned>(r), static_cast<unsigned>(c)))
                cell->SetString(table.QuickGetText(c, r).GetString());
        }
    }
    const CString temporary = TemporaryBeside(path);
    const bool saved = book.SaveAs(temporary.GetString());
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
        for (int r = 0; r < kTransferRows; ++r) {
            CStringArray fields;
            for (int c = 0; c < kTransferCols; ++c)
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
    if (format == kFilterWorkbook)
        ExportWorkbook(table, dialog.GetPathName());
    else if (format == kFilterCsv)
        ExportCsv(table, dialog.GetPathName());
}

} // namespace pages
