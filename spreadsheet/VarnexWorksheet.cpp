/*
 * Reads and writes the records of a worksheet substream, and converts numbers to and from the RK
 * form. Worksheet::Read sends each record, by its code, to a fixed member and skips unknown
 * records and embedded substreams; a run of ROW records goes to CellTable, which splits it into
 * row blocks. Each block gathers ROW and cell records until a DBCELL or a record that belongs
 * behind the cells. Each cell record lives in a CellBlock, a variant that holds one record type
 * either inline or through a DeepPtr. Writing emits the records in a fixed order, and RecordSize
 * sums the same records Write emits.
 */
#include "spreadsheet/VarnexWorksheet.h"

#include <algorithm>
#include <cmath>

namespace Varnex {

using RowBlock = Worksheet::CellTable::RowBlock;
using CellBlock = RowBlock::CellBlock;
using Formula = CellBlock::Formula;

// ---- RK ----

DWORD EncodeRKInteger(int32_t n)
{
    // The integer form is the value shifted up two bits, with bit 1 set and bit 0 clear: 5 becomes
    // 22 (0x16).
    return (static_cast<DWORD>(n) << 2) | 2u;
}

namespace {

// x truncated toward zero, when it fits in 32 signed bits.
bool Truncate32(double x, int64_t& out)
{
    // The negated test also rejects NaN, because every comparison with NaN is false.
    if (!(std::fabs(x) < 2147483648.0))
        return false;
    // The cast truncates toward zero; the range test above keeps it within int32.
    out = static_cast<int32_t>(x);
    return true;
}

DWORD HighBits(double y)
{
    std::uint64_t bits = 0;
    // Copying the bytes reads the IEEE 754 bit pattern without aliasing; only the top 32 bits are
    // kept in an RK double.
    std::memcpy(&bits, &y, sizeof bits);
    return static_cast<DWORD>(bits >> 32);
}

} // namespace

DWORD EncodeRKDouble(double x)
{
    int64_t whole = 0;
    int64_t hundredths = 0;
    const bool inRange = Truncate32(x, whole) && Truncate32(x * 100, hundredths);
    // When the whole part times 100 differs from the truncated hundredths, x has a fraction, so
    // x*100 is stored with bit 0 set. Example: 1.5 gives 1 and 150, so the high word of 150.0,
    // 0x4062C000, goes out as 0x4062C001, and DecodeRK divides it by 100 again. For 3.0, 300
    // equals 3*100, so x itself is stored.
    if (inRange && whole * 100 != hundredths)
        return (HighBits(x * 100) & ~3u) | 1u;
    // The low two bits of the high word are given up to hold the flags.
    return HighBits(x) & ~3u;
}

bool IsHundredthsExact(double x)
{
    // The result is true when x has no digits below the hundredths, judged by truncating x*100 and
    // x*10000. Example: 0.125 gives 12 and 1250, and 12*100 is not 1250, so false; 0.5 gives 50
    // and 5000, so true.
    int64_t hundredths = 0;
    int64_t tenThousandths = 0;
    if (!Truncate32(x * 100, hundredths) || !Truncate32(x * 10000, tenThousandths))
        return false;
    return hundredths * 100 == tenThousandths;
}

RKValue DecodeRK(DWORD rk)
{
    RKValue value;
    // Bit 1 marks the integer form, and the shift is taken on the signed value. With bit 0 also
    // set, the value is in hundredths: 603 gives v = 150, not a multiple of 100, so the result is
    // the number 1.5; 1203 gives 300, so the integer 3.
    if (rk & 2) {
        const int32_t v = static_cast<int32_t>(rk) >> 2;
        if (!(rk & 1) || v % 100 == 0) {
            value.kind = 1;
            value.integer = (rk & 1) ? v / 100 : v;
        } else {
            value.kind = 2;
            value.number = v / 100.0;
        }
        return value;
    }
    // Otherwise the 30 high bits are the top of a double whose low 32 bits are zero.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & ~3u) << 32;
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    value.kind = 2;
    value.number = (rk & 1) ? d / 100.0 : d;
    return value;
}

// ---- INDEX, DIMENSIONS and COLINFO ----

void Worksheet::Index::Fields(FieldExchange& body)
{
    // Row bounds are DWORDs at 4 and 8, and the positions list starts at 16.
    body(reserved0, 0);
    body(firstRow, 4);
    body(lastRowPlus1, 8);
    body(reserved12, 12);
    body(positions, 16);
}

void Worksheet::Dimensions::Fields(FieldExchange& body)
{
    // DWORD row bounds are followed by WORD column bounds at 8 and 10; both last values are one
    // past the end.
    body(firstRow, 0);
    body(lastRowPlus1, 4);
    body(firstColumn, 8);
    body(lastColumnPlus1, 10);
    body(reserved, 12);
}

void Worksheet::ColInfo::Fields(FieldExchange& body)
{
    body(firstColumn, 0);
    body(lastColumn, 2);
    body(width, 4);
    body(xfIndex, 6);
    body(options, 8);
    body(reserved, 10);
}

size_t Worksheet::ColInfos::Read(const BYTE* p, size_t available)
{
    // Each COLINFO record becomes one entry, and Worksheet::Read calls this once per record, so
    // entries build up in stream order. A record that does not fit adds nothing and returns 0.
    ColInfo entry;
    const size_t n = entry.Read(p, available);
    if (n != 0)
        entries.push_back(std::move(entry));
    return n;
}

size_t Worksheet::ColInfos::Write(BYTE* p)
{
    size_t at = 0;
    // Each entry is written back as its own record.
    for (ColInfo& entry : entries)
        at += entry.Write(p + at);
    return at;
}

DWORD Worksheet::ColInfos::RecordSize()
{
    DWORD size = 0;
    for (ColInfo& entry : entries)
        size += entry.RecordSize();
    return size;
}

// ---- WINDOW2 ----

void Worksheet::Window2::Fields(FieldExchange& body)
{
    body(options, 0);
    body(firstRow, 2);
    body(firstColumn, 4);
    body(gridColour, 6);
    body(reserved, 8);
    body(pageBreakZoom, 10);
    body(normalZoom, 12);
    body(reserved14, 14);
}

// ---- MERGEDCELLS ----

size_t Worksheet::MergedCells::MergedCell::Read(const BYTE* p)
{
    // A range is four WORDs, first and last row and then first and last column, 8 bytes in all.
    firstRow = ReadU16(p);
    lastRow = ReadU16(p + 2);
    firstColumn = ReadU16(p + 4);
    lastColumn = ReadU16(p + 6);
    return 8;
}

size_t Worksheet::MergedCells::MergedCell::Write(BYTE* p) const
{
    WriteU16(p, firstRow);
    WriteU16(p + 2, lastRow);
    WriteU16(p + 4, firstColumn);
    WriteU16(p + 6, lastColumn);
    return 8;
}

size_t Worksheet::MergedCells::Read(const BYTE* p, size_t available)
{
    if (PeekCode(p, available) != 0x00E5)
        return 0;
    // Space is reserved in steps of 1000 to limit reallocations while ranges are appended.
    ranges.reserve(ranges.size() + 1000);
    size_t pos = 0;
    // Consecutive MERGEDCELLS records are all read in one call and their ranges appended.
    while (PeekCode(p + pos, available - pos) == 0x00E5) {
        const size_t length = ReadU16(p + pos + 2);
        if (pos + 4 + length > available)
            break;  // a record that runs past the end is not read
        const BYTE* body = p + pos + 4;
        // The stated count is capped by what the body holds: an 18-byte body holds at most (18 -
        // 2) / 8 = 2 ranges whatever its count says, and a body under 2 bytes holds none.
        const size_t count = length >= 2 ? std::min<size_t>(ReadU16(body), (length - 2) / 8) : 0;
        for (size_t i = 0; i < count; ++i) {
            MergedCell range;
            range.Read(body + 2 + 8 * i);
            ranges.push_back(range);
        }
        pos += 4 + length;
    }
    // pos is 0 when even the first record did not fit, which Worksheet::Read treats as fatal.
    return pos;
}

size_t Worksheet::MergedCells::Write(BYTE* p) const
{
    size_t at = 0;
    for (size_t done = 0; done < ranges.size();) {
        // Each record carries at most kRangesPerRecord ranges behind a 4-byte header and a WORD
        // count, so its length is 2 plus 8 per range.
        const size_t n = std::min(kRangesPerRecord, ranges.size() - done);
        WriteU16(p + at, 0x00E5);
        WriteU16(p + at + 2, static_cast<WORD>(8 * n + 2));
        WriteU16(p + at + 4, static_cast<WORD>(n));
        at += 6;
        for (size_t i = 0; i < n; ++i)
            at += ranges[done + i].Write(p + at);
        done += n;
    }
    return at;
}

DWORD Worksheet::MergedCells::RecordSize() const
{
    if (ranges.empty())
        return 0;
    // Each record, rounded up, adds 6 bytes: three ranges in one record take 8*3 + 6 = 30 bytes.
    // With no ranges, no record is written.
    const size_t records = (ranges.size() + kRangesPerRecord - 1) / kRangesPerRecord;
    return static_cast<DWORD>(8 * ranges.size() + 6 * records);
}

// ---- ROW and DBCELL ----

void RowBlock::Row::Fields(FieldExchange& body)
{
    // The body holds the WORD row, the column bounds, the height and two reserved WORDs, with the
    // flags at 12.
    body(row, 0);
    body(firstColumn, 2);
    body(lastColumnPlus1, 4);
    body(height, 6);
    body(reserved8, 8);
    body(reserved10, 10);
    body(flags, 12);
}

void RowBlock::DBCell::Fields(FieldExchange& body)
{
    body(firstRowOffset, 0);
    body(offsets, 4);
}

// ---- cell records ----

CellBlock::CellRecord::CellRecord(WORD recordCode, DWORD bodySize) : FieldRecord(recordCode), m_bodySize(bodySize)
{
    // A cell record has one fixed body size, which sets its sizes here and is always used for
    // writing.
    dataSize = bodySize;
    recordSize = bodySize + 4;
}

size_t CellBlock::CellRecord::Read(const BYTE* p, size_t available)
{
    if (p == nullptr || available < 4)
        return 0;
    const size_t length = ReadU16(p + 2);
    if (4 + length > available)
        return 0;
    // In the common case the fields are read straight from the stream, without copying the body.
    size_t consumed = 4 + length;
    const BYTE* body = p + 4;
    size_t size = length;
    if (PeekCode(p + consumed, available - consumed) == kContinueCode) {
        consumed = Record::Read(p, available);  // rare: the body goes on in CONTINUE records
        if (consumed == 0)
            return 0;
        body = data.data();
        size = data.size();
    }
    // Reading goes through the same Fields method that Write uses.
    FieldExchange fields = FieldExchange::Reading(body, size);
    Fields(fields);
    dataSize = static_cast<DWORD>(size);
    recordSize = static_cast<DWORD>(consumed);
    // Swapping with an empty vector frees the joined copy's storage; the values now live in the
    // fields, and many cells are held at once.
    std::vector<BYTE>().swap(data);
    continueOffsets.clear();
    return consumed;
}

size_t CellBlock::CellRecord::Write(BYTE* p)
{
    // The whole record is zeroed first, so bytes that no field covers are written as 0, and the
    // body is always m_bodySize long even if a longer one was read.
    std::memset(p, 0, 4 + m_bodySize);
    WriteU16(p, code);
    WriteU16(p + 2, static_cast<WORD>(m_bodySize));
    FieldExchange body = FieldExchange::Writing(p + 4, m_bodySize);
    Fields(body);
    dataSize = m_bodySize;
    recordSize = 4 + m_bodySize;
    return recordSize;
}

void CellBlock::CellRecord::Fields(FieldExchange& body)
{
    body(row, 0);
    body(column, 2);
    body(xfIndex, 4);
}

void CellBlock::BoolErr::Fields(FieldExchange& body)
{
    CellRecord::Fields(body);
    // The value byte sits at 6 and the error flag at 7.
    body(value, 6);
    body(isError, 7);
}

void CellBlock::LabelSST::Fields(FieldExchange& body)
{
    CellRecord::Fields(body);
    body(sstIndex, 6);
}

size_t CellBlock::Label::Read(const BYTE* p, size_t available)
{
    const size_t n = FieldRecord::Read(p, available);
    // A text that runs on into CONTINUE records is read again from offset 6, piece by piece, using
    // the piece starts in continueOffsets.
    if (n != 0 && !continueOffsets.empty())
        text.ReadPieces(data.data(), data.size(), continueOffsets, 6);
    return n;
}

void CellBlock::Label::Fields(FieldExchange& body)
{
    body(row, 0);
    body(column, 2);
    body(xfIndex, 4);
    body(text, 6);
}

void CellBlock::Number::Fields(FieldExchange& body)
{
    CellRecord::Fields(body);
    body(value, 6);
}

void CellBlock::RK::Fields(FieldExchange& body)
{
    CellRecord::Fields(body);
    body(value, 6);
}

namespace {

// MULBLANK and MULRK: row, first column, an item of `stride` bytes for each column, last
// column. Reading takes as many items as the columns name and the body holds.
template <typename Item, typename ItemFields>
void ColumnRun(FieldExchange& body, WORD& row, WORD& firstColumn, std::vector<Item>& items, WORD& lastColumn,
               size_t stride, ItemFields itemFields)
{
    // The last column is the final WORD of the body, so its offset depends on the body size.
    body(row, 0);
    body(firstColumn, 2);
    if (body.IsReading())
        items.clear();
    // Below 6 bytes there is no last column; when reading, the items stay empty.
    if (body.Size() < 6)
        return;
    body(lastColumn, body.Size() - 2);
    if (body.IsReading()) {
        // Example: columns 2 to 4 give a count of 3, and a MULRK body of 6 + 3*6 = 24 bytes fits
        // (24 - 6) / 6 = 3 items, so 3 are read. A last column below the first gives none.
        const int count = static_cast<int16_t>(lastColumn) - static_cast<int>(firstColumn) + 1;
        const size_t fits = (body.Size() - 6) / stride;
        items.resize(count > 0 ? std::min<size_t>(static_cast<size_t>(count), fits) : 0);
    }
    // Item i lies at 4 + stride*i, right after the row and first column.
    for (size_t i = 0; i < items.size(); ++i)
        itemFields(items[i], 4 + stride * i);
}

} // namespace

void CellBlock::MulBlank::Fields(FieldExchange& body)
{
    ColumnRun(body, row, firstColumn, xfIndexes, lastColumn, 2, [&](WORD& xf, size_t at) { body(xf, at); });
}

void CellBlock::MulRK::Fields(FieldExchange& body)
{
    // Each item is an XF WORD followed by a DWORD RK value.
    ColumnRun(body, row, firstColumn, items, lastColumn, 6, [&](Item& item, size_t at) {
        body(item.xfIndex, at);
        body(item.rk, at + 2);
    });
}

// ---- FORMULA and the records behind it ----

void Formula::RangeRecord::Fields(FieldExchange& body)
{
    // The range holds WORD rows at 0 and 2 and byte columns at 4 and 5; Array, ShrFmla and Table
    // each start their body with it.
    body(firstRow, 0);
    body(lastRow, 2);
    body(firstColumn, 4);
    body(lastColumn, 5);
}

void Formula::Array::Fields(FieldExchange& body)
{
    RangeRecord::Fields(body);
    body(options, 6);
    body(reserved, 8);
    body(tokens, 12);
}

size_t Formula::ShrFmla::Read(const BYTE* p, size_t available)
{
    // The code the object was built with is restored after reading, whatever RangeRecord::Read
    // left in it.
    const WORD own = code;
    const size_t n = RangeRecord::Read(p, available);
    code = own;
    return n;
}

void Formula::ShrFmla::Fields(FieldExchange& body)
{
    RangeRecord::Fields(body);
    body(useCount, 6);
    body(tokens, 8);
}

void Formula::Table::Fields(FieldExchange& body)
{
    RangeRecord::Fields(body);
    body(options, 6);
    body(inputCells, 8);
}

void Formula::String::Fields(FieldExchange& body)
{
    body(bytes, 0);
}

void Formula::Fields(FieldExchange& body)
{
    // The body holds an 8-byte result at 6, options at 14, a 4-byte reserved field at 16 and the
    // tokens from 20.
    body(row, 0);
    body(column, 2);
    body(xfIndex, 4);
    body(result, 6);
    body(options, 14);
    body(reserved, 16);
    body(tokens, 20);
}

Record* Formula::Follower(int recordCode)
{
    // Maps a record code to the member that may follow a FORMULA; any other code, including the -1
    // kind of a formula without a follower, gives nullptr.
    switch (recordCode) {
    case 0x0221: return &array;
    case 0x0236: return &table;
    case 0x00BC: return &shrFmla;
    case 0x04BC: return &shrFmla1;
    default: return nullptr;
    }
}

size_t Formula::Read(const BYTE* p, size_t available)
{
    size_t pos = FieldRecord::Read(p, available);
    if (pos == 0)
        return 0;
    // kind stays -1 unless a follower is read in full; it then holds that record's code, so
    // RecordSize and Write find the same member.
    kind = -1;
    const int next = PeekCode(p + pos, available - pos);
    if (Record* follower = Follower(next)) {
        const size_t n = follower->Read(p + pos, available - pos);
        if (n != 0) {
            kind = static_cast<int16_t>(next);
            pos += n;
        }
    }
    // A STRING record after the formula, or after its follower, is read into string; if it does
    // not read, pos stays where it was.
    if (PeekCode(p + pos, available - pos) == 0x0207)
        pos += string.Read(p + pos, available - pos);
    return pos;
}

DWORD Formula::RecordSize()
{
    // The follower and the STRING record are counted under the same conditions Write uses, so the
    // two agree.
    DWORD size = ChunkedSize(DataSize());
    if (Record* follower = Follower(kind))
        size += follower->RecordSize();
    if (string.DataSize() != 0)
        size += string.RecordSize();
    return size;
}

size_t Formula::Write(BYTE* p)
{
    // The reserved field is cleared before each write, so whatever was read there is not written
    // back.
    reserved = 0;
    size_t at = FieldRecord::Write(p);
    if (Record* follower = Follower(kind))
        at += follower->Write(p + at);
    if (string.DataSize() != 0)
        at += string.Write(p + at);
    return at;
}

// ---- the cell-block holder ----

size_t CellBlock::Read(const BYTE* p, size_t available)
{
    // Each code reads into a record of its type made by Set<T>(); an unknown code reads nothing
    // and returns 0.
    switch (PeekCode(p, available)) {
    case 0x0201: return Set<Blank>().Read(p, available);
    case 0x0203: return Set<Number>().Read(p, available);
    case 0x0205: return Set<BoolErr>().Read(p, available);
    case 0x027E: return Set<RK>().Read(p, available);
    case 0x0006:
    case 0x0406:  // the FORMULA code of older versions, laid out as 0x0006 by writers that use it here
        return Set<Formula>().Read(p, available);
    case 0x00BD: return Set<MulRK>().Read(p, available);
    case 0x00BE: return Set<MulBlank>().Read(p, available);
    case 0x00FD: return Set<LabelSST>().Read(p, available);
    case 0x0204:
    case 0x00D6:  // RSTRING: a LABEL with formatting runs behind its text, which are not kept
        return Set<Label>().Read(p, available);
    default: return 0;
    }
}

Record* CellBlock::InUse()
{
    // Forwards to the const overload, so the variant is inspected in one place.
    return const_cast<Record*>(static_cast<const CellBlock*>(this)->InUse());
}

namespace {
template <typename>
struct IsDeepPtr : std::false_type {};
template <typename T>
struct IsDeepPtr<DeepPtr<T>> : std::true_type {};
} // namespace

const Record* CellBlock::InUse() const
{
    return std::visit(
        [](const auto& r) -> const Record* {
            using T = std::decay_t<decltype(r)>;
            // An empty block has no record; a DeepPtr gives its pointer, which may be null; an
            // inline record gives its own address.
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (IsDeepPtr<T>::value)
                return r.get();
            else
                return &r;
        },
        m_record);
}

size_t CellBlock::Write(BYTE* p)
{
    Record* record = InUse();
    // An empty block writes nothing.
    if (record == nullptr)
        return 0;
    const size_t n = record->Write(p);
    std::vector<BYTE>().swap(record->data);  // the bytes are in the stream now
    return n;
}

DWORD CellBlock::RecordSize()
{
    Record* record = InUse();
    return record ? record->RecordSize() : 0;
}

WORD CellBlock::GetRow() const
{
    return std::visit(
        [](const auto& r) -> WORD {
            using T = std::decay_t<decltype(r)>;
            // An empty block or a null DeepPtr reports row 0.
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (IsDeepPtr<T>::value)
                return r ? r->row : 0;
            else
                return r.row;
        },
        m_record);
}

WORD CellBlock::GetColumn() const
{
    return std::visit(
        [](const auto& r) -> WORD {
            using T = std::decay_t<decltype(r)>;
            // Formula and Label report their column; any other type behind a DeepPtr reports its
            // first column, the start of its run.
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, DeepPtr<Formula>> || std::is_same_v<T, DeepPtr<Label>>)
                return r ? r->column : 0;
            else if constexpr (IsDeepPtr<T>::value)
                return r ? r->firstColumn : 0;
            else
                return r.column;
        },
        m_record);
}

