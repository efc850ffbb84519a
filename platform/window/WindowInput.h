#pragma once
// Input from the desktop (or a test script), given to the window layer by the back end.
// Points are in the coordinates of the top-level window's surface. Each call routes the
// input the way the desktop would: capture, hit testing, activation, double clicks, focus.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <optional>
#include <string_view>

namespace window::input {

enum class Button { Left, Right, Middle };

void MouseMove(HWND top, POINT point);
// `stamp` is the desktop's time of the press in milliseconds, where it gives one: two presses
// make a double click by the time between their stamps, however late a busy program reads them.
// Without stamps the time between their handling counts.
void MouseButton(HWND top, POINT point, Button button, bool down, std::optional<DWORD> stamp = std::nullopt);
void MouseWheel(HWND top, POINT point, int delta);
void MouseLeft(HWND top);  // the pointer left the top-level window

// A key went down or up (a generic VK: VK_SHIFT, VK_CONTROL, VK_MENU for either side).
// With characterFollows the back end sends the key's character itself (through Text, from
// the desktop's layout), and TranslateMessage makes none from this key.
void Key(UINT virtualKey, bool down, bool characterFollows = false);
// Committed text (UTF-8): each character becomes WM_CHAR, or WM_IME_CHAR when it takes two
// bytes in code page 936. Characters that code page 936 lacks are dropped.
void Text(std::string_view utf8);

// The desktop moved or resized a top-level window, asks to close it, (de)activated it, or
// maximised/minimised/restored it.
void TopLevelConfigured(HWND top, const RECT& screenRect);
void TopLevelCloseRequest(HWND top);
void TopLevelActivated(HWND top, bool active);
void TopLevelStateChanged(HWND top, bool maximized, bool minimized);

// Key state as the desktop reports it (for GetAsyncKeyState), without sending messages.
void SetAsyncKeyDown(UINT virtualKey, bool down);

// Holds the input above while a long step of work runs apart and the program's windows are only
// painted: each call is kept, in order, and routed when the last hold on this thread ends, so
// that no click, key or activation reaches a window meanwhile, not even the messages routing
// sends at once (activation, a hit test). Holds nest.
void HoldInput(bool hold);

} // namespace window::input
