// Clipping: the clip region a device context draws through, its box, and the tests for
// whether a point or rectangle is visible.
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>

using namespace gdi;

// ---------------------------------------------------------------------------------------------
// Clipping

namespace {

// The whole drawable area in device coordinates (what "no clip region" means).
Region DeviceArea(HDC__& dc)
{
    // SurfaceClip includes the user clip, so when one is set it is removed, the cache refreshed
    // through ClipChanged and the bare area read, then the clip is put back and refreshed again.
    Region area = dc.SurfaceClip();
    if (dc.state.clip) {
        // Recompute without the user clip.
        auto saved = std::move(dc.state.clip);
        dc.state.clip.reset();
        dc.ClipChanged();
        area = dc.SurfaceClip();
        dc.state.clip = std::move(saved);
        dc.ClipChanged();
    }
    // Subtracting origin turns surface coordinates into device coordinates.
    area.Offset(-dc.origin.x, -dc.origin.y);
    return area;
}

int ClipKind(HDC__& dc)
{
    return dc.SurfaceClip().Kind();
}

} // namespace

// Returns the kind of the effective clip, with its bounds in logical units; min and max reorder
// the corners because the mapping may flip an axis, so device y 0 and 100 mapping to logical 0 and
// -100 come out as top -100, bottom 0.
int GetClipBox(HDC hdc, RECT* out)
{
    DC_OR(ERROR)
    const Region& clip = dc->SurfaceClip();
    RECT r = clip.Bounds();
    OffsetRect(&r, -dc->origin.x, -dc->origin.y);
    if (out) {
        POINT a = dc->ToLogical(r.left, r.top);
        POINT b = dc->ToLogical(r.right, r.bottom);
        *out = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    return clip.Kind();
}

int GetClipRgn(HDC hdc, HRGN out)
{
    DC_OR(-1)
    auto r = FindRegion(out);
    if (!r)
        return -1;
    // No user clip gives 0 and leaves out untouched; otherwise the clip is copied into out and 1
    // returned.
    if (!dc->state.clip)
        return 0;
    r->region = *dc->state.clip;
    return 1;
}

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode)
{
    DC_OR(ERROR)
    auto r = FindRegion(rgn);
    // A null region is only allowed with RGN_COPY, where it removes the user clip.
    if (!r) {
        if (mode != RGN_COPY)
            return ERROR;
        dc->state.clip.reset();
        dc->ClipChanged();
        return ClipKind(*dc);
    }
    if (mode == RGN_COPY) {
        dc->state.clip = r->region;
    } else {
        // With no user clip the base is the whole device area, so for example RGN_DIFF clips to
        // everything outside rgn.
        const Region base = dc->state.clip ? *dc->state.clip : DeviceArea(*dc);
        dc->state.clip = Region::Combine(base, r->region, mode);
    }
    dc->ClipChanged();
    return ClipKind(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

namespace {

int CombineClip(HDC hdc, int left, int top, int right, int bottom, int mode)
{
    DC_OR(ERROR)
    const RECT r = dc->ToDeviceRect(RECT{left, top, right, bottom});
    const Region base = dc->state.clip ? *dc->state.clip : DeviceArea(*dc);
    dc->state.clip = Region::Combine(base, Region(r), mode);
    dc->ClipChanged();
    return ClipKind(*dc);
}

} // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return CombineClip(hdc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return CombineClip(hdc, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    DC_OR(ERROR)
    if (dc->state.clip) {
        // The offset is converted to device units and given back the sign of dx and dy.
        dc->state.clip->Offset(dc->DeviceLengthX(dx) * (dx < 0 ? -1 : 1), dc->DeviceLengthY(dy) * (dy < 0 ? -1 : 1));
        dc->ClipChanged();
    }
    return ClipKind(*dc);
}

BOOL RectVisible(HDC hdc, const RECT* r)
{
    DC_OR(FALSE)
    if (!r)
        return FALSE;
    return dc->SurfaceClip().Intersects(dc->ToSurfaceRect(*r)) ? TRUE : FALSE;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    DC_OR(FALSE)
    const POINT p = dc->ToDevice(x, y);
    return dc->SurfaceClip().Contains(p.x + dc->origin.x, p.y + dc->origin.y) ? TRUE : FALSE;
}
