#pragma once
// What the main frame's commands ask of the program as a whole: the sticky-note mode, the tray
// menu, the store maintenance and cloud commands, and the tray icon's removal at the end. The
// program's ShellServices implements every call; there are no default bodies.
#include "platform/window/WinUser.h"

namespace shell {

class ShellCommandHost {
public:
    virtual ~ShellCommandHost() = default;

    virtual void EnterStickyNoteMode() = 0;
    virtual void TrayCommand(UINT id) = 0;
    virtual void MaintenanceCommand(UINT id) = 0;
    virtual void RemoveTrayIcon() = 0;
};

} // namespace shell