// ---- row blocks and the cell table ----

namespace {
bool IsCellCode(int code)
{
    // These are the same eleven codes CellBlock::Read accepts, so every cell record found here is
    // one it can hold.
    switch (code) {
    case 0x0006: case 0x00BD: case 0x00BE: case 0x00FD: case 0x0201: case 0x0203: case 0x0204: case 0x0205:
    case 0x027E: case 0x0406: case 0x00D6:
        return true;
    default:
        return false;
    }
}

size_t SkipRecord(const BYTE* p, size_t available)
{
    Record skipped;
    return skipped.Read(p, available);
}

// A substream embedded in a worksheet (a chart on the sheet) runs from its BOF to its own
// EOF, with substreams of its own nested inside; it is passed over as a whole.
size_t SkipSubstream(const BYTE* p, size_t available)
{
    size_t pos = 0;
    // depth counts open BOFs, starting with the substream's own. Example: BOF, BOF, EOF, EOF takes
    // depth to 1, 2, 1 and back to 0, and the call returns after the fourth record.
    int depth = 0;
    for (;;) {
        const int code = PeekCode(p + pos, available - pos);
        if (code < 0)
            throw FormatError("an embedded substream ends before its EOF record");
        const size_t n = SkipRecord(p + pos, available - pos);
        if (n == 0)
            throw FormatError("a record runs past the end of the stream");
        pos += n;
        if (code == 0x0809)
            ++depth;
        else if (code == 0x000A && --depth == 0)
            return pos;
    }
}
} // namespace

