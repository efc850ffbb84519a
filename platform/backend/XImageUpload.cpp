#include "platform/backend/XImageUpload.h"

#include "platform/gdi/Surface.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <bit>
#include <cairo-xlib.h>
#include <cmath>
#include <gdk/gdkx.h>

namespace gtkbackend {
namespace {

// Rows go in bands of about this many bytes: the X server reads each request whole into a
// buffer of its own, which then stays small and serves band after band.
constexpr long kBandBytes = 256 * 1024;

// Whether `target` is an X drawable whose pixels are 32-bit words 0x00RRGGBB, unscaled: the
// surface's pixels as they are in memory.
bool TakesSurfacePixels(cairo_surface_t* target)
{
    if (std::endian::native != std::endian::little || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB)
        return false;
    const Visual* visual = cairo_xlib_surface_get_visual(target);
    if (cairo_xlib_surface_get_depth(target) != 24 || !visual || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    double scaleX = 0;
    double scaleY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    return scaleX == 1 && scaleY == 1;
}

// Where the surface's (0,0) lands on the drawable: `cr`'s translation and the target's device
// offset (GTK's double buffer covers only the part being drawn). False unless both are whole
// pixels and `cr` neither scales nor turns.
bool OriginOnDrawable(cairo_t* cr, cairo_surface_t* target, int& x, int& y)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double offsetX = 0;
    double offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const double originX = m.x0 + offsetX;
    const double originY = m.y0 + offsetY;
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || originX != std::floor(originX) ||
        originY != std::floor(originY))
        return false;
    x = static_cast<int>(originX);
    y = static_cast<int>(originY);
    return true;
}

// The surface's memory as an X image (not owning it): the server's pixel size for 24-bit colour
// must be 32 bits, as it is on every current server.
XImage* ImageOver(Display* display, Visual* visual, const gdi::Surface& surface)
{
    if (surface.StrideBytes() <= 0 || surface.Width() <= 0 || surface.Height() <= 0)
        return nullptr;
    auto* pixels = reinterpret_cast<char*>(const_cast<std::uint32_t*>(surface.Row(0)));
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, pixels, static_cast<unsigned>(surface.Width()),
                                 static_cast<unsigned>(surface.Height()), 32, static_cast<int>(surface.StrideBytes()));
    if (!image)
        return nullptr;
    image->byte_order = LSBFirst;  // the words as this machine stores them; Xlib swaps for a server that differs
    if (image->bits_per_pixel == 32)
        return image;
    image->data = nullptr;
    XDestroyImage(image);
    return nullptr;
}

} // namespace

bool PutSurfaceOnXDrawable(cairo_t* cr, const gdi::Surface& surface)
{
    cairo_surface_t* target = cairo_get_target(cr);
    int originX = 0;
    int originY = 0;
    if (!TakesSurfacePixels(target) || !OriginOnDrawable(cr, target, originX, originY))
        return false;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    Display* display = cairo_xlib_surface_get_display(target);
    XImage* image = ImageOver(display, cairo_xlib_surface_get_visual(target), surface);
    if (!image) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    // Whatever cairo still holds for the drawable goes first; what is put here is cairo's to
    // know about after.
    cairo_surface_flush(target);
    const Drawable drawable = cairo_xlib_surface_get_drawable(target);
    GdkDisplay* gdkDisplay = gdk_x11_lookup_xdisplay(display);
    if (gdkDisplay)
        gdk_x11_display_error_trap_push(gdkDisplay);
    GC gc = XCreateGC(display, drawable, 0, nullptr);
    const long bandRows = std::max<long>(1, kBandBytes / surface.StrideBytes());
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const int left = std::max(0, static_cast<int>(std::floor(r.x)));
        const int top = std::max(0, static_cast<int>(std::floor(r.y)));
        const int right = std::min(surface.Width(), static_cast<int>(std::ceil(r.x + r.width)));
        const int bottom = std::min(surface.Height(), static_cast<int>(std::ceil(r.y + r.height)));
        for (int y = top; y < bottom && left < right; y += static_cast<int>(bandRows)) {
            const int rows = static_cast<int>(std::min<long>(bandRows, bottom - y));
            XPutImage(display, drawable, gc, image, left, y, left + originX, y + originY,
                      static_cast<unsigned>(right - left), static_cast<unsigned>(rows));
        }
    }
    XFreeGC(display, gc);
    if (gdkDisplay)
        gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    image->data = nullptr;  // the surface's memory stays the surface's
    XDestroyImage(image);
    cairo_rectangle_list_destroy(clip);
    cairo_surface_mark_dirty(target);
    return true;
}

} // namespace gtkbackend
