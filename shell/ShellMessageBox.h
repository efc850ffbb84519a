#pragma once
// The program's message box as the shell calls it: one call that goes to the installed
// message box host (tests install their own), else straight to the program's message box with
// its custom buttons, countdown and colours.
#include "controls/XMessageBox.h"
#include "platform/base/Handles.h"
#include "platform/controls/MessageBox.h"
#include "store/StoreMessageBox.h"

namespace shell {

// The shell's boxes share these: a 5-second countdown (not for failures, MB_ICONERROR, which stay
// until closed), red text on white.
constexpr int kBoxTimeoutSeconds = 5;
constexpr COLORREF kBoxTextColor = 255;
constexpr COLORREF kBoxBackground = 0xFFFFFF;
// The style of the shell's warnings: the exclamation icon, and the buttons' built-in captions
// (no resource strings are looked up for them).
constexpr UINT kWarningStyle = MB_NORESOURCE | MB_ICONEXCLAMATION;

// Text, caption and captions are code page 936; custom button captions are separated by
// "\n" and answer 23, 24, 25, 26 in caption order. Callers compare the low byte.
int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons);

// What the shell's messages call an item of the kind of `id`: 导图, 文档 or 表格.
CString ItemKindWord(int id);

} // namespace shell
