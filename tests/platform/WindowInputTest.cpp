// Input routing: double clicks, keys and characters, double-byte text, key state, the wheel
// and leave tracking, and input held while a long step runs apart.
#include "WindowTestSupport.h"

using namespace windowtest;
using Input = WindowTest;
using window::input::Button;

TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem)
{
    struct Case {
        const char* cls;
        int gapMs;
        int dx;
        std::vector<UINT> expected;
    };
    const std::vector<UINT> twoClicks{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    const std::vector<UINT> doubleClick{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    const Case cases[] = {
        {kDoubleClickClass, 100, 0, doubleClick},
        {kDoubleClickClass, 500, 2, doubleClick},
        {kDoubleClickClass, 501, 0, twoClicks},  // too slow
        {kDoubleClickClass, 100, 3, twoClicks},  // moved out of the box
        {kPlainClass, 100, 0, twoClicks},        // the class has no CS_DBLCLKS
    };
    for (const Case& c : cases) {
        HWND top = TopLevel();
        HWND target = Child(top, {10, 10, 210, 110}, 1, c.cls);
        backend.RunUntilIdle();
        backend.AdvanceClock(1000);  // forget earlier presses
        Log().clear();
        backend.Click(target, {50, 50});
        backend.RunUntilIdle();
        backend.AdvanceClock(static_cast<std::uint64_t>(c.gapMs));
        backend.Click(target, {50 + c.dx, 50});
        backend.RunUntilIdle();
        EXPECT_EQ(Kinds(Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}, target)), c.expected)
            << c.cls << " gap " << c.gapMs << " dx " << c.dx;
        DestroyWindow(top);
    }
}

// Presses the desktop stamped with its own time: a busy program reads the second press long after
// the first and still makes a double click of two presses stamped close together, and none of
// two presses stamped too far apart that it reads at once.
TEST_F(Input, StampedPressesMakeADoubleClickByTheirStamps)
{
    struct Case {
        DWORD stampGapMs;
        std::uint64_t readGapMs;
        std::vector<UINT> expected;
    };
    const std::vector<UINT> twoClicks{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    const std::vector<UINT> doubleClick{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    const Case cases[] = {
        {80, 0, doubleClick},
        {80, 2000, doubleClick},  // read late by a busy program
        {600, 0, twoClicks},      // read at once, pressed too slowly
    };
    for (const Case& c : cases) {
        HWND top = TopLevel();
        HWND target = Child(top, {10, 10, 210, 110}, 1, kDoubleClickClass);
        backend.RunUntilIdle();
        backend.AdvanceClock(1000);  // forget earlier presses
        Log().clear();
        POINT screen{50, 50};
        ClientToScreen(target, &screen);
        RECT frame;
        ASSERT_TRUE(GetWindowRect(top, &frame));
        const POINT point{screen.x - frame.left, screen.y - frame.top};
        const DWORD first = 4'294'967'000u;  // the second stamp wraps past the DWORD's end
        auto click = [&](DWORD stamp) {
            window::input::MouseButton(top, point, Button::Left, true, stamp);
            window::input::MouseButton(top, point, Button::Left, false, stamp + 10);
            backend.RunUntilIdle();
        };
        click(first);
        backend.AdvanceClock(c.readGapMs);
        click(first + c.stampGapMs);
        EXPECT_EQ(Kinds(Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}, target)), c.expected)
            << "stamped " << c.stampGapMs << " ms apart, read " << c.readGapMs << " ms apart";
        DestroyWindow(top);
    }
}

TEST_F(Input, KeysTranslateToCharactersOfTheUsLayout)
{
    struct Case {
        UINT vk;
        UINT modifiers;
        int expected;  // -1: no character
    };
    const Case cases[] = {
        {'A', 0, 'a'},
        {'A', headless::kShift, 'A'},
        {'C', headless::kControl, 3},
        {'V', headless::kControl, 22},
        {'Z', headless::kControl, 26},
        {VK_RETURN, 0, 13},
        {VK_RETURN, headless::kControl, 10},
        {VK_ESCAPE, 0, 27},
        {VK_BACK, 0, 8},
        {VK_OEM_PLUS, headless::kShift, '+'},
        {'2', headless::kShift, '@'},
        {VK_LEFT, 0, -1},
        {VK_F2, 0, -1},
    };
    HWND top = TopLevel();
    HWND edit = Child(top, {0, 0, 100, 30});
    SetFocus(edit);
    for (const Case& c : cases) {
        Log().clear();
        backend.PressKey(c.vk, c.modifiers);
        backend.RunUntilIdle();
        auto chars = Only({WM_CHAR}, edit);
        if (c.expected < 0) {
            EXPECT_TRUE(chars.empty()) << "vk " << c.vk;
        } else {
            ASSERT_EQ(chars.size(), 1u) << "vk " << c.vk;
            EXPECT_EQ(static_cast<int>(chars[0].wParam), c.expected) << "vk " << c.vk;
        }
        // The character arrives between the key going down and coming up.
        auto keys = Kinds(Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP}, edit));
        ASSERT_FALSE(keys.empty());
        if (c.expected >= 0 && c.modifiers == 0) {
            EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
        }
    }
}

