#include "spreadsheet/ExcelBook.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

using Varnex::Worksheet;
using RowBlock = Worksheet::CellTable::RowBlock;
using CellBlock = RowBlock::CellBlock;

namespace {

constexpr char kStreamName[] = "Workbook";
// The name Excel 5.0/95 gave its record stream; some writers give it to BIFF8 streams too, so
// the stream's first record, not its name, says which format it holds.
constexpr char kOlderStreamName[] = "Book";
constexpr WORD kSheetSelected = 0x0200;
constexpr size_t kRowsPerBlock = 32;
constexpr size_t kMaxTextUnits = ExcelBook::kMaxTextUnits;

// Why a record stream is not one this book reads, judged by its first record (BOF, whose
// first field is the format's version); empty for a BIFF8 stream.
std::string WhyNotBiff8(const std::vector<BYTE>& stream)
{
    const int code = Varnex::PeekCode(stream.data(), stream.size());
    if (code == 0x0009 || code == 0x0209 || code == 0x0409)
        return "Excel 4.0 and older workbooks are not supported";
    if (code < 0)
        return "the workbook stream is too short to begin with a BOF record";
    if (code != 0x0809) {
        char what[96];
        std::snprintf(what, sizeof what, "the workbook stream does not begin with a BOF record (it begins with 0x%04X)",
                      static_cast<unsigned>(code));
        return what;
    }
    if (stream.size() >= 6 && Varnex::ReadU16(stream.data() + 4) < 0x0600)
        return "Excel 5.0/95 workbooks are not supported";
    return {};
}

bool FitsRK(const ExcelCell& cell)
{
    if (cell.GetType() == ExcelCell::kInteger) {
        const int32_t n = cell.GetInteger();
        return n >= Varnex::kRKIntegerMin && n <= Varnex::kRKIntegerMax;
    }
    if (cell.GetType() == ExcelCell::kDouble) {
        const double d = cell.GetDouble();
        if (!Varnex::IsHundredthsExact(d))
            return false;
        const Varnex::RKValue back = Varnex::DecodeRK(Varnex::EncodeRKDouble(d));
        return back.kind == 2 && back.number == d;
    }
    return false;
}

DWORD RKOf(const ExcelCell& cell)
{
    if (cell.GetType() == ExcelCell::kInteger)
        return Varnex::EncodeRKInteger(cell.GetInteger());
    return Varnex::EncodeRKDouble(cell.GetDouble());
}

// Shared-string indexes of one save: equal texts share an entry. Every text is stored in
// 16-bit form, so narrow and wide cells of the same text share one too. The texts are found
// by their hash in an open table of slots, and compared where the table of strings keeps
// them: a large sheet looks up hundreds of thousands of texts, and a table of linked nodes
// cost a cache miss at every step of each look-up.
class StringIndex {
public:
    explicit StringIndex(Varnex::Workbook::SharedStringTable& table) : sst(table) {}

    DWORD Add(const std::u16string& text)
    {
        ++sst.total;
        if (text.size() > kMaxTextUnits)
            return IndexOf(std::u16string_view(text).substr(0, kMaxTextUnits));
        return IndexOf(text);
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t position = 0;  // in sst.strings, plus one; 0 for an empty slot
        DWORD index = 0;
    };

    DWORD IndexOf(std::u16string_view text)
    {
        if (2 * (m_used + 1) > m_slots.size())
            Grow();
        const std::uint64_t hash = std::hash<std::u16string_view>()(text);
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.position == 0) {
                slot = {hash, static_cast<std::uint32_t>(sst.strings.size() + 1), sst.unique};
                ++m_used;
                sst.strings.emplace_back();
                sst.strings.back() = std::u16string(text);
                return sst.unique++;
            }
            if (slot.hash == hash && sst.strings[slot.position - 1].wide == text)
                return slot.index;
        }
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(1024, 2 * old.size()), Slot{});
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.position == 0)
                continue;
            size_t at = slot.hash & mask;
            while (m_slots[at].position != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    Varnex::Workbook::SharedStringTable& sst;
    std::vector<Slot> m_slots;  // a power of two of them, at most half used
    size_t m_used = 0;
};

const ExcelCell kUndefinedCell;

// A cell of the sheet's rectangle; cells that were never asked for are undefined.
const ExcelCell& CellAt(const ExcelSheet& sheet, unsigned row, unsigned column)
{
    const ExcelCell* cell = sheet.Peek(row, column);
    return cell ? *cell : kUndefinedCell;
}

// True when the cell at (row, column) needs a record: it holds a value, or a format of
// its own (a blank cell with a style).
bool Holds(const ExcelSheet& sheet, unsigned row, unsigned column)
{
    const ExcelCell* cell = sheet.Peek(row, column);
    return cell && (cell->GetType() != ExcelCell::kUndefined || cell->xfIndex != 0);
}

template <typename T>
T& SetCell(CellBlock& record, unsigned row, unsigned column, const ExcelCell& cell)
{
    T& r = record.Set<T>();
    r.row = static_cast<WORD>(row);
    r.column = static_cast<WORD>(column);
    r.xfIndex = static_cast<WORD>(cell.xfIndex);
    return r;
}

