/*
 * Creates the frame window with its menu, accelerators, icon and first view, lays out its menu
 * bar, control bars and pane, docks and floats control bars, and routes commands. Layout runs
 * RecalcLayout, then LayoutOnce, then RepositionBars, which sends WM_SIZEPARENT with one shared
 * rectangle to each visible bar and gives what is left to the pane child. A layout request made
 * during a layout sets m_recalcAgain and causes another pass. DelayRecalcLayout posts one
 * WM_DELAYEDLAYOUT, and the idle update also runs any pending layout. EnableDocking creates a dock
 * bar for each side in kSides order; DockControlBar and FloatControlBar move bars between those
 * dock bars and CMiniDockFrameWnd windows.
 */
#include "platform/mfc/CFrameWnd.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Icons.h"
#include "platform/base/Resources.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CDockBar.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"

#include <algorithm>
#include <string>

// The rectangle LoadFrame passes to Create: 800 by 600 at the origin.
const RECT rectDefault{0, 0, 800, 600};

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_DELAYEDLAYOUT, &CFrameWnd::OnDelayedLayout)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
{
    // Frames, the views made by CreateView and the dock bars made by EnableDocking all set
    // m_bAutoDelete; each of them is allocated with new.
    m_bAutoDelete = true;
}

CFrameWnd::~CFrameWnd()
{
    // Destroying a window also destroys the menu attached to it, so the handle may already be
    // gone; IsMenu prevents a second DestroyMenu.
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault))
        ::DestroyMenu(m_hMenuDefault);  // loaded by LoadFrame/Create for this frame
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        // The default class sends double-clicks, redraws the whole window on resize, and uses the
        // arrow cursor and the button-face brush.
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                           ::GetSysColorBrush(COLOR_BTNFACE));
    }
    // WS_CLIPCHILDREN is added only to frames that are not children, so painting such a frame does
    // not draw over its bars and view.
    if (!(cs.style & WS_CHILD))
        cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR menuName,
                       DWORD exStyle, CCreateContext* context)
{
    m_strTitle = title ? title : "";
    HMENU menu = menuName ? ::LoadMenu(nullptr, menuName) : nullptr;
    // OnCreate runs inside CreateEx and reads the context from here; clearing it afterwards keeps
    // a later OnCreate from seeing a pointer that is no longer valid.
    m_pendingContext = context;
    BOOL ok = CreateEx(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, nullptr, nullptr);
    m_pendingContext = nullptr;
    // When creation fails no window owns the loaded menu, so it is freed here.
    if (!ok) {
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    if (menu) {
        // Kept so that OnUpdateFrameMenu(nullptr) can restore this menu and the destructor can
        // free it.
        m_hMenuDefault = menu;
        SetMenu(menu);
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // The one resource ID names the accelerators, the menu and the icon. Accelerators that are
    // already set are kept.
    if (!m_hAccelTable)
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(resourceId));
    BOOL ok = Create(nullptr, m_strTitle.IsEmpty() ? "" : m_strTitle.GetString(), style, rectDefault, parent,
                     MAKEINTRESOURCE(resourceId), 0, context);
    if (!ok)
        return FALSE;
    if (HICON icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(resourceId)))
        SendMessage(WM_SETICON, 1, reinterpret_cast<LPARAM>(icon));
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Returning -1 makes window creation fail, so a view that cannot be created makes Create
    // return FALSE.
    return OnCreateClient(cs, m_pendingContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (context && context->m_pNewViewClass)
        return CreateView(context) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CObject* object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    // An object of the class that is not a window is deleted, and the call yields null.
    if (!view) {
        delete object;
        return nullptr;
    }
    view->m_bAutoDelete = true;
    RECT zero{0, 0, 0, 0};
    // The view starts with an empty rectangle. Layout sizes it only when its ID is the leftover ID
    // given to RepositionBars.
    if (!view->CreateEx(0, nullptr, "", 0x50800000u, zero, this, id)) {
        delete view;
        return nullptr;
    }
    // The first view created becomes the active one; later views do not replace it.
    if (!m_pViewActive)
        m_pViewActive = view;
    return view;
}

CWnd* CFrameWnd::GetActiveView() const
{
    if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd))
        return m_pViewActive;
    // A view the program created itself rather than through CreateView: the pane child, when
    // the framework knows it.
    return FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST)));
}

