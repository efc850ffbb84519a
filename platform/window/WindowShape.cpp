// Shaped and keyed windows: window regions (SetWindowRgn) and the colour key of layered
// windows. A window draws only inside its region and the regions of its ancestors; a point
// outside them, or on a pixel of a top-level's key colour, is no part of the window, so hit
// tests go on to what is below. The desktop hears of both through the host.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/RegionHandles.h"
#include "platform/gdi/Surface.h"
#include "platform/window/Internals.h"
#include "platform/window/WindowShape.h"

using window::WindowPtr;
namespace detail = window::detail;

namespace {

constexpr std::uint32_t PixelOf(COLORREF colour)
{
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

bool OnKeyColour(const window::WindowRecord& w, POINT p)
{
    if (!w.colorKey || w.IsChild() || !w.surface)
        return false;
    const gdi::Surface& surface = *w.surface;
    if (p.x < 0 || p.y < 0 || p.x >= surface.Width() || p.y >= surface.Height())
        return false;
    return (surface.Pixel(p.x, p.y) & 0xFFFFFFu) == PixelOf(*w.colorKey);
}

void TellDesktop(const window::WindowRecord& w)
{
    window::Host* host = window::CurrentHost();
    if (host && !w.IsChild())
        host->TopLevelShape(w.hwnd, w.shapeRegion ? &*w.shapeRegion : nullptr);
}

} // namespace

namespace window::detail {

bool OutsideShape(const WindowRecord& w, POINT inWindow)
{
    if (w.shapeRegion && !w.shapeRegion->Contains(inWindow.x, inWindow.y))
        return true;
    return OnKeyColour(w, inWindow);
}

std::optional<gdi::Region> ShapeInTop(const WindowRecord& w)
{
    std::optional<gdi::Region> visible;
    for (WindowPtr at = Find(w.hwnd); at; at = at->IsChild() ? Find(at->parent) : nullptr) {
        if (!at->shapeRegion)
            continue;
        gdi::Region placed = *at->shapeRegion;
        const POINT origin = WindowOriginInTop(*at);
        placed.Offset(origin.x, origin.y);
        visible = visible ? gdi::Region::Combine(*visible, placed, RGN_AND) : placed;
    }
    return visible;
}

void DropShape(WindowRecord& w)
{
    if (w.shape)
        DeleteObject(w.shape);
    w.shape = nullptr;
    w.shapeRegion.reset();
    w.colorKey.reset();
}

} // namespace window::detail

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return 0;
    std::optional<gdi::Region> shape;
    if (region) {
        shape = gdi::RegionOfHandle(region);
        if (!shape)
            return 0;  // not a region: the old one stays
    }
    if (w->shape && w->shape != region)
        DeleteObject(w->shape);
    w->shape = region;
    w->shapeRegion = std::move(shape);
    TellDesktop(*w);
    if (redraw) {
        // What the old region hid and the new one shows is painted again; a child's parent
        // paints where the child no longer covers it.
        detail::InvalidateFrame(w);
        detail::InvalidateClient(w, nullptr, true, true);
        if (w->IsChild())
            detail::InvalidateParentArea(*w);
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN out)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w || !w->shape || !out)
        return ERROR;
    return CombineRgn(out, w->shape, nullptr, RGN_COPY);
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w || w->IsChild() || !(w->exStyle & WS_EX_LAYERED))
        return FALSE;
    const bool keyed = (flags & LWA_COLORKEY) != 0;
    // The colour key first: when the desktop cannot key a colour out, nothing changes. A call
    // without LWA_COLORKEY turns an earlier key off.
    window::Host* host = window::CurrentHost();
    if (host && !host->TopLevelColorKey(hwnd, keyed, key & 0xFFFFFF) && keyed)
        return FALSE;
    if (keyed)
        w->colorKey = key & 0xFFFFFF;
    else
        w->colorKey.reset();
    if (host && (flags & LWA_ALPHA))
        host->TopLevelOpacity(hwnd, alpha);
    return TRUE;
}
