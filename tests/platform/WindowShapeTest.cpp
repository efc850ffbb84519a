// Shaped windows: window regions clip painting and hit tests (a point in a hole reaches the
// window below), the window owns its region, and layered windows key a colour out for the eye
// and for the pointer. The headless screen shows the shapes.
#include "WindowTestSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WindowShape.h"

#include <cstdlib>
#include <map>
#include <string>

using namespace windowtest;

namespace {

constexpr COLORREF kRed = RGB(200, 30, 30);
constexpr COLORREF kBlue = RGB(20, 40, 210);
constexpr COLORREF kGreen = RGB(30, 170, 60);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

std::string OutPath(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    return std::string(out ? out : "/tmp") + "/" + name;
}

COLORREF SurfacePixel(HWND top, int x, int y)
{
    const gdi::Surface* surface = window::TopLevelSurface(top);
    const std::uint32_t p = surface->Pixel(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Every window paints its whole client area in the colour the test gives it; a window may
// also have a magenta square (the key colour of the layered tests) at client (40,40)-(80,80).
class WindowShape : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        CurrentHandler() = [this](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT& result) {
            if (message == WM_ERASEBKGND) {
                result = 1;
                return true;
            }
            if (message != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH fill = CreateSolidBrush(colours[hwnd]);
            FillRect(dc, &client, fill);
            DeleteObject(fill);
            if (squares[hwnd]) {
                HBRUSH key = CreateSolidBrush(kMagenta);
                RECT square{40, 40, 80, 80};
                FillRect(dc, &square, key);
                DeleteObject(key);
            }
            EndPaint(hwnd, &ps);
            return true;
        };
    }

    HWND Popup(RECT r, COLORREF colour, DWORD exStyle = 0)
    {
        HWND hwnd = CreateWindowEx(exStyle, kPlainClass, "", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        m_created.push_back(hwnd);
        colours[hwnd] = colour;
        return hwnd;
    }

    // Which window a click the desktop gives `through` at a screen point reaches (by its
    // WM_LBUTTONDOWN). The clicked window comes to the top; `through` is raised again after.
    HWND ClickReaches(HWND through, POINT screen)
    {
        POINT client = screen;
        ScreenToClient(through, &client);
        Log().clear();
        backend.Click(through, client);
        backend.RunUntilIdle();
        std::vector<Entry> downs = Only({WM_LBUTTONDOWN});
        activeAfterClick = GetActiveWindow();
        SetWindowPos(through, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        backend.RunUntilIdle();
        return downs.empty() ? nullptr : downs.front().hwnd;
    }

    HWND activeAfterClick = nullptr;

    std::map<HWND, COLORREF> colours;
    std::map<HWND, bool> squares;
};

} // namespace

TEST_F(WindowShape, RegionClipsPaintingAndPointsOutsideReachTheWindowBelow)
{
    HWND below = Popup({100, 100, 300, 300}, kGreen);
    HWND shaped = Popup({100, 100, 300, 300}, kRed);
    backend.RunUntilIdle();
    ASSERT_EQ(WindowFromPoint(POINT{200, 200}), shaped);

    // A frame 20 px in from the edges with a 40 px hole in the middle (window coordinates).
    HRGN ring = CreateRectRgn(20, 20, 180, 180);
    HRGN hole = CreateRectRgn(80, 80, 120, 120);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    DeleteObject(hole);
    ASSERT_EQ(SetWindowRgn(shaped, ring, TRUE), 1);
    colours[shaped] = kBlue;
    backend.RunUntilIdle();

    struct Spot {
        const char* where;
        POINT screen;
        HWND window;     // what the point hits
        COLORREF shown;  // what the screen shows there
        COLORREF drawn;  // what the shaped window's own surface holds there
    };
    const Spot spots[] = {
        {"inside the region", {130, 130}, shaped, kBlue, kBlue},
        {"in the hole", {200, 200}, below, kGreen, kRed},       // repainted only inside: the hole kept red
        {"outside the region", {105, 105}, below, kGreen, kRed},
        {"outside both windows", {50, 50}, nullptr, headless::HeadlessBackend::kDesktopColour, 0},
    };
    for (const Spot& s : spots) {
        EXPECT_EQ(WindowFromPoint(s.screen), s.window) << s.where;
        EXPECT_EQ(backend.ScreenPixel(s.screen), s.shown) << s.where;
        if (!s.window)
            continue;
        EXPECT_EQ(SurfacePixel(shaped, s.screen.x - 100, s.screen.y - 100), s.drawn) << s.where;
        EXPECT_EQ(ClickReaches(shaped, s.screen), s.window) << s.where;
        EXPECT_EQ(activeAfterClick, s.window) << s.where << ": the clicked window is activated";
    }
    ASSERT_TRUE(backend.SaveScreenPng(OutPath("window-shape-ring.png"), nullptr));
    ASSERT_TRUE(headless::SaveWindowPng(shaped, OutPath("window-shape-ring-window.png")));

    // The window hands out copies; the handle it was given is its own.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(shaped, copy), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(copy, ring));
    EXPECT_EQ(GetWindowRgn(below, copy), ERROR) << "no region";

    // A handle that is no region changes nothing.
    HBRUSH brush = CreateSolidBrush(kRed);
    EXPECT_EQ(SetWindowRgn(shaped, reinterpret_cast<HRGN>(brush), TRUE), 0);
    DeleteObject(brush);
    EXPECT_EQ(GetObjectType(ring), static_cast<DWORD>(OBJ_REGION));

    // Replacing the region deletes the old one; the window is now only the old hole.
    HRGN middle = CreateRectRgn(80, 80, 120, 120);
    ASSERT_EQ(SetWindowRgn(shaped, middle, FALSE), 1);
    EXPECT_EQ(GetObjectType(ring), 0u) << "the replaced region was deleted";
    EXPECT_EQ(WindowFromPoint(POINT{200, 200}), shaped);
    EXPECT_EQ(WindowFromPoint(POINT{130, 130}), below);
    EXPECT_EQ(ClickReaches(shaped, POINT{200, 200}), shaped);
    EXPECT_EQ(ClickReaches(shaped, POINT{130, 130}), below);
    EXPECT_EQ(backend.ScreenPixel(POINT{200, 200}), kRed) << "no redraw: the old pixels show through the new shape";

    // No region: the whole rectangle again, and the region is gone.
    ASSERT_EQ(SetWindowRgn(shaped, nullptr, TRUE), 1);
    EXPECT_EQ(GetObjectType(middle), 0u);
    EXPECT_EQ(WindowFromPoint(POINT{105, 105}), shaped);
    EXPECT_EQ(GetWindowRgn(shaped, copy), ERROR);
    DeleteObject(copy);

    // A window that dies deletes its region.
    HRGN last = CreateEllipticRgn(0, 0, 200, 200);
    ASSERT_EQ(SetWindowRgn(shaped, last, FALSE), 1);
    DestroyWindow(shaped);
    EXPECT_EQ(GetObjectType(last), 0u);
    HRGN spare = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(SetWindowRgn(shaped, spare, FALSE), 0) << "a dead window takes no region";
    EXPECT_EQ(GetObjectType(spare), static_cast<DWORD>(OBJ_REGION)) << "and leaves it to the caller";
    DeleteObject(spare);
}

TEST_F(WindowShape, ChildRegionClipsTheChildAndLetsTheParentTakeTheRest)
{
    HWND top = Popup({0, 0, 200, 200}, kGreen);
    HWND child = Child(top, {50, 50, 150, 150});
    colours[child] = kBlue;
    // The child's region is its left half, given before the first paint.
    ASSERT_EQ(SetWindowRgn(child, CreateRectRgn(0, 0, 50, 100), FALSE), 1);
    backend.RunUntilIdle();

    EXPECT_EQ(SurfacePixel(top, 60, 100), kBlue);
    EXPECT_EQ(SurfacePixel(top, 140, 100), kGreen) << "the child paints only inside its region";
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{60, 100}), child);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{140, 100}), top);
    EXPECT_EQ(ClickReaches(top, POINT{60, 100}), child);
    EXPECT_EQ(ClickReaches(top, POINT{140, 100}), top);
    ASSERT_TRUE(headless::SaveWindowPng(top, OutPath("window-shape-child.png")));

    // A parent's region clips its children too.
    ASSERT_EQ(SetWindowRgn(top, CreateRectRgn(0, 0, 80, 200), TRUE), 1);
    colours[child] = kRed;
    InvalidateRect(child, nullptr, TRUE);
    backend.RunUntilIdle();
    EXPECT_EQ(SurfacePixel(top, 60, 100), kRed);
    EXPECT_EQ(SurfacePixel(top, 90, 100), kBlue) << "beyond the parent's region the child's old pixels stay";
    EXPECT_EQ(WindowFromPoint(POINT{90, 100}), nullptr);
}

