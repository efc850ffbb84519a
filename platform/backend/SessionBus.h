#pragma once
// Where the desktop's session bus can be found, told without connecting to it. A program finds
// the bus by the address its session set, else by the bus socket in the user's runtime folder;
// failing both, on an X display the bus libraries run a helper program (dbus-launch) that looks
// for a bus belonging to the display or starts one. Running that helper forks the whole process, so a
// program asks here first and skips the search when it cannot succeed.
#include <string>

namespace gtkbackend {

class SessionBus {
public:
    // This process's view: DBUS_SESSION_BUS_ADDRESS, $XDG_RUNTIME_DIR/bus, DISPLAY and the
    // helper on PATH or where the bus library looks for it.
    static SessionBus Find();
    // The same from given values (null or empty: not set); `searchPath` is a colon-separated
    // list of folders where the helper is looked for.
    static SessionBus From(const char* address, const char* runtimeFolder, const char* display,
                           const std::string& searchPath);

    // An address is set, or the runtime folder holds the bus socket: reached without a helper.
    bool Known() const { return m_known; }
    // Reached at all: known, or through the helper (which needs an X display).
    bool Reachable() const { return m_known || m_helper; }

private:
    bool m_known = false;
    bool m_helper = false;
};

} // namespace gtkbackend
