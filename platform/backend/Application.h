#pragma once
// Starting the program's windows: choosing and starting the back end, and (until the main
// frame exists) one empty top-level window with the program's name.
#include "platform/window/WindowHost.h"

#include <memory>
#include <string>

namespace backend {

// Settings the display libraries read once while they start, made first thing in main(), before
// any other thread runs. The program draws every window itself, so GTK is told not to load the
// OpenGL drivers it would otherwise probe while opening the display (the largest part of its
// start). When no session bus can be found, GTK's accessibility bridge, which could only fail
// to reach the accessibility bus (and fork the process on the way), is left off, unless that bus
// is named in the environment or on the display; and GSettings keeps what GTK stores (the file
// chooser's settings) in memory, unless the user chose where. Programs started from here inherit
// none of these.
void PrepareProcess();

// The back end the environment asks for: the headless one when BRELLIX_BACKEND=headless,
// otherwise GTK on the display. Null, with the reason in error, when none can start.
std::unique_ptr<window::Host> StartBackend(std::string& error);

// Starts the back end, shows one empty top-level window titled `title` (code page 936) and
// runs the message loop until that window is closed. Returns the program's exit code; 1 when
// no back end could start. With the headless back end the window is shown, painted and, when
// BRELLIX_SCREENSHOT names a file, saved there as PNG; then the program ends.
int RunApplicationWindow(const char* title);

} // namespace backend
