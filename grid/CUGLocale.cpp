/*
 * Formats and parses numbers with the conventions of one process-wide CUGLocale, held in a
 * function-local static that Current returns and SetCurrent overwrites. FormatNumber works on
 * digit strings rather than doubles, so rounding is decimal and exact. ReadNumber strips the
 * locale's marks and reads the rest with std::from_chars; ParseNumber, ReadsAsNumber and
 * ParseCurrency all build on it. UGParseDateTime reads year-month-day text with an optional time
 * into a day count.
 */
#include "grid/CUGLocale.h"

#include "platform/base/CString.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

CUGLocale& CurrentLocale()
{
    static CUGLocale locale;
    return locale;
}

bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Adds one unit in the last place of a digit string; true when it carried out of the front.
bool IncrementDigits(std::string& digits)
{
    // Walks from the last digit: "199" becomes "200" and returns false; "99" becomes "00" and
    // returns true. An empty string carries at once.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

std::string GroupThousands(const std::string& whole, const std::string& sep)
{
    std::string out;
    // The first group takes the remainder: "1234567" gives "1,234,567", and "123456" gives a first
    // group of 3.
    size_t first = whole.size() % 3;
    if (first == 0)
        first = 3;
    out.append(whole, 0, first);
    for (size_t i = first; i < whole.size(); i += 3) {
        out += sep;
        out.append(whole, i, 3);
    }
    return out;
}

std::string ApplyNegative(const std::string& body, int order)
{
    switch (order) {
    case 0: return "(" + body + ")";
    case 2: return "- " + body;
    case 3: return body + "-";
    case 4: return body + " -";
    // Order 1 and any value not listed give a leading "-".
    default: return "-" + body;
    }
}

int ReadInt(std::string_view text, size_t& pos, int maxDigits, bool& ok)
{
    int value = 0;
    int count = 0;
    // maxDigits stops reading early: "20240" with 4 reads 2024 and leaves pos on the last '0'.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && count < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    ok = count > 0;
    return value;
}

long long DaysFromCivil(int y, int m, int d)
{
    // Counts as if the year began in March, so the leap day falls last; January and February
    // belong to the year before. The result is days from 1970-01-01, which gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 is no leap year, 2000 is.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

} // namespace

const CUGLocale& CUGLocale::Current() { return CurrentLocale(); }

void CUGLocale::SetCurrent(const CUGLocale& locale) { CurrentLocale() = locale; }

bool CUGLocale::FormatNumber(std::string_view plain, int decimals, bool group, std::string& out) const
{
    bool negative = false;
    if (!plain.empty() && plain.front() == '-') {
        negative = true;
        plain.remove_prefix(1);
    }
    const size_t dot = plain.find('.');
    std::string whole(plain.substr(0, dot));
    std::string fraction(dot == std::string_view::npos ? std::string_view() : plain.substr(dot + 1));
    // "" and "." are refused; "5." and ".5" are accepted.
    if ((whole.empty() && fraction.empty()) || !AllDigits(whole) || !AllDigits(fraction))
        return false;
    if (decimals < 0)
        decimals = 0;
    const size_t want = static_cast<size_t>(decimals);
    if (fraction.size() > want) {
        // Only the first dropped digit decides. "9.996" to 2 decimals keeps "99", which carries
        // into "00", then the whole "9" carries to "10", giving "10.00". With 0 decimals the empty
        // fraction carries at once: "2.5" gives "3".
        const bool roundUp = fraction[want] >= '5';
        fraction.resize(want);
        if (roundUp && IncrementDigits(fraction) && IncrementDigits(whole))
            whole.insert(whole.begin(), '1');
    }
    // Pads short fractions: "1.5" to 3 decimals gives "1.500".
    fraction.append(want - fraction.size(), '0');
    while (whole.size() > 1 && whole.front() == '0')
        whole.erase(whole.begin());
    // With leadingZero 0, "0.5" prints ".5", but a bare zero with no fraction keeps its "0".
    if (whole == "0" && !leadingZero && !fraction.empty())
        whole.clear();
    if (whole.empty() && (leadingZero || fraction.empty()))
        whole.assign(1, '0');
    std::string body = group && !whole.empty() ? GroupThousands(whole, thousandSep) : whole;
    if (!fraction.empty())
        body += decimalSep + fraction;
    // A value that rounds to zero loses its sign: "-0.001" to 2 decimals gives "0.00".
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    out = negative && !zero ? ApplyNegative(body, negativeOrder) : body;
    return true;
}

double CUGLocale::ParseNumber(std::string_view text) const
{
    bool whole = false;
    return ReadNumber(text, whole);
}

bool CUGLocale::ReadsAsNumber(std::string_view text) const
{
    bool whole = false;
    ReadNumber(text, whole);
    return whole;
}

double CUGLocale::ReadNumber(std::string_view text, bool& whole) const
{
    whole = false;
    // A text without separators or symbols (a stored number, say) is read as it is.
    auto holds = [text](const std::string& part) { return !part.empty() && text.find(part) != std::string_view::npos; };
    // A '.' decimal separator never forces the copy, since from_chars reads '.' already.
    const bool plain = !holds(thousandSep) && !holds(currencySymbol) && (decimalSep == "." || !holds(decimalSep));
    CString copy;
    std::string_view rest = text;
    if (!plain) {
        copy = CString{text};
        if (!thousandSep.empty())
            copy.Replace(thousandSep.c_str(), "");
        if (!currencySymbol.empty())
            copy.Replace(currencySymbol.c_str(), "");
        if (!decimalSep.empty() && decimalSep != ".")
            copy.Replace(decimalSep.c_str(), ".");
        rest = copy.view();
    }
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!rest.empty() && blank(rest.front()))
        rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // from_chars takes no leading '+', so the sign is taken off above; requiring a digit or '.'
    // here keeps words such as "inf" or "nan" from being read.
    if (rest.empty() || !(std::isdigit(static_cast<unsigned char>(rest.front())) || rest.front() == '.'))
        return 0.0;
    double value = 0.0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec == std::errc::result_out_of_range)
        value = HUGE_VAL;
    else if (ec != std::errc())
        return 0.0;
    std::string_view after = rest.substr(static_cast<size_t>(end - rest.data()));
    while (!after.empty() && blank(after.front()))
        after.remove_prefix(1);
    // "12abc" reads 12 but is not whole; "12 " is whole.
    whole = after.empty();
    return negative ? -value : value;
}

