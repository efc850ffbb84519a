/*
 * Implements threads and events as kernel objects kept in one process-wide handle table. Register
 * stores a shared_ptr under a new value, Find hands back a shared reference, and Release drops the
 * table's reference. Each API call looks up its handle, casts the object to the type it expects,
 * and fails on a missing or wrong-typed object. A started thread holds its own reference to its
 * ThreadObject, so closing the handle does not destroy the object while the body runs. Waits go
 * through the virtual Wait, and each object uses its own mutex and condition variable.
 */
#include "platform/base/Threads.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <unordered_map>

namespace kernel {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
    // Values start at 0x1000 and step by 4 (0x1000, 0x1004, 0x1008...), so a handle is not null
    // and a closed value is not handed out again by the following registrations.
    std::uintptr_t next = 0x1000;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

} // namespace

HANDLE Register(std::shared_ptr<Object> object)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> Find(HANDLE handle)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    // The returned shared_ptr keeps the object alive for the caller even if another thread closes
    // the handle meanwhile.
    return it == table.objects.end() ? nullptr : it->second;
}

bool Release(HANDLE handle)
{
    // This may hold the last reference. Because it is declared before the lock_guard, it is
    // destroyed after the guard unlocks, so the object's destructor cannot block Find and Register
    // on the mutex.
    std::shared_ptr<Object> object;  // destroyed outside the lock
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.objects.end())
        return false;
    object = std::move(it->second);
    table.objects.erase(it);
    return true;
}

} // namespace kernel

namespace {

// Ids come from one counter starting at 1, shared by threads started here and threads that first
// call GetCurrentThreadId, so 0 can mark "not assigned yet" in t_threadId.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// Waits on a condition with a time limit in milliseconds, INFINITE meaning none.
template <class Predicate>
bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, DWORD milliseconds,
             Predicate ready)
{
    // INFINITE is not passed to wait_for as a duration; the wait has no limit instead and can only
    // end with the predicate true.
    if (milliseconds == INFINITE) {
        condition.wait(lock, ready);
        return true;
    }
    // wait_for with a predicate returns the predicate's value at the end, so a signal that arrives
    // right at the limit still counts as success.
    return condition.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

class ThreadObject : public kernel::Object {
public:
    // A thread created suspended blocks in WaitUntilResumed before its body runs.
    explicit ThreadObject(bool suspended) : m_resumed(!suspended) {}

    bool Wait(DWORD milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        return WaitFor(m_changed, lock, milliseconds, [&] { return m_finished; });
    }
    void WaitUntilResumed()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_resumed; });
    }
    DWORD Resume()
    {
        std::lock_guard lock(m_mutex);
        // The previous suspend count is only ever 1 or 0: resuming a running thread returns 0 and
        // changes nothing.
        DWORD previous = m_resumed ? 0 : 1;
        m_resumed = true;
        m_changed.notify_all();
        return previous;
    }
    void Finish(DWORD exitCode)
    {
        std::lock_guard lock(m_mutex);
        m_exitCode = exitCode;
        m_finished = true;
        m_changed.notify_all();
    }
    DWORD ExitCode()
    {
        std::lock_guard lock(m_mutex);
        return m_finished ? m_exitCode : STILL_ACTIVE;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_resumed;
    bool m_finished = false;
    DWORD m_exitCode = 0;
};

class EventObject : public kernel::Object {
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    bool Wait(DWORD milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        if (!WaitFor(m_changed, lock, milliseconds, [&] { return m_signalled; }))
            return false;
        // An auto-reset event is consumed by the waiter that sees it, under the mutex, so of
        // several waiters woken by notify_all only the first finds it signalled and the rest wait
        // on.
        if (!m_manualReset)
            m_signalled = false;
        return true;
    }
    void Set(bool signalled)
    {
        std::lock_guard lock(m_mutex);
        m_signalled = signalled;
        // Resetting wakes nobody, since waiters only wait for the signalled state.
        if (signalled)
            m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_manualReset;
    bool m_signalled;
};

HANDLE StartThread(std::function<DWORD()> body, DWORD flags, DWORD* threadId)
{
    // The object exists and is registered before the thread starts, so the handle is valid when
    // this returns and the body always has an object to record its exit code in.
    auto object = std::make_shared<ThreadObject>((flags & CREATE_SUSPENDED) != 0);
    // The id is drawn here, before the thread starts, so the same value reaches t_threadId inside
    // the thread and *threadId for the caller.
    DWORD id = g_nextThreadId.fetch_add(1);
    HANDLE handle = kernel::Register(object);
    try {
        // The lambda's copy of `object` keeps it alive until the body returns, even after
        // CloseHandle removes the table's reference.
        std::thread([object, id, body = std::move(body)] {
            t_threadId = id;
            object->WaitUntilResumed();
            object->Finish(body());
        }).detach();
    } catch (const std::system_error&) {
        // If the thread cannot be started, its handle is removed again and null is returned, so no
        // object is left behind.
        kernel::Release(handle);
        return nullptr;
    }
    if (threadId)
        *threadId = id;
    return handle;
}

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId)
{
    if (!start)
        return nullptr;
    return StartThread([start, parameter] { return start(parameter); }, flags, threadId);
}

std::uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* parameter, unsigned flags,
                              unsigned* threadId)
{
    if (!start)
        return 0;
    DWORD id = 0;
    // The unsigned result is passed on as a DWORD exit code; the handle goes back as an integer, 0
    // when starting failed.
    HANDLE handle = StartThread([start, parameter] { return static_cast<DWORD>(start(parameter)); }, flags, &id);
    if (threadId)
        *threadId = id;
    return reinterpret_cast<std::uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread)
{
    // A handle naming nothing, or an object that is not a thread, gives -1.
    auto object = std::dynamic_pointer_cast<ThreadObject>(kernel::Find(thread));
    return object ? object->Resume() : static_cast<DWORD>(-1);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto object = std::dynamic_pointer_cast<ThreadObject>(kernel::Find(thread));
    if (!object || !exitCode)
        return FALSE;
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    // A thread not started by this layer gets its id on its first call, from the same counter, so
    // its id differs from those of threads started here.
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    return kernel::Register(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    auto object = std::dynamic_pointer_cast<EventObject>(kernel::Find(event));
    if (!object)
        return FALSE;
    object->Set(true);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = std::dynamic_pointer_cast<EventObject>(kernel::Find(event));
    if (!object)
        return FALSE;
    object->Set(false);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    std::shared_ptr<kernel::Object> object = kernel::Find(handle);
    if (!object)
        return WAIT_FAILED;
    // A missing handle reports WAIT_FAILED rather than a timeout; otherwise the object's own Wait
    // decides between signalled and timed out.
    return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle)
{
    return kernel::Release(handle) ? TRUE : FALSE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void DeleteCriticalSection(LPCRITICAL_SECTION) {}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    // The mutex is recursive: the owner may enter again and must leave as many times as it
    // entered.
    section->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return section->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    section->mutex.unlock();
}
