/*
 * Implements the calendar functions and date classes on top of day counts since 1970-01-01, with
 * DaysFromCivil and CivilFromDays converting between those counts and proleptic Gregorian dates. A
 * COleDateTime's stored DATE is first mapped to a straight-line day count with LinearFromDate and
 * shifted by kEpochOffsetDays; results are mapped back with DateFromLinear, so arithmetic and
 * ordering never see the backward-counting whole part. Every part getter, GetAsSystemTime and
 * Format go through Split, which checks status and range. FILETIME conversions go through
 * files::UnixFromFileTime and FileTimeFromUnix, with sub-second 100-nanosecond units handled
 * separately.
 */
#include "platform/base/DateTime.h"

#include "platform/base/Clock.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kEpochOffsetDays = 25569;  // 1899-12-30 to 1970-01-01
// The valid range: 0100-01-01 00:00:00 to 9999-12-31 23:59:59, as straight-line days.
constexpr double kMinLinear = -657434.0;
// Split treats kMaxLinear as exclusive, so a value must fall below it to be split into parts.
constexpr double kMaxLinear = 2958466.0;

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Inverse of datetime::DaysFromCivil. The count is shifted to start on 0000-03-01 so that a leap
// day falls at the end of a computed year, then split into 400-year eras of 146097 days, flooring
// for negative counts. Trace for 0: 719468 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear
// 306 and mp 10, so the result is 1970-01-01.
Civil CivilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 belong to the year after the March-based year of the era.
    return Civil{static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

bool IsLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12; callers range-check it first and rely on || short-circuiting before this
// indexes the table.
unsigned DaysInMonth(std::int64_t year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// tm counts years from 1900 and months from 0, while its day of week already uses SYSTEMTIME's 0 =
// Sunday.
SYSTEMTIME SystemTimeFrom(const std::tm& tm, int milliseconds)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(tm.tm_year + 1900);
    time.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    time.wDay = static_cast<WORD>(tm.tm_mday);
    time.wHour = static_cast<WORD>(tm.tm_hour);
    time.wMinute = static_cast<WORD>(tm.tm_min);
    time.wSecond = static_cast<WORD>(tm.tm_sec);
    time.wMilliseconds = static_cast<WORD>(milliseconds);
    return time;
}

std::int64_t FileTimeUnits(const FILETIME& time)
{
    // The 64-bit count of 100-nanosecond units, high word first.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOf(std::int64_t units)
{
    const auto value = static_cast<std::uint64_t>(units);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

// Seconds east of UTC of local time at the given UTC second.
long OffsetAt(std::time_t utc)
{
    std::tm tm{};
    localtime_r(&utc, &tm);
    // tm_gmtoff, filled by localtime_r, already includes any daylight-saving shift in force at
    // that instant.
    return tm.tm_gmtoff;
}

} // namespace

namespace datetime {

std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // January and February are counted as months 10 and 11 of the previous year, so February 29 is
    // a year's last day. Trace for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306 and
    // dayOfEra 135080 give 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    // Floors toward negative infinity so years before 0 land in the right era.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Values from 0 up are already linear; for negative dates the forward-counting fraction is
// reflected about the whole part.
double LinearFromDate(DATE date)
{
    if (date >= 0)
        return date;
    const double whole = std::trunc(date);
    return whole + (whole - date);  // -1.25 (1899-12-29 06:00) is 0.75 days before the epoch
}

// Inverse of LinearFromDate. For example, -0.75 floors to -1 with fraction 0.25 and becomes -1.25,
// while a whole negative value such as -2.0 has no fraction to reflect and stays as is.
DATE DateFromLinear(double days)
{
    if (days >= 0)
        return days;
    const double whole = std::floor(days);
    const double fraction = days - whole;
    if (fraction == 0)
        return whole;
    return whole - fraction;
}

} // namespace datetime

void GetSystemTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    // Whole seconds go through gmtime_r, and the remainder below 1000 becomes the milliseconds.
    const std::int64_t ms = ticks::WallMs();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    *time = SystemTimeFrom(tm, static_cast<int>(ms % 1000));
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    const std::int64_t ms = ticks::WallMs();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    *time = SystemTimeFrom(tm, static_cast<int>(ms % 1000));
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    // A count with the top bit set reads as negative and is refused.
    if (!fileTime || !systemTime || FileTimeUnits(*fileTime) < 0)
        return FALSE;
    const std::int64_t units = FileTimeUnits(*fileTime);
    const std::time_t seconds = static_cast<std::time_t>(files::UnixFromFileTime(*fileTime));
    // Milliseconds come later from the unit count: 10000 units per millisecond, taken modulo a
    // second.
    std::tm tm{};
    if (!gmtime_r(&seconds, &tm))
        return FALSE;
    *systemTime = SystemTimeFrom(tm, static_cast<int>((units / 10000) % 1000));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime)
{
    if (!systemTime || !fileTime)
        return FALSE;
    const SYSTEMTIME& t = *systemTime;
    // Years 1601 to 30827 are accepted, with every part in range and the day checked against the
    // month's length; wDayOfWeek is not read.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return FALSE;
    // Seconds since 1970-01-01. The milliseconds are added as 10000 units each after the whole
    // seconds become a FILETIME.
    const std::int64_t seconds = datetime::DaysFromCivil(t.wYear, t.wMonth, t.wDay) * kSecondsPerDay +
                                 t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    const FILETIME whole = files::FileTimeFromUnix(seconds);
    *fileTime = FileTimeOf(FileTimeUnits(whole) + static_cast<std::int64_t>(t.wMilliseconds) * 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (!utc || !local)
        return FALSE;
    // The offset at that UTC instant, in seconds, is scaled by 10000000 units per second.
    const std::time_t seconds = static_cast<std::time_t>(files::UnixFromFileTime(*utc));
    *local = FileTimeOf(FileTimeUnits(*utc) + static_cast<std::int64_t>(OffsetAt(seconds)) * 10000000);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    if (!local || !utc)
        return FALSE;
    // The offset in force at the local time: try the offset of that instant read as UTC,
    // then correct once with the offset at the resulting instant (DST edges).
    const std::time_t asUtc = static_cast<std::time_t>(files::UnixFromFileTime(*local));
    long offset = OffsetAt(asUtc);
    offset = OffsetAt(asUtc - offset);
    *utc = FileTimeOf(FileTimeUnits(*local) - static_cast<std::int64_t>(offset) * 10000000);
    return TRUE;
}

// COleDateTimeSpan

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    // Parts are combined into fractional days, so (1, 12, 0, 0) gives 1.5, and negative parts
    // subtract.
    m_span = days + (hours * 3600.0 + minutes * 60.0 + seconds) / kSecondsPerDay;
    m_status = valid;
}

LONG COleDateTimeSpan::WholeSeconds() const
{
    // Rounds the whole span to seconds first so the parts agree with GetDays. For negative spans,
    // % keeps the sign, so -1.5 days gives -43200 here and GetHours gives -12.
    return static_cast<LONG>(std::llround(m_span * kSecondsPerDay) % kSecondsPerDay);
}

// Uses the same rounding as WholeSeconds: 1.5 days is 129600 seconds, giving 1, and -1.5 days
// gives -1.
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(std::llround(m_span * kSecondsPerDay) / kSecondsPerDay); }
LONG COleDateTimeSpan::GetHours() const { return WholeSeconds() / 3600; }
LONG COleDateTimeSpan::GetMinutes() const { return WholeSeconds() / 60 % 60; }
LONG COleDateTimeSpan::GetSeconds() const { return WholeSeconds() % 60; }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    // The double constructor starts valid; any operand that is not valid, null included, makes the
    // sum invalid.
    COleDateTimeSpan sum(m_span + other.m_span);
    if (m_status != valid || other.m_status != valid)
        sum.m_status = invalid;
    return sum;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    // Negation keeps the status, so the result follows the same status rule as +.
    return *this + (-other);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan negated(-m_span);
    negated.m_status = m_status;
    return negated;
}

