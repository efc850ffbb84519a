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
    return (static_cast<DWORD>(n) << 2) | 2u;
}

namespace {

// x truncated toward zero, when it fits in 32 signed bits.
bool Truncate32(double x, int64_t& out)
{
    if (!(std::fabs(x) < 2147483648.0))
        return false;
    out = static_cast<int32_t>(x);
    return true;
}

DWORD HighBits(double y)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    return static_cast<DWORD>(bits >> 32);
}

} // namespace

DWORD EncodeRKDouble(double x)
{
    int64_t whole = 0;
    int64_t hundredths = 0;
    const bool inRange = Truncate32(x, whole) && Truncate32(x * 100, hundredths);
    if (inRange && whole * 100 != hundredths)
        return (HighBits(x * 100) & ~3u) | 1u;
    return HighBits(x) & ~3u;
}

bool IsHundredthsExact(double x)
{
    int64_t hundredths = 0;
    int64_t tenThousandths = 0;
    if (!Truncate32(x * 100, hundredths) || !Truncate32(x * 10000, tenThousandths))
        return false;
    return hundredths * 100 == tenThousandths;
}

RKValue DecodeRK(DWORD rk)
{
    RKValue value;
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
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & ~3u) << 32;
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    value.kind = 2;
    value.number = (rk & 1) ? d / 100.0 : d;
    return value;
}

// ---- INDEX ----

Worksheet::Index::Index() : positions(1, 0)
{
    code = 0x020B;
    dataSize = 20;
    recordSize = 24;
}

size_t Worksheet::Index::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, reserved0, 0);
    GetLE(data, firstRow, 4);
    GetLE(data, lastRowPlus1, 8);
    GetLE(data, reserved12, 12);
    positions.assign(data.size() > 16 ? (data.size() - 16) / 4 : 0, 0);
    for (size_t i = 0; i < positions.size(); ++i)
        GetLE(data, positions[i], 16 + 4 * i);
    return n;
}

size_t Worksheet::Index::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, reserved0, 0);
    PutLE(data, firstRow, 4);
    PutLE(data, lastRowPlus1, 8);
    PutLE(data, reserved12, 12);
    for (size_t i = 0; i < positions.size(); ++i)
        PutLE(data, positions[i], 16 + 4 * i);
    RecordSize();
    return Record::Write(p);
}

// ---- DIMENSIONS ----

Worksheet::Dimensions::Dimensions()
{
    code = 0x0200;
    dataSize = 14;
    recordSize = 18;
}

size_t Worksheet::Dimensions::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, firstRow, 0);
    GetLE(data, lastRowPlus1, 4);
    GetLE(data, firstColumn, 8);
    GetLE(data, lastColumnPlus1, 10);
    GetLE(data, reserved, 12);
    return n;
}

size_t Worksheet::Dimensions::Write(BYTE* p)
{
    continueOffsets.clear();
    dataSize = 14;
    PrepareBody();
    PutLE(data, firstRow, 0);
    PutLE(data, lastRowPlus1, 4);
    PutLE(data, firstColumn, 8);
    PutLE(data, lastColumnPlus1, 10);
    PutLE(data, reserved, 12);
    recordSize = 18;
    return Record::Write(p);
}

// ---- COLINFO ----

Worksheet::ColInfo::ColInfo()
{
    code = 0x007D;
    dataSize = 12;
    recordSize = 16;
}

size_t Worksheet::ColInfo::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, firstColumn, 0);
    GetLE(data, lastColumn, 2);
    GetLE(data, width, 4);
    GetLE(data, xfIndex, 6);
    GetLE(data, options, 8);
    GetLE(data, reserved, 10);
    return n;
}

size_t Worksheet::ColInfo::Write(BYTE* p)
{
    continueOffsets.clear();
    dataSize = 12;
    PrepareBody();
    PutLE(data, firstColumn, 0);
    PutLE(data, lastColumn, 2);
    PutLE(data, width, 4);
    PutLE(data, xfIndex, 6);
    PutLE(data, options, 8);
    PutLE(data, reserved, 10);
    recordSize = 16;
    return Record::Write(p);
}

size_t Worksheet::ColInfos::Read(const BYTE* p, size_t available)
{
    ColInfo entry;
    const size_t n = entry.Read(p, available);
    if (n != 0)
        entries.push_back(std::move(entry));
    return n;
}

