#pragma once
// A window's surface put on the X display as X images straight from the surface's own memory.
//
// Drawn through cairo, a surface of a whole screen is first copied into a shared-memory segment
// that both the program and the X server then touch for the first time, page by page: on a
// virtual machine that costs a hundred milliseconds and more for a main window, several times
// what drawing the window took. Sent as X images in bands, the pixels go from the surface to the
// drawable cairo draws on (the window's double buffer) with no copy of the whole in between.
// Kept apart from the back end's other sources: the X headers' names (None, Status, Window, ...)
// stay out of them.
typedef struct _cairo cairo_t;

namespace gdi {
class Surface;
}

namespace gtkbackend {

// Puts the part of `surface` inside `cr`'s clip on the X drawable `cr` draws on, the surface's
// (0,0) at the origin of `cr`'s user space. False, with nothing drawn, when the drawable is not an
// X drawable that takes the surface's pixels as they are (24-bit colour in the server's usual
// layout, no scaling); the caller then draws through cairo.
bool PutSurfaceOnXDrawable(cairo_t* cr, const gdi::Surface& surface);

} // namespace gtkbackend
