// A table to and from workbooks and CSV files: the text forms of workbook numbers, the fixed
// block of 30 rows and 15 columns an import fills and an export always writes, files that cannot
// be read, and the dialog's filter choice.
#include "MapTable.h"
#include "PagesTestSupport.h"

#include "pages/TableTransfer.h"
#include "platform/base/FileSystem.h"
#include "platform/shell/FileDialogs.h"
#include "spreadsheet/ExcelBook.h"

#include <fstream>
#include <map>

using namespace pagestest;
using namespace pages;
namespace fs = std::filesystem;

namespace {

// Converts a filesystem path into the CString form the import and export functions take, via
// files::FromNativePath.
CString Path(const fs::path& path) { return CString(files::FromNativePath(path.string()).c_str()); }

// Gives an empty string when the file cannot be read, so a missing output fails the comparison
// instead of throwing.
std::string ReadText(const fs::path& path) { return files::ReadAll(path.string()).value_or(""); }

class TableTransfer : public PagesTest {
protected:
    // Clears scripted dialog answers so a later test never gets an answer this one queued but did
    // not use.
    void TearDown() override
    {
        shell::ClearFileDialogScript();
        PagesTest::TearDown();
    }
    // Queues one answer for the next file dialog: the chosen path and the 1-based filter index.
    void Answer(const fs::path& path, int filter) { AnswerFileDialog(path, filter); }
};

} // namespace

TEST_F(TableTransfer, AnEmptyTableExportsThirtyLinesOfFifteenFields)
{
    const fs::path folder = OutFolder("transfer-empty");
    MapTable table;
    ASSERT_TRUE(ExportCsv(table, Path(folder / "empty.csv")));
    std::string expected = "\xEF\xBB\xBF";  // UTF-8, as the byte-order mark says
    // Each of the 30 block lines holds 15 empty fields, so 14 separators and a CRLF.
    for (int i = 0; i < 30; ++i)
        expected.append(14, ',').append("\r\n");
    EXPECT_EQ(ReadText(folder / "empty.csv"), expected);
}

TEST_F(TableTransfer, CsvCarriesTheBlockAndLeavesTheRestAlone)
{
    const fs::path folder = OutFolder("transfer-csv");
    MapTable source;
    source.QuickSetText(0, 0, codepage::Utf8ToGbk("中文,逗号").c_str());
    // Row 29 and column 14 are the far corner of the block, the last cell an export still writes.
    source.QuickSetText(14, 29, "\"quoted\"");
    source.QuickSetText(3, 5, "two\r\nlines");
    source.QuickSetText(15, 0, "outside");
    ASSERT_TRUE(ExportCsv(source, Path(folder / "t.csv")));
    MapTable target;
    target.QuickSetText(20, 40, "keep");
    target.QuickSetText(1, 1, "overwritten by an empty field");
    std::string error;
    ASSERT_TRUE(ImportCsv(target, Path(folder / "t.csv"), error)) << error;
    EXPECT_EQ(target.At(0, 0), "中文,逗号");
    EXPECT_EQ(target.At(14, 29), "\"quoted\"");
    EXPECT_EQ(target.At(3, 5), "two\r\nlines");
    EXPECT_EQ(target.At(15, 0), "") << "column 15 is outside the block";
    EXPECT_EQ(target.At(20, 40), "keep");
    // The empty field at (1, 1) of the file still overwrites the target cell: the import sets
    // every cell of the block.
    EXPECT_EQ(target.At(1, 1), "");

    // 40 lines of 20 fields fill exactly rows 0..29 and columns 0..14.
    std::ofstream big(folder / "big.csv", std::ios::binary);
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 20; ++c)
            big << (c ? "," : "") << r << "/" << c;
        big << "\r\n";
    }
    big.close();
    MapTable filled;
    ASSERT_TRUE(ImportCsv(filled, Path(folder / "big.csv"), error));
    // Rows 30..39 and columns 15..19 of the file are dropped, leaving 30 × 15 = 450 cells, all
    // set.
    EXPECT_EQ(filled.cells.size(), 450u);
    EXPECT_EQ(filled.At(14, 29), "29/14");
}

