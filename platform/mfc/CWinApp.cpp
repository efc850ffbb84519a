/*
 * Runs the application object. The constructor registers it as the one app that AfxGetApp returns
 * and hooks message pretranslation to it. Run pumps messages and calls OnIdle whenever the queue
 * is empty. The first idle pass after each message sends WM_IDLEUPDATECMDUI to the main window and
 * all its descendants. Profile, icon, cursor, help and message-box calls forward to the platform
 * with the app's instance, name or main window.
 */
#include "platform/mfc/CWinApp.h"

#include "platform/base/Profile.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Icons.h"
#include "platform/controls/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWnd.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // With no app, or before the app sets m_hInstance, the program's own module is used.
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : resources::ProgramModule();
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

BOOL AfxPreTranslateMessage(MSG* msg)
{
    CWnd* main = AfxGetMainWnd();
    // Walks from the target window up its parent chain, asking each window that has a permanent
    // object; a window without one is skipped, and the walk stops at the main window so its
    // parents never see the message.
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        if (wnd && wnd == main)
            return FALSE;
    }
    // Reached only when the chain ended without meeting the main window, such as a message for
    // another top-level window; the main window still gets a chance at it.
    return main && main->m_hWnd && main->PreTranslateMessage(msg);
}

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName ? appName : "")
{
    g_app = this;
    controls::RegisterClasses();
    // The lambda reads g_app each time it runs, so it follows whichever app is registered then and
    // returns false when none is.
    window::SetPreTranslateHook([](MSG& msg) { return g_app && g_app->PreTranslateMessage(&msg); });
}

CWinApp::~CWinApp()
{
    // Only the registered app clears the hook and the global, so destroying an older app object
    // leaves a newer one in place.
    if (g_app == this) {
        window::SetPreTranslateHook(nullptr);
        g_app = nullptr;
    }
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    return AfxPreTranslateMessage(msg);
}

BOOL CWinApp::PumpMessage()
{
    MSG msg;
    // GetMessage returns 0 for WM_QUIT, whose wParam carries the exit code that Run's ExitInstance
    // path follows.
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
        m_exitCode = static_cast<int>(msg.wParam);
        return FALSE;
    }
    if (!PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count == 0 && m_pMainWnd && m_pMainWnd->m_hWnd) {
        m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
    // The temporary maps are cleared on every idle pass, not only the first.
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    return FALSE;
}

int CWinApp::Run()
{
    LONG idleCount = 0;
    MSG peek;
    while (true) {
        // OnIdle runs with counts 0, 1, 2 and so on while the queue stays empty and it keeps
        // returning TRUE; this class's own OnIdle returns FALSE, so it runs once.
        while (!::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                break;
        }
        // The loop sleeps only after an idle pass that left the queue empty; idleCount stays 0
        // only when a message was already waiting.
        if (!::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE) && idleCount > 0)
            ::WaitMessage();
        if (!PumpMessage())
            return ExitInstance();
        // Resetting the count makes the next empty queue start again with OnIdle(0), which
        // refreshes the command UI.
        idleCount = 0;
    }
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    return profile::GetString(section, entry, defaultValue ? defaultValue : "");
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    return static_cast<UINT>(profile::GetInt(section, entry, defaultValue));
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    return profile::WriteString(section, entry, value) ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    return profile::WriteInt(section, entry, value) ? TRUE : FALSE;
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(id));
}

HICON CWinApp::LoadIcon(LPCSTR name) const
{
    return ::LoadIcon(m_hInstance, name);
}

HICON CWinApp::LoadStandardIcon(LPCSTR name) const
{
    return ::LoadIcon(nullptr, name);
}

HCURSOR CWinApp::LoadCursor(UINT id) const
{
    return ::LoadCursor(m_hInstance, MAKEINTRESOURCE(id));
}

HCURSOR CWinApp::LoadCursor(LPCSTR name) const
{
    return ::LoadCursor(m_hInstance, name);
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR name) const
{
    return ::LoadCursor(nullptr, name);
}

CString CWinApp::HelpFilePath() const
{
    // An explicit help path wins, and with neither a path nor an exe name the empty path comes
    // back; otherwise an exe name "app" gives "app.hlp".
    if (!m_pszHelpFilePath.IsEmpty() || m_pszExeName.IsEmpty())
        return m_pszHelpFilePath;
    CString file = m_pszExeName;
    file += ".hlp";
    return file;
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command)
{
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->WinHelp(data, command);
    else
        ::WinHelp(nullptr, HelpFilePath().GetString(), command, data);
}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT)
{
    // The owner: the main window, or the active window when the main one is disabled or absent
    // (a modal dialog is up), so the box comes up over what the user sees.
    HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    if (!owner || !::IsWindow(owner) || !::IsWindowEnabled(owner))
        owner = ::GetActiveWindow();
    // The owner goes to its root window and then to that root's most recently active popup, so an
    // open dialog, for example, owns the box.
    if (owner && ::IsWindow(owner))
        owner = ::GetLastActivePopup(::GetAncestor(owner, GA_ROOT));
    return ::MessageBox(owner, prompt, m_pszAppName.GetString(), type);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, type, helpId);
    // Without an app the box belongs to the active window and has an empty caption.
    return ::MessageBox(::GetActiveWindow(), text, "", type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    // LoadString cuts the prompt to 4095 characters plus the terminator.
    char prompt[4096];
    ::LoadString(AfxGetInstanceHandle(), promptId, prompt, static_cast<int>(sizeof prompt));
    // A help id of -1 (all ones as UINT) stands for the prompt's own id.
    return AfxMessageBox(prompt, type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}
