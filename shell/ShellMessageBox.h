#pragma once
// The program's message box as the shell calls it: one call that goes to the installed
// message box host (tests install their own), else straight to the program's message box with
// its custom buttons, countdown and colours.
#include "platform/base/Handles.h"
#include "store/StoreMessageBox.h"

namespace shell {

// The shell's boxes share these: a 5-second countdown (not for failures, MB_ICONERROR, which stay
// until closed), red text on white.
constexpr int kBoxTimeoutSeconds = 5;
constexpr COLORREF kBoxTextColor = 255;
constexpr COLORREF kBoxBackground = 0xFFFFFF;

// Text, caption and captions are code page 936; custom button captions are separated by
// "\n" and answer 23, 24, 25, 26 in caption order. Callers compare the low byte.
int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons);


} // namespace shell
