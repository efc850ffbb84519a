// A whole grid to SpreadsheetML and back: the exact text of small grids, styles shared between
// cells, joins, sizes, numbers, dates and colours, other programs' forms (parents, spans,
// defaults), hostile texts, a randomised round trip, and the table grid itself.
#include "XmlGridModel.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGCtrlXmlGrid.h"
#include "grid/CXMLParser.h"
#include "platform/base/CodePage.h"
#include "platform/base/DateTime.h"
#include "platform/base/FileSystem.h"
#include "tests/mapdoc/EveryByteText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A fresh parser per call prints the whole grid into memory and returns the text.
std::string Save(XmlGridModel& grid)
{
    CXMLParser parser;
    parser.m_grid = &grid;
    CMemory out;
    parser.SaveGrid(out);
    return std::string(out.View());
}

// Returns LoadGrid's result: 1 when the text was read whole, and 0 when it was refused or read
// only in part, as the tests below expect.
int Load(XmlGridModel& grid, const std::string& text)
{
    CXMLParser parser;
    parser.m_grid = &grid;
    return parser.LoadGrid(text.c_str());
}

// This file's literals are UTF-8, while the grid reads code page 936 text.
int LoadUtf8(XmlGridModel& grid, const std::string& utf8)
{
    return Load(grid, codepage::Utf8ToGbk(utf8));
}

// Returns the stored text as it is, in code page 936, or "" for a cell without text.
std::string Text(XmlGridModel& grid, int col, long row)
{
    CUGCell cell;
    grid.GetCellIndirect(col, row, &cell);
    const char* text = cell.GetTextAsString();
    return text ? text : "";
}

// The exact prolog and Workbook start tag the writer prints, with CRLF line ends and GBK declared.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""
    " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n";

// A minimal wrapper with only the default and ss namespaces and no line breaks; the reader accepts
// this shorter form too.
std::string Workbook(const std::string& body)
{
    return "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" +
           body + "</Workbook>";
}

// Registers the font in the grid's font list and returns the grid's own pointer to it. The
// initialiser zeroes lfFaceName and at most LF_FACESIZE - 1 bytes are copied, so the name stays
// terminated.
CFont* Font(XmlGridModel& grid, const char* face, int height, int weight = 400, bool italic = false,
            bool underline = false)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return grid.GetFont(grid.AddFontIndirect(lf));
}

} // namespace

TEST(SpreadsheetXml, AnEmptyGridAndOneTextCellHaveTheirExactText)
{
    // Even an empty grid prints an empty Styles element, one worksheet with the placeholder name
    // "Sheet 1", counts of 1 and a self-closed Table.
    XmlGridModel grid;
    EXPECT_EQ(Save(grid), kHead +
                              "   <Styles/>\r\n"
                              "   <Worksheet ss:Name=\"Sheet 1\">\r\n"
                              "      <Table ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\"/>\r\n"
                              "   </Worksheet>\r\n"
                              "</Workbook>\r\n");
    grid.QuickSetText(0, 0, "abc");
    // Tab 1 replaces the first sheet's placeholder name.
    grid.AddTab("表一", 1);
    EXPECT_EQ(Save(grid), kHead +
                              "   <Styles/>\r\n"
                              "   <Worksheet ss:Name=\"表一\">\r\n"
                              "      <Table ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\">\r\n"
                              "         <Row>\r\n"
                              "            <Cell>\r\n"
                              "               <Data ss:Type='String'>abc</Data>\r\n"
                              "            </Cell>\r\n"
                              "         </Row>\r\n"
                              "      </Table>\r\n"
                              "   </Worksheet>\r\n"
                              "</Workbook>\r\n");
}

TEST(SpreadsheetXml, IndexesOnlyOnGapsAndStylesShared)
{
    XmlGridModel grid(6, 4);
    // Columns 0 and 1 are empty, so "c" at column 2 is printed with ss:Index="3" (indexes count
    // from 1). "d" follows directly and needs no index.
    grid.QuickSetText(2, 0, "c");
    grid.QuickSetText(3, 0, "d");
    // Two cells with the same alignment must share one style, s50, the first id the writer gives.
    // The bold cell gets s51, and no third style exists.
    for (int col : {0, 1}) {
        CUGCell cell;
        cell.SetText("右");
        cell.SetAlignment(UG_ALIGNRIGHT);
        grid.SetCell(col, 2, &cell);
    }
    CUGCell bold;
    bold.SetText("粗");
    // A height of -13 prints as Size 10: 13 pixels × 72 / 96 = 9.75 points, printed as 10.
    bold.SetFont(Font(grid, "Arial", -13, 700));
    grid.SetCell(5, 2, &bold);
    const std::string xml = Save(grid);
    EXPECT_NE(xml.find("<Cell ss:Index=\"3\">\r\n               <Data ss:Type='String'>c</Data>\r\n            </Cell>\r\n"
                       "            <Cell>\r\n               <Data ss:Type='String'>d</Data>"),
              std::string::npos) << xml;
    // Row 1 is empty, so row 2 is printed with ss:Index="3".
    EXPECT_NE(xml.find("<Row ss:Index=\"3\">"), std::string::npos);
    EXPECT_NE(xml.find("<Style ss:ID=\"s50\">\r\n         <Alignment ss:Horizontal=\"Right\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Style ss:ID=\"s51\">\r\n         <Font ss:FontName=\"Arial\" ss:Size=\"10\" ss:Bold=\"1\" "
                       "ss:Italic=\"0\" ss:Underline=\"None\"/>"),
              std::string::npos) << xml;
    EXPECT_EQ(xml.find("s52"), std::string::npos);
    EXPECT_NE(xml.find("<Cell ss:StyleID=\"s50\">"), std::string::npos);
    // Searching again from just past the first match proves that two cells use s50.
    EXPECT_NE(xml.find("<Cell ss:StyleID=\"s50\">", xml.find("<Cell ss:StyleID=\"s50\">") + 1), std::string::npos);
    // Column 4 is empty, so the cell in column 5 needs Index 6.
    EXPECT_NE(xml.find("<Cell ss:Index=\"6\" ss:StyleID=\"s51\">"), std::string::npos);
}