void StoreFormula(const ExcelCell& cell, CellBlock::Formula& formula)
{
    const ExcelCell::FormulaResult& kept = *cell.GetFormulaResult();
    formula.result = kept.result;
    formula.tokens = kept.tokens;
    formula.options = kept.options;
    switch (kept.followingCode) {
    case 0x0221: case 0x0236: case 0x00BC: case 0x04BC:
        formula.kind = static_cast<int16_t>(kept.followingCode);
        break;
    default:
        formula.kind = -1;
    }
    auto restoreRange = [&](CellBlock::Formula::RangeRecord& range) {
        range.firstRow = kept.sharedFirstRow;
        range.lastRow = kept.sharedLastRow;
        range.firstColumn = kept.sharedFirstColumn;
        range.lastColumn = kept.sharedLastColumn;
    };
    switch (kept.followingCode) {
    case 0x00BC:
    case 0x04BC: {
        CellBlock::Formula::ShrFmla& shared = kept.followingCode == 0x00BC ? formula.shrFmla : formula.shrFmla1;
        restoreRange(shared);
        shared.useCount = kept.sharedUseCount;
        shared.tokens = kept.sharedTokens;
        break;
    }
    case 0x0221:
        restoreRange(formula.array);
        formula.array.options = kept.followerOptions;
        formula.array.tokens = kept.sharedTokens;
        break;
    case 0x0236:
        restoreRange(formula.table);
        formula.table.options = kept.followerOptions;
        formula.table.inputCells = kept.tableInputs;
        break;
    default: break;
    }
    const std::string& bytes = cell.NarrowText();
    formula.string.bytes.assign(bytes.begin(), bytes.end());
}

// Whether the parsed expression in `tokens` (a 2-byte length, then the tokens) refers only
// to what a saved book keeps: cells of its own sheet, constants, operators and functions.
// Defined names (NAME) and references to other sheets (EXTERNSHEET) are not written, so
// a formula with them would lose its references; a token this walk does not know, or an
// expression that runs past its bytes, counts as such a formula too.
bool RefersOnlyToKeptRecords(const std::vector<BYTE>& tokens)
{
    if (tokens.size() < 2)
        return false;
    const size_t length = size_t{tokens[0]} | size_t{tokens[1]} << 8;
    if (2 + length > tokens.size())
        return false;
    const BYTE* p = tokens.data() + 2;
    size_t at = 0;
    while (at < length) {
        const BYTE token = p[at++];
        // Reference and value classes (0x40, 0x60) share the sizes of the base token.
        const BYTE base = token >= 0x20 ? static_cast<BYTE>((token & 0x1F) | 0x20) : token;
        size_t size = 0;
        switch (base) {
        case 0x01: case 0x02: size = 4; break;  // part of a shared or array formula, data table
        case 0x17: {                             // a string constant
            if (at + 2 > length)
                return false;
            size = 2 + size_t{p[at]} * ((p[at + 1] & 1) ? 2 : 1);
            break;
        }
        case 0x19: {  // attributes: a choice carries a jump table
            if (at + 3 > length)
                return false;
            const size_t count = size_t{p[at + 1]} | size_t{p[at + 2]} << 8;
            size = (p[at] & 0x04) ? 3 + 2 * (count + 1) : 3;
            break;
        }
        case 0x1C: case 0x1D: size = 1; break;            // error, boolean
        case 0x1E: size = 2; break;                       // integer
        case 0x1F: size = 8; break;                       // number
        case 0x20: size = 7; break;                       // array constant
        case 0x21: size = 2; break;                       // function
        case 0x22: size = 3; break;                       // function with a varying argument count
        case 0x24: case 0x2A: case 0x2C: size = 4; break; // cell references
        case 0x25: case 0x2B: case 0x2D: size = 8; break; // area references
        case 0x26: case 0x27: case 0x28: size = 6; break; // memory areas
        case 0x29: size = 2; break;
        case 0x23:                                        // a defined name
        case 0x39:                                        // a name of another book
        case 0x3A: case 0x3B: case 0x3C: case 0x3D:       // references to other sheets
            return false;
        default:
            if (token >= 0x03 && token <= 0x16)
                break;  // operators, parentheses, a missing argument
            return false;
        }
        at += size;
    }
    return at == length;
}

// The FORMULA record of the cell whose expression a shared or array formula's first token
// points at, or null.
const ExcelCell::FormulaResult* PointedFormula(const ExcelSheet& sheet, const std::vector<BYTE>& tokens)
{
    if (tokens.size() < 7 || (tokens[2] != 0x01 && tokens[2] != 0x02))
        return nullptr;
    const unsigned row = unsigned{tokens[3]} | unsigned{tokens[4]} << 8;
    const unsigned column = unsigned{tokens[5]} | unsigned{tokens[6]} << 8;
    const ExcelCell* anchor = sheet.Peek(row, column);
    return anchor ? anchor->GetFormulaResult() : nullptr;
}

// Whether the cell's formula can be written as a formula: its own expression, or for a
// cell of a shared or array formula the expression kept with that formula, refers only to
// records a saved book keeps.
bool FormulaCanBeKept(const ExcelSheet& sheet, const ExcelCell::FormulaResult& kept)
{
    if (kept.tokens.size() >= 3 && kept.tokens[2] == 0x02)
        return true;  // a data table: its inputs are cells of this sheet
    if (kept.tokens.size() >= 3 && kept.tokens[2] == 0x01) {
        const ExcelCell::FormulaResult* anchor = PointedFormula(sheet, kept.tokens);
        if (!anchor)
            return false;  // the formula it is part of is not there
        switch (anchor->followingCode) {
        case 0x00BC: case 0x04BC: case 0x0221: return RefersOnlyToKeptRecords(anchor->sharedTokens);
        default: return false;
        }
    }
    return RefersOnlyToKeptRecords(kept.tokens);
}

