/*
 * Tests a workbook of cells kept as `ExcelBook`, `ExcelSheet` and `ExcelCell`, and its conversion
 * to and from the record objects of `Varnex::Worksheet`. Cells are set through `Cell()`.
 * `StoreCells` turns them into record objects: a cell table of 32-row blocks, shared strings and
 * merged ranges. `SaveAs` writes these records as the compound document's "Workbook" stream.
 * Reading goes through `ParseWorkbookStream` and then `BuildSheets`, or through `Load` and the
 * path constructor. The tests compare record codes, offsets and saved bytes with what the record
 * objects give, and check that damaged or foreign files load or fail without hanging.
 */
#include "spreadsheet/ExcelBook.h"
#include "spreadsheet/NumberFormatTable.h"

#include "platform/base/CodePage.h"
#include "tests/spreadsheet/HandMadeBook.h"
#include "tests/spreadsheet/SpreadsheetTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

using Varnex::Worksheet;
using CellBlock = Worksheet::CellTable::RowBlock::CellBlock;

namespace {

std::string Utf8(const std::u16string& text)
{
    // Gives UTF-8 so texts can be compared with the UTF-8 literals of this source.
    return codepage::FromUtf16(text, CP_UTF8);
}

// The record codes of a sheet's first row block, in order.
std::vector<int> CellCodes(Worksheet& worksheet, size_t block = 0)
{
    std::vector<int> codes;
    // `at` throws when the sheet has fewer row blocks than `block` + 1.
    for (CellBlock& cell : worksheet.cellTable.blocks.at(block).cells)
        codes.push_back(cell.type);
    return codes;
}

std::vector<BYTE> StreamOf(const std::string& path)
{
    CompoundDocument doc;
    // `EXPECT` rather than `ASSERT` because the helper returns a value; on failure the stream
    // comes back empty, and later comparisons fail.
    EXPECT_TRUE(doc.OpenA(path.c_str(), BlockFile::kRead));
    std::vector<BYTE> stream;
    EXPECT_EQ(doc.ReadStreamA("Workbook", stream), 1);
    return stream;
}

WORD Code(const std::vector<BYTE>& stream, size_t at)
{
    // Past the end of the stream the code reads as 0, so a wrong offset fails the comparison
    // instead of reading outside the buffer.
    return at + 2 <= stream.size() ? Varnex::ReadU16(stream.data() + at) : 0;
}

} // namespace

TEST(ExcelSheetCells, LimitsAndGrowth)
{
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* sheet = book.GetWorksheet(0);
    ASSERT_NE(sheet, nullptr);
    // Asking for a cell creates it, and the counts grow to its row and column + 1: row 2 and
    // column 4 give 3 × 5. Asking for (0, 0) afterwards does not shrink them.
    EXPECT_NE(sheet->Cell(2, 4), nullptr);
    EXPECT_EQ(sheet->GetRowCount(), 3u);
    EXPECT_EQ(sheet->GetColumnCount(), 5u);
    sheet->Cell(0, 0);
    EXPECT_EQ(sheet->GetRowCount(), 3u);
    EXPECT_EQ(sheet->GetColumnCount(), 5u);
    struct Case {
        unsigned row;
        unsigned column;
        bool exists;
    };
    // Rows run 0 to 65535 and columns 0 to 255. A cell beyond either limit is null, while the cell
    // at both limits exists and grows the counts to the maximum.
    const Case cases[] = {{65536, 0, false}, {0, 256, false}, {65536, 256, false}, {65535, 255, true}};
    for (const Case& c : cases)
        EXPECT_EQ(sheet->Cell(c.row, c.column) != nullptr, c.exists) << c.row << "," << c.column;
    EXPECT_EQ(sheet->GetRowCount(), 65536u);
    EXPECT_EQ(sheet->GetColumnCount(), 256u);
    EXPECT_EQ(book.GetWorksheet(1), nullptr);
}

TEST(ExcelSheetCells, CellsKeepTheirValuesWhileRowsGrowInAnyOrder)
{
    // Rows grow as later columns are asked for and move their cells when they do; texts long
    // enough to live outside the cell and formats must move with them.
    enum class Order { kRowByRow, kColumnByColumn, kLastColumnFirst, kEveryOtherColumnThenTheRest };
    constexpr unsigned kRows = 40;
    constexpr unsigned kColumns = 256;
    auto expected = [](unsigned r, unsigned c) {
        return u"cell text long enough " + std::u16string(1, static_cast<char16_t>(u'A' + (r + c) % 26));
    };
    for (Order order : {Order::kRowByRow, Order::kColumnByColumn, Order::kLastColumnFirst,
                        Order::kEveryOtherColumnThenTheRest}) {
        SCOPED_TRACE(static_cast<int>(order));
        ExcelBook book;
        book.CreateNew(1);
        ExcelSheet& sheet = *book.GetWorksheet(0);
        auto set = [&](unsigned r, unsigned c) {
            ExcelCell* cell = sheet.Cell(r, c);
            ASSERT_NE(cell, nullptr);
            if (c % 2 == 0)
                cell->SetWideString(expected(r, c));
            else
                cell->SetDouble(r * 1000.0 + c);
            // The format index is set to the column so the check can show it moved with the cell.
            cell->xfIndex = static_cast<int32_t>(c);
        };
        std::vector<std::pair<unsigned, unsigned>> visits;
        for (unsigned a = 0; a < kColumns; ++a)
            for (unsigned r = 0; r < kRows; ++r)
                visits.emplace_back(r, a);  // column by column
        // `sort` on (row, column) pairs gives row-major order. `reverse` starts at column 255, so
        // each row reaches full width on its first cell. `stable_partition` fills the odd columns
        // first, leaving gaps that are filled later.
        switch (order) {
        case Order::kRowByRow:
            std::sort(visits.begin(), visits.end());
            break;
        case Order::kColumnByColumn:
            break;
        case Order::kLastColumnFirst:
            std::reverse(visits.begin(), visits.end());
            break;
        case Order::kEveryOtherColumnThenTheRest:
            std::stable_partition(visits.begin(), visits.end(), [](const auto& v) { return v.second % 2 == 1; });
            break;
        }
        for (const auto& [r, c] : visits)
            set(r, c);
        ASSERT_EQ(sheet.GetColumnCount(), kColumns);
        for (unsigned r = 0; r < kRows; ++r) {
            for (unsigned c = 0; c < kColumns; ++c) {
                // `Peek` rather than `Cell`, so the check reads cells without creating any.
                const ExcelCell* cell = sheet.Peek(r, c);
                ASSERT_NE(cell, nullptr) << r << "," << c;
                EXPECT_EQ(cell->xfIndex, static_cast<int32_t>(c));
                if (c % 2 == 0)
                    ASSERT_EQ(cell->WideText(), expected(r, c)) << r << "," << c;
                else
                    ASSERT_EQ(cell->GetDouble(), r * 1000.0 + c) << r << "," << c;
            }
        }
    }
}