TEST(SpreadsheetXml, JoinsSizesAndMaskedCellsComeBack)
{
    XmlGridModel grid(5, 6);
    grid.JoinCells(1, 1, 2, 3);  // 2 columns x 3 rows
    grid.QuickSetText(1, 1, "合并");
    grid.SetColWidth(3, 100);
    grid.SetRowHeight(4, 3000);
    grid.SetRowHeight(5, 40);
    CUGCell masked;
    masked.SetText("secret");
    masked.SetParam(CXMLParser::kMaskedParam);
    grid.SetCell(0, 0, &masked);
    const std::string xml = Save(grid);
    // The join is printed on its origin as MergeAcross 1 and MergeDown 2, the number of columns
    // and rows beyond the origin.
    EXPECT_NE(xml.find("<Cell ss:Index=\"2\" ss:MergeAcross=\"1\" ss:MergeDown=\"2\">"), std::string::npos) << xml;
    // Widths and heights are printed in points at 0.75 per pixel: 100 becomes 75.00 and 40 becomes
    // 30.00. A height of 3000 (2250 points) is held to 2047.00.
    EXPECT_NE(xml.find("<Column ss:Index=\"4\" ss:AutoFitWidth=\"0\" ss:Width=\"75.00\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Row ss:Index=\"5\" ss:AutoFitHeight=\"0\" ss:Height=\"2047.00\"/>"), std::string::npos) << xml;
    // Row 5 follows row 4 directly, so it needs no index.
    EXPECT_NE(xml.find("<Row ss:AutoFitHeight=\"0\" ss:Height=\"30.00\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Cell ss:Param=\"YES\">"), std::string::npos);

    XmlGridModel back(1, 1);
    // The reader sets its own default width, so a column without ss:Width reads back as 64, not
    // 75.
    back.SetDefColWidth(75);
    ASSERT_EQ(Load(back, xml), 1);
    EXPECT_EQ(back.GetNumberCols(), 5);
    EXPECT_EQ(back.GetNumberRows(), 6);
    EXPECT_EQ(back.GetColWidth(3), 100);
    EXPECT_EQ(back.GetColWidth(2), 64) << "a column without width has the default";
    // 2047 points / 0.75 = 2729.33, which reads back as 2729 pixels. A height above that does not
    // come back as it was.
    EXPECT_EQ(back.GetRowHeight(4), 2729);
    EXPECT_EQ(back.GetRowHeight(5), 40);
    EXPECT_EQ(Text(back, 1, 1), "合并");
    CUGCell cell;
    back.GetCellIndirect(1, 1, &cell);
    int origin = 0, cols = 0;
    long rows = 0;
    cell.GetJoinInfo(&origin, &cols, &rows);
    // The origin reports 1 with an extent of 1 column and 2 rows beyond it. The last covered cell,
    // (2,3), reports offsets of -1 and -2 back to the origin.
    EXPECT_EQ(origin, 1);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(rows, 2);
    back.GetCellIndirect(2, 3, &cell);
    cell.GetJoinInfo(&origin, &cols, &rows);
    EXPECT_EQ(origin, 0);
    EXPECT_EQ(cols, -1);
    EXPECT_EQ(rows, -2);
    back.GetCellIndirect(0, 0, &cell);
    EXPECT_EQ(cell.GetParam(), CXMLParser::kMaskedParam);
    EXPECT_EQ(back.GetTabLabel(0), "Sheet 1") << "an empty label reads back as the placeholder";
    EXPECT_GE(back.updates, 1);
}

TEST(SpreadsheetXml, NumbersKeepTheirShortFormAndEveryDigit)
{
    struct Case {
        double value;
        const char* text;
    };
    // The %f text loses its trailing zeros but keeps the point (100 gives "100."), and a leading
    // zero goes (0.25 gives ".25", 0 gives "."). When that text misreads the value, %g with 15 to
    // 17 digits is used instead. For 1e-7 the text is ".", so "1e-07" is printed. For 0.1 + 0.2 it
    // is ".3", which reads as 0.3, and only 17 digits give the value back.
    const Case cases[] = {{12.5, "12.5"},  {100, "100."}, {0.25, ".25"},
                          {0, "."},        {-3.75, "-3.75"}, {1.23456789, "1.23456789"},
                          {1e-7, "1e-07"}, {0.1 + 0.2, "0.30000000000000004"}, {123456789012.0, "123456789012."}};
    for (const Case& c : cases) {
        EXPECT_EQ(CXMLParser::NumberText(c.value), c.text);
        XmlGridModel grid;
        CUGCell cell;
        cell.SetNumber(c.value);
        grid.SetCell(0, 0, &cell);
        XmlGridModel back;
        ASSERT_EQ(Load(back, Save(grid)), 1);
        back.GetCellIndirect(0, 0, &cell);
        EXPECT_EQ(cell.GetDataType(), UGCELLDATA_NUMBER) << c.text;
        EXPECT_EQ(cell.GetNumber(), c.value) << c.text;
        // A number read back is aligned right and bottom.
        EXPECT_EQ(cell.GetAlignment(), UG_ALIGNRIGHT | UG_ALIGNBOTTOM);
    }
}

// The short form of a number is the "%f" text (in a buffer of 64) without its trailing and
// leading zeros when that reads back exactly, else 15 to 17 significant digits: the writer
// builds the common case without printing, and must come to the very same text.
TEST(SpreadsheetXml, NumbersOfEveryMagnitudeGetThePrintedShortFormAndReadBackExactly)
{
    auto printed = [](double value) {
        // A 64-byte buffer truncates the %f text of large values such as 1e300. The cut text then
        // no longer reads back as the value, so the %g loop decides.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", value);
        std::string text = buffer;
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        // Only leading zeros are dropped, so a negative value keeps its "0": "-0.500000" becomes
        // "-0.5". For -0.0 the text is "-0.", which compares equal to the value and is kept.
        text.erase(0, text.find_first_not_of('0') == std::string::npos ? text.size() : text.find_first_not_of('0'));
        if (std::isfinite(value) && std::strtod(text.c_str(), nullptr) == value)
            return text;
        // 17 significant digits always give a double back, so the loop ends there at the latest.
        for (int digits = 15;; ++digits) {
            std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
            if (std::strtod(buffer, nullptr) == value || digits == 17)
                return std::string(buffer);
        }
    };
    // A fixed seed makes any failing value repeat from run to run.
    std::mt19937_64 random(36);
    // The fixed edge cases are signed zero, the 32-bit integer bounds and their neighbours, values
    // near the six decimals %f prints, and extremes of magnitude.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 2147483647.0, 2147483647.5, -2147483648.0,
                                  2147483648.0, 1e-6, 5e-7, 999999.999999, 0.1, 0.7, 1.1, 1e300, -1e-300};
    for (int i = 0; i < 20000; ++i) {
        // Decimal fractions: a whole number in [-3e9, 3e9] divided by a power of ten from 1 to
        // 1e9.
        const long whole = static_cast<long>(random() % 6000000001ull) - 3000000000L;
        values.push_back(static_cast<double>(whole) / std::pow(10.0, static_cast<double>(random() % 10)));
        // Binary fractions: a 53-bit integer scaled by a power of two from 0 down to -79, which a
        // double holds exactly.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)));
        // Any bit pattern read as a double, subnormals included. Infinities and NaNs are skipped.
        const uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    for (double value : values)
        ASSERT_EQ(CXMLParser::NumberText(value), printed(value)) << value;

    XmlGridModel grid;
    grid.SetNumberCols(10);
    // Ten numbers go in each row. The loops run while i + 10 <= size, so every index stays within
    // the size / 10 rows the grid has.
    grid.SetNumberRows(static_cast<long>(values.size() / 10));
    for (size_t i = 0; i + 10 <= values.size(); ++i) {
        CUGCell cell;
        cell.SetNumber(values[i]);
        grid.SetCell(static_cast<int>(i % 10), static_cast<long>(i / 10), &cell);
    }
    XmlGridModel back;
    // The same values go through a whole save and load and are compared exactly.
    ASSERT_EQ(Load(back, Save(grid)), 1);
    for (size_t i = 0; i + 10 <= values.size(); ++i) {
        CUGCell cell;
        back.GetCellIndirect(static_cast<int>(i % 10), static_cast<long>(i / 10), &cell);
        ASSERT_EQ(cell.GetNumber(), values[i]) << i;
    }
}

