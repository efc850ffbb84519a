#pragma once
// The system message box, drawn by the layer: a modal dialog run by the dialog manager with an
// optional system icon, the message wrapped to a readable width and a row of buttons with
// Chinese captions. The owner (the top-level window of the given one) is disabled while it
// runs. Enter presses the focused button (the default one at first), Esc and the close box
// give IDCANCEL when there is a Cancel button and IDOK in an OK-only box, and do nothing
// otherwise; letters press the button whose caption marks them ("是(&Y)": Y).
#include "platform/controls/AnswerScript.h"
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

#include <string>
#include <vector>

// Button sets.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
// Modality and placement (accepted; system-modal and topmost boxes stay above other windows,
// a task-modal box without an owner disables every top-level window of the thread).
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_MODEMASK = 0x00003000;

constexpr DWORD ERROR_INVALID_MSGBOX_STYLE = 1158;

// Text and caption are code page 936; a null caption is "错误". Returns the pressed button's
// id (IDOK 1 .. IDNO 7, IDTRYAGAIN 10, IDCONTINUE 11), or 0 when the box cannot be shown
// (an unknown button set).
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Sounds are not played here.
BOOL MessageBeep(UINT type);

namespace msgbox {

struct Shown {
    HWND owner = nullptr;
    std::string text;     // code page 936
    std::string caption;  // code page 936, after the null-caption default
    UINT type = 0;
    int result = 0;
    bool scripted = false;  // answered from the script, never shown
};

// While a Script exists, every message box is logged on it, and answers queued on it are given
// in order without showing anything (see AnswerScript).
using Script = controls::AnswerScript<Shown, int>;

} // namespace msgbox
