// The canvas in a window of the headless back end: creation and destruction with the shell's
// calls, painting on WM_PAINT with its hit records and scroll bars, the wheel, zoom, scrolling a
// node into view, blink ticks from the thread on the virtual clock, and forgetting deleted nodes.
#include "SampleMap.h"
#include "StandInShell.h"
#include "mapview/MapCanvas.h"
#include "platform/backend/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RecordingShell : StandInShell {
    std::vector<std::string> calls;
    MapCanvas* current = nullptr;
    void SetCurrentMapView(MapCanvas* view) override { current = view, calls.push_back("current"); }
    void HideTabBarIfSingle() override { calls.push_back("hide tab bar"); }
    void RemoveTab(MapCanvas*) override { calls.push_back("remove tab"); }
    void HideSideBarsIfNoMap() override { calls.push_back("hide side bars"); }
};

// A sample map copied into the canvas's own document.
void Fill(CMapDocument& doc)
{

    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        root->Title.Text = Gbk("中心主题");
    for (int i = 0; i < 14; ++i) {
        CString t;
        t.Format("branch %d", i);
        CTreeNode* n = doc.AppendChild(i % 2 ? doc.LeftRoot : doc.RightRoot, t, 0x800080, true, false);
        n->Type = 0;
        for (int j = 0; j < 3; ++j)
            doc.AppendChild(n, Gbk("子节点"), 0x800080, true, false)->Type = 0;
    }
}

struct CanvasFixture {
    headless::HeadlessBackend backend;
    RecordingShell shell;
    std::unique_ptr<MapCanvas> canvas = std::make_unique<MapCanvas>(shell);
    HWND hwnd = nullptr;

    explicit CanvasFixture(bool blinking = false)
    {
        Fill(canvas->Document());
        if (blinking)
            canvas->Document().RightRoot->FirstChild->Blink = 1;
        hwnd = canvas->Create(nullptr, RECT{0, 0, 900, 600}, 0);
        canvas->Painter().BlinkingOn = blinking;
        backend.RunUntilIdle();
    }
    int VerticalPos()
    {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(hwnd, SB_VERT, &info);
        return info.nPos;
    }
};

TEST(MapCanvas, CreatePaintAndDestroy)
{
    CanvasFixture f;
    ASSERT_NE(f.hwnd, nullptr);
    EXPECT_EQ(f.shell.current, f.canvas.get());
    EXPECT_TRUE(f.canvas->BlinkThreadRunning());
    // The first paint laid the map out and recorded what it drew.
    EXPECT_FALSE(f.canvas->Layout().RightHitMap.empty());
    EXPECT_FALSE(f.canvas->Layout().LeftHitMap.empty());
    EXPECT_TRUE(headless::SaveWindowPng(f.hwnd, TestOut("mapview-window.png")));

    // The map is taller than the window can show with 600 to spare: the vertical bar has the
    // extent's range, 300 beyond either end.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(f.hwnd, SB_VERT, &info));
    EXPECT_EQ(info.nMin, f.canvas->Layout().ScrollExtent.top - 300);
    EXPECT_EQ(info.nMax, f.canvas->Layout().ScrollExtent.bottom + 300);

    DestroyWindow(f.hwnd);
    EXPECT_FALSE(f.canvas->BlinkThreadRunning());
    const std::vector<std::string> expected = {"current", "hide tab bar", "remove tab", "hide side bars"};
    EXPECT_EQ(f.shell.calls, expected);
}

// The first frame of a map taller than the view shows the scroll bar it needs: the bar narrows the
// client area before the frame is drawn, so the frame is drawn once, for that area, with nothing
// left to draw again, and it is the frame a later paint of the same area draws.
TEST(MapCanvas, FirstFrameIsDrawnOnceForTheAreaItsScrollBarsLeave)
{
    headless::HeadlessBackend backend;
    RecordingShell shell;
    MapCanvas canvas(shell);
    Fill(canvas.Document());
    canvas.Painter().BlinkingOn = false;
    HWND hwnd = canvas.Create(nullptr, RECT{0, 0, 900, 600}, 0);
    UpdateWindow(hwnd);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &info));
    EXPECT_EQ(info.nMax, canvas.Layout().ScrollExtent.bottom + 300);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(canvas.Layout().Client.cx, client.right);
    EXPECT_EQ(canvas.Layout().Client.cy, client.bottom);
    const std::string first = TestOut("mapview-first-frame.png"), again = TestOut("mapview-frame-again.png");
    ASSERT_TRUE(headless::SaveWindowPng(hwnd, first));
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    ASSERT_TRUE(headless::SaveWindowPng(hwnd, again));
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(first), bytes(again));
    DestroyWindow(hwnd);
    backend.RunUntilIdle();
}

