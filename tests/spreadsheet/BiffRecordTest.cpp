#include "spreadsheet/VarnexWorkbook.h"
#include "spreadsheet/VarnexWorksheet.h"

#include "tests/spreadsheet/HandMadeBook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Varnex;
using CellBlock = Worksheet::CellTable::RowBlock::CellBlock;

namespace {

std::vector<BYTE> Header(WORD code, WORD length)
{
    return {static_cast<BYTE>(code), static_cast<BYTE>(code >> 8), static_cast<BYTE>(length),
            static_cast<BYTE>(length >> 8)};
}

void Append(std::vector<BYTE>& out, const std::vector<BYTE>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// A record with `code` and a body of `n` bytes counting up from `first`.
std::vector<BYTE> MakeRecord(WORD code, size_t n, BYTE first = 0)
{
    std::vector<BYTE> bytes = Header(code, static_cast<WORD>(n));
    for (size_t i = 0; i < n; ++i)
        bytes.push_back(static_cast<BYTE>(first + i));
    return bytes;
}

std::vector<BYTE> WriteAll(Record& record)
{
    std::vector<BYTE> out(record.RecordSize() + 64, 0xEE);
    const size_t n = record.Write(out.data());
    EXPECT_EQ(n, record.RecordSize());
    out.resize(n);
    return out;
}

// The (code, length) of each record in a written stream.
std::vector<std::pair<WORD, WORD>> Pieces(const std::vector<BYTE>& bytes)
{
    std::vector<std::pair<WORD, WORD>> pieces;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const WORD length = ReadU16(bytes.data() + at + 2);
        pieces.emplace_back(ReadU16(bytes.data() + at), length);
        at += 4 + length;
    }
    return pieces;
}

} // namespace

TEST(BiffFraming, FixedChunksNeverEndWithAnEmptyContinue)
{
    struct Case {
        size_t body;
        std::vector<std::pair<WORD, WORD>> pieces;
    };
    const Case cases[] = {
        {0, {{0x020B, 0}}},
        {8224, {{0x020B, 8224}}},
        {8225, {{0x020B, 8224}, {0x003C, 1}}},
        {16448, {{0x020B, 8224}, {0x003C, 8224}}},
    };
    for (const Case& c : cases) {
        Record record;
        record.code = 0x020B;
        record.data.assign(c.body, 7);
        record.dataSize = static_cast<DWORD>(c.body);
        record.recordSize = Record::ChunkedSize(record.dataSize);
        const std::vector<BYTE> out = WriteAll(record);
        EXPECT_EQ(Pieces(out), c.pieces) << c.body;
        EXPECT_EQ(out.size(), Record::ChunkedSize(static_cast<DWORD>(c.body))) << c.body;
    }
    EXPECT_EQ(Record::ChunkedSize(8225), 8233u);
}

TEST(BiffFraming, ContinueRecordsAreJoinedAndCutAgain)
{
    const size_t b = 50;
    std::vector<BYTE> stream = MakeRecord(0x00FC, b);
    Append(stream, MakeRecord(kContinueCode, 10, 100));
    Append(stream, MakeRecord(kContinueCode, 20, 200));
    const std::vector<BYTE> original = stream;
    Append(stream, MakeRecord(0x000A, 0));
    Record record;
    ASSERT_EQ(record.Read(stream.data(), stream.size()), 4 + b + 14 + 24);
    EXPECT_EQ(record.dataSize, b + 30);
    EXPECT_EQ(record.data.size(), b + 30);
    EXPECT_EQ(record.continueOffsets, (std::vector<DWORD>{static_cast<DWORD>(b), static_cast<DWORD>(b + 10)}));
    EXPECT_EQ(WriteAll(record), original);
}

