#include "spreadsheet/CCSVFile.h"

#include "platform/base/CodePage.h"
#include "tests/spreadsheet/SpreadsheetTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Strings(const CStringArray& fields)
{
    std::vector<std::string> out;
    for (const CString& f : fields)
        out.push_back(f.str());
    return out;
}

std::vector<std::vector<std::string>> ReadAllRecords(const std::string& text)
{
    const std::string path = testfiles::OutPath("read.csv");
    testfiles::WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
    CCSVFile file(path.c_str(), 0);
    std::vector<std::vector<std::string>> records;
    CStringArray fields;
    while (file.ReadData(fields))
        records.push_back(Strings(fields));
    return records;
}

} // namespace

TEST(CsvFile, WritesQuotedFieldsThatReadBack)
{
    const std::string path = testfiles::OutPath("write.csv");
    const std::vector<CStringArray> records = {
        {"a", "b,c", "x\"y"},
        {},
        {"line\nbreak", "", Gbk("中文")},
        {"cr\r\nlf", "lone\rcr"},
        {"\"", "tail,"},
    };
    {
        CCSVFile file(path.c_str(), 1);
        for (const CStringArray& r : records)
            ASSERT_TRUE(file.WriteData(r));
    }
    // UTF-8 after a byte-order mark, as spreadsheet programs expect it.
    EXPECT_EQ(testfiles::ReadText(path), "\xEF\xBB\xBF" "a,\"b,c\",\"x\"\"y\"\r\n\r\n\"line\r\nbreak\",,中文"
                                         "\r\n\"cr\r\r\nlf\",\"lone\rcr\"\r\n\"\"\"\",\"tail,\"\r\n");
    CCSVFile file(path.c_str(), 0);
    CStringArray fields{"stale", "stale", "stale", "stale", "stale"};
    // Every LF is written as CR LF, and a quoted field gives each back as the LF it was: fields
    // read back as they were written, a CR before an LF too.
    for (const CStringArray& r : records) {
        ASSERT_TRUE(file.ReadData(fields));
        EXPECT_EQ(Strings(fields), Strings(r));
    }
    EXPECT_FALSE(file.ReadData(fields));
    EXPECT_EQ(Strings(fields), Strings(records.back()));  // untouched at the end
}

// Code-page text whose first bytes are those of a UTF-8 byte-order mark keeps them: the file's
// own mark comes first and the text behind it is UTF-8, so the reader drops only the mark.
TEST(CsvFile, AFirstFieldOpeningLikeAByteOrderMarkReadsBackWhole)
{
    const std::string path = testfiles::OutPath("mark.csv");
    const std::string marked = "\xEF\xBB\xBF\xD6\xD0\xCE";  // three double-byte characters
    {
        CCSVFile file(path.c_str(), 1);
        ASSERT_TRUE(file.WriteData({CString(marked), "y"}));
        ASSERT_TRUE(file.WriteData({CString(marked)}));
    }
    const std::string utf8 = codepage::GbkToUtf8(marked);
    EXPECT_EQ(utf8.find('?'), std::string::npos);
    EXPECT_EQ(testfiles::ReadText(path), "\xEF\xBB\xBF" + utf8 + ",y\r\n" + utf8 + "\r\n");
    CCSVFile file(path.c_str(), 0);
    CStringArray fields;
    ASSERT_TRUE(file.ReadData(fields));
    EXPECT_EQ(Strings(fields), (std::vector<std::string>{marked, "y"}));
    ASSERT_TRUE(file.ReadData(fields));
    EXPECT_EQ(Strings(fields), std::vector<std::string>{marked});
}

// Every character of the code page is written as its UTF-8 form and read back as the code
// page's bytes, the euro sign (the code page's single byte 0x80) too.
TEST(CsvFile, CodePageCharactersTravelAsUtf8)
{
    const std::string path = testfiles::OutPath("chars.csv");
    const CStringArray record = {"\x80" "5", Gbk("预算"), Gbk("ü·—“”…")};
    {
        CCSVFile file(path.c_str(), 1);
        ASSERT_TRUE(file.WriteData(record));
    }
    EXPECT_EQ(testfiles::ReadText(path), "\xEF\xBB\xBF€5,预算,ü·—“”…\r\n");
    CCSVFile file(path.c_str(), 0);
    CStringArray fields;
    ASSERT_TRUE(file.ReadData(fields));
    EXPECT_EQ(Strings(fields), Strings(record));
}

