// The message cycle: creation and paint order, focus and capture, windows that destroy
// themselves, posting from other threads and to dead windows, timers on the virtual clock.
#include "WindowTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/base/Threads.h"

#include <chrono>
#include <thread>

using namespace windowtest;
using Messages = WindowTest;

namespace {

// Index of the first message of a kind for a window, or -1.
int IndexOf(UINT message, HWND hwnd)
{
    const auto& log = Log();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].message == message && log[i].hwnd == hwnd)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST_F(Messages, CreateSizeShowAndPaintComeInOrder)
{
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(Kinds(Only({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE})),
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Only({WM_SIZE}).at(0).lParam, MAKELPARAM(400, 300));
    EXPECT_FALSE(IsWindowVisible(top));

    Log().clear();
    HWND child = Child(top, {10, 10, 110, 60});
    ShowWindow(top, SW_SHOW);
    // Showing activates and focuses at once; painting waits for the queue to run dry.
    EXPECT_EQ(Kinds(Only({WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_PAINT}, top)),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetFocus(), top);
    EXPECT_EQ(GetActiveWindow(), top);
    PostMessage(top, WM_USER + 1, 0, 0);

    backend.RunUntilIdle();
    int posted = IndexOf(WM_USER + 1, top);
    int topPaint = IndexOf(WM_PAINT, top);
    int topErase = IndexOf(WM_ERASEBKGND, top);
    int childPaint = IndexOf(WM_PAINT, child);
    ASSERT_GE(posted, 0);
    EXPECT_LT(posted, topPaint) << "posted messages come before WM_PAINT";
    EXPECT_LT(topPaint, topErase) << "BeginPaint erases inside WM_PAINT";
    EXPECT_LT(topErase, childPaint) << "the parent paints before its child";
    EXPECT_EQ(Only({WM_PAINT}, top).size(), 1u);

    // Nothing left to paint: the next run is empty.
    Log().clear();
    backend.RunUntilIdle();
    EXPECT_TRUE(Only({WM_PAINT}).empty());

    // Resizing sends the new client size; the window paints again.
    MoveWindow(top, 50, 60, 300, 200, TRUE);
    EXPECT_EQ(Kinds(Only({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}, top)),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));
    EXPECT_EQ(Only({WM_SIZE}, top).back().lParam, MAKELPARAM(300, 200));
    backend.RunUntilIdle();
    EXPECT_EQ(Only({WM_PAINT}, top).size(), 1u);
}

TEST_F(Messages, CreationFailsWhenWmCreateRefuses)
{
    CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CREATE)
            return false;
        result = -1;
        return true;
    };
    HWND hwnd = TopLevel();
    EXPECT_EQ(hwnd, nullptr);
    ASSERT_FALSE(Only({WM_NCDESTROY}).empty());
    EXPECT_FALSE(IsWindow(Only({WM_NCDESTROY}).front().hwnd));
}

TEST_F(Messages, FocusMovesKillFirstThenSet)
{
    HWND top = TopLevel();
    HWND a = Child(top, {0, 0, 50, 50}, 1);
    HWND b = Child(top, {60, 0, 110, 50}, 2);
    HWND c = Child(top, {120, 0, 170, 50}, 3);
    SetFocus(a);
    Log().clear();

    EXPECT_EQ(SetFocus(b), a);
    auto moves = Only({WM_KILLFOCUS, WM_SETFOCUS});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].hwnd, a);
    EXPECT_EQ(moves[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(moves[0].wParam), b);
    EXPECT_EQ(moves[1].hwnd, b);
    EXPECT_EQ(moves[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(moves[1].wParam), a);

    // A kill-focus handler that moves the focus elsewhere wins.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == b && message == WM_KILLFOCUS)
            SetFocus(c);
        return false;
    };
    Log().clear();
    SetFocus(a);
    EXPECT_EQ(GetFocus(), c);
    EXPECT_TRUE(Only({WM_SETFOCUS, WM_KILLFOCUS}, a).empty()) << "a never knew it had the focus";
    EXPECT_EQ(Only({WM_SETFOCUS}, c).size(), 1u);
    CurrentHandler() = nullptr;

    // Destroying the focused window hands the focus to its parent before WM_DESTROY.
    Log().clear();
    DestroyWindow(c);
    EXPECT_EQ(GetFocus(), top);
    EXPECT_LT(IndexOf(WM_KILLFOCUS, c), IndexOf(WM_DESTROY, c));
    EXPECT_GE(IndexOf(WM_SETFOCUS, top), 0);

    // A disabled window takes no focus.
    EnableWindow(b, FALSE);
    EXPECT_EQ(SetFocus(b), nullptr);
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(Messages, CaptureRoutesTheMouseAndReportsItsLoss)
{
    HWND top = TopLevel();
    HWND a = Child(top, {0, 0, 50, 50}, 1);
    HWND b = Child(top, {100, 0, 150, 50}, 2);
    backend.RunUntilIdle();
    SetCapture(a);
    Log().clear();
    backend.MouseMove(b, {10, 10});
    backend.RunUntilIdle();
    auto moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, a);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 110) << "client coordinates of the capturing window";

    SetCapture(b);
    auto lost = Only({WM_CAPTURECHANGED}, a);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(lost[0].lParam), b);
    ReleaseCapture();
    EXPECT_EQ(Only({WM_CAPTURECHANGED}, b).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);

    // Without capture the window under the pointer gets it.
    Log().clear();
    backend.MouseMove(b, {5, 5});
    backend.RunUntilIdle();
    ASSERT_EQ(Only({WM_MOUSEMOVE}).size(), 1u);
    EXPECT_EQ(Only({WM_MOUSEMOVE})[0].hwnd, b);
}