TEST(ExcelSheetCells, GettersConvertByType)
{
    ExcelCell cell;
    // An empty string leaves the cell undefined (type 0), not an empty text.
    cell.SetString("");
    EXPECT_EQ(cell.GetType(), 0u);
    cell.SetString(Gbk("表格").GetString());
    EXPECT_EQ(cell.GetType(), 4u);
    EXPECT_EQ(std::u16string(cell.GetWideString()), u"表格");
    // Code-page text is stored as wide text (type 4); the narrow getter gives null for it, and the
    // length counts 2 characters, not 4 bytes.
    EXPECT_EQ(cell.GetString(), nullptr);
    EXPECT_EQ(cell.GetInteger(), 0);
    EXPECT_EQ(cell.GetDouble(), 0.0);
    EXPECT_EQ(cell.GetTextLength(), 2);
    struct Case {
        double value;
        int32_t integer;
    };
    // Doubles convert toward zero and saturate at the 32-bit limits: 2.9 gives 2, -2.9 gives -2,
    // and ±1e300 give 2147483647 and -2147483648.
    const Case cases[] = {{2.9, 2}, {-2.9, -2}, {1e300, 2147483647}, {-1e300, -2147483647 - 1}};
    for (const Case& c : cases) {
        cell.SetDouble(c.value);
        EXPECT_EQ(cell.GetInteger(), c.integer) << c.value;
        EXPECT_EQ(cell.GetWideString(), nullptr);
    }
    cell.SetInteger(7);
    EXPECT_EQ(cell.GetDouble(), 7.0);
    EXPECT_EQ(cell.GetTextLength(), 2);  // the old wide text is still there
    cell.Clear();
    EXPECT_EQ(cell.GetTextLength(), -1);
    CellBlock::Formula formula;
    // 0xFF in the last two result bytes marks a result that is not a number, so `GetInteger` gives
    // 0. When the eight bytes are those of the double 12.75, it gives 12.
    formula.result = {0x01, 0, 0, 0, 0, 0, 0xFF, 0xFF};  // a string result
    cell.SetFormula(formula);
    EXPECT_EQ(cell.GetType(), 5u);
    EXPECT_EQ(cell.GetInteger(), 0);
    const double value = 12.75;
    std::memcpy(formula.result.data(), &value, 8);
    cell.SetFormula(formula);
    EXPECT_EQ(cell.GetInteger(), 12);
    EXPECT_EQ(cell.GetDouble(), 12.75);
}

TEST(ExcelBookSheets, NamesAndSelection)
{
    ExcelBook book;
    book.CreateNew(3);
    ASSERT_EQ(book.GetSheetCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(book.Globals().boundSheets[i].name.narrow, "Sheet" + std::to_string(i + 1));
        // Only the first sheet has bit 0x0200 set in its window options.
        EXPECT_EQ((book.Worksheets()[i].window2.options & 0x0200) != 0, i == 0) << i;
    }
    // A new book starts with one font, 21 XF records and 6 styles.
    EXPECT_EQ(book.Globals().fonts.size(), 1u);
    EXPECT_EQ(book.Globals().xfs.size(), 21u);
    EXPECT_EQ(book.Globals().styles.size(), 6u);

    ExcelBook two;
    two.CreateNew(0);
    // A book asked for no sheets still gets one.
    EXPECT_EQ(two.GetSheetCount(), 1u);
    ASSERT_NE(two.AddNamedWorksheet("Sheet3"), nullptr);
    // A second sheet of the same name is refused with null.
    EXPECT_EQ(two.AddNamedWorksheet("Sheet3"), nullptr);
    two.AddWorksheet();
    // The automatic name comes out as "Sheet4", not the taken "Sheet3".
    EXPECT_EQ(two.Globals().boundSheets.back().name.narrow, "Sheet4");
    ExcelSheet* inserted = two.AddNamedWorksheet("First", 0);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(two.GetWorksheet(0), inserted);
    // Inserting at position 0 renumbers the later sheets, so the fourth sheet reports index 3.
    EXPECT_EQ(two.GetWorksheet(3)->GetIndex(), 3u);
    EXPECT_EQ(two.Globals().boundSheets[0].name.narrow, "First");
}