TEST(SpreadsheetXml, ColoursDatesAndOtherProgramsForms)
{
    COLORREF colour = 7;
    // A COLORREF holds red in its low byte, so "#FF0000" becomes 0x0000FF.
    EXPECT_TRUE(CXMLParser::TextToColor("#FF0000", colour));
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_EQ(CXMLParser::ColorToText(RGB(0x12, 0x34, 0x56)), "#123456");
    // Three digits, empty text, a non-hex digit, seven digits and a colour name are all refused,
    // and a refused text leaves the output unchanged.
    for (const char* bad : {"#F00", "", "#GG0000", "#FF00001", "red"}) {
        colour = 7;
        EXPECT_FALSE(CXMLParser::TextToColor(bad, colour)) << bad;
        EXPECT_EQ(colour, 7u);
    }

    XmlGridModel grid(8, 4);
    // Default is bold but is not applied. child inherits base's font and interior and adds a
    // colour, italic and alignment. loop names itself as its parent and must neither hang nor
    // apply its unreadable colour. dec's format gives 3 decimals.
    const std::string text = Workbook(R"(
 <Styles>
  <Style ss:ID="Default"><Font ss:Bold="1"/></Style>
  <Style ss:ID="base"><Font ss:FontName="Times New Roman" ss:Size="12"/><Interior ss:Color="#00FF00" ss:Pattern="Solid"/></Style>
  <Style ss:ID="child" ss:Parent="base"><Font ss:Color="#0000FF" ss:Italic="1"/><Alignment ss:Horizontal="Center" ss:Vertical="Top"/></Style>
  <Style ss:ID="loop" ss:Parent="loop"><Interior ss:Color="nonsense"/></Style>
  <Style ss:ID="dec"><NumberFormat ss:Format="0.000"/></Style>
 </Styles>
 <Worksheet ss:Name="数据 &amp; &lt;表&gt;">
  <Table ss:ExpandedColumnCount="8" ss:ExpandedRowCount="4">
   <Column ss:Span="2" ss:Width="30"/>
   <Column ss:Width="60"/>
   <Row>
    <Cell ss:StyleID="child"><Data ss:Type="String">styled</Data></Cell>
    <Cell ss:StyleID="Default"><Data ss:Type="String">plain</Data></Cell>
    <Cell ss:StyleID="loop"><Data ss:Type="String">loop</Data></Cell>
    <Cell ss:StyleID="dec"><Data ss:Type="Number">2.5</Data></Cell>
    <Cell><Data ss:Type="DateTime">2011-02-03T04:05:06.000</Data></Cell>
    <Cell><Data ss:Type="DateTime">2011-02-03</Data></Cell>
    <Cell><Data ss:Type="String">  padded &amp; =1+2 </Data></Cell>
    <Cell><Data ss:Type="String">&gt; quoted</Data></Cell>
   </Row>
  </Table>
 </Worksheet>
 <Worksheet ss:Name="二"/>)");
    ASSERT_EQ(LoadUtf8(grid, text), 1);
    EXPECT_EQ(codepage::GbkToUtf8(grid.GetTabLabel(0).GetString()), "数据 & <表>");
    EXPECT_EQ(codepage::GbkToUtf8(grid.GetTabLabel(1).GetString()), "二");
    EXPECT_EQ(grid.GetNumberSheets(), 2);
    // Loading leaves the grid on its first sheet.
    EXPECT_EQ(grid.GetSheetNumber(), 0);
    // A span sets three columns; the next Column follows them.
    EXPECT_EQ(grid.GetColWidth(0), 40);
    EXPECT_EQ(grid.GetColWidth(2), 40);
    // Widths are read back as pixels at 0.75 points each: 30 gives 40 and 60 gives 80.
    EXPECT_EQ(grid.GetColWidth(3), 80);
    CUGCell cell;
    grid.GetCellIndirect(0, 0, &cell);
    LOGFONT lf{};
    ASSERT_TRUE(cell.GetFont() && cell.GetFont()->GetLogFont(&lf));
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    // 12 points × 96 / 72 = 16 pixels, stored as a negative height.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfWeight, 400) << "the Default style is not applied";
    EXPECT_EQ(cell.GetBackColor(), RGB(0, 255, 0));
    EXPECT_EQ(cell.GetTextColor(), RGB(0, 0, 255));
    // Horizontal Center and Vertical Top read back as the centre flag combined with 8.
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNCENTER | 8);
    grid.GetCellIndirect(2, 0, &cell);
    EXPECT_FALSE(cell.IsPropertySet(UGCELL_BACKCOLOR_SET)) << "a colour that does not parse sets nothing";
    grid.GetCellIndirect(3, 0, &cell);
    EXPECT_EQ(cell.GetNumberDecimals(), 3);
    grid.GetCellIndirect(4, 0, &cell);
    // A DateTime cell becomes a time cell. Its number is the COleDateTime value and its text is
    // printed with slashes.
    EXPECT_EQ(cell.GetDataType(), UGCELLDATA_TIME);
    EXPECT_EQ(Text(grid, 4, 0), "2011/02/03 04:05:06");
    EXPECT_EQ(cell.GetNumber(), COleDateTime(2011, 2, 3, 4, 5, 6).operator DATE());
    EXPECT_EQ(Text(grid, 5, 0), "2011/02/03") << "a date alone stays whole";
    EXPECT_EQ(Text(grid, 6, 0), "padded & =1+2 ") << "blanks right after a tag are layout; trailing ones are kept";
    EXPECT_EQ(Text(grid, 7, 0), "> quoted");
}