// Where the records of cells go. RecordSink appends record objects to a row block; ByteSink
// writes the common records straight into the bytes of a cell table, which is how a book is
// saved: a large sheet then neither builds nor sizes an object for each of its cells. Both
// take the same records in the same order, and write them byte for byte alike.
struct RecordSink {
    std::vector<CellBlock>& cells;

    void Blank(unsigned row, unsigned column, const ExcelCell& cell)
    {
        SetCell<CellBlock::Blank>(cells.emplace_back(), row, column, cell);
    }
    void Number(unsigned row, unsigned column, const ExcelCell& cell, double value)
    {
        SetCell<CellBlock::Number>(cells.emplace_back(), row, column, cell).value = value;
    }
    void Label(unsigned row, unsigned column, const ExcelCell& cell, DWORD sstIndex)
    {
        SetCell<CellBlock::LabelSST>(cells.emplace_back(), row, column, cell).sstIndex = sstIndex;
    }
    void BoolErr(unsigned row, unsigned column, const ExcelCell& cell, BYTE value, BYTE isError)
    {
        auto& record = SetCell<CellBlock::BoolErr>(cells.emplace_back(), row, column, cell);
        record.value = value;
        record.isError = isError;
    }
    void Rk(unsigned row, unsigned column, const ExcelCell& cell)
    {
        SetCell<CellBlock::RK>(cells.emplace_back(), row, column, cell).value = RKOf(cell);
    }
    // The numbers of columns [column, end) of the row as one MULRK.
    void MulRk(const ExcelSheet& sheet, unsigned row, unsigned column, unsigned end)
    {
        auto& mulRK = cells.emplace_back().Set<CellBlock::MulRK>();
        mulRK.row = static_cast<WORD>(row);
        mulRK.firstColumn = static_cast<WORD>(column);
        mulRK.lastColumn = static_cast<WORD>(end - 1);
        for (unsigned c = column; c < end; ++c) {
            const ExcelCell& item = CellAt(sheet, row, c);
            mulRK.items.push_back({static_cast<WORD>(item.xfIndex), static_cast<int32_t>(RKOf(item))});
        }
    }
    void Formula(unsigned row, unsigned column, const ExcelCell& cell)
    {
        StoreFormula(cell, SetCell<CellBlock::Formula>(cells.emplace_back(), row, column, cell));
    }
};

struct ByteSink {
    std::vector<BYTE>& out;
    CellBlock formula;  // a formula's records are built as objects, then written

    // Appends a record of `body` bytes whose body starts with row, column and XF index;
    // returns where the fields behind those go.
    BYTE* Head(WORD code, WORD body, unsigned row, unsigned column, const ExcelCell& cell)
    {
        const size_t at = out.size();
        out.resize(at + 4 + body);
        BYTE* p = out.data() + at;
        Varnex::WriteU16(p, code);
        Varnex::WriteU16(p + 2, body);
        Varnex::WriteU16(p + 4, static_cast<WORD>(row));
        Varnex::WriteU16(p + 6, static_cast<WORD>(column));
        Varnex::WriteU16(p + 8, static_cast<WORD>(cell.xfIndex));
        return p + 10;
    }
    static void PutU32(BYTE* p, DWORD value)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<BYTE>(value >> (8 * i));
    }

    void Blank(unsigned row, unsigned column, const ExcelCell& cell) { Head(0x0201, 6, row, column, cell); }
    void Number(unsigned row, unsigned column, const ExcelCell& cell, double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        BYTE* p = Head(0x0203, 14, row, column, cell);
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<BYTE>(bits >> (8 * i));
    }
    void Label(unsigned row, unsigned column, const ExcelCell& cell, DWORD sstIndex)
    {
        PutU32(Head(0x00FD, 10, row, column, cell), sstIndex);
    }
    void BoolErr(unsigned row, unsigned column, const ExcelCell& cell, BYTE value, BYTE isError)
    {
        BYTE* p = Head(0x0205, 8, row, column, cell);
        p[0] = value;
        p[1] = isError;
    }
    void Rk(unsigned row, unsigned column, const ExcelCell& cell) { PutU32(Head(0x027E, 10, row, column, cell), RKOf(cell)); }
    void MulRk(const ExcelSheet& sheet, unsigned row, unsigned column, unsigned end)
    {
        const unsigned count = end - column;
        const WORD body = static_cast<WORD>(6 + 6 * count);
        const size_t at = out.size();
        out.resize(at + 4 + body);
        BYTE* p = out.data() + at;
        Varnex::WriteU16(p, 0x00BD);
        Varnex::WriteU16(p + 2, body);
        Varnex::WriteU16(p + 4, static_cast<WORD>(row));
        Varnex::WriteU16(p + 6, static_cast<WORD>(column));
        for (unsigned i = 0; i < count; ++i) {
            const ExcelCell& item = CellAt(sheet, row, column + i);
            Varnex::WriteU16(p + 8 + 6 * i, static_cast<WORD>(item.xfIndex));
            PutU32(p + 10 + 6 * i, RKOf(item));
        }
        Varnex::WriteU16(p + 8 + 6 * count, static_cast<WORD>(end - 1));
    }
    void Formula(unsigned row, unsigned column, const ExcelCell& cell)
    {
        StoreFormula(cell, SetCell<CellBlock::Formula>(formula, row, column, cell));
        const size_t at = out.size();
        out.resize(at + formula.RecordSize());
        formula.Write(out.data() + at);
    }
};

