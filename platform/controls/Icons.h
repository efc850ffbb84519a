#pragma once
// Icons by id: the system's message-box icons are drawn by the layer; the program registers
// its own as 32-bit pixels (top row first, 0xAARRGGBB) under a resource id or name.
#include "platform/window/WinUser.h"

#include <cstdint>
#include <vector>

inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(32513);
inline const LPCSTR IDI_ERROR = IDI_HAND;
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const LPCSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline const LPCSTR IDI_INFORMATION = IDI_ASTERISK;

constexpr UINT DI_MASK = 1;
constexpr UINT DI_IMAGE = 2;
constexpr UINT DI_NORMAL = 3;
constexpr UINT DI_DEFAULTSIZE = 8;

void RegisterIconResource(UINT id, int width, int height, std::vector<std::uint32_t> argb);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);  // system icons with a null instance
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags);
BOOL DestroyIcon(HICON icon);  // icons from LoadIcon are shared; destroying them does nothing
SIZE IconSize(HICON icon);
// The icon's pixels at its own size, top row first, 0xAARRGGBB (not premultiplied); the
// system icons as the layer draws them. Empty for an unknown handle.
std::vector<std::uint32_t> IconPixels(HICON icon, SIZE* size);
