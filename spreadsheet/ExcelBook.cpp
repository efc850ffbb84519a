#include "spreadsheet/ExcelBook.h"

#include "platform/base/CodePage.h"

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

// Shared-string indexes of one save: equal texts of the same form share an entry.
struct StringIndex {
    Varnex::Workbook::SharedStringTable& sst;
    std::unordered_map<std::string, DWORD> narrow;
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
    m_worksheets.clear();
    m_sheets.clear();
}

bool ExcelBook::Load(const char* path)
{
    if (m_storage.IsOpen())
        m_storage.Close();
    // Read access is enough to load, so read-only files can be imported too.
    if (path == nullptr || !m_storage.OpenA(path, BlockFile::kRead))
        return false;
    Reset();
    std::vector<BYTE> stream;
    if (m_storage.ReadStreamA(kStreamName, stream) != CompoundDocument::kOk || stream.empty())
        return false;
    try {
        ParseWorkbookStream(stream.data(), stream.size());
        std::vector<BYTE>().swap(stream);  // the records hold what is needed now
        BuildSheets();
    } catch (const Varnex::FormatError&) {
        Reset();
        return false;
    }
    return true;
}

size_t ExcelBook::ParseWorkbookStream(const BYTE* bytes, size_t length)
{
    if (Varnex::PeekCode(bytes, length) != 0x0809)
        return 0;
    size_t pos = 0;
    do {
        Varnex::BOF bof;
        const size_t n = bof.Read(bytes + pos, length - pos);
        if (n == 0)
            throw Varnex::FormatError("a BOF record runs past the end of the stream");
        if (bof.type == 0x0005) {
            pos += m_globals.Read(bytes + pos, length - pos);
        } else if (bof.type == 0x0010) {
            m_worksheets.emplace_back();
            pos += m_worksheets.back().Read(bytes + pos, length - pos);
        } else {
            pos += n;
        }
    } while (pos < length && Varnex::PeekCode(bytes + pos, length - pos) == 0x0809);
    return pos;
}

