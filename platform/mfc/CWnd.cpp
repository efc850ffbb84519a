/*
 * Binds C++ window objects to window handles, creates windows so that the new handle is attached
 * early, and routes each message through AfxWndProc into the message maps. An attached object is
 * found through window::GetObject; any other handle gets a temporary wrapper from a per-thread
 * table that DeleteTempMap empties. AfxWndProc keeps a per-thread stack of the messages being
 * handled, so Default can pass the current one to the earlier or default procedure. After
 * WM_NCDESTROY it detaches the object and calls PostNcDestroy. OnWndMsg sends WM_COMMAND and
 * WM_NOTIFY to OnCommand and OnNotify, offers control messages to the control's own map first, and
 * then searches this window's map.
 */
#include "platform/mfc/CWnd.h"

#include "platform/controls/Controls.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Menus.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CMenu.h"
#include "platform/window/WindowHost.h"

#include <algorithm>

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// This is a stack because a handler that sends a message re-enters AfxWndProc. Each nesting pushes
// one entry, so back() is always the message of the innermost call.
thread_local std::vector<MSG> t_current;  // the messages being handled, innermost last
// The map owns the temporary wrappers. A pointer that FromHandle returns stays valid until
// DeleteTempMap runs or Attach erases that handle's entry.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporary;

// This relies on the seven WM_CTLCOLOR messages being consecutive, with the same order as the
// CTLCOLOR_ constants. For example, WM_CTLCOLOREDIT minus WM_CTLCOLORMSGBOX is 1, which is
// CTLCOLOR_EDIT.
UINT CtlColorKind(UINT message)
{
    return message - WM_CTLCOLORMSGBOX;
}

bool IsCtlColor(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

} // namespace

// ---- handle map ------------------------------------------------------------------------------

