#pragma once
// Opening links, mail addresses and files with the desktop's handler (xdg-open).
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

// Results above 32 mean success.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_ERR_OOM = 8;

// `operation` "open" (or null) hands `file` (a URL, "mailto:..." or a path, code page 936)
// to xdg-open as one argument; no shell ever sees it. Other operations are refused.
// `parameters` and `directory` are not used by the handler and are ignored.
HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
