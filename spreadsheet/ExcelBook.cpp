#include "spreadsheet/ExcelBook.h"

#include "platform/base/CodePage.h"
#include "spreadsheet/HugePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

using Varnex::Worksheet;
using RowBlock = Worksheet::CellTable::RowBlock;
using CellBlock = RowBlock::CellBlock;

namespace {

constexpr char kStreamName[] = "Workbook";
constexpr WORD kSheetSelected = 0x0200;
constexpr size_t kRowsPerBlock = 32;
// The longest text a cell of the format holds; longer texts are cut when saved.
constexpr size_t kMaxTextUnits = 32767;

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
// 16-bit form, so narrow and wide cells of the same text share one too.
struct StringIndex {
    Varnex::Workbook::SharedStringTable& sst;
    std::unordered_map<std::u16string, DWORD> wide;

    DWORD Add(const std::u16string& text)
    {
        ++sst.total;
        if (text.size() > kMaxTextUnits)
            return IndexOf(text.substr(0, kMaxTextUnits));
        return IndexOf(text);
    }

    DWORD IndexOf(const std::u16string& text)
    {
        const auto found = wide.find(text);
        if (found != wide.end())
            return found->second;
        wide.emplace(text, sst.unique);
        sst.strings.emplace_back();
        sst.strings.back() = text;
        return sst.unique++;
    }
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

// The text a formula cell keeps from its STRING record, as UTF-16.
std::u16string CachedText(const ExcelCell& cell)
{
    const std::string& bytes = cell.NarrowText();
    Varnex::WordCountString text;
    if (bytes.empty() || text.Read(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()) == 0)
        return u"";
    return text.Text();
}

// A formula cell written as the value its formula last gave: a number, a text, a truth
// value or an error.
void StoreCachedValue(const ExcelCell& cell, unsigned row, unsigned column, CellBlock& record, StringIndex& strings)
{
    if (cell.HasNumericResult()) {
        SetCell<CellBlock::Number>(record, row, column, cell).value = cell.GetDouble();
        return;
    }
    const std::array<BYTE, 8>& result = cell.GetFormulaResult()->result;
    switch (result[0]) {
    case 0:  // a text, in the STRING record behind the formula
        SetCell<CellBlock::LabelSST>(record, row, column, cell).sstIndex = strings.Add(CachedText(cell));
        return;
    case 1:
    case 2: {
        auto& value = SetCell<CellBlock::BoolErr>(record, row, column, cell);
        value.value = result[2];
        value.isError = result[0] == 2 ? 1 : 0;
        return;
    }
    case 3:  // an empty text
        SetCell<CellBlock::LabelSST>(record, row, column, cell).sstIndex = strings.Add(u"");
        return;
    default:
        SetCell<CellBlock::Blank>(record, row, column, cell);
    }
}

// Appends the record of the cell at (row, column) and returns the column after the cells
// it covers: a run of two or more numbers of one kind that fit RK values becomes one MULRK.
unsigned StoreCell(const ExcelSheet& sheet, unsigned row, unsigned column, unsigned columns, CellBlock& record,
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
            SetCell<CellBlock::RK>(record, row, column, cell).value = RKOf(cell);
            return column + 1;
        }
        auto& mulRK = record.Set<CellBlock::MulRK>();
        mulRK.row = static_cast<WORD>(row);
        mulRK.firstColumn = static_cast<WORD>(column);
        mulRK.lastColumn = static_cast<WORD>(end - 1);
        for (unsigned c = column; c < end; ++c) {
            const ExcelCell& item = CellAt(sheet, row, c);
            mulRK.items.push_back({static_cast<WORD>(item.xfIndex), static_cast<int32_t>(RKOf(item))});
        }
        return end;
    }
    if (number) {
        SetCell<CellBlock::Number>(record, row, column, cell).value = cell.GetDouble();
    } else if (type == ExcelCell::kWideText) {
        SetCell<CellBlock::LabelSST>(record, row, column, cell).sstIndex = strings.Add(cell.WideText());
    } else if (type == ExcelCell::kNarrowText) {
        // Narrow texts are code page 936; the file keeps them as UTF-16.
        SetCell<CellBlock::LabelSST>(record, row, column, cell).sstIndex =
            strings.Add(codepage::ToUtf16(cell.NarrowText(), CP_ACP));
    } else if (type == ExcelCell::kError) {
        auto& error = SetCell<CellBlock::BoolErr>(record, row, column, cell);
        error.value = cell.GetErrorCode();
        error.isError = 1;
    } else if (type == ExcelCell::kFormula && cell.GetFormulaResult() != nullptr) {
        if (FormulaCanBeKept(sheet, *cell.GetFormulaResult()))
            StoreFormula(cell, SetCell<CellBlock::Formula>(record, row, column, cell));
        else
            StoreCachedValue(cell, row, column, record, strings);
    } else {
        SetCell<CellBlock::Blank>(record, row, column, cell);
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

// Fills `block` (emptied first) with the ROW and cell records of the 32 rows from `first`.
// Only cells the sheet holds become records: the untouched rest of the rectangle, however
// large, writes nothing (rows without cells have no ROW record).
void StoreBlock(const ExcelSheet& sheet, unsigned first, RowBlock& block, StringIndex& strings)
{
    block.rows.clear();
    block.cells.clear();
    block.dbCell.offsets.clear();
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
        block.dbCell.offsets.push_back(0);
        while (k < columns) {
            if (!Holds(sheet, j, k)) {
                ++k;
                continue;
            }
            k = StoreCell(sheet, j, k, columns, block.cells.emplace_back(), strings);
        }
    }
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
    for (CellBlock& cell : block.cells) {
        const DWORD size = cell.RecordSize();
        cellBytes += size;
        for (size_t r = 0; r < block.rows.size(); ++r) {
            if (block.rows[r].row == cell.GetRow()) {
                perRow[r] += size;
                hasCells[r] = true;
                break;
            }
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
        if (m_storage.ReadStreamA("Book", older) == CompoundDocument::kOk)
            return Refuse("Excel 5.0/95 workbooks are not supported");
        if (read == CompoundDocument::kDamaged)
            return Refuse("the workbook stream is damaged");
        return Refuse("the file holds no workbook stream");
    }
    if (Varnex::PeekCode(stream.data(), stream.size()) != 0x0809)
        return Refuse("the workbook stream does not begin with a BOF record");
    try {
        ParseWorkbookStream(stream.data(), stream.size());
        std::vector<BYTE>().swap(stream);  // the records hold what is needed now
        if (m_globals.bof.version < 0x0600)
            return Refuse("Excel 5.0/95 workbooks are not supported");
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
        StringIndex strings{m_globals.sst, {}};
        RowBlock block;
        for (size_t i = 0; i < m_sheets.size(); ++i) {
            const ExcelSheet& sheet = *m_sheets[i];
            Worksheet& worksheet = m_worksheets[i];
            PrepareSheet(sheet, worksheet);
            // Room for a full rectangle of the usual records at once, so that the table is not
            // copied as it grows; what is never written is never touched.
            tables[i].reserve(std::min<size_t>(size_t{sheet.GetRowCount()} * sheet.GetColumnCount() * 18, size_t{1} << 28));
            AdviseHugePages(tables[i]);
            for (unsigned j = 0; j < sheet.GetRowCount(); j += kRowsPerBlock) {
                StoreBlock(sheet, j, block, strings);
                if (block.rows.empty())
                    continue;
                const DWORD dbCell = LayOutBlock(block);
                std::vector<BYTE>& bytes = tables[i];
                const size_t at = bytes.size();
                bytes.resize(at + dbCell + block.dbCell.RecordSize());
                size_t written = at;
                for (RowBlock::Row& row : block.rows)
                    written += row.Write(bytes.data() + written);
                for (CellBlock& cell : block.cells)
                    written += cell.Write(bytes.data() + written);
                written += block.dbCell.Write(bytes.data() + written);
                if (written != bytes.size())
                    return false;  // sizes and bytes written must agree, or the offsets are wrong
                dbCells[i].push_back(static_cast<DWORD>(at + dbCell));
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
    StringIndex strings{m_globals.sst, {}};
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
