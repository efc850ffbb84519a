#pragma once
// What the window layer asks of the back end that shows its windows. Every top-level window
// owns a 32-bit surface that it and its children paint into; the back end presents whole
// top-level surfaces, forwards the desktop's input through WindowInput.h, and runs the
// waiting part of the message loop. Calls arrive on the thread that installed the host,
// except Wake, which any thread may call.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace gdi {
class Region;
class Surface;
}

namespace window {

// What the desktop clipboard holds, in the forms the layer uses.
struct ClipboardContent {
    std::optional<std::string> text;       // code page 936, no terminating zero
    std::optional<std::vector<BYTE>> dib;  // a packed DIB: BITMAPINFOHEADER, colours, bits
};

class Host {
public:
    virtual ~Host() = default;

    // Top-level windows. Titles are code page 936.
    virtual void TopLevelCreated(HWND top) {}
    virtual void TopLevelDestroyed(HWND top) {}
    virtual void TopLevelShown(HWND top, bool visible) {}
    virtual void TopLevelMoved(HWND top, const RECT& screenRect) {}
    virtual void TopLevelTitleChanged(HWND top, const std::string& title) {}
    virtual void TopLevelMaximize(HWND top, bool maximize) {}
    virtual void TopLevelMinimize(HWND top) {}
    virtual void TopLevelActivate(HWND top) {}
    // The desktop takes over the left-button press that is down now and moves the window with
    // the pointer until the button is released.
    virtual void TopLevelBeginMove(HWND top, POINT screenPoint) {}
    virtual void TopLevelKeepAbove(HWND top, bool above) {}
    // Whether the desktop offers to close the window (its title bar's close box).
    virtual void TopLevelCloseBox(HWND top, bool enabled) {}
    // 0 (clear) to 255 (opaque); a desktop that cannot blend leaves the window opaque.
    virtual void TopLevelOpacity(HWND top, BYTE alpha) {}
    // Pixels of the key colour are seen through (or not, when `enabled` is false). A desktop
    // that cannot do it answers false, and SetLayeredWindowAttributes then fails.
    virtual bool TopLevelColorKey(HWND top, bool enabled, COLORREF key) { return false; }
    // The window region (surface coordinates): the window is seen and takes the pointer only
    // inside it; null gives the whole rectangle back.
    virtual void TopLevelShape(HWND top, const gdi::Region* shape) {}
    // Part of the surface (surface coordinates) has new pixels.
    virtual void Present(HWND top, const RECT& part) {}
    // The same, with the pixels on the screen before it returns: the caller is about to be busy
    // and the message loop, which shows what Present handed over, would come too late.
    virtual void PresentNow(HWND top, const RECT& part) { Present(top, part); }

    // Pointer and text input.
    virtual void CursorChanged(HCURSOR cursor) {}
    virtual void CaretMoved(HWND top, const RECT& caretInTop) {}
    virtual bool CaretBlinks() { return true; }

    // The desktop's work area (screen coordinates) and screen size.
    virtual RECT WorkArea() { return {0, 0, 1280, 800}; }
    virtual SIZE ScreenSize() { return {1280, 800}; }

    // Clipboard. Open may fail (the desktop is busy); Read answers what another program put
    // there, or nullopt when the clipboard is ours or unreadable.
    virtual bool ClipboardOpen() { return true; }
    virtual std::optional<ClipboardContent> ClipboardRead() { return std::nullopt; }
    virtual void ClipboardWrite(const ClipboardContent& content) {}

    // Waiting: block until Wake or desktop input, at most timeoutMs (-1: no limit).
    virtual void Wait(int timeoutMs) = 0;
    // Handles desktop input that is ready, without blocking (PeekMessage calls it).
    virtual void Poll() {}
    virtual void Wake() = 0;
};

// The host is installed once by the back end, on the user-interface thread.
void InstallHost(Host* host);
Host* CurrentHost();

// The surface of a top-level window (null for a child or a dead handle).
gdi::Surface* TopLevelSurface(HWND top);

// Presents every top-level surface that changed since the last call.
void PresentChanges();

} // namespace window