TEST_F(Messages, WindowDestroyingItselfInItsHandler)
{
    HWND top = TopLevel();
    HWND victim = Child(top, {0, 0, 100, 100}, 1);
    HWND inner = Child(victim, {10, 10, 20, 20}, 2);
    backend.RunUntilIdle();
    bool goneInside = false;
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == victim && (message == WM_LBUTTONDOWN || message == WM_KEYDOWN)) {
            PostMessage(victim, WM_USER + 5, 0, 0);
            DestroyWindow(hwnd);
            goneInside = !IsWindow(hwnd) && !IsWindow(inner);
            return true;
        }
        return false;
    };
    Log().clear();
    backend.Click(victim, {50, 50});
    backend.RunUntilIdle();
    EXPECT_TRUE(goneInside) << "the handle dies inside the handler";
    EXPECT_FALSE(IsWindow(victim));
    // WM_DESTROY goes parent first, WM_NCDESTROY child first; nothing queued arrives later.
    EXPECT_LT(IndexOf(WM_DESTROY, victim), IndexOf(WM_DESTROY, inner));
    EXPECT_LT(IndexOf(WM_NCDESTROY, inner), IndexOf(WM_NCDESTROY, victim));
    EXPECT_GT(IndexOf(WM_NCDESTROY, victim), IndexOf(WM_LBUTTONDOWN, victim));
    EXPECT_EQ(IndexOf(WM_LBUTTONUP, victim), -1);
    EXPECT_EQ(IndexOf(WM_USER + 5, victim), -1);

    // The same by key: the character translated from the key is dropped with the window.
    HWND editor = Child(top, {0, 0, 100, 100}, 3);
    victim = editor;
    SetFocus(editor);
    Log().clear();
    backend.PressKey('A');
    backend.RunUntilIdle();
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_GE(IndexOf(WM_KEYDOWN, editor), 0);
    EXPECT_EQ(IndexOf(WM_CHAR, editor), -1);
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(Messages, ChildDestroyingItsTopLevelAndReentrantDestroys)
{
    HWND top = TopLevel();
    HWND child = Child(top, {0, 0, 100, 100}, 1);
    HWND sibling = Child(top, {100, 0, 200, 100}, 2);
    backend.RunUntilIdle();
    int destroyCalls = 0;
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == child && message == WM_LBUTTONDOWN) {
            DestroyWindow(top);  // the whole tree goes while the child is still dispatching
            EXPECT_FALSE(IsWindow(hwnd));
            EXPECT_EQ(window::GetObject(hwnd), nullptr);
            return true;
        }
        if (message == WM_DESTROY) {
            ++destroyCalls;
            EXPECT_TRUE(DestroyWindow(top)) << "destroying again while it goes is harmless";
            EXPECT_TRUE(IsWindow(hwnd)) << "the handle lives until WM_NCDESTROY";
        }
        return false;
    };
    Log().clear();
    backend.Click(child, {5, 5});
    backend.RunUntilIdle();
    EXPECT_EQ(destroyCalls, 3);
    EXPECT_FALSE(IsWindow(sibling));
    EXPECT_EQ(Only({WM_NCDESTROY}).size(), 3u);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Messages, PostMessageFromWorkerThreads)
{
    HWND top = TopLevel();
    backend.RunUntilIdle();
    struct Job {
        HWND target;
        int first;
    };
    auto worker = [](LPVOID parameter) -> DWORD {
        auto* job = static_cast<Job*>(parameter);
        for (int i = 0; i < 200; ++i)
            PostMessage(job->target, WM_APP + 1, static_cast<WPARAM>(job->first + i), 0);
        // Sending from a worker is refused and never reaches the procedure.
        return static_cast<DWORD>(SendMessage(job->target, WM_APP + 2, 0, 0));
    };
    Job jobs[2] = {{top, 0}, {top, 1000}};
    HANDLE threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = CreateThread(nullptr, 0, worker, &jobs[t], 0, nullptr);
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        DWORD code = 99;
        EXPECT_TRUE(GetExitCodeThread(thread, &code));
        EXPECT_EQ(code, 0u);
        CloseHandle(thread);
    }
    Log().clear();
    backend.RunUntilIdle();
    auto received = Only({WM_APP + 1});
    ASSERT_EQ(received.size(), 400u);
    int lastLow = -1;
    int lastHigh = 999;
    for (const Entry& e : received) {
        int value = static_cast<int>(e.wParam);
        int& last = value < 1000 ? lastLow : lastHigh;
        EXPECT_EQ(value, last + 1) << "each worker's messages keep their order";
        last = value;
    }
    EXPECT_TRUE(Only({WM_APP + 2}).empty());

    // GetMessage blocks until a worker's post wakes it.
    std::thread late([top] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessage(top, WM_APP + 3, 42, 0);
    });
    MSG msg;
    ASSERT_GT(GetMessage(&msg, nullptr, WM_APP + 3, WM_APP + 3), 0);
    EXPECT_EQ(msg.wParam, 42u);
    late.join();
}

