/*
 * Tests the tooltip control: showing after a hover delay, hiding on clicks, timeouts and the
 * tool's window going away, and where tip texts come from. The fixture makes a top-level owner
 * with a child button and a topmost tooltip popup owned by it; AddTool registers tools on the
 * owner or another window. Mouse input reaches the tip either by TTM_RELAYEVENT through Relay or,
 * for TTF_SUBCLASS tools, as real moves from the backend, and time moves only when a test advances
 * the backend clock.
 */
#include "ControlTestSupport.h"
#include "ShownTip.h"

#include "platform/base/CodePage.h"
#include "platform/base/Resources.h"
#include "platform/controls/Tooltip.h"

#include <cstdio>

class TooltipTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        InitCommonControls();
        owner = TopLevel();
        SetActiveWindow(owner);
        button = Child(owner, {100, 100, 180, 130}, 9);
        tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, owner, nullptr,
                             nullptr, nullptr);
        m_created.push_back(tip);
    }
    void AddTool(UINT_PTR id, RECT r, const char* text, UINT flags = 0, HWND on = nullptr)
    {
        // rect is in the client coordinates of the tool's window, owner unless on is given;
        // ASSERT_TRUE in a void helper returns from the helper only, so the calling test goes on.
        TOOLINFO info;
        info.uFlags = flags;
        info.hwnd = on ? on : owner;
        info.uId = id;
        info.rect = r;
        info.lpszText = const_cast<char*>(text);
        ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    }
    void Relay(HWND hwnd, UINT message, POINT p)
    {
        MSG msg;
        msg.hwnd = hwnd;
        msg.message = message;
        // The point is packed into lParam as two 16-bit words in hwnd's client coordinates, the
        // way a mouse message carries it.
        msg.lParam = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
        SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    UINT_PTR Showing()
    {
        const auto shown = tiptest::TipShown(tip);
        // 0 means no tip, so the tests give tools nonzero ids.
        return shown ? shown->id : 0;
    }
    HWND owner = nullptr;
    HWND button = nullptr;
    HWND tip = nullptr;
};

TEST_F(TooltipTest, TipFollowsRelayedMouseAfterTheDelay)
{
    AddTool(1, {0, 0, 50, 50}, "First tool");
    AddTool(2, {60, 0, 90, 50}, "Second");
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 400);
    struct Step {
        const char* name;
        UINT message;  // 0: only the clock moves
        POINT point;
        std::uint64_t advance;
        UINT_PTR showing;
    };
    // Time adds up per hover: still waiting sits at 400 ms after the first move and delay reached
    // at 600, so the delay falls between; on the second tool 100 + 500 shows it, and 5000 ms of
    // showing ends in auto-pop.
    const Step steps[] = {
        {"hover starts", WM_MOUSEMOVE, {10, 10}, 200, 0},
        {"still waiting", WM_MOUSEMOVE, {12, 10}, 200, 0},
        {"delay reached", 0, {}, 200, 1},
        {"moving within keeps it", WM_MOUSEMOVE, {20, 20}, 0, 1},
        {"another tool restarts", WM_MOUSEMOVE, {70, 10}, 100, 0},
        {"second shows", 0, {}, 500, 2},
        {"a click hides", WM_LBUTTONDOWN, {70, 10}, 0, 0},
        {"off every tool", WM_MOUSEMOVE, {200, 200}, 1000, 0},
        {"back on the first", WM_MOUSEMOVE, {5, 5}, 600, 1},
        {"auto-pop", 0, {}, 5000, 0},
    };
    for (const Step& s : steps) {
        if (s.message)
            Relay(owner, s.message, s.point);
        backend.AdvanceClock(s.advance);
        EXPECT_EQ(Showing(), s.showing) << s.name;
    }

    // Text updates, inactive tooltips, deleted tools.
    TOOLINFO info;
    // info keeps naming owner and tool 1, so the same record then reads the text back and later
    // deletes that tool.
    info.hwnd = owner;
    info.uId = 1;
    info.lpszText = const_cast<char*>("Renamed");
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
    char buffer[80] = {};
    info.lpszText = buffer;
    ASSERT_TRUE(SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ(buffer, "Renamed");
    // While deactivated no tip shows even over a tool; after reactivating, 31,30 lies only in the
    // deleted tool's rectangle, so nothing shows either.
    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    Relay(owner, WM_MOUSEMOVE, {30, 30});
    backend.AdvanceClock(1000);
    EXPECT_EQ(Showing(), 0u);
    SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    Relay(owner, WM_MOUSEMOVE, {31, 30});
    backend.AdvanceClock(1000);
    EXPECT_EQ(Showing(), 0u);
}