TEST_F(Input, KeysWhoseCharacterTheDesktopSuppliesAreNotTranslatedTwice)
{
    HWND top = TopLevel();
    HWND edit = Child(top, {0, 0, 100, 30});
    SetFocus(edit);
    Log().clear();
    // Shift+7 typed '/' on the desktop's layout: the key and that character, nothing more.
    window::input::Key(VK_SHIFT, true);
    window::input::Key('7', true, true);
    window::input::Text("/");
    window::input::Key('7', false);
    window::input::Key(VK_SHIFT, false);
    backend.RunUntilIdle();
    auto chars = Only({WM_CHAR}, edit);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('/'));
    EXPECT_EQ(Kinds(Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP}, edit)),
              (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP}));
}

TEST_F(Input, KeyStateFollowsTheMessageBeingHandled)
{
    HWND top = TopLevel();
    HWND edit = Child(top, {0, 0, 100, 30});
    SetFocus(edit);
    SHORT controlDuringC = 0;
    SHORT controlAtStart = 0;
    CurrentHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (message == WM_KEYDOWN && wParam == 'C')
            controlDuringC = GetKeyState(VK_CONTROL);
        return false;
    };
    // Everything is queued before anything is handled: the state must still be per message.
    backend.PressKey('C', headless::kControl);
    controlAtStart = GetKeyState(VK_CONTROL);
    backend.RunUntilIdle();
    EXPECT_GE(controlAtStart, 0);
    EXPECT_LT(controlDuringC, 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // Caps lock toggles.
    backend.PressKey(VK_CAPITAL);
    backend.RunUntilIdle();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    Log().clear();
    backend.PressKey('Q');
    backend.RunUntilIdle();
    ASSERT_EQ(Only({WM_CHAR}).size(), 1u);
    EXPECT_EQ(Only({WM_CHAR})[0].wParam, static_cast<WPARAM>('Q'));
    backend.PressKey(VK_CAPITAL);
    backend.RunUntilIdle();
}

TEST_F(Input, TextArrivesInCodePage936)
{
    HWND top = TopLevel();
    HWND edit = Child(top, {0, 0, 100, 30});
    SetFocus(edit);
    Log().clear();
    backend.TypeText("中a😀文");
    backend.RunUntilIdle();
    auto typed = Only({WM_IME_CHAR, WM_CHAR}, edit);
    // 中 = D6 D0, 文 = CE C4; DefWindowProc splits each WM_IME_CHAR into lead and trail.
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Entry& e : typed)
        got.emplace_back(e.message, e.wParam);
    std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_IME_CHAR, 0xD6D0}, {WM_CHAR, 0xD6}, {WM_CHAR, 0xD0}, {WM_CHAR, 'a'},
        {WM_IME_CHAR, 0xCEC4}, {WM_CHAR, 0xCE}, {WM_CHAR, 0xC4},
    };
    EXPECT_EQ(got, expected) << "the emoji has no code page 936 form and is dropped";
}

TEST_F(Input, WheelGoesToTheFocusAndUpToItsParent)
{
    HWND top = TopLevel();
    HWND inner = Child(top, {0, 0, 100, 100});
    backend.RunUntilIdle();
    SetFocus(inner);
    Log().clear();
    backend.Wheel(top, {300, 200}, -WHEEL_DELTA);
    backend.RunUntilIdle();
    auto wheel = Only({WM_MOUSEWHEEL});
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].hwnd, inner);
    EXPECT_EQ(wheel[1].hwnd, top) << "DefWindowProc passes the wheel to the parent";
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -WHEEL_DELTA);
    POINT screen{300, 200};
    ClientToScreen(top, &screen);
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), screen.x) << "screen coordinates";
}

