#pragma once
// The shell's resources, described in code: the menus of the main frame and of each child
// kind, the accelerators, the toolbar with its pictures and the dialogs.
namespace shell {

// Registers them once per process (later calls do nothing).
void RegisterShellResources();

} // namespace shell
