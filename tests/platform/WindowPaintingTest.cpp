// Painting into top-level surfaces: children draw at their place in their top-level's
// surface, clipped by their parents and (with WS_CLIPCHILDREN) kept out of the parent's
// painting; the caret inverts its rectangle; the screenshot is kept as a test artefact.
#include "WindowTestSupport.h"

#include "platform/gdi/Gdi.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace windowtest;
using Painting = WindowTest;

namespace {

// Paints every window of the test in a colour chosen by its control id.
COLORREF ColourOf(HWND hwnd)
{
    switch (GetDlgCtrlID(hwnd)) {
    case 1: return RGB(255, 0, 0);
    case 2: return RGB(0, 160, 0);
    default: return RGB(0, 0, 255);
    }
}

bool PaintSolid(HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT& result)
{
    if (message != WM_PAINT)
        return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all;
    GetClientRect(hwnd, &all);
    HBRUSH brush = CreateSolidBrush(ColourOf(hwnd));
    FillRect(dc, &all, brush);  // more than the update area: the DC's clip keeps it in bounds
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    result = 0;
    return true;
}

// The pixel of a top-level surface as a COLORREF.
COLORREF At(HWND top, int x, int y)
{
    gdi::Surface* surface = window::TopLevelSurface(top);
    uint32_t argb = surface->Pixel(x, y);
    return RGB((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff);
}

std::string Artefact(const char* name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path dir = std::filesystem::path(out ? out : "/tmp") / "window-painting";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

} // namespace

TEST_F(Painting, ChildrenPaintIntoTheirTopLevelSurface)
{
    CurrentHandler() = &PaintSolid;
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, {0, 0, 300, 200});
    HWND red = Child(top, {20, 20, 120, 120}, 1);
    // Sticks out of its parent at the right and bottom: the parent clips it.
    HWND green = Child(red, {50, 50, 200, 200}, 2);
    backend.RunUntilIdle();

    EXPECT_EQ(At(top, 5, 5), RGB(0, 0, 255)) << "the top-level's own colour";
    EXPECT_EQ(At(top, 30, 30), RGB(255, 0, 0));
    EXPECT_EQ(At(top, 100, 100), RGB(0, 160, 0));
    EXPECT_EQ(At(top, 130, 130), RGB(0, 0, 255)) << "the grandchild is clipped to its parent";

    // The parent paints again alone: WS_CLIPCHILDREN keeps it off the child.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM w, LPARAM l, LRESULT& r) {
        return hwnd == top && PaintSolid(hwnd, message, w, l, r);
    };
    InvalidateRect(top, nullptr, FALSE);
    backend.RunUntilIdle();
    EXPECT_EQ(At(top, 30, 30), RGB(255, 0, 0));

    // Moving a child repaints what it uncovered and where it went.
    CurrentHandler() = &PaintSolid;
    MoveWindow(red, 150, 20, 100, 100, TRUE);
    backend.RunUntilIdle();
    EXPECT_EQ(At(top, 30, 30), RGB(0, 0, 255));
    EXPECT_EQ(At(top, 160, 30), RGB(255, 0, 0));
    EXPECT_TRUE(headless::SaveWindowPng(top, Artefact("children.png")));
    EXPECT_TRUE(headless::SaveWindowPng(green, Artefact("grandchild.png")));
    EXPECT_TRUE(IsWindow(green));
}

TEST_F(Painting, CaretInvertsAndHidesWhilePainting)
{
    CurrentHandler() = &PaintSolid;
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 100});
    HWND edit = Child(top, {10, 10, 110, 40}, 1);
    backend.RunUntilIdle();
    ASSERT_TRUE(CreateCaret(edit, nullptr, 2, 16));
    SetCaretPos(5, 5);
    EXPECT_EQ(At(top, 15, 15), RGB(255, 0, 0)) << "hidden until ShowCaret";
    ShowCaret(edit);
    EXPECT_EQ(At(top, 15, 15), RGB(0, 255, 255)) << "red inverted";
    EXPECT_EQ(At(top, 17, 15), RGB(255, 0, 0));

    // Painting over the caret does not leave a stale inversion behind.
    InvalidateRect(edit, nullptr, TRUE);
    backend.RunUntilIdle();
    EXPECT_EQ(At(top, 15, 15), RGB(0, 255, 255));
    HideCaret(edit);
    HideCaret(edit);
    ShowCaret(edit);
    EXPECT_EQ(At(top, 15, 15), RGB(255, 0, 0)) << "hiding counts";
    ShowCaret(edit);
    DestroyCaret();
    EXPECT_EQ(At(top, 15, 15), RGB(255, 0, 0));
}

TEST_F(Painting, FramesAndScrollBarsAreDrawnOutsideTheClientArea)
{
    CurrentHandler() = &PaintSolid;
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    HWND view = CreateWindowEx(0, kPlainClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 10, 10, 150, 100,
                               top, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = 200;
    info.nPage = 50;
    SetScrollInfo(view, SB_VERT, &info, TRUE);
    backend.RunUntilIdle();
    EXPECT_EQ(At(top, 10, 50), RGB(0, 0, 0)) << "the one-pixel border";
    EXPECT_EQ(At(top, 20, 50), RGB(255, 0, 0)) << "the client area";
    COLORREF bar = At(top, 10 + 150 - 1 - 8, 60);
    EXPECT_NE(bar, RGB(255, 0, 0)) << "the scroll bar is not client area";
    EXPECT_NE(bar, RGB(0, 0, 255));
    EXPECT_TRUE(headless::SaveWindowPng(top, Artefact("frames.png")));
}

TEST_F(Painting, BeginPaintClipsToTheExactUpdateRegion)
{
    CurrentHandler() = &PaintSolid;
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 100});
    HWND panel = Child(top, {0, 0, 200, 100}, 1);
    backend.RunUntilIdle();
    ASSERT_EQ(At(top, 100, 50), RGB(255, 0, 0));
    // Repaint in green, but only two separate corners were invalid.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM w, LPARAM l, LRESULT& r) {
        if (hwnd == panel)
            SetWindowLongPtr(panel, GWLP_ID, 2);
        return PaintSolid(hwnd, message, w, l, r);
    };
    RECT a{0, 0, 20, 20};
    RECT b{180, 80, 200, 100};
    InvalidateRect(panel, &a, FALSE);
    InvalidateRect(panel, &b, FALSE);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(panel, update, FALSE), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(update, 190, 90));
    EXPECT_FALSE(PtInRegion(update, 100, 50));
    DeleteObject(update);
    backend.RunUntilIdle();
    EXPECT_EQ(At(top, 5, 5), RGB(0, 160, 0));
    EXPECT_EQ(At(top, 190, 90), RGB(0, 160, 0));
    EXPECT_EQ(At(top, 100, 50), RGB(255, 0, 0)) << "between the pieces nothing was painted";

    // Regions invalidate and validate exactly too.
    HRGN two = CreateRectRgn(0, 0, 10, 10);
    HRGN second = CreateRectRgn(50, 50, 60, 60);
    CombineRgn(two, two, second, RGN_OR);
    InvalidateRgn(panel, two, FALSE);
    RECT box;
    ASSERT_TRUE(GetUpdateRect(panel, &box, FALSE));
    EXPECT_EQ(box.right, 60);
    ValidateRgn(panel, second);
    ASSERT_TRUE(GetUpdateRect(panel, &box, FALSE));
    EXPECT_EQ(box.right, 10);
    DeleteObject(two);
    DeleteObject(second);
}