TEST(CsvFile, ReadsTheLinesOfOtherWriters)
{
    struct Case {
        std::string text;
        std::vector<std::vector<std::string>> records;
    };
    const Case cases[] = {
        // A separator at the end of a line opens no field; a quoted empty field is one.
        {"a,b,\n", {{"a", "b"}}},
        {"1,2,3,\"  4  \",\r\n", {{"1", "2", "3", "  4  "}}},
        {"a,,\n", {{"a", ""}}},
        {",\n", {{""}}},
        {"a,\"\"\n", {{"a", ""}}},
        {"a,\"\",\n", {{"a", ""}}},
        {",a\n", {{"", "a"}}},
        {"a,,b\r\n", {{"a", "", "b"}}},
        // A quote that does not close its field before a separator or the line end was no
        // quote at all: the field is taken as it stands, up to the next separator.
        {"\"x\"y,z\n", {{"\"x\"y", "z"}}},
        {"a,b\"c\"d,e\n", {{"a", "b\"c\"d", "e"}}},
        // One stray opening quote never swallows the rest of the file.
        {"\"open,field\nnext,line\n", {{"\"open", "field"}, {"next", "line"}}},
        {"a,\"b c,d\r\n1,2,3\r\n\"x\"\"y\"z,w\r\n", {{"a", "\"b c", "d"}, {"1", "2", "3"}, {"\"x\"\"y\"z", "w"}}},
        // Quoted fields keep their line breaks, a CR LF as one LF.
        {"\"two\r\nlines\",b\r\nnext\r\n", {{"two\nlines", "b"}, {"next"}}},
        {"\"lf\nonly\",\"q\"\"\r\n\"\r\n", {{"lf\nonly", "q\"\n"}}},
        {"\"a\r\n\r\nb\"\r\n", {{"a\n\nb"}}},
        {"\n\nlast", {{}, {}, {"last"}}},
        // A UTF-8 byte-order mark is no part of the first field; elsewhere it is text.
        {"\xEF\xBB\xBFname,age\r\n", {{"name", "age"}}},
        {"\xEF\xBB\xBF", {}},
        {"\xC4\xE3,\xEF\xBB\xBF\n", {{"\xC4\xE3", "\xEF\xBB\xBF"}}},
        // UTF-8 without a mark, as spreadsheet programs here write it, reads as code-page
        // text; a file that is not well-formed UTF-8 is code-page text already.
        {"项目,\"含,逗号\"\n", {{Gbk("项目").str(), Gbk("含,逗号").str()}}},
        {"caf\xE9,cr\xE8me\n", {{"caf\xE9", "cr\xE8me"}}},
        // Lone CRs end lines as LF and CR LF do.
        {"a,b\rc,d\re", {{"a", "b"}, {"c", "d"}, {"e"}}},
        {"a\r\rb\r\n", {{"a"}, {}, {"b"}}},
        {"\"two\rlines\",x\ry\r", {{"two\rlines", "x"}, {"y"}}},
        // Spaces before an opening quote are padding; a tab is not, nor is a quote that
        // does not close its field.
        {" \"a\",b\n", {{"a", "b"}}},
        {"x,  \"c,d\"\n", {{"x", "c,d"}}},
        {"\t\"t\",u\n", {{"\t\"t\"", "u"}}},
        {" \"open,q\n", {{" \"open", "q"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAllRecords(c.text), c.records) << c.text;
}

TEST(CsvFile, MissingFileRaises)
{
    EXPECT_THROW(CCSVFile(testfiles::OutPath("nope/missing.csv").c_str(), 0), CCSVFileException);
    EXPECT_THROW(CCSVFile(nullptr, 0), std::invalid_argument);
}
