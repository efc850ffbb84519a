#include "platform/mfc/CFrameWnd.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Icons.h"
#include "platform/base/Resources.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"

#include <algorithm>
#include <string>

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
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
{
    m_bAutoDelete = true;
}

CFrameWnd::~CFrameWnd()
{
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault))
        ::DestroyMenu(m_hMenuDefault);  // loaded by LoadFrame/Create for this frame
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                           ::GetSysColorBrush(COLOR_BTNFACE));
    }
    if (!(cs.style & WS_CHILD))
        cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR menuName,
                       DWORD exStyle, CCreateContext* context)
{
    m_strTitle = title ? title : "";
    HMENU menu = menuName ? ::LoadMenu(nullptr, menuName) : nullptr;
    m_pendingContext = context;
    BOOL ok = CreateEx(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, nullptr, nullptr);
    m_pendingContext = nullptr;
    if (!ok) {
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    if (menu) {
        m_hMenuDefault = menu;
        SetMenu(menu);
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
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
    if (!view) {
        delete object;
        return nullptr;
    }
    view->m_bAutoDelete = true;
    RECT zero{0, 0, 0, 0};
    if (!view->CreateEx(0, nullptr, "", 0x50800000u, zero, this, id)) {
        delete view;
        return nullptr;
    }
    if (!m_pViewActive)
        m_pViewActive = view;
    return view;
}

CWnd* CFrameWnd::GetActiveView() const
{
    if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd))
        return m_pViewActive;
    // A view created by the Part itself: the pane child, when the framework knows it.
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
    if (menu && !m_hWndMenuBar)
        m_hWndMenuBar = menus::CreateMenuBar(m_hWnd, AFX_IDW_MENUBAR);
    if (m_hWndMenuBar)
        ::ShowWindow(m_hWndMenuBar, menu ? SW_SHOW : SW_HIDE);
    RecalcLayout();
    return TRUE;
}

void CFrameWnd::OnUpdateFrameMenu(HMENU alternate)
{
    SetMenu(alternate ? alternate : m_hMenuDefault);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL)
{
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
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        auto id = static_cast<UINT>(::GetDlgCtrlID(child));
        if (id == leftOver)
            leftOverWnd = child;
        else if (id >= first && id <= last && (::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
            ::SendMessage(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (flags == reposQuery) {
        if (param)
            *param = layout.rect;
        return;
    }
    if (param && flags == reposExtra) {
        layout.rect.left += param->left;
        layout.rect.top += param->top;
        layout.rect.right -= param->right;
        layout.rect.bottom -= param->bottom;
    }
    if (leftOverWnd) {
        ::MoveWindow(leftOverWnd, layout.rect.left, layout.rect.top, layout.rect.right - layout.rect.left,
                     layout.rect.bottom - layout.rect.top, TRUE);
    }
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (m_inRecalc || !m_hWnd)
        return;
    m_inRecalc = true;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (m_hWndMenuBar && (::GetWindowLong(m_hWndMenuBar, GWL_STYLE) & WS_VISIBLE)) {
        ::MoveWindow(m_hWndMenuBar, 0, 0, client.right, menus::MenuBarHeight(), TRUE);
        client.top += menus::MenuBarHeight();
    }
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_MENUBAR - 1, AFX_IDW_PANE_FIRST, reposDefault, nullptr, &client);
    m_inRecalc = false;
}

void CFrameWnd::DelayRecalcLayout(BOOL notify)
{
    RecalcLayout(notify);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    if (!(GetStyle() & WS_CHILD))
        ::SetActiveWindow(m_hWnd);
    RecalcLayout();
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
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
    if (header && header->code == TTN_GETDISPINFO)
        return OnToolTipText(0, header, result);
    return FALSE;
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
    UINT_PTR id = header->idFrom;
    if (info->uFlags & TTF_IDISHWND)
        id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    std::string tip;
    const auto text = id != 0 ? resources::FindString(resources::ProgramModule(), static_cast<UINT>(id)) : std::nullopt;
    if (text) {
        tip.assign(text->GetString(), static_cast<std::size_t>(text->GetLength()));
        const std::size_t feed = tip.find('\n');
        tip = feed == std::string::npos ? std::string() : tip.substr(feed + 1);
        if (const std::size_t next = tip.find('\n'); next != std::string::npos)
            tip.resize(next);
    }
    // Into the record's own buffer, cut where a whole character still fits.
    const std::size_t n = GbkFitLength(tip.data(), tip.size(), sizeof info->szText - 1);
    std::copy_n(tip.data(), n, info->szText);
    info->szText[n] = '\0';
    info->lpszText = info->szText;
    if (result)
        *result = 0;
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable) {
        HWND target = GetTopLevelFrame() ? GetTopLevelFrame()->m_hWnd : m_hWnd;
        if (::TranslateAccelerator(target, m_hAccelTable, msg))
            return TRUE;
    }
    return FALSE;
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    Default();
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    CWnd* view = GetActiveView();
    if (view && view != this)
        view->SetFocus();
}

void CFrameWnd::OnClose()
{
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    CWinApp* app = AfxGetApp();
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
        if (ui.m_nID == 0 || ui.m_nID == static_cast<UINT>(-1))
            continue;
        ui.DoUpdate(this, TRUE);
    }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    return 0;
}
