/*
 * Keeps a notification-area icon alive through a hidden popup window. Create fills one
 * NOTIFYICONDATA that AddIcon and RemoveIcon hand to Shell_NotifyIcon, and the hidden, removed and
 * pending flags record whether the icon should show and whether the tray accepted it. WindowProc
 * catches the callback message and TaskbarCreated ahead of the message map, because both numbers
 * are known only at run time. A right click shows a menu, and a double click posts the default
 * command to the target window. MinimiseToTray and MaximiseFromTray share one file-level show
 * state.
 */
#include "shell/CSystemTray.h"

#include "platform/controls/Menus.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"
#include "platform/window/WinUser.h"

#include <cstring>

namespace {

// How the window last hidden into the tray was shown (SW_SHOWMAXIMIZED or another).
UINT g_trayShowState = SW_SHOWNORMAL;

// The number is registered once and cached. The shell broadcasts this message when the taskbar is
// created again.
UINT TaskbarCreatedMessage()
{
    static const UINT message = ::RegisterWindowMessage("TaskbarCreated");
    return message;
}

// Copies `text` into a fixed field, cut at a whole character.
template <size_t N> void CopyField(char (&field)[N], LPCSTR text)
{
    // Cutting to N - 1 bytes leaves room for the NUL, and zeroing the whole field first leaves
    // every byte past the cut as zero.
    const std::string cut = shell::CutGbk(text ? text : "", N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, cut.data(), cut.size());
}

// WM_SETTINGCHANGE carries this action code in wParam.
constexpr UINT kSpiSetWorkArea = 47;

} // namespace

BEGIN_MESSAGE_MAP(CSystemTray, CWnd)
    ON_MESSAGE(WM_SETTINGCHANGE, &CSystemTray::OnSettingChange)