CWnd::~CWnd()
{
    // Only a permanent object destroys its window. Because the object detaches first, AfxWndProc
    // finds no object during the destruction, so no handler of this half-destroyed object runs and
    // PostNcDestroy is not called.
    if (m_hWnd && !m_temporary && ::IsWindow(m_hWnd)) {
        // The object goes first: the window keeps its original procedure while it is destroyed.
        HWND hwnd = m_hWnd;
        WNDPROC super = m_pfnSuper;
        Detach();
        if (super)
            ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        ::DestroyWindow(hwnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? static_cast<CWnd*>(window::GetObject(hwnd)) : nullptr;
}

// Repeated calls for the same unattached handle return the same wrapper until DeleteTempMap.
// operator[] creates an empty slot the first time a handle is seen.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd))
        return wnd;
    auto& slot = t_temporary[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
        // Temporary wrappers are marked so that their destructor never destroys the window when
        // the map is cleared.
        slot->m_temporary = true;
    }
    return slot.get();
}

// Every pointer FromHandle gave out for an unattached handle is invalid after this call.
void CWnd::DeleteTempMap()
{
    t_temporary.clear();
}

BOOL CWnd::Attach(HWND hwnd)
{
    // The attach is refused for a null handle, for an object that already holds a handle, or for a
    // handle already attached to another object.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    // Erasing the entry destroys any temporary wrapper for this handle. That wrapper's destructor
    // leaves the window alone because it is marked temporary.
    t_temporary.erase(hwnd);
    m_hWnd = hwnd;
    window::SetObject(hwnd, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    // The association is cleared only when it points at this object, so another object's
    // attachment survives. The handle is returned in either case.
    if (hwnd && window::GetObject(hwnd) == this)
        window::SetObject(hwnd, nullptr);
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
        return FALSE;
    // PreSubclassWindow runs with m_hWnd already set but before the window procedure is replaced.
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If the window already used AfxWndProc, storing it as the earlier procedure would make
    // DefWindowProc call AfxWndProc again. Null makes DefWindowProc fall through to
    // ::DefWindowProc instead.
    m_pfnSuper = old == &AfxWndProc ? nullptr : old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // The parent must not be null. An id with no control gives FALSE.
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The saved procedure is put back before detaching, so later messages bypass AfxWndProc.
    if (m_pfnSuper)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void AfxHookCreate(CWnd* wnd)
{
    // The object is attached and AfxWndProc is installed from inside the creation hook. Messages
    // the window gets after the hook runs therefore already reach this object.
    window::HookNextCreate([wnd](HWND hwnd, CREATESTRUCT&) {
        wnd->Attach(hwnd);
        auto old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        wnd->m_pfnSuper = old == &AfxWndProc ? nullptr : old;
    });
}

// ---- classes and creation --------------------------------------------------------------------

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // Each value is a separate heap string, so the c_str() pointer handed to the caller and to
    // RegisterClass stays put when the map rehashes.
    static thread_local std::unordered_map<std::string, std::unique_ptr<std::string>> names;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    auto& name = names[buffer];
    if (!name) {
        name = std::make_unique<std::string>(buffer);
        WNDCLASS wc;
        wc.style = classStyle;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = name->c_str();
        // The map is per thread, so another thread may already have registered the same name. That
        // class is reused rather than registered twice.
        if (!::GetClassInfo(nullptr, wc.lpszClassName, nullptr))
            ::RegisterClass(&wc);
    }
    return name->c_str();
}

const char* CWnd::RegisterDefaultClass()
{
    // The lambda runs once, on first use, registering "AfxWnd" with double-click messages and the
    // arrow cursor.
    static const char* name = [] {
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "AfxWnd";
        if (!::GetClassInfo(nullptr, wc.lpszClassName, nullptr))
            ::RegisterClass(&wc);
        return "AfxWnd";
    }();
    return name;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // The default fills in the class only when none was given. Overrides may edit any field, or
    // return FALSE to cancel creation.
    if (!cs.lpszClass)
        cs.lpszClass = RegisterDefaultClass();
    return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*)
{
    // WS_CHILD is always added, and the context argument is ignored.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    // For a child window the menu slot carries the control id.
    HMENU menuOrId = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, menuOrId, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    // The control classes are registered before creation, so a control's class name can be found.
    controls::RegisterClasses();
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = menuOrId;
    cs.lpCreateParams = param;
    // PreCreateWindow sees the CREATESTRUCT before the hook is set, so a refusal leaves no hook
    // behind.
    if (!PreCreateWindow(cs))
        return FALSE;
    AfxHookCreate(this);
    HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                 cs.cx, cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    window::HookNextCreate(nullptr);  // a creation refused before the hook ran leaves it unused
    if (!hwnd) {
        // If the hook ran but creation then failed, this undoes its attach. Otherwise m_hWnd is
        // still null and Detach changes nothing.
        Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    // With no handle this returns FALSE. Otherwise destruction ends in AfxWndProc's WM_NCDESTROY
    // path, which detaches the object and calls PostNcDestroy.
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy()
{
    // After the delete no member may be touched, which is why AfxWndProc calls this last.
    if (m_bAutoDelete)
        delete this;
}

void CWnd::OnNcDestroy()
{
    // Detaching is not done here; AfxWndProc does it after this handler returns.
    Default();
}

// ---- dispatch --------------------------------------------------------------------------------

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // A window with no attached object, such as one whose object was destroyed, gets the system
    // default.
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    MSG current;
    current.hwnd = hwnd;
    current.message = message;
    current.wParam = wParam;
    current.lParam = lParam;
    // The push and pop bracket WindowProc, so Default inside nested sends sees its own message.
    t_current.push_back(current);
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current.pop_back();
    // The check runs after the handler, and only while the same object is still attached. Clearing
    // m_pfnSuper stops later calls from reaching the old procedure. PostNcDestroy comes last
    // because it may delete the object; result is a local, so returning it afterwards is fine.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        wnd->Detach();
        wnd->m_pfnSuper = nullptr;
        wnd->PostNcDestroy();
    }
    return result;
}

const MSG* CWnd::GetCurrentMessage()
{
    return t_current.empty() ? nullptr : &t_current.back();
}

LRESULT CWnd::Default()
{
    const MSG* msg = GetCurrentMessage();
    // Outside any message there is nothing to forward, so the result is 0.
    if (!msg)
        return 0;
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The message map goes first. An unhandled message goes to DefWindowProc, and result stays 0
    // unless a handler sets it.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::DispatchEntry(const AFX_MSGMAP_ENTRY* entry, AfxCall& call, LRESULT* result)
{
    LRESULT value = entry->pfn(this, call);
    // When the call comes back with handled false, the value is dropped and FALSE lets the caller
    // fall back to default processing.
    if (!call.handled)
        return FALSE;
    if (result)
        *result = value;
    return TRUE;
}

BOOL CWnd::ReflectChildNotify(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Only controls with an attached object take part in reflection.
    CWnd* control = FromHandlePermanent(child);
    if (!control)
        return FALSE;
    return control->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    AfxCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    // The control's map is searched under WM_REFLECT_BASE plus the message. WM_COMMAND is keyed by
    // its notification code in HIWORD, and WM_NOTIFY by the header's code, with the result pointer
    // passed so the handler can set it.
    UINT lookup = WM_REFLECT_BASE + message;
    UINT code = 0;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        code = reinterpret_cast<NMHDR*>(lParam)->code;
        call.extra = result;
    } else if (IsCtlColor(message)) {
        // All seven colour messages share one entry. For example, WM_CTLCOLOREDIT is looked up as
        // WM_REFLECT_BASE + WM_CTLCOLORSTATIC, with call.code 1.
        lookup = WM_REFLECT_BASE + WM_CTLCOLORSTATIC;
        call.code = CtlColorKind(message);
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(lookup, code, 0);
    if (!entry)
        return FALSE;
    // For colour messages the kind is already in call.code; CTLCOLOR_MSGBOX is 0, and there the
    // code is also 0.
    if (!call.code)
        call.code = code;
    // OnCommand passes a null result, so the scratch value gives DispatchEntry somewhere to write.
    LRESULT scratch = 0;
    return DispatchEntry(entry, call, result ? result : &scratch);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && ReflectChildNotify(control, WM_COMMAND, wParam, lParam, nullptr))
        return TRUE;
    if (control && AfxNotificationsLockedOut(m_hWnd))
        return TRUE;  // a control reporting what UpdateData just put into it
    // HIWORD is 0 for a menu and 1 for an accelerator. Both become CN_COMMAND, so one map entry
    // serves both.
    if (!control)
        code = CN_COMMAND;  // menus and accelerators
    return OnCmdMsg(id, static_cast<int>(code), nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The control's own map goes first. Otherwise this window's entry is keyed by both the
    // notification code and the control id.
    if (ReflectChildNotify(header->hwndFrom, WM_NOTIFY, 0, lParam, result))
        return TRUE;
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (!entry)
        return FALSE;
    AfxCall call;
    call.message = WM_NOTIFY;
    call.lParam = lParam;
    call.id = static_cast<UINT>(header->idFrom);
    call.code = header->code;
    call.extra = result;
    // The return value of pfn is ignored here; a handler reports its result through call.extra.
    entry->pfn(this, call);
    return call.handled;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A handled command always yields 0.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        *result = 0;
        return OnNotify(wParam, lParam, result);
    }
    AfxCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    UINT lookup = message;
    // lParam is read as the structure matching the message. Menu items skip reflection because
    // they have no control window.
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        UINT type = message == WM_DRAWITEM ? draw->CtlType : measure->CtlType;
        if (type != ODT_MENU) {
            // WM_MEASUREITEM's structure carries no window handle, so the control is looked up by
            // the id in wParam.
            HWND control = message == WM_DRAWITEM ? draw->hwndItem : ::GetDlgItem(m_hWnd, static_cast<int>(wParam));
            if (control && ReflectChildNotify(control, message, wParam, lParam, result))
                return TRUE;
        }
    } else if (IsCtlColor(message)) {
        HWND control = reinterpret_cast<HWND>(lParam);
        // A colour message whose lParam is this window itself, such as a dialog's own background,
        // is not reflected to itself.
        if (control != m_hWnd && ReflectChildNotify(control, message, wParam, lParam, result))
            return TRUE;
        // This window's map also files all colour messages under WM_CTLCOLORSTATIC, with the kind
        // in call.code.
        lookup = WM_CTLCOLORSTATIC;
        call.code = CtlColorKind(message);
    }
    if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(lookup, 0, 0))
        return DispatchEntry(entry, call, result);
    // With no map entry, owner-draw messages go to the menu owner-draw dispatch. TRUE tells the
    // sender the item was handled.
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM)
        return CMenu::DispatchOwnerDraw(message, lParam) ? (*result = TRUE, TRUE) : FALSE;
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessage(child, message, wParam, lParam);
        // The child may have destroyed itself in answer to the message. The recursion may create
        // temporary wrappers.
        if (deep && ::IsWindow(child))
            FromHandle(child)->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