TEST(StreamAssembly, RecordsChosenForCells)
{
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* s = book.GetWorksheet(0);
    struct Row {
        std::vector<double> values;
        std::vector<bool> integer;
        std::vector<int> codes;
    };
    // 0x00BD is a run of RK values (the MulRK read back below), 0x027E a single RK and 0x0203 a
    // number record. A row of integers is one run, and a row mixing integers and a double gives
    // three single RKs. In a row of doubles, 1.25 and 3.5 form a run and 0.001 gets its own
    // record. 536870911 (2^29 - 1) and -536870912 (-2^29) stay RKs, while 536870912 (2^29) does
    // not.
    const std::vector<Row> rows = {
        {{1, 2, 3}, {true, true, true}, {0x00BD}},
        {{1, 2.5, 3}, {true, false, true}, {0x027E, 0x027E, 0x027E}},
        {{1.25, 3.5, 0.001}, {false, false, false}, {0x00BD, 0x0203}},
        {{536870911, 536870912, -536870912}, {true, true, true}, {0x027E, 0x0203, 0x027E}},
    };
    for (unsigned r = 0; r < rows.size(); ++r) {
        for (unsigned c = 0; c < rows[r].values.size(); ++c) {
            if (rows[r].integer[c])
                s->Cell(r, c)->SetInteger(static_cast<int32_t>(rows[r].values[c]));
            else
                s->Cell(r, c)->SetDouble(rows[r].values[c]);
        }
    }
    // The record objects exist only after `StoreCells`; before it the worksheet's cell table holds
    // nothing to check.
    book.StoreCells();
    Worksheet& ws = book.Worksheets()[0];
    std::vector<int> expected;
    for (const Row& row : rows)
        expected.insert(expected.end(), row.codes.begin(), row.codes.end());
    EXPECT_EQ(CellCodes(ws), expected);
    auto* mulRK = ws.cellTable.blocks[0].cells[0].Get<CellBlock::MulRK>();
    ASSERT_NE(mulRK, nullptr);
    EXPECT_EQ(mulRK->firstColumn, 0);
    EXPECT_EQ(mulRK->lastColumn, 2);
}