size_t Worksheet::ColInfos::Write(BYTE* p)
{
    size_t at = 0;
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

Worksheet::Window2::Window2()
{
    code = 0x023E;
    dataSize = 18;
    recordSize = 22;
}

size_t Worksheet::Window2::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, options, 0);
    GetLE(data, firstRow, 2);
    GetLE(data, firstColumn, 4);
    GetLE(data, gridColour, 6);
    GetLE(data, reserved, 8);
    GetLE(data, pageBreakZoom, 10);
    GetLE(data, normalZoom, 12);
    GetLE(data, reserved14, 14);
    return n;
}

size_t Worksheet::Window2::Write(BYTE* p)
{
    continueOffsets.clear();
    dataSize = 18;
    PrepareBody();
    PutLE(data, options, 0);
    PutLE(data, firstRow, 2);
    PutLE(data, firstColumn, 4);
    PutLE(data, gridColour, 6);
    PutLE(data, reserved, 8);
    PutLE(data, pageBreakZoom, 10);
    PutLE(data, normalZoom, 12);
    PutLE(data, reserved14, 14);
    recordSize = 22;
    return Record::Write(p);
}

// ---- MERGEDCELLS ----

size_t Worksheet::MergedCells::MergedCell::Read(const BYTE* p)
{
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
    ranges.reserve(ranges.size() + 1000);
    size_t pos = 0;
    while (PeekCode(p + pos, available - pos) == 0x00E5) {
        const size_t length = ReadU16(p + pos + 2);
        if (pos + 4 + length > available)
            break;  // a record that runs past the end is not read
        const BYTE* body = p + pos + 4;
        const size_t count = length >= 2 ? std::min<size_t>(ReadU16(body), (length - 2) / 8) : 0;
        for (size_t i = 0; i < count; ++i) {
            MergedCell range;
            range.Read(body + 2 + 8 * i);
            ranges.push_back(range);
        }
        pos += 4 + length;
    }
    return pos;
}

size_t Worksheet::MergedCells::Write(BYTE* p) const
{
    size_t at = 0;
    for (size_t done = 0; done < ranges.size();) {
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
    const size_t records = (ranges.size() + kRangesPerRecord - 1) / kRangesPerRecord;
    return static_cast<DWORD>(8 * ranges.size() + 6 * records);
}

// ---- ROW and DBCELL ----

RowBlock::Row::Row()
{
    code = 0x0208;
    dataSize = 16;
    recordSize = 20;
}

size_t RowBlock::Row::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, row, 0);
    GetLE(data, firstColumn, 2);
    GetLE(data, lastColumnPlus1, 4);
    GetLE(data, height, 6);
    GetLE(data, reserved8, 8);
    GetLE(data, reserved10, 10);
    GetLE(data, flags, 12);
    return n;
}

size_t RowBlock::Row::Write(BYTE* p)
{
    continueOffsets.clear();
    dataSize = 16;
    PrepareBody();
    PutLE(data, row, 0);
    PutLE(data, firstColumn, 2);
    PutLE(data, lastColumnPlus1, 4);
    PutLE(data, height, 6);
    PutLE(data, reserved8, 8);
    PutLE(data, reserved10, 10);
    PutLE(data, flags, 12);
    recordSize = 20;
    return Record::Write(p);
}

RowBlock::DBCell::DBCell()
{
    code = 0x00D7;
    dataSize = 4;
    recordSize = 8;
}

size_t RowBlock::DBCell::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, firstRowOffset, 0);
    offsets.assign(data.size() > 4 ? (data.size() - 4) / 2 : 0, 0);
    for (size_t i = 0; i < offsets.size(); ++i)
        GetLE(data, offsets[i], 4 + 2 * i);
    return n;
}

size_t RowBlock::DBCell::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, firstRowOffset, 0);
    for (size_t i = 0; i < offsets.size(); ++i)
        PutLE(data, offsets[i], 4 + 2 * i);
    RecordSize();
    return Record::Write(p);
}

// ---- cell records ----

CellBlock::CellRecord::CellRecord(WORD recordCode, DWORD bodySize) : m_bodySize(bodySize)
{
    code = recordCode;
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
    GetLE(body, size, row, 0);
    GetLE(body, size, column, 2);
    GetLE(body, size, xfIndex, 4);
    Decode(body, size);
    dataSize = static_cast<DWORD>(size);
    recordSize = static_cast<DWORD>(consumed);
    std::vector<BYTE>().swap(data);
    continueOffsets.clear();
    return consumed;
}