TEST(SpreadsheetXml, HostileTextsAreHeldToTheGridsLimits)
{
    // Each case gives the result the load must return. Even a refused text must leave the grid
    // within kMaxCols and kMaxRows, with no negative row count.
    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    // 5000 nested elements left open inside a Data element.
    std::string deep = "<Workbook><Worksheet><Table><Row><Cell><Data>";
    for (int i = 0; i < 5000; ++i)
        deep += "<b>";
    // "cut short" ends 150 characters in, inside an open element. "lying counts" gives counts,
    // indexes, merges, a height and a width beyond any range, and it must still load with the grid
    // held to the limits.
    const Case cases[] = {
        {"no workbook", "<Other/>", 0},
        {"not XML at all", "\x01\x02<<<&&&>>>", 0},
        {"cut short", Workbook("<Worksheet><Table><Row><Cell><Data ss:Type=\"String\">x").substr(0, 150), 0},
        {"nested too deep", deep, 0},
        {"lying counts", Workbook(R"(<Worksheet><Table ss:ExpandedColumnCount="99999999999" ss:ExpandedRowCount="-5">
            <Row ss:Index="2000000000" ss:Height="1e308"><Cell ss:Index="2147483647" ss:MergeAcross="2147483647"
            ss:MergeDown="99999999999"><Data ss:Type="Number">1</Data></Cell></Row>
            <Column ss:Index="-4" ss:Span="99999999999" ss:Width="-1e308"/></Table></Worksheet>)"), 1},
    };
    for (const Case& c : cases) {
        XmlGridModel grid(3, 3);
        EXPECT_EQ(Load(grid, c.text), c.result) << c.name;
        EXPECT_LE(grid.GetNumberCols(), CXMLParser::kMaxCols) << c.name;
        EXPECT_LE(grid.GetNumberRows(), CXMLParser::kMaxRows) << c.name;
        EXPECT_GE(grid.GetNumberRows(), 0) << c.name;
    }
    // The check a document makes before it lets a stored text replace its table.
    for (const Case& c : cases)
        EXPECT_EQ(CXMLParser::IsWorkbookText(c.text.c_str()), c.result == 1) << c.name;
    // A complete table whose cell has no data passes the check. So does a text with a prolog, a
    // comment and a lower-case self-closed root.
    EXPECT_TRUE(CXMLParser::IsWorkbookText(Workbook("<Worksheet><Table><Row><Cell/></Row></Table></Worksheet>").c_str()));
    EXPECT_TRUE(CXMLParser::IsWorkbookText("<?xml version=\"1.0\"?><!-- x --><workbook/>"));
    // Anything after the root fails the check, and the root itself must be the workbook.
    EXPECT_FALSE(CXMLParser::IsWorkbookText("<Workbook/><cut"));
    EXPECT_FALSE(CXMLParser::IsWorkbookText("<Other><Workbook/></Other>"));
    EXPECT_FALSE(CXMLParser::IsWorkbookText(nullptr));
    // More sheets than a grid holds: the first ones are read, and the text says it was not read
    // whole, so a document keeps it rather than saving fewer sheets over it.
    std::string all;
    // Exactly kMaxSheets sheets load whole and pass the check.
    for (int i = 0; i < CXMLParser::kMaxSheets; ++i)
        all += "<Worksheet/>";
    XmlGridModel full;
    EXPECT_EQ(Load(full, Workbook(all)), 1);
    EXPECT_EQ(full.GetNumberSheets(), CXMLParser::kMaxSheets);
    EXPECT_TRUE(CXMLParser::IsWorkbookText(Workbook(all).c_str()));
    // With one sheet more, only the first kMaxSheets are loaded and the load returns 0.
    const std::string many = all + "<Worksheet/>";
    XmlGridModel grid;
    EXPECT_EQ(Load(grid, Workbook(many)), 0);
    EXPECT_EQ(grid.GetNumberSheets(), CXMLParser::kMaxSheets);
    EXPECT_FALSE(CXMLParser::IsWorkbookText(Workbook(many).c_str()));
}

// ---- randomised round trip ------------------------------------------------------------------------

namespace {

// What a cell shows. Properties the cell does not set are taken from the grid's default cell, so a
// cell that inherits a value and one that holds the same value compare equal. The defaulted ==
// compares every field.
struct Shown {
    std::string text;
    short type = 0;
    double number = 0;
    short alignment = 0;
    std::string face;
    long height = 0, weight = 0;
    int italic = 0, underline = 0;
    COLORREF text_color = 0, back_color = 0;
    int decimals = -1;
    long param = 0;
    bool multiline = false;
    int origin = 0, joinCol = 0;
    long joinRow = 0;
    bool joined = false;

    bool operator==(const Shown&) const = default;
};

Shown Show(XmlGridModel& grid, int col, long row)
{
    CUGCell base;
    grid.GetGridDefault(&base);
    CUGCell cell;
    grid.GetCellIndirect(col, row, &cell);
    Shown s;
    const char* text = cell.GetTextAsString();
    // The type is 0 when the cell has no text set, so an empty cell matches one that was never
    // written.
    s.type = cell.IsPropertySet(UGCELL_TEXT_SET) ? cell.GetDataType() : 0;
    // Numbers and times compare by value; everything else compares by text.
    if (s.type == UGCELLDATA_NUMBER || s.type == UGCELLDATA_TIME)
        s.number = cell.GetNumber();
    else
        s.text = text ? text : "";
    s.alignment = cell.IsPropertySet(UGCELL_ALIGNMENT_SET) ? cell.GetAlignment() : base.GetAlignment();
    CFont* font = cell.IsPropertySet(UGCELL_FONT_SET) ? cell.GetFont() : base.GetFont();
    LOGFONT lf{};
    if (font && font->GetLogFont(&lf)) {
        s.face = lf.lfFaceName;
        s.height = lf.lfHeight;
        s.weight = lf.lfWeight;
        s.italic = lf.lfItalic;
        s.underline = lf.lfUnderline;
    }
    s.text_color = cell.IsPropertySet(UGCELL_TEXTCOLOR_SET) ? cell.GetTextColor() : base.GetTextColor();
    s.back_color = cell.IsPropertySet(UGCELL_BACKCOLOR_SET) ? cell.GetBackColor() : base.GetBackColor();
    // Decimals count only for numbers that set them; in every other case they stay -1.
    if (s.type == UGCELLDATA_NUMBER && cell.IsPropertySet(UGCELL_NUMBERDEC_SET))
        s.decimals = cell.GetNumberDecimals();
    // Reduced to whether the cell holds the masked param.
    s.param = cell.IsPropertySet(UGCELL_PARAM_SET) && cell.GetParam() == CXMLParser::kMaskedParam ? 1 : 0;
    s.multiline = cell.IsPropertySet(UGCELL_MULTILINE_SET);
    s.joined = cell.IsPropertySet(UGCELL_JOIN_SET);
    if (s.joined)
        cell.GetJoinInfo(&s.origin, &s.joinCol, &s.joinRow);
    return s;
}

// Puts a Shown on one line for the failure message.
std::string Describe(const Shown& s)
{
    return "text '" + s.text + "' type " + std::to_string(s.type) + " number " + std::to_string(s.number) +
           " align " + std::to_string(s.alignment) + " font " + s.face + "/" + std::to_string(s.height) + "/" +
           std::to_string(s.weight) + "/" + std::to_string(s.italic) + std::to_string(s.underline) + " colours " +
           std::to_string(s.text_color) + "/" + std::to_string(s.back_color) + " dec " + std::to_string(s.decimals) +
           " param " + std::to_string(s.param) + " ml " + std::to_string(s.multiline) + " join " +
           std::to_string(s.joined) + ":" + std::to_string(s.origin) + "," + std::to_string(s.joinCol) + "," +
           std::to_string(s.joinRow);
}

// Gives each sheet of the source grid fixed defaults for width, height, font and alignment, so
// Show's fallbacks compare against the loaded grid's defaults. 64 is the width a column without
// ss:Width reads back as.
void PrepareDefaults(XmlGridModel& grid, CFont* arial)
{
    grid.SetDefColWidth(64);
    grid.SetDefRowHeight(17);
    CUGCell defaults;
    defaults.SetFont(arial);
    defaults.SetAlignment(UG_ALIGNLEFT | UG_ALIGNBOTTOM);
    grid.SetGridDefault(&defaults);
}

} // namespace

TEST(SpreadsheetXml, RandomGridsComeBackAsTheyWere)
{
    // A fixed seed lets a failing round repeat.
    std::mt19937 random(20111203);
    // The pieces the writer must escape or keep: markup characters, quotes, single and double
    // blanks, a tab, the end sequences of CDATA and of a comment, an already escaped ampersand and
    // Chinese text.
    const char* pieces[] = {"<", "&", "=", ">", "\"", "'", " ", "  ", "中文", "a", "Z9", "&amp;", "]]>", "\t", "-->", "表格"};
    const char* faces[] = {"Arial", "Times New Roman", "宋体", "Courier New"};
    const int sizes[] = {9, 10, 12, 14, 20};
    for (int round = 0; round < 40; ++round) {
        XmlGridModel grid(1, 1);
        const int sheets = 1 + static_cast<int>(random() % 3);
        grid.SetNumberSheets(sheets);
        for (int s = 0; s < sheets; ++s) {
            grid.SetSheetNumber(s);
            // The first six pieces put a markup character, a quote or a blank into each sheet
            // name.
            const std::string label = "表" + std::to_string(s) + pieces[random() % 6];
            grid.AddTab(codepage::Utf8ToGbk(label).c_str(), s + 1);
            const int cols = 1 + static_cast<int>(random() % 9);
            const long rows = 1 + static_cast<long>(random() % 12);
            grid.SetNumberCols(cols);
            grid.SetNumberRows(rows);
            // 13 pixels is the height of a 10-point font at 96 pixels per inch.
            CFont* arial = Font(grid, "Arial", -13);
            PrepareDefaults(grid, arial);
            for (int c = 0; c < cols; ++c) {
                if (random() % 4 == 0)
                    grid.SetColWidth(c, 1 + static_cast<int>(random() % 400));
            }
            for (long r = 0; r < rows; ++r) {
                // Heights run from 1 to 2729, the largest that reads back: 2729 × 0.75 = 2046.75
                // points, under the 2047 limit.
                if (random() % 4 == 0)
                    grid.SetRowHeight(r, 1 + static_cast<int>(random() % 2729));
            }
            // A join first: only its origin holds anything.
            std::vector<std::vector<bool>> covered(static_cast<size_t>(cols), std::vector<bool>(static_cast<size_t>(rows)));
            // c0 is below cols - 1 and c1 is above c0, so the join spans at least two columns. r1
            // may equal r0, so the join can be one row high. Every cell but the origin is marked
            // covered and gets no content.
            if (cols >= 2 && rows >= 2 && random() % 2) {
                const int c0 = static_cast<int>(random() % static_cast<unsigned>(cols - 1));
                const long r0 = static_cast<long>(random() % static_cast<unsigned>(rows - 1));
                const int c1 = c0 + 1 + static_cast<int>(random() % static_cast<unsigned>(cols - c0 - 1));
                const long r1 = r0 + static_cast<long>(random() % static_cast<unsigned>(rows - r0));
                grid.JoinCells(c0, r0, c1, r1);
                for (int c = c0; c <= c1; ++c)
                    for (long r = r0; r <= r1; ++r)
                        covered[static_cast<size_t>(c)][static_cast<size_t>(r)] = !(c == c0 && r == r0);
            }
            for (int c = 0; c < cols; ++c) {
                for (long r = 0; r < rows; ++r) {
                    // Covered cells stay empty, and so does about a third of the others.
                    if (covered[static_cast<size_t>(c)][static_cast<size_t>(r)] || random() % 3 == 0)
                        continue;
                    CUGCell cell;
                    // Starting from the stored cell lets a join origin keep its join.
                    grid.GetCellIndirect(c, r, &cell);
                    switch (random() % 4) {
                    case 0:
                    case 1: {
                        std::string text;
                        const int n = 1 + static_cast<int>(random() % 6);
                        for (int i = 0; i < n; ++i)
                            text += pieces[random() % std::size(pieces)];
                        // A second line sets the multiline flag, which the round trip must keep.
                        if (random() % 5 == 0)
                            text += "\n第二行";
                        if (random() % 7 == 0)
                            text = std::string(90, 'w') + " " + std::string(40, 'x');  // long, with a blank
                        text = codepage::Utf8ToGbk(text);
                        cell.SetText(text.c_str());
                        if (text.find('\n') != std::string::npos)
                            cell.SetPropertyFlags(cell.GetPropertyFlags() | UGCELL_MULTILINE_SET);
                        break;
                    }
                    case 2: {
                        const double values[] = {12.5, -0.001, 1e-7, 3.14159265358979, 1e15, 0, 42, -7.25e-3};
                        cell.SetNumber(values[random() % std::size(values)] * (1 + static_cast<int>(random() % 3)));
                        // Numbers get the alignment a number reads back with, so the comparison
                        // does not depend on it.
                        cell.SetAlignment(UG_ALIGNRIGHT | UG_ALIGNBOTTOM);
                        if (random() % 2)
                            cell.SetNumberDecimals(static_cast<int>(random() % 6));
                        break;
                    }
                    default: {
                        // Days stop at 28, so every generated date is valid in every month.
                        char date[40];
                        std::snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d:%02d", 1990 + static_cast<int>(random() % 40),
                                      1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28),
                                      static_cast<int>(random() % 24), static_cast<int>(random() % 60),
                                      static_cast<int>(random() % 60));
                        cell.SetText(date);
                        cell.SetDataType(UGCELLDATA_TIME);
                        break;
                    }
                    }
                    // (A number reads back right-aligned unless its style says otherwise.)
                    if (random() % 3 == 0 && cell.GetDataType() != UGCELLDATA_NUMBER) {
                        const short h[] = {UG_ALIGNLEFT, UG_ALIGNRIGHT, UG_ALIGNCENTER};
                        // 8 is the vertical value that Vertical="Top" reads back as, as the
                        // colours test expects.
                        const short v[] = {8, UG_ALIGNBOTTOM, UG_ALIGNVCENTER};
                        cell.SetAlignment(static_cast<short>(h[random() % 3] | v[random() % 3]));
                    }
                    if (random() % 3 == 0) {
                        // The point size becomes a negative pixel height, truncated: 10 points
                        // gives 960 / -72 = -13, and 14 points gives -18.
                        const int points = sizes[random() % std::size(sizes)];
                        cell.SetFont(Font(grid, codepage::Utf8ToGbk(faces[random() % std::size(faces)]).c_str(),
                                          static_cast<int>(points * 96.0) / -72, random() % 2 ? 700 : 400,
                                          random() % 2, random() % 2));
                    }
                    if (random() % 4 == 0)
                        cell.SetTextColor(RGB(random() % 256, random() % 256, random() % 256));
                    if (random() % 4 == 0)
                        cell.SetBackColor(RGB(random() % 256, random() % 256, random() % 256));
                    if (random() % 6 == 0)
                        cell.SetParam(CXMLParser::kMaskedParam);
                    grid.SetCell(c, r, &cell);
                }
            }
        }
        // A loaded grid stands on sheet 0, so the source grid is put back there before saving and
        // comparing.
        grid.SetSheetNumber(0);
        const std::string xml = Save(grid);

        XmlGridModel back(1, 1);
        ASSERT_EQ(Load(back, xml), 1) << xml;
        ASSERT_EQ(back.GetNumberSheets(), sheets);
        // The loaded grid must print the very same text. On a difference, the 200 characters from
        // the first differing byte of each text are shown.
        const std::string again = Save(back);
        const auto differ = std::mismatch(xml.begin(), xml.end(), again.begin(), again.end());
        EXPECT_TRUE(differ.first == xml.end() && differ.second == again.end())
            << "the text read back writes the same text again; it differs at\n"
            << std::string(differ.first, xml.end()).substr(0, 200) << "\n"
            << std::string(differ.second, again.end()).substr(0, 200);
        for (int s = 0; s < sheets; ++s) {
            // Both grids are switched to the same sheet before their widths, heights and cells are
            // compared.
            grid.SetSheetNumber(s);
            back.SetSheetNumber(s);
            EXPECT_EQ(back.GetTabLabel(s), grid.GetTabLabel(s));
            ASSERT_EQ(back.GetNumberCols(), grid.GetNumberCols());
            ASSERT_EQ(back.GetNumberRows(), grid.GetNumberRows());
            for (int c = 0; c < grid.GetNumberCols(); ++c)
                EXPECT_EQ(back.GetColWidth(c), grid.GetColWidth(c)) << "round " << round << " col " << c;
            for (long r = 0; r < grid.GetNumberRows(); ++r) {
                EXPECT_EQ(back.GetRowHeight(r), grid.GetRowHeight(r)) << "round " << round << " row " << r;
                for (int c = 0; c < grid.GetNumberCols(); ++c) {
                    const Shown a = Show(grid, c, r);
                    const Shown b = Show(back, c, r);
                    EXPECT_TRUE(a == b) << "round " << round << " sheet " << s << " cell " << c << "," << r << "\n"
                                        << Describe(a) << "\n" << Describe(b);
                }
            }
        }
    }
}