TEST(StreamAssembly, SharedStringsMergesAndBlocks)
{
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* s = book.GetWorksheet(0);
    s->Cell(0, 0)->SetString("same");
    s->Cell(0, 1)->SetString("same");
    s->Cell(4, 1)->mergeRows = 2;
    s->Cell(4, 1)->mergeColumns = 3;
    book.StoreCells();
    // Two cells of the same text give 2 uses of 1 unique string.
    EXPECT_EQ(book.Globals().sst.total, 2u);
    EXPECT_EQ(book.Globals().sst.unique, 1u);
    Worksheet& ws = book.Worksheets()[0];
    ASSERT_EQ(ws.mergedCells.ranges.size(), 1u);
    const auto& range = ws.mergedCells.ranges[0];
    // A merge of 2 rows and 3 columns at (4, 1) covers rows 4 to 5 and columns 1 to 3: last =
    // first + count - 1.
    EXPECT_EQ(std::vector<int>({range.firstRow, range.lastRow, range.firstColumn, range.lastColumn}),
              std::vector<int>({4, 5, 1, 3}));

    struct Case {
        unsigned rows;
        unsigned columns;
        size_t blocks;
        size_t rowsInFirst;
        size_t cellsInFirst;
    };
    // Rows go 32 to a block: 30 rows of 15 cells fit one block of 450 cells, 33 rows need 2 blocks
    // with 32 in the first, and an empty sheet has no blocks. The index keeps one position per
    // block.
    const Case cases[] = {{30, 15, 1, 30, 450}, {33, 1, 2, 32, 32}, {0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        ExcelBook sized;
        sized.CreateNew(1);
        ExcelSheet* sheet = sized.GetWorksheet(0);
        for (unsigned r = 0; r < c.rows; ++r)
            for (unsigned k = 0; k < c.columns; ++k)
                sheet->Cell(r, k)->SetString(std::string("r").append(std::to_string(r)).c_str());
        sized.StoreCells();
        Worksheet& w = sized.Worksheets()[0];
        ASSERT_EQ(w.cellTable.blocks.size(), c.blocks) << c.rows;
        EXPECT_EQ(w.index.positions.size(), c.blocks);
        EXPECT_EQ(w.index.lastRowPlus1, c.rows);
        EXPECT_EQ(w.dimensions.lastRowPlus1, c.rows);
        EXPECT_EQ(w.dimensions.lastColumnPlus1, c.columns);
        if (c.blocks > 0) {
            EXPECT_EQ(w.cellTable.blocks[0].rows.size(), c.rowsInFirst);
            EXPECT_EQ(w.cellTable.blocks[0].cells.size(), c.cellsInFirst);
        }
    }
}

TEST(StreamAssembly, OffsetsPointWhereTheyShould)
{
    const std::string path = testfiles::OutPath("offsets.xls");
    ExcelBook book;
    book.CreateNew(2);
    for (unsigned sheet = 0; sheet < 2; ++sheet) {
        ExcelSheet* s = book.GetWorksheet(sheet);
        for (unsigned r = 0; r < 70; ++r) {
            s->Cell(r, 0)->SetString(("text " + std::to_string(r % 7)).c_str());
            s->Cell(r, 1)->SetInteger(static_cast<int32_t>(r));
            s->Cell(r, 2)->SetInteger(static_cast<int32_t>(r) + 1);
            s->Cell(r, 3)->SetDouble(r + 0.5);
            s->Cell(r, 4)->SetDouble(r / 3.0);
        }
        s->Cell(10, 0)->mergeColumns = 2;
    }
    ASSERT_TRUE(book.SaveAs(path.c_str()));
    const std::vector<BYTE> stream = StreamOf(path);
    for (unsigned i = 0; i < 2; ++i) {
        const DWORD bof = book.Globals().boundSheets[i].position;
        // Each sheet's recorded position must land on a BOF whose type field, at +6, is 0x0010,
        // the worksheet type the hand-made streams below also use.
        ASSERT_EQ(Code(stream, bof), 0x0809);
        EXPECT_EQ(Varnex::ReadU16(stream.data() + bof + 6), 0x0010);
        Worksheet& ws = book.Worksheets()[i];
        // 70 rows give 3 blocks: 32 + 32 + 6.
        ASSERT_EQ(ws.index.positions.size(), 3u);
        for (size_t b = 0; b < ws.index.positions.size(); ++b) {
            const DWORD dbcell = ws.index.positions[b];
            ASSERT_EQ(Code(stream, dbcell), 0x00D7) << b;
            DWORD back = 0;
            std::memcpy(&back, stream.data() + dbcell + 4, 4);
            // The DBCELL's first field is its distance back to the block's first ROW record.
            const size_t firstRow = dbcell - back;
            EXPECT_EQ(Code(stream, firstRow), 0x0208) << b;
            // Each row offset leads to the first cell record of that row.
            size_t cell = firstRow + 20;
            const size_t rowsInBlock = ws.cellTable.blocks[b].rows.size();
            for (size_t r = 0; r < rowsInBlock; ++r) {
                const WORD offset = Varnex::ReadU16(stream.data() + dbcell + 8 + 2 * r);
                cell += offset;
                const WORD code = Code(stream, cell);
                EXPECT_TRUE(code == 0x00FD || code == 0x00BD) << "block " << b << " row " << r;
                // The cell's row field must be the block's first row plus `r`; block 1, row 0 is
                // row 32.
                EXPECT_EQ(Varnex::ReadU16(stream.data() + cell + 4), b * 32 + r);
            }
        }
    }
}

// Saving writes the common cell records straight as bytes. The record objects of the same
// cells, sized and written one by one, give the saved stream byte for byte: runs of RK numbers,
// single RK values, numbers, shared and cut texts, errors, styled blanks, kept formulas and
// formulas written as their values, over gaps, several row blocks and two sheets.
TEST(StreamAssembly, SavedStreamMatchesTheRecordsOfTheSameCells)
{
    const std::string path = testfiles::OutPath("bytes-and-records.xls");
    ExcelBook book;
    book.CreateNew(2);
    ExcelSheet* s = book.GetWorksheet(0);
    for (unsigned c = 0; c < 6; ++c) {
        s->Cell(0, c)->SetInteger(static_cast<int32_t>(c * 3) - 4);
        s->Cell(0, c)->xfIndex = 15 + static_cast<int32_t>(c % 2);
    }
    s->Cell(1, 0)->SetDouble(1.25);
    s->Cell(1, 1)->SetDouble(2.5);
    s->Cell(1, 3)->SetDouble(0.001);
    s->Cell(1, 4)->SetDouble(-1e300);
    s->Cell(1, 5)->SetInteger(536870912);
    s->Cell(2, 0)->SetString("same");
    s->Cell(2, 1)->SetString("same");
    s->Cell(2, 2)->SetString(Gbk("中文").GetString());
    // 40000 characters are more than one text in the file format may hold, so the saved text is
    // shortened.
    s->Cell(2, 3)->SetWideString(std::u16string(40000, u'x'));  // cut to the format's longest text
    s->Cell(3, 1)->SetError(0x07);
    s->Cell(3, 2)->xfIndex = 17;  // a styled blank
    s->Cell(3, 9)->SetInteger(1);
    CellBlock::Formula kept;  // =5, a constant
    kept.tokens = {3, 0, 0x1E, 5, 0};
    const double five = 5;
    std::memcpy(kept.result.data(), &five, 8);
    s->Cell(4, 0)->SetFormula(kept);
    CellBlock::Formula named = kept;  // refers to a defined name, which a saved book lacks
    named.tokens = {5, 0, 0x23, 1, 0, 0, 0};
    s->Cell(4, 1)->SetFormula(named);  // written as its number
    named.result = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};  // a text, in the STRING record behind
    named.string.bytes = {3, 0, 0, 'a', 'b', 'c'};
    s->Cell(4, 2)->SetFormula(named);
    named.result = {2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF};  // an error
    s->Cell(4, 3)->SetFormula(named);
    s->Cell(5, 1)->mergeColumns = 2;
    for (unsigned r = 40; r < 140; r += 3)
        s->Cell(r, r % 7)->SetString(("row " + std::to_string(r % 11)).c_str());
    book.GetWorksheet(1)->Cell(0, 0)->SetString("second");
    ASSERT_TRUE(book.SaveAs(path.c_str()));
    const std::vector<BYTE> saved = StreamOf(path);

    // The record objects are rebuilt in the order `SaveAs` needs: cells, then sheet positions,
    // then the row-block index. The sheet positions and DBCELL offsets written into the records
    // depend on the earlier steps.
    book.StoreCells();
    book.UpdateSheetPositions();
    book.UpdateCellIndex();
    size_t size = book.Globals().RecordSize();
    for (Worksheet& worksheet : book.Worksheets())
        size += worksheet.RecordSize();
    std::vector<BYTE> records(size);
    size_t at = book.Globals().Write(records.data());
    for (Worksheet& worksheet : book.Worksheets())
        at += worksheet.Write(records.data() + at);
    ASSERT_EQ(at, records.size());
    ASSERT_EQ(saved.size(), records.size());
    const auto differ = std::mismatch(saved.begin(), saved.end(), records.begin());
    EXPECT_TRUE(differ.first == saved.end()) << "first difference at byte " << (differ.first - saved.begin());
    // The codes follow the first row block, rows 0 to 31. Row 0's six integers form one run
    // despite alternating formats. In row 1, 1.25 and 2.5 form a run and three number records
    // follow. Row 2 has four shared-string texts. Row 3 has an error, the styled blank and a lone
    // RK. Row 4 has the kept formula, then the named formulas as a number, a text and an error.
    // Rows from 40 on lie in later blocks.
    EXPECT_EQ(CellCodes(book.Worksheets()[0]),
              (std::vector<int>{0x00BD, 0x00BD, 0x0203, 0x0203, 0x0203, 0x00FD, 0x00FD, 0x00FD, 0x00FD, 0x0205,
                                0x0201, 0x027E, 0x0006, 0x0203, 0x00FD, 0x0205}));
}

