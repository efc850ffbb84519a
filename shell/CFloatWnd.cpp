/*
 * Runs the floating icon window, created without a parent, placed near the desktop's top-right
 * corner, kept topmost and half transparent, and painted with one bitmap stretched over its client
 * area. A drag moves it. A double click or the sticky entry posts WM_END_STICKY_MODE to the open
 * target when there is one, and otherwise asks the owner frame to enter the sticky-note mode. A
 * right click passes the chosen menu entry to the command handlers. Each request first checks that
 * its receiving window still exists.
 */
#include "shell/CFloatWnd.h"

#include "platform/controls/Menus.h"
#include "platform/gdi/ResourceLoading.h"
#include "platform/mfc/MessageMap.h"
#include "shell/CMainFrame.h"
#include "shell/ShellIds.h"
#include "shell/TrayIds.h"

using namespace shell;

BEGIN_MESSAGE_MAP(CFloatWnd, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_COMMAND(ID_FLOAT_STICKY, &CFloatWnd::OnStickyEntry)
    ON_COMMAND(ID_FLOAT_NORMAL, &CFloatWnd::OnNormalEntry)
    ON_COMMAND(ID_FLOAT_EXIT, &CFloatWnd::OnExitEntry)
END_MESSAGE_MAP()

CFloatWnd::CFloatWnd(CMainFrame* owner) : CDialog(IDD, nullptr), m_owner(owner) {}

CFloatWnd::~CFloatWnd()
{
    // A modeless dialog's window outlives nothing by itself, so one still open is destroyed here.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CFloatWnd::CreateFloat()
{
    // Comes before Create, so what it registers is in place when the dialog is built.
    RegisterTrayResources();
    return Create(IDD, nullptr);
}

BOOL CFloatWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_picture.LoadBitmap(IDB_FLOAT);
    RECT desktop;
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    ModifyStyle(WS_CAPTION, 0x20000, SWP_FRAMECHANGED);
    // x is the desktop's right edge less 45: on a 1920-wide desktop the 42-pixel window spans 1875
    // to 1917.
    SetWindowPos(nullptr, desktop.right - 45, desktop.top + 30, kSize, kSize, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Half transparent where the desktop can do it; opaque elsewhere.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 128, LWA_ALPHA);
    return TRUE;
}

void CFloatWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    BITMAP info{};
    if (!m_picture.m_hObject || !m_picture.GetBitmap(&info))
        return;
    CBitmap* old = memory.SelectObject(&m_picture);
    dc.StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    memory.SelectObject(old);
}

void CFloatWnd::OnLButtonDown(UINT flags, CPoint point)
{
    CDialog::OnLButtonDown(flags, point);
    // Dragging anywhere moves the window, as dragging a caption does (from the point on the
    // screen, where the desktop starts the move).
    ClientToScreen(&point);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CFloatWnd::OnLButtonDblClk(UINT, CPoint)
{
    if (m_target && m_target->m_hWnd)
        m_target->PostMessage(WM_END_STICKY_MODE, 0, 0);
    else if (m_owner && m_owner->m_hWnd)
        m_owner->PostMessage(WM_MODE_REQUEST, 0, 0);
}

void CFloatWnd::OnRButtonUp(UINT, CPoint point)
{
    HMENU bar = ::LoadMenu(nullptr, MAKEINTRESOURCE(IDR_FLOAT_MENU));
    if (!bar)
        return;
    HMENU popup = ::GetSubMenu(bar, 0);
    ClientToScreen(&point);
    // TPM_RETURNCMD makes the call return the chosen id (0 when the menu is dismissed) instead of
    // posting WM_COMMAND; the menu is destroyed before that id is dispatched.
    const UINT command = popup ? static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN, point.x,
                                                                      point.y, 0, m_hWnd, nullptr))
                               : 0;
    ::DestroyMenu(bar);
    OnMenuCommand(command);
}

void CFloatWnd::OnMenuCommand(UINT command)
{
    if (command)
        OnCmdMsg(command, static_cast<int>(CN_COMMAND), nullptr, nullptr);
}

void CFloatWnd::OnStickyEntry()
{
    // The same entry switches either way: into the mode, or back out of it.
    if (m_target && m_target->m_hWnd)
        m_target->PostMessage(WM_END_STICKY_MODE, 0, 0);
    else if (m_owner && m_owner->m_hWnd)
        m_owner->PostMessage(WM_MODE_REQUEST, 0, 0);
}

void CFloatWnd::OnNormalEntry()
{
    if (m_target && m_target->m_hWnd)
        m_target->PostMessage(WM_END_STICKY_MODE, 0, 0);
}

void CFloatWnd::OnExitEntry()
{
    // Sent rather than posted, with 1, so the frame's mode request runs its exit before this
    // returns.
    if (m_owner && m_owner->m_hWnd)
        m_owner->SendMessage(WM_MODE_REQUEST, 1, 0);
}