// A formula cell written as the value its formula last gave: a number, a text, a truth
// value or an error.
template <class Sink>
void StoreCachedValue(const ExcelCell& cell, unsigned row, unsigned column, Sink& sink, StringIndex& strings)
{
    if (cell.HasNumericResult()) {
        sink.Number(row, column, cell, cell.GetDouble());
        return;
    }
    const std::array<BYTE, 8>& result = cell.GetFormulaResult()->result;
    switch (result[0]) {
    case 0:  // a text, in the STRING record behind the formula
        sink.Label(row, column, cell, strings.Add(cell.CachedText()));
        return;
    case 1:
    case 2:
        sink.BoolErr(row, column, cell, result[2], result[0] == 2 ? 1 : 0);
        return;
    case 3:  // an empty text
        sink.Label(row, column, cell, strings.Add(u""));
        return;
    default:
        sink.Blank(row, column, cell);
    }
}

// Gives the sink the record of the cell at (row, column) and returns the column after the
// cells it covers: a run of two or more numbers of one kind that fit RK values becomes one MULRK.
template <class Sink>
unsigned StoreCell(const ExcelSheet& sheet, unsigned row, unsigned column, unsigned columns, Sink& sink,
                   StringIndex& strings)
{
    const ExcelCell& cell = CellAt(sheet, row, column);
    const unsigned type = cell.GetType();
    const bool number = type == ExcelCell::kInteger || type == ExcelCell::kDouble;
    if (number && FitsRK(cell)) {
        unsigned end = column + 1;
        while (end < columns && CellAt(sheet, row, end).GetType() == type && FitsRK(CellAt(sheet, row, end)))
            ++end;
        if (end - column < 2) {
            sink.Rk(row, column, cell);
            return column + 1;
        }
        sink.MulRk(sheet, row, column, end);
        return end;
    }
    if (number) {
        sink.Number(row, column, cell, cell.GetDouble());
    } else if (type == ExcelCell::kWideText) {
        sink.Label(row, column, cell, strings.Add(cell.WideText()));
    } else if (type == ExcelCell::kNarrowText) {
        // Narrow texts are code page 936; the file keeps them as UTF-16.
        sink.Label(row, column, cell, strings.Add(codepage::ToUtf16(cell.NarrowText(), CP_ACP)));
    } else if (type == ExcelCell::kError) {
        sink.BoolErr(row, column, cell, cell.GetErrorCode(), 1);
    } else if (type == ExcelCell::kFormula && cell.GetFormulaResult() != nullptr) {
        if (FormulaCanBeKept(sheet, *cell.GetFormulaResult()))
            sink.Formula(row, column, cell);
        else
            StoreCachedValue(cell, row, column, sink, strings);
    } else {
        sink.Blank(row, column, cell);
    }
    return column + 1;
}

// Sets a worksheet's records other than its cells from the sheet: the index range, the
// dimensions, the column information and the joined ranges.
void PrepareSheet(const ExcelSheet& sheet, Worksheet& worksheet)
{
    const unsigned rows = sheet.GetRowCount();
    const unsigned columns = sheet.GetColumnCount();
    worksheet.index.firstRow = 0;
    worksheet.index.lastRowPlus1 = rows;
    worksheet.dimensions.firstRow = 0;
    worksheet.dimensions.lastRowPlus1 = rows;
    worksheet.dimensions.firstColumn = 0;
    worksheet.dimensions.lastColumnPlus1 = static_cast<WORD>(columns);
    worksheet.colInfos.entries = sheet.columnInformation.entries;
    worksheet.cellTable.blocks.clear();
    worksheet.mergedCells.ranges.clear();
    for (unsigned j = 0; j < rows; ++j) {
        for (unsigned k = 0; k < columns; ++k) {
            const ExcelCell* cell = sheet.Peek(j, k);
            if (cell && (cell->mergeRows > 1 || cell->mergeColumns > 1)) {
                worksheet.mergedCells.ranges.emplace_back(
                    static_cast<WORD>(j), static_cast<WORD>(j + std::max<int>(cell->mergeRows, 1) - 1),
                    static_cast<WORD>(k), static_cast<WORD>(k + std::max<int>(cell->mergeColumns, 1) - 1));
            }
        }
    }
}

// Gives the sink the cell records of the 32 rows from `first` and appends their ROW records to
// `block`; `rowDone` is called after each row's cells. Only cells the sheet holds become
// records: the untouched rest of the rectangle, however large, writes nothing (rows without
// cells have no ROW record).
template <class Sink, class RowDone>
void StoreRows(const ExcelSheet& sheet, unsigned first, RowBlock& block, StringIndex& strings, Sink& sink,
               RowDone rowDone)
{
    const unsigned columns = sheet.GetColumnCount();
    const unsigned end = std::min<unsigned>(sheet.GetRowCount(), first + kRowsPerBlock);
    for (unsigned j = first; j < end && columns > 0; ++j) {
        unsigned k = 0;
        while (k < columns && !Holds(sheet, j, k))
            ++k;
        if (k == columns)
            continue;
        RowBlock::Row row;
        row.row = static_cast<WORD>(j);
        row.lastColumnPlus1 = static_cast<WORD>(columns);
        block.rows.push_back(row);
        while (k < columns) {
            if (!Holds(sheet, j, k)) {
                ++k;
                continue;
            }
            k = StoreCell(sheet, j, k, columns, sink, strings);
        }
        rowDone();
    }
}

