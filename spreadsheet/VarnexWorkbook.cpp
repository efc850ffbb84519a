#include "spreadsheet/VarnexWorkbook.h"

#include <algorithm>

namespace Varnex {

// ---- WINDOW1 ----

Workbook::Window1::Window1()
{
    code = 0x003D;
    dataSize = 18;
    recordSize = 22;
}

size_t Workbook::Window1::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    WORD* fields[] = {&left, &top, &width, &height, &options, &activeSheet, &firstTab, &selectedTabs, &tabRatio};
    for (size_t i = 0; n != 0 && i < 9; ++i)
        GetLE(data, *fields[i], 2 * i);
    return n;
}

size_t Workbook::Window1::Write(BYTE* p)
{
    continueOffsets.clear();
    dataSize = 18;
    PrepareBody();
    const WORD fields[] = {left, top, width, height, options, activeSheet, firstTab, selectedTabs, tabRatio};
    for (size_t i = 0; i < 9; ++i)
        PutLE(data, fields[i], 2 * i);
    return Record::Write(p);
}

// ---- FONT ----

Workbook::Font::Font()
{
    code = 0x0031;
    name = std::u16string(u"Arial");
    dataSize = DataSize();
    recordSize = dataSize + 4;
}

DWORD Workbook::Font::DataSize()
{
    dataSize = static_cast<DWORD>(14 + name.Size());
    return dataSize;
}

size_t Workbook::Font::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, height, 0);
    GetLE(data, options, 2);
    GetLE(data, colour, 4);
    GetLE(data, weight, 6);
    GetLE(data, escapement, 8);
    GetLE(data, underline, 10);
    GetLE(data, family, 11);
    GetLE(data, characterSet, 12);
    GetLE(data, reserved, 13);
    if (data.size() > 14)
        name.Read(data.data() + 14, data.size() - 14);
    else
        name = std::string();
    return n;
}

size_t Workbook::Font::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, height, 0);
    PutLE(data, options, 2);
    PutLE(data, colour, 4);
    PutLE(data, weight, 6);
    PutLE(data, escapement, 8);
    PutLE(data, underline, 10);
    PutLE(data, family, 11);
    PutLE(data, characterSet, 12);
    PutLE(data, reserved, 13);
    name.Write(data.data() + 14);
    recordSize = dataSize + 4;
    return Record::Write(p);
}

// ---- FORMAT ----

Workbook::Format::Format()
{
    code = 0x041E;
    text = std::u16string(u"General");
    dataSize = DataSize();
    recordSize = dataSize + 4;
}

DWORD Workbook::Format::DataSize()
{
    dataSize = static_cast<DWORD>(2 + text.Size());
    return dataSize;
}

size_t Workbook::Format::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, index, 0);
    text = WordCountString();
    if (data.size() > 2)
        text.Read(data.data() + 2, data.size() - 2);
    return n;
}

size_t Workbook::Format::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, index, 0);
    text.Write(data.data() + 2);
    recordSize = dataSize + 4;
    return Record::Write(p);
}

// ---- XF ----

Workbook::XF::XF()
{
    code = 0x00E0;
    dataSize = 20;
    recordSize = 24;
}

size_t Workbook::XF::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, fontIndex, 0);
    GetLE(data, formatIndex, 2);
    GetLE(data, protection, 4);
    GetLE(data, alignment, 6);
    GetLE(data, rotation, 7);
    GetLE(data, indent, 8);
    GetLE(data, usedAttributes, 9);
    GetLE(data, borderLines, 10);
    GetLE(data, borderColours, 14);
    GetLE(data, fillColours, 18);
    return n;
}

size_t Workbook::XF::Write(BYTE* p)
{
    continueOffsets.clear();
    dataSize = 20;
    PrepareBody();
    PutLE(data, fontIndex, 0);
    PutLE(data, formatIndex, 2);
    PutLE(data, protection, 4);
    PutLE(data, alignment, 6);
    PutLE(data, rotation, 7);
    PutLE(data, indent, 8);
    PutLE(data, usedAttributes, 9);
    PutLE(data, borderLines, 10);
    PutLE(data, borderColours, 14);
    PutLE(data, fillColours, 18);
    recordSize = 24;
    return Record::Write(p);
}

