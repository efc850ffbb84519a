/*
 * Checks the grid's cell record, which sets a bit in its property mask for each property it holds.
 * Getters read values back, and merges (AddInfoFrom) copy only the properties whose bits are set
 * in the source. CopyInfoFrom and CopyInfoTo, in contrast, replace the target's whole mask.
 * Numbers are shown and parsed with the separators of the current CUGLocale, which every test
 * resets. Further tests cover data-type conversions, dates held as day counts, a shared block of
 * extra bytes, and a kept copy that restores the whole record.
 */
#include "grid/CUGCell.h"
#include "grid/CUGLocale.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every test starts from the program's conventions: '.' decimals, ',' thousands, leading zero.
class CellTest : public ::testing::Test {
protected:
    // The reset runs on both sides of each test, so a locale installed by one test, even one that
    // fails partway, never reaches the next.
    void SetUp() override { CUGLocale::SetCurrent(CUGLocale{}); }
    void TearDown() override { CUGLocale::SetCurrent(CUGLocale{}); }
};

// A null text pointer becomes "(null)", so string comparisons never build a std::string from null.
std::string Shown(CUGCell& cell)
{
    const char* text = cell.GetTextAsString();
    return text ? text : "(null)";
}

// A new record sets exactly six bits. Getters for unset properties return 1 or null and do not
// write to what they were given.
TEST_F(CellTest, NewRecordReportsDefaults)
{
    CUGCell cell;
    EXPECT_EQ(cell.GetDataType(), UGCELLDATA_STRING);
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNLEFT);
    EXPECT_EQ(cell.GetTextColor(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(cell.GetBackColor(), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(cell.GetHighlightTextColor(), GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(cell.GetHighlightBackColor(), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(cell.GetParam(), 0);
    EXPECT_EQ(cell.GetCellType(), 0);
    EXPECT_EQ(cell.GetCellTypeEx(), 0);
    int origin = 7;
    EXPECT_EQ(cell.GetJoinInfo(&origin, nullptr, nullptr), 1);
    EXPECT_EQ(origin, 7);
    EXPECT_EQ(cell.GetTextAsString(), nullptr);
    EXPECT_EQ(cell.GetLabelText(), nullptr);
    CString label = "keep";
    EXPECT_EQ(cell.GetLabelText(label), 1);
    EXPECT_EQ(label, "keep");
    EXPECT_EQ(cell.GetPropertyFlags(), UGCELL_DATATYPE_SET | UGCELL_TEXTCOLOR_SET | UGCELL_BACKCOLOR_SET |
                                           UGCELL_HTEXTCOLOR_SET | UGCELL_HBACKCOLOR_SET | UGCELL_ALIGNMENT_SET);
}

TEST_F(CellTest, SettersMarkTheirBitAndGettersReadBack)
{
    CUGCell cell;
    // Clears the default bits first, so the expected mask below lists only the bits these setters
    // turn on.
    cell.SetPropertyFlags(0);
    cell.SetParam(99999999);
    cell.SetCellType(3);
    cell.SetCellTypeEx(0x40);
    cell.SetBorder(0x2000);
    cell.SetAlignment(UG_ALIGNRIGHT | UG_ALIGNVCENTER);
    cell.SetReadOnly(5);
    cell.SetJoinInfo(1, 2, 3);
    cell.SetLabelText("标签");
    cell.SetMask("000");
    cell.SetNumberDecimals(4);
    EXPECT_EQ(cell.GetPropertyFlags(), UGCELL_PARAM_SET | UGCELL_CELLTYPE_SET | UGCELL_CELLTYPEEX_SET |
                                           UGCELL_BORDER_SET | UGCELL_ALIGNMENT_SET | UGCELL_READONLY_SET |
                                           UGCELL_JOIN_SET | UGCELL_LABEL_SET | UGCELL_MASK_SET | UGCELL_NUMBERDEC_SET);
    EXPECT_EQ(cell.GetParam(), 99999999);
    EXPECT_EQ(cell.GetCellType(), 3);
    EXPECT_EQ(cell.GetCellTypeEx(), 0x40);
    EXPECT_EQ(cell.GetBorder(), 0x2000);
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNRIGHT | UG_ALIGNVCENTER);
    // SetReadOnly(5) was stored as the flag 1.
    EXPECT_EQ(cell.GetReadOnly(), 1);
    int origin = 0, col = 0;
    long row = 0;
    // Once a join is set, GetJoinInfo returns 0 and fills all three out-parameters.
    EXPECT_EQ(cell.GetJoinInfo(&origin, &col, &row), 0);
    EXPECT_EQ(origin, 1);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 3);
    EXPECT_STREQ(cell.GetLabelText(), "标签");
    EXPECT_STREQ(cell.GetMask(), "000");
    EXPECT_EQ(cell.GetNumberDecimals(), 4);
    // The answer is 1 when any of the asked bits is set: PARAM is set here even though FONT is
    // not.
    EXPECT_EQ(cell.IsPropertySet(UGCELL_FONT_SET | UGCELL_PARAM_SET), 1);
    EXPECT_EQ(cell.IsPropertySet(UGCELL_FONT_SET), 0);
}

// Empty text sets neither the text bit nor the data-type bit, so merging this source leaves the
// target's "kept" text in place.
TEST_F(CellTest, EmptyTextLeavesTextUnsetSoMergesKeepTheTarget)
{
    CUGCell source;
    source.SetPropertyFlags(0);
    source.SetText("");
    EXPECT_EQ(source.IsPropertySet(UGCELL_TEXT_SET), 0);
    EXPECT_EQ(source.IsPropertySet(UGCELL_DATATYPE_SET), 0);
    CUGCell target;
    target.SetText("kept");
    target.AddInfoFrom(source);
    EXPECT_STREQ(target.GetTextAsString(), "kept");
    EXPECT_EQ(target.GetTextLength(), 4);
}

TEST_F(CellTest, NumbersShowWithTheLocaleConventions)
{
    struct Case {
        double number;
        int decimals; // -1: none set
        DWORD extra;
        const char* expected;
    };
    // For example, 1234.5 with 2 decimals gets padding and grouping to "1,234.50", and -1234.6
    // with 0 decimals rounds to "-1,235". The 1/3 case is cut to 30 decimals, which show the
    // double's exact binary value rather than repeating threes.
    const Case cases[] = {
        {0, -1, 0, "0"},
        {2.5, -1, 0, "2.5"},
        {2.5, 2, 0, "2.50"},
        {100, -1, 0, "100"},
        {0.5, -1, 0, "0.5"},
        {0.1, -1, 0, "0.1"},
        {1234.5, 2, 0, "1,234.50"},
        {1234567.25, -1, 0, "1,234,567.25"},
        {1234.5, -1, UGCELL_DONOT_LOCALIZE, "1234.5"},
        {-0.5, -1, 0, "-0.5"},
        {-1234.6, 0, 0, "-1,235"},
        {2.7, -7, 0, "3"},       // negative decimals count as none after the point
        {1.0 / 3, 400, 0, "0.333333333333333314829616256247"}, // capped at 30
    };
    for (const Case& c : cases) {
        CUGCell cell;
        cell.SetNumber(c.number);
        if (c.decimals != -1)
            cell.SetNumberDecimals(c.decimals);
        // Extra bits are added to the mask: DONOT_LOCALIZE drops the grouping, so 1234.5 shows as
        // "1234.5".
        cell.SetPropertyFlags(cell.GetPropertyFlags() | c.extra);
        EXPECT_EQ(Shown(cell), c.expected) << c.number << " decimals " << c.decimals;
    }
}

// 1e300 has 301 digits. Grouping them in threes puts 100 separators between the groups, for 401
// characters in all.
TEST_F(CellTest, HugeNumbersFormatInFull)
{
    CUGCell cell;
    cell.SetNumber(1e300);
    const std::string shown = Shown(cell);
    EXPECT_EQ(shown.substr(0, 6), "1,000,");
    EXPECT_EQ(shown.size(), 301u + 100u); // 301 digits and 100 separators
    cell.SetNumber(-1e308);
    EXPECT_GT(Shown(cell).size(), 300u);
}

// In this locale a comma marks the decimal point and a dot groups thousands. leadingZero 0 drops
// the zero before the point (0.5 shows as ",5"), and negativeOrder 0 wraps negatives in
// parentheses. Parsing uses the same separators, so "1.234,75" reads as 1234.75.
TEST_F(CellTest, OtherSeparatorsAreUsedBothWays)
{
    CUGLocale european;
    european.decimalSep = ",";
    european.thousandSep = ".";
    european.leadingZero = 0;
    european.negativeOrder = 0;
    CUGLocale::SetCurrent(european);
    CUGCell cell;
    cell.SetNumber(1234.5);
    cell.SetNumberDecimals(2);
    EXPECT_EQ(Shown(cell), "1.234,50");
    cell.SetNumber(0.5);
    // Clearing the decimals bit drops the earlier 2-decimal setting, so 0.5 shows only its own
    // digits.
    cell.SetPropertyFlags(cell.GetPropertyFlags() & ~UGCELL_NUMBERDEC_SET);
    EXPECT_EQ(Shown(cell), ",5");
    cell.SetNumber(-2.5);
    EXPECT_EQ(Shown(cell), "(2,5)");
    CUGCell text;
    text.SetText("1.234,75");
    EXPECT_DOUBLE_EQ(text.GetNumber(), 1234.75);
}

TEST_F(CellTest, TextParsesAsNumberByTheLocaleRule)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Grouping commas, leading spaces, trailing junk, a sign and an exponent are all handled. A
    // two-byte non-ASCII prefix is skipped before 99.5. Text with no digits, or only a sign, reads
    // as 0.
    const Case cases[] = {
        {"1,234.5", 1234.5}, {"  -12.25abc", -12.25}, {"abc", 0.0}, {"", 0.0}, {"\xA3\xA4" "99.5", 99.5},
        {"+7", 7.0},         {".5", 0.5},             {"1e3", 1000.0}, {"-", 0.0}, {"数字", 0.0},
    };
    for (const Case& c : cases) {
        CUGCell cell;
        cell.SetText(c.text);
        EXPECT_DOUBLE_EQ(cell.GetNumber(), c.expected) << c.text;
    }
}

TEST_F(CellTest, DataTypeConversions)
{
    CUGCell number;
    number.SetText("1,234.5");
    // After conversion to a number, the raw text is emptied but the text bit stays set; the shown
    // text is rebuilt from the number.
    number.SetDataType(UGCELLDATA_NUMBER);
    EXPECT_DOUBLE_EQ(number.GetNumber(), 1234.5);
    EXPECT_EQ(number.GetRawText(), "");
    EXPECT_EQ(number.IsPropertySet(UGCELL_TEXT_SET), 1);
    EXPECT_EQ(Shown(number), "1,234.5");

    CUGCell money;
    money.SetNumber(3.14159);
    // Currency shows two decimals but keeps the full value underneath.
    money.SetDataType(UGCELLDATA_CURRENCY);
    EXPECT_EQ(Shown(money), "3.14");
    EXPECT_DOUBLE_EQ(money.GetNumber(), 3.14159);

    // A currency text keeps its fraction (whole units alone would lose the cents on every edit).
    CUGCell edited;
    edited.SetText("12.99");
    edited.SetDataType(UGCELLDATA_CURRENCY);
    EXPECT_DOUBLE_EQ(edited.GetNumber(), 12.99);
    EXPECT_EQ(Shown(edited), "12.99");

    CUGCell same;
    same.SetNumber(5);
    // Setting the type the record already has returns 0 and leaves the number untouched.
    EXPECT_EQ(same.SetDataType(UGCELLDATA_NUMBER), 0);
    EXPECT_DOUBLE_EQ(same.GetNumber(), 5);

    CUGCell plain;
    plain.SetText("x");
    // Numeric text keeps the original string as it was.
    plain.SetDataType(UGCELLDATA_NUMERIC_TEXT);
    EXPECT_EQ(plain.GetDataType(), UGCELLDATA_NUMERIC_TEXT);
    EXPECT_EQ(Shown(plain), "x");
}

TEST_F(CellTest, DatesParseOrReportNoDate)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Days count from 1899-12-30 as day 0, so 1900-01-01 is day 2, and the time becomes a
    // fraction: 12:00 adds .5 and 06:00 adds .25. An impossible month, day or hour gives -1. Text
    // that is not a whole date ("hello", "2024-03") gives 0.
    const Case cases[] = {
        {"1899-12-30", 0.0},     {"1900-01-01", 2.0},      {"2024-03-05", 45356.0}, {"2024/3/5 12:00", 45356.5},
        {"2024-03-05 06:00:00", 45356.25}, {"hello", 0.0},  {"2024-13-01", -1.0},    {"2023-02-29", -1.0},
        {"2024-02-29", 45351.0}, {"2024-03-05 25:00", -1.0}, {"2024-03", 0.0},       {"", 0.0},
    };
    for (const Case& c : cases) {
        CUGCell cell;
        cell.SetText(c.text);
        cell.SetDataType(UGCELLDATA_TIME);
        // Empty text leaves the text bit unset (see the merge test above), so that row expects 0.
        EXPECT_DOUBLE_EQ(cell.GetNumber(), cell.IsPropertySet(UGCELL_TEXT_SET) ? c.expected : 0.0) << c.text;
        // The raw text survives the conversion unchanged in every case, valid or not.
        EXPECT_EQ(cell.GetRawText(), c.text);
    }
}

