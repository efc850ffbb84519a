#pragma once
// Milliseconds since start-up and sleeping. Both come from one clock source, which the
// back end may replace: the desktop back end keeps the monotonic system clock, the
// headless one installs a virtual clock that tests advance by hand.
#include "platform/base/WinTypes.h"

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
};

// The process's clock source; never null. Installing nullptr restores the system clock.
Source& Current();
void Install(Source* source);

// The monotonic system clock.
Source& System();

} // namespace ticks
