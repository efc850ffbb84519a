#pragma once
// The desktop back end on GTK 3: each top-level window lives in a GtkWindow whose drawing
// area shows the window's surface (put on the X display as X images straight from the surface's
// memory, or drawn through cairo where that cannot be done); GDK events become window messages; typed
// text goes through GTK's input-method context; the clipboard is the desktop's; files dropped
// from the desktop become WM_DROPFILES; the file dialogs and printing are GTK's (installed
// while the back end runs). The window layer's waits iterate GLib's main context.
#include "platform/gdi/Region.h"
#include "platform/window/WindowHost.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;
typedef struct _GtkWindow GtkWindow;

namespace gtkbackend {

class StatusNotifierTray;
class GtkFileDialogHost;
class GtkPrinterHost;

class GtkBackend : public window::Host {
public:
    // Null (with the reason in error) when GTK cannot reach a display.
    static std::unique_ptr<GtkBackend> Start(std::string& error);
    ~GtkBackend() override;
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    void TopLevelCreated(HWND top) override;
    void TopLevelDestroyed(HWND top) override;
    void TopLevelShown(HWND top, bool visible) override;
    void TopLevelMoved(HWND top, const RECT& screenRect) override;
    void TopLevelTitleChanged(HWND top, const std::string& title) override;
    void TopLevelMaximize(HWND top, bool maximize) override;
    void TopLevelMinimize(HWND top) override;
    void TopLevelActivate(HWND top) override;
    void TopLevelBeginMove(HWND top, POINT screenPoint) override;
    void TopLevelKeepAbove(HWND top, bool above) override;
    void TopLevelCloseBox(HWND top, bool enabled) override;
    void TopLevelOpacity(HWND top, BYTE alpha) override;
    bool TopLevelColorKey(HWND top, bool enabled, COLORREF key) override;
    void TopLevelShape(HWND top, const gdi::Region* shape) override;
    void Present(HWND top, const RECT& part) override;
    void PresentNow(HWND top, const RECT& part) override;
    void CursorChanged(HCURSOR cursor) override;
    void CaretMoved(HWND top, const RECT& caretInTop) override;
    RECT WorkArea() override;
    SIZE ScreenSize() override;
    std::optional<window::ClipboardContent> ClipboardRead() override;
    void ClipboardWrite(const window::ClipboardContent& content) override;
    void Wait(int timeoutMs) override;
    void Poll() override;
    void Wake() override;

    // The GTK window that shows `hwnd`'s top-level window (null when there is none).
    GtkWindow* GtkWindowOf(HWND hwnd);
    // The printer host, for tests and for PDF output without a dialog.
    GtkPrinterHost& Printer() { return *m_printer; }

    // Dropped files: whether the window under a point of a top-level surface (or its nearest
    // ancestor) takes files, and the drop of a text/uri-list there. The drop posts
    // WM_DROPFILES with the file: URIs' paths and the point in the receiver's client
    // coordinates; false when nobody takes it or nothing in the list is a local file.
    bool AcceptsDropAt(HWND top, POINT surfacePoint);
    bool DropUriList(HWND top, POINT surfacePoint, const std::string& uriList);

