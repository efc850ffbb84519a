#pragma once
// What every tabbed child frame does when the active child changes: only the active child
// shows. A child put behind another hides, and shows again (drawn afresh) when it comes
// forward, so no child behind paints through the active one.
#include "platform/mfc/CMDIFrameWnd.h"

namespace pages {

// Called from a child's OnMDIActivate after the framework's own handling.
void ShowOnlyWhileActive(CMDIChildWnd& child, BOOL activate, CWnd* activated);

} // namespace pages
