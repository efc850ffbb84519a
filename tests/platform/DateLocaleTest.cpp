// Dates (COleDateTime and its span, local and file times with TZ pinned), the locale's
// number, date and currency calls, and the framework's collections.
#include "ZoneScope.h"

#include "platform/base/CodePage.h"
#include "platform/base/Collections.h"
#include "platform/base/DateTime.h"
#include "platform/base/Geometry.h"
#include "platform/base/Locale.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <string>

using platformtest::ZoneScope;

namespace {

// Checks dates, locale calls and the framework's collections against fixed expectations.
// COleDateTime is tested as days counted from the day 0 of the first case, with the time held as a
// fraction of a day. Local and file time conversions are checked under time zones pinned by
// ZoneScope. The locale calls covered are GetNumberFormat, GetLocaleInfo, VarDateFromStr and
// VarCyFromStr, and the containers are CStringArray, CDWordArray, CArray and CMapPtrToPtr. U turns
// UTF-8 literals into the UTF-16 text that the Var* parsers take. The Locale tests expect the
// default locale to use a dot for decimals, a comma for thousands and code page 936. The only test
// that changes the separators puts them back before it ends.
std::u16string U(const char* utf8) { return codepage::ToUtf16(utf8, CP_UTF8); }

} // namespace

TEST(OleDateTime, DaysSince1899AndTheirParts)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double date;
        int dayOfWeek;  // 1 = Sunday
    };
    // Before day 0 the whole part counts days backwards while the fraction still counts forwards.
    // 06:00 on the day before day 0 is therefore -1 plus 0.25, stored as -1.25 and not as -0.75.
    // The last row is the top of the range: 2958465 days plus 86399/86400 of a day.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0, 7},
        {1899, 12, 30, 12, 0, 0, 0.5, 7},
        {1899, 12, 29, 6, 0, 0, -1.25, 6},  // before the epoch the fraction still counts forwards
        {1900, 1, 1, 0, 0, 0, 2.0, 2},
        {2000, 2, 29, 18, 0, 0, 36585.75, 3},
        {2036, 1, 1, 0, 0, 0, 49675.0, 3},
        {100, 1, 1, 0, 0, 0, -657434.0, 6},
        {9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400.0, 6},
    };
    for (const Case& c : cases) {
        const COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid) << c.y;
        EXPECT_DOUBLE_EQ(t.m_dt, c.date) << c.y << "-" << c.mo << "-" << c.d;
        // Builds the date back from the stored double, so each part must survive the round trip.
        const COleDateTime back(c.date);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
        EXPECT_EQ(back.GetMinute(), c.mi);
        EXPECT_EQ(back.GetSecond(), c.s);
        EXPECT_EQ(back.GetDayOfWeek(), c.dayOfWeek) << c.y << "-" << c.mo << "-" << c.d;
    }
    EXPECT_EQ(COleDateTime(2011, 12, 31, 0, 0, 0).GetDayOfYear(), 365);
    EXPECT_EQ(COleDateTime(2012, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    // Format takes strftime-style codes and pads each field with zeros.
    EXPECT_EQ(COleDateTime(2011, 11, 5, 8, 7, 6).Format("%Y-%m-%d %H:%M:%S"), CString("2011-11-05 08:07:06"));
}

TEST(OleDateTime, InvalidDatesAndArithmeticAcrossTheRange)
{
    // Each row breaks exactly one rule: a year below 100 or above 9999, 29 February in a non-leap
    // year, month 13, day 0, hour 24, minute 60 or second 60.
    const int bad[][6] = {{99, 12, 31, 0, 0, 0}, {10000, 1, 1, 0, 0, 0}, {2011, 2, 29, 0, 0, 0}, {2011, 13, 1, 0, 0, 0},
                          {2011, 1, 0, 0, 0, 0}, {2011, 1, 1, 24, 0, 0}, {2011, 1, 1, 0, 60, 0}, {2011, 1, 1, 0, 0, 60}};
    for (const auto& b : bad) {
        COleDateTime t(b[0], b[1], b[2], b[3], b[4], b[5]);
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid) << b[0] << "-" << b[1] << "-" << b[2];
        EXPECT_EQ(t.GetYear(), -1);
    }
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid date stays invalid through arithmetic.
    EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);

    // Across the epoch, where the stored doubles turn round.
    const COleDateTime evening(1899, 12, 29, 18, 0, 0);
    const COleDateTime later = evening + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(later, COleDateTime(1899, 12, 30, 6, 0, 0));
    EXPECT_LT(evening, later);
    EXPECT_DOUBLE_EQ((later - evening).GetTotalHours(), 12.0);
    // 2011 is not a leap year, so one day before 1 March is the 28th.
    EXPECT_EQ((COleDateTime(2011, 3, 1, 0, 0, 0) - COleDateTimeSpan(1, 0, 0, 0)).GetDay(), 28);
    const COleDateTimeSpan span = COleDateTime(2011, 1, 2, 3, 4, 5) - COleDateTime(2011, 1, 1, 0, 0, 0);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    // Past year 9999 (or before 100) arithmetic gives an invalid date instead of a wrong one.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((COleDateTime(100, 1, 1, 0, 0, 0) - COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, LocalAndFileTimesFollowTheZone)
{
    struct Case {
        const char* zone;
        std::time_t utc;
        int y, mo, d, h;
    };
    // The first two New York cases differ by the summer-time offset: four hours behind UTC in the
    // first and five in the second.
    const Case cases[] = {
        {"Asia/Shanghai", 1320451200, 2011, 11, 5, 8},      // 2011-11-05 00:00 UTC
        {"UTC", 1320451200, 2011, 11, 5, 0},
        {"America/New_York", 1320451200, 2011, 11, 4, 20},  // summer time still
        {"America/New_York", 1320714000, 2011, 11, 7, 20},  // 2011-11-08 01:00 UTC, winter time
    };
    for (const Case& c : cases) {
        // Pins the process time zone for this case's scope.
        ZoneScope zone(c.zone);
        const COleDateTime local(c.utc);
        EXPECT_EQ(local.GetYear(), c.y) << c.zone;
        EXPECT_EQ(local.GetMonth(), c.mo) << c.zone;
        EXPECT_EQ(local.GetDay(), c.d) << c.zone;
        EXPECT_EQ(local.GetHour(), c.h) << c.zone;

        const FILETIME utc = files::FileTimeFromUnix(c.utc);
        FILETIME localTime{}, back{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &localTime));
        SYSTEMTIME parts{};
        ASSERT_TRUE(FileTimeToSystemTime(&localTime, &parts));
        EXPECT_EQ(parts.wHour, c.h) << c.zone;
        EXPECT_EQ(parts.wDay, c.d) << c.zone;
        // Converting from local time back to UTC must give the exact original second.
        ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &back));
        EXPECT_EQ(files::UnixFromFileTime(back), c.utc) << c.zone;
        FILETIME rebuilt{};
        // SystemTimeToFileTime applies no zone shift, so rebuilding from the local parts gives the
        // local file time again.
        ASSERT_TRUE(SystemTimeToFileTime(&parts, &rebuilt));
        EXPECT_EQ(files::UnixFromFileTime(rebuilt), files::UnixFromFileTime(localTime));
    }
}

