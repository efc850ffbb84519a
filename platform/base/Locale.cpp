/*
 * Formats numbers, answers locale queries and parses dates and currency for a fixed locale whose
 * only variable part is the pair of separators. Set replaces that pair under a mutex and Current
 * copies it out. GetNumberFormat splits the decimal text, rounds it, groups the whole part and
 * adds the sign. GetLocaleInfo answers from constants and the separators, and both hand their text
 * out through Deliver. VarDateFromStr walks UTF-8 text with Scanner, a date first and then an
 * optional time, and VarCyFromStr strips symbols and signs before building ten-thousandths in a
 * 128-bit integer.
 */
#include "platform/base/Locale.h"

#include "platform/base/CodePage.h"
#include "platform/base/DateTime.h"
#include "platform/base/LastError.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_settingsMutex;
// Guarded by g_settingsMutex and read only through locale::Current, which returns a copy.
locale::Settings g_settings;

// Returns the length including the terminating zero. Size 0 only asks for that length and writes
// nothing, so a caller can size its buffer first: "1,234.00" needs 9.
int Deliver(const std::string& text, LPSTR out, int size)
{
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0)
        return needed;
    if (!out || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return needed;
}

// Group sizes from the NUMBERFMT form: 3 -> {3}, 32 -> {3, 2}; the last repeats.
std::vector<int> GroupSizes(UINT grouping)
{
    std::vector<int> sizes;
    // Peels decimal digits off the low end and inserts each at the front, so 32 yields 2 first and
    // then 3 in front of it, giving {3, 2}.
    for (; grouping; grouping /= 10)
        sizes.insert(sizes.begin(), static_cast<int>(grouping % 10));
    return sizes;
}

std::string Grouped(const std::string& digits, UINT grouping, const std::string& separator)
{
    const std::vector<int> sizes = GroupSizes(grouping);
    // No grouping, or a first size of 0, leaves the digits whole.
    if (sizes.empty() || sizes[0] == 0)
        return digits;
    std::string out;
    std::size_t end = digits.size();
    std::size_t group = 0;
    while (end > 0) {
        // Groups are cut from the right, and past the listed sizes the last one repeats. With {3,
        // 2}, "1234567" gives 567, 45, 23 and 1, which join as 1,23,45,567.
        const int size = sizes[std::min(group, sizes.size() - 1)];
        const std::size_t take = size > 0 ? std::min<std::size_t>(static_cast<std::size_t>(size), end) : end;
        const std::string part = digits.substr(end - take, take);
        // The rightmost group starts the text, and each later group goes in front of it with the
        // separator.
        out = end == digits.size() ? part : part + separator + out;
        end -= take;
        ++group;
    }
    return out;
}

// Rounds the decimal digits whole.fraction to `digits` places, half away from zero. The
// whole part may come back with a leading zero.
void Round(std::string& whole, std::string& fraction, std::size_t digits)
{
    // Pads with zeros so that the first dropped digit, if there is one, sits at index `digits`.
    fraction.resize(std::max(fraction.size(), digits), '0');
    // Only the first dropped digit decides. 1.245 becomes 1.25 to two places but 1.2 to one place.
    const bool up = fraction.size() > digits && fraction[digits] >= '5';
    fraction.resize(digits);
    if (!up)
        return;
    std::string all = "0" + whole + fraction;  // the leading zero takes a carry out of the top
    // Adds one at the last kept digit and carries through nines. For 9.99 to one place, "099"
    // becomes "100", so the whole part is "10" and the fraction is "0".
    for (std::size_t i = all.size(); i-- > 0;) {
        if (all[i] != '9') {
            ++all[i];
            break;
        }
        all[i] = '0';
    }
    // The last `digits` characters are the fraction and the rest is the whole part, which may keep
    // the extra leading zero for the caller to strip.
    whole = all.substr(0, all.size() - digits);
    fraction = all.substr(all.size() - digits);
}

std::string Utf8Of(LPCOLESTR text)
{
    std::u16string_view view(text);
    return codepage::FromUtf16(view, CP_UTF8);
}

// Reads text left to right for the date parser.
struct Scanner {
    explicit Scanner(std::string text) : s(std::move(text)) {}
    std::string s;
    std::size_t at = 0;

