#pragma once
// A headless back end and an application object per test, a log of what handled what, and a
// parent window that records the notifications its controls send.
#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CWinApp.h"
#include "platform/window/WindowHost.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mfctest {

inline std::vector<std::string>& Trail()
{
    static std::vector<std::string> trail;
    return trail;
}

inline std::string OutPath(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = out ? out : "test-out";
    std::filesystem::create_directories(folder / "platform");
    return (folder / "platform" / name).string();
}

struct Notification {
    UINT message;
    int id;
    UINT code;
};

inline std::vector<Notification>& Notes()
{
    static std::vector<Notification> notes;
    return notes;
}

// The parent of the controls under test: records WM_COMMAND, WM_HSCROLL/WM_VSCROLL and
// owner-draw requests.
inline LRESULT RecordingParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        Notes().push_back({message, LOWORD(wParam), HIWORD(wParam)});
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        Notes().push_back({message, static_cast<int>(HIWORD(wParam)), LOWORD(wParam)});
        return 0;
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        Notes().push_back({message, static_cast<int>(draw->CtlID), draw->CtlType});
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        measure->itemHeight = 18;
        Notes().push_back({message, static_cast<int>(measure->CtlID), measure->CtlType});
        return TRUE;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// The pixel at a client point of any window, read from its top-level window's surface.
inline COLORREF PixelAt(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    HWND top = GetAncestor(hwnd, GA_ROOT);
    RECT frame{};
    GetWindowRect(top, &frame);
    const gdi::Surface* surface = window::TopLevelSurface(top);
    return surface ? gdi::PixelColor(*surface, p.x - frame.left, p.y - frame.top) : CLR_INVALID;
}

// How many pixels of a client rectangle of a window have the colour.
inline int CountColour(HWND hwnd, RECT r, COLORREF colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += PixelAt(hwnd, x, y) == colour;
    return n;
}

inline std::vector<UINT> Codes(UINT message = WM_COMMAND)
{
    std::vector<UINT> codes;
    for (const Notification& n : Notes()) {
        if (n.message == message)
            codes.push_back(n.code);
    }
    return codes;
}

// Scripted input in steps: each step runs once the loop has handled everything before it, so
// keys of a later step reach the window that has the focus by then.
using Step = std::function<void(HWND)>;

struct StepPlayer {
    HWND hwnd = nullptr;
    std::deque<Step> steps;
    // The timer that plays the steps: a window's, or the thread's when `timerWindow` is null.
    HWND timerWindow = nullptr;
    UINT_PTR timer = 0;
};

inline StepPlayer& Player()
{
    static StepPlayer player;
    return player;
}

// Stops playing: the timer goes and the steps left are dropped. A thread timer outlives the
// test that set it, so a player left running would play the next test's steps as well.
inline void StopPlayer()
{
    StepPlayer& player = Player();
    if (player.timer)
        KillTimer(player.timerWindow, player.timer);
    player.timer = 0;
    player.timerWindow = nullptr;
    player.steps.clear();
    player.hwnd = nullptr;
}

inline void PlayNextStep(HWND, UINT, UINT_PTR, DWORD)
{
    StepPlayer& player = Player();
    if (player.steps.empty()) {
        StopPlayer();
        return;
    }
    Step step = std::move(player.steps.front());
    player.steps.pop_front();
    // The last step ends the playing before it runs (it may start a new one).
    const HWND hwnd = player.hwnd;
    if (player.steps.empty())
        StopPlayer();
    step(hwnd);
}

// Starts playing `steps` against the modal window `hwnd` (call it from the modal enter hook).
inline void PlaySteps(HWND hwnd, std::vector<Step> steps)
{
    StopPlayer();
    StepPlayer& player = Player();
    player.hwnd = hwnd;
    player.steps.assign(steps.begin(), steps.end());
    player.timerWindow = hwnd;
    player.timer = SetTimer(hwnd, 0x5EED, 10, &PlayNextStep);
}

// Plays `steps` from a thread timer, so they survive the windows that come and go.
inline void PlayStepsOnThread(std::vector<Step> steps)
{
    PlaySteps(nullptr, std::move(steps));
}

// Makes `frame` a shown frame window titled `title` at `rect`, with `view` as its white view
// and docking enabled on every side, and lets the back end settle.
inline void MakeDockingFrame(CFrameWnd& frame, const char* title, RECT rect, CWnd& view,
                             headless::HeadlessBackend& backend)
{
    ASSERT_TRUE(frame.Create(nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect));
    const char* white = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(view.CreateEx(0, white, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, &frame, AFX_IDW_PANE_FIRST));
    frame.EnableDocking(CBRS_ALIGN_ANY);
    backend.RunUntilIdle();
}

class MfcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Trail().clear();
        Notes().clear();
        controls::RegisterClasses();
        if (!GetClassInfo(nullptr, "MfcTestParent", nullptr)) {
            WNDCLASS wc;
            wc.lpfnWndProc = &RecordingParentProc;
            wc.lpszClassName = "MfcTestParent";
            wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            RegisterClass(&wc);
        }
    }
    void TearDown() override
    {
        StopPlayer();
        modal::SetEnterHook(nullptr);
    }

    HWND Parent(int width = 400, int height = 300)
    {
        HWND top = CreateWindowEx(0, "MfcTestParent", "test", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
        backend.RunUntilIdle();
        return top;
    }

    HWND Control(HWND parent, const char* cls, const char* text, DWORD style, RECT r, int id)
    {
        HWND control = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      nullptr, nullptr);
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DefaultFont()), FALSE);
        return control;
    }

    void Save(HWND hwnd, const std::string& name)
    {
        backend.RunUntilIdle();
        UpdateWindow(hwnd);
        ASSERT_TRUE(headless::SaveWindowPng(hwnd, OutPath(name)));
    }

    headless::HeadlessBackend backend;
};

} // namespace mfctest