// COleDateTime

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& time)
{
    // Milliseconds and wDayOfWeek are dropped.
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

COleDateTime::COleDateTime(std::time_t time)
{
    std::tm tm{};
    // On failure m_dt keeps its 0.0 default.
    if (!localtime_r(&time, &tm)) {
        m_status = invalid;
        return;
    }
    SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return COleDateTime(static_cast<std::time_t>(ticks::WallSeconds()));
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // month is range-checked before DaysInMonth indexes its table by it.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > DaysInMonth(year, static_cast<unsigned>(month)) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        // A failed set also resets the value to 0.0.
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    const std::int64_t days =
        datetime::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffsetDays;
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // Before 1899-12-30 the fraction is subtracted to fit the DATE convention: 1899-12-29 06:00
    // has days -1 and fraction 0.25, so it is stored as -1.25.
    m_dt = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    m_status = valid;
    return 0;
}

bool COleDateTime::Split(Parts& parts) const
{
    const double linear = datetime::LinearFromDate(m_dt);
    if (m_status != valid || !std::isfinite(m_dt) || linear < kMinLinear || linear >= kMaxLinear)
        return false;
    std::int64_t days = static_cast<std::int64_t>(std::floor(linear));
    // Rounding to the nearest second can reach a full day. For example, 10.9999999 gives 86400
    // seconds, which carries into day 11 at 00:00:00.
    std::int64_t seconds = std::llround((linear - static_cast<double>(days)) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        ++days;
        seconds -= kSecondsPerDay;
    }
    const std::int64_t unixDays = days - kEpochOffsetDays;
    const Civil civil = CivilFromDays(unixDays);
    parts.year = static_cast<int>(civil.year);
    parts.month = static_cast<int>(civil.month);
    parts.day = static_cast<int>(civil.day);
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    // unixDays % 7 runs from -6 to 6 in C++, so adding 11 keeps it positive: unixDays -1 gives 10
    // % 7 = 3, plus 1 = 4, which is Wednesday.
    parts.dayOfWeek = static_cast<int>(((unixDays % 7) + 11) % 7) + 1;  // 1970-01-01 was a Thursday (5)
    parts.dayOfYear = static_cast<int>(unixDays - datetime::DaysFromCivil(civil.year, 1, 1)) + 1;
    return true;
}

// Each getter splits the value again and returns -1 when Split refuses it.
int COleDateTime::GetYear() const { Parts p; return Split(p) ? p.year : -1; }
int COleDateTime::GetMonth() const { Parts p; return Split(p) ? p.month : -1; }
int COleDateTime::GetDay() const { Parts p; return Split(p) ? p.day : -1; }
int COleDateTime::GetHour() const { Parts p; return Split(p) ? p.hour : -1; }
int COleDateTime::GetMinute() const { Parts p; return Split(p) ? p.minute : -1; }
int COleDateTime::GetSecond() const { Parts p; return Split(p) ? p.second : -1; }
int COleDateTime::GetDayOfWeek() const { Parts p; return Split(p) ? p.dayOfWeek : -1; }
int COleDateTime::GetDayOfYear() const { Parts p; return Split(p) ? p.dayOfYear : -1; }

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    Parts p;
    if (!Split(p))
        return false;
    // dayOfWeek is 1-based with 1 = Sunday, so subtracting 1 gives SYSTEMTIME's 0 = Sunday;
    // milliseconds are always 0.
    time = SYSTEMTIME{static_cast<WORD>(p.year), static_cast<WORD>(p.month), static_cast<WORD>(p.dayOfWeek - 1),
                      static_cast<WORD>(p.day), static_cast<WORD>(p.hour), static_cast<WORD>(p.minute),
                      static_cast<WORD>(p.second), 0};
    return true;
}