    bool AtEnd() const { return at >= s.size(); }
    void Blanks()
    {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at])))
            ++at;
    }
    // Matches bytes exactly at the cursor and moves only on a match, so a failed try leaves the
    // position for the next alternative.
    bool Take(std::string_view word)
    {
        if (s.compare(at, word.size(), word) != 0)
            return false;
        at += word.size();
        return true;
    }
    bool TakeLetter(char upper)
    {
        if (at < s.size() && std::toupper(static_cast<unsigned char>(s[at])) == upper) {
            ++at;
            return true;
        }
        return false;
    }
    // Up to four digits.
    bool Number(int& value, std::size_t& digits)
    {
        value = 0;
        digits = 0;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
            // A fifth digit returns false, with the cursor left after the fourth.
            if (++digits > 4)
                return false;
            value = value * 10 + (s[at++] - '0');
        }
        return digits > 0;
    }
};

// An optional '-', digits, an optional '.' and digits (at least one digit in all).
bool SplitNumber(const char* text, bool& negative, std::string& whole, std::string& fraction)
{
    negative = *text == '-';
    if (negative)
        ++text;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        whole += *text;
    if (*text == '.') {
        for (++text; std::isdigit(static_cast<unsigned char>(*text)); ++text)
            fraction += *text;
    }
    // Anything left over, such as a second '.' or a sign after the digits, fails. "5." and "-.5"
    // pass, while "-" and "." do not.
    return *text == '\0' && !(whole.empty() && fraction.empty());
}

int TwoDigitYear(int year, std::size_t digits)
{
    // Only years written with one or two digits are widened: 29 becomes 2029 and 30 becomes 1930.
    // "0030" stays 30 and later gives DISP_E_OVERFLOW.
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

} // namespace

namespace locale {

Settings Current()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

void Set(const Settings& settings)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

} // namespace locale

