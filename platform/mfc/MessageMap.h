/*
 * Builds per-class dispatch tables with macros. DECLARE_MESSAGE_MAP declares a static
 * GetThisMessageMap and an override of GetMessageMap. BEGIN_MESSAGE_MAP defines both and opens a
 * function-local static array of AFX_MSGMAP_ENTRY, which the ON_ macros fill. END_MESSAGE_MAP
 * closes the array with a zeroed row and pairs it with the base class's GetThisMessageMap. Each
 * row holds a captureless lambda that casts the CCmdTarget back to the class named in
 * BEGIN_MESSAGE_MAP, unpacks AfxCall and calls the handler.
 */
#pragma once
// Message maps: each class lists the messages, commands and notifications it handles in a
// static table; lookup walks from the object's class to its bases. An entry carries a small
// function (made by the ON_ macros) that unpacks the message and calls the member.
//
//   class CMyWnd : public CWnd { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_PAINT()
//       ON_COMMAND(ID_EDIT_COPY, &CMyWnd::OnEditCopy)
//   END_MESSAGE_MAP()
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

// Only a declaration is needed here, because thunks take a CCmdTarget* and downcast it where the
// map is expanded.
class CCmdTarget;

// What a map entry's function receives. `extra` is the CCmdUI* of an update request, or the
// LRESULT* of a notification; `handled` may be cleared by _EX handlers that decline.
struct AfxCall {
    // Raw message parameters; depending on the entry a thunk reads lParam as an NMHDR*, a struct
    // pointer, an HWND or packed coordinates.
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Control or command id; range handlers pass it on so one method can tell which id fired.
    UINT id = 0;
    // Notification or control code; both CtlColor thunks also hand it to the handler as the colour
    // type.
    UINT code = 0;
    void* extra = nullptr;
    // Starts true, so ordinary thunks leave it alone. The _EX thunks and ON_WM_CTLCOLOR_REFLECT
    // set it from the handler's result, for example to false for a null brush.
    bool handled = true;
};

using AfxThunk = LRESULT (*)(CCmdTarget* target, AfxCall& call);

// One table row. END_MESSAGE_MAP adds a row that is all zeros with a null pfn to mark the end.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage = 0;  // window message, WM_COMMAND, WM_NOTIFY, or a reflected message
    UINT nCode = 0;     // notification code (commands and notifications)
    // Single-id macros set nID and nLastID to the same id; window-message and reflected macros set
    // both to 0.
    UINT nID = 0;       // first control or command id
    UINT nLastID = 0;   // last id of a range
    // Set only by ON_REGISTERED_MESSAGE. There nMessage stays 0 and the number is read through
    // this pointer, because a registered message's value is only known at run time.
    const UINT* pnRegistered = nullptr;  // the variable holding a registered message
    // A captureless lambda converted to a function pointer; its return value becomes the message
    // result.
    AfxThunk pfn = nullptr;
};

// Chains to the base through a function, not a pointer to the base's static map. The base map is
// therefore built on first call, whatever the static initialization order across source files.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)() = nullptr;
    // Points at the first row of the array that ends with the zeroed row.
    const AFX_MSGMAP_ENTRY* lpEntries = nullptr;
};

// Codes that say what kind of WM_COMMAND lookup is made.
constexpr UINT CN_COMMAND = 0;
// Put into nCode of WM_COMMAND rows to mark an update-UI request; it shares that field with
// control codes such as EN_CHANGE.
constexpr UINT CN_UPDATE_COMMAND_UI = 0xFFFFFFFFu;
// Messages reflected back to the control that sent them live at this offset.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Ends in private:, so members declared after the macro become private. GetMessageMap is declared
// override, so the class must derive from a class that declares it virtual.
#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
private:

// Opens a function body and an initializer list that END_MESSAGE_MAP closes, so the two must pair
// in one source file with only entry macros between them. ThisClass and TheBaseClass are local
// aliases that the entry macros and END_MESSAGE_MAP depend on.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {
// Appends the zeroed row, then builds the map once as a function-local static, so every call
// returns the same address.
#define END_MESSAGE_MAP()                                                                   \
    AFX_MSGMAP_ENTRY{}                                                                      \
    }                                                                                       \
    ;                                                                                       \
    static const AFX_MSGMAP map{&TheBaseClass::GetThisMessageMap, &entries[0]};             \
    return &map;                                                                            \
    }

