/*
 * Converts between the packed MS-DOS date and time, which is local time, and Unix seconds or
 * Windows file times, going through std::tm in both directions.
 */
#include "mapdoc/ZipTime.h"

namespace ziptime {

std::uint32_t UnixToDos(std::time_t seconds)
{
    std::tm local{};
    // A failed conversion or a year before 1980 cannot be packed, because the year field counts
    // from 1980.
    if (!localtime_r(&seconds, &local) || local.tm_year < 80)
        return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00
    const unsigned year = static_cast<unsigned>(local.tm_year - 80) & 0x7F;
    const std::uint32_t date = (year << 9) | (static_cast<unsigned>(local.tm_mon + 1) << 5) |
                               static_cast<unsigned>(local.tm_mday);
    const std::uint32_t time = (static_cast<unsigned>(local.tm_hour) << 11) |
                               (static_cast<unsigned>(local.tm_min) << 5) | (static_cast<unsigned>(local.tm_sec) / 2);
    return (date << 16) | time;
}

ULONGLONG DosToFileTime(std::uint32_t dosDateTime)
{
    const unsigned date = dosDateTime >> 16;
    const unsigned time = dosDateTime & 0xFFFF;
    std::tm local{};
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // The value -1 lets mktime decide whether daylight saving applies; the fallback below is taken
    // when mktime fails.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);  // normalises out-of-range fields
    return UnixToFileTime(seconds == static_cast<std::time_t>(-1) ? 315532800 : seconds);
}

} // namespace ziptime