TEST_F(WindowShape, KeyColourIsSeenThroughAndClickedThrough)
{
    HWND below = Popup({100, 100, 300, 300}, kGreen);
    HWND layered = Popup({100, 100, 300, 300}, kBlue, WS_EX_LAYERED);
    squares[layered] = true;
    backend.RunUntilIdle();
    const POINT onKey{100 + 60, 100 + 60};
    const POINT offKey{100 + 20, 100 + 20};
    EXPECT_EQ(WindowFromPoint(onKey), layered) << "before keying the magenta square is part of the window";

    ASSERT_TRUE(SetLayeredWindowAttributes(layered, kMagenta, 0, LWA_COLORKEY));
    struct Spot {
        const char* where;
        POINT screen;
        HWND window;
        COLORREF shown;
    };
    const Spot keyed[] = {
        {"on the key colour", onKey, below, kGreen},
        {"off the key colour", offKey, layered, kBlue},
    };
    for (const Spot& s : keyed) {
        EXPECT_EQ(WindowFromPoint(s.screen), s.window) << s.where;
        EXPECT_EQ(ClickReaches(layered, s.screen), s.window) << s.where;
        EXPECT_EQ(backend.ScreenPixel(s.screen), s.shown) << s.where;
    }
    ASSERT_TRUE(backend.SaveScreenPng(OutPath("window-colour-key.png"), nullptr));

    // Key and opacity together: the rest of the window is blended, the key still a hole.
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, kMagenta, 128, LWA_COLORKEY | LWA_ALPHA));
    EXPECT_EQ(backend.ScreenPixel(onKey), kGreen);
    const COLORREF blended = backend.ScreenPixel(offKey);
    EXPECT_NEAR(GetBValue(blended), (210 + 60) / 2, 2);
    EXPECT_NEAR(GetGValue(blended), (40 + 170) / 2, 2);

    // What the window paints later in the key colour is a hole too.
    squares[layered] = false;
    InvalidateRect(layered, nullptr, TRUE);
    backend.RunUntilIdle();
    EXPECT_EQ(WindowFromPoint(onKey), layered);
    colours[layered] = kMagenta;
    InvalidateRect(layered, nullptr, TRUE);
    backend.RunUntilIdle();
    EXPECT_EQ(WindowFromPoint(offKey), below);

    // Opacity alone turns the key off.
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 255, LWA_ALPHA));
    EXPECT_EQ(WindowFromPoint(onKey), layered);
    EXPECT_EQ(backend.ScreenPixel(onKey), kMagenta);
    EXPECT_FALSE(SetLayeredWindowAttributes(below, kMagenta, 0, LWA_COLORKEY)) << "not a layered window";
}