void CFrameWnd::SetActiveView(CWnd* view, BOOL)
{
    m_pViewActive = view;
}

CMenu* CFrameWnd::GetMenu() const
{
    HMENU menu = ::GetMenu(m_hWnd);
    return menu ? CMenu::FromHandle(menu) : nullptr;
}

BOOL CFrameWnd::SetMenu(CMenu* menu)
{
    return SetMenu(menu ? menu->m_hMenu : nullptr);
}

BOOL CFrameWnd::SetMenu(HMENU menu)
{
    if (!::SetMenu(m_hWnd, menu))
        return FALSE;
    // The menu bar child is created the first time a menu is set and is then kept. It is shown or
    // hidden depending on whether a menu is set, and the relayout makes room for it.
    if (menu && !m_hWndMenuBar)
        m_hWndMenuBar = menus::CreateMenuBar(m_hWnd, AFX_IDW_MENUBAR);
    if (m_hWndMenuBar)
        ::ShowWindow(m_hWndMenuBar, menu ? SW_SHOW : SW_HIDE);
    RecalcLayout();
    return TRUE;
}

void CFrameWnd::OnUpdateFrameMenu(HMENU alternate)
{
    // A null alternate puts the frame's own default menu back.
    SetMenu(alternate ? alternate : m_hMenuDefault);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL)
{
    // An empty stored title leaves the window text unchanged.
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
}

void CFrameWnd::RepositionBars(UINT first, UINT last, UINT leftOver, UINT flags, LPRECT param, LPCRECT client,
                               BOOL stretch)
{
    AFX_SIZEPARENTPARAMS layout;
    layout.bStretch = stretch;
    if (client)
        layout.rect = *client;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    HWND leftOverWnd = nullptr;
    // Children are visited in z-order, and each bar sized here reduces the shared layout.rect.
    // What is left after the last bar is the pane's area.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        auto id = static_cast<UINT>(::GetDlgCtrlID(child));
        // The leftover ID is tested first, so the pane gets no WM_SIZEPARENT even when its ID lies
        // in [first, last]. Hidden bars are skipped and take no space.
        if (id == leftOver)
            leftOverWnd = child;
        else if (id >= first && id <= last && (::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
            ::SendMessage(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    // reposQuery only reports the remaining rectangle; the pane is not moved.
    if (flags == reposQuery) {
        if (param)
            *param = layout.rect;
        return;
    }
    // With reposExtra, `param` holds insets per side. For example, a remainder of {0,30,800,570}
    // with insets {5,5,5,5} becomes {5,35,795,565}.
    if (param && flags == reposExtra) {
        layout.rect.left += param->left;
        layout.rect.top += param->top;
        layout.rect.right -= param->right;
        layout.rect.bottom -= param->bottom;
    }
    // When no child has the leftover ID, nothing else is moved.
    if (leftOverWnd) {
        ::MoveWindow(leftOverWnd, layout.rect.left, layout.rect.top, layout.rect.right - layout.rect.left,
                     layout.rect.bottom - layout.rect.top, TRUE);
    }
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    // A call made during a layout does not nest; the running loop repeats instead.
    if (m_inRecalc) {
        m_recalcAgain = true;  // runs again when the current layout is done
        return;
    }
    m_inRecalc = true;
    // This layout covers any delayed request, so the flag is cleared before it starts.
    m_recalcPending = false;
    // A bar may ask for another layout while this one runs (its size changed); that request
    // is honoured by another pass, a bounded number of times.
    for (int pass = 0; pass < 8; ++pass) {
        m_recalcAgain = false;
        LayoutOnce();
        if (!m_recalcAgain)
            break;
    }
    m_recalcAgain = false;
    m_inRecalc = false;
}

void CFrameWnd::LayoutOnce()
{
    // Delayed shows and hides first, so that the bars take their places at once.
    std::vector<CMiniDockFrameWnd*> floating;
    for (CControlBar* bar : std::vector<CControlBar*>(m_listControlBars)) {
        // A floating bar's dock bar is a child of its mini frame, so that window is resized after
        // all delayed states are applied.
        if (bar->ApplyDelay() && bar->IsFloating() && bar->m_pDockBar)
            floating.push_back(dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(bar->m_pDockBar->m_hWnd))));
    }
    for (CMiniDockFrameWnd* mini : floating)
        if (mini)
            mini->RecalcLayout();
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // A visible menu bar takes a strip of menus::MenuBarHeight() across the top, and the bars get
    // the client area below it.
    if (m_hWndMenuBar && (::GetWindowLong(m_hWndMenuBar, GWL_STYLE) & WS_VISIBLE)) {
        ::MoveWindow(m_hWndMenuBar, 0, 0, client.right, menus::MenuBarHeight(), TRUE);
        client.top += menus::MenuBarHeight();
    }
    // The IDs stop just below AFX_IDW_MENUBAR, so the menu bar is not laid out a second time; the
    // pane gets the rest.
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_MENUBAR - 1, AFX_IDW_PANE_FIRST, reposDefault, nullptr, &client);
}

