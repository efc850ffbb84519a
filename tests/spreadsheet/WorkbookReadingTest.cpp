// Workbooks as other writers leave them, and the refusals of the ones that cannot be
// read: cells without row blocks, globals without their EOF, enciphered books, stream
// names in another case, the date system and error cells through load and save.
#include "spreadsheet/ExcelBook.h"

#include "platform/base/CodePage.h"
#include "tests/spreadsheet/HandMadeBook.h"
#include "tests/spreadsheet/SpreadsheetTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes RecordBytes(WORD code, const Bytes& body)
{
    // The record is sized once, its header and body written into place.
    Bytes bytes(4 + body.size());
    bytes[0] = static_cast<BYTE>(code);
    bytes[1] = static_cast<BYTE>(code >> 8);
    bytes[2] = static_cast<BYTE>(body.size());
    bytes[3] = static_cast<BYTE>(body.size() >> 8);
    std::copy(body.begin(), body.end(), bytes.begin() + 4);
    return bytes;
}

Bytes Bof(WORD type, WORD version = 0x0600)
{
    return RecordBytes(0x0809, {static_cast<BYTE>(version), static_cast<BYTE>(version >> 8), static_cast<BYTE>(type),
                           static_cast<BYTE>(type >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kEof = RecordBytes(0x000A, {});

// An RK cell holding the integer n.
Bytes RkCell(WORD row, WORD column, int n)
{
    const DWORD rk = (static_cast<DWORD>(n) << 2) | 2;
    return RecordBytes(0x027E, {static_cast<BYTE>(row), static_cast<BYTE>(row >> 8), static_cast<BYTE>(column),
                           static_cast<BYTE>(column >> 8), 15, 0, static_cast<BYTE>(rk), static_cast<BYTE>(rk >> 8),
                           static_cast<BYTE>(rk >> 16), static_cast<BYTE>(rk >> 24)});
}

// A compound file holding `stream` under `name`.
void WriteWorkbookFile(const std::string& path, const Bytes& stream, const char* name = "Workbook")
{
    CompoundDocument doc;
    ASSERT_TRUE(doc.CreateA(path.c_str()));
    ASSERT_EQ(doc.CreateStream(name), CompoundDocument::kOk);
    ASSERT_EQ(doc.WriteStreamA(name, stream, stream.size()), CompoundDocument::kOk);
}

Bytes ReadWorkbookStream(const std::string& path)
{
    CompoundDocument doc;
    EXPECT_TRUE(doc.OpenA(path.c_str(), BlockFile::kRead));
    Bytes stream;
    EXPECT_EQ(doc.ReadStreamA("Workbook", stream), CompoundDocument::kOk);
    return stream;
}

// A small book saved by our own writer: "a" and 1 .. 3 in the first sheet.
std::string SavedBook(const std::string& name)
{
    ExcelBook book;
    book.CreateNew(1);
    book.GetWorksheet(0)->Cell(0, 0)->SetString("a");
    for (int i = 1; i <= 3; ++i)
        book.GetWorksheet(0)->Cell(static_cast<unsigned>(i), 0)->SetInteger(i);
    const std::string path = testfiles::OutPath(name);
    EXPECT_TRUE(book.SaveAs(path.c_str()));
    return path;
}

size_t CellRecords(ExcelBook& book, size_t sheet)
{
    size_t count = 0;
    for (auto& block : book.Worksheets().at(sheet).cellTable.blocks)
        count += block.cells.size();
    return count;
}


// The sheets of a workbook stream made the slow way: every cell record of a sheet read into an
// object first, and the cells made of them once the whole stream is read.
std::unique_ptr<ExcelBook> BuildThroughRecords(const Bytes& stream)
{
    auto book = std::make_unique<ExcelBook>();
    size_t pos = 0;
    while (pos < stream.size() && Varnex::PeekCode(stream.data() + pos, stream.size() - pos) == 0x0809) {
        Varnex::BOF bof;
        bof.Read(stream.data() + pos, stream.size() - pos);
        if (bof.type == 0x0005) {
            pos += book->Globals().Read(stream.data() + pos, stream.size() - pos);
        } else if (bof.type == 0x0010) {
            book->Worksheets().emplace_back();
            pos += book->Worksheets().back().Read(stream.data() + pos, stream.size() - pos);
        } else {
            break;
        }
    }
    book->BuildSheets();
    return book;
}

// Every cell of every sheet of the two books is the same.
void ExpectSameCells(ExcelBook& expected, ExcelBook& actual, const std::string& label)
{
    ASSERT_EQ(actual.GetSheetCount(), expected.GetSheetCount()) << label;
    const ExcelCell none;
    for (unsigned i = 0; i < expected.GetSheetCount(); ++i) {
        ExcelSheet* want = expected.GetWorksheet(i);
        ExcelSheet* got = actual.GetWorksheet(i);
        ASSERT_EQ(got->GetRowCount(), want->GetRowCount()) << label << " sheet " << i;
        ASSERT_EQ(got->GetColumnCount(), want->GetColumnCount()) << label << " sheet " << i;
        for (unsigned r = 0; r < want->GetRowCount(); ++r) {
            for (unsigned c = 0; c < want->GetColumnCount(); ++c) {
                const ExcelCell& x = want->Peek(r, c) ? *want->Peek(r, c) : none;
                const ExcelCell& y = got->Peek(r, c) ? *got->Peek(r, c) : none;
                const std::string at =
                    label + " sheet " + std::to_string(i) + " cell " + std::to_string(r) + "," + std::to_string(c);
                ASSERT_EQ(y.GetType(), x.GetType()) << at;
                EXPECT_EQ(y.GetInteger(), x.GetInteger()) << at;
                EXPECT_EQ(y.GetDouble(), x.GetDouble()) << at;
                EXPECT_EQ(y.WideText(), x.WideText()) << at;
                EXPECT_EQ(y.NarrowText(), x.NarrowText()) << at;
                EXPECT_EQ(y.GetErrorCode(), x.GetErrorCode()) << at;
                EXPECT_EQ(y.xfIndex, x.xfIndex) << at;
                EXPECT_EQ(y.mergeRows, x.mergeRows) << at;
                EXPECT_EQ(y.mergeColumns, x.mergeColumns) << at;
                EXPECT_EQ(y.GetFormulaResult() != nullptr, x.GetFormulaResult() != nullptr) << at;
            }
        }
    }
}

} // namespace

// Some writers leave out ROW and DBCELL records: their cells stand loose in the sheet.
TEST(WorkbookReading, CellsOutsideRowBlocksAreKept)
{
    const Bytes sheet = Join({Bof(0x10), RkCell(0, 0, 7), RkCell(2, 1, 9), RkCell(5, 3, 11), kEof});
    const Bytes stream = Join({Bof(0x05), kEof, sheet});
    const std::string path = testfiles::OutPath("loose-cells.xls");
    WriteWorkbookFile(path, stream);
    ExcelBook book;
    ASSERT_TRUE(book.Load(path.c_str())) << book.GetLoadError();
    ASSERT_EQ(book.GetSheetCount(), 1u);
    ExcelSheet* s = book.GetWorksheet(0);
    EXPECT_EQ(s->GetRowCount(), 6u);
    EXPECT_EQ(s->GetColumnCount(), 4u);
    EXPECT_EQ(s->Cell(0, 0)->GetInteger(), 7);
    EXPECT_EQ(s->Cell(2, 1)->GetInteger(), 9);
    EXPECT_EQ(s->Cell(5, 3)->GetInteger(), 11);
}

// Globals whose EOF is missing end at the next BOF; the sheet behind them stays a sheet,
// and the saved book reloads with exactly that one sheet.
TEST(WorkbookReading, GlobalsWithoutEofEndAtTheNextBof)
{
    const Bytes row = RecordBytes(0x0208, Bytes(16, 0));
    const Bytes dbcell = RecordBytes(0x00D7, {0, 0, 0, 0});
    const Bytes stream = Join({Bof(0x05), Join({Bof(0x10), row, RkCell(0, 0, 5), dbcell, kEof})});
    const std::string path = testfiles::OutPath("globals-no-eof.xls");
    WriteWorkbookFile(path, stream);
    ExcelBook book;
    ASSERT_TRUE(book.Load(path.c_str())) << book.GetLoadError();
    ASSERT_EQ(book.GetSheetCount(), 1u);
    EXPECT_EQ(book.GetWorksheet(0)->Cell(0, 0)->GetInteger(), 5);
    const std::string again = testfiles::OutPath("globals-no-eof-saved.xls");
    ASSERT_TRUE(book.SaveAs(again.c_str()));
    ExcelBook back;
    ASSERT_TRUE(back.Load(again.c_str()));
    EXPECT_EQ(back.GetSheetCount(), 1u);
    EXPECT_EQ(back.GetWorksheet(0)->Cell(0, 0)->GetInteger(), 5);
}

// The format compares compound-file names without case. Some writers name a BIFF8 stream
// "Book", as Excel 5.0/95 named its own: the stream's BOF, not its name, tells the format.
TEST(WorkbookReading, StreamNamesAreComparedWithoutCase)
{
    const Bytes stream = ReadWorkbookStream(SavedBook("case-source.xls"));
    for (const char* name : {"WorkBook", "WORKBOOK", "workbook", "Book", "BOOK", "book"}) {
        const std::string path = testfiles::OutPath(std::string("case-") + name + ".xls");
        WriteWorkbookFile(path, stream, name);
        ExcelBook book;
        ASSERT_TRUE(book.Load(path.c_str())) << name << ": " << book.GetLoadError();
        EXPECT_EQ(book.GetWorksheet(0)->Cell(3, 0)->GetInteger(), 3) << name;
    }
    CompoundDocument doc;
    ASSERT_TRUE(doc.CreateA(testfiles::OutPath("case-twice.cfb").c_str()));
    ASSERT_EQ(doc.CreateStream("Workbook"), CompoundDocument::kOk);
    EXPECT_EQ(doc.CreateStream("WORKBOOK"), CompoundDocument::kNameExists);
}

// Every refusal says why, in words a caller can show; a successful load says nothing.
namespace {

// Overwrites bytes of a file in place.
void Patch(const std::string& path, size_t offset, const Bytes& bytes)
{
    Bytes file = testfiles::ReadFile(path);
    ASSERT_LE(offset + bytes.size(), file.size());
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    testfiles::WriteFile(path, file);
}

} // namespace

TEST(WorkbookReading, RefusalsCarryTheirReason)
{
    const Bytes ours = ReadWorkbookStream(SavedBook("reason-source.xls"));
    // FILEPASS (RC4) behind the globals' BOF: what follows would be read as garbage.
    Bytes encrypted = ours;
    const size_t bofEnd = 4 + Varnex::ReadU16(encrypted.data() + 2);
    const Bytes filepass = RecordBytes(0x002F, Bytes(54, 0x11));
    encrypted.insert(encrypted.begin() + static_cast<std::ptrdiff_t>(bofEnd), filepass.begin(), filepass.end());
    Bytes older = ours;
    older[4] = 0x00;  // BOF version 0x0500
    older[5] = 0x05;
    Bytes truncated(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(ours.size() / 2));

    struct Case {
        const char* file;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"missing.xls", [](const std::string&) {}, "cannot be opened"},
        {"text.xls", [](const std::string& p) { testfiles::WriteFile(p, {'a', ',', 'b', '\n'}); }, "not an Excel 97-2003"},
        {"biff4.xls", [](const std::string& p) { testfiles::WriteFile(p, Join({RecordBytes(0x0409, {0, 0, 0x10, 0, 0, 0}), kEof})); },
         "Excel 4.0"},
        {"biff5.xls", [](const std::string& p) { WriteWorkbookFile(p, Join({Bof(0x05, 0x0500), kEof}), "Book"); },
         "Excel 5.0/95"},
        {"biff5-named.xls", [&](const std::string& p) { WriteWorkbookFile(p, older); }, "Excel 5.0/95"},
        {"biff5-capitals.xls", [&](const std::string& p) { WriteWorkbookFile(p, older, "BOOK"); }, "Excel 5.0/95"},
        {"biff4-in-book.xls",
         [](const std::string& p) { WriteWorkbookFile(p, Join({RecordBytes(0x0409, {0, 0, 0x10, 0, 0, 0}), kEof}), "Book"); },
         "Excel 4.0"},
        {"text-in-book.xls", [](const std::string& p) { WriteWorkbookFile(p, {'a', ',', 'b', '\n'}, "Book"); },
         "does not begin with a BOF record (it begins with 0x2C61)"},
        {"encrypted.xls", [&](const std::string& p) { WriteWorkbookFile(p, encrypted); }, "encrypted"},
        {"truncated.xls", [&](const std::string& p) { WriteWorkbookFile(p, truncated); }, "damaged"},
        {"no-bof.xls", [&](const std::string& p) { WriteWorkbookFile(p, Join({kEof, ours})); }, "BOF"},
        {"empty.cfb", [](const std::string& p) { WriteWorkbookFile(p, Bytes{1, 2, 3}, "Other"); }, "no workbook stream"},
        // The compound file itself: 4,096-byte sectors (shift 12 at 0x1E), and a first FAT
        // sector (0x4C) far beyond the file's end.
        {"big-sectors.xls", [&](const std::string& p) { WriteWorkbookFile(p, ours); Patch(p, 0x1E, {12, 0}); },
         "sector sizes"},
        {"lost-fat.xls", [&](const std::string& p) { WriteWorkbookFile(p, ours); Patch(p, 0x4C, {0, 0, 0, 0x70}); },
         "allocation tables are damaged"},
    };
    for (const Case& c : cases) {
        const std::string path = testfiles::OutPath("reason-" + std::string(c.file));
        std::remove(path.c_str());
        c.make(path);
        ExcelBook book;
        EXPECT_FALSE(book.Load(path.c_str())) << c.file;
        EXPECT_NE(book.GetLoadError().find(c.reason), std::string::npos) << c.file << ": " << book.GetLoadError();
        EXPECT_EQ(book.GetSheetCount(), 0u) << c.file;
    }
    ExcelBook book;
    ASSERT_TRUE(book.Load(testfiles::OutPath("reason-source.xls").c_str()));
    EXPECT_TRUE(book.GetLoadError().empty());
}

// Saving writes records for the cells a sheet holds, never one per cell of its rectangle.
TEST(WorkbookReading, SavingAnEmptyRectangleWritesNoRecords)
{
    ExcelBook book;
    book.CreateNew(1);
    ExcelSheet* sheet = book.GetWorksheet(0);
    sheet->Cell(999, 99)->SetInteger(1);  // the rectangle is now 1,000 x 100
    sheet->Cell(500, 50);                 // asked for, never given anything
    sheet->Cell(3, 7)->xfIndex = 17;      // a formatted blank keeps its record
    book.StoreCells();
    EXPECT_EQ(CellRecords(book, 0), 2u);
    const std::string path = testfiles::OutPath("sparse.xls");
    ASSERT_TRUE(book.SaveAs(path.c_str()));
    ExcelBook back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(back.GetWorksheet(0)->GetRowCount(), 1000u);
    EXPECT_EQ(back.GetWorksheet(0)->Cell(999, 99)->GetInteger(), 1);
    EXPECT_EQ(back.GetWorksheet(0)->Cell(3, 7)->xfIndex, 17);
}

// A book loaded and saved again keeps its date system and its error cells.
TEST(WorkbookReading, DateSystemAndErrorCellsSurviveLoadAndSave)
{
    ExcelBook book;
    book.CreateNew(1);
    book.Globals().dateMode.from1904 = 1;
    ExcelSheet* sheet = book.GetWorksheet(0);
    sheet->Cell(0, 0)->SetDouble(1462.5);
    sheet->Cell(0, 1)->SetError(0x07);  // #DIV/0!
    sheet->Cell(1, 1)->SetError(0x2A);  // #N/A
    const std::string first = testfiles::OutPath("datemode-1.xls");
    ASSERT_TRUE(book.SaveAs(first.c_str()));
    std::string source = first;
    for (int round = 2; round <= 3; ++round) {
        ExcelBook loaded;
        ASSERT_TRUE(loaded.Load(source.c_str())) << loaded.GetLoadError();
        EXPECT_EQ(loaded.Globals().dateMode.from1904, 1) << round;
        ExcelSheet* s = loaded.GetWorksheet(0);
        EXPECT_EQ(s->Cell(0, 0)->GetDouble(), 1462.5) << round;
        EXPECT_EQ(s->Cell(0, 1)->GetType(), ExcelCell::kError) << round;
        EXPECT_EQ(s->Cell(0, 1)->GetErrorCode(), 0x07) << round;
        EXPECT_EQ(s->Cell(1, 1)->GetErrorCode(), 0x2A) << round;
        source = testfiles::OutPath("datemode-" + std::to_string(round) + ".xls");
        ASSERT_TRUE(loaded.SaveAs(source.c_str()));
    }
    // A book counting from 1900 writes no DATEMODE record, as before.
    ExcelBook plain;
    plain.CreateNew(1);
    plain.GetWorksheet(0)->Cell(0, 0)->SetInteger(1);
    const std::string path = testfiles::OutPath("datemode-none.xls");
    ASSERT_TRUE(plain.SaveAs(path.c_str()));
    const Bytes stream = ReadWorkbookStream(path);
    for (size_t at = 0; at + 4 <= stream.size(); at += 4 + Varnex::ReadU16(stream.data() + at + 2))
        EXPECT_NE(Varnex::ReadU16(stream.data() + at), 0x0022);
}

// Sheet names beyond ASCII are written as 16-bit strings and read back as they were.
TEST(WorkbookReading, SheetNamesBeyondAsciiAreWide)
{
    ExcelBook book;
    book.CreateNew(1);
    ASSERT_NE(book.AddNamedWorksheet(Gbk("数据").GetString()), nullptr);
    EXPECT_EQ(book.AddNamedWorksheet(Gbk("数据").GetString()), nullptr);
    ASSERT_NE(book.AddNamedWorksheet("plain"), nullptr);
    const std::string path = testfiles::OutPath("wide-names.xls");
    ASSERT_TRUE(book.SaveAs(path.c_str()));
    ExcelBook back;
    ASSERT_TRUE(back.Load(path.c_str()));
    ASSERT_EQ(back.Globals().boundSheets.size(), 3u);
    EXPECT_EQ(back.Globals().boundSheets[1].name.Text(), u"数据");
    EXPECT_EQ(back.Globals().boundSheets[1].name.flags & 1, 1);
    EXPECT_EQ(back.Globals().boundSheets[2].name.Text(), u"plain");
    EXPECT_EQ(back.Globals().boundSheets[2].name.flags & 1, 0);
}

// Reading makes cells of the common records straight from the stream and reads the others
// (formulas, records in pieces) into objects first. Books of other programs, a saved book of
// every kind of cell and a hand-made stream give the same cells as reading every record into an
// object, also where records of one cell follow each other in both ways and where cells stand
// outside any row block.
TEST(WorkbookReading, CellsReadStraightFromTheStreamMatchTheRecords)
{
    std::vector<std::pair<std::string, Bytes>> streams;
    for (const char* fixture : {"xls/xlrd-Formate.xls", "xls/xlrd-namesdemo.xls"})
        streams.emplace_back(fixture, ReadWorkbookStream(testfiles::FixturePath(fixture)));
    {
        ExcelBook book;
        book.CreateNew(2);
        ExcelSheet* s = book.GetWorksheet(0);
        for (unsigned r = 0; r < 100; ++r) {
            for (unsigned c = 0; c < 12; ++c) {
                ExcelCell* cell = s->Cell(r, c);
                switch ((r + c) % 6) {
                case 0: cell->SetInteger(static_cast<int32_t>(r * 100 + c)); break;
                case 1: cell->SetDouble(r / 7.0 + c); break;
                case 2: cell->SetString(("text " + std::to_string(r % 9)).c_str()); break;
                case 3: cell->SetError(0x2A); break;
                case 4: cell->xfIndex = 16; break;
                default: break;
                }
            }
        }
        for (unsigned c = 0; c < 8; ++c)
            s->Cell(100, c)->SetDouble(c * 0.25);  // a run of RK numbers
        Varnex::Worksheet::CellTable::RowBlock::CellBlock::Formula formula;
        formula.tokens = {3, 0, 0x1E, 5, 0};
        const double five = 5;
        std::memcpy(formula.result.data(), &five, 8);
        s->Cell(101, 3)->SetFormula(formula);
        s->Cell(101, 4)->SetInteger(9);  // behind the formula in its block
        s->Cell(3, 3)->mergeRows = 2;
        book.GetWorksheet(1)->Cell(0, 0)->SetString("second");
        const std::string path = testfiles::OutPath("read-straight.xls");
        ASSERT_TRUE(book.SaveAs(path.c_str()));
        streams.emplace_back("saved", ReadWorkbookStream(path));
    }
    const Bytes dims = RecordBytes(0x0200, {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 0});
    Bytes rowBody(16, 0);
    const Bytes row0 = RecordBytes(0x0208, rowBody);
    rowBody[0] = 1;
    const Bytes row1 = RecordBytes(0x0208, rowBody);
    // =5 at (0, 1), its cached result 5.0.
    const Bytes formula =
        RecordBytes(0x0006, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14, 0x40, 0, 0, 0, 0, 0, 0, 3, 0, 0x1E, 5, 0});
    const Bytes dbcell = RecordBytes(0x00D7, {0, 0, 0, 0});
    const Bytes sheet = Join({
        Bof(0x10), dims,
        RkCell(0, 0, 1), RkCell(2, 2, 2),                         // outside any row block, before the first
        row0, RkCell(0, 0, 3),                                    // the same cell again, in the block
        RecordBytes(0x0203, {0, 0, 2, 0, 0, 0, 1, 2}),            // a NUMBER cut short: the rest reads as zeros
        RecordBytes(0x00BD, {0, 0, 3}),                           // a MULRK too short for any item
        RecordBytes(0x00BE, {0, 0, 1, 0, 7, 0, 8, 0, 2, 0}),      // blanks over columns 1 and 2
        formula, RkCell(0, 1, 4),                                 // a formula, then a number in its cell
        dbcell,
        RkCell(1, 3, 5),                                          // between two blocks
        row1, RecordBytes(0x0205, {1, 0, 0, 0, 0, 0, 1, 0}),      // the truth value 1
        RecordBytes(0x0205, {1, 0, 1, 0, 0, 0, 0x07, 1}),         // the error #DIV/0!
        dbcell, kEof});
    streams.emplace_back("hand-made", Join({Bof(0x05), kEof, sheet}));
    for (const auto& [label, stream] : streams) {
        ExcelBook straight;
        ASSERT_EQ(straight.ParseWorkbookStream(stream.data(), stream.size()), stream.size()) << label;
        straight.BuildSheets();
        std::unique_ptr<ExcelBook> records = BuildThroughRecords(stream);
        ExpectSameCells(*records, straight, label);
    }
    // The hand-made sheet as it reads: later records of a cell win, in the order of the stream.
    ExcelBook book;
    const Bytes& stream = streams.back().second;
    book.ParseWorkbookStream(stream.data(), stream.size());
    book.BuildSheets();
    ExcelSheet* s = book.GetWorksheet(0);
    EXPECT_EQ(s->Cell(0, 0)->GetInteger(), 3);
    EXPECT_EQ(s->Cell(0, 1)->GetType(), ExcelCell::kInteger);
    EXPECT_EQ(s->Cell(0, 1)->GetInteger(), 4);
    EXPECT_EQ(s->Cell(0, 1)->xfIndex, 15);
    const std::uint64_t cutBits = 0x0201;  // the two bytes there, the rest read as zeros
    double cut = 0;
    std::memcpy(&cut, &cutBits, sizeof cut);
    EXPECT_EQ(s->Cell(0, 2)->GetType(), ExcelCell::kDouble);
    EXPECT_EQ(s->Cell(0, 2)->GetDouble(), cut);
    EXPECT_EQ(s->Cell(0, 2)->xfIndex, 8);
    EXPECT_EQ(s->Cell(1, 0)->GetType(), ExcelCell::kInteger);
    EXPECT_EQ(s->Cell(1, 0)->GetInteger(), 1);
    EXPECT_EQ(s->Cell(1, 1)->GetErrorCode(), 0x07);
    EXPECT_EQ(s->Cell(1, 3)->GetInteger(), 5);
    EXPECT_EQ(s->Cell(2, 2)->GetInteger(), 2);
}

namespace {

// What the table import shows of the cell at (row, column) of the first sheet, in UTF-8.
std::string Shown(ExcelBook& book, unsigned row, unsigned column)
{
    const ExcelCell* cell = book.GetWorksheet(0)->Peek(row, column);
    std::string text;
    if (!cell || !cell->GetShownText(text))
        return "";
    return codepage::GbkToUtf8(text);
}

} // namespace

// Records some writers use for cells that are usually written otherwise: RSTRING (a LABEL with
// formatting runs) and FORMULA under the older code 0x0406, whose text result stands in the STRING
// record behind it; in row blocks and loose.
TEST(WorkbookReading, CellsOfOlderRecordKindsReadLikeTheirUsualKin)
{
    using namespace handmade;
    const std::vector<Bytes> cells = {
        RString(0, 0, u"富文本", true, 2),
        RString(0, 1, u"rich", false, 1),
        Formula(1, 0, NumberResult(2.5), 0x0406),
        Formula(1, 1, OtherResult(0), 0x0406),
        StringResult(u"共15件", true),
        Formula(2, 0, OtherResult(0)),
        StringResult(u"text", false),
        Formula(2, 1, OtherResult(2, 0x07), 0x0406),
    };
    for (bool rowBlock : {true, false}) {
        const std::string path = testfiles::OutPath(rowBlock ? "older-kinds.xls" : "older-kinds-loose.xls");
        ASSERT_TRUE(WriteBook(path, WorkbookStream(cells, 3, 2, rowBlock)));
        ExcelBook book;
        ASSERT_TRUE(book.Load(path.c_str())) << book.GetLoadError();
        EXPECT_EQ(Shown(book, 0, 0), "富文本") << rowBlock;
        EXPECT_EQ(Shown(book, 0, 1), "rich") << rowBlock;
        EXPECT_EQ(Shown(book, 1, 0), "  2.500000") << rowBlock;
        EXPECT_EQ(Shown(book, 1, 1), "共15件") << rowBlock;
        EXPECT_EQ(Shown(book, 2, 0), "text") << rowBlock;
        EXPECT_EQ(Shown(book, 2, 1), "#DIV/0!") << rowBlock;
    }
}

TEST(WorkbookReading, SharedStringsOverSeveralContinueRecordsAllArrive)
{
    const std::vector<handmade::TableString> strings = handmade::ManyDistinctStrings();
    const handmade::Bytes sst = handmade::SharedStringTable(strings, 8224);
    const std::string path = testfiles::OutPath("many-strings.xls");
    ASSERT_TRUE(handmade::WriteBook(path, handmade::WorkbookStream(handmade::SharedStringCells(strings.size()),
                                                                   static_cast<unsigned>(strings.size()), 1, true, sst)));
    ExcelBook book;
    ASSERT_TRUE(book.Load(path.c_str())) << book.GetLoadError();
    ASSERT_EQ(book.Globals().sst.strings.size(), strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        const ExcelCell* cell = book.GetWorksheet(0)->Peek(static_cast<unsigned>(i), 0);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->WideText(), strings[i].text) << i;
    }
}

// A book the office suite wrote with the same strings: its table runs over six CONTINUE records,
// with the suite's formatting runs behind the Chinese strings; every string arrives.
TEST(WorkbookReading, SharedStringsOfTheOfficeSuitesBookAllArrive)
{
    const std::vector<handmade::TableString> strings = handmade::ManyDistinctStrings();
    ExcelBook book;
    ASSERT_TRUE(book.Load(testfiles::FixturePath("xls/libreoffice-many-strings.xls").c_str())) << book.GetLoadError();
    for (size_t i = 0; i < strings.size(); ++i) {
        const ExcelCell* cell = book.GetWorksheet(0)->Peek(static_cast<unsigned>(i), 0);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->WideText(), strings[i].text) << i;
    }
}
