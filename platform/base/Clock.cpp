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
// Threads between reading g_current and registering as a user of what they read.
std::atomic<int> g_acquiring{0};

// Holds the current source for the length of one call. Install waits until nobody uses
// the source it replaced, so a source (the headless back end) can be destroyed once it
// is no longer installed; sleepers on other sources do not delay it.
class Use {
public:
    Use()
    {
        g_acquiring.fetch_add(1, std::memory_order_seq_cst);
        Source* current = g_current.load(std::memory_order_seq_cst);
        m_source = current ? current : &System();
        m_source->m_users.fetch_add(1, std::memory_order_seq_cst);
        g_acquiring.fetch_sub(1, std::memory_order_seq_cst);
    }
    ~Use() { m_source->m_users.fetch_sub(1, std::memory_order_seq_cst); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    Source* operator->() const { return m_source; }

private:
    Source* m_source;
};

} // namespace

std::int64_t Source::WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t WallMs()
{
    return Use()->WallMs();
}

std::int64_t WallSeconds()
{
    const std::int64_t ms = WallMs();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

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
    Source* old = g_current.exchange(source, std::memory_order_seq_cst);
    while (g_acquiring.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    while (old && old->m_users.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

} // namespace ticks

DWORD GetTickCount()
{
    return static_cast<DWORD>(ticks::Use()->NowMs());
}

ULONGLONG GetTickCount64()
{
    return ticks::Use()->NowMs();
}

void Sleep(DWORD milliseconds)
{
    ticks::Use()->SleepMs(milliseconds);
}