void CFrameWnd::DelayRecalcLayout(BOOL)
{
    // During a layout, a delayed request becomes one more pass instead of a posted message.
    if (m_inRecalc) {
        m_recalcAgain = true;
        return;
    }
    m_recalcPending = true;
    // Only one WM_DELAYEDLAYOUT is in the queue at a time; repeated calls before it arrives share
    // it.
    if (!m_recalcPosted && m_hWnd) {
        m_recalcPosted = true;
        ::PostMessage(m_hWnd, WM_DELAYEDLAYOUT, 0, 0);
    }
}

LRESULT CFrameWnd::OnDelayedLayout(WPARAM, LPARAM)
{
    // Cleared first so that later requests post again. When a layout has run meanwhile,
    // m_recalcPending is false and nothing happens.
    m_recalcPosted = false;
    if (m_recalcPending)
        RecalcLayout();
    return 0;
}

// ---- docking ---------------------------------------------------------------------------------

namespace {

struct SideInfo {
    DWORD align;
    UINT id;
};
// Order matters: EnableDocking, DockSideAt and the fallback in DockControlBar each go top, bottom,
// left, right.
constexpr SideInfo kSides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                               {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                               {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                               {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};

// Returns 0 for an ID that is not a dock side, and that value fails every allowed-side test.
DWORD AlignOf(UINT id)
{
    for (const SideInfo& side : kSides)
        if (side.id == id)
            return side.align;
    return 0;
}

} // namespace

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // Null and duplicate bars are ignored.
    if (bar && std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) == m_listControlBars.end())
        m_listControlBars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), bar), m_listControlBars.end());
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    // Matches on the first bar whose window has this control ID. Bars without a window are
    // skipped.
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_hWnd && static_cast<UINT>(::GetDlgCtrlID(bar->m_hWnd)) == id)
            return bar;
    return nullptr;
}

void CFrameWnd::EnableDocking(DWORD dockStyle)
{
    // Top and bottom first: they take the whole width, the sides what is left between them.
    for (const SideInfo& side : kSides) {
        // Sides not asked for, and sides whose dock bar already exists, are skipped, so repeated
        // calls add only the missing sides.
        if (!(dockStyle & side.align) || GetControlBar(side.id))
            continue;
        auto* dock = new CDockBar();
        dock->m_bAutoDelete = true;
        if (!dock->Create(this, side.align, side.id)) {
            delete dock;
            continue;
        }
        AddControlBar(dock);
    }
    RecalcLayout();
}

