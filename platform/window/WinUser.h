#pragma once
// The window API: classes, windows, the message queue, focus, input, painting, caret,
// cursors, window scroll bars and the clipboard. Functions keep the names, arguments and
// results the program's code expects; text is code page 936 bytes.
//
// Sections: records · classes · create/destroy · tree and z-order · geometry · show/enable ·
// text and window longs · messages · timers · focus/activation/capture · keyboard and mouse ·
// painting · caret · cursors · scroll bars · clipboard · hooks for the framework.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"
#include "platform/window/Help.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowMessages.h"
#include "platform/window/WindowStyles.h"

#include <functional>

using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// ---- records ---------------------------------------------------------------------------------

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

struct WNDCLASSEX {
    UINT cbSize = sizeof(WNDCLASSEX);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

struct STYLESTRUCT {
    DWORD styleOld = 0;
    DWORD styleNew = 0;
};

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;

// Header of every WM_NOTIFY record; the fields are pointer-sized where a handle or id travels.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
using LPNMHDR = NMHDR*;

inline WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))); }
inline LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
inline LRESULT MAKELRESULT(WORD lo, WORD hi) { return static_cast<LRESULT>(MAKELONG(lo, hi)); }
inline int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))); }
inline int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))); }
inline short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<short>(HIWORD(wp)); }
inline WORD GET_KEYSTATE_WPARAM(WPARAM wp) { return LOWORD(wp); }
inline LPARAM PointToLParam(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// ---- classes ---------------------------------------------------------------------------------
// Class names compare without regard to ASCII case. Registering a name twice fails (0).

ATOM RegisterClass(const WNDCLASS* windowClass);
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass);
int GetClassName(HWND hwnd, LPSTR buffer, int bufferSize);
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---- create / destroy ------------------------------------------------------------------------
// A child's menu argument is its control id (any int, duplicates allowed).

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// ---- tree and z-order ------------------------------------------------------------------------

HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a pop-up
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);

// ---- geometry --------------------------------------------------------------------------------
// A child's window rectangle is kept relative to its parent's client area, a top-level's in
// screen coordinates; the frame and caption of a top-level belong to the desktop, so its
// window rectangle is what the back end shows.

BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Several moves made at once: EndDeferWindowPos applies them in order. A bad window in the
// list fails the whole list (NULL from DeferWindowPos, as on the desktop).
struct HDWP__;
using HDWP = HDWP__*;
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP list, HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL EndDeferWindowPos(HDWP list);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
// A WS_EX_LAYERED top-level window seen through: LWA_ALPHA sets its opacity, LWA_COLORKEY
// keys one colour out (see WindowShape.h, which also has the window regions).
constexpr DWORD LWA_COLORKEY = 0x1;
constexpr DWORD LWA_ALPHA = 0x2;
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);

// ---- show / enable ---------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int command);  // returns whether it was visible before
BOOL IsWindowVisible(HWND hwnd);          // visible with every ancestor
BOOL IsZoomed(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);

// ---- text and window longs -------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize);
int GetWindowTextLength(HWND hwnd);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
inline LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// ---- messages --------------------------------------------------------------------------------
// SendMessage calls the window procedure at once (nesting freely) and only on the window's
// own thread: from another thread it returns 0. PostMessage may be called from any thread;
// to a dead window it returns FALSE. WM_PAINT and WM_TIMER are made only when nothing is
// queued, and mouse moves to the same window are merged.

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);  // -1 on error, 0 on WM_QUIT
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
UINT RegisterWindowMessage(LPCSTR name);
LONG GetMessageTime();
DWORD GetMessagePos();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// ---- timers ----------------------------------------------------------------------------------
// Keyed by (window, id); setting one again replaces it; WM_TIMER never piles up.

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- focus, activation, capture --------------------------------------------------------------

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetLastActivePopup(HWND hwnd);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- keyboard and mouse ----------------------------------------------------------------------
// GetKeyState answers as of the input message last taken from the queue; GetAsyncKeyState
// answers as of now. Both set 0x8000 for "held" and bit 0 for "toggled".

SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);