size_t RowBlock::Read(const BYTE* p, size_t available, CellTable* table)
{
    // Records are offered only when both the table and its onCellRecord callback are set.
    const bool offer = table != nullptr && table->onCellRecord;
    size_t pos = 0;
    for (;;) {
        const int recordCode = PeekCode(p + pos, available - pos);
        if (recordCode < 0)
            throw FormatError("a row block runs to the end of the stream");
        // Files of some writers have no DBCELL: the block then ends at the first record
        // that belongs behind the cell table, which is left for the worksheet reader.
        if (recordCode == 0x000A || recordCode == 0x023E || recordCode == 0x00E5 || recordCode == 0x0809)
            return pos;
        size_t n = 0;
        if (recordCode == 0x00D7) {
            // A DBCELL closes the block and is consumed with it.
            n = dbCell.Read(p + pos, available - pos);
            if (n == 0)
                throw FormatError("a DBCELL record runs past the end of the stream");
            return pos + n;
        }
        if (recordCode == 0x0208) {
            rows.emplace_back();
            n = rows.back().Read(p + pos, available - pos);
        } else if (IsCellCode(recordCode)) {
            // Once a record of the block waits as an object, the ones behind it wait too, so
            // that the cells are made in the order of the stream.
            if (offer && cells.empty())
                n = table->onCellRecord(*table, p + pos, available - pos);
            if (n == 0) {
                // Capacity grows in steps of 1000 cells to limit reallocations.
                if (cells.size() == cells.capacity())
                    cells.reserve(cells.size() + 1000);
                cells.emplace_back();
                n = cells.back().Read(p + pos, available - pos);
            }
        } else {
            // Any other record inside the block is passed over.
            n = SkipRecord(p + pos, available - pos);
        }
        if (n == 0)
            throw FormatError("a worksheet record runs past the end of the stream");
        pos += n;
    }
}