bool CUGLocale::ParseCurrency(std::string_view text, long long& tenThousandths) const
{
    const double value = ParseNumber(text);
    const double scaled = std::round(value * 10000.0);
    // The limit keeps the cast within long long; an infinite parse fails here. Example: "12.34567"
    // gives 123456.7, rounded to 123457.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18)
        return false;
    tenThousandths = static_cast<long long>(scaled);
    return true;
}

double UGParseDateTime(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool ok = false;
    const int year = ReadInt(text, pos, 4, ok);
    if (!ok || pos >= text.size() || (text[pos] != '-' && text[pos] != '/'))
        return 0;
    const char sep = text[pos++];
    const int month = ReadInt(text, pos, 2, ok);
    // The second separator must match the first, so "2024-03/05" gives 0.
    if (!ok || pos >= text.size() || text[pos] != sep)
        return 0;
    ++pos;
    const int day = ReadInt(text, pos, 2, ok);
    if (!ok)
        return 0;
    int hour = 0, minute = 0, second = 0;
    // A time is read only after a single space following the day.
    if (pos < text.size() && text[pos] == ' ') {
        ++pos;
        hour = ReadInt(text, pos, 2, ok);
        if (!ok || pos >= text.size() || text[pos] != ':')
            return 0;
        ++pos;
        minute = ReadInt(text, pos, 2, ok);
        if (!ok)
            return 0;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            second = ReadInt(text, pos, 2, ok);
            if (!ok)
                return 0;
        }
    }
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos != text.size())
        return 0;
    // Only a year of at least 100 is taken, so two-digit years give -1.
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return -1;
    // 1900-01-01 is day 2 in this count.
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the base day the time moves the value further from zero: 1899-12-29 12:00 gives -1.5.
    return days >= 0 ? days + fraction : days - fraction;
}
