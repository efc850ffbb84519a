#pragma once
// Workbooks put together record by record, for the kinds of cell records the office suite here
// never writes (text held in a LABEL record) and for formula results of every kind: the records,
// the workbook stream of one sheet, and the file that holds it.
#include "spreadsheet/CompoundDocument.h"

#include "platform/base/WinTypes.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace handmade {

using Bytes = std::vector<BYTE>;

inline void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

inline void Put32(Bytes& out, unsigned value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A record: its code, its body's length and the body.
inline Bytes Record(WORD code, const Bytes& body)
{
    Bytes out;
    Put16(out, code);
    Put16(out, static_cast<unsigned>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A text with a 16-bit character count and a flags byte: 8-bit characters (each the low byte
// of its UTF-16 unit, so Latin-1 letters only) unless `wide`.
inline Bytes WordCountText(const std::u16string& text, bool wide)
{
    Bytes out;
    Put16(out, static_cast<unsigned>(text.size()));
    out.push_back(wide ? 1 : 0);
    for (char16_t c : text) {
        if (wide)
            Put16(out, c);
        else
            out.push_back(static_cast<BYTE>(c));
    }
    return out;
}

// A LABEL record (0x0204): row, column, XF index 0 and the text.
inline Bytes Label(unsigned row, unsigned column, const std::u16string& text, bool wide)
{
    Bytes body;
    Put16(body, row);
    Put16(body, column);
    Put16(body, 0);
    const Bytes chars = WordCountText(text, wide);
    body.insert(body.end(), chars.begin(), chars.end());
    return Record(0x0204, body);
}

// A NUMBER record (0x0203).
inline Bytes Number(unsigned row, unsigned column, double value)
{
    Bytes body;
    Put16(body, row);
    Put16(body, column);
    Put16(body, 0);
    const BYTE* bits = reinterpret_cast<const BYTE*>(&value);
    body.insert(body.end(), bits, bits + 8);
    return Record(0x0203, body);
}

// A FORMULA record (0x0006) with the 8 bytes of its last result and the tokens of "=1".
inline Bytes Formula(unsigned row, unsigned column, const Bytes& result)
{
    Bytes body;
    Put16(body, row);
    Put16(body, column);
    Put16(body, 0);
    body.insert(body.end(), result.begin(), result.end());
    Put16(body, 0);  // options
    Put32(body, 0);
    const Bytes tokens = {3, 0, 0x1E, 1, 0};  // 3 bytes of formula: the integer 1
    body.insert(body.end(), tokens.begin(), tokens.end());
    return Record(0x0006, body);
}

// The result bytes of a formula: a number, or a kind (0 text, 1 truth value, 2 error, 3 empty
// text) with its value.
inline Bytes NumberResult(double value)
{
    const BYTE* bits = reinterpret_cast<const BYTE*>(&value);
    return Bytes(bits, bits + 8);
}
inline Bytes OtherResult(BYTE kind, BYTE value = 0) { return {kind, 0, value, 0, 0, 0, 0xFF, 0xFF}; }

// The STRING record (0x0207) that follows a formula whose result is a text.
inline Bytes StringResult(const std::u16string& text, bool wide) { return Record(0x0207, WordCountText(text, wide)); }

inline Bytes Bof(WORD type)
{
    Bytes body;
    Put16(body, 0x0600);
    Put16(body, type);
    Put16(body, 0x0DBB);
    Put16(body, 0x07CC);
    Put32(body, 0);
    Put32(body, 0x0006);
    return Record(0x0809, body);
}

inline Bytes Eof() { return Record(0x000A, {}); }

// The workbook stream of one sheet named "Sheet1" over `rows` x `columns` holding `cells` (the
// cell records in the order of the stream). With `rowBlock` the cells stand in a row block
// (a ROW record before them, a DBCELL after), else on their own as some writers leave them.
inline Bytes WorkbookStream(const std::vector<Bytes>& cells, unsigned rows, unsigned columns, bool rowBlock = true)
{
    const std::string name = "Sheet1";
    auto boundSheet = [&](unsigned position) {
        Bytes body;
        Put32(body, position);
        body.push_back(0);  // visible
        body.push_back(0);  // a worksheet
        body.push_back(static_cast<BYTE>(name.size()));
        body.push_back(0);
        body.insert(body.end(), name.begin(), name.end());
        return Record(0x0085, body);
    };
    const Bytes head = Bof(0x0005);
    const Bytes globals = Join({head, boundSheet(0), Eof()});
    Bytes dimensions;
    Put32(dimensions, 0);
    Put32(dimensions, rows);
    Put16(dimensions, 0);
    Put16(dimensions, columns);
    Put16(dimensions, 0);
    std::vector<Bytes> sheet = {Bof(0x0010), Record(0x0200, dimensions)};
    if (rowBlock) {
        for (unsigned row = 0; row < rows; ++row) {
            Bytes body;
            Put16(body, row);
            Put16(body, 0);
            Put16(body, columns);
            Put16(body, 0xFF);
            Put32(body, 0);
            Put32(body, 0x00000100);
            sheet.push_back(Record(0x0208, body));
        }
    }
    sheet.insert(sheet.end(), cells.begin(), cells.end());
    if (rowBlock)
        sheet.push_back(Record(0x00D7, {0, 0, 0, 0}));
    sheet.push_back(Eof());
    return Join({head, boundSheet(static_cast<unsigned>(globals.size())), Eof(), Join(sheet)});
}

// Writes the stream as the "Workbook" stream of a compound document at `path`.
inline bool WriteBook(const std::string& path, const Bytes& stream)
{
    CompoundDocument doc;
    if (!doc.CreateA(path.c_str()))
        return false;
    const bool written = doc.CreateStream("Workbook") == CompoundDocument::kOk &&
                         doc.WriteStreamA("Workbook", stream, stream.size()) == CompoundDocument::kOk;
    return doc.Close() && written;
}

} // namespace handmade