TEST(Locale, NumberFormatsInTheProgramsLocale)
{
    // The separators sit in writable arrays because NUMBERFMT holds non-const char pointers.
    char dot[] = ".", comma[] = ",", space[] = " ", decimalComma[] = ",";
    struct Case {
        const char* value;
        NUMBERFMT format;
        const char* text;  // null: refused
    };
    // The fields are digits, leading zero, grouping, decimal separator, thousands separator and
    // negative order. Negative order 0 wraps the number in parentheses, 1 puts '-' in front, 3
    // puts '-' after it and 4 puts " -" after it. Grouping 32 means three digits and then groups
    // of two, so 12345678 becomes 1,23,45,678, and grouping 0 means no grouping. In the rounding
    // rows, 999.996 carries into a new group of thousands.
    const Case cases[] = {
        {"1234567.891", {2, 1, 3, dot, comma, 1}, "1,234,567.89"},
        {"-1234.5", {2, 1, 3, dot, comma, 0}, "(1,234.50)"},
        {"-1234.5", {1, 1, 3, dot, comma, 1}, "-1,234.5"},
        {"-1234.5", {0, 1, 3, dot, comma, 3}, "1,235-"},
        {"-0.5", {1, 1, 3, dot, comma, 4}, "0.5 -"},
        {"-0.004", {2, 1, 3, dot, comma, 1}, "0.00"},  // rounds to zero: no sign
        {".5", {2, 0, 3, dot, comma, 1}, ".50"},
        {"0.5", {2, 1, 3, dot, comma, 1}, "0.50"},
        {"999.996", {2, 1, 3, dot, comma, 1}, "1,000.00"},
        {"12345678", {0, 1, 32, dot, comma, 1}, "1,23,45,678"},
        {"12345678", {0, 1, 0, dot, comma, 1}, "12345678"},
        {"1234.5", {2, 1, 3, decimalComma, space, 2}, "1 234,50"},
        {"12a", {2, 1, 3, dot, comma, 1}, nullptr},
        {"", {2, 1, 3, dot, comma, 1}, nullptr},
        {"1.2.3", {2, 1, 3, dot, comma, 1}, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[256] = "";
        const int written = GetNumberFormat(LOCALE_USER_DEFAULT, 0, c.value, &c.format, buffer, sizeof buffer);
        if (!c.text) {
            EXPECT_EQ(written, 0) << c.value;
            continue;
        }
        EXPECT_STREQ(buffer, c.text) << c.value;
        // The returned count includes the terminating NUL.
        EXPECT_EQ(written, static_cast<int>(std::strlen(c.text)) + 1);
        // With a null buffer and size 0, the call returns the size it needs.
        EXPECT_EQ(GetNumberFormat(LOCALE_USER_DEFAULT, 0, c.value, &c.format, nullptr, 0), written);
    }
    char tiny[3];
    // "1,234.00" needs 9 bytes with its NUL, so a 3-byte buffer gets 0.
    EXPECT_EQ(GetNumberFormat(LOCALE_USER_DEFAULT, 0, "1234", nullptr, tiny, sizeof tiny), 0);
    char buffer[64];
    EXPECT_GT(GetNumberFormat(LOCALE_USER_DEFAULT, 0, "1234", nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "1,234.00");  // the locale's own format
}

TEST(Locale, LocaleInfoAnswersAndPinnedSeparators)
{
    struct Case {
        LCTYPE type;
        std::string text;
    };
    const Case cases[] = {
        {LOCALE_SDECIMAL, "."},    {LOCALE_STHOUSAND, ","}, {LOCALE_ILZERO, "1"},
        {LOCALE_INEGNUMBER, "1"},  {LOCALE_SCURRENCY, Gbk("￥").GetString()},
        {LOCALE_IDEFAULTANSICODEPAGE, "936"},
    };
    for (const Case& c : cases) {
        char buffer[32] = "";
        // The returned length counts the NUL, so "936" returns 4.
        EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, c.type, buffer, sizeof buffer), static_cast<int>(c.text.size()) + 1);
        EXPECT_EQ(std::string(buffer), c.text) << c.type;
    }
    char buffer[32];
    // An unknown LCTYPE returns 0.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0xFFFF, buffer, sizeof buffer), 0);

    // The first string sets the decimal separator and the second the thousands separator.
    // GetNumberFormat and VarCyFromStr both follow the pinned pair.
    locale::Set({",", "."});
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, ",");
    ASSERT_GT(GetNumberFormat(LOCALE_USER_DEFAULT, 0, "1234.5", nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "1.234,50");
    CY cy{};
    EXPECT_EQ(VarCyFromStr(U("1.234,5").c_str(), LOCALE_USER_DEFAULT, 0, &cy), S_OK);
    // CY holds the value times 10000, so 1234.5 becomes 12345000.
    EXPECT_EQ(cy.int64, 12345000);
    // Goes back to the defaults, which the tests after this one expect.
    locale::Set({});
}