CString COleDateTime::Format(LPCTSTR format) const
{
    Parts p;
    if (!format || !Split(p))
        return CString();
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_wday = p.dayOfWeek - 1;
    tm.tm_yday = p.dayOfYear - 1;
    // -1 marks daylight saving as unknown.
    tm.tm_isdst = -1;
    char buffer[512];
    // strftime returns 0 when the result does not fit in the 512-byte buffer, which gives an empty
    // string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
    return CString(std::string_view(buffer, length));
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    // Addition happens on the straight line and is mapped back. For example, -1.25 plus 0.5 is
    // -0.75 + 0.5 = -0.25 linear, stored as -1.75, which is 1899-12-29 18:00.
    COleDateTime sum(datetime::DateFromLinear(datetime::LinearFromDate(m_dt) + span.m_span));
    const double linear = datetime::LinearFromDate(sum.m_dt);
    // The range is checked on the result, so a sum beyond the valid range is marked invalid while
    // keeping its value.
    if (m_status != valid || span.m_status != COleDateTimeSpan::valid || linear < kMinLinear || linear >= kMaxLinear)
        sum.m_status = invalid;
    return sum;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    // Differences are taken on the straight line so spans across 1899-12-30 come out right; the
    // span is invalid when either side is not valid.
    COleDateTimeSpan span(datetime::LinearFromDate(m_dt) - datetime::LinearFromDate(other.m_dt));
    if (m_status != valid || other.m_status != valid)
        span.m_status = COleDateTimeSpan::invalid;
    return span;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    // Equality also requires matching status, whereas operator< compares values only.
    return m_status == other.m_status && datetime::LinearFromDate(m_dt) == datetime::LinearFromDate(other.m_dt);
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    return datetime::LinearFromDate(m_dt) < datetime::LinearFromDate(other.m_dt);
}
