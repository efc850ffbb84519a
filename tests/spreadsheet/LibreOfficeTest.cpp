// The office suite as the outside judge: it reads the workbooks this program writes, and
// writes workbooks and CSV files for this program to read.
#include "spreadsheet/CCSVFile.h"
#include "spreadsheet/ExcelBook.h"

#include "platform/base/CodePage.h"
#include "tests/spreadsheet/HandMadeBook.h"
#include "tests/spreadsheet/LibreOffice.h"
#include "tests/spreadsheet/SpreadsheetTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string Folder(const std::string& name)
{
    const std::string path = testfiles::OutPath(name);
    ::mkdir(path.c_str(), 0755);
    return path;
}

std::string Utf8(const std::u16string& text)
{
    return codepage::FromUtf16(text, CP_UTF8);
}

void WriteText(const std::string& path, const std::string& text)
{
    testfiles::WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string Convert(const std::string& input, const std::string& filter, const std::string& work)
{
    std::string log;
    const int status = libreoffice::Convert(input, filter, work, work + "/profile", log);
    EXPECT_EQ(status, 0) << log;
    return log;
}

// A flat spreadsheet document with the given table elements.
std::string FlatDocument(const std::string& tables)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
           "<office:body><office:spreadsheet>" +
           tables + "</office:spreadsheet></office:body></office:document>\n";
}

std::string Number(const std::string& value)
{
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + value + "\"><text:p>" + value +
           "</text:p></table:table-cell>";
}

std::string Text(const std::string& value)
{
    return "<table:table-cell office:value-type=\"string\"><text:p>" + value + "</text:p></table:table-cell>";
}

} // namespace

TEST(OutsideJudge, OurWorkbookConvertsToTheExpectedCsv)
{
    const std::string work = Folder("judge-ours");
    const std::string path = work + "/ours.xls";
    // A first string of 8217 16-bit characters whose rest fills one CONTINUE piece exactly,
    // then strings that cross further pieces.
    const std::u16string exact(8217, u'\u5B57');
    const std::u16string crossing(6000, u'\u6587');
    const std::string latin(9000, 'q');
    std::string expected;
    {
        ExcelBook book;
        book.CreateNew(1);
        ExcelSheet* s = book.GetWorksheet(0);
        s->Cell(0, 0)->SetWideString(exact.c_str());
        s->Cell(0, 1)->SetWideString(crossing.c_str());
        s->Cell(0, 2)->SetString(latin.c_str());
        s->Cell(0, 3)->SetString(Gbk("中文表格").GetString());
        expected += Utf8(exact) + "," + Utf8(crossing) + "," + latin + ",中文表格\n";
        for (int r = 1; r < 40; ++r) {
            s->Cell(static_cast<unsigned>(r), 0)->SetString(Gbk(r % 2 ? "重复" : "again").GetString());
            s->Cell(static_cast<unsigned>(r), 1)->SetInteger(r * 1000);
            s->Cell(static_cast<unsigned>(r), 2)->SetDouble(r + 0.25);
            s->Cell(static_cast<unsigned>(r), 3)->SetDouble(r / 8.0 + 1e-7);
            char line[160];
            std::snprintf(line, sizeof line, "%s,%d,%g,%.7f\n", r % 2 ? "重复" : "again", r * 1000, r + 0.25,
                          r / 8.0 + 1e-7);
            expected += line;
        }
        s->Cell(40, 1)->SetInteger(536870912);
        s->Cell(40, 2)->SetInteger(-536870912);
        s->Cell(40, 3)->SetDouble(0.001);
        expected += ",536870912,-536870912,0.001\n";
        ASSERT_TRUE(book.SaveAs(path.c_str()));
    }
    Convert(path, libreoffice::CsvFilter(), work);
    EXPECT_EQ(testfiles::ReadText(work + "/ours.csv"), expected);
}