TEST(Locale, DatesFromText)
{
    struct Case {
        const char* text;  // UTF-8
        HRESULT result;
        int y, mo, d, h, mi, s;
    };
    // A two-digit year 11 reads as 2011 and 99 as 1999. A time alone falls on day 0. A year of 0
    // in this table stands for the current year at check time.
    const Case cases[] = {
        {"2011-11-05", S_OK, 2011, 11, 5, 0, 0, 0},
        {"2011/1/2 13:04:05", S_OK, 2011, 1, 2, 13, 4, 5},
        {"  2011.12.31  ", S_OK, 2011, 12, 31, 0, 0, 0},
        {"2011年11月5日", S_OK, 2011, 11, 5, 0, 0, 0},
        {"2011年11月5日 下午 3:30", S_OK, 2011, 11, 5, 15, 30, 0},
        {"11-5-6", S_OK, 2011, 5, 6, 0, 0, 0},
        {"99-5-6", S_OK, 1999, 5, 6, 0, 0, 0},
        {"12:30 AM", S_OK, 1899, 12, 30, 0, 30, 0},
        {"7:05 pm", S_OK, 1899, 12, 30, 19, 5, 0},
        {"23:59:59", S_OK, 1899, 12, 30, 23, 59, 59},
        {"hello", DISP_E_TYPEMISMATCH, 0, 0, 0, 0, 0, 0},
        {"", DISP_E_TYPEMISMATCH, 0, 0, 0, 0, 0, 0},
        {"12.5", DISP_E_TYPEMISMATCH, 0, 0, 0, 0, 0, 0},  // a decimal number, not 5 December
        {"12-5", S_OK, 0, 12, 5, 0, 0, 0},                 // this year
        {"2011-2-30", DISP_E_TYPEMISMATCH, 0, 0, 0, 0, 0, 0},
        {"25:00", DISP_E_TYPEMISMATCH, 0, 0, 0, 0, 0, 0},
        {"13:00 PM", DISP_E_TYPEMISMATCH, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A sentinel that a successful parse must overwrite.
        DATE date = -99;
        EXPECT_EQ(VarDateFromStr(U(c.text).c_str(), LOCALE_USER_DEFAULT, 0, &date), c.result) << c.text;
        if (c.result != S_OK)
            continue;
        SYSTEMTIME now;
        GetLocalTime(&now);
        const COleDateTime t(date);
        EXPECT_EQ(t, COleDateTime(c.y ? c.y : now.wYear, c.mo, c.d, c.h, c.mi, c.s)) << c.text;
    }
    DATE date;
    // Null text is refused with E_INVALIDARG and is not read as an empty string.
    EXPECT_EQ(VarDateFromStr(nullptr, LOCALE_USER_DEFAULT, 0, &date), E_INVALIDARG);
    // A month and day alone fall in this year.
    ASSERT_EQ(VarDateFromStr(U("3-4").c_str(), LOCALE_USER_DEFAULT, 0, &date), S_OK);
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(COleDateTime(date).GetYear(), now.wYear);
    EXPECT_EQ(COleDateTime(date).GetMonth(), 3);
}

TEST(Locale, CurrencyFromText)
{
    struct Case {
        const char* text;  // UTF-8
        HRESULT result;
        LONGLONG value;
    };
    // Values are in units of 1/10000: 12.34 gives 123400. A half unit rounds to even: 0.00005 is
    // 0.5 units and goes to 0, 0.00015 is 1.5 and goes to 2, and 0.00025 is 2.5 and also goes to
    // 2. 922337203685477.5807 times 10000 is exactly INT64_MAX, and one unit more overflows.
    const Case cases[] = {
        {"12.34", S_OK, 123400},
        {"-1,234.5", S_OK, -12345000},
        {"￥1,000", S_OK, 10000000},
        {"¥ 5", S_OK, 50000},
        {"(3.5)", S_OK, -35000},
        {"7-", S_OK, -70000},
        {"0.00005", S_OK, 0},  // half to even
        {"0.00015", S_OK, 2},
        {"0.000151", S_OK, 2},
        {"0.00025", S_OK, 2},
        {"922337203685477.5807", S_OK, INT64_MAX},
        {"922337203685477.5808", DISP_E_OVERFLOW, 0},
        {"99999999999999999999", DISP_E_OVERFLOW, 0},
        {"abc", DISP_E_TYPEMISMATCH, 0},
        {"1.2.3", DISP_E_TYPEMISMATCH, 0},
        {"", DISP_E_TYPEMISMATCH, 0},
        {",5", DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        CY cy{};
        EXPECT_EQ(VarCyFromStr(U(c.text).c_str(), LOCALE_USER_DEFAULT, 0, &cy), c.result) << c.text;
        if (c.result == S_OK) {
            EXPECT_EQ(cy.int64, c.value) << c.text;
        }
    }
}

TEST(Collections, ArraysAndThePointerMap)
{
    CStringArray strings;
    // Add returns the index of the new element.
    EXPECT_EQ(strings.Add("a"), 0);
    EXPECT_EQ(strings.Add(Gbk("图")), 1);
    strings.InsertAt(1, "b");
    EXPECT_EQ(strings.GetSize(), 3);
    EXPECT_EQ(strings.GetAt(1), CString("b"));
    // Growing to index 5 fills indices 3 and 4 with empty strings. The array now holds "a", "b",
    // the character entry, the two empties and "f".
    strings.SetAtGrow(5, "f");
    EXPECT_EQ(strings.GetCount(), 6);
    EXPECT_TRUE(strings[4].IsEmpty());
    // Removes the two empty strings and leaves four elements, the last being "f".
    strings.RemoveAt(3, 2);
    EXPECT_EQ(strings.GetUpperBound(), 3);
    EXPECT_EQ(strings[3], CString("f"));
    EXPECT_THROW(strings.GetAt(4), std::out_of_range);
    // Only index 3 remains from position 3 on, so removing two elements there is out of range.
    EXPECT_THROW(strings.RemoveAt(3, 2), std::out_of_range);

    CDWordArray keys;
    // SetSize fills the new elements with zero, as the comparison below relies on.
    keys.SetSize(2);
    keys[1] = 0x80000001u;
    CDWordArray more{7u};
    // Append returns the index of the first appended element, which is 2 here.
    EXPECT_EQ(keys.Append(more), 2);
    EXPECT_EQ(keys, (CDWordArray{0u, 0x80000001u, 7u}));
    CArray<POINT, POINT&> points;
    POINT p{1, 2};
    points.Add(p);
    EXPECT_EQ(points.GetData()[0].y, 2);
    points.RemoveAll();
    EXPECT_TRUE(points.IsEmpty());

    CMapPtrToPtr map(10);
    int a = 0, b = 0, c = 0;
    map.SetAt(&a, &b);
    map[&b] = &c;
    // A null value is still stored as an entry, so the first RemoveKey(&c) finds it.
    map[&c] = nullptr;
    void* value = nullptr;
    EXPECT_TRUE(map.Lookup(&a, value));
    EXPECT_EQ(value, &b);
    // The address of value was never added as a key.
    EXPECT_FALSE(map.Lookup(&value, value));
    EXPECT_TRUE(map.RemoveKey(&c));
    EXPECT_FALSE(map.RemoveKey(&c));
    std::set<void*> seen;  // the order is unspecified: collect, then compare
    for (POSITION pos = map.GetStartPosition(); pos;) {
        void* key;
        map.GetNextAssoc(pos, key, value);
        seen.insert(key);
    }
    EXPECT_EQ(seen, (std::set<void*>{&a, &b}));
    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}