TEST(SpreadsheetXml, WithoutCountsTheGridGrowsAndMergesMoveTheRunningIndex)
{
    XmlGridModel grid(1, 1);
    // With no counts, the grid grows to what the rows reach. The merge covers columns 0 to 2, so
    // "next" goes to column 3 and the grid has 4 columns. Row Index 5 and Cell Index 2 give 5 rows
    // and column 1. The ss: prefix on Worksheet is accepted too.
    ASSERT_EQ(Load(grid, Workbook(R"(<ss:Worksheet ss:Name="x"><Table>
        <Row><Cell ss:MergeAcross="2"><Data ss:Type="String">wide</Data></Cell><Cell><Data ss:Type="String">next</Data></Cell></Row>
        <Row ss:Index="5"><Cell ss:Index="2"><Data ss:Type="String">far</Data></Cell></Row>
        </Table></ss:Worksheet>)")), 1);
    EXPECT_EQ(grid.GetNumberCols(), 4);
    EXPECT_EQ(grid.GetNumberRows(), 5);
    EXPECT_EQ(Text(grid, 0, 0), "wide");
    EXPECT_EQ(Text(grid, 3, 0), "next") << "after the three columns the merge covers";
    EXPECT_EQ(Text(grid, 1, 4), "far");
}

namespace {

// The join at (col, row) as "origin across down", or "" for a cell that is not joined.
std::string JoinAt(XmlGridModel& grid, int col, long row)
{
    CUGCell cell;
    grid.GetCellIndirect(col, row, &cell);
    if (!cell.IsPropertySet(UGCELL_JOIN_SET))
        return "";
    int origin = 0, cols = 0;
    long rows = 0;
    cell.GetJoinInfo(&origin, &cols, &rows);
    return std::to_string(origin) + " " + std::to_string(cols) + " " + std::to_string(rows);
}

} // namespace

// Joins cover the cells the table has: its counts where it gives them, else as far as its
// rows and cells reach once the table is complete. A text whose joins cover more cells
// than a table holds is refused by the check before loading, and loading it stops joining.
TEST(SpreadsheetXml, JoinsAreHeldToTheCellsTheTableHas)
{
    // A join reaching 16384 columns and 1048576 rows from its origin.
    const std::string whole = R"(<Cell ss:MergeAcross="16383" ss:MergeDown="1048575"><Data ss:Type="String">x</Data></Cell>)";
    struct Case {
        const char* name;
        std::string table;
        int loaded;
        bool checked;
        int cols;
        long rows;
        std::vector<std::pair<std::pair<int, long>, std::string>> joins;
    };
    // Without counts, the 1×1 table has no room for the join, so (0,0) is not joined. In the
    // second case, the later row and cell make the table 2×3, and the join is cut to that: 1 1 2
    // at its origin and 0 -1 -2 at (1,2). The whole-sheet case fails both the check and the load,
    // and leaves the grid at kMaxCols by kMaxRows.
    const Case cases[] = {
        {"a whole-sheet join in a table without counts", "<Table><Row>" + whole + "</Row></Table>", 1, true, 1, 1,
         {{{0, 0}, ""}}},
        {"the same reaching the rows and cells that follow",
         "<Table><Row>" + whole + R"(</Row><Row ss:Index="3"><Cell ss:Index="2"/></Row></Table>)", 1, true, 2, 3,
         {{{0, 0}, "1 1 2"}, {{1, 2}, "0 -1 -2"}}},
        {"a whole-sheet join in a whole sheet",
         R"(<Table ss:ExpandedColumnCount="16384" ss:ExpandedRowCount="1048576"><Row>)" + whole + "</Row></Table>", 0,
         false, CXMLParser::kMaxCols, CXMLParser::kMaxRows, {}},
        {"joins held to the counts",
         R"(<Table ss:ExpandedColumnCount="3" ss:ExpandedRowCount="4"><Row ss:Index="2"><Cell ss:Index="2" ss:MergeAcross="9" ss:MergeDown="9"/></Row></Table>)",
         1, true, 3, 4, {{{1, 1}, "1 1 2"}, {{2, 3}, "0 -1 -2"}, {{0, 0}, ""}}},
        {"a join down over rows read later",
         R"(<Table><Row><Cell ss:MergeDown="2"><Data ss:Type="String">a</Data></Cell></Row><Row/><Row><Cell ss:Index="2"/></Row></Table>)",
         1, true, 2, 3, {{{0, 0}, "1 0 2"}, {{0, 2}, "0 0 -2"}}},
    };
    // The fourth case cuts a 10×10 join at (1,1) to the 3×4 counts. The fifth reaches down over
    // rows read after it, and the third row's cell widens the table to 2 columns.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Workbook("<Worksheet>" + c.table + "</Worksheet>");
        EXPECT_EQ(CXMLParser::IsWorkbookText(text.c_str()), c.checked);
        XmlGridModel grid(1, 1);
        EXPECT_EQ(Load(grid, text), c.loaded);
        EXPECT_EQ(grid.GetNumberCols(), c.cols);
        EXPECT_EQ(grid.GetNumberRows(), c.rows);
        for (const auto& [at, join] : c.joins)
            EXPECT_EQ(JoinAt(grid, at.first, at.second), join) << at.first << "," << at.second;
    }
    // The limit counts the joined cells of all tables of a text, each held to its table.
    auto sheet = [](int cols, long rows, const std::string& cells) {
        return "<Worksheet><Table ss:ExpandedColumnCount=\"" + std::to_string(cols) + "\" ss:ExpandedRowCount=\"" +
               std::to_string(rows) + "\"><Row>" + cells + "</Row></Table></Worksheet>";
    };
    // 1024 × 1024 is 1048576 joined cells, and one such table passes. A second table with a
    // two-cell join fails, while one whose MergeAcross is held to its single column joins nothing
    // more and passes.
    const std::string million = R"(<Cell ss:MergeAcross="1023" ss:MergeDown="1023"/>)";
    EXPECT_TRUE(CXMLParser::IsWorkbookText(Workbook(sheet(1024, 1024, million)).c_str()));
    EXPECT_FALSE(CXMLParser::IsWorkbookText(Workbook(sheet(1024, 1024, million) + sheet(2, 1, R"(<Cell ss:MergeAcross="1"/>)")).c_str()));
    EXPECT_TRUE(CXMLParser::IsWorkbookText(Workbook(sheet(1024, 1024, million) + sheet(1, 1, R"(<Cell ss:MergeAcross="1"/>)")).c_str()));
}

// ---- the table grid itself ------------------------------------------------------------------------

namespace {

// The cell as shown, in words that compare: text, type, alignment, colours, font and join.
std::string Shown(CUGXmlGrid& grid, int col, long row)
{
    // Text, data type, alignment, colours, decimals, the multiline flag, font and join go into one
    // string, so a mismatch prints every difference at once.
    CUGCell cell;
    grid.GetCellIndirect(col, row, &cell);
    const char* text = cell.GetTextAsString();
    std::string shown = std::string(text ? text : "") + "|" + std::to_string(cell.GetDataType()) + "|" +
                        std::to_string(cell.GetAlignment()) + "|" + std::to_string(cell.GetTextColor()) + "|" +
                        std::to_string(cell.GetBackColor()) + "|" + std::to_string(cell.GetNumberDecimals()) + "|" +
                        std::to_string(cell.GetPropertyFlags() & UGCELL_MULTILINE_SET);
    LOGFONT font{};
    if (cell.GetFont() && cell.GetFont()->GetLogFont(&font))
        shown += std::string("|") + font.lfFaceName + "," + std::to_string(font.lfHeight) + "," +
                 std::to_string(font.lfWeight) + "," + std::to_string(font.lfItalic) + "," +
                 std::to_string(font.lfUnderline);
    int origin = 0, spanCols = 0;
    long spanRows = 0;
    if (cell.IsPropertySet(UGCELL_JOIN_SET)) {
        cell.GetJoinInfo(&origin, &spanCols, &spanRows);
        shown += "|join " + std::to_string(origin) + "," + std::to_string(spanCols) + "," + std::to_string(spanRows);
    }
    return shown;
}

// The table grid as it would be read if every cell started from the cell as shown (as styled
// cells do): each cell's record then holds its column's and the grid's properties too.
class WholeRecords : public CUGCtrlXmlGrid {
public:
    using CUGCtrlXmlGrid::CUGCtrlXmlGrid;
    // Answers GetCell with the merged view, so any caller of GetCell sees the cell as shown rather
    // than its own record.
    int GetCell(int col, long row, CUGCell* cell) override { return GetCellIndirect(col, row, cell); }
};

} // namespace

// The table grid keeps a plain cell's own record small (what its column and the grid add is
// merged when it is shown), yet shows every cell as it would with whole records, and saves the
// same text again.
TEST(SpreadsheetXml, TheTableGridShowsAndSavesWhatWholeRecordsWould)
{
    // Column 2 and row 2 carry styles, and row 2 a height, so plain cells in them take properties
    // from their column or row. The &#10; gives a two-line text, and row 4 holds a styled cell
    // with no data.
    const std::string text = Workbook(R"(
 <Styles>
  <Style ss:ID="big"><Font ss:FontName="Times New Roman" ss:Size="14" ss:Bold="1"/></Style>
  <Style ss:ID="back"><Interior ss:Color="#FFFFC8" ss:Pattern="Solid"/><Alignment ss:Horizontal="Center"/></Style>
  <Style ss:ID="dec"><NumberFormat ss:Format="0.00"/></Style>
 </Styles>
 <Worksheet ss:Name="s">
  <Table ss:ExpandedColumnCount="5" ss:ExpandedRowCount="5">
   <Column ss:Index="2" ss:StyleID="back" ss:Width="90"/>
   <Row>
    <Cell><Data ss:Type="String">plain</Data></Cell>
    <Cell><Data ss:Type="String">in a styled column</Data></Cell>
    <Cell ss:StyleID="big"><Data ss:Type="String">big</Data></Cell>
    <Cell ss:StyleID="dec"><Data ss:Type="Number">2.5</Data></Cell>
    <Cell><Data ss:Type="Number">7</Data></Cell>
   </Row>
   <Row ss:StyleID="big" ss:Height="30">
    <Cell ss:MergeAcross="1"><Data ss:Type="String">joined in a styled row</Data></Cell>
    <Cell ss:Index="4"><Data ss:Type="String">two&#10;lines</Data></Cell>
   </Row>
   <Row ss:Index="4"><Cell ss:Index="5" ss:StyleID="back"/></Row>
  </Table>
 </Worksheet>)");
    CUGCtrl table;
    // The parser reads into the control through this wrapper.
    CUGCtrlXmlGrid tableXml(table);
    CUGCtrl whole;
    WholeRecords wholeXml(whole);
    CXMLParser parser;
    parser.m_grid = &tableXml;
    ASSERT_EQ(parser.LoadGrid(text.c_str()), 1);
    CXMLParser reference;
    reference.m_grid = &wholeXml;
    // The same text is loaded into a grid whose records are whole, to serve as the reference.
    ASSERT_EQ(reference.LoadGrid(text.c_str()), 1);
    ASSERT_EQ(table.GetNumberCols(), 5);
    ASSERT_EQ(table.GetNumberRows(), 5);
    for (long r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Shown(tableXml, c, r), Shown(wholeXml, c, r)) << c << "," << r;
    CUGCell own;
    // Reads the control's own record, not the merged view.
    table.GetCell(0, 0, &own);
    EXPECT_TRUE(own.IsTextOnly());  // the plain text cell's record holds its text alone

    // Save, load into a fresh control and save again; the two texts must match byte for byte.
    CMemory first;
    parser.SaveGrid(first);
    CUGCtrl again;
    CUGCtrlXmlGrid againXml(again);
    CXMLParser second;
    second.m_grid = &againXml;
    ASSERT_EQ(second.LoadGrid(first.GetText()), 1);
    CMemory saved;
    second.SaveGrid(saved);
    EXPECT_EQ(std::string(saved.View()), std::string(first.View()));
    EXPECT_NE(std::string(first.View()).find("joined in a styled row"), std::string::npos);
}

// The text of every byte (EveryByteText) printed as the format printed it before its escaping
// was shared with the other formats (the golden file holds those bytes).
TEST(SpreadsheetXml, EveryByteOfATextAndASheetNameIsPrintedAsBefore)
{
    const std::string value = EveryByteText();
    XmlGridModel grid;
    grid.SetNumberCols(2);
    // The same text is placed three ways: in a plain cell, in a multiline cell and as the sheet
    // name.
    grid.QuickSetText(0, 0, value.c_str());
    CUGCell multiline;
    // Starting from the stored cell means the multiline flag is added to whatever that cell
    // already holds.
    grid.GetCell(1, 0, &multiline);
    multiline.SetText(value.c_str());
    multiline.SetPropertyFlags(multiline.GetPropertyFlags() | UGCELL_MULTILINE_SET);
    grid.SetCell(1, 0, &multiline);
    grid.AddTab(value.c_str(), 1);
    const std::string printed = Save(grid);
    // When BRELLIX_TEST_OUT is set, the printed text is also kept there for inspection.
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        files::WriteAtomically(std::string(out) + "/every-byte-grid.xml", printed);
    // The expected bytes come from the source tree, and a missing file fails the test at once.
    const auto golden = files::ReadAll(std::string(BRELLIX_SOURCE_DIR) + "/tests/grid/golden/every-byte.xml");
    ASSERT_TRUE(golden);
    EXPECT_EQ(printed, *golden);
}

// A workbook of every element the writer prints (shared styles of each kind, styled and sized
// columns, rows with and without cells, joins, masked cells, each data type, a sheet without a
// table) printed as the writer printed it before its printing was shared with the other formats
// (the golden file holds those bytes).
TEST(SpreadsheetXml, AWorkbookOfEveryElementIsPrintedAsBefore)
{
    XmlGridModel grid(8, 6);
    // The styles cover a Family attribute with an underline, inheritance with text wrap, a decimal
    // format, and the Fixed format with alignment. There are a spanned column and a styled column
    // without width, a sized row, each data type, a join and a styled empty cell in column 8.
    const std::string text = Workbook(R"(
 <Styles>
  <Style ss:ID="base"><Font ss:FontName="Times New Roman" x:Family="Roman" ss:Size="12" ss:Underline="Single"/><Interior ss:Color="#00FF00" ss:Pattern="Solid"/></Style>
  <Style ss:ID="child" ss:Parent="base"><Font ss:Color="#0000FF" ss:Italic="1"/><Alignment ss:Horizontal="Center" ss:Vertical="Top" ss:WrapText="1"/></Style>
  <Style ss:ID="dec"><NumberFormat ss:Format="0.000"/></Style>
  <Style ss:ID="fixed"><NumberFormat ss:Format="Fixed"/><Alignment ss:Horizontal="Right" ss:Vertical="Center"/></Style>
 </Styles>
 <Worksheet ss:Name="数据 &amp; &lt;表&gt; &quot;一&quot;">
  <Table ss:ExpandedColumnCount="8" ss:ExpandedRowCount="6">
   <Column ss:Span="1" ss:Width="30"/>
   <Column ss:Index="5" ss:StyleID="dec"/>
   <Row ss:Height="20">
    <Cell ss:StyleID="child"><Data ss:Type="String">styled</Data></Cell>
    <Cell ss:StyleID="dec"><Data ss:Type="Number">2.5</Data></Cell>
    <Cell ss:Index="4" ss:StyleID="fixed"><Data ss:Type="Number">-0.125</Data></Cell>
    <Cell><Data ss:Type="DateTime">2011-02-03T04:05:06.000</Data></Cell>
    <Cell><Data ss:Type="String">  padded &amp; =1+2 </Data></Cell>
   </Row>
   <Row ss:Index="3">
    <Cell ss:MergeAcross="1" ss:MergeDown="1"><Data ss:Type="String">合并</Data></Cell>
    <Cell ss:Index="8" ss:StyleID="base"/>
   </Row>
  </Table>
 </Worksheet>
 <Worksheet ss:Name="二">
  <Table ss:ExpandedColumnCount="2" ss:ExpandedRowCount="2"/>
 </Worksheet>)");
    ASSERT_EQ(LoadUtf8(grid, text), 1);
    grid.SetSheetNumber(0);
    // After the load, cell kinds the text lacks are added: a masked cell, a numeric-text cell and
    // a text with both CRLF and LF line breaks.
    CUGCell masked;
    masked.SetText("secret");
    masked.SetParam(CXMLParser::kMaskedParam);
    grid.SetCell(0, 5, &masked);
    CUGCell flag;
    flag.SetNumber(1);
    flag.SetDataType(UGCELLDATA_NUMERIC_TEXT);
    grid.SetCell(1, 5, &flag);
    CUGCell lines;
    lines.SetText("one\r\ntwo\nthree");
    lines.SetPropertyFlags(lines.GetPropertyFlags() | UGCELL_MULTILINE_SET);
    grid.SetCell(2, 5, &lines);
    // 3000 pixels is printed at the 2047-point limit.
    grid.SetRowHeight(4, 3000);
    grid.SetColWidth(5, 100);
    // Sheet 1 loses its columns, and a third sheet with an empty label and 2×2 cells is added.
    grid.SetSheetNumber(1);
    grid.SetNumberCols(0);
    grid.SetNumberSheets(3);
    grid.AddTab("", 3);
    grid.SetSheetNumber(2);
    grid.SetNumberCols(2);
    grid.SetNumberRows(2);
    // Sheet 0 is made current again before printing.
    grid.SetSheetNumber(0);
    const std::string printed = Save(grid);
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        files::WriteAtomically(std::string(out) + "/every-element-grid.xml", printed);
    const auto golden =
        files::ReadAll(std::string(BRELLIX_SOURCE_DIR) + "/tests/grid/golden/every-element.xml");
    ASSERT_TRUE(golden);
    EXPECT_EQ(printed, *golden);
}
