#pragma once
// The layer's own record of one window and of one window class. Internal to platform/window.
#include "platform/gdi/Region.h"
#include "platform/window/UpdateRegion.h"
#include "platform/window/WinUser.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gdi {
class Surface;
}

namespace window {

class ThreadState;

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windowExtra = 0;
};

struct ScrollBarState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool shown = false;
    int pressed = 0;        // a gdi::ScrollPart while the mouse holds part of the bar
    bool tracking = false;  // the thumb is being dragged: it shows trackPos
};

struct WindowRecord {
    ~WindowRecord();

    HWND hwnd = nullptr;
    std::shared_ptr<ThreadState> thread;
    std::shared_ptr<const WindowClass> windowClass;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    void* object = nullptr;  // the framework's object
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;  // control id of a child
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    std::string text;
    std::vector<BYTE> extra;  // the class's cbWndExtra bytes

    HWND parent = nullptr;         // children only
    HWND owner = nullptr;          // top-levels only
    std::vector<HWND> children;    // z-order, topmost first
    RECT rect{};                   // child: parent-client coordinates; top-level: screen
    RECT client{};                 // relative to rect's top-left corner
    RECT normalRect{};             // top-level rectangle before maximising

    bool destroying = false;
    int dispatchDepth = 0;
    bool zoomed = false;
    bool closeDisabled = false;  // the system menu's close item is greyed: no closing by the desktop
    bool iconic = false;
    bool redrawLocked = false;
    bool trackLeave = false;

    UpdateRegion update;           // client coordinates
    bool erasePending = false;
    bool framePending = false;
    bool internalPaint = false;
    ScrollBarState bars[2];

    // Top-levels: the surface everything in the window paints into, and what changed in it.
    std::shared_ptr<gdi::Surface> surface;
    RECT damage{};

    // The window region (SetWindowRgn), in window coordinates: the window owns the handle and
    // deletes it when it is replaced or the window dies; `shapeRegion` is its copy for hit tests
    // and clipping. Layered top-levels: the colour that is seen through (0x00BBGGRR).
    HRGN shape = nullptr;
    std::optional<gdi::Region> shapeRegion;
    std::optional<COLORREF> colorKey;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
};

using WindowPtr = std::shared_ptr<WindowRecord>;

} // namespace window