TEST(OutsideJudge, WorkbooksWrittenByTheOfficeSuiteLoad)
{
    const std::string work = Folder("judge-theirs");
    const std::string source = work + "/theirs.fods";
    std::string numbers = "<table:table table:name=\"Numbers\">"
                          "<table:table-row>" + Number("1") + Number("2") + Number("3") + Number("-5") + "</table:table-row>"
                          "<table:table-row>" + Number("2.5") + Number("0.123456789") + Number("123456789.125") +
                          Number("1000000") + "</table:table-row>"
                          "<table:table-row><table:table-cell table:formula=\"of:=[.A1]+[.B1]\" "
                          "office:value-type=\"float\" office:value=\"3\"><text:p>3</text:p></table:table-cell>" +
                          Text("after") + "</table:table-row></table:table>";
    std::string texts = "<table:table table:name=\"Texts\">"
                        "<table:table-row><table:table-cell table:number-columns-spanned=\"2\" "
                        "table:number-rows-spanned=\"3\" office:value-type=\"string\"><text:p>合并</text:p>"
                        "</table:table-cell><table:covered-table-cell/>" + Text("Ünïcode") + "</table:table-row>"
                        "<table:table-row><table:covered-table-cell table:number-columns-repeated=\"2\"/>" +
                        Text("中文") + "</table:table-row>"
                        "<table:table-row><table:covered-table-cell table:number-columns-repeated=\"2\"/>" +
                        Text("中文") + "</table:table-row></table:table>";
    WriteText(source, FlatDocument(numbers + texts));
    Convert(source, "xls:MS Excel 97", work);
    ExcelBook book;
    ASSERT_TRUE(book.Load((work + "/theirs.xls").c_str()));
    ASSERT_EQ(book.GetSheetCount(), 2u);
    EXPECT_EQ(book.Globals().boundSheets[0].name.Text(), u"Numbers");
    ExcelSheet* n = book.GetWorksheet(0);
    struct Case {
        unsigned row;
        unsigned column;
        unsigned type;
        double value;
    };
    const Case cases[] = {
        {0, 0, 1, 1}, {0, 1, 1, 2}, {0, 2, 1, 3}, {0, 3, 1, -5},
        {1, 0, 2, 2.5}, {1, 1, 2, 0.123456789}, {1, 2, 2, 123456789.125}, {1, 3, 1, 1000000},
        {2, 0, 5, 3},
    };
    for (const Case& c : cases) {
        ExcelCell* cell = n->Cell(c.row, c.column);
        EXPECT_EQ(cell->GetType(), c.type) << c.row << "," << c.column;
        EXPECT_EQ(cell->GetDouble(), c.value) << c.row << "," << c.column;
    }
    EXPECT_EQ(Utf8(n->Cell(2, 1)->WideText()), "after");
    ExcelSheet* t = book.GetWorksheet(1);
    EXPECT_EQ(Utf8(t->Cell(0, 0)->WideText()), "合并");
    EXPECT_EQ(t->Cell(0, 0)->mergeColumns, 2);
    EXPECT_EQ(t->Cell(0, 0)->mergeRows, 3);
    EXPECT_EQ(Utf8(t->Cell(0, 2)->WideText()), "Ünïcode");
    EXPECT_EQ(Utf8(t->Cell(2, 2)->WideText()), "中文");
}

