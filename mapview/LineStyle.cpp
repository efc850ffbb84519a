/*
 * Turns a line-style string into lists of colour runs, one list per line, and finds a column's
 * colour in them. DecodeLineStyleCodes splits the string at each newline and cuts each line into
 * 13-character pieces, keeping those that ReadRun accepts; StyleColorAt then returns the first run
 * whose inclusive range holds the column.
 */
#include "mapview/LineStyle.h"

#include "mapdoc/MapText.h"

#include <cctype>
#include <string_view>

namespace {

constexpr size_t kRunLength = 13;

// Three characters as a column number ("-01" is -1); false for anything else.
bool ReadColumn(std::string_view digits, int& value)
{
    // A leading '-' is read as the sign, and every character after it must be a digit, so "-01"
    // gives -1 while "1-2" is refused.
    bool negative = digits[0] == '-';
    int v = 0;
    for (size_t i = negative ? 1 : 0; i < digits.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(digits[i])))
            return false;
        v = v * 10 + (digits[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool ReadRun(std::string_view text, StyleRun& run)
{
    if (text.size() < kRunLength || text[6] != '#')
        return false;
    for (size_t i = 7; i < kRunLength; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    if (!ReadColumn(text.substr(0, 3), run.First) || !ReadColumn(text.substr(3, 3), run.Last))
        return false;
    const std::string colour(text.substr(6, 7));
    run.Color = HexToColor(colour.c_str());
    return true;
}

} // namespace

LineStyles DecodeLineStyleCodes(const CString& style)
{
    // The first list is there from the start, so runs before any newline have a place; each
    // newline opens another list, so "a\n\nb" gives three lists with the middle one empty.
    LineStyles lines(1);
    const std::string_view all(style.GetString(), static_cast<size_t>(style.GetLength()));
    size_t pos = 0;
    while (pos < all.size()) {
        if (all[pos] == '\n') {
            lines.emplace_back();
            ++pos;
            continue;
        }
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos)
            end = all.size();
        // Only whole pieces counted from the line's start are read, so a shorter tail is dropped,
        // and a refused piece does not shift the pieces after it.
        for (size_t at = pos; at + kRunLength <= end; at += kRunLength) {
            StyleRun run;
            if (ReadRun(all.substr(at, kRunLength), run))
                lines.back().push_back(run);
        }
        pos = end;
    }
    return lines;
}

COLORREF StyleColorAt(const LineStyles& styles, int line, int column, COLORREF fallback)
{
    if (line < 0 || line >= static_cast<int>(styles.size()))
        return fallback;
    // Runs are tried in stored order, so where two ranges overlap the earlier run wins.
    for (const StyleRun& run : styles[static_cast<size_t>(line)])
        if (column >= run.First && column <= run.Last)
            return run.Color;
    return fallback;
}
