#pragma once
// Threads, events, critical sections and waiting on them, under the names the program's
// code uses. A HANDLE names a kernel object in a process-wide table; CloseHandle drops the
// caller's reference, and an object lives on while a thread still runs on it.
// Waits count real milliseconds, whatever clock the back end installed: they synchronise
// with real threads.
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x4;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// Threads. Ids are small numbers handed out by this layer, never 0.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* parameter,
                              unsigned flags, unsigned* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();

// Events: manual-reset ones stay signalled until ResetEvent; auto-reset ones release one waiter.
// Names are ignored: no event is shared between processes.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);

// Recursive lock. The structure owns its mutex, so Initialize and Delete have nothing to do
// beyond keeping the calling code's shape.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

namespace kernel {

// Anything a HANDLE can name: threads, events, and later mutexes and processes.
class Object {
public:
    virtual ~Object() = default;
    // True when the object became signalled within the time (INFINITE waits for ever).
    virtual bool Wait(DWORD milliseconds) = 0;
};

HANDLE Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(HANDLE handle);
bool Release(HANDLE handle);

} // namespace kernel
