#pragma once
// Helpers shared by the source files of platform/window. Internal.
#include "platform/window/ThreadState.h"
#include "platform/window/WindowHost.h"
#include "platform/window/WindowRecord.h"

namespace window {
std::shared_ptr<WindowClass> FindClass(LPCSTR name);
}

namespace window::detail {

WindowPtr Find(HWND hwnd);
// The window, if it lives and belongs to the calling thread.
WindowPtr FindHere(HWND hwnd);
ThreadState& Here();
bool IsHostThread(DWORD threadId);

// Calls the window procedure, counting the dispatch depth.
LRESULT Call(const WindowPtr& window, UINT message, WPARAM wParam, LPARAM lParam);

// Tree helpers.
HWND TopLevelOf(HWND hwnd);
bool IsAncestorOrSelf(HWND ancestor, HWND hwnd);
bool IsVisibleChain(const WindowRecord& window);
// Where the window's rectangle and client area start in its top-level's surface.
POINT WindowOriginInTop(const WindowRecord& window);
POINT ClientOriginInTop(const WindowRecord& window);
// The client area that can be seen, in surface coordinates (clipped by every ancestor).
RECT VisibleClientInTop(const WindowRecord& window);
RECT VisibleWindowInTop(const WindowRecord& window);
// Recomputes the client rectangle through WM_NCCALCSIZE.
void RecalcClient(const WindowPtr& window, bool calcValidRects);
// Non-client insets the default frame takes (borders, edges, scroll bars).
RECT DefaultClientFor(const WindowRecord& window, const RECT& windowRect);

// Window regions and colour keys (WindowShape.cpp). Whether a point of the window (window
// coordinates) lies outside its region or on a keyed-out pixel; the part of the top-level
// surface the window may draw on by the regions of it and its ancestors (nullopt: no region
// narrows it); and the end of the region when the window dies.
bool OutsideShape(const WindowRecord& window, POINT inWindow);
std::optional<gdi::Region> ShapeInTop(const WindowRecord& window);
void DropShape(WindowRecord& window);

// The deepest visible, enabled window of a top-level under a screen point.
HWND WindowAtInTop(HWND top, POINT screen);
// Records input in this thread's key state when its message is taken from the queue.
void NoteRetrieved(const MSG& msg);
// Waits for posted messages, desktop input or the next timer.
void WaitForWork();

// Painting.
void InvalidateClient(const WindowPtr& window, const RECT* rect, bool erase, bool withChildren);
void InvalidateFrame(const WindowPtr& window);
void InvalidateParentArea(const WindowRecord& window);  // where a child shows in its parent
void ResizeSurface(const WindowPtr& top);
void AddDamage(HWND top, const RECT& surfaceRect);
// The next window of this thread that needs WM_PAINT, parents before children.
HWND FindPaintTarget(HWND filter);
// True (and the frame marked painted) when only the window's frame needs painting.
bool PaintsFrameOnly(HWND hwnd);
void CreateSurface(const WindowPtr& top);
void DefaultNcPaint(const WindowPtr& window);
LRESULT DefaultEraseBackground(const WindowPtr& window, HDC dc);

// Focus and activation. ActivatedByDesktop: the desktop activated the window by itself.
void ForgetWindow(HWND hwnd);  // focus, capture, activation and caret leave a dying window
LRESULT DefaultMouseActivate(HWND hwnd, WPARAM wParam, LPARAM lParam);
void ActivatedByDesktop(HWND top);
void ActivateTopLevel(HWND top, WORD how);

// Caret.
void CaretHideForPaint(HWND hwnd);
void CaretRestoreAfterPaint(HWND hwnd);
void CaretBlink();

// Scroll bars.
LRESULT ScrollBarHitTest(const WindowRecord& window, POINT screen);
void ScrollBarTrack(const WindowPtr& window, int bar, POINT screen);
void DrawScrollBars(const WindowPtr& window);

// Cursors.
HCURSOR ArrowCursor();

// A bit of a key message's lParam that the desktop leaves unused: set when the back end
// sends the key's character itself, so TranslateMessage makes none.
constexpr LPARAM kCharacterSuppliedBit = LPARAM{1} << 25;
// Another unused bit, set on the keys and characters the back end gives: such a message goes
// to the window that has the focus when it is taken from the queue, not when it was queued, so
// keys typed ahead follow a focus change that an earlier key makes (the first character that
// opens an editor, a key that opens a dialog). Taken off before the message is handled.
constexpr LPARAM kFollowsFocusBit = LPARAM{1} << 26;

// Key state shared by the whole process (GetAsyncKeyState).
BYTE& AsyncKey(UINT vk);
WPARAM MouseKeyFlags();

} // namespace window::detail
