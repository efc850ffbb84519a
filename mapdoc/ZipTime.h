#pragma once
// Time forms of zip records: MS-DOS date and time (local time), Unix times (UTC) in the
// extended-timestamp field, and Windows file times in the entry record.
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <ctime>

namespace ziptime {

// Windows file time of 1970-01-01 00:00 UTC.
constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;

constexpr ULONGLONG UnixToFileTime(std::int64_t seconds)
{
    return static_cast<ULONGLONG>(static_cast<std::int64_t>(kUnixEpoch) + seconds * 10000000LL);
}

constexpr std::int64_t FileTimeToUnix(ULONGLONG fileTime)
{
    return (static_cast<std::int64_t>(fileTime) - static_cast<std::int64_t>(kUnixEpoch)) / 10000000LL;
}

// MS-DOS date in the high 16 bits, time in the low 16 bits, of a local time; years before
// 1980 become 1980-01-01 00:00.
std::uint32_t UnixToDos(std::time_t seconds);
// The file time of an MS-DOS date and time taken as local time.
ULONGLONG DosToFileTime(std::uint32_t dosDateTime);

} // namespace ziptime