    // Event handlers (called from GTK's signal callbacks).
    struct Frame {
        HWND hwnd = nullptr;
        GtkWidget* window = nullptr;
        GtkWidget* area = nullptr;
        // What the desktop window is cut to: the window region and the colour keyed out, and
        // the region last handed to GTK (none while the window is unshaped).
        std::optional<gdi::Region> shape;
        std::optional<COLORREF> key;
        std::optional<gdi::Region> applied;
        // Asked by the idle signal for a paint cycle that has not ended yet.
        bool awaitingPaint = false;
        void* paintClock = nullptr;  // the frame clock whose "after-paint" is connected
        // The size last asked of GTK for the window (its default size, then each resize).
        int askedWidth = 1;
        int askedHeight = 1;
        // Shown, and not yet painted whole by its windows: GTK's first drawing of it waits for
        // that painting, so that its first picture is complete.
        bool showPainting = false;
        // When the program last drew into the window itself (GLib's monotonic clock, in
        // microseconds), outside GTK's frames.
        std::int64_t drawnAt = 0;
    };
    // GTK's frame time: the least time between two drawings of a window made outside its frames.
    static constexpr std::int64_t kFrameMicroseconds = 16667;
    void OnKey(Frame& frame, void* event, bool press);
    static void HoldFixedSize(Frame& frame);
    // A left-button press or release the program received (time in the desktop's clock).
    void OnLeftButton(bool down, std::uint32_t time, double rootX, double rootY);
    void OnCommit(const char* utf8);
    // After `raised` came on top (or was moved, which a restacking also reports): the windows
    // kept above the others go back over it.
    void RaiseKeptAbove(HWND raised);
    void OnFocusIn(Frame& frame);
    void OnFocusOut(Frame& frame);
    // True while one of the program's top-level windows has the desktop's focus.
    bool AnyFrameActive() const;
    // The program lost the focus to another one.
    void OnApplicationDeactivated();
    // The idle signal: a program that drives this one (a test typing with xdotool) sets the
    // property _BRELLIX_PING on one of our top-level windows to a value of its choice; once every
    // event sent before it is handled, no message waits and every shown window has painted what
    // it was asked to, the same value is set as _BRELLIX_IDLE on that window.
    void OnIdlePing(Frame& frame, const std::string& value);
    void OnPaintEnded(HWND top);
    bool ownsClipboard = false;

private:
    GtkBackend();
    Frame* FrameOf(HWND top);
    // Cuts the desktop window to the window region less the pixels of the key colour (the
    // surface's current pixels), for the eye and for the pointer alike.
    void ApplyShape(Frame& frame);
    // Draws `part` of the window's surface into the desktop window now, outside GTK's frames;
    // false, having drawn nothing, for a keyed window or one not on the screen.
    bool DrawPart(Frame& frame, HWND top, const RECT& part);
    // Before GTK draws: the windows shown since the last turn of the event loop are painted
    // whole (the top-level window and every child) and presented, so that GTK's first drawing
    // of each shows it complete, rather than the top-level window alone followed by a second
    // drawing of everything once the children's paint messages have come through.
    void PaintShownWindows();
    // Called where the program is about to wait with no message left: moves an idle ping on
    // (asks the shown windows for a paint cycle, then answers it once they have painted).
    // `timerDue` is true when a timer's message is due at once.
    void SettleIdlePing(bool timerDue);

    // An idle ping not answered yet: the window it was set on and its value. `settling` once the
    // shown windows were asked for a paint cycle; `workSince` when anything ran after that.
    struct IdlePing {
        HWND window = nullptr;
        std::string value;
        bool settling = false;
        bool workSince = false;
    };
    std::optional<IdlePing> m_idlePing;

    std::map<HWND, std::unique_ptr<Frame>> m_frames;
    GtkIMContext* m_im = nullptr;
    bool m_filtering = false;
    std::string m_commit;
    HCURSOR m_cursor = nullptr;
    // The last left-button press, while it lasts: a window move starts only from it.
    struct Press {
        bool held = false;
        std::uint32_t time = 0;
        int rootX = 0, rootY = 0;
    };
    Press m_leftPress;
    // The desktop's work area as last asked of the X server (a round trip each time): kept until
    // the next turn of the event loop, in which the desktop may have changed it.
    std::optional<RECT> m_workArea;
    std::optional<std::string> m_lastWritten;  // UTF-8 text this program last put on the desktop
    bool m_watchingOwner = false;  // the clipboard's owner changes are followed
    std::unique_ptr<StatusNotifierTray> m_tray;  // the tray icons, as application indicators
    std::unique_ptr<GtkFileDialogHost> m_fileDialogs;
    std::unique_ptr<GtkPrinterHost> m_printer;
};

} // namespace gtkbackend