// Fills `block` (emptied first) with the ROW and cell records of the 32 rows from `first`.
void StoreBlock(const ExcelSheet& sheet, unsigned first, RowBlock& block, StringIndex& strings)
{
    block.rows.clear();
    block.cells.clear();
    block.dbCell.offsets.clear();
    RecordSink sink{block.cells};
    StoreRows(sheet, first, block, strings, sink, [&block] { block.dbCell.offsets.push_back(0); });
}

// Sizes a block's records and sets its DBCELL offsets; returns the bytes of its ROW and cell
// records, which is where its DBCELL stands from the block's start.
DWORD LayOutBlock(RowBlock& block)
{
    DWORD rowBytes = 0;
    for (RowBlock::Row& row : block.rows)
        rowBytes += row.RecordSize();
    // Bytes of the cell records of each row of the block, in row order.
    std::vector<DWORD> perRow(block.rows.size(), 0);
    std::vector<bool> hasCells(block.rows.size(), false);
    DWORD cellBytes = 0;
    // Cells usually come row by row, so the row of the cell before is tried first; a cell out
    // of that order is looked for from the first row.
    size_t current = 0;
    for (CellBlock& cell : block.cells) {
        const DWORD size = cell.RecordSize();
        cellBytes += size;
        const WORD row = cell.GetRow();
        if (current >= block.rows.size() || block.rows[current].row != row) {
            current = 0;
            while (current < block.rows.size() && block.rows[current].row != row)
                ++current;
        }
        if (current < block.rows.size()) {
            perRow[current] += size;
            hasCells[current] = true;
        }
    }
    block.dbCell.firstRowOffset = rowBytes + cellBytes;
    block.dbCell.offsets.assign(block.rows.size(), 0);
    for (size_t r = 0; r < block.rows.size(); ++r) {
        if (!hasCells[r])
            continue;
        block.dbCell.offsets[r] = static_cast<WORD>(r == 0 ? rowBytes - 20 : perRow[r - 1]);
    }
    block.dbCell.RecordSize();
    return rowBytes + cellBytes;
}

// Appends to `bytes` the row block of the 32 rows from `first`: its ROW records, its cell
// records (through the sink, which writes them straight as bytes) and its DBCELL; `block`
// keeps the ROW and DBCELL records, `dbCellAt` is where the DBCELL stands in `bytes` (0 with
// nothing appended when none of the rows holds a cell). False when the sizes and the bytes
// written disagree: the offsets would be wrong.
bool WriteBlock(const ExcelSheet& sheet, unsigned first, RowBlock& block, StringIndex& strings, ByteSink& sink,
                std::vector<BYTE>& bytes, size_t& dbCellAt)
{
    block.rows.clear();
    block.cells.clear();
    block.dbCell.offsets.clear();
    std::vector<BYTE>& cells = sink.out;
    cells.clear();
    std::array<DWORD, kRowsPerBlock> perRow{};  // bytes of each row's cell records
    size_t rowStart = 0;
    StoreRows(sheet, first, block, strings, sink, [&] {
        perRow[block.rows.size() - 1] = static_cast<DWORD>(cells.size() - rowStart);
        rowStart = cells.size();
    });
    dbCellAt = 0;
    if (block.rows.empty())
        return true;
    // The DBCELL as LayOutBlock sets it: every row here has at least one cell record.
    DWORD rowBytes = 0;
    for (RowBlock::Row& row : block.rows)
        rowBytes += row.RecordSize();
    const DWORD cellBytes = static_cast<DWORD>(cells.size());
    block.dbCell.firstRowOffset = rowBytes + cellBytes;
    block.dbCell.offsets.assign(block.rows.size(), 0);
    for (size_t r = 0; r < block.rows.size(); ++r)
        block.dbCell.offsets[r] = static_cast<WORD>(r == 0 ? rowBytes - 20 : perRow[r - 1]);
    const size_t at = bytes.size();
    bytes.resize(at + rowBytes + cellBytes + block.dbCell.RecordSize());
    size_t written = at;
    for (RowBlock::Row& row : block.rows)
        written += row.Write(bytes.data() + written);
    std::copy(cells.begin(), cells.end(), bytes.begin() + static_cast<std::ptrdiff_t>(written));
    written += cellBytes;
    written += block.dbCell.Write(bytes.data() + written);
    dbCellAt = at + rowBytes + cellBytes;
    return written == bytes.size();
}

// Rebuilds a worksheet's records from the sheet's cells, 32 rows to a row block; blocks
// without rows are left out.
void StoreSheet(const ExcelSheet& sheet, Worksheet& worksheet, StringIndex& strings)
{
    PrepareSheet(sheet, worksheet);
    auto& blocks = worksheet.cellTable.blocks;
    for (unsigned j = 0; j < sheet.GetRowCount(); j += kRowsPerBlock) {
        RowBlock block;
        StoreBlock(sheet, j, block, strings);
        if (!block.rows.empty())
            blocks.push_back(std::move(block));
    }
    worksheet.index.positions.assign(blocks.size(), 0);
}

