#pragma once
// Milliseconds since start-up and sleeping. Both come from one clock source, which the
// back end may replace: the desktop back end keeps the monotonic system clock, the
// headless one installs a virtual clock that tests advance by hand.
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);

namespace ticks {

class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t NowMs() = 0;
    virtual void SleepMs(std::uint64_t milliseconds) = 0;
    // The calendar time: milliseconds since 1970-01-01 UTC. The system's unless replaced.
    virtual std::int64_t WallMs();

    // Calls running in this source now (kept by the clock functions).
    std::atomic<int> m_users{0};
};

// The process's clock source; never null. Installing nullptr restores the system clock.
// Install returns once no call is running in the source it replaced: a source that wakes
// its sleepers first can then be destroyed safely.
Source& Current();
void Install(Source* source);

// The monotonic system clock.
Source& System();

// The current calendar time of the installed source (ms since 1970 UTC), and its seconds.
std::int64_t WallMs();
std::int64_t WallSeconds();

} // namespace ticks
