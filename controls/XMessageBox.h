#pragma once
// The program's own message box. Every question, warning and notice of the program goes
// through XMessageBox: beyond the system box it has up to four buttons with the caller's
// captions (results 23 to 26), a countdown that presses the default button by itself, a period
// with the buttons disabled, text and background colours, a "don't ask again" check box whose
// answer is remembered, Help and Report buttons, and Ctrl+C copies the whole box as text.
// The box is an in-memory dialog template run by its own message loop, so the caller sees
// an ordinary blocking call that returns the pressed button's id.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

#include <string>
#include <vector>

// Style bits beyond those of the system message box.
constexpr UINT MB_HELP = 0x00004000;
constexpr UINT MB_DEFBUTTON5 = 0x00000400;
constexpr UINT MB_DEFBUTTON6 = 0x00000500;
constexpr UINT MB_DONOTASKAGAIN = 0x01000000;
constexpr UINT MB_DONOTTELLAGAIN = 0x02000000;
constexpr UINT MB_DONOTSHOWAGAIN = 0x04000000;
constexpr UINT MB_YESTOALL = 0x08000000;
constexpr UINT MB_NOTOALL = 0x10000000;
constexpr UINT MB_NORESOURCE = 0x20000000;
constexpr UINT MB_NOSOUND = 0x40000000;
constexpr UINT MB_CHECKBOXMASK = MB_DONOTASKAGAIN | MB_DONOTTELLAGAIN | MB_DONOTSHOWAGAIN;

// Button sets the system box lacks.
constexpr UINT MB_CONTINUEABORT = 0x00000007;
constexpr UINT MB_SKIPSKIPALLCANCEL = 0x00000008;
constexpr UINT MB_IGNOREIGNOREALLCANCEL = 0x00000009;

// Options of MessageBoxParams.
constexpr DWORD VistaStyle = 0x00000002;  // the panel look (set by the box itself on this platform)
constexpr DWORD RightJustifyButtons = 0x00000001;
constexpr DWORD Narrow = 0x00000004;

// Results.
enum XMessageBoxButtonIds : UINT {
    IDCUSTOM1 = 23,
    IDCUSTOM2 = 24,
    IDCUSTOM3 = 25,
    IDCUSTOM4 = 26,
    IDSKIP = 14,
    IDSKIPALL = 15,
    IDIGNOREALL = 16,
    IDYESTOALL = 19,
    IDNOTOALL = 20,
    IDHELPBUTTON = 300,
    IDREPORT = 301,
};
constexpr UINT XMB_TIMEOUT_BIT = 0x80000000;  // the countdown pressed the default button
constexpr UINT XMB_CANNOT_CREATE = 0xFFFFFFFF;

using XMESSAGEBOX_REPORT_FUNCTION = void (*)(LPCSTR messageText, DWORD reportData);

constexpr int kXmbCaptionCount = 19;
constexpr int kXmbCaptionBytes = 260;

// What a caller gives the box beyond text, caption and style. Texts are code page 936.
struct MessageBoxParams {
    MessageBoxParams();

    UINT helpContext;            // WinHelp context of the Help button; 0: none
    int countdownSeconds;        // the default button presses itself; <= 0: none; >= 1000: 10
    int disabledSeconds;         // buttons disabled this long; <= 0: none; >= 1000: 10
    int x, y;                    // screen position; both 0: centred
    DWORD options;               // RightJustifyButtons, VistaStyle, Narrow
    HINSTANCE stringInstance;    // where string ids are loaded from; null: the program
    HINSTANCE iconInstance;      // where icon ids and names are loaded from; null: the program
    UINT iconId;                 // a custom icon (low 16 bits)
    char iconName[260];          // a custom icon by name, when iconId is 0
    UINT customButtonsId;        // string id of the custom captions
    char customButtons[260];     // captions separated by "\n", at most four used
    UINT reportCaptionId;
    char reportCaption[260];
    char company[260];           // middle part of the remembered answers' key
    LPCSTR answerKey;            // names a remembered answer; null or empty: none is kept
    int answerNumber;            // appended to the answer key
    DWORD reportData;
    XMESSAGEBOX_REPORT_FUNCTION reportCallback;  // set: a Report button is shown
    COLORREF textColor;          // 0xFFFFFFFF: the window-text colour
    COLORREF backgroundColor;    // 0xFFFFFFFF: none (the window colour with the panel look)
    BOOL useOwnCaptions;         // take the standard captions from `captions`
    char captions[kXmbCaptionCount][kXmbCaptionBytes];

    // Copies `text` into customButtons (cut at a whole character).
    void SetCustomButtons(LPCSTR text);
};

// Shows the box and returns the result: the button's id (1..26), plus the check box's answer
// bit when it was ticked, plus XMB_TIMEOUT_BIT when the countdown pressed it;
// XMB_CANNOT_CREATE when the dialog cannot be made. `text` and `caption` are strings or
// string ids (MAKEINTRESOURCE); a null caption is "Error"; a null owner means the last active
// popup of the active window. The program's notices take the short form
//     XMessageBox(m_hWnd, Gbk("因名称冲突,无法移动."), Gbk("警告"));
// (CString converts to LPCSTR), questions add a style and a MessageBoxParams.
UINT XMessageBox(HWND owner, LPCSTR text, LPCSTR caption = nullptr, UINT style = MB_OK | MB_ICONEXCLAMATION,
                 const MessageBoxParams* params = nullptr);

// Remembered answers: a DWORD per answer under
// HKEY_CURRENT_USER\Software\[company\]<program file name>\XMessageBox.
std::string XMessageBoxAnswerKeyPath(LPCSTR company);
std::string XMessageBoxAnswerValueName(LPCSTR answerKey, int answerNumber);
DWORD XMessageBoxReadAnswer(LPCSTR company, LPCSTR answerKey, int answerNumber);  // 0 when none
void XMessageBoxWriteAnswer(LPCSTR company, LPCSTR valueName, DWORD value);

namespace xmsgbox {

struct Shown {
    HWND owner = nullptr;
    std::string text;     // code page 936
    std::string caption;  // code page 936
    UINT style = 0;
    std::string customButtons;  // as the caller gave them, "\n" between captions
    int countdownSeconds = 0;
    UINT result = 0;
    bool scripted = false;  // answered from the script, never shown
};

// While a Script exists, every box is logged on it, and answers queued on it are given in
// order without showing anything (see AnswerScript). Answers remembered with "don't ask again"
// are returned before the script is asked.
using Script = controls::AnswerScript<Shown, UINT>;

// The script in effect, or null.
Script* CurrentScript();

} // namespace xmsgbox