TEST(StreamAssembly, ReadingHandMadeStreams)
{
    // Builds a record: 2-byte code and 2-byte body length, both little-endian, then the body.
    auto record = [](WORD code, std::vector<BYTE> body) {
        std::vector<BYTE> bytes(4 + body.size());
        bytes[0] = static_cast<BYTE>(code);
        bytes[1] = static_cast<BYTE>(code >> 8);
        bytes[2] = static_cast<BYTE>(body.size());
        bytes[3] = static_cast<BYTE>(body.size() >> 8);
        std::copy(body.begin(), body.end(), bytes.begin() + 4);
        return bytes;
    };
    // The BOF type word sits at body offset 2; the stream below uses 0x05 for the globals, 0x10
    // for a worksheet and 0x20 for a chart.
    auto bof = [&](WORD type) { return record(0x0809, {0, 6, static_cast<BYTE>(type), static_cast<BYTE>(type >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); };
    const std::vector<BYTE> eof = record(0x000A, {});
    auto join = [](std::initializer_list<std::vector<BYTE>> parts) {
        std::vector<BYTE> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // DIMENSIONS of 2 x 2, but an RK at column 5.
    const std::vector<BYTE> dims = record(0x0200, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0});
    const std::vector<BYTE> row = record(0x0208, std::vector<BYTE>(16, 0));
    const std::vector<BYTE> rk = record(0x027E, {1, 0, 5, 0, 0, 0, 0x66, 0, 0, 0});
    const std::vector<BYTE> dbcell = record(0x00D7, {0, 0, 0, 0});
    const std::vector<BYTE> sheet = join({bof(0x10), dims, row, rk, dbcell, eof});
    const std::vector<BYTE> globals = join({bof(0x05), eof});
    {
        ExcelBook book;
        const std::vector<BYTE> stream = join({globals, sheet});
        // The whole stream is consumed, so the return value equals the stream's length.
        EXPECT_EQ(book.ParseWorkbookStream(stream.data(), stream.size()), stream.size());
        book.BuildSheets();
        ASSERT_EQ(book.GetSheetCount(), 1u);
        EXPECT_EQ(book.GetWorksheet(0)->GetColumnCount(), 6u);
        EXPECT_EQ(book.GetWorksheet(0)->GetRowCount(), 2u);
        // The RK value 0x66 has its integer flag (bit 1) set and its hundredths flag (bit 0)
        // clear, so it reads as 0x66 >> 2 = 25. The cell at column 5 widens the sheet to 6 columns
        // despite the declared 2.
        EXPECT_EQ(book.GetWorksheet(0)->Cell(1, 5)->GetInteger(), 25);
    }
    {
        ExcelBook book;  // a chart substream between two worksheets ends the reading
        const std::vector<BYTE> stream = join({globals, sheet, bof(0x20), eof, sheet});
        book.ParseWorkbookStream(stream.data(), stream.size());
        EXPECT_EQ(book.Worksheets().size(), 1u);
    }
    {
        ExcelBook book;  // not a BOF first: nothing
        const std::vector<BYTE> stream = join({eof, globals, sheet});
        EXPECT_EQ(book.ParseWorkbookStream(stream.data(), stream.size()), 0u);
        EXPECT_TRUE(book.Worksheets().empty());
    }
    {
        ExcelBook book;  // a stream that ends inside a sheet is malformed
        const std::vector<BYTE> stream = join({globals, bof(0x10), dims, row, rk});
        EXPECT_THROW(book.ParseWorkbookStream(stream.data(), stream.size()), Varnex::FormatError);
    }
    {
        // The stream has no shared-string table, so index 9 cannot be found.
        ExcelBook book;  // a LABELSST whose index is not in the table leaves the cell undefined
        const std::vector<BYTE> label = record(0x00FD, {0, 0, 0, 0, 0, 0, 9, 0, 0, 0});
        const std::vector<BYTE> stream = join({globals, bof(0x10), row, label, dbcell, eof});
        book.ParseWorkbookStream(stream.data(), stream.size());
        book.BuildSheets();
        EXPECT_EQ(book.GetWorksheet(0)->Cell(0, 0)->GetType(), 0u);
    }
}

// Text held in LABEL records becomes text cells, in 8-bit and 16-bit characters, whether the
// record is read straight from the stream (before a formula in its row block), after a formula
// (once the block's records wait as objects) or outside any row block. A formula cell keeps its
// formula and gives its last result: a number, a text from the STRING record behind it, a truth
// value, an error, or nothing for an empty text.
TEST(StreamAssembly, LabelRecordsAndFormulaResultsGiveTheirCells)
{
    using namespace handmade;
    const std::vector<Bytes> cells = {
        Label(0, 0, u"caf\u00E9", false),
        Label(0, 1, u"中文标签", true),
        Label(0, 2, u"", false),
        Number(0, 3, 2.5),
        Formula(1, 0, NumberResult(15.5)),
        Join({Formula(1, 1, OtherResult(0)), StringResult(u"big", false)}),
        Join({Formula(1, 2, OtherResult(0)), StringResult(u"大", true)}),
        Formula(1, 3, OtherResult(1, 1)),
        Formula(1, 4, OtherResult(1, 0)),
        Formula(1, 5, OtherResult(2, 0x07)),
        Formula(1, 6, OtherResult(2, 0x2A)),
        Formula(1, 7, OtherResult(3)),
        Label(2, 0, u"after a formula", false),
        Label(2, 1, u"后", true),
    };
    struct Expected {
        unsigned row, column, type;
        const char* shown;  // UTF-8; null: nothing to show
    };
    const Expected expected[] = {
        {0, 0, ExcelCell::kWideText, "café"},
        {0, 1, ExcelCell::kWideText, "中文标签"},
        {0, 2, ExcelCell::kUndefined, nullptr},
        {0, 3, ExcelCell::kDouble, "  2.500000"},
        {1, 0, ExcelCell::kFormula, " 15.500000"},
        {1, 1, ExcelCell::kFormula, "big"},
        {1, 2, ExcelCell::kFormula, "大"},
        {1, 3, ExcelCell::kFormula, "         1"},
        {1, 4, ExcelCell::kFormula, "         0"},
        {1, 5, ExcelCell::kFormula, "#DIV/0!"},
        {1, 6, ExcelCell::kFormula, "#N/A"},
        {1, 7, ExcelCell::kFormula, nullptr},
        {2, 0, ExcelCell::kWideText, "after a formula"},
        {2, 1, ExcelCell::kWideText, "后"},
    };
    for (bool rowBlock : {true, false}) {
        SCOPED_TRACE(rowBlock ? "in a row block" : "outside row blocks");
        // The same cells are read once inside a row block and once as loose records, so both
        // reading paths are checked.
        const Bytes stream = WorkbookStream(cells, 3, 8, rowBlock);
        ExcelBook book;
        ASSERT_EQ(book.ParseWorkbookStream(stream.data(), stream.size()), stream.size());
        book.BuildSheets();
        ExcelSheet* sheet = book.GetWorksheet(0);
        ASSERT_NE(sheet, nullptr);
        for (const Expected& e : expected) {
            SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
            const ExcelCell* cell = sheet->Peek(e.row, e.column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetType(), e.type);
            std::string shown;
            // `GetShownText` returns false when there is nothing to show: an empty label or an
            // empty text result.
            EXPECT_EQ(cell->GetShownText(shown), e.shown != nullptr);
            if (e.shown) {
                // Numbers are shown ten characters wide with six decimals, so 2.5 reads "
                // 2.500000" and a truth value reads "         1".
                EXPECT_EQ(codepage::GbkToUtf8(shown), e.shown);
            }
        }
        // The formula's cached values as cells of their own.
        EXPECT_EQ(sheet->Peek(1, 0)->CachedValue().GetDouble(), 15.5);
        EXPECT_EQ(Utf8(sheet->Peek(1, 1)->CachedText()), "big");
        EXPECT_EQ(sheet->Peek(1, 3)->CachedValue().GetType(), unsigned{ExcelCell::kInteger});
        EXPECT_EQ(sheet->Peek(1, 5)->CachedValue().GetErrorCode(), 0x07);
        EXPECT_EQ(sheet->Peek(1, 7)->CachedValue().GetType(), unsigned{ExcelCell::kUndefined});
        EXPECT_EQ(Utf8(sheet->Peek(0, 1)->CachedValue().WideText()), "中文标签") << "a plain cell is its own value";

        // Saved and loaded again, the texts are shared strings and the formulas formulas.
        const std::string path = testfiles::OutPath(rowBlock ? "labels-block.xls" : "labels-loose.xls");
        ASSERT_TRUE(book.SaveAs(path.c_str()));
        // The book's compound document is closed before a second book loads the same path.
        book.Storage().Close();
        ExcelBook again;
        ASSERT_TRUE(again.Load(path.c_str()));
        EXPECT_EQ(Utf8(again.GetWorksheet(0)->Cell(0, 1)->WideText()), "中文标签");
        EXPECT_EQ(Utf8(again.GetWorksheet(0)->Cell(2, 0)->WideText()), "after a formula");
        EXPECT_EQ(again.GetWorksheet(0)->Cell(1, 0)->GetDouble(), 15.5);
    }
}

TEST(ExcelBookFiles, SaveAndLoadKeepEveryKindOfCell)
{
    const std::string path = testfiles::OutPath("kinds.xls");
    const std::u16string longText(20000, u'\u5B57');
    {
        ExcelBook book;
        book.CreateNew(2);
        ExcelSheet* s = book.GetWorksheet(0);
        s->Cell(0, 0)->SetInteger(-7);
        s->Cell(0, 1)->SetDouble(3.14159);
        s->Cell(0, 2)->SetString(Gbk("中文 text").GetString());
        s->Cell(1, 0)->SetWideString(longText.c_str());
        s->Cell(2, 2)->mergeRows = 3;
        book.GetWorksheet(1)->Cell(5, 5)->SetString("second sheet");
        ASSERT_TRUE(book.SaveAs(path.c_str()));
        // A second save over the same path must succeed as well.
        ASSERT_TRUE(book.SaveAs(path.c_str()));  // a book may be saved again
    }
    // Paths are program text (code page 936), Chinese names included.
    const std::string chinese = testfiles::OutPath("") + Gbk("表格.xls").str();
    {
        ExcelBook book(path.c_str());
        ASSERT_TRUE(book.SaveAs(chinese.c_str()));
    }
    ExcelBook back(chinese.c_str());
    ASSERT_EQ(back.GetSheetCount(), 2u);
    ExcelSheet* s = back.GetWorksheet(0);
    EXPECT_EQ(s->Cell(0, 0)->GetInteger(), -7);
    EXPECT_EQ(s->Cell(0, 1)->GetDouble(), 3.14159);
    EXPECT_EQ(Utf8(s->Cell(0, 2)->WideText()), "中文 text");
    EXPECT_EQ(s->Cell(1, 0)->WideText(), longText);
    EXPECT_EQ(s->Cell(2, 2)->mergeRows, 3);
    // A cell never set reads as undefined (type 0) after the round trip.
    EXPECT_EQ(s->Cell(1, 1)->GetType(), 0u);
    EXPECT_EQ(Utf8(back.GetWorksheet(1)->Cell(5, 5)->WideText()), "second sheet");
}

TEST(ExcelBookFiles, FixturesFromOtherPrograms)
{
    ExcelBook formate(testfiles::FixturePath("xls/xlrd-Formate.xls").c_str());
    ASSERT_EQ(formate.GetSheetCount(), 4u);
    EXPECT_EQ(Utf8(formate.Globals().boundSheets[0].name.Text()), "Blätt1");
    ExcelSheet* first = formate.GetWorksheet(0);
    EXPECT_EQ(Utf8(first->Cell(1, 0)->WideText()), "Äcker");  // 8-bit text of the file
    EXPECT_EQ(first->Cell(1, 1)->GetInteger(), 38406);
    EXPECT_NEAR(first->Cell(8, 1)->GetDouble(), 1000.3, 1e-9);
    ExcelSheet* merged = formate.GetWorksheet(1);
    EXPECT_EQ(Utf8(merged->Cell(2, 2)->WideText()), "MERGED CELLS");
    EXPECT_GT(merged->Cell(2, 2)->mergeRows * merged->Cell(2, 2)->mergeColumns, 1);
    EXPECT_EQ(formate.GetWorksheet(2)->Cell(11, 0)->GetInteger(), 1200);  // the sheet with a chart
    EXPECT_EQ(Utf8(formate.GetWorksheet(3)->Cell(2, 1)->WideText()), "BLUE");

    NumberFormatTable formats(formate);
    // User-defined format indexes start at 164, so a book's own formats keep the next index at or
    // above it.
    EXPECT_GE(formats.NextUserIndex(), 164u);

    ExcelBook names(testfiles::FixturePath("xls/xlrd-namesdemo.xls").c_str());
    ASSERT_EQ(names.GetSheetCount(), 4u);
    ExcelSheet* third = names.GetWorksheet(2);
    EXPECT_EQ(Utf8(third->Cell(0, 1)->WideText()), "Jan");
    EXPECT_EQ(third->Cell(5, 0)->GetType(), 5u);
    EXPECT_EQ(third->Cell(5, 0)->GetInteger(), 4321);
    // Saved again, the formulas keep their cached results.
    const std::string path = testfiles::OutPath("namesdemo-again.xls");
    ASSERT_TRUE(names.SaveAs(path.c_str()));
    ExcelBook again(path.c_str());
    ASSERT_EQ(again.GetSheetCount(), 4u);
    EXPECT_EQ(again.GetWorksheet(2)->Cell(5, 0)->GetDouble(), 4321.0);
    EXPECT_EQ(again.GetWorksheet(2)->Cell(9, 5)->GetDouble(), 512.0);
}

TEST(ExcelBookFiles, ColumnInformationGoesThroughLoadAndSave)
{
    ExcelBook book(testfiles::FixturePath("xls/xlrd-Formate.xls").c_str());
    ASSERT_GT(book.GetSheetCount(), 0u);
    const auto& before = book.GetWorksheet(0)->columnInformation.entries;
    ASSERT_FALSE(before.empty());
    const std::string path = testfiles::OutPath("colinfo.xls");
    ASSERT_TRUE(book.SaveAs(path.c_str()));
    ExcelBook back(path.c_str());
    const auto& after = back.GetWorksheet(0)->columnInformation.entries;
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].firstColumn, before[i].firstColumn);
        EXPECT_EQ(after[i].lastColumn, before[i].lastColumn);
        EXPECT_EQ(after[i].width, before[i].width);
    }
}