TEST(MapCanvas, WheelZoomAndEnsureVisible)
{
    CanvasFixture f;
    const int start = f.VerticalPos();
    f.backend.Wheel(f.hwnd, POINT{400, 300}, -120);
    f.backend.RunUntilIdle();
    EXPECT_EQ(f.VerticalPos(), start + 100);
    f.backend.Wheel(f.hwnd, POINT{400, 300}, 120);
    f.backend.RunUntilIdle();
    EXPECT_EQ(f.VerticalPos(), start);

    f.canvas->Zoom(1);
    f.backend.RunUntilIdle();
    EXPECT_EQ(f.canvas->Layout().Zoom, 120);
    EXPECT_EQ(f.canvas->Layout().DepthIndent, 48);

    // The last left branch lies low; scrolling it into view leaves it 30 pixels inside.
    CTreeNode* low = f.canvas->Document().LeftRoot->GetLastChild()->GetLastChild();
    f.canvas->EnsureVisible(low);
    f.backend.RunUntilIdle();
    const MapLayout& l = f.canvas->Layout();
    const int bottom = low->Layout[kY] + low->Layout[kHeight] + l.ScrollOriginY;
    RECT client{};
    GetClientRect(f.hwnd, &client);
    EXPECT_LE(bottom, client.bottom);
    EXPECT_GE(bottom, 0);
}

TEST(MapCanvas, BlinkTicksToggleTitlesOnTheVirtualClock)
{
    CanvasFixture f(true);
    CTreeNode* blinker = f.canvas->Document().RightRoot->FirstChild;
    MapPainter& painter = f.canvas->Painter();
    // Waits for the tick that leaves the phase at `phase`, looking every real millisecond; the
    // limit of two minutes only guards against a hang (a loaded machine may run the worker late).
    auto waitForPhase = [&](int phase) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            f.backend.RunUntilIdle();
            if (painter.BlinkPhase == phase)
                return true;
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // The first tick comes at once: phase A shows the title; 900 ms later phase B hides it,
    // and 300 ms after that it shows again.
    ASSERT_TRUE(waitForPhase(1));
    EXPECT_EQ(blinker->BlinkShown, 1);
    f.backend.AdvanceClock(900);
    ASSERT_TRUE(waitForPhase(0));
    EXPECT_EQ(blinker->BlinkShown, 0);
    f.backend.AdvanceClock(300);
    ASSERT_TRUE(waitForPhase(1));
    EXPECT_EQ(blinker->BlinkShown, 1);
}

TEST(MapCanvas, ANodeMadeToBlinkAfterTicksThatFoundNoneBlinks)
{
    CanvasFixture f;
    MapPainter& painter = f.canvas->Painter();
    painter.BlinkingOn = true;
    CTreeNode* node = f.canvas->Document().RightRoot->FirstChild;
    std::vector<RECT> invalid;
    for (int tick = 0; tick < 2; ++tick)
        painter.OnBlinkTick(invalid);
    EXPECT_EQ(node->BlinkShown, 1) << "no node blinks yet";
    f.canvas->SelectNode(node);
    f.canvas->ToggleBlink();
    f.backend.RunUntilIdle();
    ASSERT_TRUE(node->Blink);
    // Of the next two ticks, one shows the title and the other hides it.
    int shownTicks = 0;
    for (int tick = 0; tick < 2; ++tick) {
        painter.OnBlinkTick(invalid);
        shownTicks += node->BlinkShown;
    }
    EXPECT_EQ(shownTicks, 1);
}

