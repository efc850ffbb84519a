// The worker thread's command queue and the blink rhythm on the headless back end's virtual
// clock, with a clean stop.
#include "mapview/CBlinkThread.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

class QueueThread : public CThread {
public:
    QueueThread() : CThread(nullptr, 0)
    {
        m_supportCommands = true;
        m_name = "QueueThread";
    }
    ~QueueThread() override { Kill(0, true); }
    using CThread::PrepareCommands;

protected:
    DWORD ThreadHandler() override
    {
        for (;;) {
            DWORD command = 0;
            WaitForCommand(command, INFINITE);
            if (command == kCommandStop)
                return 5;
        }
    }
};

TEST(WorkerThread, QueueDropsRepeatsAndZero)
{
    QueueThread t;
    ASSERT_TRUE(t.PrepareCommands());
    EXPECT_TRUE(t.PostCommand(3));
    EXPECT_TRUE(t.PostCommand(3));
    EXPECT_EQ(t.QueuedCommands(), 1u);
    EXPECT_TRUE(t.PostCommand(4));
    EXPECT_TRUE(t.PostCommand(3));
    EXPECT_EQ(t.QueuedCommands(), 3u);
    EXPECT_TRUE(t.PostCommand(0));
    EXPECT_EQ(t.QueuedCommands(), 3u);
    EXPECT_TRUE(t.PushCommandFront(9));
    DWORD command = 0;
    const DWORD expected[] = {9, 3, 4, 3};
    for (DWORD want : expected) {
        ASSERT_TRUE(t.PopCommand(command));
        EXPECT_EQ(command, want);
    }
    EXPECT_FALSE(t.PopCommand(command));
    EXPECT_EQ(command, 0u);
    // An empty queue and a finite wait: the timeout command.
    t.WaitForCommand(command, 10);
    EXPECT_EQ(command, CThread::kCommandTimeout);
}

TEST(WorkerThread, StartTwiceThrowsAndKillJoins)
{
    QueueThread t;
    t.Start();
    EXPECT_TRUE(t.IsRunning());
    try {
        t.Start();
        FAIL() << "a second start went through";
    } catch (const CThreadException& e) {
        EXPECT_EQ(e.Type, CThreadException::kAlreadyStarted);
        EXPECT_STREQ(e.what(), "Thread is already started!");
    }
    t.Kill(0);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetExitCode(), 5u);
    // It can run again after a stop.
    t.Start();
    EXPECT_TRUE(t.IsRunning());
}

// Records the virtual time of every tick its window receives.
std::vector<std::uint64_t>& Ticks()
{
    static std::vector<std::uint64_t> ticks;
    return ticks;
}

LRESULT TickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_BLINK_TICK) {
        Ticks().push_back(GetTickCount64());
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

struct TickWindow {
    headless::HeadlessBackend backend;
    HWND hwnd = nullptr;

    TickWindow()
    {
        Ticks().clear();
        WNDCLASS wc;
        wc.lpfnWndProc = TickProc;
        wc.lpszClassName = "BlinkTickTest";
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "BlinkTickTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
    }
    ~TickWindow() { DestroyWindow(hwnd); }

    // Runs the loop until `count` ticks arrived, looking every real millisecond; the limit of
    // two minutes only guards against a hang (a loaded machine may run the worker late).
    bool WaitForTicks(size_t count)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            backend.RunUntilIdle();
            if (Ticks().size() >= count)
                return true;
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lets the worker look at the clock for a while and checks that no tick came.
    bool StaysAt(size_t count)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        backend.RunUntilIdle();
        return Ticks().size() == count;
    }
};

TEST(BlinkThread, TicksAtZeroNineHundredAndTwelveHundred)
{
    TickWindow w;
    ASSERT_NE(w.hwnd, nullptr);
    const std::uint64_t start = GetTickCount64();
    {
        CBlinkThread blink(w.hwnd, 300);
        blink.Start();
        ASSERT_TRUE(w.WaitForTicks(1));
        EXPECT_EQ(Ticks()[0] - start, 0u);

        w.backend.AdvanceClock(899);
        EXPECT_TRUE(w.StaysAt(1));
        w.backend.AdvanceClock(1);
        ASSERT_TRUE(w.WaitForTicks(2));
        EXPECT_EQ(Ticks()[1] - start, 900u);

        w.backend.AdvanceClock(299);
        EXPECT_TRUE(w.StaysAt(2));
        w.backend.AdvanceClock(1);
        ASSERT_TRUE(w.WaitForTicks(3));
        EXPECT_EQ(Ticks()[2] - start, 1200u);

        w.backend.AdvanceClock(900);
        ASSERT_TRUE(w.WaitForTicks(4));
        EXPECT_EQ(Ticks()[3] - start, 2100u);
        EXPECT_EQ(NamedSyncReferences("CThreadDerived"), 1);
        // The view goes away in the middle of a pause: the thread stops at once.
    }
    EXPECT_EQ(NamedSyncReferences("CThreadDerived"), 0);
    w.backend.AdvanceClock(5000);
    EXPECT_TRUE(w.StaysAt(4));
}

TEST(BlinkThread, KillStopsAWorkerThatWaitsForTime)
{
    TickWindow w;
    CBlinkThread blink(w.hwnd, 300);
    blink.Start();
    ASSERT_TRUE(w.WaitForTicks(1));
    // The virtual clock stands still: a worker that stopped only once its pause was over would
    // never stop, and the kill would fail (throw) when its wait is over. The wait of two minutes
    // only guards against a hang.
    EXPECT_NO_THROW(blink.Kill(0, false, 120000));
    EXPECT_FALSE(blink.IsRunning());
}

} // namespace
