// The progress window driven as the save of a map drives it: range, steps and the caption's
// percentage, the text line, Esc and the Cancel button while pumping, and a window that stays
// hidden.
#include "ControlsTestSupport.h"

#include "controls/CProgressWnd.h"

using namespace controlstest;

namespace {

// Fixture adding a screen check for whether a progress window is really drawn.
class ProgressWindows : public ControlsTest {
protected:
    // Whether the screen shows the window: its margin's face colour where its client area lies.
    bool OnScreen(CProgressWnd& progress)
    {
        // Draining first lets pending paints land. Client point (4, 4) is turned into a screen
        // point, which must show the button-face colour.
        backend.RunUntilIdle();
        POINT margin{4, 4};
        ::ClientToScreen(progress.GetSafeHwnd(), &margin);
        return backend.ScreenPixel(margin) == ::GetSysColor(COLOR_BTNFACE);
    }
};

TEST_F(ProgressWindows, StepsShowThePercentageInTheCaption)
{
    struct Case {
        const char* name;
        int lower, upper, step, steps;
        const char* caption;
        int percent;
    };
    // Percent is position over range, rounded: 3 of 4 gives 75, and 2 of 3 gives 66.7, shown as
    // 67. An empty range (5 to 5) shows no bracket and 0.
    const Case cases[] = {
        {"three of four steps", 0, 4, 1, 3, "保存 [75%]", 75},
        {"rounded to the nearest", 0, 3, 1, 2, "保存 [67%]", 67},
        {"upper equal to lower is always 0", 5, 5, 1, 2, "保存", 0},
        {"all steps", 0, 4, 1, 4, "保存 [100%]", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressWnd progress(nullptr, G("保存").c_str());
        progress.SetRange(c.lower, c.upper, c.step);
        for (int i = 0; i < c.steps; ++i)
            progress.StepIt();
        EXPECT_EQ(TextOf(progress.GetSafeHwnd()), G(c.caption));
        EXPECT_EQ(progress.Percent(), c.percent);
        EXPECT_TRUE(progress.IsWindowVisible());
        EXPECT_TRUE(OnScreen(progress));
        EXPECT_TRUE(GetWindowLong(progress.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
}

TEST_F(ProgressWindows, SetPosReturnsThePreviousAndTextIsCutAtWholeCharacters)
{
    CProgressWnd progress(nullptr, G("保存").c_str());
    progress.SetRange(0, 200);
    EXPECT_EQ(progress.SetPos(50), 0);
    EXPECT_EQ(progress.SetPos(100), 50);
    // 100 in a range of 0 to 200 is 50 percent in the caption.
    EXPECT_EQ(TextOf(progress.GetSafeHwnd()), G("保存 [50%]"));
    progress.SetText("%s", G("正在进行...").c_str());
    EXPECT_EQ(TextOf(GetDlgItem(progress.GetSafeHwnd(), CProgressWnd::kTextId)), G("正在进行..."));
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += G("字");
    // SetText formats like printf. An "x" plus 300 two-byte characters is cut to 511 bytes (1 +
    // 255 x 2), and the cut never splits a character, so the last two bytes form a whole one.
    progress.SetText("x%s", longText.c_str());
    std::string shown = TextOf(GetDlgItem(progress.GetSafeHwnd(), CProgressWnd::kTextId));
    EXPECT_EQ(shown.size(), 511u) << "x and 255 whole characters";
    EXPECT_EQ(shown.substr(shown.size() - 2), G("字"));

    CProgressWnd none;  // never created: stored positions, nothing else
    EXPECT_EQ(none.SetPos(7), 0);
    EXPECT_EQ(none.StepIt(), 0);
    none.SetText("ignored");
    none.PeekAndPump();
    EXPECT_FALSE(none.Cancelled());
}

TEST_F(ProgressWindows, EscapeAndCancelWhilePumpingCancel)
{
    struct Case {
        const char* name;
        bool escape;
        bool cancelOnEscape;
        bool cancelled;
    };
    // Esc cancels only when PeekAndPump is told to cancel on it; the Cancel button cancels either
    // way, and a cancelled window is hidden.
    const Case cases[] = {
        {"Esc with cancel-on-Esc", true, true, true},
        {"Esc without it", true, false, false},
        {"the Cancel button", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressWnd progress(nullptr, G("保存").c_str());
        progress.SetRange(0, 4);
        progress.StepIt();
        // The window gets the focus and the queue is drained, so the Esc key press lands on it.
        progress.SetFocus();
        backend.RunUntilIdle();
        if (c.escape)
            backend.PressKey(VK_ESCAPE);
        else
            backend.Click(GetDlgItem(progress.GetSafeHwnd(), CProgressWnd::kCancelId), POINT{5, 5});
        progress.PeekAndPump(c.cancelOnEscape);
        EXPECT_EQ(progress.Cancelled() != FALSE, c.cancelled);
        EXPECT_EQ(progress.IsWindowVisible() != FALSE, !c.cancelled);
        EXPECT_EQ(OnScreen(progress), !c.cancelled);
        if (c.cancelled) {
            // Once cancelled, pumping returns at once and leaves the queue alone.
            PostMessage(progress.GetSafeHwnd(), WM_NULL, 0, 0);
            progress.PeekAndPump(c.cancelOnEscape);
            MSG msg;
            // The WM_NULL posted above is still queued, so the pump took nothing.
            EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
        }
        backend.RunUntilIdle();
    }
}

TEST_F(ProgressWindows, AModalWindowHoldsItsParentUntilCancelled)
{
    HWND owner = Parent();
    CWnd* parent = CWnd::FromHandle(owner);
    CProgressWnd progress(parent, G("保存").c_str());
    progress.SetRange(0, 4);
    // GoModal disables the owner at once; it is enabled again only after the cancelled window is
    // gone.
    progress.GoModal(parent);
    EXPECT_FALSE(IsWindowEnabled(owner));
    progress.StepIt();
    progress.PeekAndPump();
    EXPECT_EQ(GetFocus(), progress.GetSafeHwnd()) << "a modal window takes the focus";
    // A click on Cancel: the pump sees the release over the button and cancels; the window
    // closes and the parent is enabled again.
    backend.Click(GetDlgItem(progress.GetSafeHwnd(), CProgressWnd::kCancelId), POINT{5, 5});
    progress.PeekAndPump();
    EXPECT_TRUE(progress.Cancelled());
    // Draining lets the close finish before the window and owner are checked.
    backend.RunUntilIdle();
    EXPECT_FALSE(IsWindow(progress.GetSafeHwnd()));
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_F(ProgressWindows, AWindowThatStaysHiddenIsNeverShown)
{
    // The fourth argument keeps the window hidden though it exists. The caption still follows the
    // position: SetPos(2) then one step of 1 is 3 of 4, or 75 percent.
    CProgressWnd progress(nullptr, G("保存").c_str(), FALSE, TRUE);
    ASSERT_TRUE(progress.GetSafeHwnd());
    progress.SetRange(0, 4);
    progress.SetPos(2);
    progress.StepIt();
    EXPECT_FALSE(progress.IsWindowVisible());
    EXPECT_FALSE(OnScreen(progress));
    EXPECT_EQ(TextOf(progress.GetSafeHwnd()), G("保存 [75%]"));
}

TEST_F(ProgressWindows, OpensCentredOverItsParentOrTheWorkArea)
{
    // A 600 x 400 parent at (100, 80) spans (100, 80) to (700, 480), so the window's centre should
    // be near (400, 280). One pixel is allowed for halving odd sizes.
    HWND parent = CreateWindowEx(0, "MfcTestParent", "parent", WS_POPUP | WS_VISIBLE, 100, 80, 600, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    backend.RunUntilIdle();
    struct Case {
        const char* name;
        CWnd* parent;
        RECT around;
    };
    const Case cases[] = {
        {"over the parent", CWnd::FromHandle(parent), {100, 80, 700, 480}},
        {"no parent: the work area", nullptr, backend.WorkArea()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressWnd progress(c.parent, G("保存").c_str());
        CRect r;
        progress.GetWindowRect(&r);
        EXPECT_NEAR(r.CenterPoint().x, (c.around.left + c.around.right) / 2, 1);
        EXPECT_NEAR(r.CenterPoint().y, (c.around.top + c.around.bottom) / 2, 1);
    }
    DestroyWindow(parent);
}

TEST_F(ProgressWindows, Screenshot)
{
    CProgressWnd progress(nullptr, G("保存").c_str(), TRUE);
    // Three steps of one over 0 to 4 leave the bar at 75 percent for the picture.
    progress.SetRange(0, 4, 1);
    progress.SetText("%s", G("正在进行...").c_str());
    for (int i = 0; i < 3; ++i)
        progress.StepIt();
    Shot(progress.GetSafeHwnd(), "progress-window.png");
    CRect r;
    progress.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), CProgressWnd::kWidth);
}

} // namespace