// The records of a worksheet ahead of its cell table and behind it.
DWORD HeadSize(Worksheet& worksheet)
{
    return worksheet.bof.RecordSize() + worksheet.index.RecordSize() + worksheet.colInfos.RecordSize() +
           worksheet.dimensions.RecordSize();
}

DWORD TailSize(Worksheet& worksheet)
{
    return worksheet.window2.RecordSize() + worksheet.mergedCells.RecordSize() + worksheet.eof.RecordSize();
}

} // namespace

ExcelBook::ExcelBook() = default;

ExcelBook::ExcelBook(const char* file)
{
    Load(file);
}

ExcelBook::~ExcelBook() = default;

void ExcelBook::Reset()
{
    m_globals = Varnex::Workbook();
    m_sharedTexts.clear();
    m_worksheets.clear();
    m_sheets.clear();
}

std::shared_ptr<const std::u16string> ExcelBook::SharedText(size_t index)
{
    const auto& strings = m_globals.sst.strings;
    if (index >= strings.size())
        return nullptr;
    if (m_sharedTexts.size() != strings.size())
        m_sharedTexts.resize(strings.size());
    std::shared_ptr<const std::u16string>& text = m_sharedTexts[index];
    if (!text) {
        std::u16string characters = strings[index].Text();
        // A cell's text ends at a terminator, as when it is set one by one.
        if (const size_t zero = characters.find(u'\0'); zero != std::u16string::npos)
            characters.resize(zero);
        if (characters.empty())
            return nullptr;
        text = std::make_shared<const std::u16string>(std::move(characters));
    }
    return text;
}

bool ExcelBook::Refuse(std::string reason)
{
    Reset();
    m_loadError = std::move(reason);
    return false;
}

// Says why the compound file could not be opened; a file of an older format, which is a
// bare record stream, is named as such.
void ExcelBook::ExplainOpenFailure(const char* path)
{
    using Failure = CompoundDocument::OpenFailure;
    switch (m_storage.LastOpenFailure()) {
    case Failure::NoFile: m_loadError = "the file cannot be opened"; return;
    case Failure::UnsupportedSectors: m_loadError = "the file's sector sizes are not supported"; return;
    case Failure::DamagedTables: m_loadError = "the file's allocation tables are damaged"; return;
    default: break;
    }
    BYTE head[4] = {};
    if (FILE* f = std::fopen(path, "rb")) {
        const size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        const WORD code = n >= 2 ? static_cast<WORD>(head[0] | (head[1] << 8)) : 0;
        if (code == 0x0009 || code == 0x0209 || code == 0x0409 || code == 0x0809) {
            m_loadError = "Excel 4.0 and older workbooks are not supported";
            return;
        }
    }
    m_loadError = "not an Excel 97-2003 workbook (no compound document)";
}

bool ExcelBook::Load(const char* path)
{
    m_loadError.clear();
    if (m_storage.IsOpen())
        m_storage.Close();
    if (path == nullptr) {
        m_loadError = "no file name";
        return false;
    }
    // Read access is enough to load, so read-only files can be imported too.
    if (!m_storage.OpenA(path, BlockFile::kRead)) {
        ExplainOpenFailure(path);
        return false;
    }
    Reset();
    std::vector<BYTE> stream;
    const int read = m_storage.ReadStreamA(kStreamName, stream);
    if (read != CompoundDocument::kOk || stream.empty()) {
        std::vector<BYTE> older;
        const int olderRead = m_storage.ReadStreamA(kOlderStreamName, older);
        if (olderRead == CompoundDocument::kOk && !older.empty())
            stream.swap(older);
        else if (read == CompoundDocument::kDamaged || olderRead == CompoundDocument::kDamaged)
            return Refuse("the workbook stream is damaged");
        else
            return Refuse("the file holds no workbook stream");
    }
    if (std::string why = WhyNotBiff8(stream); !why.empty())
        return Refuse(std::move(why));
    try {
        ParseWorkbookStream(stream.data(), stream.size());
        std::vector<BYTE>().swap(stream);  // the records hold what is needed now
        // What follows FILEPASS is enciphered: read as it stands it is only garbage.
        if (m_globals.encrypted)
            return Refuse("encrypted (password-protected) workbooks are not supported");
        BuildSheets();
    } catch (const Varnex::FormatError& error) {
        return Refuse(std::string("the workbook stream is damaged: ") + error.what());
    }
    return true;
}

