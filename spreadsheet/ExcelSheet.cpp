#include "spreadsheet/ExcelSheet.h"

#include "spreadsheet/ExcelBook.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using Varnex::Worksheet;
using CellBlock = Worksheet::CellTable::RowBlock::CellBlock;

void ExcelSheet::Grow(unsigned rows, unsigned columns)
{
    m_rowCount = std::max(m_rowCount, std::min(rows, kMaxRows));
    m_columnCount = std::max(m_columnCount, std::min(columns, kMaxColumns));
    if (m_rows.size() < m_rowCount)
        m_rows.resize(m_rowCount, Row(CellArenaAllocator<ExcelCell>(m_arena)));
}

ExcelCell* ExcelSheet::Cell(unsigned row, unsigned column)
{
    if (row >= kMaxRows || column >= kMaxColumns)
        return nullptr;
    if (row < m_rows.size()) {
        // A cell the sheet already holds is handed out as it is; the next cell of a row being
        // filled in order is added in the room the row has.
        Row& cells = m_rows[row];
        if (column < cells.size())
            return &cells[column];
        if (column == cells.size() && column < cells.capacity() && column < m_columnCount)
            return &cells.emplace_back();
    }
    Grow(row + 1, column + 1);
    // A row holds cells up to the last one asked for; the rest of the rectangle reads as
    // undefined cells without taking room.
    Row& cells = m_rows[row];
    if (cells.size() <= column) {
        // A row that grows beyond its room at least doubles it, so that a sheet filled column
        // by column moves each row a few times rather than once per column.
        if (cells.capacity() <= column)
            cells.reserve(std::min(kMaxColumns, std::max({column + 1, m_columnCount, static_cast<unsigned>(2 * cells.capacity())})));
        if (cells.size() == column)
            cells.emplace_back();  // the usual step: the next cell of a row filled in order
        else
            cells.resize(column + 1);
    }
    return &cells[column];
}

const ExcelCell* ExcelSheet::Peek(unsigned row, unsigned column) const
{
    if (row >= m_rows.size() || column >= m_rows[row].size())
        return nullptr;
    return &m_rows[row][column];
}

void ExcelSheet::LoadCells()
{
    Worksheet& worksheet = m_book.Worksheets().at(m_index);
    unsigned rows = static_cast<unsigned>(std::min<DWORD>(worksheet.dimensions.lastRowPlus1, kMaxRows));
    unsigned columns = std::min<unsigned>(worksheet.dimensions.lastColumnPlus1, kMaxColumns);
    if (rows == 0 && columns == 0) {
        for (auto& block : worksheet.cellTable.blocks) {
            for (CellBlock& cell : block.cells) {
                rows = std::max(rows, std::min<unsigned>(cell.GetRow() + 1u, kMaxRows));
                unsigned last = cell.GetColumn();
                if (auto* r = cell.Get<CellBlock::MulRK>())
                    last = std::max<unsigned>(last, r->lastColumn);
                if (auto* b = cell.Get<CellBlock::MulBlank>())
                    last = std::max<unsigned>(last, b->lastColumn);
                columns = std::max(columns, std::min<unsigned>(last + 1u, kMaxColumns));
            }
        }
    }
    Grow(rows, columns);
    for (auto& block : worksheet.cellTable.blocks) {
        // Each block's records are let go once they are cells, so the two are not held in
        // full at the same time.
        std::vector<CellBlock> records = std::move(block.cells);
        block.cells.clear();
        TakeCells(records);
    }
    // The cell records are now cells; saving builds new records from the cells, so the
    // sheet's copy of them is let go rather than kept twice.
    std::vector<Worksheet::CellTable::RowBlock>().swap(worksheet.cellTable.blocks);
    worksheet.cellTable.onBlockRead = nullptr;
    for (const auto& range : worksheet.mergedCells.ranges) {
        if (range.firstRow >= m_rowCount || range.firstColumn >= m_columnCount)
            continue;
        if (range.lastRow < range.firstRow || range.lastColumn < range.firstColumn)
            continue;
        ExcelCell* cell = Cell(range.firstRow, range.firstColumn);
        cell->mergeRows = static_cast<int16_t>(std::min(range.lastRow - range.firstRow + 1, 0x7FFF));
        cell->mergeColumns = static_cast<int16_t>(std::min(range.lastColumn - range.firstColumn + 1, 0x7FFF));
    }
}