size_t CellBlock::CellRecord::Write(BYTE* p)
{
    std::memset(p, 0, 4 + m_bodySize);
    WriteU16(p, code);
    WriteU16(p + 2, static_cast<WORD>(m_bodySize));
    BYTE* body = p + 4;
    WriteU16(body, row);
    WriteU16(body + 2, column);
    WriteU16(body + 4, xfIndex);
    Encode(body);
    dataSize = m_bodySize;
    recordSize = 4 + m_bodySize;
    return recordSize;
}

void CellBlock::BoolErr::Decode(const BYTE* body, size_t size)
{
    GetLE(body, size, value, 6);
    GetLE(body, size, isError, 7);
}

void CellBlock::BoolErr::Encode(BYTE* body) const
{
    body[6] = value;
    body[7] = isError;
}

void CellBlock::LabelSST::Decode(const BYTE* body, size_t size)
{
    GetLE(body, size, sstIndex, 6);
}

void CellBlock::LabelSST::Encode(BYTE* body) const
{
    PutLE(body, 10, sstIndex, 6);
}

void CellBlock::Number::Decode(const BYTE* body, size_t size)
{
    std::uint64_t bits = 0;
    GetLE(body, size, bits, 6, 8);
    std::memcpy(&value, &bits, sizeof value);
}

void CellBlock::Number::Encode(BYTE* body) const
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutLE(body, 14, bits, 6, 8);
}

void CellBlock::RK::Decode(const BYTE* body, size_t size)
{
    GetLE(body, size, value, 6);
}

void CellBlock::RK::Encode(BYTE* body) const
{
    PutLE(body, 10, value, 6);
}

CellBlock::MulBlank::MulBlank()
{
    code = 0x00BE;
    dataSize = 6;
    recordSize = 10;
}

size_t CellBlock::MulBlank::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    xfIndexes.clear();
    if (n == 0)
        return 0;
    GetLE(data, row, 0);
    GetLE(data, firstColumn, 2);
    if (data.size() < 6)
        return n;
    GetLE(data, lastColumn, data.size() - 2);
    const int count = static_cast<int16_t>(lastColumn) - static_cast<int>(firstColumn) + 1;
    const size_t fits = (data.size() - 6) / 2;
    for (size_t i = 0; count > 0 && i < std::min<size_t>(static_cast<size_t>(count), fits); ++i) {
        WORD xf = 0;
        GetLE(data, xf, 4 + 2 * i);
        xfIndexes.push_back(xf);
    }
    return n;
}

size_t CellBlock::MulBlank::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, row, 0);
    PutLE(data, firstColumn, 2);
    for (size_t i = 0; i < xfIndexes.size(); ++i)
        PutLE(data, xfIndexes[i], 4 + 2 * i);
    PutLE(data, lastColumn, data.size() - 2);
    RecordSize();
    return Record::Write(p);
}

CellBlock::MulRK::MulRK()
{
    code = 0x00BD;
    dataSize = 6;
    recordSize = 10;
}

size_t CellBlock::MulRK::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    items.clear();
    if (n == 0)
        return 0;
    GetLE(data, row, 0);
    GetLE(data, firstColumn, 2);
    if (data.size() < 6)
        return n;
    GetLE(data, lastColumn, data.size() - 2);
    const int count = static_cast<int16_t>(lastColumn) - static_cast<int>(firstColumn) + 1;
    const size_t fits = (data.size() - 6) / 6;
    for (size_t i = 0; count > 0 && i < std::min<size_t>(static_cast<size_t>(count), fits); ++i) {
        Item item;
        GetLE(data, item.xfIndex, 4 + 6 * i);
        GetLE(data, item.rk, 6 + 6 * i);
        items.push_back(item);
    }
    return n;
}

size_t CellBlock::MulRK::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, row, 0);
    PutLE(data, firstColumn, 2);
    for (size_t i = 0; i < items.size(); ++i) {
        PutLE(data, items[i].xfIndex, 4 + 6 * i);
        PutLE(data, items[i].rk, 6 + 6 * i);
    }
    PutLE(data, lastColumn, data.size() - 2);
    RecordSize();
    return Record::Write(p);
}

