/*
 * Keeps one ThreadState per thread, made on first use and listed by thread id so other threads can
 * find it and post to it. Posted messages go through a mutex-guarded deque and a condition
 * variable. Taking a message scans the deque in order, readdresses keys that follow the focus and
 * drops messages whose window is gone. A quit request is a flag kept beside the queue. Timers are
 * read and changed without the lock, by the owning thread only.
 */
#include "platform/window/ThreadState.h"

#include "platform/base/Clock.h"
#include "platform/base/Threads.h"
#include "platform/window/Internals.h"

#include <chrono>
#include <unordered_map>

namespace window {
namespace {

// Weak pointers, so the list does not keep a state alive; each thread's own thread_local pointer
// in Current holds it.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadState>> threads;
};

Registry& Threads()
{
    static Registry registry;
    return registry;
}

// A range of 0 to 0 lets any message through; otherwise both ends are inclusive. With a window
// filter, a message that has no window, such as a thread message, never passes.
bool PassesFilter(const MSG& msg, HWND filter, UINT minMsg, UINT maxMsg)
{
    if (minMsg != 0 || maxMsg != 0) {
        if (msg.message < minMsg || msg.message > maxMsg)
            return false;
    }
    if (!filter)
        return true;
    return msg.hwnd && detail::IsAncestorOrSelf(filter, msg.hwnd);
}

} // namespace

std::shared_ptr<ThreadState> ThreadState::Current()
{
    thread_local std::shared_ptr<ThreadState> state;
    if (!state) {
        state = std::make_shared<ThreadState>(GetCurrentThreadId());
        Registry& registry = Threads();
        std::lock_guard lock(registry.mutex);
        registry.threads[state->Id()] = state;
    }
    return state;
}

std::shared_ptr<ThreadState> ThreadState::ForThread(DWORD threadId)
{
    Registry& registry = Threads();
    std::lock_guard lock(registry.mutex);
    auto it = registry.threads.find(threadId);
    return it == registry.threads.end() ? nullptr : it->second.lock();
}

bool ThreadState::IsCurrent() const
{
    return m_id == GetCurrentThreadId();
}

void ThreadState::Post(const MSG& msg)
{
    {
        std::lock_guard lock(m_mutex);
        bool merged = false;
        // Only the last queued message can absorb a move. A move is therefore never merged past a
        // click or key that was queued after an earlier move.
        if (msg.message == WM_MOUSEMOVE && !m_queue.empty()) {
            MSG& last = m_queue.back();
            if (last.message == WM_MOUSEMOVE && last.hwnd == msg.hwnd) {
                last = msg;
                merged = true;
            }
        }
        if (!merged)
            m_queue.push_back(msg);
    }
    m_posted.notify_all();
    if (detail::IsHostThread(m_id)) {
        if (Host* host = CurrentHost())
            host->Wake();
    }
}

void ThreadState::PostFront(const MSG& msg)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_front(msg);
}

void ThreadState::PostQuit(int code)
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_quitCode = code;
    }
    m_posted.notify_all();
}

MSG ThreadState::FollowingFocus(const MSG& queued) const
{
    const bool keyboard = (queued.message >= WM_KEYFIRST && queued.message <= WM_KEYLAST) ||
                          queued.message == WM_IME_CHAR;
    // Readdressing happens when the message is taken, not when it is posted, so keys typed before
    // a focus change reach the window that has the focus now. If that window is gone, the original
    // target stays.
    if (!keyboard || !(queued.lParam & detail::kFollowsFocusBit))
        return queued;
    MSG msg = queued;
    msg.lParam &= ~detail::kFollowsFocusBit;
    if (focus && focus != msg.hwnd && detail::Find(focus))
        msg.hwnd = focus;
    return msg;
}

bool ThreadState::TakePosted(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        // The filter sees the readdressed copy. When not removing, the queued original keeps its
        // bit and is readdressed again when it is taken later.
        const MSG msg = FollowingFocus(*it);
        if (msg.hwnd && !detail::Find(msg.hwnd)) {
            it = m_queue.erase(it);  // its window died while the message waited
            continue;
        }
        if (!PassesFilter(msg, filter, minMsg, maxMsg)) {
            ++it;
            continue;
        }
        out = msg;
        if (remove)
            m_queue.erase(it);
        return true;
    }
    return false;
}

bool ThreadState::TakeQuit(MSG& out, bool remove)
{
    std::lock_guard lock(m_mutex);
    if (!m_quit)
        return false;
    out = MSG{};
    out.message = WM_QUIT;
    out.wParam = static_cast<WPARAM>(m_quitCode);
    // Peeking leaves the flag set. A second PostQuit before the flag is taken only replaces the
    // code.
    if (remove)
        m_quit = false;
    return true;
}

bool ThreadState::HasPosted()
{
    std::lock_guard lock(m_mutex);
    return !m_queue.empty() || m_quit;
}

void ThreadState::WaitForPost(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    auto ready = [&] { return !m_queue.empty() || m_quit; };
    if (timeoutMs < 0)
        m_posted.wait(lock, ready);
    else
        m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

std::optional<MSG> ThreadState::TakeDueTimer(HWND filter, UINT minMsg, UINT maxMsg, bool remove)
{
    std::uint64_t now = GetTickCount64();
    // The first due timer in deque order that passes the filter wins. With remove false its due
    // time is left alone, so it stays due.
    for (Timer& timer : timers) {
        if (timer.due > now)
            continue;
        MSG msg;
        msg.hwnd = timer.hwnd;
        msg.message = WM_TIMER;
        msg.wParam = timer.id;
        msg.lParam = reinterpret_cast<LPARAM>(timer.proc);
        msg.time = static_cast<DWORD>(now);
        if (!PassesFilter(msg, filter, minMsg, maxMsg))
            continue;
        if (remove)
            timer.due = now + timer.interval;  // one WM_TIMER however late we are
        return msg;
    }
    return std::nullopt;
}

int ThreadState::MsUntilNextTimer() const
{
    if (timers.empty())
        return -1;
    std::uint64_t now = GetTickCount64();
    std::uint64_t soonest = UINT64_MAX;
    for (const Timer& timer : timers)
        soonest = std::min(soonest, timer.due);
    // Capped at 2^30 ms so the cast to int cannot overflow. For example, due 1500 at now 1000
    // gives 500, and an overdue timer gives 0.
    return soonest <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(soonest - now, 1u << 30));
}

} // namespace window
