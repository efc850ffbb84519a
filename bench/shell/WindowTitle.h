#pragma once
// The title of a top-level window as the desktop reads it, for benchmarks that watch the
// program's windows on a display of their own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace shellbench {

// The UTF-8 title GTK sets, else the legacy one.
inline std::string TitleOf(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (!title.empty())
        return title;
    char* legacy = nullptr;
    if (XFetchName(display, window, &legacy) && legacy) {
        title = legacy;
        XFree(legacy);
    }
    return title;
}

} // namespace shellbench