void ExcelSheet::TakeCells(std::vector<CellBlock>& records)
{
    // The sheet takes its stated size first, so that each row is given its full width at once.
    const Worksheet& worksheet = m_book.Worksheets().at(m_index);
    Grow(static_cast<unsigned>(std::min<DWORD>(worksheet.dimensions.lastRowPlus1, kMaxRows)),
         std::min<unsigned>(worksheet.dimensions.lastColumnPlus1, kMaxColumns));
    auto cellAt = [this](unsigned row, unsigned column) { return Cell(row, column); };
    for (CellBlock& record : records) {
        const unsigned row = record.GetRow();
        const unsigned column = record.GetColumn();
        if (auto* r = record.Get<CellBlock::MulRK>()) {
            for (size_t i = 0; i < r->items.size(); ++i) {
                if (ExcelCell* cell = cellAt(row, column + static_cast<unsigned>(i))) {
                    cell->DecodeRK(static_cast<DWORD>(r->items[i].rk));
                    cell->xfIndex = r->items[i].xfIndex;
                }
            }
            continue;
        }
        if (auto* b = record.Get<CellBlock::MulBlank>()) {
            for (size_t i = 0; i < b->xfIndexes.size(); ++i)
                if (ExcelCell* cell = cellAt(row, column + static_cast<unsigned>(i)))
                    cell->xfIndex = b->xfIndexes[i];
            continue;
        }
        ExcelCell* cell = cellAt(row, column);
        if (cell == nullptr)
            continue;  // beyond the 65,536 x 256 grid
        if (auto* r = record.Get<CellBlock::Blank>()) {
            cell->xfIndex = r->xfIndex;
        } else if (auto* r = record.Get<CellBlock::Number>()) {
            cell->SetDouble(r->value);
            cell->xfIndex = r->xfIndex;
        } else if (auto* r = record.Get<CellBlock::BoolErr>()) {
            if (r->isError == 0)
                cell->SetInteger(r->value);
            else
                cell->SetError(r->value);
            cell->xfIndex = r->xfIndex;
        } else if (auto* r = record.Get<CellBlock::RK>()) {
            cell->DecodeRK(r->value);
            cell->xfIndex = r->xfIndex;
        } else if (auto* r = record.Get<CellBlock::LabelSST>()) {
            // A missing entry leaves the cell undefined. 8-bit entries hold the low
            // bytes of UTF-16 characters and are widened as such. The cells of one entry
            // share its text.
            if (r->sstIndex < m_book.Globals().sst.strings.size())
                cell->SetSharedText(m_book.SharedText(r->sstIndex));
            cell->xfIndex = r->xfIndex;
        } else if (auto* r = record.Get<CellBlock::Label>()) {
            cell->SetWideString(r->text.Text());
            cell->xfIndex = r->xfIndex;
        } else if (auto* r = record.Get<CellBlock::Formula>()) {
            cell->SetFormula(*r);
            cell->xfIndex = r->xfIndex;
        }
    }
    std::vector<CellBlock>().swap(records);  // their room goes back for the next block's records
}

