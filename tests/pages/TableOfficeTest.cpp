// The office suite reads the table the program exports as a workbook and as CSV (its fixed block,
// and all of a grown table), and the workbook it writes imports into the block.
#include "MapTable.h"
#include "PagesTestSupport.h"

#include "tests/spreadsheet/LibreOffice.h"

#include "pages/TableTransfer.h"
#include "platform/base/FileSystem.h"

#include <fstream>
#include <map>

using namespace pagestest;
using namespace pages;
namespace fs = std::filesystem;

namespace {

CString Path(const fs::path& path) { return CString(files::FromNativePath(path.string()).c_str()); }

// The CSV text the office suite makes of the first `rows` by `cols` cells of `table`.
std::string Expected(MapTable& table, long rows = kTransferRows, int cols = kTransferCols)
{
    std::string csv;
    for (long r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c)
                csv += ",";
            csv += codepage::GbkToUtf8(table.QuickGetText(c, r).GetString());
        }
        csv += "\n";
    }
    return csv;
}

} // namespace

TEST(TableOffice, TheOfficeSuiteReadsOurWorkbookAndCsvBlock)
{
    MapTable table;
    for (int r = 0; r < kTransferRows; ++r)
        for (int c = 0; c < kTransferCols; ++c)
            table.QuickSetText(c, r, codepage::Utf8ToGbk("格" + std::to_string(r) + "_" + std::to_string(c)).c_str());
    table.QuickSetText(1, 1, codepage::Utf8ToGbk("重复").c_str());
    table.QuickSetText(2, 1, codepage::Utf8ToGbk("重复").c_str());
    const fs::path folder = OutFolder("table-office");
    ASSERT_TRUE(ExportWorkbook(table, Path(folder / "ours.xls")));
    ASSERT_TRUE(ExportCsv(table, Path(folder / "text.csv")));
    std::string log;
    ASSERT_EQ(libreoffice::Convert((folder / "ours.xls").string(), libreoffice::CsvFilter(), folder.string(),
                                   (folder / "profile").string(), log), 0) << log;
    EXPECT_EQ(files::ReadAll((folder / "ours.csv").string()).value_or(""), Expected(table));
    // Our CSV is UTF-8 behind a byte-order mark, which the suite's text import takes as
    // UTF-8 (the mark is no part of the first field).
    fs::create_directories(folder / "csv");
    ASSERT_EQ(libreoffice::Convert((folder / "text.csv").string(), libreoffice::CsvFilter(), (folder / "csv").string(),
                                   (folder / "profile").string(), log, "CSV:44,34,UTF8"), 0) << log;
    EXPECT_EQ(files::ReadAll((folder / "csv" / "text.csv").string()).value_or(""), Expected(table));
}

// A table of 300 rows with text out in column 20 exports whole: the suite reads every cell of
// the workbook.
TEST(TableOffice, TheOfficeSuiteReadsAGrownTablesWorkbookWhole)
{
    MapTable table;
    for (long r = 0; r < 300; ++r) {
        table.QuickSetText(0, r, codepage::Utf8ToGbk("行" + std::to_string(r)).c_str());
        table.QuickSetText(1, r, std::to_string(r * 7).c_str());
    }
    table.QuickSetText(20, 299, "far");
    table.QuickSetText(17, 150, "middle");
    const fs::path folder = OutFolder("table-grown");
    ASSERT_TRUE(ExportWorkbook(table, Path(folder / "grown.xls")));
    std::string log;
    ASSERT_EQ(libreoffice::Convert((folder / "grown.xls").string(), libreoffice::CsvFilter(), folder.string(),
                                   (folder / "profile").string(), log), 0) << log;
    EXPECT_EQ(files::ReadAll((folder / "grown.csv").string()).value_or(""), Expected(table, 300, 21));
}

TEST(TableOffice, TheOfficeSuitesWorkbookImportsIntoTheBlock)
{
    const fs::path folder = OutFolder("table-theirs");
    std::ofstream csv(folder / "theirs.csv", std::ios::binary);
    csv << "名称,3.5,42\n第二行,\"a,b\",x\n";
    for (int r = 2; r < 35; ++r)
        csv << r << ",,,,,,,,,,,,,,,,,tail\n";
    csv.close();
    std::string log;
    ASSERT_EQ(libreoffice::Convert((folder / "theirs.csv").string(), "xls:MS Excel 97", folder.string(),
                                   (folder / "profile").string(), log, "CSV:44,34,UTF8"), 0) << log;
    MapTable table;
    std::string error;
    ASSERT_TRUE(ImportWorkbook(table, Path(folder / "theirs.xls"), error)) << error;
    auto at = [&](int c, long r) { return codepage::GbkToUtf8(table.QuickGetText(c, r).GetString()); };
    EXPECT_EQ(at(0, 0), "名称");
    EXPECT_EQ(at(1, 0), "  3.500000");
    EXPECT_EQ(at(2, 0), "        42");
    EXPECT_EQ(at(1, 1), "a,b");
    EXPECT_EQ(at(0, 29), "        29");
    EXPECT_EQ(at(0, 30), "") << "row 30 is outside the block";
    EXPECT_EQ(at(17, 2), "") << "column 17 is outside the block";
}

// A book the suite wrote with formulas whose last result is a text ("共15件" from ="共"&B4&"件")
// and a number: each arrives in the block as the suite shows it.
TEST(TableOffice, FormulaResultsOfTheOfficeSuitesWorkbookArriveAsShown)
{
    const fs::path folder = OutFolder("table-formulas");
    std::ofstream(folder / "formulas.fods", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>"
           "<table:table table:name=\"Sheet1\"><table:table-row>"
           "<table:table-cell table:formula=\"of:=&quot;共&quot;&amp;[.B4]&amp;&quot;件&quot;\" "
           "office:value-type=\"string\"/><table:table-cell table:formula=\"of:=[.B4]*2\" office:value-type=\"float\"/>"
           "</table:table-row><table:table-row/><table:table-row/><table:table-row><table:table-cell/>"
           "<table:table-cell office:value-type=\"float\" office:value=\"15\"/></table:table-row>"
           "</table:table></office:spreadsheet></office:body></office:document>\n";
    std::string log;
    ASSERT_EQ(libreoffice::Convert((folder / "formulas.fods").string(), "xls:MS Excel 97", folder.string(),
                                   (folder / "profile").string(), log), 0) << log;
    fs::create_directories(folder / "csv");
    ASSERT_EQ(libreoffice::Convert((folder / "formulas.xls").string(), libreoffice::CsvFilter(),
                                   (folder / "csv").string(), (folder / "profile").string(), log), 0) << log;
    EXPECT_EQ(files::ReadAll((folder / "csv" / "formulas.csv").string()).value_or("").rfind("共15件,30\n", 0), 0u);
    MapTable table;
    std::string error;
    ASSERT_TRUE(ImportWorkbook(table, Path(folder / "formulas.xls"), error)) << error;
    auto at = [&](int c, long r) { return codepage::GbkToUtf8(table.QuickGetText(c, r).GetString()); };
    EXPECT_EQ(at(0, 0), "共15件");
    EXPECT_EQ(at(1, 0), " 30.000000");
    EXPECT_EQ(at(1, 3), "        15");
}
