#pragma once
// Dialogs built from template records written in code: one reader creates the dialog window
// and its controls in dialog units, and the dialog manager gives Tab, Enter and Esc their
// meaning (IsDialogMessage) and runs modal dialogs.
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

#include <cstddef>
#include <string>
#include <vector>

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    int id = 0;
    std::string className;  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR", or a registered class
    std::string text;       // UTF-8
    WORD titleOrdinal = 0;  // a resource ordinal instead of text (the icon of an SS_ICON static)
    std::vector<BYTE> creationData{};  // handed to the control's WM_CREATE, size word first
};

struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string title;                   // UTF-8
    std::vector<DialogItemTemplate> items;
    WORD pointSize = 0;     // with DS_SETFONT: the font of the dialog and its controls
    std::string faceName;   // UTF-8
    std::string menu;       // a menu resource ("#id" or a name); empty for none
    std::string className;  // a registered dialog class; empty for the standard one
};

// Dialog templates by resource id.
void RegisterDialogTemplate(UINT id, DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(UINT id);

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                               LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                               LPARAM param);

// From a template laid out in memory (platform/controls/DialogTemplate.h). With `size` the
// template is read within those bytes; without it, it must lie in a global memory block
// (GlobalAlloc + GlobalLock), whose end bounds the read. A malformed or truncated template
// makes no window: NULL, or -1 for the modal form.
struct DLGTEMPLATE;
HWND CreateDialogIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, std::size_t size, HWND parent,
                               DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, std::size_t size, HWND parent,
                               DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
bool DialogEnded(HWND dialog, INT_PTR* result);
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);

// Runs the modal loop of a dialog that exists already (owner disabled meanwhile) until
// EndDialog; returns its result.
INT_PTR RunModalDialogLoop(HWND dialog, HWND owner);