// ---- STYLE ----

Workbook::Style::Style()
{
    code = 0x0293;
    dataSize = 4;
    recordSize = 8;
}

DWORD Workbook::Style::DataSize()
{
    dataSize = (xfIndex & 0x8000) ? 4 : static_cast<DWORD>(2 + name.Size());
    return dataSize;
}

size_t Workbook::Style::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, xfIndex, 0);
    if (static_cast<int16_t>(xfIndex) < 0) {
        GetLE(data, builtInId, 2);
        GetLE(data, outlineLevel, 3);
    } else {
        name = WordCountString();
        if (data.size() > 2)
            name.Read(data.data() + 2, data.size() - 2);
    }
    return n;
}

size_t Workbook::Style::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, xfIndex, 0);
    if (xfIndex & 0x8000) {
        PutLE(data, builtInId, 2);
        PutLE(data, outlineLevel, 3);
    } else {
        name.Write(data.data() + 2);
    }
    recordSize = dataSize + 4;
    return Record::Write(p);
}

// ---- BOUNDSHEET ----

Workbook::BoundSheet::BoundSheet()
{
    code = 0x0085;
    name = std::string("Sheet1");
    dataSize = DataSize();
    recordSize = dataSize + 4;
}

DWORD Workbook::BoundSheet::DataSize()
{
    dataSize = static_cast<DWORD>(6 + name.Size());
    return dataSize;
}

size_t Workbook::BoundSheet::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    GetLE(data, position, 0);
    GetLE(data, visibility, 4);
    GetLE(data, sheetType, 5);
    if (data.size() > 6)
        name.Read(data.data() + 6, data.size() - 6);
    else
        name = std::string();
    return n;
}

size_t Workbook::BoundSheet::Write(BYTE* p)
{
    continueOffsets.clear();
    PrepareBody();
    PutLE(data, position, 0);
    PutLE(data, visibility, 4);
    PutLE(data, sheetType, 5);
    name.Write(data.data() + 6);
    recordSize = dataSize + 4;
    return Record::Write(p);
}

// ---- SST ----

Workbook::SharedStringTable::SharedStringTable()
{
    code = 0x00FC;
    dataSize = 8;
    recordSize = 12;
}

size_t Workbook::SharedStringTable::Read(const BYTE* p, size_t available)
{
    const size_t consumed = Record::Read(p, available);
    if (consumed == 0)
        return 0;
    GetLE(data, total, 0);
    GetLE(data, unique, 4);
    const size_t size = data.size();
    // Every string takes at least its 3-byte head, which bounds how many there can be.
    const size_t possible = size > 8 ? (size - 8) / 3 : 0;
    strings.assign(std::min<size_t>(unique, possible), WordCountString());
    const std::vector<DWORD>& bounds = continueOffsets;
    size_t pos = 8;
    size_t j = 0;
    auto skipTo = [&](size_t target) {  // moves over bytes that carry no flags byte at boundaries
        pos = std::min(target, size);
        while (j < bounds.size() && bounds[j] <= pos)
            ++j;
    };
    for (WordCountString& s : strings) {
        skipTo(pos);  // a string that starts a CONTINUE has no flags byte before it
        if (pos + 3 > size)
            break;
        size_t count = ReadU16(data.data() + pos);
        s.flags = data[pos + 2];
        bool wide = (s.flags & 1) != 0;
        size_t runs = 0;
        size_t phonetic = 0;
        size_t head = 3;
        if (s.flags & 8) {
            std::uint16_t r = 0;
            GetLE(data, r, pos + head);
            runs = r;
            head += 2;
        }
        if (s.flags & 4) {
            DWORD ph = 0;
            GetLE(data, ph, pos + head);
            phonetic = ph;
            head += 4;
        }
        s.runCount = static_cast<int16_t>(runs);
        s.phoneticSize = static_cast<DWORD>(phonetic);
        s.flags = static_cast<BYTE>(s.flags & 1);
        skipTo(pos + head);
        while (count > 0 && pos < size) {
            const size_t pieceEnd = j < bounds.size() ? bounds[j] : size;
            if (pos == pieceEnd) {
                // Characters go on in the next CONTINUE, which repeats a flags byte.
                wide = (data[pos] & 1) != 0;
                ++pos;
                ++j;
                continue;
            }
            const size_t unit = wide ? 2 : 1;
            const size_t n = std::min(count, (pieceEnd - pos) / unit);
            if (n == 0) {
                skipTo(pieceEnd);  // a stray odd byte before a boundary
                if (j >= bounds.size() && pos >= size)
                    break;
                pos = pieceEnd;
                continue;
            }
            s.AppendCharacters(data.data() + pos, n, wide);
            pos += n * unit;
            count -= n;
        }
        // Formatting runs and phonetic data follow the characters and are skipped.
        skipTo(pos + 4 * runs + phonetic);
    }
    return consumed;
}

