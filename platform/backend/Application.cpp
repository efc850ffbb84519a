#include "platform/backend/Application.h"

#include "platform/backend/DesktopTheme.h"
#include "platform/backend/GtkBackend.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/SessionBus.h"
#include "platform/base/OwnEnvironment.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace backend {
namespace {

const char* kFrameClass = "BrellixFrame";

// The empty main window: it echoes what it is given (the typed characters and a mark where
// the mouse was pressed) so a person or a test can see that input arrives, and ends the
// program when it is destroyed.
struct EmptyFrame {
    std::string typed;
    POINT mark{-1, -1};
    bool logInput = false;
};

EmptyFrame g_frame;

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR:
        if (wParam >= 0x20 && wParam < 0x7F) {
            g_frame.typed += static_cast<char>(wParam);
            if (g_frame.logInput)
                std::printf("brellix: key '%c'\n", static_cast<char>(wParam));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_LBUTTONDOWN:
        g_frame.mark = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (g_frame.logInput)
            std::printf("brellix: click %ld,%ld\n", static_cast<long>(g_frame.mark.x), static_cast<long>(g_frame.mark.y));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc && g_frame.mark.x >= 0) {
            RECT mark{g_frame.mark.x - 8, g_frame.mark.y - 8, g_frame.mark.x + 8, g_frame.mark.y + 8};
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(dc, &mark, blue);
            DeleteObject(blue);
        }
        if (dc && !g_frame.typed.empty()) {
            SetBkMode(dc, TRANSPARENT);
            TextOut(dc, 10, 10, g_frame.typed.c_str(), static_cast<int>(g_frame.typed.size()));
        }
        EndPaint(hwnd, &ps);
        std::fflush(stdout);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

HWND CreateFrame(const char* title)
{
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &FrameProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kFrameClass;
    if (!GetClassInfo(nullptr, kFrameClass, nullptr))
        RegisterClass(&wc);
    return CreateWindowEx(0, kFrameClass, title, WS_OVERLAPPEDWINDOW, 100, 100, 800, 600, nullptr, nullptr, nullptr,
                          nullptr);
}

int RunHeadless(const char* title)
{
    headless::HeadlessBackend headless;
    HWND frame = CreateFrame(title);
    if (!frame)
        return 1;
    ShowWindow(frame, SW_SHOW);
    headless.RunUntilIdle();
    const char* shot = std::getenv("BRELLIX_SCREENSHOT");
    if (shot && *shot && !headless::SaveWindowPng(frame, shot)) {
        std::fprintf(stderr, "brellix: could not write the screenshot %s\n", shot);
        DestroyWindow(frame);
        return 1;
    }
    DestroyWindow(frame);
    headless.RunUntilIdle();
    return 0;
}

bool WantsHeadless()
{
    const char* choice = std::getenv("BRELLIX_BACKEND");
    return choice && std::strcmp(choice, "headless") == 0;
}

struct DisconnectDisplay {
    void operator()(xcb_connection_t* display) const { xcb_disconnect(display); }
};

// The connection the accessibility check made, held until GTK has opened its own: an X server
// that resets when its last client leaves (a virtual display started for the program alone does)
// would otherwise start over between the two, and GTK would wait for it.
std::unique_ptr<xcb_connection_t, DisconnectDisplay> g_checkConnection;

// The accessibility bus named on the display itself (the root window's AT_SPI_BUS), which
// assistive technology finds without the session bus.
bool AccessibilityBusOnDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, DisconnectDisplay> connection(xcb_connect(name, &screenNumber));
    xcb_connection_t* display = connection.get();
    if (xcb_connection_has_error(display))
        return false;
    bool named = false;
    static constexpr char kProperty[] = "AT_SPI_BUS";
    // Only an atom that exists: none means nobody ever set the property.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(display, xcb_intern_atom(display, 1, sizeof kProperty - 1, kProperty), nullptr);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.rem > 0 ? screens.data : nullptr;
    if (atom && atom->atom != XCB_ATOM_NONE && screen) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            display, xcb_get_property(display, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
        named = property && xcb_get_property_value_length(property) > 0;
        std::free(property);
    }
    std::free(atom);
    g_checkConnection = std::move(connection);
    return named;
}

// GTK's accessibility bridge asks the session bus for the accessibility bus. When no session
// bus can be found (no address, no bus socket, no helper to look for one) and the accessibility
// bus is named nowhere else, that question can only fail, after forking the whole process to run
// the missing helper: the bridge is left off then.
bool AccessibilityBusUnreachable(bool sessionBusReachable)
{
    if (sessionBusReachable)
        return false;
    const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
    if (address && *address)
        return false;
    return !AccessibilityBusOnDisplay();
}

} // namespace

void PrepareProcess()
{
    if (WantsHeadless())
        return;
    ownenv::SetUnlessSet("GDK_GL", "disable");
    gtkbackend::DesktopTheme::StartPlain();
    const bool sessionBusReachable = gtkbackend::SessionBus::Find().Reachable();
    if (AccessibilityBusUnreachable(sessionBusReachable))
        ownenv::SetUnlessSet("NO_AT_BRIDGE", "1");
    // GTK's file chooser keeps its settings (its size, the sorting, ...) through GSettings,
    // whose desktop store is written by a service on the session bus. Without a bus to be found
    // each write could only fail after looking for one (forking the whole process to run the
    // missing helper): the settings are kept in memory for this run instead.
    if (!sessionBusReachable)
        ownenv::SetUnlessSet("GSETTINGS_BACKEND", "memory");
}

std::unique_ptr<window::Host> StartBackend(std::string& error)
{
    if (WantsHeadless())
        return std::make_unique<headless::HeadlessBackend>();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        error = "no display is available (set DISPLAY, or BRELLIX_BACKEND=headless for the headless back end)";
        return nullptr;
    }
    std::unique_ptr<gtkbackend::GtkBackend> gtk = gtkbackend::GtkBackend::Start(error);
    g_checkConnection.reset();
    return gtk;
}

int RunApplicationWindow(const char* title)
{
    g_frame = EmptyFrame{};
    const char* log = std::getenv("BRELLIX_LOG_INPUT");
    g_frame.logInput = log && *log && std::strcmp(log, "0") != 0;
    if (WantsHeadless())
        return RunHeadless(title);
    std::string error;
    std::unique_ptr<window::Host> host = StartBackend(error);
    if (!host) {
        std::fprintf(stderr, "brellix: %s\n", error.c_str());
        return 1;
    }
    HWND frame = CreateFrame(title);
    if (!frame) {
        std::fprintf(stderr, "brellix: the main window could not be created\n");
        return 1;
    }
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    return window::RunMessageLoop();
}

} // namespace backend