void ExcelBook::BuildSheets()
{
    m_sheets.clear();
    for (unsigned i = 0; i < m_worksheets.size(); ++i) {
        auto sheet = std::make_unique<ExcelSheet>(*this, i);
        sheet->LoadCells();
        sheet->columnInformation.entries = m_worksheets[i].colInfos.entries;
        m_sheets.push_back(std::move(sheet));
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
    for (const auto& bound : m_globals.boundSheets)
        if (!(bound.name.flags & 1) && bound.name.narrow == name)
            return nullptr;
    Varnex::Workbook::BoundSheet bound;
    bound.name = std::string(name);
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
    StoreCells();
    UpdateSheetPositions();
    UpdateCellIndex();
    size_t total = m_globals.RecordSize();
    for (Worksheet& worksheet : m_worksheets)
        total += worksheet.RecordSize();
    std::vector<BYTE> buffer(total, 0);
    size_t at = m_globals.Write(buffer.data());
    for (Worksheet& worksheet : m_worksheets)
        at += worksheet.Write(buffer.data() + at);
    if (at != total)
        return false;  // sizes and bytes written must agree, or the offsets are wrong
    return m_storage.WriteStreamA(kStreamName, buffer, total) == CompoundDocument::kOk;
}

void ExcelBook::StoreCells()
{
    m_worksheets.assign(m_sheets.size(), Worksheet());
    while (m_globals.boundSheets.size() < m_sheets.size())
        m_globals.boundSheets.emplace_back();
    m_globals.sst.total = 0;
    m_globals.sst.unique = 0;
    m_globals.sst.strings.clear();
    StringIndex strings{m_globals.sst, {}, {}};
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        Worksheet& worksheet = m_worksheets[i];
        if (i > 0)
            worksheet.window2.options &= static_cast<WORD>(~kSheetSelected);
        ExcelSheet& sheet = *m_sheets[i];
        const unsigned rows = sheet.GetRowCount();
        const unsigned columns = sheet.GetColumnCount();
        worksheet.index.firstRow = 0;
        worksheet.index.lastRowPlus1 = rows;
        worksheet.dimensions.firstRow = 0;
        worksheet.dimensions.lastRowPlus1 = rows;
        worksheet.dimensions.firstColumn = 0;
        worksheet.dimensions.lastColumnPlus1 = static_cast<WORD>(columns);
        worksheet.colInfos.entries = sheet.columnInformation.entries;
        auto& blocks = worksheet.cellTable.blocks;
        blocks.resize((rows + kRowsPerBlock - 1) / kRowsPerBlock);
        worksheet.index.positions.assign(blocks.size(), 0);
        for (unsigned j = 0; j < rows; ++j) {
            RowBlock& block = blocks[j / kRowsPerBlock];
            if (columns == 0)
                continue;
            RowBlock::Row row;
            row.row = static_cast<WORD>(j);
            row.lastColumnPlus1 = static_cast<WORD>(columns);
            block.rows.push_back(row);
            block.dbCell.offsets.push_back(0);
            if (block.cells.empty())
                block.cells.reserve(kRowsPerBlock * columns);  // at most one record per cell of the block
            auto at = [&](unsigned k) -> const ExcelCell& {
                const ExcelCell* cell = sheet.Peek(j, k);
                return cell ? *cell : kUndefinedCell;
            };
            for (unsigned k = 0; k < columns;) {
                const ExcelCell& cell = at(k);
                const auto xf = static_cast<WORD>(cell.xfIndex);
                const unsigned type = cell.GetType();
                CellBlock& record = block.cells.emplace_back();
                if ((type == ExcelCell::kInteger || type == ExcelCell::kDouble) && FitsRK(cell)) {
                    unsigned end = k + 1;
                    while (end < columns && at(end).GetType() == type && FitsRK(at(end)))
                        ++end;
                    if (end - k >= 2) {
                        auto& mulRK = record.Set<CellBlock::MulRK>();
                        mulRK.row = static_cast<WORD>(j);
                        mulRK.firstColumn = static_cast<WORD>(k);
                        mulRK.lastColumn = static_cast<WORD>(end - 1);
                        for (unsigned c = k; c < end; ++c)
                            mulRK.items.push_back({static_cast<WORD>(at(c).xfIndex), static_cast<int32_t>(RKOf(at(c)))});
                        k = end;
                        continue;
                    }
                    auto& rk = record.Set<CellBlock::RK>();
                    rk.value = RKOf(cell);
                    rk.row = static_cast<WORD>(j);
                    rk.column = static_cast<WORD>(k);
                    rk.xfIndex = xf;
                } else if (type == ExcelCell::kInteger || type == ExcelCell::kDouble) {
                    auto& number = record.Set<CellBlock::Number>();
                    number.value = cell.GetDouble();
                    number.row = static_cast<WORD>(j);
                    number.column = static_cast<WORD>(k);
                    number.xfIndex = xf;
                } else if (type == ExcelCell::kNarrowText || type == ExcelCell::kWideText) {
                    // Narrow texts are code page 936; the file keeps them as UTF-16.
                    const std::u16string text =
                        type == ExcelCell::kWideText ? cell.WideText() : codepage::ToUtf16(cell.NarrowText(), CP_ACP);
                    auto& label = record.Set<CellBlock::LabelSST>();
                    label.sstIndex = strings.Add(text);
                    label.row = static_cast<WORD>(j);
                    label.column = static_cast<WORD>(k);
                    label.xfIndex = xf;
                } else if (type == ExcelCell::kFormula && cell.GetFormulaResult() != nullptr) {
                    const ExcelCell::FormulaResult& kept = *cell.GetFormulaResult();
                    auto& formula = record.Set<CellBlock::Formula>();
                    formula.row = static_cast<WORD>(j);
                    formula.column = static_cast<WORD>(k);
                    formula.xfIndex = xf;
                    formula.result = kept.result;
                    formula.tokens = kept.tokens;
                    switch (kept.followingCode) {
                    case 0x0221: case 0x0236: case 0x00BC: case 0x04BC:
                        formula.kind = static_cast<int16_t>(kept.followingCode);
                        break;
                    default:
                        formula.kind = -1;
                    }
                    if (kept.followingCode == 0x04BC) {
                        formula.shrFmla1.firstRow = kept.sharedFirstRow;
                        formula.shrFmla1.lastRow = kept.sharedLastRow;
                        formula.shrFmla1.firstColumn = kept.sharedFirstColumn;
                        formula.shrFmla1.lastColumn = kept.sharedLastColumn;
                        formula.shrFmla1.useCount = kept.sharedUseCount;
                        formula.shrFmla1.tokens = kept.sharedTokens;
                    }
                    const std::string& bytes = cell.NarrowText();
                    formula.string.bytes.assign(bytes.begin(), bytes.end());
                } else {
                    auto& blank = record.Set<CellBlock::Blank>();
                    blank.row = static_cast<WORD>(j);
                    blank.column = static_cast<WORD>(k);
                    blank.xfIndex = xf;
                }
                ++k;
            }
        }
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
        p += worksheet.bof.RecordSize() + worksheet.index.RecordSize() + worksheet.colInfos.RecordSize() +
             worksheet.dimensions.RecordSize();
        worksheet.index.positions.resize(worksheet.cellTable.blocks.size());
        for (size_t b = 0; b < worksheet.cellTable.blocks.size(); ++b) {
            RowBlock& block = worksheet.cellTable.blocks[b];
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
            p += rowBytes + cellBytes;
            worksheet.index.positions[b] = p;
            block.dbCell.firstRowOffset = rowBytes + cellBytes;
            block.dbCell.offsets.assign(block.rows.size(), 0);
            for (size_t r = 0; r < block.rows.size(); ++r) {
                if (!hasCells[r])
                    continue;
                block.dbCell.offsets[r] = static_cast<WORD>(r == 0 ? rowBytes - 20 : perRow[r - 1]);
            }
            p += block.dbCell.RecordSize();
        }
        p += worksheet.window2.RecordSize() + worksheet.mergedCells.RecordSize() + worksheet.eof.RecordSize();
    }
}