// The body runs in a captureless lambda with self as the downcast object and c as the call. Each
// body must end in a return, and the trailing comma lets rows follow one another. Because nothing
// is captured, fn must be a constant such as &CMyWnd::OnPaint, which is pasted into the body as
// text.
#define AFX_ENTRY(msg, code, first, last, body) \
    AFX_MSGMAP_ENTRY{msg, code, first, last, nullptr, [](CCmdTarget* t, AfxCall& c) -> LRESULT { \
        [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(t); (void)c; body }},

// wParam as int, used as the control id for WM_MEASUREITEM and WM_DRAWITEM.
#define AFX_WPT(c) (static_cast<int>(c.wParam))
// Signed coordinates, so points left of or above the primary monitor stay negative instead of
// wrapping to large unsigned values.
#define AFX_PT(c) CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam))

// ---- commands and notifications --------------------------------------------------------------
#define ON_COMMAND(id, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), (self->*(fn))(); return TRUE;)
// The handler gets the id, and its BOOL decides handled: returning FALSE stores false and makes
// the thunk return 0.
#define ON_COMMAND_EX(id, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), c.handled = (self->*(fn))(c.id) != FALSE; return c.handled;)
// One method serves the whole range, from first to last, and learns the id from its argument;
// first 100 and last 102 send 100, 101 and 102 there.
#define ON_COMMAND_RANGE(first, last, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<UINT>(first), static_cast<UINT>(last), (self->*(fn))(c.id); return TRUE;)
// Marked by CN_UPDATE_COMMAND_UI. extra is cast to CCmdUI*, so the caller must put that pointer
// into the call.
#define ON_UPDATE_COMMAND_UI(id, fn) AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), (self->*(fn))(static_cast<CCmdUI*>(c.extra)); return TRUE;)
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(first), static_cast<UINT>(last), (self->*(fn))(static_cast<CCmdUI*>(c.extra)); return TRUE;)
// Unlike ON_COMMAND, this row carries a specific control code, so one id can have separate rows
// for, say, EN_CHANGE and EN_KILLFOCUS.
#define ON_CONTROL(code, id, fn) AFX_ENTRY(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), (self->*(fn))(); return TRUE;)
#define ON_CONTROL_RANGE(code, first, last, fn) AFX_ENTRY(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), (self->*(fn))(c.id); return TRUE;)
// BN_CLICKED is 0, the same as CN_COMMAND, so this row has the same key as ON_COMMAND with that
// id.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
// lParam is the sender's NMHDR. The handler writes its answer through the LRESULT* in extra, while
// the thunk itself returns TRUE.
#define ON_NOTIFY(code, id, fn) AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), (self->*(fn))(reinterpret_cast<NMHDR*>(c.lParam), static_cast<LRESULT*>(c.extra)); return TRUE;)
// Same as ON_NOTIFY, but the id comes first so one handler can serve a range of controls.
#define ON_NOTIFY_RANGE(code, first, last, fn) AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), (self->*(fn))(c.id, reinterpret_cast<NMHDR*>(c.lParam), static_cast<LRESULT*>(c.extra)); return TRUE;)

// ---- reflected to the control that sent them -------------------------------------------------
#define ON_NOTIFY_REFLECT(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, (self->*(fn))(reinterpret_cast<NMHDR*>(c.lParam), static_cast<LRESULT*>(c.extra)); return TRUE;)
// Reflected rows use 0 for both ids because the control handles its own notification. Returning
// FALSE from the handler clears handled.
#define ON_NOTIFY_REFLECT_EX(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, c.handled = (self->*(fn))(reinterpret_cast<NMHDR*>(c.lParam), static_cast<LRESULT*>(c.extra)) != FALSE; return c.handled;)
#define ON_CONTROL_REFLECT(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, (self->*(fn))(); return TRUE;)
#define ON_CONTROL_REFLECT_EX(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, c.handled = (self->*(fn))() != FALSE; return c.handled;)
// Calls the control's own DrawItem, not an On handler, with the DRAWITEMSTRUCT from lParam.
#define ON_WM_DRAWITEM_REFLECT() AFX_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_MEASUREITEM_REFLECT() AFX_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0, self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); return TRUE;)
// A reflected colour request answers with a brush; a null brush lets the parent answer.
#define ON_WM_CTLCOLOR_REFLECT() AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORSTATIC, 0xFFFF, 0, 0, HBRUSH b = self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), c.code); c.handled = b != nullptr; return reinterpret_cast<LRESULT>(b);)

