// Cursors: the system cursors by their numbers, the program's from its resources, the current
// cursor and the display count. A system cursor's handle carries its number and the back end
// turns it into a desktop cursor; a program cursor's handle has pixels and a hot spot
// (platform/gdi/Icons.h).
#include "platform/gdi/ResourceLoading.h"
#include "platform/window/Internals.h"

namespace {

HCURSOR g_cursor = nullptr;
int g_showCount = 0;

} // namespace

namespace window::detail {

HCURSOR ArrowCursor()
{
    return LoadCursor(nullptr, IDC_ARROW);
}

} // namespace window::detail

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    // System cursors by number with a null instance; the program's own from its resources.
    return static_cast<HCURSOR>(LoadImage(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = g_cursor;
    if (cursor == previous)
        return previous;
    g_cursor = cursor;
    if (window::Host* host = window::CurrentHost())
        host->CursorChanged(g_showCount >= 0 ? cursor : nullptr);
    return previous;
}

HCURSOR GetCursor()
{
    return g_cursor;
}

int ShowCursor(BOOL show)
{
    g_showCount += show ? 1 : -1;
    if (window::Host* host = window::CurrentHost())
        host->CursorChanged(g_showCount >= 0 ? g_cursor : nullptr);
    return g_showCount;
}