TEST_F(Input, MouseLeaveIsReportedOnceWhenTracked)
{
    HWND top = TopLevel();
    HWND a = Child(top, {0, 0, 100, 100}, 1);
    HWND b = Child(top, {200, 0, 300, 100}, 2);
    backend.RunUntilIdle();
    backend.MouseMove(a, {10, 10});
    backend.RunUntilIdle();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = a;
    ASSERT_TRUE(TrackMouseEvent(&track));
    Log().clear();
    backend.MouseMove(a, {20, 20});
    backend.MouseMove(b, {10, 10});
    backend.MouseMove(a, {10, 10});
    backend.MouseMove(b, {10, 10});
    backend.RunUntilIdle();
    EXPECT_EQ(Only({WM_MOUSELEAVE}, a).size(), 1u);
    EXPECT_TRUE(Only({WM_MOUSELEAVE}, b).empty());
}

TEST_F(Input, ClickActivatesAndDisabledWindowsGetNothing)
{
    HWND first = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 200});
    HWND second = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {400, 0, 600, 200});
    backend.RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), second);
    Log().clear();
    backend.Click(first, {20, 20});
    backend.RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), first);
    auto activate = Only({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}, first);
    ASSERT_EQ(activate.size(), 3u);
    EXPECT_EQ(activate[0].message, static_cast<UINT>(WM_MOUSEACTIVATE));
    EXPECT_EQ(LOWORD(activate[1].wParam), WA_CLICKACTIVE);

    // Inside the active window, children still hear of each press (views become active so).
    HWND view = Child(first, {0, 0, 100, 100});
    backend.RunUntilIdle();
    Log().clear();
    backend.Click(view, {10, 10});
    backend.RunUntilIdle();
    EXPECT_EQ(Kinds(Only({WM_MOUSEACTIVATE, WM_LBUTTONDOWN}, view)),
              (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN}));
    EXPECT_TRUE(Only({WM_ACTIVATE}).empty());

    EnableWindow(second, FALSE);
    Log().clear();
    backend.Click(second, {20, 20});
    backend.PressKey('X');
    backend.RunUntilIdle();
    EXPECT_TRUE(Only({WM_LBUTTONDOWN, WM_LBUTTONUP}, second).empty());
    EXPECT_EQ(GetActiveWindow(), first);
}

TEST_F(Input, RightButtonAndMenuKeyAskForAContextMenu)
{
    HWND top = TopLevel();
    HWND inner = Child(top, {10, 10, 110, 110});
    backend.RunUntilIdle();
    SetFocus(inner);
    Log().clear();
    backend.Click(inner, {20, 30}, Button::Right);
    backend.PressKey(VK_APPS);
    backend.RunUntilIdle();
    auto menus = Only({WM_CONTEXTMENU}, inner);
    ASSERT_EQ(menus.size(), 2u);
    POINT screen{20, 30};
    ClientToScreen(inner, &screen);
    EXPECT_EQ(GET_X_LPARAM(menus[0].lParam), screen.x);
    EXPECT_EQ(GET_Y_LPARAM(menus[0].lParam), screen.y);
    EXPECT_EQ(menus[1].lParam, -1) << "from the keyboard";
    EXPECT_EQ(Only({WM_CONTEXTMENU}, top).size(), 2u) << "unhandled, it goes up to the parent";
}

// Input held while a long step runs apart reaches no window, not even what routing sends at
// once (the hit test, the mouse activation); once the hold ends it is routed in the order it
// came, a key between two clicks staying between them. Holds nest.
TEST_F(Input, HeldInputIsRoutedInOrderWhenTheLastHoldEnds)
{
    HWND top = TopLevel();
    HWND target = Child(top, {10, 10, 210, 110});
    SetFocus(target);
    backend.RunUntilIdle();
    Log().clear();
    window::input::HoldInput(true);
    window::input::HoldInput(true);
    backend.Click(target, {50, 50});
    backend.PressKey('A');
    backend.Click(target, {60, 50}, Button::Right);
    backend.RunUntilIdle();
    EXPECT_TRUE(Log().empty()) << Log().size() << " messages while held";
    window::input::HoldInput(false);
    backend.RunUntilIdle();
    EXPECT_TRUE(Log().empty()) << "routed before the last hold ended";
    window::input::HoldInput(false);
    backend.RunUntilIdle();
    EXPECT_EQ(Kinds(Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_RBUTTONDOWN, WM_RBUTTONUP},
                         target)),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_RBUTTONDOWN,
                                 WM_RBUTTONUP}));
    DestroyWindow(top);
}
