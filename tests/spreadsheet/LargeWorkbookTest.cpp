// A workbook beyond 7 MB, whose allocation table needs sectors listed outside the header,
// read back by the office suite (it builds and converts about 10 MB, in a few seconds).
#include "spreadsheet/ExcelBook.h"

#include "tests/spreadsheet/LibreOffice.h"
#include "tests/spreadsheet/SpreadsheetTestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>

TEST(OutsideJudge, WorkbookBeyondSevenMegabytes)
{
    const std::string work = testfiles::OutPath("judge-large");
    ::mkdir(work.c_str(), 0755);
    const std::string path = work + "/large.xls";
    // Each of the 65,536 rows holds text in its even columns and a number in its odd ones. That
    // many rows is the most a sheet of this format holds, and the cells are enough to pass 7 MB.
    constexpr unsigned kRows = 65536;
    constexpr unsigned kColumns = 10;
    {
        ExcelBook book;
        book.CreateNew(1);
        ExcelSheet* s = book.GetWorksheet(0);
        for (unsigned r = 0; r < kRows; ++r) {
            for (unsigned c = 0; c < kColumns; ++c) {
                if (c % 2 == 0)
                    s->Cell(r, c)->SetString(
                        std::string("t").append(std::to_string((r * kColumns + c) % 9973)).c_str());
                else
                    s->Cell(r, c)->SetDouble(r + c / 8.0);
            }
        }
        ASSERT_TRUE(book.SaveAs(path.c_str()));
    }
    {
        CompoundDocument doc;
        ASSERT_TRUE(doc.OpenA(path.c_str(), BlockFile::kRead));
        // A header lists at most 109 allocation-table sectors. More than 109 therefore needs at
        // least one sector of the extra list, which is checked next.
        EXPECT_GT(doc.Header().fatSectors, 109u);
        EXPECT_GE(doc.Header().difatSectors, 1u);
    }
    std::string log;
    ASSERT_EQ(libreoffice::Convert(path, libreoffice::CsvFilter(), work, work + "/profile", log), 0) << log;
    // The converter names its output after the input, so large.xls becomes large.csv in the same
    // folder.
    std::istringstream csv(testfiles::ReadText(work + "/large.csv"));
    std::string line;
    unsigned lines = 0;
    std::string last;
    while (std::getline(csv, line)) {
        ++lines;
        last = line;
    }
    EXPECT_EQ(lines, kRows);
    // Only the last row is compared in full. For r = 65535, column 0 gives t7105 (655350 % 9973),
    // and column 1 gives 65535.125 under %.10g.
    const unsigned r = kRows - 1;
    std::string expected;
    for (unsigned c = 0; c < kColumns; ++c) {
        if (c > 0)
            expected += ",";
        if (c % 2 == 0) {
            expected.append("t").append(std::to_string((r * kColumns + c) % 9973));
        } else {
            char number[32];
            std::snprintf(number, sizeof number, "%.10g", r + c / 8.0);
            expected += number;
        }
    }
    EXPECT_EQ(last, expected);
}
