// The GTK back end shows the program's own cursors (this test runs under xvfb-run): a window
// whose class cursor is a program cursor makes the X server show that picture, with its hot
// spot, once the pointer is over the window.
#include "platform/backend/GtkBackend.h"
#include "platform/base/Resources.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
// The X headers define plain macros (None, Bool, Status): they come last.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

namespace {

void Pump()
{
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE);
}

// A 16x16 cursor: an opaque red square in the top-left quarter, the rest clear.
void DrawCursor(HDC dc, int w, int h)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT quarter{0, 0, w / 2, h / 2};
    FillRect(dc, &quarter, red);
    DeleteObject(red);
}

} // namespace

TEST(BackendGtkCursor, ProgramCursorReachesTheDisplay)
{
    std::string error;
    auto backend = gtkbackend::GtkBackend::Start(error);
    ASSERT_TRUE(backend) << error << " (this test needs a display: it runs under xvfb-run)";
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(display, &eventBase, &errorBase));

    resources::RegisterCursor(7301, resources::Drawn({16, 16}, DrawCursor), {3, 5});
    HCURSOR cursor = LoadCursor(resources::ProgramModule(), reinterpret_cast<LPCSTR>(7301));
    ASSERT_NE(cursor, nullptr);
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "CursorTestWindow";
    wc.hCursor = cursor;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND hwnd = CreateWindowEx(0, "CursorTestWindow", "cursor", WS_POPUP | WS_VISIBLE, 50, 50, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    for (int i = 0; i < 20; ++i) {
        Pump();
        g_usleep(10000);
    }
    // Move the pointer over the window: the motion asks the window for its cursor.
    POINT inside{100, 80};
    ClientToScreen(hwnd, &inside);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, inside.x, inside.y);
    XSync(display, False);
    XFixesCursorImage* image = nullptr;
    for (int i = 0; i < 500; ++i) {  // up to five seconds on a busy machine
        Pump();
        g_usleep(10000);
        if (image)
            XFree(image);
        image = XFixesGetCursorImage(display);
        if (image && image->width == 32 && image->xhot == 6)
            break;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(GetCursor(), cursor);
    // Loaded at the system cursor size: 32x32, the hot spot scaled with it.
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(image->xhot, 6);
    EXPECT_EQ(image->yhot, 10);
    const auto pixel = [&](int x, int y) { return static_cast<unsigned long>(image->pixels[y * image->width + x]) & 0xFFFFFFFFul; };
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000ul);  // opaque red
    EXPECT_EQ(pixel(24, 24) >> 24, 0ul);   // clear
    XFree(image);
    DestroyWindow(hwnd);
    Pump();
}
