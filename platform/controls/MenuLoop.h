#pragma once
// The menu loop: one modal loop that tracks a popup menu (TrackPopupMenu) or a frame's menu bar
// with the chain of popups opened from it, driven by the mouse and the keyboard. Internal to
// platform/controls; the public calls are in Menus.h.
#include "platform/window/WinUser.h"

namespace menus::detail {

// Tracks `menu` at screen point (x, y) (TPM_ flags); returns the chosen command id or 0.
UINT TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner);
// A press on title `title` of the menu bar window `bar`; a chosen command is posted to the frame.
void TrackBarFromMouse(HWND bar, int title);
// Alt or F10 tapped (character 0), or Alt with a letter, in the top-level window `top`.
void TrackBarFromKeyboard(HWND top, UINT character);

bool IsMenuBar(HWND hwnd);
// Ends the innermost menu loop of this thread as if dismissed; false when none runs.
bool EndLoop();

} // namespace menus::detail
