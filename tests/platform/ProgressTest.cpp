/*
 * Tests the progress bar control inside a headless top-level window. One test sends the range,
 * position and step messages and checks each return value and the position afterwards; the other
 * draws a smooth bar and a block bar and checks their pixels. SetUp must run first, because it
 * registers the common controls and creates the parent window in which Bar makes each child with
 * control id 5.
 */
#include "ControlTestSupport.h"

#include "platform/controls/Progress.h"

class ProgressTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        InitCommonControls();
        parent = TopLevel();
    }
    // Creates a visible child bar at the rectangle, turning right and bottom into width and
    // height.
    HWND Bar(DWORD style, RECT r)
    {
        return CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
    }
    HWND parent = nullptr;
};

TEST_F(ProgressTest, RangePositionAndStepMessages)
{
    HWND bar = Bar(PBS_SMOOTH, {10, 10, 210, 30});
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        int pos;
    };
    // Each row gives the value returned and the position after it. SETPOS returns the old
    // position, and SETSTEP the old step, 10. DELTAPOS moves 30 by 15 to 45. STEPIT at 75 reaches
    // 105, past 100, and wraps to 5. SETRANGE32 returns the old range 0..100 packed. GETRANGE
    // returns the high limit, 1000, with FALSE and the low one, 10, with TRUE.
    const Case cases[] = {
        {PBM_GETPOS, 0, 0, 0, 0},
        {PBM_SETPOS, 40, 0, 0, 40},
        {PBM_SETPOS, 150, 0, 40, 100},  // kept in the range
        {PBM_SETPOS, 30, 0, 100, 30},
        {PBM_DELTAPOS, 15, 0, 30, 45},
        {PBM_SETSTEP, 30, 0, 10, 45},
        {PBM_STEPIT, 0, 0, 45, 75},
        {PBM_STEPIT, 0, 0, 75, 5},      // past the end: starts again
        {PBM_SETRANGE32, 0, 1000, MAKELRESULT(0, 100), 5},
        {PBM_GETRANGE, FALSE, 0, 1000, 5},
        {PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELRESULT(0, 1000), 10},  // the position moves into the new range
        {PBM_GETRANGE, TRUE, 0, 10, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(bar, c.message, c.wParam, c.lParam), c.result) << std::hex << c.message;
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.pos) << std::hex << c.message;
    }
}

TEST_F(ProgressTest, SmoothAndBlockBarsScreenshot)
{
    HWND smooth = Bar(PBS_SMOOTH, {10, 10, 210, 30});
    HWND blocks = Bar(0, {10, 40, 210, 58});
    SendMessage(smooth, PBM_SETRANGE32, 0, 200);
    SendMessage(smooth, PBM_SETPOS, 100, 0);  // half
    SendMessage(blocks, PBM_SETPOS, 50, 0);
    UpdateWindow(parent);
    backend.RunUntilIdle();
    ASSERT_TRUE(headless::SaveWindowPng(parent, controltest::OutPath("progress.png")));
    const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
    // In the 200-pixel smooth bar at half, the fill reaches x=97, and from x=102 on the bar is
    // unfilled.
    EXPECT_EQ(controltest::PixelOf(smooth, 5, 10), bar);
    EXPECT_EQ(controltest::PixelOf(smooth, 97, 10), bar);
    EXPECT_NE(controltest::PixelOf(smooth, 102, 10), bar);
    EXPECT_NE(controltest::PixelOf(smooth, 190, 10), bar);
    // Blocks: 9 px wide (two-thirds of the 14 px inside), 2 px apart, starting after the edge.
    EXPECT_EQ(controltest::PixelOf(blocks, 2, 9), bar);
    EXPECT_EQ(controltest::PixelOf(blocks, 10, 9), bar);
    EXPECT_NE(controltest::PixelOf(blocks, 11, 9), bar);
    EXPECT_NE(controltest::PixelOf(blocks, 12, 9), bar);
    EXPECT_EQ(controltest::PixelOf(blocks, 13, 9), bar);
    EXPECT_NE(controltest::PixelOf(blocks, 150, 9), bar);
}