TEST_F(Messages, PostingToADeadWindowFailsHarmlessly)
{
    HWND first = TopLevel();
    PostMessage(first, WM_USER + 7, 0, 0);  // queued before the window dies
    DestroyWindow(first);
    EXPECT_FALSE(PostMessage(first, WM_USER + 7, 0, 0));
    EXPECT_EQ(SendMessage(first, WM_GETTEXTLENGTH, 0, 0), 0);
    // A window that takes over the slot is not reached through the old handle.
    HWND second = TopLevel();
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(PostMessage(first, WM_USER + 8, 0, 0));
    Log().clear();
    backend.RunUntilIdle();
    EXPECT_TRUE(Only({WM_USER + 7, WM_USER + 8}).empty());
    EXPECT_FALSE(DestroyWindow(first));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(Messages, TimersRunOnTheVirtualClock)
{
    HWND top = TopLevel();
    backend.RunUntilIdle();
    EXPECT_EQ(GetTickCount(), 0u);
    SetTimer(top, 7, 100, nullptr);
    Log().clear();
    backend.AdvanceClock(99);
    EXPECT_TRUE(Only({WM_TIMER}).empty());
    backend.AdvanceClock(1);
    ASSERT_EQ(Only({WM_TIMER}).size(), 1u);
    EXPECT_EQ(Only({WM_TIMER})[0].wParam, 7u);

    // A long gap gives one WM_TIMER, not a pile of them.
    Log().clear();
    backend.AdvanceClock(1000);
    EXPECT_EQ(Only({WM_TIMER}).size(), 1u);
    EXPECT_EQ(GetTickCount(), 1100u);

    // Setting the same id again replaces the timer.
    SetTimer(top, 7, 30, nullptr);
    Log().clear();
    for (int i = 0; i < 3; ++i)
        backend.AdvanceClock(30);
    EXPECT_EQ(Only({WM_TIMER}).size(), 3u);

    KillTimer(top, 7);
    Log().clear();
    backend.AdvanceClock(500);
    EXPECT_TRUE(Only({WM_TIMER}).empty());

    // A timer procedure without a window.
    static int calls = 0;
    calls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 250, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    backend.AdvanceClock(250);
    backend.AdvanceClock(250);
    EXPECT_EQ(calls, 2);
    KillTimer(nullptr, id);

    // Timers die with their window.
    SetTimer(top, 9, 10, nullptr);
    DestroyWindow(top);
    Log().clear();
    backend.AdvanceClock(100);
    EXPECT_TRUE(Only({WM_TIMER}).empty());
}

TEST_F(Messages, QuitEndsTheLoopAfterQueuedMessages)
{
    HWND top = TopLevel();
    PostMessage(top, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 3u);
}

// The quit request belongs to the thread, not to a window: a loop that drains one window's
// messages must leave it for the main loop (a pane that did so kept the program running with
// no window after its main window closed). A range filter does not hide it.
TEST_F(Messages, QuitIsLeftForLoopsThatAskForOneWindow)
{
    HWND top = TopLevel();
    PostMessage(top, WM_USER + 1, 0, 0);
    PostQuitMessage(4);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, top, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    // The window may still have its first paint to come; whatever comes, it is not the quit.
    if (PeekMessage(&msg, top, 0, 0, PM_NOREMOVE)) {
        EXPECT_NE(msg.message, static_cast<UINT>(WM_QUIT));
    }
    EXPECT_FALSE(PeekMessage(&msg, top, WM_USER, WM_USER + 5, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 4u);
}