UINT CFrameWnd::DockSideAt(POINT screen, DWORD allowed) const
{
    constexpr int kSnap = 20;  // how far into the frame a dock reaches for a dropped bar
    for (const SideInfo& side : kSides) {
        if (!(allowed & side.align))
            continue;
        CControlBar* dock = GetControlBar(side.id);
        if (!dock || !dock->m_hWnd)
            continue;
        // The dock's window rectangle and the frame's client area are both in screen coordinates
        // for the test below.
        RECT r{};
        ::GetWindowRect(dock->m_hWnd, &r);
        RECT frame{};
        ::GetClientRect(m_hWnd, &frame);
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&frame.left));
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&frame.right));
        // Along its edge a dock spans the frame; across, its rows and a snapping margin.
        switch (side.align) {
        // For example, a top dock covering screen y 100..130 accepts 80..150 across the whole
        // frame width. The left and right docks keep their own top and bottom.
        case CBRS_ALIGN_TOP: r = RECT{frame.left, r.top - kSnap, frame.right, r.bottom + kSnap}; break;
        case CBRS_ALIGN_BOTTOM: r = RECT{frame.left, r.top - kSnap, frame.right, r.bottom + kSnap}; break;
        case CBRS_ALIGN_LEFT: r = RECT{r.left - kSnap, r.top, r.right + kSnap, r.bottom}; break;
        default: r = RECT{r.left - kSnap, r.top, r.right + kSnap, r.bottom}; break;
        }
        // The point must also be inside the client area, so the margin outside the frame does not
        // count. Sides are tried in kSides order, so at a corner top or bottom wins. The result is
        // 0 when no side matches.
        if (::PtInRect(&r, screen) && ::PtInRect(&frame, screen))
            return side.id;
    }
    return 0;
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT screenRect)
{
    if (!bar || !bar->m_hWnd)
        return;
    if (!bar->m_pDockSite)
        bar->m_pDockSite = this;
    AddControlBar(bar);
    // A bar with no dock style may go to any side.
    const DWORD allowed = bar->m_dwDockStyle ? bar->m_dwDockStyle : CBRS_ALIGN_ANY;
    auto* dock = dynamic_cast<CDockBar*>(GetControlBar(dockBarId));
    if (!dock || !(AlignOf(dockBarId) & allowed)) {
        // Not a side it may go to: the first side it allows that has a dock bar.
        dock = nullptr;
        for (const SideInfo& side : kSides)
            if ((allowed & side.align) && !dock)
                dock = dynamic_cast<CDockBar*>(GetControlBar(side.id));
    }
    // When no allowed side has a dock bar, the bar floats at its current screen position.
    if (!dock) {
        RECT r{};
        ::GetWindowRect(bar->m_hWnd, &r);
        FloatControlBar(bar, CPoint(r.left, r.top));
        return;
    }
    CDockBar* old = bar->m_pDockBar;
    dock->DockControlBar(bar, screenRect);
    // The side is remembered so that the bar can later be docked back there.
    bar->m_lastDockSide = static_cast<UINT>(::GetDlgCtrlID(dock->m_hWnd));
    // Only a dock bar inside a mini frame has that window as its parent. When the bar leaves one,
    // the mini frame is destroyed if it is now empty and resized otherwise.
    if (old && old != dock) {
        if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(old->m_hWnd)))) {
            if (old->GetDockedCount() == 0)
                mini->DestroyWindow();  // its last bar left
            else
                mini->RecalcLayout();
        }
    }
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint screenPoint, DWORD)
{
    if (!bar || !bar->m_hWnd)
        return;
    if (!bar->m_pDockSite)
        bar->m_pDockSite = this;
    AddControlBar(bar);
    // A bar that is already floating only has its window moved; the window keeps its size.
    if (bar->IsFloating() && bar->m_pDockBar) {
        if (CWnd* mini = CWnd::FromHandle(::GetParent(bar->m_pDockBar->m_hWnd))) {
            RECT now{};
            ::GetWindowRect(mini->m_hWnd, &now);
            // Kept on the screen.
            const RECT place = BarDrag::FloatingPlace(POINT{screenPoint.x, screenPoint.y},
                                                      SIZE{now.right - now.left, now.bottom - now.top});
            ::SetWindowPos(mini->m_hWnd, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return;
    }
    auto* mini = new CMiniDockFrameWnd();
    if (!mini->Create(this, screenPoint)) {
        delete mini;
        return;
    }
    mini->m_wndDockBar.DockControlBar(bar);
    mini->RecalcLayout();
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    if (!bar || !bar->m_hWnd)
        return;
    AddControlBar(bar);
    // The show or hide is only recorded here; LayoutOnce applies it in the next layout.
    if (delay) {
        bar->DelayShow(show);
        DelayRecalcLayout();
        return;
    }
    // An immediate show or hide clears any delayed state, so a later layout cannot undo it.
    // SW_SHOWNA shows the bar without activating it.
    bar->m_delay = CControlBar::Delay::None;
    ::ShowWindow(bar->m_hWnd, show ? SW_SHOWNA : SW_HIDE);
    if (bar->IsFloating() && bar->m_pDockBar)
        if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(bar->m_pDockBar->m_hWnd))))
            mini->RecalcLayout();
    RecalcLayout();
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // -1 stands for a plain SW_SHOW; child frames are not made active.
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    if (!(GetStyle() & WS_CHILD))
        ::SetActiveWindow(m_hWnd);
    RecalcLayout();
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The active view gets the command first, unless it is the frame itself; then the frame's own
    // handlers. Only the outermost frame passes the command on to the application.
    CWnd* view = GetActiveView();
    if (view && view != this && view->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (GetParentFrame())
        return FALSE;  // the outermost frame offers it to the application
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (CWnd::OnNotify(wParam, lParam, result))
        return TRUE;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Tooltip text requests that the base class leaves unhandled are answered from the string
    // resources.
    if (header && header->code == TTN_GETDISPINFO)
        return OnToolTipText(0, header, result);
    return FALSE;
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
    UINT_PTR id = header->idFrom;
    // With TTF_IDISHWND, idFrom is a window handle, and that window's control ID is used to find
    // the string.
    if (info->uFlags & TTF_IDISHWND)
        id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    std::string tip;
    const auto text = id != 0 ? resources::FindString(resources::ProgramModule(), static_cast<UINT>(id)) : std::nullopt;
    if (text) {
        tip.assign(text->GetString(), static_cast<std::size_t>(text->GetLength()));
        // The tip is the text between the first and second newline. For example, "Open a
        // file\nOpen" gives "Open"; a string without a newline gives an empty tip.
        const std::size_t feed = tip.find('\n');
        tip = feed == std::string::npos ? std::string() : tip.substr(feed + 1);
        if (const std::size_t next = tip.find('\n'); next != std::string::npos)
            tip.resize(next);
    }
    // Into the record's own buffer, cut where a whole character still fits.
    const std::size_t n = GbkFitLength(tip.data(), tip.size(), sizeof info->szText - 1);
    // One byte is reserved for the terminator written after the copy.
    std::copy_n(tip.data(), n, info->szText);
    info->szText[n] = '\0';
    info->lpszText = info->szText;
    if (result)
        *result = 0;
    // The request counts as handled even when the tip is empty.
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable) {
        // Accelerators are translated for the top-level frame, so the commands they produce go to
        // the outermost frame.
        HWND target = GetTopLevelFrame() ? GetTopLevelFrame()->m_hWnd : m_hWnd;
        if (::TranslateAccelerator(target, m_hAccelTable, msg))
            return TRUE;
    }
    return FALSE;
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    // Default handling runs first. A minimized frame is not laid out.
    Default();
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    CWnd* view = GetActiveView();
    // Focus given to the frame moves on to its active view.
    if (view && view != this)
        view->SetFocus();
}

void CFrameWnd::OnClose()
{
    // Closing destroys the frame without asking anything.
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    CWinApp* app = AfxGetApp();
    // Destroying the main window clears the application's pointer to it and ends the message loop.
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    Default();
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL system)
{
    if (system || !popup)
        return;
    // Each item asks the command's handlers (through the usual routing) whether it is enabled
    // or checked; items without any handler are greyed.
    CCmdUI ui;
    ui.m_pMenu = popup;
    ui.m_nIndexMax = popup->GetMenuItemCount();
    for (UINT i = 0; i < ui.m_nIndexMax; ++i) {
        ui.m_nIndex = i;
        ui.m_nID = popup->GetMenuItemID(static_cast<int>(i));
        // Separators (ID 0) and submenus (ID -1) are skipped.
        if (ui.m_nID == 0 || ui.m_nID == static_cast<UINT>(-1))
            continue;
        ui.DoUpdate(this, TRUE);
    }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    if (m_recalcPending)
        RecalcLayout();  // a delayed layout is done at idle time at the latest
    return 0;
}
