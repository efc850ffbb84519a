#include "platform/base/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ticks {
namespace {

class SystemClock : public Source {
public:
    std::uint64_t NowMs() override
    {
        auto since = std::chrono::steady_clock::now() - m_start;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    void SleepMs(std::uint64_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

std::atomic<Source*> g_current{nullptr};

} // namespace

Source& System()
{
    static SystemClock system;
    return system;
}

Source& Current()
{
    Source* source = g_current.load(std::memory_order_acquire);
    return source ? *source : System();
}

void Install(Source* source)
{
    g_current.store(source, std::memory_order_release);
}

} // namespace ticks

DWORD GetTickCount()
{
    return static_cast<DWORD>(ticks::Current().NowMs());
}

ULONGLONG GetTickCount64()
{
    return ticks::Current().NowMs();
}

void Sleep(DWORD milliseconds)
{
    ticks::Current().SleepMs(milliseconds);
}
