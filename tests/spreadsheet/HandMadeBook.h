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

// An RSTRING record (0x00D6): a LABEL whose text has formatting runs behind it (`runs` of
// them, 4 bytes each).
inline Bytes RString(unsigned row, unsigned column, const std::u16string& text, bool wide, unsigned runs)
{
    Bytes body = Label(row, column, text, wide);
    body.erase(body.begin(), body.begin() + 4);  // the LABEL's header
    Put16(body, runs);
    for (unsigned r = 0; r < runs; ++r) {
        Put16(body, r);  // the run's first character
        Put16(body, 0);  // its font
    }
    return Record(0x00D6, body);
}

// A LABELSST record (0x00FD): the text of shared string `index`.
inline Bytes LabelSst(unsigned row, unsigned column, unsigned index)
{
    Bytes body;
    Put16(body, row);
    Put16(body, column);
    Put16(body, 0);
    Put32(body, index);
    return Record(0x00FD, body);
}

// A string of the shared-string table: its text, whether its characters are 16-bit, and the
// formatting runs (4 bytes each) and extended (phonetic) bytes behind its characters.
struct TableString {
    std::u16string text;
    bool wide = false;
    unsigned runs = 0;
    unsigned extBytes = 0;
};

// The SST record (0x00FC) with `strings` and the CONTINUE records it runs on in, each body at
// most `piece` bytes (at least 9). The bytes are cut wherever a body is full: between the fields
// of a string's head and of its formatting runs (inside them too with `cutInsideFields`), and
// anywhere in its extended data; inside its characters (also right after its head) the next
// piece starts with a flags byte, and a 16-bit character is never cut in two. With
// `switchWidths` the characters after each cut change their width where they can (8-bit ones go
// on as 16-bit ones, 16-bit ones that fit in 8 bits as 8-bit ones), as the format allows.
inline Bytes SharedStringTable(const std::vector<TableString>& strings, size_t piece, bool switchWidths = false,
                               bool cutInsideFields = false)
{
    std::vector<Bytes> bodies(1);
    Put32(bodies[0], static_cast<unsigned>(strings.size()));
    Put32(bodies[0], static_cast<unsigned>(strings.size()));
    auto room = [&] { return piece - bodies.back().size(); };
    auto byte = [&](unsigned value) {
        if (room() == 0)
            bodies.emplace_back();
        bodies.back().push_back(static_cast<BYTE>(value));
    };
    // A little-endian field of `size` bytes, in one piece unless cuts inside fields are asked for.
    auto field = [&](unsigned value, size_t size) {
        if (!cutInsideFields && room() < size)
            bodies.emplace_back();
        for (size_t i = 0; i < size; ++i)
            byte((value >> (8 * i)) & 0xFF);
    };
    for (const TableString& s : strings) {
        field(static_cast<unsigned>(s.text.size()), 2);
        field((s.wide ? 1 : 0) | (s.runs ? 8 : 0) | (s.extBytes ? 4 : 0), 1);
        if (s.runs)
            field(s.runs, 2);
        if (s.extBytes)
            field(s.extBytes, 4);
        bool wide = s.wide;
        for (size_t i = 0; i < s.text.size(); ++i) {
            if (room() < (wide ? 2u : 1u)) {
                bodies.emplace_back();
                if (switchWidths) {
                    bool narrowFits = true;
                    for (size_t k = i; k < s.text.size(); ++k)
                        narrowFits = narrowFits && s.text[k] < 0x100;
                    wide = !wide || !narrowFits;
                }
                bodies.back().push_back(wide ? 1 : 0);
            }
            if (wide)
                Put16(bodies.back(), s.text[i]);
            else
                bodies.back().push_back(static_cast<BYTE>(s.text[i]));
        }
        for (unsigned r = 0; r < s.runs; ++r) {
            field(r, 2);  // the run's first character
            field(1, 2);  // its font
        }
        for (unsigned k = 0; k < s.extBytes; ++k)
            byte(0xE0 + k % 16);
    }
    Bytes out = Record(0x00FC, bodies[0]);
    for (size_t b = 1; b < bodies.size(); ++b) {
        const Bytes more = Record(0x003C, bodies[b]);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// 1,700 distinct strings that run over several CONTINUE records as a writer cuts them at the
// largest piece: mostly short 8-bit ones, every seventh 16-bit, every fiftieth 400 characters
// long, some with formatting runs and some with extended data.
inline std::vector<TableString> ManyDistinctStrings()
{
    std::vector<TableString> strings;
    for (int i = 0; i < 1700; ++i) {
        TableString s;
        std::u16string number;
        for (char c : std::to_string(i))
            number.push_back(static_cast<char16_t>(c));
        if (i % 7 == 3) {
            s.text = u"第" + number + u"行文字";
            s.wide = true;
        } else {
            s.text = u"string " + number;
        }
        if (i % 50 == 10) {
            const bool chinese = i % 100 == 10;
            s.text += std::u16string(400, chinese ? u'\u5B57' : u'z');
            s.wide = s.wide || chinese;
        }
        s.runs = i % 11 == 5 ? 2 : 0;
        s.extBytes = i % 13 == 6 ? 9 : 0;
        strings.push_back(s);
    }
    return strings;
}

// A LABELSST cell for each of the first `count` shared strings, string i in row i of column 0.
inline std::vector<Bytes> SharedStringCells(size_t count)
{
    std::vector<Bytes> cells;
    for (size_t i = 0; i < count; ++i)
        cells.push_back(LabelSst(static_cast<unsigned>(i), 0, static_cast<unsigned>(i)));
    return cells;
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

// The parsed expression of a formula that is the number `value`: its length, then the token.
inline Bytes NumberExpression(double value)
{
    Bytes tokens = {9, 0, 0x1F};
    const BYTE* bits = reinterpret_cast<const BYTE*>(&value);
    tokens.insert(tokens.end(), bits, bits + 8);
    return tokens;
}

// The parsed expression of a formula that is the 16-bit text `text` (at most 255 characters).
inline Bytes TextExpression(const std::u16string& text)
{
    Bytes tokens = {static_cast<BYTE>(3 + 2 * text.size()), 0, 0x17, static_cast<BYTE>(text.size()), 1};
    for (char16_t c : text)
        Put16(tokens, c);
    return tokens;
}

// A FORMULA record (0x0006, or `code`) with the 8 bytes of its last result and the parsed
// expression `expression` (its 2-byte length, then its tokens; "=1" unless given).
inline Bytes Formula(unsigned row, unsigned column, const Bytes& result, WORD code = 0x0006,
                     const Bytes& expression = {3, 0, 0x1E, 1, 0})
{
    Bytes body;
    Put16(body, row);
    Put16(body, column);
    Put16(body, 0);
    body.insert(body.end(), result.begin(), result.end());
    Put16(body, 0);  // options
    Put32(body, 0);
    body.insert(body.end(), expression.begin(), expression.end());
    return Record(code, body);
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
// `globals` are records of the globals behind the sheet's BOUNDSHEET (a shared-string table).
inline Bytes WorkbookStream(const std::vector<Bytes>& cells, unsigned rows, unsigned columns, bool rowBlock = true,
                            const Bytes& globals = {})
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
    const size_t globalsSize = Join({head, boundSheet(0), globals, Eof()}).size();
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
    return Join({head, boundSheet(static_cast<unsigned>(globalsSize)), globals, Eof(), Join(sheet)});
}

// Writes the stream as the stream `name` ("Workbook" unless told) of a compound document at `path`.
inline bool WriteBook(const std::string& path, const Bytes& stream, const char* name = "Workbook")
{
    CompoundDocument doc;
    if (!doc.CreateA(path.c_str()))
        return false;
    const bool written = doc.CreateStream(name) == CompoundDocument::kOk &&
                         doc.WriteStreamA(name, stream, stream.size()) == CompoundDocument::kOk;
    return doc.Close() && written;
}

} // namespace handmade
