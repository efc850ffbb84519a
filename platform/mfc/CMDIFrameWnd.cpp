/*
 * Implements MDI with a client window class of its own instead of the system one. A static map
 * keeps, for each client window, its children ordered by how recently each was active. The client
 * procedure answers the activate, get-active, next and destroy messages from that list, and every
 * child is sized to fill the client. The frame creates the client as its pane, swaps in the active
 * child's menu, and sends keys and commands to the active child before handling them itself.
 * Children remove themselves from the list when destroyed, and the next one in it is activated.
 */
#include "platform/mfc/CMDIFrameWnd.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"

#include <unordered_map>
#include <vector>

namespace {

// The class name that RegisterClientClass registers and CreateClient creates its window from.
const char* kClientClass = "BrellixMDIClient";

struct ClientState {
    std::vector<HWND> children;  // most recently active last
};
// A function-local static, so the map exists on first use. Entries are created by operator[] on
// the first lookup of a client and erased at WM_NCDESTROY.
std::unordered_map<HWND, ClientState>& Clients()
{
    static std::unordered_map<HWND, ClientState> clients;
    return clients;
}

HWND ActiveChild(HWND client)
{
    // Handles of destroyed windows are popped off the back, so a dead child is never reported as
    // active. Dead handles deeper in the list stay until they reach the back.
    auto& children = Clients()[client].children;
    while (!children.empty() && !::IsWindow(children.back()))
        children.pop_back();
    return children.empty() ? nullptr : children.back();
}

void Activate(HWND client, HWND child)
{
    HWND old = ActiveChild(client);
    // Activating the child that is already active, or a null child, does nothing and sends no
    // messages.
    if (old == child || !child)
        return;
    auto& children = Clients()[client].children;
    // The child is moved to the back (the most recent end), then sized to the whole client area
    // and brought to the top.
    std::erase(children, child);
    children.push_back(child);
    RECT area;
    ::GetClientRect(client, &area);
    ::SetWindowPos(child, nullptr, 0, 0, area.right, area.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    ::BringWindowToTop(child);
    ::ShowWindow(child, SW_SHOW);
    // The old child is told before the new one. Both messages carry the old handle in wParam and
    // the new one in lParam, so each child compares its own handle to tell gain from loss.
    if (old)
        ::SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
}

LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MDIGETACTIVE:
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = ActiveChild(hwnd) != nullptr;
        return reinterpret_cast<LRESULT>(ActiveChild(hwnd));
    case WM_MDIACTIVATE:
        Activate(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDINEXT: {
        // The children are kept by how recently each was active. The next one is the one left
        // longest ago; going back takes the one active before, and the one left moves to the far
        // end, so that going back again reaches the one before that.
        auto& children = Clients()[hwnd].children;
        if (children.size() < 2)
            return 0;
        if (!lParam) {
            Activate(hwnd, children.front());
            return 0;
        }
        // With [A,B,C] and C active, going back activates B, giving [A,C,B], then moves C to the
        // front, giving [C,A,B]. Going back again activates A and leaves [B,C,A].
        HWND left = children.back();
        Activate(hwnd, children[children.size() - 2]);
        std::erase(children, left);
        children.insert(children.begin(), left);
        return 0;
    }
    case WM_MDIDESTROY: {
        auto child = reinterpret_cast<HWND>(wParam);
        // Checked before the erase, because afterwards the child is no longer in the list to
        // compare against.
        bool wasActive = ActiveChild(hwnd) == child;
        std::erase(Clients()[hwnd].children, child);
        ::DestroyWindow(child);
        HWND next = ActiveChild(hwnd);
        if (wasActive && next) {
            // The next child is already at the back, and Activate returns early for the child
            // already active. Popping it first makes Activate run and send it WM_MDIACTIVATE.
            Clients()[hwnd].children.pop_back();
            Activate(hwnd, next);
        }
        return 0;
    }
    case WM_PARENTNOTIFY:
        // Child creation and destruction notices are swallowed with 0.
        return 0;
    case WM_SIZE: {
        // Every live child is resized to the client's new width and height (the low and high words
        // of lParam) so each keeps filling it.
        for (HWND child : Clients()[hwnd].children) {
            if (::IsWindow(child))
                ::SetWindowPos(child, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT area;
        ::GetClientRect(hwnd, &area);
        ::FillRect(reinterpret_cast<HDC>(wParam), &area, ::GetSysColorBrush(COLOR_APPWORKSPACE));
        return TRUE;
    }
    case WM_NCDESTROY:
        // The client's entry is dropped so the map keeps no handle of a destroyed window.
        Clients().erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void RegisterClientClass()
{
    // The lambda runs once, on the first call, through static initialisation, so the class is
    // registered only once.
    static bool done = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &ClientProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClientClass;
        ::RegisterClass(&wc);
        return true;
    }();
    (void)done;
}

} // namespace

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

// ---- the MDI frame ---------------------------------------------------------------------------

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*)
{
    // No view is created for the MDI frame; the client window is its only pane and the context is
    // ignored.
    return CreateClient(cs, nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu*)
{
    RegisterClientClass();
    RECT area;
    ::GetClientRect(m_hWnd, &area);
    // The client fills the frame's client area and uses the pane id AFX_IDW_PANE_FIRST, the id
    // CreateView gives a view by default.
    m_hWndMDIClient = ::CreateWindowEx(WS_EX_CLIENTEDGE, kClientClass, "",
                                       WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, area.right,
                                       area.bottom, m_hWnd,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)), nullptr,
                                       nullptr);
    return m_hWndMDIClient != nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    if (!m_hWndMDIClient)
        return nullptr;
    auto child = reinterpret_cast<HWND>(::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    // Returns null when there is no active child or its window is not a permanently attached
    // CMDIChildWnd.
    return dynamic_cast<CMDIChildWnd*>(FromHandlePermanent(child));
}

void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

void CMDIFrameWnd::MDINext()
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

CMDIChildWnd* CMDIFrameWnd::CreateNewChild(const CRuntimeClass* cls, UINT resource, HMENU menu, HACCEL accel)
{
    CObject* object = cls->CreateObject();
    // Any class that does not create a CMDIChildWnd is deleted and gives null.
    auto* child = dynamic_cast<CMDIChildWnd*>(object);
    if (!child) {
        delete object;
        return nullptr;
    }
    // The menu and accelerators are set before LoadFrame so it loads neither itself.
    // m_ownsSharedMenu then stays false, and the child never destroys a menu handed in here.
    child->m_hMenuShared = menu;
    child->m_hAccelTable = accel;
    if (!child->LoadFrame(resource, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, this, nullptr))
        return nullptr;  // a failed creation has destroyed (and deleted) the child
    child->ActivateFrame();
    return child;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    // Without an active child, the frame itself is the active frame.
    return child ? static_cast<CFrameWnd*>(child) : this;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alternate)
{
    CMDIChildWnd* child = MDIGetActive();
    HMENU menu = alternate;
    // Precedence: the `alternate` menu, then the active child's shared menu, then the frame's
    // default menu.
    if (!menu && child)
        menu = child->m_hMenuShared;
    SetMenu(menu ? menu : m_hMenuDefault);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    CMDIChildWnd* child = MDIGetActive();
    // The child and its view get the first try at a command; the frame handles only what they
    // leave.
    if (child && child->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CMDIFrameWnd::ActivateNextChild(bool previous)
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, previous ? 1 : 0);
}

bool CMDIFrameWnd::TranslateChildKeys(const MSG* msg)
{
    // Only key-downs with Ctrl held and Alt not held qualify; GetKeyState is negative while a key
    // is down.
    if (msg->message != WM_KEYDOWN || ::GetKeyState(VK_CONTROL) >= 0 || ::GetKeyState(VK_MENU) < 0)
        return false;
    CMDIChildWnd* child = MDIGetActive();
    if (!child)
        return false;
    switch (msg->wParam) {
    case VK_F4:
        // As the close box would: the child's own close handling (and its questions) runs.
        child->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case VK_F6:
    case VK_TAB:
        // Shift held goes back to the child active before; without Shift, to the one left longest
        // ago.
        ActivateNextChild(::GetKeyState(VK_SHIFT) < 0);
        return true;
    default:
        return false;
    }
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (TranslateChildKeys(msg))
        return TRUE;
    CMDIChildWnd* child = MDIGetActive();
    // The child's accelerators are translated against the frame's window, so the resulting
    // WM_COMMAND reaches the frame and is routed back to the active child through OnCmdMsg.
    if (child && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && child->m_hAccelTable &&
        ::TranslateAccelerator(m_hWnd, child->m_hAccelTable, msg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}

void CMDIFrameWnd::RecalcLayout(BOOL notify)
{
    // The MDI frame lays out exactly as a plain frame does.
    CFrameWnd::RecalcLayout(notify);
}

// ---- MDI children ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Children are always shown maximised inside the client: no caption or frame of their own.
    cs.style = (cs.style & ~(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_POPUP)) |
               WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Marks the window as an MDI child in its extended style.
    cs.dwExStyle |= WS_EX_MDICHILD;
    return TRUE;
}

BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT&, CMDIFrameWnd* parent,
                          CCreateContext* context)
{
    if (!parent)
        parent = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!parent || !parent->m_hWndMDIClient)
        return FALSE;
    RECT area;
    ::GetClientRect(parent->m_hWndMDIClient, &area);
    m_strTitle = title ? title : "";
    m_pendingContext = context;
    // The `rect` argument is ignored: the child is made a child of the client window and sized to
    // the client's whole area. The context is held only for the duration of CreateEx and cleared
    // after.
    BOOL ok = CreateEx(0, className, title, style, 0, 0, area.right, area.bottom, parent->m_hWndMDIClient, nullptr);
    m_pendingContext = nullptr;
    return ok;
}

CMDIChildWnd::~CMDIChildWnd()
{
    // Destroys only a menu this child loaded itself in LoadFrame and that is still a valid menu.
    if (m_ownsSharedMenu && m_hMenuShared && ::IsMenu(m_hMenuShared))
        ::DestroyMenu(m_hMenuShared);
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // A menu handed in by CreateNewChild is kept; the resource menu is loaded only when none is
    // set.
    if (!m_hMenuShared) {
        m_hMenuShared = ::LoadMenu(nullptr, MAKEINTRESOURCE(resourceId));
        m_ownsSharedMenu = m_hMenuShared != nullptr;
    }
    if (!m_hAccelTable)
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(resourceId));
    // The current title is passed, and `parent` must be an MDI frame, or Create falls back to the
    // main window.
    return Create(nullptr, m_strTitle.GetString(), style, rectDefault, dynamic_cast<CMDIFrameWnd*>(parent), context);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return dynamic_cast<CMDIFrameWnd*>(GetParentFrame());
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy()
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        ::SendMessage(frame->m_hWndMDIClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    // -1 means SW_SHOW. The layout runs after activation so the bars and the view fit the size
    // Activate gave the child.
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    MDIActivate();
    RecalcLayout();
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG*)
{
    return FALSE;  // the MDI frame applies this child's accelerators before its own
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*)
{
    // Losing activation does nothing; the menu stays until another child takes over or the last
    // one is destroyed.
    if (!activate)
        return;
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->OnUpdateFrameMenu(m_hMenuShared);
    if (CWnd* view = GetActiveView())
        view->SetFocus();
}

void CMDIChildWnd::OnClose()
{
    // Closing goes through the client's destroy message, which removes the child from the list and
    // activates the next one.
    MDIDestroy();
}

void CMDIChildWnd::OnDestroy()
{
    CMDIFrameWnd* frame = GetMDIFrame();
    // The default destruction runs first, then the child's handle is removed from the client's
    // list.
    Default();
    // Skipped when the frame's window is already gone.
    if (frame && frame->m_hWnd) {
        HWND client = frame->m_hWndMDIClient;
        std::erase(Clients()[client].children, m_hWnd);
        HWND next = ActiveChild(client);
        if (next) {
            // Popped for the same reason as in WM_MDIDESTROY: Activate returns early for the child
            // already at the back.
            Clients()[client].children.pop_back();
            Activate(client, next);
        } else {
            // With no child left, the base-class version is called directly, bypassing the MDI
            // override's lookup of an active child's menu.
            frame->CFrameWnd::OnUpdateFrameMenu(nullptr);
        }
    }
}
