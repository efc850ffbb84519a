// Threads, events, critical sections and the clocks they run against.
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Clock.h"
#include "platform/base/Threads.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// How long a wait for something that must come goes on before the test calls it a hang.
constexpr DWORD kHangGuardMs = 120000;

// Moves the virtual clock on in steps of `stepMs` until `worker` has ended, giving it a real
// moment after each step to run; the count of steps only guards against a hang.
bool AdvanceUntilEnded(headless::HeadlessBackend& backend, HANDLE worker, std::uint64_t stepMs)
{
    for (int step = 0; step < 100000; ++step) {
        if (WaitForSingleObject(worker, 1) == WAIT_OBJECT_0)
            return true;
        backend.AdvanceClock(stepMs);
    }
    return false;
}

} // namespace

TEST(BackendThreads, ThreadsRunJoinAndReportTheirExitCode)
{
    static std::atomic<int> ran{0};
    ran = 0;
    DWORD id = 0;
    HANDLE suspended = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        ++ran;
        return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p));
    }, reinterpret_cast<LPVOID>(7), CREATE_SUSPENDED, &id);
    ASSERT_NE(suspended, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(suspended, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    GetExitCodeThread(suspended, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(ran, 0);
    ResumeThread(suspended);
    EXPECT_EQ(WaitForSingleObject(suspended, INFINITE), WAIT_OBJECT_0);
    GetExitCodeThread(suspended, &code);
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(suspended));
    EXPECT_FALSE(CloseHandle(suspended));
    EXPECT_EQ(WaitForSingleObject(suspended, 0), WAIT_FAILED);
}

TEST(BackendThreads, EventsAndCriticalSectionsGuardAQueue)
{
    struct Shared {
        CRITICAL_SECTION lock;
        HANDLE wake = nullptr;
        HANDLE done = nullptr;
        int total = 0;
    } shared;
    InitializeCriticalSection(&shared.lock);
    shared.wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);  // auto-reset
    shared.done = CreateEvent(nullptr, TRUE, FALSE, nullptr);   // manual-reset
    HANDLE worker = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        for (int round = 0; round < 3; ++round) {
            WaitForSingleObject(s->wake, INFINITE);
            EnterCriticalSection(&s->lock);
            EnterCriticalSection(&s->lock);  // recursive
            s->total += 10;
            LeaveCriticalSection(&s->lock);
            LeaveCriticalSection(&s->lock);
        }
        SetEvent(s->done);
        return 0;
    }, &shared, 0, nullptr);
    for (int round = 0; round < 3; ++round) {
        SetEvent(shared.wake);
        // An auto-reset event releases one wait: wait until the worker took this round.
        while (true) {
            EnterCriticalSection(&shared.lock);
            int seen = shared.total;
            LeaveCriticalSection(&shared.lock);
            if (seen == 10 * (round + 1))
                break;
        }
    }
    EXPECT_EQ(WaitForSingleObject(shared.done, kHangGuardMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(shared.done, 0), WAIT_OBJECT_0) << "manual-reset stays signalled";
    ResetEvent(shared.done);
    EXPECT_EQ(WaitForSingleObject(shared.done, 0), WAIT_TIMEOUT);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    CloseHandle(shared.wake);
    CloseHandle(shared.done);
    DeleteCriticalSection(&shared.lock);
    EXPECT_EQ(shared.total, 30);
}

TEST(BackendThreads, VirtualClockDrivesTicksAndSleeps)
{
    DWORD before = GetTickCount();
    {
        headless::HeadlessBackend backend;
        EXPECT_EQ(GetTickCount(), 0u);
        Sleep(250);  // the driving thread's sleep moves time on
        EXPECT_EQ(GetTickCount64(), 250u);
        // A worker's sleep waits for the virtual time to pass, however long that takes in real
        // time: it wakes no earlier than 900 virtual milliseconds after it began.
        static std::atomic<std::uint64_t> asleepAt{0};
        static std::atomic<std::uint64_t> wokeAt{0};
        HANDLE sleeper = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
            asleepAt = GetTickCount64();
            Sleep(900);
            wokeAt = GetTickCount64();
            return 0;
        }, nullptr, 0, nullptr);
        ASSERT_TRUE(AdvanceUntilEnded(backend, sleeper, 50));
        EXPECT_GE(asleepAt.load(), 250u);
        EXPECT_GE(wokeAt - asleepAt, 900u);
        CloseHandle(sleeper);
    }
    EXPECT_GE(GetTickCount(), before) << "the system clock is back";
}

TEST(BackendThreads, ClosingTheVirtualClockWakesWorkersStillAsleepOnIt)
{
    static std::atomic<int> woke{0};
    woke = 0;
    HANDLE sleepers[3] = {};
    {
        headless::HeadlessBackend backend;
        for (HANDLE& sleeper : sleepers) {
            sleeper = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
                Sleep(600'000);  // never reached on the virtual clock
                ++woke;
                return 0;
            }, nullptr, 0, nullptr);
        }
        // Every worker is in its sleep on the virtual clock: a call the clock keeps count of until
        // it returns (however late a loaded machine lets the workers get there; the count of
        // looks only guards against a hang).
        for (int look = 0; backend.m_users.load() < 3 && look < 100000; ++look)
            WaitForSingleObject(sleepers[0], 1);
        ASSERT_EQ(backend.m_users.load(), 3);
        EXPECT_EQ(woke, 0);
    }  // destroying the back end must neither hang nor leave them on a dead clock
    for (HANDLE sleeper : sleepers) {
        EXPECT_EQ(WaitForSingleObject(sleeper, kHangGuardMs), WAIT_OBJECT_0);
        CloseHandle(sleeper);
    }
    EXPECT_EQ(woke, 3);
}
