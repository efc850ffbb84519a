// libFuzzer target for the SpreadsheetML reader, the stored form of every table: any text is
// read without a fault; a text the table document's check finds whole loads whole; and a table
// that loaded, saved again, passes the check and loads again with its sheets, counts and cells.
// GRID_FUZZ_SEEDS names a folder that receives seed inputs made by our own writer.
#include "tests/grid/XmlGridModel.h"

#include "grid/CXMLParser.h"
#include "spreadsheet/CMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Tables larger than this are not saved again: writing every row of a sheet of a million rows
// takes seconds, and the reader's limits are what the fuzzing is about.
constexpr long long kMostCellsToSave = 1LL << 16;

void WriteSeed(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

std::string Save(XmlGridModel& grid)
{
    CXMLParser writer;
    writer.m_grid = &grid;
    CMemory out;
    writer.SaveGrid(out);
    return std::string(out.View());
}

// Two sheets with what the writer writes: numbers, dates, texts with line breaks and markup
// characters, styles, joins, widths and heights.
void WriteSeeds(const std::string& folder)
{
    XmlGridModel grid(4, 5);
    grid.QuickSetText(0, 0, "plain");
    grid.QuickSetText(1, 1, "two\nlines & <b>");
    grid.QuickSetText(2, 2, "\xD6\xD0\xCE\xC4");
    CUGCell number;
    number.SetNumber(2.5);
    number.SetNumberDecimals(2);
    number.SetAlignment(UG_ALIGNRIGHT);
    number.SetTextColor(RGB(255, 0, 0));
    grid.SetCell(3, 3, &number);
    grid.SetColWidth(1, 140);
    grid.SetRowHeight(2, 44);
    grid.JoinCells(0, 3, 1, 4);
    grid.SetNumberSheets(2);
    grid.SetSheetNumber(1);
    grid.SetNumberCols(2);
    grid.SetNumberRows(2);
    grid.QuickSetText(1, 1, "second");
    grid.SetSheetNumber(0);
    WriteSeed(folder + "/ours.xml", Save(grid));
}

long long Cells(XmlGridModel& grid)
{
    long long most = 0;
    const int current = grid.GetSheetNumber();
    for (int sheet = 0; sheet < grid.GetNumberSheets(); ++sheet) {
        grid.SetSheetNumber(sheet);
        most = std::max(most, static_cast<long long>(grid.GetNumberCols()) * grid.GetNumberRows());
    }
    grid.SetSheetNumber(current);
    return most;
}

// What a cell shows: its kind and its text, or its number.
std::string Held(XmlGridModel& grid, int col, long row)
{
    CUGCell cell;
    grid.GetCellIndirect(col, row, &cell);
    int origin = 0, joinCol = 0;
    long joinRow = 0;
    // A cell that a join covers shows nothing and is not written.
    const bool covered = cell.GetJoinInfo(&origin, &joinCol, &joinRow) == 0 && origin == 0;
    if (!cell.IsPropertySet(UGCELL_TEXT_SET) || covered)
        return "";
    const short type = cell.GetDataType();
    if (type == UGCELLDATA_NUMBER || type == UGCELLDATA_TIME) {
        char number[64];
        std::snprintf(number, sizeof number, "%d:%.17g", type, cell.GetNumber());
        return number;
    }
    const char* text = cell.GetTextAsString();
    return std::to_string(type) + ":" + (text ? text : "");
}

// The first sheet whose counts or cells differ between the two grids, or -1.
int DifferentSheet(XmlGridModel& a, XmlGridModel& b)
{
    for (int sheet = 0; sheet < a.GetNumberSheets(); ++sheet) {
        a.SetSheetNumber(sheet);
        b.SetSheetNumber(sheet);
        // A sheet without columns or without rows holds nothing, and is written without a table
        // (which reads back as a sheet of the grid's first size).
        if (a.GetNumberCols() == 0 || a.GetNumberRows() == 0)
            continue;
        if (a.GetNumberCols() != b.GetNumberCols() || a.GetNumberRows() != b.GetNumberRows()) {
            std::fprintf(stderr, "%d x %ld became %d x %ld\n", a.GetNumberCols(), a.GetNumberRows(), b.GetNumberCols(),
                         b.GetNumberRows());
            return sheet;
        }
        for (long row = 0; row < a.GetNumberRows(); ++row)
            for (int col = 0; col < a.GetNumberCols(); ++col)
                if (Held(a, col, row) != Held(b, col, row)) {
                    std::fprintf(stderr, "(%d, %ld): '%s' became '%s'\n", col, row, Held(a, col, row).c_str(),
                                 Held(b, col, row).c_str());
                    return sheet;
                }
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* seeds = std::getenv("GRID_FUZZ_SEEDS"))
        WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool whole = CXMLParser::IsWorkbookText(text.c_str());
    XmlGridModel grid(1, 1);
    CXMLParser reader;
    reader.m_grid = &grid;
    const int read = reader.LoadGrid(text.c_str());
    if (whole && read != 1) {
        std::fprintf(stderr, "a text the check found whole did not load whole\n");
        std::abort();
    }
    if (read != 1 || Cells(grid) > kMostCellsToSave)
        return 0;
    const std::string saved = Save(grid);
    XmlGridModel back(1, 1);
    CXMLParser again;
    again.m_grid = &back;
    if (!CXMLParser::IsWorkbookText(saved.c_str()) || again.LoadGrid(saved.c_str()) != 1 ||
        back.GetNumberSheets() != grid.GetNumberSheets()) {
        std::fprintf(stderr, "a loaded table saved again does not load again whole\n");
        std::abort();
    }
    if (const int sheet = DifferentSheet(grid, back); sheet >= 0) {
        std::fprintf(stderr, "sheet %d of a loaded table saved again comes back otherwise\n", sheet);
        std::abort();
    }
    return 0;
}
