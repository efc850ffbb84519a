// Cursors: the system cursors by their numbers, the current cursor and the display count.
// A system cursor's handle carries its number; the back end turns it into a desktop cursor.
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
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;  // program cursors come from the resource table
    auto id = reinterpret_cast<UINT_PTR>(name);
    switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: case 32642: case 32643:
    case 32644: case 32645: case 32646: case 32648: case 32649: case 32650: case 32651:
        return reinterpret_cast<HCURSOR>(id);
    default:
        return nullptr;
    }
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