// ---- tree, state, text -----------------------------------------------------------------------

namespace {

RECT WorkArea()
{
    // The host's work area is used when a host exists. Otherwise the system's area is used, and it
    // stays all zeros if that query fails.
    if (window::Host* host = window::CurrentHost())
        return host->WorkArea();
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// A window worth centring over: alive, shown and not minimised.
bool Presentable(HWND hwnd, HWND self)
{
    return hwnd && hwnd != self && ::IsWindow(hwnd) && ::IsWindowVisible(hwnd) && !::IsIconic(hwnd);
}

} // namespace

void CWnd::CenterWindow(CWnd* alternate)
{
    RECT mine{};
    ::GetWindowRect(m_hWnd, &mine);
    const int width = mine.right - mine.left;
    const int height = mine.bottom - mine.top;
    // A child is centred in its parent's client coordinates, whose origin is 0,0, so no mapping to
    // the screen is needed. For example, a 100x50 window in a 400x300 client area goes to
    // (150,125).
    if (GetStyle() & WS_CHILD) {
        HWND parent = ::GetParent(m_hWnd);
        RECT area{};
        ::GetClientRect(parent, &area);
        ::SetWindowPos(m_hWnd, nullptr, (area.right - width) / 2, (area.bottom - height) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const RECT work = WorkArea();
    RECT area = work;
    HWND candidates[] = {alternate ? alternate->m_hWnd : nullptr, ::GetWindow(m_hWnd, GW_OWNER),
                         AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr};
    for (HWND over : candidates) {
        if (Presentable(over, m_hWnd)) {
            ::GetWindowRect(over, &area);
            break;
        }
    }
    // For example, an area from 100 to 900 and a width of 300 give x = 100 + (800 - 300) / 2 =
    // 350.
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    // Inside the work area; a window larger than it keeps its top-left corner on it.
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::GetOwner() const
{
    // An owner set through SetOwner wins; otherwise the parent is used.
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // The walk starts at the parent, not at this window, and skips handles with no attached
    // object.
    for (HWND hwnd = ::GetParent(m_hWnd); hwnd; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = FromHandlePermanent(hwnd);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(wnd);
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    // The walk starts at this window if it is a frame, and climbs to the outermost frame.
    CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this))
                                                           : GetParentFrame();
    while (frame && frame->GetParentFrame())
        frame = frame->GetParentFrame();
    return frame;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetStyle();
    DWORD changed = (style & ~remove) | add;
    // When nothing changes, FALSE is returned and neither the style nor the position is touched.
    // For example, style 0x3 with remove 0x2 and add 0x1 gives 0x1.
    if (changed == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // Flags such as SWP_FRAMECHANGED are applied while position, size, z-order and activation are
    // kept.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    // The same rule as ModifyStyle, applied to the extended style.
    if (changed == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CWnd::ClientToScreen(LPRECT r) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::ScreenToClient(LPRECT r) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::GetWindowText(CString& text) const
{
    int length = ::GetWindowTextLength(m_hWnd);
    // The buffer holds exactly the length. GetWindowText is given length+1 for the terminator, and
    // ReleaseBuffer then fixes the string's length.
    char* buffer = text.GetBufferSetLength(length);
    ::GetWindowText(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer(length);
}

void CWnd::SetDlgItemText(int id, LPCSTR text) const
{
    ::SetWindowText(::GetDlgItem(m_hWnd, id), text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    HWND item = ::GetDlgItem(m_hWnd, id);
    // The text is emptied first, so a missing item yields an empty string and 0.
    text.Empty();
    if (!item)
        return 0;
    FromHandle(item)->GetWindowText(text);
    return text.GetLength();
}

CFont* CWnd::GetFont() const
{
    auto font = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
    // WM_GETFONT returns null when the window uses the system font, and then this returns null.
    return font ? CFont::FromHandle(font) : nullptr;
}

void CWnd::CheckDlgButton(int id, UINT check) const
{
    ::SendMessage(::GetDlgItem(m_hWnd, id), BM_SETCHECK, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return static_cast<UINT>(::SendMessage(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}

BOOL CWnd::RedrawWindow(const RECT* r, CRgn* rgn, UINT flags)
{
    return ::RedrawWindow(m_hWnd, r, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr, flags);
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask)
{
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

CMenu* CWnd::GetMenu() const
{
    HMENU menu = ::GetMenu(m_hWnd);
    return menu ? CMenu::FromHandle(menu) : nullptr;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    return menu ? CMenu::FromHandle(menu) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler)
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Each direct child gets its own CCmdUI keyed by its control id, and the target's update
        // handlers set its state. Grandchildren are not visited.
        CCmdUI ui;
        ui.m_nID = static_cast<UINT>(::GetDlgCtrlID(child));
        ui.m_pOther = FromHandle(child);
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

// ---- device contexts -------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_hwnd(wnd->m_hWnd)
{
    // BeginPaint and EndPaint are paired by this object's lifetime. The handle is detached before
    // EndPaint releases it.
    Attach(::BeginPaint(m_hwnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    Detach();
    ::EndPaint(m_hwnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hwnd(wnd ? wnd->m_hWnd : nullptr)
{
    // A null window gives the screen's DC.
    Attach(::GetDC(m_hwnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hwnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hwnd(wnd ? wnd->m_hWnd : nullptr)
{
    Attach(::GetWindowDC(m_hwnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hwnd, Detach());
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    // Without an application object the caption is empty.
    if (!caption)
        caption = AfxGetApp() ? AfxGetApp()->m_pszAppName.GetString() : "";
    return ::MessageBox(m_hWnd, text, caption, type);
}

void CWnd::WinHelp(DWORD_PTR data, UINT command)
{
    CWinApp* app = AfxGetApp();
    // Without an application object the help file name is empty.
    CString file = app ? app->HelpFilePath() : CString();
    ::WinHelp(m_hWnd, file.GetString(), command, data);
}
