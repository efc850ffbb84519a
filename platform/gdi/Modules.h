#pragma once
// Loading a system library to look functions up: only the library that holds the gradient,
// transparent and alpha blits is known here, and its functions are the layer's own. Any
// other library (the theme library among them) fails to load, so callers take their
// fallback.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

using FARPROC = void (*)();
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Names are matched without case; a folder in front of the name is ignored.
HMODULE LoadLibrary(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