TEST_F(TableTransfer, WorkbookNumbersBecomeTheirFixedWidthText)
{
    const fs::path folder = OutFolder("transfer-xls");
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* sheet = book.GetWorksheet(0);
    // ExcelSheet::Cell takes (row, col) while MapTable::At takes (col, row), so Cell(0, 1) is
    // checked as At(1, 0).
    sheet->Cell(0, 0)->SetDouble(3.5);
    sheet->Cell(0, 1)->SetInteger(42);
    sheet->Cell(2, 1)->SetString("text");
    sheet->Cell(3, 2)->SetWideString(codepage::ToUtf16("宽字符", CP_UTF8));
    sheet->Cell(30, 0)->SetString("row 30");
    sheet->Cell(0, 15)->SetString("col 15");
    ASSERT_TRUE(book.SaveAs((folder / "in.xls").string().c_str()));
    // Closing the book's storage after SaveAs lets the import below open the same file.
    book.Storage().Close();
    MapTable table;
    table.QuickSetText(5, 5, "kept");
    std::string error;
    ASSERT_TRUE(ImportWorkbook(table, Path(folder / "in.xls"), error)) << error;
    // A double becomes ten characters with six decimals, so 3.5 is "  3.500000"; the integer 42 is
    // right-aligned in ten characters with no decimals.
    EXPECT_EQ(table.At(0, 0), "  3.500000");
    EXPECT_EQ(table.At(1, 0), "        42");
    EXPECT_EQ(table.At(1, 2), "text");
    EXPECT_EQ(table.At(2, 3), "宽字符");
    EXPECT_EQ(table.At(5, 5), "kept");
    // The cell kept from before plus the four read inside the block make 5.
    EXPECT_EQ(table.cells.size(), 5u) << "row 30 and column 15 are not read";

    // Our export reads back as the same texts.
    MapTable source;
    source.QuickSetText(0, 0, codepage::Utf8ToGbk("名称").c_str());
    source.QuickSetText(14, 29, "last");
    source.QuickSetText(2, 3, "   padded");
    ASSERT_TRUE(ExportWorkbook(source, Path(folder / "out.xls")));
    MapTable back;
    ASSERT_TRUE(ImportWorkbook(back, Path(folder / "out.xls"), error)) << error;
    EXPECT_EQ(back.At(0, 0), "名称");
    EXPECT_EQ(back.At(14, 29), "last");
    EXPECT_EQ(back.At(2, 3), "   padded");
}

TEST_F(TableTransfer, FilesThatCannotBeReadChangeNothingAndSaySo)
{
    const fs::path folder = OutFolder("transfer-bad");
    std::ofstream(folder / "not.xls", std::ios::binary) << "this is no workbook at all";
    std::ofstream(folder / "empty.xls", std::ios::binary) << "";
    struct Case {
        const char* name;
        fs::path file;
        int filter;
        bool message;
    };
    // Filter 3 is neither CSV nor workbook: the import is skipped with no message box.
    const Case cases[] = {
        {"not a workbook", folder / "not.xls", kFilterWorkbook, true},
        {"an empty file", folder / "empty.xls", kFilterWorkbook, true},
        {"a missing workbook", folder / "missing.xls", kFilterWorkbook, true},
        {"a missing CSV file", folder / "missing.csv", kFilterCsv, true},
        {"a third filter", folder / "not.xls", 3, false},
    };
    for (const Case& c : cases) {
        MapTable table;
        table.QuickSetText(0, 0, "before");
        // Cleared for each case so the count below covers only this case's import.
        boxes.asked.clear();
        Answer(c.file, c.filter);
        ImportTable(main->m_hWnd, table);
        EXPECT_EQ(table.cells.size(), 1u) << c.name;
        EXPECT_EQ(table.At(0, 0), "before") << c.name;
        ASSERT_EQ(boxes.asked.size(), c.message ? 1u : 0u) << c.name;
        if (c.message) {
            EXPECT_EQ(boxes.asked[0].caption, "错误") << c.name;
        }
    }
    MapTable table;
    // Every scripted answer has been used, so both dialogs come back cancelled and nothing is read
    // or written.
    ImportTable(main->m_hWnd, table);  // cancelled: the script is empty
    ExportTable(main->m_hWnd, table);
    EXPECT_TRUE(table.cells.empty());
}

TEST_F(TableTransfer, TheChosenFilterDecidesTheFormat)
{
    const fs::path folder = OutFolder("transfer-filter");
    MapTable table;
    table.QuickSetText(0, 0, "x");
    // The export's format follows the filter index, not the extension of the chosen name.
    Answer(folder / "table.csv", kFilterWorkbook);  // a workbook, whatever the name says
    ExportTable(main->m_hWnd, table);
    // Only the first eight bytes are compared, enough to tell the workbook writer's output from
    // the CSV writer's.
    EXPECT_EQ(ReadText(folder / "table.csv").substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    Answer(folder / "table.xls", kFilterCsv);
    ExportTable(main->m_hWnd, table);
    // The mark's 3 bytes, "x", 14 commas and the CR make the 19 bytes compared.
    EXPECT_EQ(ReadText(folder / "table.xls").substr(0, 19), "\xEF\xBB\xBFx,,,,,,,,,,,,,,\r");
    // back() is the request made by the latest ExportTable call.
    EXPECT_EQ(shell::FileDialogRequests().back().defaultName, "Export.xls");
    Answer(folder / "nowhere" / "t.xls", kFilterWorkbook);
    // The parent folder "nowhere" does not exist, so the file cannot be created.
    ExportTable(main->m_hWnd, table);  // cannot be created: nothing written, nothing left behind
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    // Only table.csv and table.xls remain in the folder: the failed export left no file or folder
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}