DWORD Workbook::SharedStringTable::Layout(std::vector<BYTE>* body)
{
    continueOffsets.clear();
    DWORD size = 8;
    DWORD limit = kMaxBody;
    for (WordCountString& s : strings) {
        if (s.flags == 0xFF)
            s.flags = 0;
        const bool wide = (s.flags & 1) != 0;
        const DWORD count = static_cast<DWORD>(std::min<size_t>(s.CharacterCount(), 0xFFFF));
        const DWORD bytes = wide ? 2 * count : count;
        const DWORD start = size;
        std::vector<DWORD> splits;  // where this string's characters go on in a new piece
        if (size + 3 + bytes > limit) {
            const DWORD room = limit - size;
            bool split = true;
            if (room < 12) {
                // The head never starts in the last 11 bytes of a piece.
                continueOffsets.push_back(size);
                limit = size + kMaxBody;
                if (size + 3 + bytes <= limit)
                    split = false;
                else if (wide)
                    limit -= 1;
            } else if (wide && room % 2 == 0) {
                limit -= 1;  // 16-bit characters are never cut in two
            }
            if (split) {
                DWORD left = size + 3 + bytes - limit;
                size = limit;
                const DWORD cap = wide ? 8222 : 8223;
                for (;;) {
                    continueOffsets.push_back(size);
                    splits.push_back(size);
                    const DWORD take = std::min(left, cap);
                    size += 1 + take;
                    left -= take;
                    if (left == 0)
                        break;
                }
                limit = splits.back() + kMaxBody;
            } else {
                size += 3 + bytes;
            }
        } else {
            size += 3 + bytes;
        }
        if (body == nullptr)
            continue;
        // Writes the string: head, then its characters with a flags byte at each split.
        BYTE* out = body->data();
        DWORD at = start;
        WriteU16(out + at, static_cast<WORD>(count));
        out[at + 2] = wide ? 1 : 0;
        at += 3;
        size_t next = 0;
        const BYTE unit = wide ? 2 : 1;
        for (DWORD i = 0; i < count; ++i) {
            if (next < splits.size() && at == splits[next]) {
                out[at++] = wide ? 1 : 0;
                ++next;
            }
            if (wide) {
                WriteU16(out + at, s.wide[i]);
            } else {
                out[at] = static_cast<BYTE>(s.narrow[i]);
            }
            at += unit;
        }
    }
    dataSize = size;
    return size;
}

DWORD Workbook::SharedStringTable::DataSize()
{
    return Layout(nullptr);
}

DWORD Workbook::SharedStringTable::RecordSize()
{
    const DWORD size = DataSize();
    recordSize = 4 + size + 4 * static_cast<DWORD>(continueOffsets.size());
    return recordSize;
}

size_t Workbook::SharedStringTable::Write(BYTE* p)
{
    data.assign(DataSize(), 0);
    Layout(&data);
    PutLE(data, total, 0);
    PutLE(data, unique, 4);
    recordSize = 4 + dataSize + 4 * static_cast<DWORD>(continueOffsets.size());
    return Record::Write(p);
}

// ---- EXTSST ----