TEST_F(TooltipTest, TipGoesWithItsToolsWindow)
{
    // A tool on a window inside a bar: the tip goes, long before its auto-pop, once the bar or
    // the window is hidden or the window is destroyed, and a pending tip never comes.
    struct Case {
        const char* name;
        bool whileWaiting;  // hidden during the delay rather than while the tip shows
        void (*end)(HWND bar, HWND window);
    };
    const Case cases[] = {
        {"bar hidden", false, [](HWND bar, HWND) { ShowWindow(bar, SW_HIDE); }},
        {"window hidden", false, [](HWND, HWND window) { ShowWindow(window, SW_HIDE); }},
        {"window destroyed", false, [](HWND, HWND window) { DestroyWindow(window); }},
        {"bar hidden while waiting", true, [](HWND bar, HWND) { ShowWindow(bar, SW_HIDE); }},
    };
    // Ids climb from 11 so each case's tool differs from those left by earlier cases.
    UINT_PTR id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND bar = Child(owner, {0, 200, 300, 260}, 20);
        HWND window = Child(bar, {10, 10, 110, 50}, 21);
        AddTool(++id, {0, 0, 100, 40}, "Page", 0, window);
        Relay(window, WM_MOUSEMOVE, {20, 20});
        if (!c.whileWaiting) {
            // 600 ms lets the tip show before end runs; cases marked whileWaiting skip this and
            // end the wait instead.
            backend.AdvanceClock(600);
            ASSERT_EQ(Showing(), id);
        }
        c.end(bar, window);
        backend.AdvanceClock(200);
        EXPECT_EQ(Showing(), 0u);
        EXPECT_FALSE(IsWindowVisible(tip));
        backend.AdvanceClock(1000);
        EXPECT_EQ(Showing(), 0u) << "and it does not come back";
        // Destroying the bar destroys window with it; running until idle lets that settle before
        // the next case.
        DestroyWindow(bar);
        backend.RunUntilIdle();
    }
}

TEST_F(TooltipTest, SubclassedWindowToolAndScreenshot)
{
    const std::string text = codepage::Utf8ToGbk("保存当前文件");
    // TTF_IDISHWND makes uId the button's handle, so the empty rectangle is not used and the whole
    // button is the tool; TTF_SUBCLASS lets the tooltip see the button's own mouse messages, so no
    // Relay is needed.
    AddTool(reinterpret_cast<UINT_PTR>(button), {}, text.c_str(), TTF_IDISHWND | TTF_SUBCLASS, owner);
    backend.MouseMove(button, {10, 10});
    backend.RunUntilIdle();
    backend.AdvanceClock(600);
    EXPECT_EQ(Showing(), reinterpret_cast<UINT_PTR>(button));
    RECT r;
    GetWindowRect(tip, &r);
    POINT cursor{10, 10};
    ClientToScreen(button, &cursor);
    // The tip's top-left sits at the cursor's screen x and 20 pixels below its y.
    EXPECT_EQ(r.left, cursor.x);
    EXPECT_EQ(r.top, cursor.y + 20);
    EXPECT_TRUE(IsWindowVisible(tip));
    ASSERT_TRUE(headless::SaveWindowPng(tip, controltest::OutPath("tooltip.png")));
    EXPECT_EQ(controltest::PixelOf(tip, 0, 0), RGB(0, 0, 0));  // the frame
    EXPECT_EQ(controltest::PixelOf(tip, 2, 1), GetSysColor(COLOR_INFOBK));
    backend.Click(button, {10, 10});
    backend.RunUntilIdle();
    EXPECT_EQ(Showing(), 0u);
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, TextsComeFromTheOwnerOrTheStringTable)
{
    resources::RegisterString(7001, Gbk("表中的提示"));
    int asked = 0;
    // The tools' lParam, 77, comes back in every TTN_GETDISPINFO, and asked counts requests across
    // all steps.
    windowtest::CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (hwnd != owner || message != WM_NOTIFY)
            return false;
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        if (info->hdr.code != TTN_GETDISPINFO)
            return false;
        ++asked;
        EXPECT_EQ(info->hdr.hwndFrom, tip);
        EXPECT_EQ(info->lParam, 77);
        if (info->hdr.idFrom == 1) {
            std::snprintf(info->szText, sizeof info->szText, "call %d", asked);  // asked every time
        } else {
            std::snprintf(info->szText, sizeof info->szText, "kept");
            info->uFlags |= TTF_DI_SETITEM;  // asked once, then kept
        }
        return true;
    };
    // One record serves all three tools: hwnd and lParam stay while uId and rect change, and the
    // third swaps the callback for a string table id through a non-null hinst.
    TOOLINFO info;
    info.hwnd = owner;
    info.lParam = 77;
    info.lpszText = LPSTR_TEXTCALLBACK;
    info.uId = 1;
    info.rect = {0, 0, 50, 50};
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
    info.uId = 2;
    info.rect = {60, 0, 110, 50};
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
    info.uId = 3;
    info.rect = {120, 0, 170, 50};
    info.hinst = reinterpret_cast<HINSTANCE>(1);
    info.lpszText = MAKEINTRESOURCE(7001);
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));

    struct Step {
        POINT at;
        UINT_PTR tool;
        const char* text;  // UTF-8
        int askedSoFar;
    };
    // Worked count: tool 1 is asked on each visit (1, then 3), tool 2 only on its first (2), and
    // tool 3 never, as its text comes from the table.
    const Step steps[] = {
        {{10, 10}, 1, "call 1", 1},
        {{70, 10}, 2, "kept", 2},
        {{10, 10}, 1, "call 3", 3},
        {{70, 10}, 2, "kept", 3},
        {{130, 10}, 3, "表中的提示", 3},
    };
    for (const Step& s : steps) {
        // Each step first moves to 300,300, off every tool, and waits 1000 ms so the last tip ends
        // and the next hover starts fresh.
        Relay(owner, WM_MOUSEMOVE, {300, 300});
        backend.AdvanceClock(1000);
        Relay(owner, WM_MOUSEMOVE, s.at);
        backend.AdvanceClock(600);
        const auto shown = tiptest::TipShown(tip);
        ASSERT_TRUE(shown) << s.at.x;
        EXPECT_EQ(shown->id, s.tool);
        EXPECT_EQ(shown->text, codepage::Utf8ToGbk(s.text));
        EXPECT_EQ(asked, s.askedSoFar) << s.at.x;
    }
}
