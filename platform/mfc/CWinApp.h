#pragma once
// The application object: one per program. Run is the message loop (pre-translation by the
// windows under the message, then dispatch, and idle time that brings bars up to date).
#include "platform/base/CString.h"
#include "platform/base/Resources.h"
#include "platform/mfc/CCmdTarget.h"
#include "platform/window/WinUser.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;
    CString m_pszExeName;
    HINSTANCE m_hInstance = resources::ProgramModule();
    CString m_pszHelpFilePath;  // empty: the executable's name with ".hlp"

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return m_exitCode; }
    virtual int Run();
    virtual BOOL OnIdle(LONG count);
    virtual BOOL PreTranslateMessage(MSG* msg);
    BOOL PumpMessage();  // FALSE once WM_QUIT arrives

    // The application profile (an ini file under the user's config folder).
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);  // a null value deletes the entry
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);

    // Help requests go to the help stub with the help file and the main window.
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
    CString HelpFilePath() const;
    // Shows AfxMessageBox's box; the caption is the application's name.
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT promptId);

    HICON LoadIcon(UINT id) const;
    HICON LoadIcon(LPCSTR name) const;
    HICON LoadStandardIcon(LPCSTR name) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadCursor(LPCSTR name) const;
    HCURSOR LoadStandardCursor(LPCSTR name) const;

private:
    int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();  // the program's module, with or without an application object
HINSTANCE AfxGetResourceHandle();
inline void AfxEnableControlContainer() {}
// The system message box over the main window (or the window that is active), captioned with
// the application's name. The id form loads the prompt from the string table.
int AfxMessageBox(LPCSTR text, UINT type = 0, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = 0, UINT helpId = static_cast<UINT>(-1));
// Offers a message to the windows under it (innermost first) and then the main window.
BOOL AfxPreTranslateMessage(MSG* msg);