// A book of the office suite with shared formulas (a column of one formula), formulas
// that use a defined name or another sheet, and text results, loaded and saved again: the
// office suite shows the saved book with the values of the original. Shared formulas keep
// their flags and the formula they share; formulas that need the names and sheet links a
// saved book does not keep are written as their values.
TEST(OutsideJudge, ResavedBookShowsTheValuesOfTheOriginal)
{
    const std::string work = Folder("judge-resaved");
    std::string rows;
    for (int i = 1; i <= 20; ++i) {
        const std::string a = "[.A" + std::to_string(i) + "]";
        rows += "<table:table-row>" + Number(std::to_string(i)) +
                "<table:table-cell table:formula=\"of:=" + a + "*2+1\" office:value-type=\"float\" office:value=\"0\"/>"
                "<table:table-cell table:formula=\"of:=" + a + "*Rate\" office:value-type=\"float\" office:value=\"0\"/>"
                "<table:table-cell table:formula=\"of:=" + a + "+[$Other.A1]\" office:value-type=\"float\" office:value=\"0\"/>"
                "<table:table-cell table:formula=\"of:=IF(" + a + "&gt;10;&quot;big&quot;;&quot;small&quot;)\" "
                "office:value-type=\"string\"/></table:table-row>";
    }
    const std::string tables = "<table:table table:name=\"Main\">" + rows + "</table:table>"
                               "<table:table table:name=\"Other\"><table:table-row>" + Number("100") +
                               "</table:table-row></table:table>"
                               "<table:named-expressions><table:named-range table:name=\"Rate\" "
                               "table:base-cell-address=\"$Main.$A$1\" table:cell-range-address=\"$Other.$A$1\"/>"
                               "</table:named-expressions>";
    WriteText(work + "/book.fods", FlatDocument(tables));
    Convert(work + "/book.fods", "xls:MS Excel 97", work);
    Convert(work + "/book.xls", libreoffice::CsvFilter(), work);
    const std::string original = testfiles::ReadText(work + "/book.csv");
    ASSERT_NE(original.find("20,41,2000,120,big"), std::string::npos) << original;

    ExcelBook book;
    ASSERT_TRUE(book.Load((work + "/book.xls").c_str()));
    bool shared = false;
    ExcelSheet* sheet = book.GetWorksheet(0);
    for (unsigned row = 0; row < 20; ++row) {
        const ExcelCell* cell = sheet->Peek(row, 1);
        const ExcelCell::FormulaResult* formula = cell ? cell->GetFormulaResult() : nullptr;
        shared |= formula && (formula->followingCode == 0x04BC || formula->followingCode == 0x00BC);
    }
    ASSERT_TRUE(shared) << "the office suite wrote no shared formula";
    ASSERT_TRUE(book.SaveAs((work + "/resaved.xls").c_str()));
    Convert(work + "/resaved.xls", libreoffice::CsvFilter(), work);
    EXPECT_EQ(testfiles::ReadText(work + "/resaved.csv"), original);

    // The resaved book loads again with its shared formulas as formulas.
    ExcelBook again;
    ASSERT_TRUE(again.Load((work + "/resaved.xls").c_str()));
    EXPECT_EQ(again.GetWorksheet(0)->Cell(19, 1)->GetType(), unsigned{ExcelCell::kFormula});
    EXPECT_EQ(again.GetWorksheet(0)->Cell(19, 1)->GetDouble(), 41.0);
    EXPECT_EQ(again.GetWorksheet(0)->Cell(19, 2)->GetType(), unsigned{ExcelCell::kDouble}) << "a formula with a name";
    EXPECT_EQ(again.GetWorksheet(0)->Cell(19, 2)->GetDouble(), 2000.0);
}

// A real book whose formulas use defined names: saved again, the office suite shows the
// same values.
TEST(OutsideJudge, ResavedRealBookWithNamesShowsTheSameValues)
{
    const std::string work = Folder("judge-names");
    const std::string source = std::string(BRELLIX_FIXTURES_DIR) + "/xls/xlrd-namesdemo.xls";
    testfiles::WriteFile(work + "/names.xls", testfiles::ReadFile(source));
    Convert(work + "/names.xls", libreoffice::CsvFilter(), work);
    ExcelBook book;
    ASSERT_TRUE(book.Load((work + "/names.xls").c_str()));
    ASSERT_TRUE(book.SaveAs((work + "/names-resaved.xls").c_str()));
    Convert(work + "/names-resaved.xls", libreoffice::CsvFilter(), work);
    EXPECT_EQ(testfiles::ReadText(work + "/names-resaved.csv"), testfiles::ReadText(work + "/names.csv"));
}

