/*
 * Runs a worker thread that takes numbered commands from a queue. Start makes an auto-reset
 * command event and a manual-reset stop event, creates the thread to run the virtual
 * ThreadHandler, and posts kCommandStart. The handler loops on WaitForCommand and sleeps with
 * SleepUntil, which still notices a stop. One process-wide lock guards every queue. Kill queues
 * kCommandStop first, raises the stop flag and both events, then joins. Synchronised threads share
 * one reference-counted critical section per name.
 */
#include "mapview/CThread.h"

#include "platform/base/Clock.h"

#include <algorithm>
#include <list>
#include <memory>

namespace {

// The process-wide lock of every command queue.
CRITICAL_SECTION& GlobalLock()
{
    static CRITICAL_SECTION lock;
    return lock;
}

// Holds the process-wide lock for its scope; Windows critical sections are re-entrant, so
// PostCommandOrThrow can call PostCommand while holding it.
class Guard {
public:
    Guard() { EnterCriticalSection(&GlobalLock()); }
    ~Guard() { LeaveCriticalSection(&GlobalLock()); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

struct SyncEntry {
    std::string Name;
    std::unique_ptr<CRITICAL_SECTION> Section;
    int References = 0;
};

std::list<SyncEntry>& NamedList()
{
    static std::list<SyncEntry> list;
    return list;
}

} // namespace

// How many threads now share the named entry; 0 when no entry has the name.
int NamedSyncReferences(const std::string& name)
{
    Guard guard;
    for (const SyncEntry& e : NamedList())
        if (e.Name == name)
            return e.References;
    return 0;
}

CThread::CThread(void* owner, std::intptr_t parameter) : m_owner(owner), m_parameter(parameter) {}

CThread::~CThread()
{
    if (m_thread)
        Kill(0, true);
    CloseEvent();
    ResetCommands();
}

CString CThread::GetErrorText(DWORD code)
{
    // Code 0 gives an empty text; any other code gives "error " and the number, e.g. "error 5".
    if (code == 0)
        return CString();
    CString text;
    text.Format("error %lu", static_cast<unsigned long>(code));
    return text;
}

bool CThread::CreateEvent(CString* error)
{
    // Only missing handles are created, so a repeated call keeps the existing events; one created
    // before the other failed stays open for CloseEvent.
    if (!m_event)
        m_event = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_stopEvent)
        m_stopEvent = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (m_event && m_stopEvent)
        return true;
    if (error)
        *error = "the command event cannot be created";
    return false;
}

void CThread::CloseEvent()
{
    if (m_event)
        CloseHandle(m_event);
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    m_event = m_stopEvent = nullptr;
}

void CThread::JoinNamedList()
{
    if (!m_synchronised || m_inNamedList)
        return;
    for (SyncEntry& e : NamedList())
        if (e.Name == m_name) {
            ++e.References;
            m_inNamedList = true;
            return;
        }
    SyncEntry entry;
    entry.Name = m_name;
    entry.Section = std::make_unique<CRITICAL_SECTION>();
    InitializeCriticalSection(entry.Section.get());
    entry.References = 1;
    NamedList().push_back(std::move(entry));
    m_inNamedList = true;
}

void CThread::LeaveNamedList()
{
    if (!m_inNamedList)
        return;
    m_inNamedList = false;
    auto& list = NamedList();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Name != m_name)
            continue;
        // The last reference deletes the section and the entry: with two threads of one name, the
        // first leave counts down to 1 and the second erases it.
        if (it->References < 2) {
            DeleteCriticalSection(it->Section.get());
            list.erase(it);
        } else {
            --it->References;
        }
        return;
    }
}