TEST_F(CellTest, MergeCopiesOnlySetProperties)
{
    CUGCell target;
    target.SetText("text");
    target.SetBackColor(RGB(1, 2, 3));
    target.SetParam(4);
    CUGCell source;
    // The source holds only a text colour, so only the target's text colour changes.
    source.SetPropertyFlags(0);
    source.SetTextColor(RGB(255, 0, 0));
    target.AddInfoFrom(source);
    EXPECT_EQ(target.GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(target.GetBackColor(), RGB(1, 2, 3));
    EXPECT_STREQ(target.GetTextAsString(), "text");
    EXPECT_EQ(target.GetParam(), 4);

    // Three layers: column default, stored cell, late override.
    CUGCell column, stored, late, built;
    column.SetAlignment(UG_ALIGNCENTER);
    column.SetCellType(2);
    stored.SetPropertyFlags(0);
    stored.SetText("value");
    stored.SetCellType(1);
    late.SetPropertyFlags(0);
    late.SetReadOnly(1);
    // Later merges win only for the bits they set. Cell type 2 from the column is replaced by 1
    // from the stored layer, while alignment survives because neither later layer sets it.
    built.AddInfoFrom(column);
    built.AddInfoFrom(stored);
    built.AddInfoFrom(late);
    EXPECT_EQ(built.GetAlignment(), UG_ALIGNCENTER);
    EXPECT_EQ(built.GetCellType(), 1);
    EXPECT_STREQ(built.GetTextAsString(), "value");
    EXPECT_EQ(built.GetReadOnly(), 1);

    // Copying replaces the mask: what the source lacks becomes unset.
    CUGCell copy;
    copy.SetParam(9);
    // The mask becomes exactly the source's, so the param bit is gone and GetParam reads 0.
    copy.CopyInfoFrom(source);
    EXPECT_EQ(copy.GetPropertyFlags(), UGCELL_TEXTCOLOR_SET);
    EXPECT_EQ(copy.GetParam(), 0);
    CUGCell other;
    source.CopyInfoTo(other);
    EXPECT_EQ(other.GetPropertyFlags(), UGCELL_TEXTCOLOR_SET);

    // The multi-line bit travels with the mask.
    CUGCell lines;
    // A bit with no value of its own is still carried by a merge and cleared by ClearAll.
    lines.SetPropertyFlags(UGCELL_MULTILINE_SET);
    CUGCell into;
    into.AddInfoFrom(lines);
    EXPECT_EQ(into.IsPropertySet(UGCELL_MULTILINE_SET), 1);
    into.ClearAll();
    EXPECT_EQ(into.IsPropertySet(UGCELL_MULTILINE_SET), 0);
}

TEST_F(CellTest, ExtraBytesSurviveMergesWithoutStrippingEitherSide)
{
    CUGCell owner;
    owner.SetExtraMemory({1, 2, 3});
    CUGCell plain;
    plain.SetPropertyFlags(0);
    plain.SetText("x");
    // Merging a record without the block leaves both records' blocks alone.
    owner.AddInfoFrom(plain);
    ASSERT_NE(owner.GetExtraMemory(), nullptr);
    EXPECT_EQ(owner.GetExtraMemory()->size(), 3u);
    {
        CUGCell sharer;
        // The merge gives the sharer the same block; ClearMemory then drops only the sharer's
        // reference and clears its bit.
        sharer.AddInfoFrom(owner);
        ASSERT_NE(sharer.GetExtraMemory(), nullptr);
        sharer.ClearMemory();
        EXPECT_EQ(sharer.GetExtraMemory(), nullptr);
        EXPECT_EQ(sharer.IsPropertySet(UGCELL_EXTRAMEMORY_SET), 0);
    }
    // Releasing the sharer's reference left the owner's block intact (no double release).
    ASSERT_NE(owner.GetExtraMemory(), nullptr);
    EXPECT_EQ((*owner.GetExtraMemory())[2], 3);
}

TEST_F(CellTest, KeptCopyRestoresEverythingAndIsSharedSafely)
{
    CUGCell cell;
    cell.SetText("before");
    cell.SetBackColor(RGB(9, 9, 9));
    cell.RestoreCopy(); // no copy yet: nothing happens
    EXPECT_STREQ(cell.GetTextAsString(), "before");
    // StoreCopy snapshots the whole record, including its mask, as it stands at this point.
    cell.StoreCopy();
    const DWORD mask = cell.GetPropertyFlags();
    cell.SetNumber(5);
    cell.SetFont(nullptr);
    cell.SetBackColor(RGB(1, 1, 1));
    {
        // Merges carry the kept copy to other records; they outlive nothing.
        CUGCell other;
        other.AddInfoFrom(cell);
        EXPECT_TRUE(other.HasStoredCopy());
        other.RestoreCopy();
        EXPECT_STREQ(other.GetTextAsString(), "before");
    }
    cell.RestoreCopy();
    EXPECT_STREQ(cell.GetTextAsString(), "before");
    EXPECT_EQ(cell.GetBackColor(), RGB(9, 9, 9));
    // The mask is restored exactly, so bits turned on after StoreCopy, such as the font bit, are
    // gone again.
    EXPECT_EQ(cell.GetPropertyFlags(), mask);
    EXPECT_TRUE(cell.HasStoredCopy());
    cell.ClearMemory();
    // ClearMemory also drops the kept copy.
    EXPECT_FALSE(cell.HasStoredCopy());
}

TEST_F(CellTest, BitmapNullClearsItsBitAndClearAllResets)
{
    CUGCell cell;
    // The cell's own address is cast to a bitmap pointer; the test only compares it.
    auto* fake = reinterpret_cast<CBitmap*>(&cell);
    cell.SetBitmap(fake);
    EXPECT_EQ(cell.GetBitmap(), fake);
    // Passing null clears the bitmap bit rather than storing a null bitmap.
    cell.SetBitmap(nullptr);
    EXPECT_EQ(cell.IsPropertySet(UGCELL_BITMAP_SET), 0);
    EXPECT_EQ(cell.GetBitmap(), nullptr);
    cell.SetText("x");
    cell.SetJoinInfo(1, 1, 1);
    cell.ClearAll();
    EXPECT_EQ(cell.GetTextAsString(), nullptr);
    // After ClearAll the join is unset again, so GetJoinInfo returns 1 even with null
    // out-parameters.
    EXPECT_EQ(cell.GetJoinInfo(nullptr, nullptr, nullptr), 1);
}

} // namespace