size_t Worksheet::CellTable::Read(const BYTE* p, size_t available)
{
    size_t pos = 0;
    // Each run that starts with a ROW becomes a new block; the loop ends at the first record after
    // a block that is not a ROW.
    while (PeekCode(p + pos, available - pos) == 0x0208) {
        if (blocks.size() == blocks.capacity())
            blocks.reserve(blocks.size() + 1000);
        blocks.emplace_back();
        pos += blocks.back().Read(p + pos, available - pos, this);
        // onBlockRead, when set, sees each block as soon as it is complete.
        if (onBlockRead)
            onBlockRead(*this);
    }
    return pos;
}

// ---- the worksheet group ----

Worksheet::Worksheet() : bof(0x0010) {}

size_t Worksheet::Read(const BYTE* p, size_t available)
{
    size_t pos = 0;
    for (;;) {
        const int recordCode = PeekCode(p + pos, available - pos);
        if (recordCode < 0)
            throw FormatError("a worksheet ends before its EOF record");
        const BYTE* at = p + pos;
        const size_t left = available - pos;
        size_t n = 0;
        switch (recordCode) {
        case 0x000A: return pos + 4;
        // Only the BOF at the start belongs to the worksheet; a later one starts an embedded
        // substream, which is skipped with everything nested in it.
        case 0x0809: n = pos == 0 ? bof.Read(at, left) : SkipSubstream(at, left); break;
        case 0x020B: n = index.Read(at, left); break;
        case 0x007D: n = colInfos.Read(at, left); break;
        case 0x0200: n = dimensions.Read(at, left); break;
        case 0x023E: n = window2.Read(at, left); break;
        case 0x00E5: n = mergedCells.Read(at, left); break;
        case 0x0208: n = cellTable.Read(at, left); break;
        default:
            if (IsCellCode(recordCode)) {
                // Some writers put cells outside any row block (no ROW records at all):
                // they are kept with the last block.
                if (cellTable.blocks.empty())
                    cellTable.blocks.emplace_back();
                std::vector<CellBlock>& cells = cellTable.blocks.back().cells;
                cells.emplace_back();
                n = cells.back().Read(at, left);
            } else {
                n = SkipRecord(at, left);
            }
            break;
        }
        if (n == 0)
            throw FormatError("a worksheet record runs past the end of the stream");
        pos += n;
    }
}