// ---- plain and registered messages -----------------------------------------------------------
#define ON_MESSAGE(msg, fn) AFX_ENTRY(static_cast<UINT>(msg), 0, 0, 0, return (self->*(fn))(c.wParam, c.lParam);)
// Written out without AFX_ENTRY because the message field is 0 and the number is read through var.
// var must have static storage so its address stays valid as long as the static table does.
#define ON_REGISTERED_MESSAGE(var, fn) \
    AFX_MSGMAP_ENTRY{0, 0, 0, 0, &(var), [](CCmdTarget* t, AfxCall& c) -> LRESULT { return (static_cast<ThisClass*>(t)->*(fn))(c.wParam, c.lParam); }},

// ---- standard window messages, with the handler signatures the framework's classes use ------
#define ON_WM_CREATE() AFX_ENTRY(WM_CREATE, 0, 0, 0, return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));)
// Thunks for handlers with no result return a fixed 0. Those that return a value, such as OnCreate
// or OnEraseBkgnd, pass it through unchanged.
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() AFX_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); return 0;)
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); return 0;)
#define ON_WM_NCPAINT() AFX_ENTRY(WM_NCPAINT, 0, 0, 0, self->OnNcPaint(); return 0;)
// LOWORD and HIWORD split lParam into unsigned width and height; lParam 0x01E00280 gives cx 640
// and cy 480.
#define ON_WM_SIZE() AFX_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
// A move uses the signed macros, so a client origin at x -8 stays -8 instead of becoming 65528.
#define ON_WM_MOVE() AFX_ENTRY(WM_MOVE, 0, 0, 0, self->OnMove(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)); return 0;)
// wParam carries the window that lost focus, wrapped by CWnd::FromHandle.
#define ON_WM_SETFOCUS() AFX_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
#define ON_WM_KILLFOCUS() AFX_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
#define ON_WM_CLOSE() AFX_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); return 0;)
#define ON_WM_ERASEBKGND() AFX_ENTRY(WM_ERASEBKGND, 0, 0, 0, return self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)));)
#define ON_WM_GETDLGCODE() AFX_ENTRY(WM_GETDLGCODE, 0, 0, 0, return static_cast<LRESULT>(self->OnGetDlgCode());)
// Shared body for key and character messages: the key or character comes from wParam, the repeat
// count from the low word of lParam and the flags from the high word.
#define AFX_KEY(fn) self->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;
#define ON_WM_KEYDOWN() AFX_ENTRY(WM_KEYDOWN, 0, 0, 0, AFX_KEY(OnKeyDown))
#define ON_WM_KEYUP() AFX_ENTRY(WM_KEYUP, 0, 0, 0, AFX_KEY(OnKeyUp))
#define ON_WM_CHAR() AFX_ENTRY(WM_CHAR, 0, 0, 0, AFX_KEY(OnChar))
#define ON_WM_SYSKEYDOWN() AFX_ENTRY(WM_SYSKEYDOWN, 0, 0, 0, AFX_KEY(OnSysKeyDown))
#define ON_WM_SYSCHAR() AFX_ENTRY(WM_SYSCHAR, 0, 0, 0, AFX_KEY(OnSysChar))
#define ON_WM_IME_CHAR() AFX_ENTRY(WM_IME_CHAR, 0, 0, 0, AFX_KEY(OnImeChar))
// Shared body for mouse messages: flags come from wParam and the point from lParam. For the Nc
// variants wParam is a hit-test code and the point is in screen coordinates, but they use the same
// body.
#define AFX_MOUSE(msg, fn) AFX_ENTRY(msg, 0, 0, 0, self->fn(static_cast<UINT>(c.wParam), AFX_PT(c)); return 0;)
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_NCLBUTTONDOWN() AFX_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONDBLCLK() AFX_MOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() AFX_MOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
// wParam packs the key state in its low word and a signed delta in its high word, so one notch
// toward the user is -120. The point is in screen coordinates.
#define ON_WM_MOUSEWHEEL() AFX_ENTRY(WM_MOUSEWHEEL, 0, 0, 0, return self->OnMouseWheel(GET_KEYSTATE_WPARAM(c.wParam), GET_WHEEL_DELTA_WPARAM(c.wParam), AFX_PT(c));)
#define ON_WM_MOUSELEAVE() AFX_ENTRY(WM_MOUSELEAVE, 0, 0, 0, self->OnMouseLeave(); return 0;)
// The low word is the scroll request and the high word the thumb position. lParam is the scroll
// bar control's HWND, or null for a window's standard bar.
#define ON_WM_HSCROLL() AFX_ENTRY(WM_HSCROLL, 0, 0, 0, self->OnHScroll(LOWORD(c.wParam), HIWORD(c.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)))); return 0;)
#define ON_WM_VSCROLL() AFX_ENTRY(WM_VSCROLL, 0, 0, 0, self->OnVScroll(LOWORD(c.wParam), HIWORD(c.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)))); return 0;)
// The low word of lParam is the hit-test code and the high word the mouse message. The handler's
// BOOL becomes the result.
#define ON_WM_SETCURSOR() AFX_ENTRY(WM_SETCURSOR, 0, 0, 0, return self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam));)
// The timer id arrives in wParam.
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(c.wParam)); return 0;)
// Returns TRUE after the handler so the sender sees the item as handled.
#define ON_WM_MEASUREITEM() AFX_ENTRY(WM_MEASUREITEM, 0, 0, 0, self->OnMeasureItem(AFX_WPT(c), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_DRAWITEM() AFX_ENTRY(WM_DRAWITEM, 0, 0, 0, self->OnDrawItem(AFX_WPT(c), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); return TRUE;)
// Stored under WM_CTLCOLORSTATIC with nCode 0xFFFF, which matches ON_WM_CTLCOLOR_REFLECT apart
// from WM_REFLECT_BASE. c.code becomes the colour type, and the returned brush becomes the result.
#define ON_WM_CTLCOLOR() AFX_ENTRY(WM_CTLCOLORSTATIC, 0xFFFF, 0, 0, return reinterpret_cast<LRESULT>(self->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), c.code));)
// lParam is in screen coordinates and is -1,-1 for a keyboard request; the signed macros keep that
// as (-1,-1).
#define ON_WM_CONTEXTMENU() AFX_ENTRY(WM_CONTEXTMENU, 0, 0, 0, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), AFX_PT(c)); return 0;)
// lParam is passed on raw, with the command's point or other data.
#define ON_WM_SYSCOMMAND() AFX_ENTRY(WM_SYSCOMMAND, 0, 0, 0, self->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam); return 0;)
#define ON_WM_GETMINMAXINFO() AFX_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)); return 0;)
// The point is in screen coordinates, and the hit-test code the handler returns is the result.
#define ON_WM_NCHITTEST() AFX_ENTRY(WM_NCHITTEST, 0, 0, 0, return self->OnNcHitTest(AFX_PT(c));)
// wParam says whether the handler must report which parts of the client area stay valid.
#define ON_WM_NCCALCSIZE() AFX_ENTRY(WM_NCCALCSIZE, 0, 0, 0, self->OnNcCalcSize(static_cast<BOOL>(c.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam)); return 0;)
#define ON_WM_SHOWWINDOW() AFX_ENTRY(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)); return 0;)
// The low word of wParam is the activation state and the high word the minimized flag; lParam is
// the other window.
#define ON_WM_ACTIVATE() AFX_ENTRY(WM_ACTIVATE, 0, 0, 0, self->OnActivate(LOWORD(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), HIWORD(c.wParam)); return 0;)
// The low word of lParam is the hit-test code and the high word the mouse message. The MA_ value
// the handler returns is the result.
#define ON_WM_MOUSEACTIVATE() AFX_ENTRY(WM_MOUSEACTIVATE, 0, 0, 0, return self->OnMouseActivate(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam));)
#define ON_WM_CAPTURECHANGED() AFX_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam))); return 0;)
#define ON_WM_CANCELMODE() AFX_ENTRY(WM_CANCELMODE, 0, 0, 0, self->OnCancelMode(); return 0;)
#define ON_WM_ENABLE() AFX_ENTRY(WM_ENABLE, 0, 0, 0, self->OnEnable(static_cast<BOOL>(c.wParam)); return 0;)
#define ON_WM_WINDOWPOSCHANGED() AFX_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)); return 0;)
// The low word of lParam is the item index; the high word is nonzero for the window menu.
#define ON_WM_INITMENUPOPUP() AFX_ENTRY(WM_INITMENUPOPUP, 0, 0, 0, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_HELPINFO() AFX_ENTRY(WM_HELP, 0, 0, 0, return self->OnHelpInfo(reinterpret_cast<HELPINFO*>(c.lParam));)
// lParam is the window being activated and wParam the one being deactivated. The first argument is
// true when this window is the one activated.
#define ON_WM_MDIACTIVATE() AFX_ENTRY(WM_MDIACTIVATE, 0, 0, 0, self->OnMDIActivate(reinterpret_cast<HWND>(c.lParam) == self->m_hWnd, CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