TEST(MapCanvas, DeletedNodesLeaveNoPointers)
{
    CanvasFixture f;
    CMapDocument& doc = f.canvas->Document();
    // A branch head that the first paint drew.
    CTreeNode* victim = nullptr;
    for (const HitRecord& r : f.canvas->Layout().RightHitMap.Records())
        if (r.Node->Parent == doc.RightRoot && r.Node->FirstChild)
            victim = r.Node;
    ASSERT_NE(victim, nullptr);
    f.canvas->Layout().HoverNode = victim;
    f.canvas->Layout().DropTargetNode = victim->FirstChild;
    ASSERT_NE(f.canvas->Layout().RightHitMap.Find(victim), nullptr);
    doc.DeleteBranch(victim, true);
    EXPECT_EQ(f.canvas->Layout().HoverNode, nullptr);
    EXPECT_EQ(f.canvas->Layout().DropTargetNode, nullptr);
    EXPECT_EQ(f.canvas->Layout().RightHitMap.Find(victim), nullptr);
    // A click before the next paint finds nothing freed.
    f.backend.Click(f.hwnd, POINT{450, 300});
    f.backend.RunUntilIdle();
}

TEST(MapCanvas, ClearingTheMapResetsZoomWithItsSpacing)
{
    CanvasFixture f;
    f.canvas->Zoom(1);
    f.canvas->Zoom(1);
    f.canvas->Document().NewMap();
    EXPECT_EQ(f.canvas->Layout().Zoom, 100);
    EXPECT_EQ(f.canvas->Layout().NodeGap, 10);
    EXPECT_EQ(f.canvas->Layout().DepthIndent, 40);
}

} // namespace

#include "mapview/CChildView.h"

namespace {

TEST(ChildView, FrameworkWindowPaintsScrollsAndStops)
{
    headless::HeadlessBackend backend;
    RecordingShell shell;
    CChildView view(shell);
    Fill(view.Document());
    ASSERT_TRUE(view.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0));
    backend.RunUntilIdle();
    EXPECT_TRUE(view.GetStyle() & WS_VSCROLL);
    EXPECT_TRUE(view.Canvas().BlinkThreadRunning());
    EXPECT_FALSE(view.Layout().RightHitMap.empty());
    EXPECT_TRUE(headless::SaveWindowPng(view.m_hWnd, TestOut("mapview-child-view.png")));

    SCROLLINFO before{};
    before.cbSize = sizeof(before);
    before.fMask = SIF_POS;
    GetScrollInfo(view.m_hWnd, SB_VERT, &before);
    backend.Wheel(view.m_hWnd, POINT{400, 300}, -120);
    backend.RunUntilIdle();
    SCROLLINFO after = before;
    GetScrollInfo(view.m_hWnd, SB_VERT, &after);
    EXPECT_EQ(after.nPos, before.nPos + 100);
    // The next paint draws at the new origin.
    EXPECT_EQ(view.Layout().ScrollOriginY, -after.nPos);

    view.DestroyWindow();
    EXPECT_FALSE(view.Canvas().BlinkThreadRunning());
    EXPECT_EQ(shell.calls.back(), "hide side bars");
}

} // namespace

namespace {

// Dragging the thumb of a map taller than 32,767 pixels scrolls to where the thumb is, read from
// the scroll bar's 32-bit track position rather than the message's 16-bit field.
TEST(MapCanvas, ThumbDragOnATallMapUsesTheWholePosition)
{
    CanvasFixture f;
    CTreeNode* tall = f.canvas->Document().RightRoot->FirstChild;
    for (int i = 0; i < 4000; ++i)
        f.canvas->Document().AppendChild(tall, "leaf", 0x800080, true, false);
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(f.hwnd, SB_VERT, &info));
    ASSERT_GT(info.nMax, 40000);
    SetScrollPos(f.hwnd, SB_VERT, info.nMin, TRUE);
    f.backend.RunUntilIdle();

    RECT client{};
    GetClientRect(f.hwnd, &client);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const POINT grab{client.right + bar / 2, bar + 3};  // the thumb, right below the top arrow
    f.backend.MouseDown(f.hwnd, grab);
    const POINT low{grab.x, static_cast<LONG>(client.bottom - bar - 2)};  // down to the bottom arrow
    f.backend.MouseMove(f.hwnd, low);
    f.backend.MouseUp(f.hwnd, low);
    f.backend.RunUntilIdle();
    EXPECT_GT(f.VerticalPos(), 32767);
    EXPECT_LT(f.VerticalPos(), info.nMax);
}

} // namespace