void CThread::Start()
{
    Guard guard;
    if (IsAlive())
        throw CThreadException(this, "Thread is already started!", CThreadException::kAlreadyStarted);
    if (m_thread) {
        // A worker that ended on its own: collect it before starting again.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    ResetCommands();
    CString error;
    if (!CreateEvent(&error))
        throw CThreadException(this, error, CThreadException::kEventFailed);
    // The stop event is manual-reset and a previous Kill left it set, so without this SleepUntil
    // would return at once.
    ResetEvent(m_stopEvent);
    m_stop = false;
    JoinNamedList();
    // The worker gets this object as its argument; Entry runs ThreadHandler on it.
    m_thread = CreateThread(nullptr, m_stackSize, &CThread::Entry, this, m_creationFlags, &m_threadId);
    if (!m_thread) {
        LeaveNamedList();
        throw CThreadException(this, "the thread cannot be created", CThreadException::kCreateFailed);
    }
    if (!PostCommand(kCommandStart, &error)) {
        Kill(static_cast<DWORD>(-1), true);
        throw CThreadException(this, error, CThreadException::kPostFailed);
    }
    SetState(0);
}

DWORD CThread::Entry(LPVOID self)
{
    auto* thread = static_cast<CThread*>(self);
    const DWORD code = thread->ThreadHandler();
    return code;
}

void CThread::Kill(DWORD exitCode, bool ignoreFailure, DWORD waitMs)
{
    HANDLE thread = nullptr;
    {
        Guard guard;
        if (!m_thread) {
            m_exitCode = exitCode;
            ResetCommands();
            return;
        }
        m_stop = true;
        // At the front, so the worker takes the stop before any queued command; m_event wakes
        // WaitForCommand and m_stopEvent wakes SleepUntil.
        m_commands.push_front(kCommandStop);
        if (m_event)
            SetEvent(m_event);
        if (m_stopEvent)
            SetEvent(m_stopEvent);
        thread = m_thread;
    }
    // Joined outside the lock: the worker may need it to see the stop.
    if (WaitForSingleObject(thread, waitMs) != WAIT_OBJECT_0) {
        if (!ignoreFailure)
            throw CThreadException(this, "the thread did not stop in time", CThreadException::kKillFailed);
        return;  // it keeps its handle; the destructor or a later Kill joins it
    }
    Guard guard;
    DWORD code = exitCode;
    // The code starts as the given exit code; on success GetExitCodeThread replaces it with the
    // value ThreadHandler returned.
    GetExitCodeThread(thread, &code);
    m_exitCode = code;
    CloseHandle(thread);
    m_thread = nullptr;
    LeaveNamedList();
    ResetCommands();
    OnKilled();
}

bool CThread::PostCommand(DWORD command, CString* error)
{
    Guard guard;
    // Without command support, without an event, or for command 0, nothing is queued and the call
    // still reports success.
    if (!m_supportCommands || !m_event || command == 0)
        return true;
    // A command equal to the last queued one is not added again: with Start then Blink queued,
    // posting Blink changes nothing.
    if (!m_commands.empty() && m_commands.back() == command)
        return true;
    m_commands.push_back(command);
    if (!SetEvent(m_event)) {
        if (error)
            *error = "the command event cannot be set";
        return false;
    }
    return true;
}

void CThread::PostCommandOrThrow(DWORD command)
{
    Guard guard;
    CString error;
    if (!PostCommand(command, &error))
        throw CThreadException(this, error, CThreadException::kPostFailed);
}

bool CThread::PushCommandFront(DWORD command)
{
    Guard guard;
    if (!m_supportCommands || !m_event)
        return false;
    // Goes before all queued commands without setting the event, so it is taken on the next
    // PopCommand; CBlinkThread calls it from the worker itself.
    m_commands.push_front(command);
    return true;
}

bool CThread::PopCommand(DWORD& command)
{
    Guard guard;
    command = 0;
    if (!m_supportCommands || !m_event || m_commands.empty())
        return false;
    command = m_commands.front();
    m_commands.pop_front();
    return true;
}

void CThread::WaitForCommand(DWORD& command, DWORD timeoutMs)
{
    command = 0;
    if (!m_supportCommands || !m_event)
        return;
    for (;;) {
        // Every queued command is taken before waiting again, because one signal of the auto-reset
        // event can stand for several posts.
        if (PopCommand(command))
            return;
        if (WaitForSingleObject(m_event, timeoutMs) == WAIT_TIMEOUT) {
            // Only a finite timeout reaches this; with INFINITE the loop waits until a command
            // arrives.
            command = kCommandTimeout;
            return;
        }
    }
}

bool CThread::IsAlive() const
{
    if (!m_thread)
        return false;
    DWORD code = 0;
    return GetExitCodeThread(m_thread, &code) && code == STILL_ACTIVE;
}

bool CThread::IsRunning() const
{
    Guard guard;
    return IsAlive();
}

void CThread::ResetCommands()
{
    Guard guard;
    if (!m_thread)
        m_threadId = 0;
    m_state = 1;
    m_commands.clear();
    m_commands.shrink_to_fit();
}

size_t CThread::QueuedCommands() const
{
    Guard guard;
    return m_commands.size();
}

bool CThread::SleepUntil(std::uint64_t untilMs)
{
    // With the system clock the wait on the stop event is the sleep itself; under another clock
    // source (the headless back end's virtual clock) time moves in jumps, so it is looked at
    // every few real milliseconds.
    const bool systemClock = &ticks::Current() == &ticks::System();
    for (;;) {
        if (m_stop)
            return false;
        const std::uint64_t now = GetTickCount64();
        if (now >= untilMs)
            return true;
        const std::uint64_t left = untilMs - now;
        // Under the system clock each wait lasts at most 60000 ms, so 150000 ms left takes waits
        // of about 60000, 60000 and 30000.
        const DWORD wait = systemClock ? static_cast<DWORD>(std::min<std::uint64_t>(left, 60000)) : 2;
        if (WaitForSingleObject(m_stopEvent, wait) == WAIT_OBJECT_0)
            return false;
    }
}