// Books written by the spreadsheet program hold FORMAT records at the built-in currency and
// accounting indexes (5 to 8 and 41 to 44) in their own currency, and their cells use them:
// loaded and saved again, the office suite shows every cell as it showed the original.
TEST(OutsideJudge, ResavedBookKeepsItsFormatsAtBuiltInIndexes)
{
    const std::string work = Folder("judge-formats");
    struct Format {
        WORD index;
        const char16_t* text;
    };
    const Format formats[] = {
        {5, u"\"SFr\"#,##0_);(\"SFr\"#,##0)"},
        {6, u"\"SFr\"#,##0_);[Red](\"SFr\"#,##0)"},
        {7, u"\"SFr\"#,##0.00_);(\"SFr\"#,##0.00)"},
        {8, u"\"SFr\"#,##0.00_);[Red](\"SFr\"#,##0.00)"},
        {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
        {42, u"_(\"SFr\"* #,##0_);_(\"SFr\"* (#,##0);_(\"SFr\"* \"-\"_);_(@_)"},
        {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
        {44, u"_(\"SFr\"* #,##0.00_);_(\"SFr\"* (#,##0.00);_(\"SFr\"* \"-\"?\?_);_(@_)"},
    };
    const std::string original = work + "/currency.xls";
    {
        ExcelBook book;
        book.CreateNew(1);
        ExcelSheet* sheet = book.GetWorksheet(0);
        unsigned row = 0;
        for (const Format& f : formats) {
            Varnex::Workbook::Format record;
            record.index = f.index;
            record.text = std::u16string(f.text);
            book.Globals().formats.push_back(record);
            Varnex::Workbook::XF xf;
            xf.formatIndex = f.index;
            xf.protection = 0x0001;  // a locked cell's XF under the normal style
            xf.usedAttributes = 0x04;  // its own number format
            book.Globals().xfs.push_back(xf);
            const int xfIndex = static_cast<int>(book.Globals().xfs.size()) - 1;
            for (unsigned col = 0; col < 3; ++col) {
                ExcelCell* cell = sheet->Cell(row, col);
                cell->SetDouble(col == 0 ? 6.552 : col == 1 ? -1234.5 : 0.0);
                cell->xfIndex = xfIndex;
            }
            ++row;
        }
        ASSERT_TRUE(book.SaveAs(original.c_str()));
    }
    const std::string shown = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false";
    Convert(original, shown, work);
    const std::string before = testfiles::ReadText(work + "/currency.csv");
    // The office suite shows the book's own formats: the currency rows name the currency, and
    // no row shows a value as it is stored.
    std::vector<std::string> lines;
    for (size_t start = 0, end = 0; start < before.size(); start = end + 1) {
        end = before.find('\n', start);
        if (end == std::string::npos)
            end = before.size();
        lines.push_back(before.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), std::size(formats)) << before;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool currency = formats[i].index < 41 || formats[i].index == 42 || formats[i].index == 44;
        EXPECT_EQ(lines[i].find("SFr") != std::string::npos, currency) << lines[i];
    }
    EXPECT_EQ(before.find("6.552"), std::string::npos) << before;

    ExcelBook book;
    ASSERT_TRUE(book.Load(original.c_str()));
    ASSERT_TRUE(book.SaveAs((work + "/resaved.xls").c_str()));
    Convert(work + "/resaved.xls", shown, work);
    EXPECT_EQ(testfiles::ReadText(work + "/resaved.csv"), before);
    ExcelBook again;
    ASSERT_TRUE(again.Load((work + "/resaved.xls").c_str()));
    ASSERT_EQ(again.Globals().formats.size(), std::size(formats));
    for (size_t i = 0; i < std::size(formats); ++i) {
        EXPECT_EQ(again.Globals().formats[i].index, formats[i].index);
        EXPECT_EQ(again.Globals().formats[i].text.Text(), formats[i].text);
    }
}

TEST(OutsideJudge, CsvWrittenByTheOfficeSuiteReadsIntoFields)
{
    const std::string work = Folder("judge-csv");
    const std::string source = work + "/fields.fods";
    const std::string rows =
        "<table:table table:name=\"Fields\">"
        "<table:table-row>" + Text("a,b") + Text("say &quot;hi&quot;") +
        "<table:table-cell office:value-type=\"string\"><text:p>line1</text:p><text:p>line2</text:p></table:table-cell>" +
        Text("plain") + "</table:table-row>"
        "<table:table-row>" + Text("中文,逗号") + Number("42") + "</table:table-row></table:table>";
    WriteText(source, FlatDocument(rows));
    Convert(source, libreoffice::CsvFilter(), work);
    // The office suite wrote UTF-8; the program's own text is code page 936.
    const std::string utf8 = testfiles::ReadText(work + "/fields.csv");
    const std::string gbkPath = work + "/fields-gbk.csv";
    WriteText(gbkPath, codepage::Utf8ToGbk(utf8));
    CCSVFile file(gbkPath.c_str(), 0);
    CStringArray fields;
    ASSERT_TRUE(file.ReadData(fields));
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].str(), "a,b");
    EXPECT_EQ(fields[1].str(), "say \"hi\"");
    EXPECT_EQ(fields[2].str(), "line1\nline2");
    EXPECT_EQ(fields[3].str(), "plain");
    ASSERT_TRUE(file.ReadData(fields));
    ASSERT_GE(fields.size(), 2u);
    EXPECT_EQ(fields[0], Gbk("中文,逗号"));
    EXPECT_EQ(fields[1].str(), "42");
    EXPECT_FALSE(file.ReadData(fields));
}