// ---- painting --------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
BOOL UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);  // fills region (client coordinates)
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN region);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// DCX_WINDOW gives the window DC, else the client's. A client DC leaves out the children with
// DCX_CLIPCHILDREN and the siblings above with DCX_CLIPSIBLINGS, or follows the window's style
// with DCX_USESTYLE (as GetDC does). DCX_INTERSECTRGN / DCX_EXCLUDERGN apply `clip` (in the DC's
// coordinates). The cache and lock flags change nothing here.
constexpr DWORD DCX_WINDOW = 0x1;
constexpr DWORD DCX_CACHE = 0x2;
constexpr DWORD DCX_CLIPCHILDREN = 0x8;
constexpr DWORD DCX_CLIPSIBLINGS = 0x10;
constexpr DWORD DCX_PARENTCLIP = 0x20;
constexpr DWORD DCX_EXCLUDERGN = 0x40;
constexpr DWORD DCX_INTERSECTRGN = 0x80;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x400;
constexpr DWORD DCX_USESTYLE = 0x10000;
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);  // for GetDC, GetDCEx and GetWindowDC
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect);

// ---- caret -----------------------------------------------------------------------------------
// One caret per thread, drawn by the layer (inverted) in its window; ShowCaret and HideCaret
// count. The back end blinks it; the headless back end draws it steady.

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);

// ---- cursors ---------------------------------------------------------------------------------

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);  // system cursors with a NULL instance, else the program's
HCURSOR SetCursor(HCURSOR cursor);                     // returns the previous one
HCURSOR GetCursor();
int ShowCursor(BOOL show);                             // returns the new display count

// ---- window scroll bars ----------------------------------------------------------------------
// The position is kept within [min, max - page + 1]. A bar whose range is empty or fits in
// one page is hidden, and the client area grows back.

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

// ---- clipboard -------------------------------------------------------------------------------
// SetClipboardData takes ownership of the block. CF_TEXT and CF_OEMTEXT stand for each other,
// as do CF_DIB and CF_BITMAP when read.

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
UINT RegisterClipboardFormat(LPCSTR name);
HWND GetClipboardOwner();

// ---- hooks for the framework -----------------------------------------------------------------

namespace window {

// The framework's object for a window (its handle map). Null when none is attached.
void SetObject(HWND hwnd, void* object);
void* GetObject(HWND hwnd);

// Called once, for the next window this thread creates, after its handle exists and before
// WM_NCCREATE is sent: the framework attaches its object and subclasses the window here.
using CreateHook = std::function<void(HWND, CREATESTRUCT&)>;
void HookNextCreate(CreateHook hook);

// Offered every message that the message loops of this layer are about to dispatch (and
// RunMessageLoop's); returning true means "handled, do not dispatch".
using PreTranslateHook = std::function<bool(MSG&)>;
void SetPreTranslateHook(PreTranslateHook hook);
bool PreTranslate(MSG& msg);

// Called on this thread before a message that may change what the program holds reaches a
// window procedure, sent or dispatched: a key that does more than type, a mouse button or a drag
// with one held, a wheel turn, a command, a window losing the focus to one outside it, or a close.
// Keys that only type, characters, key releases, timers, painting and the program's own messages
// pass without it, and so does every message sent while a typed key or character is handled. Work
// still going on apart from an earlier change is finished there. One gate per thread; null for none.
using InputGate = void (*)();
void SetInputGate(InputGate gate);

// Puts what this thread's windows painted on the screen before it returns, as the message loop
// does once it runs out of messages: for a caller that has painted and has a long step to take
// before the loop runs again.
void PresentChangesNow();

// The standard loop: get, pre-translate, translate, dispatch until WM_QUIT; returns its code.
int RunMessageLoop();

// How many calls of the window procedure for this window are in progress.
int DispatchDepth(HWND hwnd);

// What WM_SYSCOMMAND SC_KEYMENU does in DefWindowProc: the menu layer enters the menu bar of
// the top-level window `top` from the keyboard (character 0: Alt or F10 tapped alone; otherwise
// the character typed with Alt, which picks a title by its mnemonic).
using KeyMenuHandler = void (*)(HWND top, UINT character);
void SetKeyMenuHandler(KeyMenuHandler handler);

// The close item of a window's system menu: while it is greyed, WM_SYSCOMMAND SC_CLOSE does
// nothing (Alt+F4, the close box) and the desktop is asked to grey or hide its close box. The
// menu layer calls this when the item's state changes.
void SetCloseEnabled(HWND hwnd, bool enabled);
bool CloseEnabled(HWND hwnd);

} // namespace window