TEST(ExcelBookFiles, ShortColumnRecordsOfOtherWritersSaveAgain)
{
    // Some writers end COLINFO after 11 bytes. The book keeps those records and writes
    // them back whole, so the save must size them as it writes them.
    const std::vector<BYTE> stream = StreamOf(testfiles::FixturePath("xls/xlrd-Formate.xls"));
    std::vector<BYTE> shortened;
    size_t shortenedRecords = 0;
    // Walks the stream record by record using each length field and stops when fewer than 4 bytes
    // remain. Each 12-byte COLINFO loses its last byte, and the low length byte becomes 11; the
    // high byte is already 0.
    for (size_t at = 0; at + 4 <= stream.size();) {
        const WORD length = Varnex::ReadU16(stream.data() + at + 2);
        std::vector<BYTE> record(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                 stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        if (Code(stream, at) == 0x007D && length == 12) {
            record.pop_back();
            record[2] = 11;
            ++shortenedRecords;
        }
        shortened.insert(shortened.end(), record.begin(), record.end());
        at += 4 + length;
    }
    ASSERT_GT(shortenedRecords, 0u);
    const std::string path = testfiles::OutPath("short-colinfo.xls");
    {
        CompoundDocument doc;
        ASSERT_TRUE(doc.CreateA(path.c_str()));
        ASSERT_EQ(doc.CreateStream("Workbook"), 1);
        ASSERT_EQ(doc.WriteStreamA("Workbook", shortened, shortened.size()), 1);
    }
    ExcelBook book(path.c_str());
    ExcelBook original(testfiles::FixturePath("xls/xlrd-Formate.xls").c_str());
    ASSERT_EQ(book.GetSheetCount(), original.GetSheetCount());
    const std::string saved = testfiles::OutPath("short-colinfo-saved.xls");
    ASSERT_TRUE(book.SaveAs(saved.c_str()));
    ExcelBook back(saved.c_str());
    const auto& before = original.GetWorksheet(0)->columnInformation.entries;
    const auto& after = back.GetWorksheet(0)->columnInformation.entries;
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // `firstColumn` is not compared, only the last column and width of each entry.
        EXPECT_EQ(after[i].lastColumn, before[i].lastColumn);
        EXPECT_EQ(after[i].width, before[i].width);
    }
}