size_t ExcelBook::ParseWorkbookStream(const BYTE* bytes, size_t length)
{
    if (Varnex::PeekCode(bytes, length) != 0x0809)
        return 0;
    size_t pos = 0;
    bool globalsRead = false;
    do {
        Varnex::BOF bof;
        const size_t n = bof.Read(bytes + pos, length - pos);
        if (n == 0)
            throw Varnex::FormatError("a BOF record runs past the end of the stream");
        if (bof.type == 0x0005) {
            pos += m_globals.Read(bytes + pos, length - pos);
            globalsRead = true;
        } else if (bof.type == 0x0010) {
            m_worksheets.emplace_back();
            // With the globals (and their shared strings) read, each row block becomes cells
            // as soon as it is read: a large sheet's records are never all held at once.
            if (globalsRead) {
                const unsigned index = static_cast<unsigned>(m_worksheets.size() - 1);
                while (m_sheets.size() <= index)
                    m_sheets.push_back(std::make_unique<ExcelSheet>(*this, static_cast<unsigned>(m_sheets.size())));
                ExcelSheet* sheet = m_sheets[index].get();
                m_worksheets.back().cellTable.onBlockRead = [sheet](Worksheet::CellTable& table) {
                    // Cells found outside any row block join the block before this one: they
                    // are taken first, in the order of the stream.
                    const size_t count = table.blocks.size();
                    for (size_t b = count >= 2 ? count - 2 : 0; b < count; ++b)
                        sheet->TakeCells(table.blocks[b].cells);
                };
                // The common cell records become cells as they are read, without an object each.
                m_worksheets.back().cellTable.onCellRecord = [sheet](Worksheet::CellTable& table, const BYTE* p,
                                                                     size_t available) -> size_t {
                    // Cells found outside any row block before this block are taken first, so
                    // that the cells are made in the order of the stream.
                    const size_t count = table.blocks.size();
                    if (count >= 2 && !table.blocks[count - 2].cells.empty())
                        sheet->TakeCells(table.blocks[count - 2].cells);
                    return sheet->ReadCellRecord(p, available);
                };
            }
            pos += m_worksheets.back().Read(bytes + pos, length - pos);
        } else {
            pos += n;
        }
    } while (pos < length && Varnex::PeekCode(bytes + pos, length - pos) == 0x0809);
    return pos;
}

void ExcelBook::BuildSheets()
{
    // Sheets whose blocks became cells while they were read are kept and finished.
    m_sheets.resize(std::min(m_sheets.size(), m_worksheets.size()));
    for (unsigned i = 0; i < m_worksheets.size(); ++i) {
        if (i == m_sheets.size())
            m_sheets.push_back(std::make_unique<ExcelSheet>(*this, i));
        ExcelSheet& sheet = *m_sheets[i];
        sheet.LoadCells();
        sheet.columnInformation.entries = m_worksheets[i].colInfos.entries;
    }
    // The lists stay aligned: a sheet without BOUNDSHEET gets a default one, and the
    // BOUNDSHEETs of substreams that were not read (charts, macros) are dropped.
    m_globals.boundSheets.resize(m_sheets.size());
}

ExcelSheet* ExcelBook::GetWorksheet(unsigned index)
{
    return index < m_sheets.size() ? m_sheets[index].get() : nullptr;
}

void ExcelBook::CreateNew(unsigned sheets)
{
    Reset();
    m_globals.fonts.assign(1, Varnex::Workbook::Font());
    m_globals.xfs.assign(21, Varnex::Workbook::XF());
    m_globals.styles.assign(6, Varnex::Workbook::Style());
    m_globals.boundSheets.assign(1, Varnex::Workbook::BoundSheet());
    m_worksheets.assign(1, Worksheet());
    m_sheets.push_back(std::make_unique<ExcelSheet>(*this, 0));
    for (unsigned i = 1; i < std::max(sheets, 1u); ++i)
        AddWorksheet(kAppend);
}

ExcelSheet* ExcelBook::AddWorksheet(unsigned position)
{
    for (unsigned k = GetSheetCount() + 1;; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "Sheet%u", k);
        if (ExcelSheet* sheet = AddNamedWorksheet(name, position))
            return sheet;
    }
}

ExcelSheet* ExcelBook::AddNamedWorksheet(const char* name, unsigned position)
{
    if (name == nullptr)
        return nullptr;
    // Names beyond ASCII go into the file as UTF-16: an 8-bit name would be read as
    // Latin-1 by every reader.
    const std::string narrow(name);
    const bool ascii = std::all_of(narrow.begin(), narrow.end(), [](char c) { return static_cast<BYTE>(c) < 0x80; });
    const std::u16string wide = codepage::ToUtf16(narrow, CP_ACP);
    for (const auto& bound : m_globals.boundSheets)
        if (bound.name.Text() == wide)
            return nullptr;
    Varnex::Workbook::BoundSheet bound;
    if (ascii)
        bound.name = narrow;
    else
        bound.name = wide;
    Worksheet worksheet;
    worksheet.window2.options &= static_cast<WORD>(~kSheetSelected);
    ExcelSheet* added = nullptr;
    if (position == kAppend || position >= m_sheets.size()) {
        m_globals.boundSheets.push_back(std::move(bound));
        m_worksheets.push_back(std::move(worksheet));
        m_sheets.push_back(std::make_unique<ExcelSheet>(*this, static_cast<unsigned>(m_worksheets.size() - 1)));
        added = m_sheets.back().get();
    } else {
        m_globals.boundSheets.insert(m_globals.boundSheets.begin() + position, std::move(bound));
        m_worksheets.insert(m_worksheets.begin() + position, std::move(worksheet));
        m_sheets.insert(m_sheets.begin() + position, std::make_unique<ExcelSheet>(*this, position));
        added = m_sheets[position].get();
        for (unsigned i = position + 1; i < m_sheets.size(); ++i)
            m_sheets[i]->SetIndex(i);
    }
    return added;
}

bool ExcelBook::SaveAs(const char* path)
{
    if (m_storage.IsOpen())
        m_storage.Close();
    if (path == nullptr || !m_storage.CreateA(path) || m_storage.CreateStream(kStreamName) != CompoundDocument::kOk)
        return false;
    return WriteWorkbookStream();
}

