#pragma once
// A worker thread with a command queue: commands are unsigned numbers posted by other threads
// and taken by the worker in order; an auto-reset event wakes the worker when one arrives.
// Every queue operation runs under one process-wide lock. Threads of the same name that ask
// for it share one further critical section (the named synchronisation list).
//
// Stopping is cooperative: Kill asks the worker to stop (command 7 at the head of the queue,
// the stop flag and the event) and joins it; no thread is ever terminated from outside, so
// the worker cannot die holding the lock.
#include "platform/base/CString.h"
#include "platform/base/Threads.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <string>

class CThread;

class CThreadException : public std::exception {
public:
    enum Kind { kCreateFailed = 1, kAlreadyStarted = 2, kKillFailed = 3, kEventFailed = 4, kPostFailed = 5 };
    CThreadException(CThread* thread, const CString& message, int kind) : Thread(thread), Message(message), Type(kind) {}
    const char* what() const noexcept override { return Message.GetString(); }

    CThread* Thread = nullptr;
    CString Message;
    int Type = 0;
};

class CThread {
public:
    // Commands with a fixed meaning.
    static constexpr DWORD kCommandTimeout = 1;
    static constexpr DWORD kCommandStart = 2;
    static constexpr DWORD kCommandStop = 7;

    CThread(void* owner, std::intptr_t parameter);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    void Start();
    // Stops the worker and waits up to `waitMs` for it; throws kind 3 when it does not end in
    // time, unless `ignoreFailure`.
    void Kill(DWORD exitCode = 0, bool ignoreFailure = false, DWORD waitMs = 5000);

    bool PostCommand(DWORD command, CString* error = nullptr);
    void PostCommandOrThrow(DWORD command);
    bool PushCommandFront(DWORD command);
    bool PopCommand(DWORD& command);
    // The next command, waiting up to `timeoutMs` for one; 1 when the time ran out.
    void WaitForCommand(DWORD& command, DWORD timeoutMs);

    bool IsAlive() const;
    bool IsRunning() const;
    void SetState(int state) { m_state = state; }
    int GetState() const { return m_state; }
    void ResetCommands();
    DWORD GetExitCode() const { return m_exitCode; }
    size_t QueuedCommands() const;
    // True once a stop was asked for; a worker's long waits end early then.
    bool StopRequested() const { return m_stop; }

    const std::string& Name() const { return m_name; }

    static CString GetErrorText(DWORD code);

protected:
    virtual DWORD ThreadHandler() = 0;
    virtual void OnKilled() {}
    // Makes the command events (Start does it too); false when they cannot be made.
    bool PrepareCommands() { return CreateEvent(nullptr); }
    // Sleeps until the tick count reaches `untilMs` or a stop is asked for; false on a stop.
    bool SleepUntil(std::uint64_t untilMs);

    bool m_supportCommands = false;
    bool m_synchronised = false;
    std::string m_name;
    void* m_owner = nullptr;
    std::intptr_t m_parameter = 0;

private:
    static DWORD Entry(LPVOID self);
    bool CreateEvent(CString* error);
    void CloseEvent();
    void JoinNamedList();
    void LeaveNamedList();

    bool m_inNamedList = false;
    DWORD m_creationFlags = 0;
    std::size_t m_stackSize = 0;
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    HANDLE m_event = nullptr;
    HANDLE m_stopEvent = nullptr;
    DWORD m_exitCode = static_cast<DWORD>(-2);
    std::atomic<int> m_state{0};
    std::atomic<bool> m_stop{false};
    std::deque<DWORD> m_commands;
};

// How many threads of a name take part in the named synchronisation list (0 when none).
int NamedSyncReferences(const std::string& name);