// Stray quotes, quotes inside fields, fields over several lines and a separator at the end of
// a line: our reader splits a file into the same fields as the office suite does (its own CSV,
// written with every text quoted, is read back for the comparison).
TEST(OutsideJudge, CsvFieldsAreSplitAsTheOfficeSuiteSplitsThem)
{
    const std::string work = Folder("judge-csv-split");
    ::mkdir((work + "/in").c_str(), 0755);
    const std::string source = work + "/in/tricky.csv";
    WriteText(source, "a,\"b c,d\r\n1,2,3\r\n\"x\"\"y\"z,w\r\n\"p\nq\",r\r\nhalf\"quote,\"ok \"\"fine\"\"\"\r\n"
                      "4,\"5x\",\r\n\"last,open\r\n");
    Convert(source, libreoffice::CsvFilter(), work);
    auto read = [](const std::string& path) {
        std::vector<std::vector<std::string>> records;
        CCSVFile file(path.c_str(), 0);
        CStringArray fields;
        while (file.ReadData(fields)) {
            std::vector<std::string> record;
            for (const CString& f : fields)
                record.push_back(f.str());
            records.push_back(record);
        }
        return records;
    };
    auto ours = read(source);
    auto theirs = read(work + "/tricky.csv");
    ASSERT_EQ(ours.size(), 7u);
    EXPECT_EQ(ours[5], (std::vector<std::string>{"4", "5x"}));
    // The suite writes every row as wide as the widest: empty fields at the ends differ.
    for (auto* records : {&ours, &theirs}) {
        for (auto& record : *records) {
            while (!record.empty() && record.back().empty())
                record.pop_back();
        }
    }
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours[0], (std::vector<std::string>{"a", "\"b c", "d"}));
    EXPECT_EQ(ours[3], (std::vector<std::string>{"p\nq", "r"}));
}

// Sheet names beyond ASCII reach the office suite as they were named.
TEST(OutsideJudge, ChineseSheetNamesArriveWhole)
{
    const std::string work = Folder("judge-sheet-names");
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* data = book.AddNamedWorksheet(Gbk("数据").GetString());
    ASSERT_NE(data, nullptr);
    data->Cell(0, 0)->SetInteger(7);
    const std::string path = work + "/names.xls";
    ASSERT_TRUE(book.SaveAs(path.c_str()));
    Convert(path, "fods", work);
    const std::string flat = testfiles::ReadText(work + "/names.fods");
    EXPECT_NE(flat.find("table:name=\"数据\""), std::string::npos);
}

TEST(OutsideJudge, OurCsvReadsBackInTheOfficeSuite)
{
    const std::string work = Folder("judge-our-csv");
    const std::string path = work + "/ours.csv";
    {
        CCSVFile file(path.c_str(), 1);
        ASSERT_TRUE(file.WriteData({"a,b", "x\"y", "two\nlines", "plain"}));
        ASSERT_TRUE(file.WriteData({"1", "", "3"}));
        ASSERT_TRUE(file.WriteData({Gbk("预算"), "\x80" "5"}));
    }
    // Read by the office suite as UTF-8 (the byte-order mark is no part of the first field)
    // and written out as a workbook.
    std::string log;
    ASSERT_EQ(libreoffice::Convert(path, "xls:MS Excel 97", work, work + "/profile", log, "CSV:44,34,UTF8"), 0) << log;
    ExcelBook book;
    ASSERT_TRUE(book.Load((work + "/ours.xls").c_str()));
    ExcelSheet* s = book.GetWorksheet(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Utf8(s->Cell(0, 0)->WideText()), "a,b");
    EXPECT_EQ(Utf8(s->Cell(0, 1)->WideText()), "x\"y");
    EXPECT_EQ(Utf8(s->Cell(0, 2)->WideText()), "two\nlines");
    EXPECT_EQ(Utf8(s->Cell(0, 3)->WideText()), "plain");
    EXPECT_EQ(s->Cell(1, 2)->GetDouble(), 3.0);
    EXPECT_EQ(Utf8(s->Cell(2, 0)->WideText()), "预算");
    EXPECT_EQ(Utf8(s->Cell(2, 1)->WideText()), "€5");
}

