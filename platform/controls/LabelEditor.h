#pragma once
// The in-place editor of item labels: the system edit control when it is registered, or a
// small single-line editor of its own. Enter ends the edit with the text, Escape cancels it,
// losing the focus keeps the text: each sends `endMessage` (wParam TRUE = cancel) to the owner.
#include "platform/window/WinUser.h"

namespace controls {

HWND CreateLabelEditor(HWND owner, const RECT& rect, const char* text, HFONT font, UINT endMessage);

} // namespace controls