TEST(ExcelBookFiles, LoadFailures)
{
    ExcelBook book;
    book.CreateNew(2);
    // A failed load of a missing file leaves the book as it was.
    EXPECT_FALSE(book.Load(testfiles::OutPath("missing.xls").c_str()));
    EXPECT_EQ(book.GetSheetCount(), 2u);  // unchanged
    const std::string noWorkbook = testfiles::OutPath("no-workbook.cfb");
    {
        CompoundDocument doc;
        ASSERT_TRUE(doc.CreateA(noWorkbook.c_str()));
        ASSERT_EQ(doc.CreateStream("Book"), 1);
    }
    // A compound document without a "Workbook" stream fails the load, yet leaves the book with no
    // sheets.
    EXPECT_FALSE(book.Load(noWorkbook.c_str()));
    EXPECT_EQ(book.GetSheetCount(), 0u);
    testfiles::WriteFile(testfiles::OutPath("text.xls"), {'a', ',', 'b', '\n'});
    EXPECT_FALSE(book.Load(testfiles::OutPath("text.xls").c_str()));
    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(book.SaveAs(testfiles::OutPath("no-such-folder/x.xls").c_str()));
}

TEST(ExcelBookFiles, MutatedFilesEndInACleanResult)
{
    std::vector<std::vector<BYTE>> originals;
    originals.push_back(testfiles::ReadFile(testfiles::FixturePath("xls/xlrd-Formate.xls")));
    originals.push_back(testfiles::ReadFile(testfiles::FixturePath("xls/xlrd-namesdemo.xls")));
    {
        ExcelBook book;
        book.CreateNew(1);
        for (unsigned r = 0; r < 40; ++r) {
            book.GetWorksheet(0)->Cell(r, 0)->SetString(("row " + std::to_string(r)).c_str());
            book.GetWorksheet(0)->Cell(r, 1)->SetDouble(r * 1.5);
        }
        const std::string ours = testfiles::OutPath("mutation-base.xls");
        ASSERT_TRUE(book.SaveAs(ours.c_str()));
        originals.push_back(testfiles::ReadFile(ours));
    }
    const std::string path = testfiles::OutPath("mutated.xls");
    unsigned seed = 20240601;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int cases = 0;
    for (const auto& original : originals) {
        for (int round = 0; round < 120; ++round) {
            std::vector<BYTE> bytes = original;
            // Rounds 0 to 15 cut the file to round/16 of its length, round 0 to nothing. Rounds 16
            // to 119 change 1 to 8 bytes, a third of them to 0xFF. Three files × 120 rounds give
            // 360 cases.
            if (round < 16) {
                bytes.resize(bytes.size() * static_cast<size_t>(round) / 16);  // truncated
            } else {
                const int flips = 1 + static_cast<int>(next() % 8);
                for (int f = 0; f < flips; ++f) {
                    const size_t at = next() % bytes.size();
                    bytes[at] = (next() % 3 == 0) ? 0xFF : static_cast<BYTE>(next());
                }
            }
            testfiles::WriteFile(path, bytes);
            // Every case must finish: a hang is a failure, not a slow test.
            auto run = std::async(std::launch::async, [&path] {
                ExcelBook book;
                const bool loaded = book.Load(path.c_str());
                unsigned cells = 0;
                for (unsigned s = 0; loaded && s < book.GetSheetCount(); ++s)
                    cells += book.GetWorksheet(s)->GetRowCount();
                return cells;
            });
            ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "case " << cases;
            // `get` rethrows anything the load threw, so an exception escaping `Load` fails the
            // test just as a hang does.
            run.get();
            ++cases;
        }
    }
}

