/*
 * Reads and writes the globals substream of a BIFF8 workbook. Each record class maps its fields
 * onto body offsets through a FieldExchange, so one Fields method serves both reading and writing.
 * Workbook::Read walks the records from the BOF and sends each one, by its code, to the matching
 * member or vector, skipping the rest; it stops after the EOF or before a second BOF. Writing is a
 * pair of calls that must agree: RecordSize counts the same records, under the same conditions,
 * that Write emits. The shared string table spreads its strings over CONTINUE pieces itself, and
 * rebuilds that layout whenever its size is asked for or it is written.
 */
#include "spreadsheet/VarnexWorkbook.h"

#include <algorithm>
#include <iterator>

namespace Varnex {

// ---- WINDOW1 ----

void Workbook::Window1::Fields(FieldExchange& body)
{
    // The nine WORDs sit back to back, so the i-th lies at offset 2*i; tabRatio ends at 18, the
    // fixed body size of WINDOW1.
    WORD* fields[] = {&left, &top, &width, &height, &options, &activeSheet, &firstTab, &selectedTabs, &tabRatio};
    for (size_t i = 0; i < std::size(fields); ++i)
        body(*fields[i], 2 * i);
}

// ---- FONT ----

Workbook::Font::Font() : FieldRecord(0x0031)
{
    name = std::u16string(u"Arial");
}

void Workbook::Font::Fields(FieldExchange& body)
{
    // Five WORDs fill offsets 0 to 8 and four single bytes fill 10 to 13, then the byte-counted
    // name starts at 14, which is why BodySize is 14 plus the name's size.
    body(height, 0);
    body(options, 2);
    body(colour, 4);
    body(weight, 6);
    body(escapement, 8);
    body(underline, 10);
    body(family, 11);
    body(characterSet, 12);
    body(reserved, 13);
    body(name, 14);
}

// ---- FORMAT ----

Workbook::Format::Format() : FieldRecord(0x041E)
{
    text = std::u16string(u"General");
}

void Workbook::Format::Fields(FieldExchange& body)
{
    // A WORD index comes first, then the word-counted text at 2, matching BodySize of 2 plus the
    // text's size.
    body(index, 0);
    body(text, 2);
}

// ---- XF ----

void Workbook::XF::Fields(FieldExchange& body)
{
    // The body holds two WORD indexes, the protection WORD, four single bytes at 6 to 9, two
    // DWORDs at 10 and 14 and a WORD at 18, for 20 bytes in all.
    body(fontIndex, 0);
    body(formatIndex, 2);
    body(protection, 4);
    body(alignment, 6);
    body(rotation, 7);
    body(indent, 8);
    body(usedAttributes, 9);
    body(borderLines, 10);
    body(borderColours, 14);
    body(fillColours, 18);
}

// ---- STYLE ----

void Workbook::Style::Fields(FieldExchange& body)
{
    body(xfIndex, 0);
    // Bit 15 of the XF index picks the body: a built-in style has an id byte and an outline level
    // (4 bytes in all), a user style has its name instead. BodySize tests the same bit, so xfIndex
    // must be final before the size is asked for or the record written.
    if (xfIndex & 0x8000) {
        body(builtInId, 2);
        body(outlineLevel, 3);
    } else {
        body(name, 2);
    }
}

// ---- BOUNDSHEET ----

Workbook::BoundSheet::BoundSheet() : FieldRecord(0x0085)
{
    name = std::string("Sheet1");
}

void Workbook::BoundSheet::Fields(FieldExchange& body)
{
    body(position, 0);
    body(visibility, 4);
    body(sheetType, 5);
    body(name, 6);
}

// ---- SST ----

Workbook::SharedStringTable::SharedStringTable()
{
    // An empty table is just the 8 bytes of total and unique counts plus a 4-byte header; Layout
    // recomputes both sizes once strings are added.
    code = 0x00FC;
    dataSize = 8;
    recordSize = 12;
}

size_t Workbook::SharedStringTable::Read(const BYTE* p, size_t available)
{
    // Record::Read joins the SST and its CONTINUE records into data and records where each piece
    // starts in continueOffsets; a return of 0 means the record did not fit.
    const size_t consumed = Record::Read(p, available);
    if (consumed == 0)
        return 0;
    GetLE(data, total, 0);
    GetLE(data, unique, 4);
    const size_t size = data.size();
    // Every string takes at least its 3-byte head, which bounds how many there can be.
    const size_t possible = size > 8 ? (size - 8) / 3 : 0;
    strings.assign(std::min<size_t>(unique, possible), WordCountString());
    // Each string starts where the one before ended, in whatever piece that is.
    size_t pos = 8;
    for (WordCountString& s : strings) {
        // A head that would pass the end leaves this string and all later ones empty.
        if (pos + 3 > size)
            break;
        pos = s.ReadPieces(data.data(), size, continueOffsets, pos);
    }
    return consumed;
}

DWORD Workbook::SharedStringTable::Layout(std::vector<BYTE>* body)
{
    // The offsets are rebuilt from scratch on every call, so they always describe the strings as
    // they are now.
    continueOffsets.clear();
    // Sizes count from the end of the total and unique counts; limit is the end of the current
    // piece.
    DWORD size = 8;
    DWORD limit = kMaxBody;
    for (WordCountString& s : strings) {
        // A flags value of 0xFF is replaced by 0 before use, so such a string is laid out as 8-bit
        // characters.
        if (s.flags == 0xFF)
            s.flags = 0;
        const bool wide = (s.flags & 1) != 0;
        // The head holds a 16-bit count, so at most 65535 characters of a string are laid out.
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
                // The new piece starts at this string's head; if the whole string fits into it, no
                // split is needed.
                limit = size + kMaxBody;
                if (size + 3 + bytes <= limit)
                    split = false;
                else if (wide)
                    limit -= 1;
            } else if (wide && room % 2 == 0) {
                limit -= 1;  // 16-bit characters are never cut in two
            }
            if (split) {
                // left is the number of character bytes that overflow the piece. Each further
                // piece takes one flags byte plus at most 8223 character bytes, or 8222 when wide,
                // so a 16-bit character stays whole. Example: with 20 bytes of room, a
                // 30-character 8-bit string puts 3 head bytes and 17 characters in the piece; left
                // is 13, and one piece of 1 + 13 bytes follows.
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
                // The next string may fill the last piece up to a full piece size, counted from
                // where that piece began.
                limit = splits.back() + kMaxBody;
            } else {
                size += 3 + bytes;
            }
        } else {
            size += 3 + bytes;
        }
        // Called without a buffer only to find the size and the offsets.
        if (body == nullptr)
            continue;
        // Writes the string: head, then its characters with a flags byte at each split.
        BYTE* out = body->data();
        // start is where the head went, which is the start of a fresh piece when the old one had
        // fewer than 12 bytes left.
        DWORD at = start;
        WriteU16(out + at, static_cast<WORD>(count));
        out[at + 2] = wide ? 1 : 0;
        at += 3;
        size_t next = 0;
        const BYTE unit = wide ? 2 : 1;
        for (DWORD i = 0; i < count; ++i) {
            // The splits were placed between characters, so the write position lands on each one
            // exactly; the piece's flags byte goes out before the next character.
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
    // dataSize covers the counts, every string and the flags bytes at the splits, but not the
    // CONTINUE headers.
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
    // Each continue offset adds a 4-byte CONTINUE header: a 9000-byte body with one continue
    // offset gives 4 + 9000 + 4 = 9008.
    recordSize = 4 + size + 4 * static_cast<DWORD>(continueOffsets.size());
    return recordSize;
}

size_t Workbook::SharedStringTable::Write(BYTE* p)
{
    // A sizing pass runs first so the buffer is the right size; the second pass fills it with the
    // same layout, and then the counts go into its first 8 bytes.
    data.assign(DataSize(), 0);
    Layout(&data);
    PutLE(data, total, 0);
    PutLE(data, unique, 4);
    recordSize = 4 + dataSize + 4 * static_cast<DWORD>(continueOffsets.size());
    return Record::Write(p);
}

// ---- EXTSST ----

void Workbook::ExtSST::Fields(FieldExchange& body)
{
    body(stringsPerBucket, 0);
    // Count gives the number of 8-byte buckets that follow the 2-byte head. All three vectors are
    // sized to it, so the loop can address each bucket's DWORD position, WORD offset and WORD
    // reserved field together.
    const size_t buckets = body.Count(positions.size(), 2, 8);
    positions.resize(buckets);
    offsets.resize(buckets);
    reserved.resize(buckets);
    for (size_t i = 0; i < buckets; ++i) {
        body(positions[i], 2 + 8 * i);
        body(offsets[i], 6 + 8 * i);
        body(reserved[i], 8 + 8 * i);
    }
}

// ---- the globals group ----

Workbook::Workbook() : bof(0x0005) {}

size_t Workbook::Read(const BYTE* p, size_t available)
{
    size_t pos = 0;
    for (;;) {
        // A negative code means no further record could be peeked, so the EOF was never reached.
        const int recordCode = PeekCode(p + pos, available - pos);
        if (recordCode < 0)
            throw FormatError("workbook globals end before their EOF record");
        const BYTE* at = p + pos;
        const size_t left = available - pos;
        size_t n = 0;
        switch (recordCode) {
        case 0x000A:
            return pos + 4;  // the EOF is counted, not stored
        case 0x0809:
            // A second BOF begins the next substream: globals without their EOF end here.
            if (pos > 0)
                return pos;
            n = bof.Read(at, left);
            break;
        case 0x003D: n = window1.Read(at, left); break;
        case 0x0022: n = dateMode.Read(at, left); break;
        case 0x002F: {
            // FILEPASS is kept only as this flag; its body is passed over like an unknown record.
            encrypted = true;
            Record skipped;
            n = skipped.Read(at, left);
            break;
        }
        // Each repeated record gets a new element in stream order, which is the order Write emits
        // them in.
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
        // A zero count means the record did not fit; it is fatal rather than leaving the loop
        // stuck in place.
        if (n == 0)
            throw FormatError("a workbook globals record runs past the end of the stream");
        pos += n;
    }
}

DWORD Workbook::RecordSize()
{
    // These must be the records Write emits: DATEMODE only when from1904 is set. sst.RecordSize
    // also lays the strings out again.
    DWORD size = bof.RecordSize() + window1.RecordSize() + sst.RecordSize() + eof.RecordSize();
    if (dateMode.from1904)
        size += dateMode.RecordSize();
    for (Font& f : fonts)
        size += f.RecordSize();
    for (Format& f : formats)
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
    // Readers get the records in this order: BOF, WINDOW1, DATEMODE, fonts, formats, XFs, styles,
    // sheets, SST, EOF.
    at += bof.Write(p + at);
    at += window1.Write(p + at);
    if (dateMode.from1904)
        at += dateMode.Write(p + at);
    for (Font& f : fonts)
        at += f.Write(p + at);
    // Every FORMAT the book had: a file may hold formats below 164 too (the currency and
    // accounting ones in its own currency), which readers take over their built-in ones.
    for (Format& f : formats)
        at += f.Write(p + at);
    for (XF& x : xfs)
        at += x.Write(p + at);
    for (Style& s : styles)
        at += s.Write(p + at);
    for (BoundSheet& b : boundSheets)
        at += b.Write(p + at);
    // sst.Write redoes the layout, so its bytes match the size RecordSize reported as long as the
    // strings did not change in between.
    at += sst.Write(p + at);
    at += eof.Write(p + at);
    return at;
}

} // namespace Varnex