bool ExcelBook::WriteWorkbookStream()
{
    if (!m_storage.IsOpen())
        return false;
    // Each sheet's cell table is built and written one row block at a time into bytes of its
    // own; of the records only the blocks' ROW and DBCELL records are kept. A large sheet so
    // never holds a record for each of its cells, which took more memory and time than the cells.
    std::vector<std::vector<BYTE>> tables(m_sheets.size());
    std::vector<std::vector<DWORD>> dbCells(m_sheets.size());  // each block's DBCELL in its table
    {
        ResetRecords();
        StringIndex strings{m_globals.sst};
        RowBlock block;
        std::vector<BYTE> cellBytes;  // one block's cell records at a time
        ByteSink sink{cellBytes, {}};
        for (size_t i = 0; i < m_sheets.size(); ++i) {
            const ExcelSheet& sheet = *m_sheets[i];
            Worksheet& worksheet = m_worksheets[i];
            PrepareSheet(sheet, worksheet);
            // Room for a full rectangle of the usual records at once, so that the table is not
            // copied as it grows; what is never written is never touched.
            tables[i].reserve(std::min<size_t>(size_t{sheet.GetRowCount()} * sheet.GetColumnCount() * 18, size_t{1} << 28));
            AdviseHugePages(tables[i]);
            for (unsigned j = 0; j < sheet.GetRowCount(); j += kRowsPerBlock) {
                size_t dbCellAt = 0;
                if (!WriteBlock(sheet, j, block, strings, sink, tables[i], dbCellAt))
                    return false;
                if (dbCellAt == 0)
                    continue;  // no row of the block holds a cell
                dbCells[i].push_back(static_cast<DWORD>(dbCellAt));
                RowBlock kept;
                kept.rows = block.rows;
                kept.dbCell = block.dbCell;
                worksheet.cellTable.blocks.push_back(std::move(kept));
            }
            worksheet.index.positions.assign(dbCells[i].size(), 0);
        }
    }
    // The shared strings are complete now, so the globals' size is known, and with it where
    // every sheet and every DBCELL stands.
    DWORD p = m_globals.RecordSize();
    for (size_t i = 0; i < m_worksheets.size(); ++i) {
        Worksheet& worksheet = m_worksheets[i];
        if (i < m_globals.boundSheets.size())
            m_globals.boundSheets[i].position = p;
        const DWORD head = HeadSize(worksheet);
        for (size_t b = 0; b < dbCells[i].size(); ++b)
            worksheet.index.positions[b] = p + head + dbCells[i][b];
        p += head + static_cast<DWORD>(tables[i].size()) + TailSize(worksheet);
    }
    const size_t total = p;
    std::vector<BYTE> buffer;
    buffer.reserve(total);
    AdviseHugePages(buffer);
    buffer.resize(total, 0);
    size_t at = m_globals.Write(buffer.data());
    for (size_t i = 0; i < m_worksheets.size(); ++i) {
        Worksheet& worksheet = m_worksheets[i];
        at += worksheet.bof.Write(buffer.data() + at);
        at += worksheet.index.Write(buffer.data() + at);
        at += worksheet.colInfos.Write(buffer.data() + at);
        at += worksheet.dimensions.Write(buffer.data() + at);
        if (at + tables[i].size() > total)
            return false;
        std::copy(tables[i].begin(), tables[i].end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
        at += tables[i].size();
        std::vector<BYTE>().swap(tables[i]);
        at += worksheet.window2.Write(buffer.data() + at);
        at += worksheet.mergedCells.Write(buffer.data() + at);
        at += worksheet.eof.Write(buffer.data() + at);
    }
    if (at != total)
        return false;  // sizes and bytes written must agree, or the offsets are wrong
    return m_storage.WriteStreamA(kStreamName, buffer, total) == CompoundDocument::kOk;
}

void ExcelBook::ResetRecords()
{
    m_worksheets.resize(m_sheets.size());
    for (size_t i = 0; i < m_worksheets.size(); ++i) {
        m_worksheets[i] = Worksheet();
        if (i > 0)
            m_worksheets[i].window2.options &= static_cast<WORD>(~kSheetSelected);
    }
    while (m_globals.boundSheets.size() < m_sheets.size())
        m_globals.boundSheets.emplace_back();
    m_globals.sst.total = 0;
    m_globals.sst.unique = 0;
    m_globals.sst.strings.clear();
    m_sharedTexts.clear();
}

void ExcelBook::StoreCells()
{
    ResetRecords();
    StringIndex strings{m_globals.sst};
    for (size_t i = 0; i < m_sheets.size(); ++i)
        StoreSheet(*m_sheets[i], m_worksheets[i], strings);
}

void ExcelBook::UpdateSheetPositions()
{
    DWORD p = m_globals.RecordSize();
    for (size_t i = 0; i < m_globals.boundSheets.size() && i < m_worksheets.size(); ++i) {
        m_globals.boundSheets[i].position = p;
        p += m_worksheets[i].RecordSize();
    }
}

void ExcelBook::UpdateCellIndex()
{
    DWORD p = m_globals.RecordSize();
    for (Worksheet& worksheet : m_worksheets) {
        p += HeadSize(worksheet);
        worksheet.index.positions.resize(worksheet.cellTable.blocks.size());
        for (size_t b = 0; b < worksheet.cellTable.blocks.size(); ++b) {
            RowBlock& block = worksheet.cellTable.blocks[b];
            p += LayOutBlock(block);
            worksheet.index.positions[b] = p;
            p += block.dbCell.RecordSize();
        }
        p += TailSize(worksheet);
    }
}