// Formula cells of a book the office suite wrote give the values it computed last: a number,
// a text (in the STRING record behind the formula), a truth value and an error. The suite never
// writes LABEL records, so a book with text in LABEL records is put together here; the suite
// reads the same texts from it as the program does.
TEST(OutsideJudge, FormulaValuesAndLabelTextsAreWhatTheOfficeSuiteShows)
{
    const std::string work = Folder("judge-values");
    auto formula = [](const std::string& expression, const std::string& type) {
        return "<table:table-cell table:formula=\"of:=" + expression + "\" office:value-type=\"" + type +
               "\"/>";
    };
    const std::string table = "<table:table table:name=\"Values\">"
                              "<table:table-row>" + Text("项目") + Text("预算") + "</table:table-row>"
                              "<table:table-row>" + Text("房租") + Number("10") + "</table:table-row>"
                              "<table:table-row>" + Text("餐饮") + Number("5.5") + "</table:table-row>"
                              "<table:table-row>" + Text("合计") + formula("[.B2]+[.B3]", "float") +
                              formula("IF([.B4]&gt;10;&quot;超支&quot;;&quot;正常&quot;)", "string") +
                              formula("[.B4]&gt;10", "boolean") + formula("1/0", "float") +
                              formula("&quot;&quot;", "string") + "</table:table-row></table:table>";
    WriteText(work + "/values.fods", FlatDocument(table));
    Convert(work + "/values.fods", "xls:MS Excel 97", work);
    ExcelBook book;
    ASSERT_TRUE(book.Load((work + "/values.xls").c_str()));
    ExcelSheet* sheet = book.GetWorksheet(0);
    ASSERT_NE(sheet, nullptr);
    const std::pair<unsigned, const char*> shown[] = {
        {1, " 15.500000"}, {2, "超支"}, {3, "         1"}, {4, "#DIV/0!"}};
    for (auto [column, text] : shown) {
        const ExcelCell* cell = sheet->Peek(3, column);
        ASSERT_NE(cell, nullptr) << column;
        EXPECT_EQ(cell->GetType(), unsigned{ExcelCell::kFormula}) << column;
        std::string value;
        EXPECT_TRUE(cell->GetShownText(value)) << column;
        EXPECT_EQ(codepage::GbkToUtf8(value), text) << column;
    }
    std::string nothing;
    const ExcelCell* empty = sheet->Peek(3, 5);
    EXPECT_TRUE(empty == nullptr || !empty->GetShownText(nothing)) << nothing;

    using namespace handmade;
    const std::vector<Bytes> labels = {Label(0, 0, u"项目", true), Label(0, 1, u"Caf\u00E9", false),
                                       Label(1, 0, u"房租", true), Number(1, 1, 3000)};
    ASSERT_TRUE(WriteBook(work + "/labels.xls", WorkbookStream(labels, 2, 2)));
    Convert(work + "/labels.xls", libreoffice::CsvFilter(), work);
    EXPECT_EQ(testfiles::ReadText(work + "/labels.csv"), "项目,Café\n房租,3000\n");
    ExcelBook ours;
    ASSERT_TRUE(ours.Load((work + "/labels.xls").c_str()));
    EXPECT_EQ(Utf8(ours.GetWorksheet(0)->Cell(0, 0)->WideText()), "项目");
    EXPECT_EQ(Utf8(ours.GetWorksheet(0)->Cell(0, 1)->WideText()), "Café");
    EXPECT_EQ(Utf8(ours.GetWorksheet(0)->Cell(1, 0)->WideText()), "房租");
}

