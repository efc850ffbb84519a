/*
 * Tests the animation control on registered image-list strips and on its built-in busy indicator.
 * SetUp installs a parent-window handler that records every WM_COMMAND notification code the
 * control sends, so tests can check ACN_START and ACN_STOP. The tests move time with
 * backend.AdvanceClock and read single pixels to tell which frame is showing. A strip is
 * registered under a numeric id that ACM_OPEN then takes as its lParam.
 */
#include "ControlTestSupport.h"

#include "platform/controls/Animation.h"

class AnimationTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        InitCommonControls();
        parent = TopLevel();
        // Only WM_COMMAND sent to the parent is taken; HIWORD(wParam) is the notification code.
        // Returning false hands every other message to the default handling.
        windowtest::CurrentHandler() = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
            if (hwnd != parent || message != WM_COMMAND)
                return false;
            codes.push_back(HIWORD(wParam));
            result = 0;
            return true;
        };
    }
    HWND Create(DWORD style)
    {
        // Control id 6 and a 120x80 client area; the second test relies on the 120 width to show
        // that ACS_CENTER keeps the size.
        return CreateWindowEx(0, ANIMATE_CLASS, "", WS_CHILD | WS_VISIBLE | style, 20, 20, 120, 80, parent,
                              reinterpret_cast<HMENU>(6), nullptr, nullptr);
    }
    HWND parent = nullptr;
    std::vector<WORD> codes;
};

TEST_F(AnimationTest, RegisteredStripPlaysAndStops)
{
    // A 30x10 strip split into three 10x10 frames: red, green and blue, so a pixel at (5,5) names
    // the frame.
    HIMAGELIST frames = ImageList_Create(10, 10, ILC_COLOR24, 3, 1);
    HBITMAP strip = controltest::MakeBitmap(30, 10, [](int x, int) {
        return x < 10 ? RGB(255, 0, 0) : x < 20 ? RGB(0, 255, 0) : RGB(0, 0, 255);
    });
    ImageList_Add(frames, strip, nullptr);
    // The 100 matches the 100 the steps below advance for each frame.
    controls::RegisterAnimationStrip(305, frames, 100);
    HWND anim = Create(0);
    const COLORREF empty = GetSysColor(COLOR_WINDOW);
    UpdateWindow(anim);
    EXPECT_EQ(controltest::PixelOf(anim, 5, 5), empty) << "nothing open shows no frame";
    ASSERT_TRUE(SendMessage(anim, ACM_OPEN, 0, 305));
    RECT r;
    GetClientRect(anim, &r);
    // Packs width and height into one number: 1010 means a 10x10 client area, the size of one
    // frame.
    EXPECT_EQ(r.right * 100 + r.bottom, 1010);  // sized to the frames without ACS_CENTER
    // The strip has only frames 0 to 2, so a play from 5 to 6 is refused.
    EXPECT_FALSE(SendMessage(anim, ACM_PLAY, 1, MAKELPARAM(5, 6)));  // no such frame
    // wParam is the repeat count; 0xFFFF as the end frame means the last frame.
    ASSERT_TRUE(SendMessage(anim, ACM_PLAY, 2, MAKELPARAM(0, 0xFFFF)));  // twice, all frames
    EXPECT_EQ(codes, (std::vector<WORD>{ACN_START}));
    struct Step {
        std::uint64_t advance;
        int frame;
        COLORREF color;
    };
    // One frame a tick; after the second pass it stays on the last frame.
    const Step steps[] = {{0, 0, RGB(255, 0, 0)},   {100, 1, RGB(0, 255, 0)}, {100, 2, RGB(0, 0, 255)},
                          {100, 0, RGB(255, 0, 0)}, {100, 1, RGB(0, 255, 0)}, {100, 2, RGB(0, 0, 255)},
                          {100, 2, RGB(0, 0, 255)}, {100, 2, RGB(0, 0, 255)}};
    // Three frames a pass for two passes, then two more ticks on frame 2; ACN_STOP has been sent
    // by then.
    for (const Step& s : steps) {
        backend.AdvanceClock(s.advance);
        EXPECT_EQ(controltest::PixelOf(anim, 5, 5), s.color) << s.frame;
    }
    EXPECT_EQ(codes, (std::vector<WORD>{ACN_START, ACN_STOP}));
    // A repeat count of -1 loops frames 1 and 2 until ACM_STOP, so the stopped frame is either of
    // them.
    ASSERT_TRUE(SendMessage(anim, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(1, 2)));
    backend.AdvanceClock(1000);
    SendMessage(anim, ACM_STOP, 0, 0);
    UpdateWindow(anim);
    const COLORREF stopped = controltest::PixelOf(anim, 5, 5);
    EXPECT_TRUE(stopped == RGB(0, 255, 0) || stopped == RGB(0, 0, 255)) << "a frame from 1 to 2";
    backend.AdvanceClock(1000);
    EXPECT_EQ(controltest::PixelOf(anim, 5, 5), stopped) << "a stopped clip keeps its frame";
    // A file name as lParam is refused; only registered ids open.
    EXPECT_FALSE(SendMessage(anim, ACM_OPEN, 0, reinterpret_cast<LPARAM>("clip.avi")));  // no files
    // An lParam of 0 closes the clip.
    ASSERT_TRUE(SendMessage(anim, ACM_OPEN, 0, 0));
    UpdateWindow(anim);
    EXPECT_EQ(controltest::PixelOf(anim, 5, 5), empty) << "a closed clip shows no frame";
    // Registering a null list under 305 removes the strip, so later tests cannot pick it up.
    controls::RegisterAnimationStrip(305, nullptr, 0);
    ImageList_Destroy(frames);
    DeleteObject(strip);
}

TEST_F(AnimationTest, BusyIndicatorAutoplaysCentredScreenshot)
{
    HWND anim = Create(ACS_CENTER | ACS_AUTOPLAY | ACS_TRANSPARENT);
    // 999 has no strip, yet the open succeeds and shows the busy indicator instead.
    ASSERT_TRUE(SendMessage(anim, ACM_OPEN, 0, 999));  // no strip for this id
    RECT r;
    GetClientRect(anim, &r);
    EXPECT_EQ(r.right, 120);  // centred: the window keeps its size
    // Two ticks of 100 move the autoplaying indicator to frame 2.
    backend.AdvanceClock(100);
    backend.AdvanceClock(100);
    UpdateWindow(anim);
    ASSERT_TRUE(headless::SaveWindowPng(anim, controltest::OutPath("animation.png")));
    // Frame 2: the dark dot is the one at three o'clock, the one at twelve is grey.
    EXPECT_EQ(controltest::PixelOf(anim, 60 + 11, 40), RGB(40, 40, 40));
    EXPECT_EQ(controltest::PixelOf(anim, 60, 40 - 11), RGB(190, 190, 190));
    // ACS_TRANSPARENT leaves the corners in the parent's background colour.
    EXPECT_EQ(controltest::PixelOf(anim, 2, 2), GetSysColor(COLOR_BTNFACE));
}