size_t ExcelSheet::ReadCellRecord(const BYTE* p, size_t available)
{
    const int code = Varnex::PeekCode(p, available);
    if (code < 0)
        return 0;
    const size_t size = Varnex::ReadU16(p + 2);
    if (4 + size > available || Varnex::PeekCode(p + 4 + size, available - 4 - size) == Varnex::kContinueCode)
        return 0;
    const BYTE* body = p + 4;
    // Fields beyond the end of a short body read as zero, as in the record objects.
    auto field = [body, size](auto& value, size_t offset) { Varnex::GetLE(body, size, value, offset); };
    // The fixed fields lie in the first 14 bytes: they are read from a copy padded with zeros
    // rather than byte by byte with a bound each.
    BYTE fixed[14] = {};
    std::memcpy(fixed, body, std::min(size, sizeof fixed));
    auto u32 = [&fixed](size_t at) {
        return DWORD{fixed[at]} | DWORD{fixed[at + 1]} << 8 | DWORD{fixed[at + 2]} << 16 | DWORD{fixed[at + 3]} << 24;
    };
    const WORD row = Varnex::ReadU16(fixed);
    const WORD column = Varnex::ReadU16(fixed + 2);
    // The sheet takes its stated size first, as TakeCells does.
    const Worksheet::Dimensions& dimensions = m_book.Worksheets()[m_index].dimensions;
    if (dimensions.lastRowPlus1 > m_rowCount || dimensions.lastColumnPlus1 > m_columnCount)
        Grow(static_cast<unsigned>(std::min<DWORD>(dimensions.lastRowPlus1, kMaxRows)),
             std::min<unsigned>(dimensions.lastColumnPlus1, kMaxColumns));
    if (code == 0x00BD || code == 0x00BE) {
        // A run: row, first column, an item per column (XF index, and for MULRK an RK value),
        // last column; as many items as the columns name and the body holds.
        const size_t stride = code == 0x00BD ? 6 : 2;
        size_t count = 0;
        if (size >= 6) {
            WORD lastColumn = 0;
            field(lastColumn, size - 2);
            const int named = static_cast<int16_t>(lastColumn) - static_cast<int>(column) + 1;
            count = named > 0 ? std::min<size_t>(static_cast<size_t>(named), (size - 6) / stride) : 0;
        }
        for (size_t i = 0; i < count; ++i) {
            ExcelCell* cell = Cell(row, column + static_cast<unsigned>(i));
            if (cell == nullptr)
                continue;
            WORD xf = 0;
            field(xf, 4 + stride * i);
            if (code == 0x00BD) {
                int32_t rk = 0;
                field(rk, 6 + stride * i);
                cell->DecodeRK(static_cast<DWORD>(rk));
            }
            cell->xfIndex = xf;
        }
        return 4 + size;
    }
    const WORD xf = Varnex::ReadU16(fixed + 4);
    ExcelCell* cell = nullptr;
    switch (code) {
    case 0x0201:  // BLANK
        if ((cell = Cell(row, column)) != nullptr)
            cell->xfIndex = xf;
        break;
    case 0x0203: {  // NUMBER
        const std::uint64_t bits = std::uint64_t{u32(6)} | std::uint64_t{u32(10)} << 32;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if ((cell = Cell(row, column)) != nullptr) {
            cell->SetDouble(value);
            cell->xfIndex = xf;
        }
        break;
    }
    case 0x0205: {  // BOOLERR
        const BYTE value = fixed[6];
        const BYTE isError = fixed[7];
        if ((cell = Cell(row, column)) != nullptr) {
            if (isError == 0)
                cell->SetInteger(value);
            else
                cell->SetError(value);
            cell->xfIndex = xf;
        }
        break;
    }
    case 0x027E: {  // RK
        const DWORD value = u32(6);
        if ((cell = Cell(row, column)) != nullptr) {
            cell->DecodeRK(value);
            cell->xfIndex = xf;
        }
        break;
    }
    case 0x00FD: {  // LABELSST: a missing entry leaves the cell undefined
        const DWORD index = u32(6);
        if ((cell = Cell(row, column)) != nullptr) {
            if (index < m_book.Globals().sst.strings.size())
                cell->SetSharedText(m_book.SharedText(index));
            cell->xfIndex = xf;
        }
        break;
    }
    case 0x0204:    // LABEL
    case 0x00D6: {  // RSTRING, a LABEL with formatting runs behind its text
        // The text held in the record, as far as the record's bytes go and up to a terminator;
        // the runs are not kept. An empty text leaves the cell undefined, with its format.
        Varnex::WordCountString text;
        if (size > 6)
            text.Read(body + 6, size - 6);
        if ((cell = Cell(row, column)) != nullptr) {
            cell->SetWideString(text.Text());
            cell->xfIndex = xf;
        }
        break;
    }
    default:
        // A formula (0x0006, or 0x0406 as some writers code it): the records behind it (a shared
        // or array formula, a data table, the STRING of a text result) belong to it, so it is
        // left to be read whole as a record object.
        return 0;
    }
    return 4 + size;
}
