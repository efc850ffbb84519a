/*
 * Turns a map id and node code into a numeric store key, and turns a file's byte count, write time
 * and stored path into the texts and export name that a node's pages show. Numbers are parsed with
 * std::from_chars over the whole text. Sizes are grouped with the current locale's thousands
 * separator, and times are broken down with localtime_r. Stored paths are walked byte by byte,
 * with a code page 936 lead byte taking its trail byte along. The functions share no state.
 */
#include "sidebars/NodePageFormat.h"

#include "platform/base/CodePage.h"
#include "platform/base/Locale.h"

#include <charconv>
#include <ctime>
#include <string>

namespace nodepages {

namespace {

bool ParseNumber(const char* first, const char* last, std::int64_t& value)
{
    // An empty range fails here without reaching from_chars; trailing bytes such as "12a" fail
    // because the parse must end at last.
    if (first == last) return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// Digits grouped by three with the locale's thousands separator.
std::string Grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    const std::string separator = locale::Current().thousand;
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits left: for 1234567
        // it lands before indices 1 and 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

bool LocalTime(std::int64_t seconds, std::tm& out)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    return localtime_r(&time, &out) != nullptr;
}

// Same year and same day of the year mean the same local calendar day.
bool SameDay(const std::tm& a, const std::tm& b) { return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday; }

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

} // namespace

std::optional<NodeKey> ParseNodeKey(const CString& mapId, const CString& nodeCode)
{
    if (mapId.IsEmpty() || nodeCode.GetLength() < 2) return std::nullopt;
    NodeKey key;
    const char* map = mapId.GetString();
    const char* code = nodeCode.GetString() + 1;  // the code's letter goes
    if (!ParseNumber(map, map + mapId.GetLength(), key.sid)) return std::nullopt;
    // The length is one less because the code's first character was skipped; the check above
    // leaves at least one character to parse.
    if (!ParseNumber(code, code + nodeCode.GetLength() - 1, key.nodeid)) return std::nullopt;
    return key;
}

CString SizeText(std::uint64_t bytes)
{
    const std::string all = Grouped(bytes);
    std::string text;
    // Units are found by integer division and so truncate: 1536 bytes shows as 1 KB.
    if (bytes < 1024)
        text = all + Gbk(" 字节 (").GetString() + all + Gbk(" 字节)").GetString();
    else if (bytes < 1048576)
        text = Grouped(bytes / 1024) + Gbk(" KB (").GetString() + all + Gbk(" 字节)").GetString();
    else
        text = Grouped(bytes / 1048576) + Gbk(" MB (").GetString() + all + Gbk(" 字节)").GetString();
    return CString(text.c_str());
}

CString DateText(std::int64_t writeTime, std::int64_t now)
{
    static const char* const kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    static const char* const kMonths[] = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                          "七月", "八月", "九月", "十月", "十一月", "十二月"};
    std::tm when{}, today{}, yesterday{};
    // Any time localtime_r cannot break down gives the empty text, as a zero write time does.
    if (writeTime == 0 || !LocalTime(writeTime, when) || !LocalTime(now, today) || !LocalTime(now - 86400, yesterday))
        return CString();
    CString prefix;
    if (SameDay(when, today))
        prefix = Gbk("今天, ");
    else if (SameDay(when, yesterday))
        prefix = Gbk("昨天, ");
    else
        prefix = Gbk(kWeekdays[when.tm_wday]) + ", ";
    CString date;
    date.Format("%s %d, %04d, ", Gbk(kMonths[when.tm_mon]).GetString(), when.tm_mday, when.tm_year + 1900);
    CString time;
    time.Format("%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
    // Only the hour's leading zero is dropped: "09:05:03" becomes "9:05:03".
    if (time[0] == '0') time = time.Mid(1);
    return prefix + date + time;
}

CString ExportName(const CString& storedName)
{
    const std::string name = storedName.GetString();
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // A lead byte that is the last byte has no trail byte, so it is checked as a possible
        // separator itself.
        if (IsLeadByte(byte) && i + 1 < name.size()) {
            ++i;  // a double-byte character: its trail byte is no separator
            continue;
        }
        if (byte == '/' || byte == '\\') start = i + 1;
    }
    const std::string base = name.substr(start);
    // A path ending in a separator leaves an empty base, so it gives the empty name too.
    if (base.empty() || base == "." || base == "..") return CString();
    return CString(base.c_str());
}

} // namespace nodepages
