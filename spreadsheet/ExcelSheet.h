#pragma once
// One sheet of a book: a rectangle of cells that grows when a cell beyond it is asked
// for (up to 65,536 rows by 256 columns). Rows hold no cells until one of them is used.
#include "spreadsheet/ExcelCell.h"
#include "spreadsheet/VarnexWorksheet.h"

#include "spreadsheet/CellArena.h"

#include <vector>

class ExcelBook;

class ExcelSheet {
public:
    static constexpr unsigned kMaxRows = 65536;
    static constexpr unsigned kMaxColumns = 256;

    ExcelSheet(ExcelBook& book, unsigned index) : m_book(book), m_index(index) {}

    // The cell at (row, column), growing the sheet to hold it; null beyond the limits.
    ExcelCell* Cell(unsigned row, unsigned column);
    // The cell when the sheet holds one there, else null; never grows the sheet.
    const ExcelCell* Peek(unsigned row, unsigned column) const;
    unsigned GetRowCount() const { return m_rowCount; }
    unsigned GetColumnCount() const { return m_columnCount; }
    unsigned GetIndex() const { return m_index; }
    void SetIndex(unsigned index) { m_index = index; }
    // Fills the cells from the sheet's worksheet records.
    void LoadCells();
    // Makes cells of the records now and lets the records go (the records read so far of a
    // sheet whose reading goes on).
    void TakeCells(std::vector<Varnex::Worksheet::CellTable::RowBlock::CellBlock>& records);
    // Makes the cells of one cell record of the common kinds (blank, number, RK, Boolean or
    // error, shared-string text, text of its own, and runs of RK numbers or blanks) straight from its bytes and
    // returns the record's size; 0 for a record left to be read as an object (a formula, a
    // record continued in CONTINUE records, a record cut short).
    size_t ReadCellRecord(const BYTE* p, size_t available);

    Varnex::Worksheet::ColInfos columnInformation;

private:
    void Grow(unsigned rows, unsigned columns);

    ExcelBook& m_book;
    unsigned m_index;
    unsigned m_rowCount = 0;
    unsigned m_columnCount = 0;
    // A row's cells come from the sheet's arena: a large sheet's rows are laid side by side in
    // huge pages instead of one heap block each.
    using Row = std::vector<ExcelCell, CellArenaAllocator<ExcelCell>>;
    CellArena m_arena;  // before the rows, which give their room back to it
    std::vector<Row> m_rows;
};