TEST(NumberFormats, BuiltInsAndTheBookFormats)
{
    ExcelBook book;
    book.CreateNew(1);
    {
        NumberFormatTable table(book);
        // A new book knows 36 built-in formats, among them "General" at 0 and "@" at 49; index 23
        // is not one of them, and text lookup is case-sensitive.
        EXPECT_EQ(table.FormatsByIndex().size(), 36u);
        EXPECT_EQ(table.NextUserIndex(), 164u);
        EXPECT_EQ(table.IndexesByText().at(u"General"), 0u);
        EXPECT_EQ(table.IndexesByText().at(u"@"), 49u);
        EXPECT_EQ(table.FormatsByIndex().at(13), u"# ?\?/?\?");
        EXPECT_EQ(table.FormatsByIndex().at(5), u"\"$\"#,##0_);(\"$\"#,##0)");
        EXPECT_EQ(table.IndexesByText().count(u"general"), 0u);
        EXPECT_EQ(table.FormatsByIndex().count(23), 0u);
    }
    struct Case {
        std::vector<std::pair<WORD, std::u16string>> formats;
        uint32_t next;
    };
    // The next user index is one past the highest book format at or above 164: 170 gives 171. A
    // book format below 164 leaves it at 164. Redefining built-in 14 replaces its text, so the old
    // text no longer maps to an index.
    const Case cases[] = {
        {{{164, u"0.000"}, {170, u"yyyy-mm-dd"}}, 171},
        {{{14, u"yyyy/m/d"}}, 164},
        {{{100, u"0.0"}}, 164},
    };
    for (const Case& c : cases) {
        ExcelBook b;
        b.CreateNew(1);
        for (const auto& [index, text] : c.formats) {
            Varnex::Workbook::Format format;
            format.index = index;
            format.text = text;
            b.Globals().formats.push_back(format);
        }
        NumberFormatTable table(b);
        EXPECT_EQ(table.NextUserIndex(), c.next);
        for (const auto& [index, text] : c.formats) {
            EXPECT_EQ(table.FormatsByIndex().at(index), text);
            EXPECT_EQ(table.IndexesByText().at(text), index);
        }
        if (c.formats[0].first == 14) {
            EXPECT_EQ(table.IndexesByText().count(u"M/D/YY"), 0u);
        }
    }
}
