#pragma once
// The standard control classes ("STATIC", "BUTTON", "EDIT", "LISTBOX") and the layer's dialog
// and menu windows, registered once per process before the first window of the framework.
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

namespace controls {

void RegisterClasses();

// The font controls draw with until WM_SETFONT gives them another.
HFONT DefaultFont();

} // namespace controls