int GetNumberFormat(LCID, DWORD, LPCSTR value, const NUMBERFMT* format, LPSTR out, int size)
{
    std::string whole, fraction;
    bool negative = false;
    // Negative sizes and text that SplitNumber rejects fail before the settings are read.
    if (!value || size < 0 || !SplitNumber(value, negative, whole, fraction)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const locale::Settings settings = locale::Current();
    // With no format given, the result has two decimals, a leading zero, groups of three, the
    // current separators and a leading '-'.
    NUMBERFMT defaults{2, 1, 3, nullptr, nullptr, 1};
    const NUMBERFMT& f = format ? *format : defaults;
    if (f.NumDigits > 9 || f.NegativeOrder > 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string decimal = f.lpDecimalSep ? f.lpDecimalSep : settings.decimal;
    const std::string thousand = f.lpThousandSep ? f.lpThousandSep : settings.thousand;

    Round(whole, fraction, f.NumDigits);
    // Input zeros and the carry zero from Round are stripped before grouping, so "007.5" at two
    // places becomes "7.50".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // A zero whole part is written as "0" only with LeadingZero; without it, 0.5 comes out as
    // ".50".
    std::string text = whole.empty() ? (f.LeadingZero ? "0" : "") : Grouped(whole, f.Grouping, thousand);
    if (f.NumDigits > 0)
        text += decimal + fraction;
    // The sign is dropped when the rounded digits are all zeros, so "-0.001" at two places gives
    // "0.00" rather than "-0.00".
    const bool zero = (whole + fraction).find_first_not_of('0') == std::string::npos;
    if (negative && !zero) {
        switch (f.NegativeOrder) {
        case 0: text = "(" + text + ")"; break;
        case 1: text = "-" + text; break;
        case 2: text = "- " + text; break;
        case 3: text += "-"; break;
        default: text += " -"; break;
        }
    }
    return Deliver(text, out, size);
}

int GetLocaleInfo(LCID, LCTYPE type, LPSTR out, int size)
{
    const locale::Settings settings = locale::Current();
    std::string text;
    // LOCALE_NOUSEROVERRIDE is masked off and changes nothing. Any unlisted type fails with
    // ERROR_INVALID_PARAMETER.
    switch (type & ~LOCALE_NOUSEROVERRIDE) {
    case LOCALE_SDECIMAL: text = settings.decimal; break;
    case LOCALE_STHOUSAND: text = settings.thousand; break;
    case LOCALE_SGROUPING: text = "3;0"; break;
    case LOCALE_IDIGITS: text = "2"; break;
    case LOCALE_ILZERO: text = "1"; break;
    case LOCALE_INEGNUMBER: text = "1"; break;
    case LOCALE_SCURRENCY: text = Gbk("￥").GetString(); break;
    case LOCALE_SDATE: text = "/"; break;
    case LOCALE_STIME: text = ":"; break;
    case LOCALE_SSHORTDATE: text = "yyyy/M/d"; break;
    case LOCALE_SLONGDATE: text = Gbk("yyyy'年'M'月'd'日'").GetString(); break;
    case LOCALE_IDEFAULTANSICODEPAGE: text = "936"; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    return Deliver(text, out, size);
}

HRESULT VarDateFromStr(LPCOLESTR text, LCID, ULONG, DATE* out)
{
    if (!text || !out)
        return E_INVALIDARG;
    Scanner in(Utf8Of(text));
    // Year first (the Chinese order), or a month and day alone; then an optional time.
    int numbers[3] = {0, 0, 0};
    std::size_t digits[3] = {0, 0, 0};
    int count = 0;
    bool dotted = false;  // "12.5" is a number, not a month and day
    const std::size_t start = in.at;
    in.Blanks();
    // Reads up to three numbers joined by the accepted separators. A separator with no number
    // after it fails the whole text.
    if (in.Number(numbers[0], digits[0])) {
        count = 1;
        while (count < 3) {
            const std::size_t before = in.at;
            in.Blanks();
            const bool dot = in.Take(".");
            if (!dot && !in.Take("-") && !in.Take("/") && !in.Take("\xE5\xB9\xB4") && !in.Take("\xE6\x9C\x88")) {
                // With no separator, the cursor goes back to before the blanks, so they stay for
                // the time part.
                in.at = before;
                break;
            }
            dotted = dotted || dot;
            in.Blanks();
            if (!in.Number(numbers[count], digits[count]))
                return DISP_E_TYPEMISMATCH;
            ++count;
        }
        if (count == 2 && dotted)
            return DISP_E_TYPEMISMATCH;
        if (count == 1)
            in.at = start;  // a lone number starts the time
        else
            in.Take("\xE6\x97\xA5");  // 日
    }
    const bool hasDate = count >= 2;
    // 1899-12-30 is day zero, so a time given alone comes out as a fraction of a day.
    int year = 1899, month = 12, day = 30;
    if (hasDate && count == 3) {
        year = TwoDigitYear(numbers[0], digits[0]);
        month = numbers[1];
        day = numbers[2];
    } else if (hasDate) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        year = now.wYear;
        month = numbers[0];
        day = numbers[1];
    }
    int hour = 0, minute = 0, second = 0;
    in.Blanks();
    const bool morningMark = in.Take("\xE4\xB8\x8A\xE5\x8D\x88");    // 上午
    const bool afternoonMark = !morningMark && in.Take("\xE4\xB8\x8B\xE5\x8D\x88");  // 下午
    in.Blanks();
    std::size_t width = 0;
    bool hasTime = false;
    // The hour must be followed by ':' and minutes, and seconds are optional. The digit count is
    // ignored here.
    if (in.Number(hour, width)) {
        in.Blanks();
        if (!in.Take(":") || (in.Blanks(), !in.Number(minute, width)))
            return DISP_E_TYPEMISMATCH;
        in.Blanks();
        if (in.Take(":")) {
            in.Blanks();
            if (!in.Number(second, width))
                return DISP_E_TYPEMISMATCH;
        }
        hasTime = true;
        in.Blanks();
        bool pm = afternoonMark, marked = morningMark || afternoonMark;
        // A trailing A or P marks the hour; pm is set only when P is taken, and the M after the
        // letter is optional. A mark written before the time already counts.
        if (in.TakeLetter('A') || (in.TakeLetter('P') && (pm = true))) {
            marked = true;
            in.TakeLetter('M');
        }
        // Once marked, only hours 1 to 12 are accepted.
        if (marked && (hour < 1 || hour > 12))
            return DISP_E_TYPEMISMATCH;
        // 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
        if (marked)
            hour = hour % 12 + (pm ? 12 : 0);
    } else if (morningMark || afternoonMark) {
        return DISP_E_TYPEMISMATCH;
    }
    in.Blanks();
    // The whole text must be used and must hold a date or a time, so empty text fails here.
    if (!in.AtEnd() || (!hasDate && !hasTime))
        return DISP_E_TYPEMISMATCH;
    // A year written "099" is kept as 99 and gives DISP_E_OVERFLOW.
    if (year < 100 || year > 9999)
        return DISP_E_OVERFLOW;
    COleDateTime date;
    // Day and month ranges are left to COleDateTime, and any nonzero result fails the text.
    if (date.SetDateTime(year, month, day, hour, minute, second) != 0)
        return DISP_E_TYPEMISMATCH;
    *out = date.m_dt;
    return S_OK;
}

HRESULT VarCyFromStr(LPCOLESTR text, LCID, ULONG, CY* out)
{
    if (!text || !out)
        return E_INVALIDARG;
    const locale::Settings settings = locale::Current();
    std::string s = Utf8Of(text);
    // Currency symbols and blanks carry no value.
    for (const char* symbol : {"\xC2\xA5", "\xEF\xBF\xA5", "$"}) {
        // Every occurrence is removed wherever it stands, so "1$2" reads as 12.
        for (std::size_t at; (at = s.find(symbol)) != std::string::npos;)
            s.erase(at, std::strlen(symbol));
    }
    std::string compact;
    for (char c : s) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    }
    bool negative = false;
    // Parentheses around the whole text mean negative, and a sign inside them cannot make the
    // value positive again.
    if (compact.size() >= 2 && compact.front() == '(' && compact.back() == ')') {
        negative = true;
        compact = compact.substr(1, compact.size() - 2);
    }
    if (!compact.empty() && (compact.front() == '-' || compact.front() == '+')) {
        negative = negative || compact.front() == '-';
        compact.erase(0, 1);
    } else if (!compact.empty() && compact.back() == '-') {
        negative = true;
        compact.pop_back();
    }
    std::string whole, fraction;
    bool inFraction = false;
    // Digits go to the whole part until the decimal separator and to the fraction after it.
    // Thousands separators are skipped only after a whole digit and before the decimal separator,
    // without checking group sizes, so "1,2,3" reads as 123. Anything else fails.
    for (std::size_t i = 0; i < compact.size();) {
        if (std::isdigit(static_cast<unsigned char>(compact[i]))) {
            (inFraction ? fraction : whole) += compact[i++];
        } else if (!inFraction && compact.compare(i, settings.decimal.size(), settings.decimal) == 0) {
            inFraction = true;
            i += settings.decimal.size();
        } else if (!inFraction && !whole.empty() && compact.compare(i, settings.thousand.size(), settings.thousand) == 0) {
            i += settings.thousand.size();
        } else {
            return DISP_E_TYPEMISMATCH;
        }
    }
    if (whole.empty() && fraction.empty())
        return DISP_E_TYPEMISMATCH;
    // Value in ten-thousandths, rounded half to even on what follows the fourth place.
    __int128 value = 0;
    // The limit is 2^63, so the magnitude of INT64_MIN, 922337203685477.5808, can still be read.
    const __int128 limit = static_cast<__int128>(INT64_MAX) + 1;
    for (char c : whole) {
        value = value * 10 + (c - '0');
        // Checking after each whole digit keeps the 128-bit value bounded however long the text
        // is.
        if (value * 10000 > limit)
            return DISP_E_OVERFLOW;
    }
    // Short fractions are padded to four places so that they count as ten-thousandths: "1.5" gives
    // 15000.
    fraction.resize(std::max<std::size_t>(fraction.size(), 4), '0');
    for (std::size_t i = 0; i < 4; ++i)
        value = value * 10 + (fraction[i] - '0');
    const std::string rest = fraction.substr(4);
    // Past the fourth place, a digit above 5 rounds up, and 5 followed by any nonzero digit rounds
    // up. An exact 5 rounds to even, so 0.00005 stays 0 and 0.00015 becomes 2.
    if (!rest.empty() && (rest[0] > '5' || (rest[0] == '5' && (rest.find_first_not_of('0', 1) != std::string::npos ||
                                                                  value % 2 == 1))))
        ++value;
    if (negative)
        value = -value;
    // The positive 2^63 that the limit allowed fails here, while its negative fits.
    if (value > INT64_MAX || value < INT64_MIN)
        return DISP_E_OVERFLOW;
    out->int64 = static_cast<LONGLONG>(value);
    return S_OK;
}
