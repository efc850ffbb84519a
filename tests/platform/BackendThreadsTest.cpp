// Threads, events, critical sections and the clocks they run against.
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Clock.h"
#include "platform/base/Threads.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// How long a wait for something that must come goes on before the test calls it a hang.
constexpr DWORD kHangGuardMs = 120000;

// Whether `count` workers are asleep on the virtual clock, looking every real millisecond until
// they are or the hang guard's time is over.
bool SleepersReach(headless::HeadlessBackend& backend, int count)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (backend.Sleepers() < count) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return backend.Sleepers() == count;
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
        // A worker's sleep waits for the virtual time to pass.
        static std::atomic<bool> woke{false};
        woke = false;
        HANDLE sleeper = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
            Sleep(900);
            woke = true;
            return 0;
        }, nullptr, 0, nullptr);
        // Once it is asleep on the virtual clock (however late a loaded machine lets it get
        // there), real time passing does not wake it; the virtual time does.
        ASSERT_TRUE(SleepersReach(backend, 1));
        EXPECT_EQ(WaitForSingleObject(sleeper, 50), WAIT_TIMEOUT);
        EXPECT_FALSE(woke);
        backend.AdvanceClock(899);
        EXPECT_EQ(WaitForSingleObject(sleeper, 50), WAIT_TIMEOUT);
        EXPECT_FALSE(woke);
        backend.AdvanceClock(1);
        EXPECT_EQ(WaitForSingleObject(sleeper, kHangGuardMs), WAIT_OBJECT_0);
        EXPECT_TRUE(woke);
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
                Sleep(60'000);  // never reached on the virtual clock
                ++woke;
                return 0;
            }, nullptr, 0, nullptr);
        }
        ASSERT_TRUE(SleepersReach(backend, 3));
    }  // destroying the back end must neither hang nor leave them on a dead clock
    for (HANDLE sleeper : sleepers) {
        EXPECT_EQ(WaitForSingleObject(sleeper, kHangGuardMs), WAIT_OBJECT_0);
        CloseHandle(sleeper);
    }
    EXPECT_EQ(woke, 3);
}