TEST(BiffFraming, RecordsThatRunPastTheEndAreNotRead)
{
    std::vector<BYTE> stream = MakeRecord(0x0203, 14);
    Record record;
    EXPECT_EQ(record.Read(stream.data(), stream.size() - 1), 0u);  // body cut short
    EXPECT_EQ(record.Read(stream.data(), 3), 0u);                  // header cut short
    Append(stream, Header(kContinueCode, 100));                      // a CONTINUE without its body
    EXPECT_EQ(record.Read(stream.data(), stream.size()), 0u);
    // Fewer than 4 bytes behind a record: no CONTINUE can follow it.
    std::vector<BYTE> tail = MakeRecord(0x0203, 14);
    tail.push_back(0x3C);
    tail.push_back(0x00);
    EXPECT_EQ(record.Read(tail.data(), tail.size()), 18u);
}

TEST(BiffFraming, LittleEndianFieldsRespectWidthAndBounds)
{
    std::vector<BYTE> data(8, 0);
    PutLE(data, static_cast<int32_t>(-2), 0);
    EXPECT_EQ(data[0], 0xFE);
    EXPECT_EQ(data[3], 0xFF);
    int32_t back = 0;
    GetLE(data, back, 0);
    EXPECT_EQ(back, -2);
    PutLE(data, static_cast<DWORD>(0x11223344), 4, 2);
    EXPECT_EQ(data[4], 0x44);
    EXPECT_EQ(data[5], 0x33);
    EXPECT_EQ(data[6], 0x00);
    DWORD value = 0xFFFFFFFF;
    GetLE(data, value, 4, 2);
    EXPECT_EQ(value, 0x3344u);
    GetLE(data, value, 6, 4);  // two bytes beyond the end read as zero
    EXPECT_EQ(value, 0u);
    value = 5;
    GetLE(data, value, 0, -1);  // a negative width does nothing
    EXPECT_EQ(value, 5u);
}

