// The office suite as the outside judge of the grid's SpreadsheetML: it opens what the writer
// makes (its "MS Excel 2003 XML" filter) with every cell text where it was, and what it writes
// in that format reads into the expected cells and formats.
#include "XmlGridModel.h"

#include "tests/spreadsheet/LibreOffice.h"

#include "grid/CXMLParser.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder under the directory named by BRELLIX_TEST_OUT, or under "test-out"
// when that is unset. Whatever an earlier run left there is removed first, so a conversion that
// writes nothing cannot pass on a stale file.
fs::path Folder(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    fs::path folder = fs::path(out ? out : "test-out") / "grid" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A missing or unreadable file reads as "", so a failed conversion shows up as a text mismatch
// rather than a crash.
std::string ReadText(const fs::path& path) { return files::ReadAll(path.string()).value_or(""); }

// The grid holds code page 936 text, so this test's UTF-8 literals are converted before they are
// stored. The converted temporary lives until QuickSetText returns.
void Put(XmlGridModel& grid, int col, long row, const std::string& utf8)
{
    grid.QuickSetText(col, row, codepage::Utf8ToGbk(utf8).c_str());
}

} // namespace

TEST(SpreadsheetXmlOffice, TheOfficeSuiteOpensOurTextWithEveryCellInPlace)
{
    // Tab 1 names the first sheet, and the flat ODF check at the end expects that name as
    // table:name.
    XmlGridModel grid(4, 4);
    grid.AddTab(codepage::Utf8ToGbk("表格一").c_str(), 1);
    Put(grid, 0, 0, "名称");
    // These texts must survive unchanged: markup characters, a leading "=" that must stay text and
    // not become a formula, a leading ">" and blanks at both ends.
    Put(grid, 1, 0, "a < b & c");
    Put(grid, 2, 0, "=1+2");
    Put(grid, 3, 0, "> quoted");
    Put(grid, 0, 1, "  两头空格  ");
    CUGCell number;
    number.SetNumber(1234.5);
    grid.SetCell(1, 1, &number);
    // A 2×2 join from (2,2) to (3,3). Only its origin gets text, so the CSV shows the covered
    // cells as empty fields and the flat ODF shows a span of 2 by 2.
    grid.JoinCells(2, 2, 3, 3);
    Put(grid, 2, 2, "合并");
    LOGFONT lf{};
    lf.lfHeight = -16;
    lf.lfWeight = 700;
    std::strcpy(lf.lfFaceName, "Arial");
    CUGCell bold;
    // Starting from no property flags means only what the setters below add is set on this cell.
    bold.SetPropertyFlags(0);
    bold.SetText(codepage::Utf8ToGbk("粗体").c_str());
    bold.SetFont(grid.GetFont(grid.AddFontIndirect(lf)));
    bold.SetBackColor(RGB(255, 255, 0));
    grid.SetCell(0, 3, &bold);

    CXMLParser writer;
    writer.m_grid = &grid;
    CMemory out;
    writer.SaveGrid(out);
    const fs::path folder = Folder("xml-ours");
    // Binary mode keeps the writer's bytes exactly as saved.
    std::ofstream(folder / "ours.xml", std::ios::binary) << out.View();
    std::string log;
    // The last argument names the import filter, so the suite reads the file in that format rather
    // than guessing. A nonzero result fails the test and prints the conversion log.
    ASSERT_EQ(libreoffice::Convert((folder / "ours.xml").string(), libreoffice::CsvFilter(), folder.string(),
                                   (folder / "profile").string(), log, "MS Excel 2003 XML"), 0) << log;
    // Each row gives one CSV line of four fields, because the grid has four columns. The number
    // comes out as 1234.5.
    EXPECT_EQ(ReadText(folder / "ours.csv"),
              "名称,a < b & c,=1+2,> quoted\n"
              "  两头空格  ,1234.5,,\n"
              ",,合并,\n"
              "粗体,,,\n");
    // CSV carries no spans, fonts, colours or sheet names, so the same file is also converted to
    // flat ODF and searched for those attributes.
    ASSERT_EQ(libreoffice::Convert((folder / "ours.xml").string(), "fods", folder.string(),
                                   (folder / "profile").string(), log, "MS Excel 2003 XML"), 0) << log;
    const std::string fods = ReadText(folder / "ours.fods");
    EXPECT_NE(fods.find("table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\""), std::string::npos);
    EXPECT_NE(fods.find("fo:font-weight=\"bold\""), std::string::npos);
    EXPECT_NE(fods.find("fo:background-color=\"#ffff00\""), std::string::npos);
    EXPECT_NE(fods.find("table:name=\"表格一\""), std::string::npos);
}

