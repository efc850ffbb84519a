#pragma once
// Data exchange between a window's controls and its members: CWnd::UpdateData runs the window's
// DoDataExchange, in which each DDX_ call moves one value, from the control into the member when
// saving and the other way when loading. A control text that does not give the member's kind of
// value (a number field holding letters) is refused: the user is told, the focus goes back to
// that control with its text selected, the rest of the exchange is skipped and UpdateData
// answers FALSE.
#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

#include <functional>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls -> members
    CWnd* m_pDlgWnd;

    // The control with this id, remembered as the one a failure returns to. A missing control
    // ends the exchange (as a failure, without moving the focus).
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange as failed; when saving, the focus goes to the last prepared control and
    // an edit's text is selected.
    [[noreturn]] void Fail();

    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
};

// Attaches `control` to the dialog item on the first exchange (by subclassing it).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The control's window text as a string, a signed or unsigned whole number or a number.
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
// A check box's state: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked radio button in the group that starts at `id` (WS_GROUP), -1 none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// A combo box's selected index, -1 none.
void DDX_CBIndex(CDataExchange* dx, int id, int& value);

// Tells the user why a value was refused (the program installs its message box here); by
// default nobody is told, and only the focus shows which field to correct.
using DataExchangePrompt = std::function<void(HWND dialog, const CString& text)>;
void AfxSetDataExchangePrompt(DataExchangePrompt prompt);

// True while `hwnd` runs UpdateData: the notifications its controls send meanwhile come from
// the exchange itself and are not passed to its handlers.
bool AfxNotificationsLockedOut(HWND hwnd);