END_MESSAGE_MAP()

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray()
{
    // The icon is taken out of the tray before the window its data names is destroyed.
    RemoveIcon();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSystemTray::Create(CWnd* parent, UINT callbackMessage, LPCSTR tip, HICON icon, UINT id, BOOL hidden,
                         LPCSTR balloonText, LPCSTR balloonTitle, DWORD balloonIconFlags, UINT balloonTimeoutSeconds)
{
    m_enabled = true;  // every desktop this runs on has notification icons in some form
    // The zero-size popup is never shown; it exists only to receive messages.
    if (!CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
        return FALSE;
    m_data = NOTIFYICONDATA{};
    // Callbacks go to the parent's window when it has one, and otherwise to this hidden window.
    m_data.hWnd = parent && parent->m_hWnd ? parent->m_hWnd : m_hWnd;
    m_data.uID = id;
    m_data.hIcon = icon;
    m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_data.uCallbackMessage = callbackMessage;
    CopyField(m_data.szTip, tip);
    if (balloonText && *balloonText) {
        m_data.uFlags |= NIF_INFO;
        CopyField(m_data.szInfo, balloonText);
        CopyField(m_data.szInfoTitle, balloonTitle);
        // The timeout is given in seconds and stored in milliseconds, so the default 10 becomes
        // 10000.
        m_data.uTimeout = balloonTimeoutSeconds * 1000;
        m_data.dwInfoFlags = balloonIconFlags;
    }
    m_hidden = hidden != FALSE;
    // Starting as removed keeps the first AddIcon from issuing a delete for an icon that was never
    // added.
    m_removed = true;
    if (!m_hidden)
        AddIcon();
    // The balloon is shown once; later additions of the icon carry no balloon.
    m_data.szInfo[0] = '\0';
    m_data.uFlags &= ~NIF_INFO;
    return TRUE;
}

BOOL CSystemTray::AddIcon()
{
    if (!m_enabled || m_hidden)
        return FALSE;
    if (!m_removed && !m_pending) {
        // Already shown: the tray may have lost it (it restarted); add it afresh.
        ::Shell_NotifyIcon(NIM_DELETE, &m_data);
    }
    const BOOL added = ::Shell_NotifyIcon(NIM_ADD, &m_data);
    // A failed add, such as when no tray is there yet, marks the icon pending so that
    // OnTaskbarCreated can try again.
    m_pending = added == FALSE;
    m_removed = false;
    return added;
}

BOOL CSystemTray::RemoveIcon()
{
    if (!m_enabled || m_removed)
        return TRUE;
    // A pending icon never reached the tray, so there is nothing to delete.
    if (!m_pending)
        ::Shell_NotifyIcon(NIM_DELETE, &m_data);
    m_removed = true;
    // Marking the icon hidden makes later AddIcon calls return FALSE; only Create clears this
    // flag.
    m_hidden = true;
    m_pending = false;
    return TRUE;
}

BOOL CSystemTray::SetMenuDefaultItem(UINT item, BOOL byPosition)
{
    m_defaultItem = item;
    m_defaultByPosition = byPosition;
    return TRUE;
}

CWnd* CSystemTray::GetTargetWnd() const
{
    if (m_target)
        return m_target;
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

LRESULT CSystemTray::WindowProcHook(UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = true;
    // The check against 0 keeps an unset callback message from matching WM_NULL.
    if (message == m_data.uCallbackMessage && message != 0)
        return OnTrayNotification(wParam, lParam);
    if (message == TaskbarCreatedMessage())
        return OnTaskbarCreated(wParam, lParam);
    *handled = false;
    return 0;
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    const LRESULT result = WindowProcHook(message, wParam, lParam, &handled);
    return handled ? result : CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CSystemTray::OnTrayNotification(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<UINT>(wParam) != m_data.uID)
        return 0;
    CWnd* target = GetTargetWnd();
    if (!target || !target->m_hWnd)
        return 0;
    // The low word of lParam is the mouse message; every other mouse event is ignored.
    const UINT mouse = static_cast<UINT>(LOWORD(lParam));
    if (mouse != WM_RBUTTONUP && mouse != WM_LBUTTONDBLCLK)
        return 0;
    // The menu is loaded from the program's own module by the icon's id and destroyed on every
    // path once loaded.
    HMENU bar = ::LoadMenu(nullptr, MAKEINTRESOURCE(m_data.uID));
    if (!bar)
        return 0;
    HMENU popup = ::GetSubMenu(bar, 0);
    if (!popup) {
        ::DestroyMenu(bar);
        return 0;
    }
    if (mouse == WM_RBUTTONUP) {
        ::SetMenuDefaultItem(popup, m_defaultItem, m_defaultByPosition);
        CustomizeMenu(popup);
        ::SetForegroundWindow(target->m_hWnd);
        POINT at{};
        ::GetCursorPos(&at);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, target->m_hWnd,
                         nullptr);
        // So that the menu closes correctly when the user clicks elsewhere.
        target->PostMessage(WM_NULL);
    } else {
        ::SetForegroundWindow(target->m_hWnd);
        // When the default is given by position, GetMenuItemID yields 0 for a separator and -1 for
        // a submenu or a missing item, and neither is posted. For example, position 0 posts the
        // first entry's command.
        const UINT command =
            m_defaultByPosition ? ::GetMenuItemID(popup, static_cast<int>(m_defaultItem)) : m_defaultItem;
        if (command != 0 && command != static_cast<UINT>(-1))
            target->PostMessage(WM_COMMAND, command, 0);
    }
    ::DestroyMenu(bar);
    return 1;
}

LRESULT CSystemTray::OnTaskbarCreated(WPARAM, LPARAM)
{
    // The icon is added again only when it is meant to show. AddIcon then deletes and re-adds it,
    // or retries an add that is still pending.
    if (!m_hidden && !m_removed)
        AddIcon();
    return 0;
}

LRESULT CSystemTray::OnSettingChange(WPARAM wParam, LPARAM)
{
    if (wParam == kSpiSetWorkArea && !m_hidden && !m_removed)
        AddIcon();
    return 0;
}

void CSystemTray::MinimiseToTray(CWnd* window, BOOL)
{
    if (!window || !window->m_hWnd)
        return;
    WINDOWPLACEMENT placement;
    ::GetWindowPlacement(window->m_hWnd, &placement);
    // One file-level value holds the state, so only the window hidden last is remembered.
    g_trayShowState = window->IsZoomed() ? SW_SHOWMAXIMIZED : placement.showCmd;
    // A hidden window has no taskbar button; the icon brings it back.
    window->ShowWindow(SW_HIDE);
}

void CSystemTray::MaximiseFromTray(CWnd* window, BOOL)
{
    if (!window || !window->m_hWnd)
        return;
    // Any state other than maximised comes back with SW_SHOW, which shows the window at its
    // current size and place.
    window->ShowWindow(g_trayShowState == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOW);
    // The frame and all child windows are repainted at once as the window reappears.
    window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    ::SetActiveWindow(window->m_hWnd);
    ::SetForegroundWindow(window->m_hWnd);
}