TEST(BiffStrings, ByteCountStringForms)
{
    ByteCountString absent;
    BYTE out[8] = {9, 9, 9};
    EXPECT_EQ(absent.Write(out), 2u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    std::vector<BYTE> bytes{200, 0};
    for (int i = 0; i < 200; ++i)
        bytes.push_back('a');
    ByteCountString s;
    EXPECT_EQ(s.Read(bytes.data(), bytes.size()), 202u);
    EXPECT_EQ(s.CharacterCount(), 200u);
    // A count beyond the bytes given is cut to them.
    EXPECT_EQ(s.Read(bytes.data(), 12), 12u);
    EXPECT_EQ(s.CharacterCount(), 10u);
    s = std::u16string(u"Ab");
    EXPECT_EQ(s.Size(), 6u);
}

TEST(BiffStrings, WordCountStringPiecesAndExtras)
{
    // Count 0 consumes 3 bytes even when the flags announce runs and phonetic data.
    const BYTE empty[] = {0, 0, 0x0C, 5, 0, 9, 0, 0, 0};
    WordCountString s;
    EXPECT_EQ(s.Read(empty, sizeof empty), 3u);
    // A 16-bit string with two formatting runs: the runs are skipped.
    const BYTE rich[] = {2, 0, 0x09, 2, 0, 'H', 0, 'i', 0, 1, 1, 1, 1, 2, 2, 2, 2, 0xAA};
    EXPECT_EQ(s.Read(rich, sizeof rich), 17u);
    EXPECT_EQ(s.Text(), u"Hi");
    // An 8-bit first piece then a 16-bit piece: the string becomes 16-bit, nothing lost.
    WordCountString mixed;
    const BYTE first[] = {0, 'a', 'b'};
    const BYTE second[] = {1, 0x2D, 0x4E};  // U+4E2D
    EXPECT_EQ(mixed.ContinueRead(first, sizeof first, 2), 3u);
    EXPECT_EQ(mixed.ContinueRead(second, sizeof second, 1), 3u);
    EXPECT_EQ(mixed.Text(), u"ab\u4E2D");
    EXPECT_TRUE(mixed.IsWide());
    // 8-bit characters are the low bytes of UTF-16 code units.
    WordCountString latin;
    const BYTE e[] = {1, 0, 0, 0xE9};
    latin.Read(e, sizeof e);
    EXPECT_EQ(latin.Text(), u"\u00E9");
}

TEST(GlobalsRecords, DefaultFontIsThirtyExactBytes)
{
    Workbook::Font font;
    const std::vector<BYTE> expected{0x31, 0x00, 0x1A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F,
                                     0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01,
                                     'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0};
    EXPECT_EQ(WriteAll(font), expected);
    Workbook::Font back;
    ASSERT_EQ(back.Read(expected.data(), expected.size()), 30u);
    EXPECT_EQ(back.name.Text(), u"Arial");
    EXPECT_EQ(back.weight, 400);
}

TEST(GlobalsRecords, StyleBodyDependsOnTheBuiltInBit)
{
    Workbook::Style builtIn;
    EXPECT_EQ(WriteAll(builtIn).size(), 8u);
    Workbook::Style named;
    named.xfIndex = 0x0010;
    named.name = std::u16string(u"Mine");
    const std::vector<BYTE> out = WriteAll(named);
    EXPECT_EQ(out.size(), 4u + 2 + 3 + 8);
    Workbook::Style back;
    back.Read(out.data(), out.size());
    EXPECT_EQ(back.name.Text(), u"Mine");
}

TEST(GlobalsRecords, ExtSSTBucketsFromTheBodySize)
{
    std::vector<BYTE> stream = MakeRecord(0x00FF, 10);
    Workbook::ExtSST ext;
    EXPECT_EQ(ext.Read(stream.data(), stream.size()), 14u);
    EXPECT_EQ(ext.positions.size(), 1u);
    stream = MakeRecord(0x00FF, 1);  // shorter than its fixed part
    EXPECT_EQ(ext.Read(stream.data(), stream.size()), 5u);
    EXPECT_TRUE(ext.positions.empty());
}

namespace {

WordCountString Narrow(size_t n, char c = 'x')
{
    WordCountString s;
    s.SetNarrow(std::string(n, c));
    return s;
}

WordCountString Wide(size_t n, char16_t c = u'\u4E2D')
{
    WordCountString s;
    s = std::u16string(n, c);
    return s;
}

// Writes the table, checks the bytes against its size, and reads it back.
Workbook::SharedStringTable RoundTrip(Workbook::SharedStringTable& sst, std::vector<BYTE>* written = nullptr)
{
    sst.unique = static_cast<DWORD>(sst.strings.size());
    std::vector<BYTE> out = WriteAll(sst);
    if (written)
        *written = out;
    Workbook::SharedStringTable back;
    EXPECT_EQ(back.Read(out.data(), out.size()), out.size());
    return back;
}

} // namespace

TEST(SharedStrings, LayoutsOfLongStrings)
{
    struct Case {
        WordCountString string;
        std::vector<DWORD> offsets;
        DWORD dataSize;
    };
    const Case cases[] = {
        {Narrow(20000), {8224, 16448}, 20013},
        {Wide(10000), {8223, 16446}, 20013},
        {Narrow(100), {}, 111},
        // The rest of the string fills one CONTINUE exactly: no empty piece follows it.
        {Wide(8217), {8223}, 16446},
        {Narrow(8213 + 8223), {8224}, 16448},
    };
    for (const Case& c : cases) {
        Workbook::SharedStringTable sst;
        sst.strings = {c.string};
        EXPECT_EQ(sst.DataSize(), c.dataSize);
        EXPECT_EQ(sst.continueOffsets, c.offsets);
        Workbook::SharedStringTable back = RoundTrip(sst);
        ASSERT_EQ(back.strings.size(), 1u);
        EXPECT_EQ(back.strings[0].Text(), c.string.Text());
    }
}

TEST(SharedStrings, PiecesOfAWideStringCarryWholeCharacters)
{
    // 4106 characters in the head piece, 4111 in the next, 1783 in the last.
    Workbook::SharedStringTable sst;
    sst.strings = {Wide(10000)};
    std::vector<BYTE> out;
    RoundTrip(sst, &out);
    EXPECT_EQ(Pieces(out), (std::vector<std::pair<WORD, WORD>>{{0x00FC, 8223}, {0x003C, 8223}, {0x003C, 3567}}));
    EXPECT_EQ(out[4 + 8223 + 4], 0x01);  // the CONTINUE starts with the flags byte
}

TEST(SharedStrings, HeadsNeverStartInTheLastElevenBytes)
{
    // The first string leaves 5 bytes: the next one moves whole to a new piece, without a
    // flags byte in front of it.
    Workbook::SharedStringTable sst;
    sst.strings = {Narrow(8208), Narrow(3, 'a')};
    std::vector<BYTE> out;
    Workbook::SharedStringTable back = RoundTrip(sst, &out);
    EXPECT_EQ(sst.continueOffsets, (std::vector<DWORD>{8219}));
    const size_t next = 4 + 8219;
    EXPECT_EQ(ReadU16(out.data() + next), kContinueCode);
    EXPECT_EQ(out[next + 4], 3);
    EXPECT_EQ(out[next + 6], 0);
    EXPECT_EQ(out[next + 7], 'a');
    EXPECT_EQ(back.strings[1].Text(), u"aaa");
}

TEST(SharedStrings, WideSplitMovesOneByteEarlierWhenRoomIsEven)
{
    Workbook::SharedStringTable sst;
    sst.strings = {Narrow(8113), Wide(1000)};  // 100 bytes of room, an even number
    std::vector<BYTE> out;
    Workbook::SharedStringTable back = RoundTrip(sst, &out);
    EXPECT_EQ(sst.continueOffsets, (std::vector<DWORD>{8223}));
    EXPECT_EQ(out[4 + 8223 + 4], 0x01);
    EXPECT_EQ(back.strings[1].Text(), std::u16string(1000, u'\u4E2D'));
}

TEST(SharedStrings, StringThatExactlyFillsAPieceKeepsLaterStringsIntact)
{
    // The second string fills a fresh piece exactly; the wide strings after it cross the
    // next boundaries. Sizes and layout must agree or they come back corrupted.
    Workbook::SharedStringTable sst;
    sst.strings = {Narrow(8208), Narrow(8221, 'b'), Wide(5000, u'\u6587'), Narrow(9000, 'c'), Wide(7, u'\u5B57')};
    Workbook::SharedStringTable back = RoundTrip(sst);
    ASSERT_EQ(back.strings.size(), sst.strings.size());
    for (size_t i = 0; i < sst.strings.size(); ++i)
        EXPECT_EQ(back.strings[i].Text(), sst.strings[i].Text()) << i;
    EXPECT_EQ(sst.continueOffsets.front(), 8219u);
    EXPECT_EQ(sst.continueOffsets[1], 8219u + 8224u);
}

TEST(SharedStrings, ForeignContinuePiecesOfAnySize)
{
    // A table written by another program: pieces of 10 bytes, a string crossing two of them
    // with a 16-bit second piece, and rich-text runs behind the last string.
    std::vector<BYTE> body{2, 0, 0, 0, 2, 0, 0, 0};     // total 2, unique 2
    std::vector<BYTE> s1{6, 0, 0, 'a', 'b', 'c'};        // "abcdef", 8-bit head piece
    std::vector<BYTE> stream = Header(0x00FC, static_cast<WORD>(body.size() + s1.size()));
    Append(stream, body);
    Append(stream, s1);
    Append(stream, Header(kContinueCode, 7));
    Append(stream, {1, 'd', 0, 'e', 0, 'f', 0});  // the rest as 16-bit characters
    Append(stream, Header(kContinueCode, 13));
    Append(stream, {1, 0, 0x08, 1, 0, 'z', 1, 0, 2, 0, 0, 0, 0xEE});  // "z" with one run
    const size_t size = stream.size() - 1;
    Append(stream, MakeRecord(0x000A, 0));
    stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(size), stream.begin() + static_cast<std::ptrdiff_t>(size + 1));
    Workbook::SharedStringTable sst;
    // 12 + 11 + 16 + 4 (the EOF is not part of it)
    EXPECT_EQ(sst.Read(stream.data(), stream.size()), 4u + 14 + 11 + 17);
    ASSERT_EQ(sst.strings.size(), 2u);
    EXPECT_EQ(sst.strings[0].Text(), u"abcdef");
    EXPECT_EQ(sst.strings[1].Text(), u"z");
}

namespace {

// Strings of every layout: 8- and 16-bit, Latin-1 letters in 8 bits, 16-bit ones that would fit
// in 8, with formatting runs, with extended data, with both, empty with runs, and long ones.
std::vector<handmade::TableString> StringsOfEveryLayout()
{
    std::u16string letters;
    for (int i = 0; i < 300; ++i)
        letters.push_back(static_cast<char16_t>(u'a' + i % 26));
    std::u16string chinese;
    for (int i = 0; i < 30; ++i)
        chinese += u"中文字符串";
    return {
        {u"plain", false, 0, 0},
        {letters, false, 0, 0},
        {chinese, true, 0, 0},
        {u"Caf\u00E9 cr\u00E8me", false, 0, 0},
        {u"sixteen-bit ascii", true, 0, 0},
        {u"rich text", false, 3, 0},
        {u"\u304B\u306A", true, 0, 12},
        {u"混合 mixed", true, 2, 7},
        {u"", false, 2, 0},
        {u"x", false, 0, 0},
        {std::u16string(5000, u'\u6587'), true, 1, 5},
        {u"last", false, 0, 0},
    };
}

} // namespace

// A table cut into pieces of every size, anywhere the format lets a writer cut it (between the
// fields of a head and inside them, right after it, inside the characters, inside runs and
// extended data), with the characters' width kept or changed at each cut: every string comes
// back whole.
TEST(SharedStrings, StringsCutAnywhereComeBackWhole)
{
    const std::vector<handmade::TableString> strings = StringsOfEveryLayout();
    for (size_t piece = 9; piece <= 64; ++piece) {
        for (int form = 0; form < 4; ++form) {
            const bool switchWidths = (form & 1) != 0;
            std::vector<BYTE> stream = handmade::SharedStringTable(strings, piece, switchWidths, (form & 2) != 0);
            const size_t size = stream.size();
            Append(stream, handmade::Eof());
            Workbook::SharedStringTable sst;
            ASSERT_EQ(sst.Read(stream.data(), stream.size()), size) << piece;
            ASSERT_EQ(sst.strings.size(), strings.size()) << piece;
            for (size_t i = 0; i < strings.size(); ++i)
                EXPECT_EQ(sst.strings[i].Text(), strings[i].text) << "piece " << piece << " form " << form
                                                                  << " string " << i;
        }
    }
}

TEST(SharedStrings, CountsFromTheFileAreBounded)
{
    std::vector<BYTE> stream = Header(0x00FC, 11);
    Append(stream, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    Workbook::SharedStringTable sst;
    EXPECT_EQ(sst.Read(stream.data(), stream.size()), 15u);
    EXPECT_LE(sst.strings.size(), 1u);
}

TEST(RKNumbers, DecodeAndEncode)
{
    struct Decode {
        DWORD rk;
        int kind;
        double value;
    };
    const Decode decodes[] = {
        {0x00000002, 1, 0}, {0x000004B3, 1, 3}, {0x000004B7, 2, 3.01}, {0x3FF00000, 2, 1.0},
        {0x3FF00001, 2, 0.01}, {0x66, 1, 25}, {0x67, 2, 0.25}, {0xFFFFFFFE, 1, -1},
    };
    for (const Decode& d : decodes) {
        const RKValue v = DecodeRK(d.rk);
        EXPECT_EQ(v.kind, d.kind) << std::hex << d.rk;
        EXPECT_EQ(v.kind == 1 ? v.integer : v.number, d.value) << std::hex << d.rk;
    }
    EXPECT_EQ(EncodeRKInteger(-1), 0xFFFFFFFEu);
    EXPECT_EQ(EncodeRKDouble(1.5), 0x4062C001u);
    EXPECT_EQ(EncodeRKDouble(2.0), 0x40000000u);
    EXPECT_TRUE(IsHundredthsExact(1.25));
    EXPECT_FALSE(IsHundredthsExact(0.001));
    EXPECT_FALSE(IsHundredthsExact(1e12));  // beyond 32 bits: no undefined conversion
    EXPECT_FALSE(IsHundredthsExact(std::nan("")));
    EXPECT_EQ(EncodeRKDouble(1e300), EncodeRKDouble(1e300));
}

TEST(CellRecords, MulRKLayoutAndBounds)
{
    CellBlock::MulRK mulRK;
    mulRK.row = 1;
    mulRK.firstColumn = 2;
    mulRK.lastColumn = 4;
    mulRK.items = {{0, 2}, {0, 6}, {0, 10}};
    const std::vector<BYTE> out = WriteAll(mulRK);
    ASSERT_EQ(out.size(), 28u);
    EXPECT_EQ(ReadU16(out.data() + 2), 24);
    EXPECT_EQ(ReadU16(out.data() + 4 + 22), 4);
    CellBlock::MulRK back;
    EXPECT_EQ(back.Read(out.data(), out.size()), 28u);
    EXPECT_EQ(back.items.size(), 3u);
    // A last column that claims more cells than the body holds reads only those inside.
    std::vector<BYTE> lying = out;
    lying[4 + 22] = 200;
    EXPECT_EQ(back.Read(lying.data(), lying.size()), 28u);
    EXPECT_EQ(back.items.size(), 3u);
    lying[4 + 22] = 1;  // last column before the first: no cells
    back.Read(lying.data(), lying.size());
    EXPECT_TRUE(back.items.empty());
    const std::vector<BYTE> tiny = MakeRecord(0x00BD, 3);
    EXPECT_EQ(back.Read(tiny.data(), tiny.size()), 7u);
    EXPECT_TRUE(back.items.empty());
}

TEST(CellRecords, FormulaReadsTheRecordsBehindIt)
{
    std::vector<BYTE> formula = MakeRecord(0x0006, 26);
    std::vector<BYTE> shared = MakeRecord(0x04BC, 12);
    std::vector<BYTE> string = MakeRecord(0x0207, 5);
    std::vector<BYTE> stream = formula;
    Append(stream, string);
    Append(stream, MakeRecord(0x0201, 6));
    CellBlock block;
    EXPECT_EQ(block.Read(stream.data(), stream.size()), formula.size() + string.size());
    ASSERT_NE(block.Get<CellBlock::Formula>(), nullptr);
    EXPECT_EQ(block.Get<CellBlock::Formula>()->string.bytes.size(), 5u);
    stream = formula;
    Append(stream, shared);
    Append(stream, string);
    EXPECT_EQ(block.Read(stream.data(), stream.size()), stream.size());
    CellBlock::Formula& f = *block.Get<CellBlock::Formula>();
    EXPECT_EQ(f.kind, 0x04BC);
    EXPECT_EQ(f.tokens.size(), 6u);
    EXPECT_EQ(f.RecordSize(), stream.size());
    std::vector<BYTE> out(f.RecordSize());
    EXPECT_EQ(f.Write(out.data()), stream.size());
    EXPECT_EQ(Pieces(out), (std::vector<std::pair<WORD, WORD>>{{0x0006, 26}, {0x04BC, 12}, {0x0207, 5}}));
    const std::vector<BYTE> other = MakeRecord(0x0208, 16);
    EXPECT_EQ(block.Read(other.data(), other.size()), 0u);
}

TEST(RecordSizes, SizeAfterReadingIsWhatWriteWrites)
{
    // Bodies of other lengths than the ones written here, as other programs may store
    // them: the size a record reports after reading one must be that of what it then
    // writes, since a save sizes its buffer and its stream offsets from it.
    std::vector<BYTE> longFormat = Header(0x041E, 8224);  // 5000 16-bit characters
    Append(longFormat, {0, 1, 0x88, 0x13, 0x01});
    longFormat.resize(4 + 8224, 'a');
    Append(longFormat, Header(kContinueCode, 10005 - 8224));
    longFormat.resize(longFormat.size() + 10005 - 8224, 'b');
    std::vector<BYTE> continued = MakeRecord(0x00E0, 20);
    Append(continued, MakeRecord(kContinueCode, 4));
    std::vector<BYTE> bofContinued = MakeRecord(0x0809, 16);
    Append(bofContinued, MakeRecord(kContinueCode, 4));

    Worksheet::ColInfo colInfo;
    Workbook::Window1 window1;
    Workbook::XF xf;
    BOF bof;
    CellBlock::Blank blank;
    CellBlock::Number number;
    Workbook::Format format;
    struct Case {
        const char* name;
        Record& record;
        std::vector<BYTE> stream;
        WORD written;  // the body it writes back
    };
    const Case cases[] = {
        {"COLINFO of 11 bytes", colInfo, MakeRecord(0x007D, 11), 12},
        {"WINDOW1 of 20 bytes", window1, MakeRecord(0x003D, 20), 18},
        {"XF with a CONTINUE", xf, continued, 20},
        {"BOF with a CONTINUE", bof, bofContinued, 20},
        {"BLANK of 8 bytes", blank, MakeRecord(0x0201, 8), 6},
        {"NUMBER of 10 bytes", number, MakeRecord(0x0203, 10), 14},
        {"FORMAT beyond one piece", format, longFormat, 8224},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.record.Read(c.stream.data(), c.stream.size()), c.stream.size()) << c.name;
        const DWORD size = c.record.RecordSize();
        const std::vector<BYTE> out = WriteAll(c.record);
        EXPECT_EQ(out.size(), size) << c.name;
        ASSERT_FALSE(Pieces(out).empty()) << c.name;
        EXPECT_EQ(Pieces(out).front().second, c.written) << c.name;
    }
}

TEST(SheetRecords, IndexPositionsFromTheBody)
{
    std::vector<BYTE> stream = MakeRecord(0x020B, 24);
    Worksheet::Index index;
    EXPECT_EQ(index.Read(stream.data(), stream.size()), 28u);
    EXPECT_EQ(index.positions.size(), 2u);
    index.positions.assign(4, 0);
    EXPECT_EQ(WriteAll(index).size(), 4u + 16 + 16);
    stream = MakeRecord(0x020B, 3);
    index.Read(stream.data(), stream.size());
    EXPECT_TRUE(index.positions.empty());
}

TEST(SheetRecords, MergedCellsSplitAndJoin)
{
    struct Case {
        size_t ranges;
        std::vector<WORD> counts;
    };
    const Case cases[] = {{1028, {1027, 1}}, {2500, {1027, 1027, 446}}, {3, {3}}};
    for (const Case& c : cases) {
        Worksheet::MergedCells merged;
        for (size_t i = 0; i < c.ranges; ++i)
            merged.ranges.emplace_back(static_cast<WORD>(i), static_cast<WORD>(i), 0, 1);
        std::vector<BYTE> out(merged.RecordSize());
        ASSERT_EQ(merged.Write(out.data()), out.size());
        std::vector<WORD> counts;
        for (size_t at = 0; at < out.size(); at += 4 + ReadU16(out.data() + at + 2))
            counts.push_back(ReadU16(out.data() + at + 4));
        EXPECT_EQ(counts, c.counts);
        Worksheet::MergedCells back;
        EXPECT_EQ(back.Read(out.data(), out.size()), out.size());
        EXPECT_EQ(back.ranges.size(), c.ranges);
        EXPECT_EQ(back.ranges.back().firstRow, c.ranges - 1);
    }
    // A count larger than the record's length reads only the ranges inside it.
    std::vector<BYTE> lying = Header(0x00E5, 10);
    Append(lying, {100, 0, 1, 0, 2, 0, 3, 0, 4, 0});
    Worksheet::MergedCells back;
    EXPECT_EQ(back.Read(lying.data(), lying.size()), 14u);
    EXPECT_EQ(back.ranges.size(), 1u);
}
