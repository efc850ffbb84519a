// libFuzzer target for the spreadsheet readers of outside files. One binary, two targets,
// chosen by SPREADSHEET_FUZZ_TARGET:
//   xls  the workbook reader. The first byte of an input says how the rest is read:
//          bit 0  the rest is a workbook stream, read as the loader reads the stream it found
//                 (else it is a whole compound file, loaded from disk)
//          bit 1  a book that loaded is saved and must load again with as many sheets, its
//                 numbers, texts and error values as they were
//   csv  the CSV reader: every record of the input, written again and read back, gives the
//        same fields.
// SPREADSHEET_FUZZ_SEEDS names a folder that receives seed inputs made by our own writers.
#include "spreadsheet/CCSVFile.h"
#include "spreadsheet/CompoundDocument.h"
#include "spreadsheet/ExcelBook.h"
#include "spreadsheet/NumberFormatTable.h"

#include "platform/base/CodePage.h"
#include "platform/base/Utf8Scan.h"
#include "tests/spreadsheet/HandMadeBook.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

enum class Target { Xls, Csv };
Target target = Target::Xls;
std::string scratch;  // a file name of this process in the scratch folder

constexpr uint8_t kStream = 0x01, kSaveAgain = 0x02;

void WriteFile(const std::string& path, const void* data, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::vector<BYTE> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        BYTE buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void WriteSeed(const std::string& path, uint8_t selector, const std::vector<BYTE>& bytes)
{
    std::vector<BYTE> seed(1, selector);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    WriteFile(path, seed.data(), seed.size());
}

// Books of our writer: every kind of cell, joined cells, long and Chinese text, several
// sheets; each as a whole file and as its workbook stream.
void WriteXlsSeeds(const std::string& folder)
{
    ExcelBook book;
    book.CreateNew(2);
    ExcelSheet* first = book.GetWorksheet(0);
    for (unsigned r = 0; r < 40; ++r) {
        first->Cell(r, 0)->SetString(("row " + std::to_string(r)).c_str());
        first->Cell(r, 1)->SetInteger(static_cast<int32_t>(r) * 1000 - 7);
        first->Cell(r, 2)->SetDouble(r / 8.0 + 0.001);
    }
    first->Cell(2, 3)->SetWideString(std::u16string(300, u'\u4E2D'));
    first->Cell(3, 3)->SetError(0x07);
    first->Cell(4, 4)->mergeRows = 2;
    first->Cell(4, 4)->mergeColumns = 3;
    book.GetWorksheet(1)->Cell(0, 0)->SetString("second");
    Varnex::Workbook::Format format;
    format.index = 7;
    format.text = std::u16string(u"\"$\"#,##0.00_);(\"$\"#,##0.00)");
    book.Globals().formats.push_back(format);
    const std::string path = folder + "/ours.xls";
    if (!book.SaveAs(path.c_str()))
        return;
    const std::vector<BYTE> file = ReadFile(path);
    WriteSeed(folder + "/ours-again.xls", kSaveAgain, file);
    CompoundDocument storage;
    std::vector<BYTE> stream;
    if (storage.OpenA(path.c_str(), BlockFile::kRead) && storage.ReadStreamA("Workbook", stream) == CompoundDocument::kOk) {
        WriteSeed(folder + "/ours.stream", kStream, stream);
        WriteSeed(folder + "/ours-again.stream", kStream | kSaveAgain, stream);
    }
    storage.Close();
    WriteSeed(path, 0, file);
    // A book of another writer with a text longer than a cell holds (32,770 characters in the
    // shared-string table, over CONTINUE records): saved, it comes back cut to the cell's limit.
    const std::u16string longText(ExcelBook::kMaxTextUnits + 3, u'x');
    const handmade::Bytes sst = handmade::SharedStringTable({{longText, false, 0, 0}, {u"after", false, 0, 0}}, 8224);
    const handmade::Bytes longBook = handmade::WorkbookStream(handmade::SharedStringCells(2), 2, 1, true, sst);
    WriteSeed(folder + "/long-text.stream", kStream | kSaveAgain, longBook);
}

void WriteCsvSeeds(const std::string& folder)
{
    const std::string text = "a,\"b,c\",\"x\"\"y\"\r\n\r\n\"line\r\nbreak\",,\xD6\xD0\xCE\xC4\r\n"
                             " \"pad\",\"open,field\nnext,line\r\"lone\rcr\",\xEF\xBB\xBF\n";
    WriteFile(folder + "/ours.csv", text.data(), text.size());
    const std::string bom = "\xEF\xBB\xBF\"q\"\"\",tail,\n";
    WriteFile(folder + "/bom.csv", bom.data(), bom.size());
}

std::u16string TextOf(const ExcelCell& cell)
{
    if (cell.GetType() == ExcelCell::kNarrowText)
        return codepage::ToUtf16(cell.NarrowText(), CP_GBK);
    return cell.WideText();
}

// Whether `b`, read back from a saved book, holds the value of `a`: a text longer than a cell
// of the format holds comes back cut to that length, as the writer saves it.
bool SameValue(const ExcelCell& a, const ExcelCell& b)
{
    const bool text = a.GetType() == ExcelCell::kNarrowText || a.GetType() == ExcelCell::kWideText;
    if (text)
        return (b.GetType() == ExcelCell::kNarrowText || b.GetType() == ExcelCell::kWideText) &&
               TextOf(a).substr(0, ExcelBook::kMaxTextUnits) == TextOf(b);
    if (a.GetType() == ExcelCell::kError)
        return b.GetType() == ExcelCell::kError && a.GetErrorCode() == b.GetErrorCode();
    const double x = a.GetDouble(), y = b.GetDouble();
    return (x == y || (std::isnan(x) && std::isnan(y))) &&
           (b.GetType() == ExcelCell::kInteger || b.GetType() == ExcelCell::kDouble);
}

void FuzzXls(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const uint8_t selector = data[0];
    ExcelBook book;
    bool loaded = false;
    if (selector & kStream) {
        try {
            book.ParseWorkbookStream(data + 1, size - 1);
            book.BuildSheets();
            loaded = true;
        } catch (const Varnex::FormatError&) {
        }
    } else {
        WriteFile(scratch, data + 1, size - 1);
        loaded = book.Load(scratch.c_str());
        if (!loaded && book.GetLoadError().empty()) {
            std::fprintf(stderr, "a failed load gave no reason\n");
            std::abort();
        }
    }
    if (!loaded)
        return;
    // Every cell is read as the table import reads it.
    size_t text = 0;
    for (unsigned s = 0; s < book.GetSheetCount(); ++s) {
        const ExcelSheet* sheet = book.GetWorksheet(s);
        for (unsigned r = 0; r < sheet->GetRowCount(); ++r) {
            for (unsigned c = 0; c < sheet->GetColumnCount(); ++c) {
                const ExcelCell* cell = sheet->Peek(r, c);
                if (!cell)
                    continue;
                if (cell->GetType() == ExcelCell::kNarrowText && cell->GetString())
                    text += std::string(cell->GetString()).size();
                else if (cell->GetType() == ExcelCell::kWideText && cell->GetWideString())
                    text += std::u16string(cell->GetWideString()).size();
                else
                    text += static_cast<size_t>(cell->GetDouble() != 0.0) + static_cast<size_t>(cell->GetInteger());
            }
        }
    }
    NumberFormatTable formats(book);
    if (!(selector & kSaveAgain) || book.GetSheetCount() == 0)
        return;
    const unsigned sheets = book.GetSheetCount();
    const std::string saved = scratch + ".saved";
    if (!book.SaveAs(saved.c_str())) {
        std::fprintf(stderr, "a loaded book could not be saved\n");
        std::abort();
    }
    ExcelBook again;
    if (!again.Load(saved.c_str()) || again.GetSheetCount() != sheets) {
        std::fprintf(stderr, "a saved book does not load again: %s (%u sheets of %u)\n", again.GetLoadError().c_str(),
                     again.GetSheetCount(), sheets);
        std::abort();
    }
    // Numbers and texts come back as they were.
    for (unsigned s = 0; s < sheets; ++s) {
        const ExcelSheet* before = book.GetWorksheet(s);
        const ExcelSheet* after = again.GetWorksheet(s);
        for (unsigned r = 0; r < before->GetRowCount(); ++r) {
            for (unsigned c = 0; c < before->GetColumnCount(); ++c) {
                const ExcelCell* cell = before->Peek(r, c);
                if (!cell || cell->GetType() == ExcelCell::kFormula || cell->GetType() == ExcelCell::kUndefined)
                    continue;
                const ExcelCell* back = after->Peek(r, c);
                if (!back || !SameValue(*cell, *back)) {
                    std::fprintf(stderr, "sheet %u cell (%u, %u) of type %u comes back otherwise\n", s, r, c,
                                 cell->GetType());
                    std::abort();
                }
            }
        }
    }
}

std::vector<std::vector<std::string>> ReadRecords(const std::string& path)
{
    std::vector<std::vector<std::string>> records;
    CCSVFile file(path.c_str(), 0);
    CStringArray fields;
    while (file.ReadData(fields)) {
        std::vector<std::string> record;
        for (const CString& field : fields)
            record.push_back(field.str());
        // Empty fields at the end are written as separators at the line's end (one alone as an
        // empty line), which open no fields when read.
        while (!record.empty() && record.back().empty())
            record.pop_back();
        records.push_back(std::move(record));
    }
    return records;
}

// True when the file's bytes would be taken for UTF-8 text.
bool WrittenAsUtf8(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    Utf8Scan scan;
    char buffer[4096];
    for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        scan.Feed(std::string_view(buffer, n));
    std::fclose(file);
    return scan.IsUtf8();
}

void FuzzCsv(const uint8_t* data, size_t size)
{
    WriteFile(scratch, data, size);
    const std::vector<std::vector<std::string>> records = ReadRecords(scratch);
    const std::string written = scratch + ".written";
    {
        CCSVFile file(written.c_str(), 1);
        for (const auto& record : records) {
            CStringArray fields;
            for (const std::string& field : record)
                fields.push_back(CString(field));
            if (!file.WriteData(fields))
                std::abort();
        }
    }
    // The written file is in the code page; where its bytes happen to be well-formed UTF-8
    // holding a multi-byte character, the reader takes it for UTF-8, as it does every such
    // file, and reads other characters: the round trip holds only for text it reads as written.
    if (WrittenAsUtf8(written))
        return;
    if (ReadRecords(written) != records) {
        std::fprintf(stderr, "records written again read back otherwise\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* chosen = std::getenv("SPREADSHEET_FUZZ_TARGET");
    target = chosen && std::string(chosen) == "csv" ? Target::Csv : Target::Xls;
    const char* tmp = std::getenv("TMPDIR");
    scratch = std::string(tmp ? tmp : "/tmp") + "/spreadsheet-fuzz-" + std::to_string(::getpid());
    if (const char* seeds = std::getenv("SPREADSHEET_FUZZ_SEEDS")) {
        if (target == Target::Xls)
            WriteXlsSeeds(seeds);
        else
            WriteCsvSeeds(seeds);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (target == Target::Xls)
        FuzzXls(data, size);
    else
        FuzzCsv(data, size);
    return 0;
}