TEST(SpreadsheetXmlOffice, TheOfficeSuitesSpreadsheetXmlReadsIntoTheCells)
{
    // A hand-written flat ODF sheet: a bold red cell style, a first sheet holding text, a float,
    // escaped angle brackets and a two-column span with its covered cell, and a second sheet
    // holding "x".
    const std::string fods = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="B" style:family="table-cell"><style:text-properties fo:font-weight="bold" fo:color="#ff0000"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="第一页">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>中文</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="2.5"><text:p>2.5</text:p></table:table-cell>
    <table:table-cell table:style-name="B" office:value-type="string"><text:p>粗 &lt;红&gt;</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>合并</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell office:value-type="string"><text:p>a &amp; b</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Two"><table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row></table:table>
 </office:spreadsheet></office:body></office:document>
)";
    const fs::path folder = Folder("xml-theirs");
    std::ofstream(folder / "theirs.fods", std::ios::binary) << fods;
    std::string log;
    // "xml:" followed by a filter name picks both the output extension and the export filter.
    ASSERT_EQ(libreoffice::Convert((folder / "theirs.fods").string(), "xml:MS Excel 2003 XML", folder.string(),
                                   (folder / "profile").string(), log), 0) << log;
    // The suite writes UTF-8; the program's text is code page 936.
    const std::string xml = codepage::Utf8ToGbk(ReadText(folder / "theirs.xml"));
    ASSERT_FALSE(xml.empty());
    XmlGridModel grid(1, 1);
    CXMLParser reader;
    reader.m_grid = &grid;
    // LoadGrid returns 1 when the whole text was read. The 1×1 starting grid is replaced by the
    // file's two sheets.
    ASSERT_EQ(reader.LoadGrid(xml.c_str()), 1);
    ASSERT_EQ(grid.GetNumberSheets(), 2);
    EXPECT_EQ(codepage::GbkToUtf8(grid.GetTabLabel(0).GetString()), "第一页");
    EXPECT_EQ(codepage::GbkToUtf8(grid.GetTabLabel(1).GetString()), "Two");
    // Reads a cell of the current sheet and returns its text in UTF-8, or "" when the cell has
    // none.
    auto text = [&](int col, long row) {
        CUGCell cell;
        grid.GetCellIndirect(col, row, &cell);
        const char* shown = cell.GetTextAsString();
        return codepage::GbkToUtf8(shown ? shown : "");
    };
    EXPECT_EQ(text(0, 0), "中文");
    EXPECT_EQ(text(2, 0), "粗 <红>");
    EXPECT_EQ(text(0, 1), "合并");
    // The covered cell takes column 1, so "a & b" lands in column 2 of the second row.
    EXPECT_EQ(text(2, 1), "a & b");
    CUGCell cell;
    grid.GetCellIndirect(1, 0, &cell);
    EXPECT_EQ(cell.GetDataType(), UGCELLDATA_NUMBER);
    EXPECT_EQ(cell.GetNumber(), 2.5);
    grid.GetCellIndirect(2, 0, &cell);
    LOGFONT lf{};
    // Style B must reach the cell as a font of weight 700 and a pure red text colour.
    ASSERT_TRUE(cell.GetFont() && cell.GetFont()->GetLogFont(&lf));
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(cell.GetTextColor(), RGB(255, 0, 0));
    grid.GetCellIndirect(0, 1, &cell);
    int origin = 0, cols = 0;
    long rows = 0;
    // A span of two columns reads back as an origin (1) with one column beyond it.
    cell.GetJoinInfo(&origin, &cols, &rows);
    EXPECT_EQ(origin, 1);
    EXPECT_EQ(cols, 1);
    // Switching the sheet makes the lambda read the second worksheet.
    grid.SetSheetNumber(1);
    EXPECT_EQ(text(0, 0), "x");
}