Workbook::ExtSST::ExtSST()
{
    code = 0x00FF;
    dataSize = 2;
    recordSize = 6;
}

size_t Workbook::ExtSST::Read(const BYTE* p, size_t available)
{
    const size_t n = Record::Read(p, available);
    positions.clear();
    offsets.clear();
    reserved.clear();
    if (n == 0)
        return 0;
    GetLE(data, stringsPerBucket, 0);
    const size_t buckets = data.size() >= 2 ? (data.size() - 2) / 8 : 0;
    positions.resize(buckets);
    offsets.resize(buckets);
    reserved.resize(buckets);
    for (size_t i = 0; i < buckets; ++i) {
        GetLE(data, positions[i], 2 + 8 * i);
        GetLE(data, offsets[i], 6 + 8 * i);
        GetLE(data, reserved[i], 8 + 8 * i);
    }
    return n;
}

size_t Workbook::ExtSST::Write(BYTE* p)
{
    continueOffsets.clear();
    offsets.resize(positions.size());
    reserved.resize(positions.size());
    PrepareBody();
    PutLE(data, stringsPerBucket, 0);
    for (size_t i = 0; i < positions.size(); ++i) {
        PutLE(data, positions[i], 2 + 8 * i);
        PutLE(data, offsets[i], 6 + 8 * i);
        PutLE(data, reserved[i], 8 + 8 * i);
    }
    recordSize = ChunkedSize(dataSize);
    return Record::Write(p);
}

// ---- the globals group ----

Workbook::Workbook() : bof(0x0005) {}

size_t Workbook::Read(const BYTE* p, size_t available)
{
    size_t pos = 0;
    for (;;) {
        const int recordCode = PeekCode(p + pos, available - pos);
        if (recordCode < 0)
            throw FormatError("workbook globals end before their EOF record");
        const BYTE* at = p + pos;
        const size_t left = available - pos;
        size_t n = 0;
        switch (recordCode) {
        case 0x000A:
            return pos + 4;  // the EOF is counted, not stored
        case 0x0809: n = bof.Read(at, left); break;
        case 0x003D: n = window1.Read(at, left); break;
        case 0x0031: fonts.emplace_back(); n = fonts.back().Read(at, left); break;
        case 0x00E0: xfs.emplace_back(); n = xfs.back().Read(at, left); break;
        case 0x0293: styles.emplace_back(); n = styles.back().Read(at, left); break;
        case 0x041E: formats.emplace_back(); n = formats.back().Read(at, left); break;
        case 0x0085: boundSheets.emplace_back(); n = boundSheets.back().Read(at, left); break;
        case 0x00FC: n = sst.Read(at, left); break;
        default: {
            Record skipped;
            n = skipped.Read(at, left);
            break;
        }
        }
        if (n == 0)
            throw FormatError("a workbook globals record runs past the end of the stream");
        pos += n;
    }
}

DWORD Workbook::RecordSize()
{
    DWORD size = bof.RecordSize() + window1.RecordSize() + sst.RecordSize() + eof.RecordSize();
    for (Font& f : fonts)
        size += f.RecordSize();
    for (Format& f : formats)
        if (f.index >= 164)
            size += f.RecordSize();
    for (XF& x : xfs)
        size += x.RecordSize();
    for (Style& s : styles)
        size += s.RecordSize();
    for (BoundSheet& b : boundSheets)
        size += b.RecordSize();
    return size;
}

size_t Workbook::Write(BYTE* p)
{
    size_t at = 0;
    at += bof.Write(p + at);
    at += window1.Write(p + at);
    for (Font& f : fonts)
        at += f.Write(p + at);
    for (Format& f : formats)
        if (f.index >= 164)  // built-in formats are never written
            at += f.Write(p + at);
    for (XF& x : xfs)
        at += x.Write(p + at);
    for (Style& s : styles)
        at += s.Write(p + at);
    for (BoundSheet& b : boundSheets)
        at += b.Write(p + at);
    at += sst.Write(p + at);
    at += eof.Write(p + at);
    return at;
}

} // namespace Varnex