// ---- FORMULA and the records behind it ----

Formula::Array::Array()
{
    code = 0x0221;
    dataSize = 12;
    recordSize = 16;
}

size_t Formula::Array::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, firstRow, 0);
    GetLE(data, lastRow, 2);
    GetLE(data, firstColumn, 4);
    GetLE(data, lastColumn, 5);
    GetLE(data, options, 6);
    GetLE(data, reserved, 8);
    tokens.assign(data.begin() + std::min<size_t>(12, data.size()), data.end());
    return n;
}

size_t Formula::Array::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, firstRow, 0);
    PutLE(data, lastRow, 2);
    PutLE(data, firstColumn, 4);
    PutLE(data, lastColumn, 5);
    PutLE(data, options, 6);
    PutLE(data, reserved, 8);
    std::copy(tokens.begin(), tokens.end(), data.begin() + 12);
    RecordSize();
    return Record::Write(p);
}

Formula::ShrFmla::ShrFmla(WORD recordCode)
{
    code = recordCode;
    dataSize = 8;
    recordSize = 12;
}

size_t Formula::ShrFmla::Read(const BYTE* p, size_t available)
{
    const WORD own = code;
    const size_t n = Record::Read(p, available);
    code = own;
    if (n == 0)
        return 0;
    GetLE(data, firstRow, 0);
    GetLE(data, lastRow, 2);
    GetLE(data, firstColumn, 4);
    GetLE(data, lastColumn, 5);
    GetLE(data, useCount, 6);
    tokens.assign(data.begin() + std::min<size_t>(8, data.size()), data.end());
    return n;
}

size_t Formula::ShrFmla::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, firstRow, 0);
    PutLE(data, lastRow, 2);
    PutLE(data, firstColumn, 4);
    PutLE(data, lastColumn, 5);
    PutLE(data, useCount, 6);
    std::copy(tokens.begin(), tokens.end(), data.begin() + 8);
    RecordSize();
    return Record::Write(p);
}

Formula::Table::Table()
{
    code = 0x0236;
    dataSize = 16;
    recordSize = 20;
}

size_t Formula::Table::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, firstRow, 0);
    GetLE(data, lastRow, 2);
    GetLE(data, firstColumn, 4);
    GetLE(data, lastColumn, 5);
    GetLE(data, options, 6);
    for (size_t i = 0; i < 4; ++i)
        GetLE(data, inputCells[i], 8 + 2 * i);
    return n;
}

size_t Formula::Table::Write(BYTE* p)
{
    continueOffsets.clear();
    dataSize = 16;
    PrepareBody();
    PutLE(data, firstRow, 0);
    PutLE(data, lastRow, 2);
    PutLE(data, firstColumn, 4);
    PutLE(data, lastColumn, 5);
    PutLE(data, options, 6);
    for (size_t i = 0; i < 4; ++i)
        PutLE(data, inputCells[i], 8 + 2 * i);
    recordSize = 20;
    return Record::Write(p);
}

Formula::String::String()
{
    code = 0x0207;
    dataSize = 0;
    recordSize = 4;
}

size_t Formula::String::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    bytes = data;
    return n;
}

size_t Formula::String::Write(BYTE* p)
{
    continueOffsets.clear();
    data = bytes;
    RecordSize();
    return Record::Write(p);
}

Formula::Formula()
{
    code = 0x0006;
    dataSize = 20;
    recordSize = 24;
}

size_t Formula::Read(const BYTE* p, size_t available)
{
    size_t pos = Record::Read(p, available);
    if (pos == 0)
        return 0;
    GetLE(data, row, 0);
    GetLE(data, column, 2);
    GetLE(data, xfIndex, 4);
    for (size_t i = 0; i < 8; ++i)
        result[i] = i + 6 < data.size() ? data[i + 6] : 0;
    GetLE(data, options, 14);
    GetLE(data, reserved, 16);
    tokens.assign(data.begin() + std::min<size_t>(20, data.size()), data.end());
    kind = -1;
    const int next = PeekCode(p + pos, available - pos);
    size_t n = 0;
    if (next == 0x0221)
        n = array.Read(p + pos, available - pos);
    else if (next == 0x0236)
        n = table.Read(p + pos, available - pos);
    else if (next == 0x00BC)
        n = shrFmla.Read(p + pos, available - pos);
    else if (next == 0x04BC)
        n = shrFmla1.Read(p + pos, available - pos);
    if (n != 0) {
        kind = static_cast<int16_t>(next);
        pos += n;
    }
    if (PeekCode(p + pos, available - pos) == 0x0207)
        pos += string.Read(p + pos, available - pos);
    return pos;
}

