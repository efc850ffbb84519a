#pragma once
// The side panes' warnings (a name refused, a change the store did not take): the program's
// message box in its warning look, red text on white with one "取消" button, through the box
// the program installed when there is one.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

namespace sidebar {

// `text` and `caption` are in the program's code page.
void WarnUser(HWND owner, const CString& text, const CString& caption);

} // namespace sidebar