DWORD Worksheet::RecordSize()
{
    // The sum must match Write record for record, including the ROW, cell and DBCELL records of
    // every block.
    DWORD size = bof.RecordSize() + index.RecordSize() + colInfos.RecordSize() + dimensions.RecordSize() +
                 window2.RecordSize() + mergedCells.RecordSize() + eof.RecordSize();
    for (RowBlock& block : cellTable.blocks) {
        for (RowBlock::Row& row : block.rows)
            size += row.RecordSize();
        for (CellBlock& cell : block.cells)
            size += cell.RecordSize();
        size += block.dbCell.RecordSize();
    }
    return size;
}

size_t Worksheet::Write(BYTE* p)
{
    size_t at = 0;
    at += bof.Write(p + at);
    at += index.Write(p + at);
    at += colInfos.Write(p + at);
    at += dimensions.Write(p + at);
    // Whatever their order when read, each block is written as its ROW records, then its cells,
    // then its DBCELL, between DIMENSIONS and WINDOW2.
    for (RowBlock& block : cellTable.blocks) {
        for (RowBlock::Row& row : block.rows)
            at += row.Write(p + at);
        for (CellBlock& cell : block.cells)
            at += cell.Write(p + at);
        at += block.dbCell.Write(p + at);
    }
    at += window2.Write(p + at);
    at += mergedCells.Write(p + at);
    at += eof.Write(p + at);
    return at;
}

} // namespace Varnex