namespace {

// The first column of the book's first sheet as CSV lines, as the program reads it.
std::string FirstColumnAsCsv(ExcelBook& book, size_t rows)
{
    std::string csv;
    for (size_t r = 0; r < rows; ++r) {
        const ExcelCell* cell = book.GetWorksheet(0)->Peek(static_cast<unsigned>(r), 0);
        csv += (cell ? Utf8(cell->WideText()) : std::string()) + "\n";
    }
    return csv;
}

} // namespace

// A shared-string table of 1,700 strings (8- and 16-bit, long ones, with formatting runs and
// extended data) over CONTINUE records cut as a writer cuts them at the largest piece, and cut
// into small pieces anywhere the format allows, with and without a change of the characters'
// width at the cuts: the program reads every string the suite shows.
TEST(OutsideJudge, SharedStringsOverContinueRecordsShowWhatTheSuiteShows)
{
    const std::string work = Folder("judge-sst");
    const std::vector<handmade::TableString> strings = handmade::ManyDistinctStrings();
    const std::vector<handmade::Bytes> cells = handmade::SharedStringCells(strings.size());
    struct Case {
        const char* name;
        size_t piece;
        bool switchWidths;
    };
    const Case cases[] = {{"sst-largest", 8224, false}, {"sst-small", 37, false}, {"sst-switching", 23, true}};
    for (const Case& c : cases) {
        const std::string path = work + "/" + c.name + ".xls";
        const handmade::Bytes sst = handmade::SharedStringTable(strings, c.piece, c.switchWidths);
        ASSERT_TRUE(handmade::WriteBook(
            path, handmade::WorkbookStream(cells, static_cast<unsigned>(strings.size()), 1, true, sst)));
        Convert(path, libreoffice::CsvFilter(), work);
        const std::string shown = testfiles::ReadText(work + "/" + c.name + ".csv");
        ExcelBook book;
        ASSERT_TRUE(book.Load(path.c_str())) << book.GetLoadError();
        const std::string ours = FirstColumnAsCsv(book, strings.size());
        EXPECT_EQ(ours, shown) << c.name;
        EXPECT_NE(shown.find("第1697行文字\n"), std::string::npos) << c.name << ": the last strings arrive";
    }
}

// Cell records of older kinds some writers still use: RSTRING (a LABEL with formatting runs) and
// FORMULA under the code 0x0406, a text result in the STRING record behind it. (The suite
// computes formulas again as it reads them, so each formula's expression gives its last result.)
TEST(OutsideJudge, OlderCellRecordsShowWhatTheSuiteShows)
{
    using namespace handmade;
    const std::string work = Folder("judge-older-records");
    const std::vector<Bytes> cells = {
        RString(0, 0, u"富文本", true, 2),
        RString(0, 1, u"rich", false, 1),
        Formula(1, 0, NumberResult(2.5), 0x0406, NumberExpression(2.5)),
        Formula(1, 1, OtherResult(0), 0x0406, TextExpression(u"共15件")),
        StringResult(u"共15件", true),
    };
    ASSERT_TRUE(WriteBook(work + "/older.xls", WorkbookStream(cells, 2, 2)));
    Convert(work + "/older.xls", libreoffice::CsvFilter(), work);
    EXPECT_EQ(testfiles::ReadText(work + "/older.csv"), "富文本,rich\n2.5,共15件\n");
    ExcelBook ours;
    ASSERT_TRUE(ours.Load((work + "/older.xls").c_str())) << ours.GetLoadError();
    const std::pair<std::pair<unsigned, unsigned>, const char*> shown[] = {
        {{0, 0}, "富文本"}, {{0, 1}, "rich"}, {{1, 0}, "  2.500000"}, {{1, 1}, "共15件"}};
    for (const auto& [at, text] : shown) {
        std::string value;
        ASSERT_TRUE(ours.GetWorksheet(0)->Cell(at.first, at.second)->GetShownText(value)) << text;
        EXPECT_EQ(codepage::GbkToUtf8(value), text);
    }
}