DWORD Formula::RecordSize()
{
    DWORD size = ChunkedSize(DataSize());
    switch (kind) {
    case 0x0221: size += array.RecordSize(); break;
    case 0x0236: size += table.RecordSize(); break;
    case 0x00BC: size += shrFmla.RecordSize(); break;
    case 0x04BC: size += shrFmla1.RecordSize(); break;
    default: break;
    }
    if (string.DataSize() != 0)
        size += string.RecordSize();
    return size;
}

size_t Formula::Write(BYTE* p)
{
    continueOffsets.clear();
    reserved = 0;
    PrepareBody();
    PutLE(data, row, 0);
    PutLE(data, column, 2);
    PutLE(data, xfIndex, 4);
    std::copy(result.begin(), result.end(), data.begin() + 6);
    PutLE(data, options, 14);
    PutLE(data, reserved, 16);
    std::copy(tokens.begin(), tokens.end(), data.begin() + 20);
    size_t at = Record::Write(p);
    switch (kind) {
    case 0x0221: at += array.Write(p + at); break;
    case 0x0236: at += table.Write(p + at); break;
    case 0x00BC: at += shrFmla.Write(p + at); break;
    case 0x04BC: at += shrFmla1.Write(p + at); break;
    default: break;
    }
    if (string.DataSize() != 0)
        at += string.Write(p + at);
    return at;
}

// ---- the cell-block holder ----

size_t CellBlock::Read(const BYTE* p, size_t available)
{
    switch (PeekCode(p, available)) {
    case 0x0201: return Set<Blank>().Read(p, available);
    case 0x0203: return Set<Number>().Read(p, available);
    case 0x0205: return Set<BoolErr>().Read(p, available);
    case 0x027E: return Set<RK>().Read(p, available);
    case 0x0006: return Set<Formula>().Read(p, available);
    case 0x00BD: return Set<MulRK>().Read(p, available);
    case 0x00BE: return Set<MulBlank>().Read(p, available);
    case 0x00FD: return Set<LabelSST>().Read(p, available);
    default: return 0;
    }
}

Record* CellBlock::InUse()
{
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
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, DeepPtr<Formula>>)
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
    switch (code) {
    case 0x0006: case 0x00BD: case 0x00BE: case 0x00FD: case 0x0201: case 0x0203: case 0x0205: case 0x027E:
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

size_t RowBlock::Read(const BYTE* p, size_t available)
{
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
            n = dbCell.Read(p + pos, available - pos);
            if (n == 0)
                throw FormatError("a DBCELL record runs past the end of the stream");
            return pos + n;
        }
        if (recordCode == 0x0208) {
            rows.emplace_back();
            n = rows.back().Read(p + pos, available - pos);
        } else if (IsCellCode(recordCode)) {
            if (cells.size() == cells.capacity())
                cells.reserve(cells.size() + 1000);
            cells.emplace_back();
            n = cells.back().Read(p + pos, available - pos);
        } else {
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
    while (PeekCode(p + pos, available - pos) == 0x0208) {
        if (blocks.size() == blocks.capacity())
            blocks.reserve(blocks.size() + 1000);
        blocks.emplace_back();
        pos += blocks.back().Read(p + pos, available - pos);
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
        case 0x0809: n = pos == 0 ? bof.Read(at, left) : SkipSubstream(at, left); break;
        case 0x020B: n = index.Read(at, left); break;
        case 0x007D: n = colInfos.Read(at, left); break;
        case 0x0200: n = dimensions.Read(at, left); break;
        case 0x023E: n = window2.Read(at, left); break;
        case 0x00E5: n = mergedCells.Read(at, left); break;
        case 0x0208: n = cellTable.Read(at, left); break;
        default: n = SkipRecord(at, left); break;
        }
        if (n == 0)
            throw FormatError("a worksheet record runs past the end of the stream");
        pos += n;
    }
}

DWORD Worksheet::RecordSize()
{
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
