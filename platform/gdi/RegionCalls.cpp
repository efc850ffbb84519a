// Region handles: creation from rectangles, ellipses and polygons, combination, moving and
// hit tests.
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/RegionData.h"

#include <algorithm>
#include <cstring>

using namespace gdi;

// ---------------------------------------------------------------------------------------------
// Regions

namespace {

// Moves the region into a new region object and returns the handle that RegisterObject gives it.
HRGN NewRegion(Region region)
{
    auto r = std::make_shared<RegionObject>();
    r->region = std::move(region);
    return static_cast<HRGN>(RegisterObject(r));
}

// Swaps reversed corners: (10, 5, 2, 8) gives left 2, top 5, right 10, bottom 8.
RECT Normalised(int l, int t, int r, int b)
{
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return NewRegion(Region(Normalised(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* r)
{
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    const RECT r = Normalised(left, top, right, bottom);
    // The ellipse size is a full width and height, halved here into radii; RoundRectPoints then
    // limits them to the box.
    const PointList pts = RoundRectPoints(r.left, r.top, r.right, r.bottom, ellipseWidth / 2.0, ellipseHeight / 2.0);
    return NewRegion(ScanPolygons({pts}, false).ToRegion());
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    const RECT r = Normalised(left, top, right, bottom);
    // Centre and radii come from the box. For example, (0, 0, 10, 6) gives centre (5, 3) and radii
    // 5 and 3, and sampling at pixel centres leaves column 10 and row 6 out.
    const PointList pts = EllipsePoints((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, (r.right - r.left) / 2.0,
                                        (r.bottom - r.top) / 2.0);
    return NewRegion(ScanPolygons({pts}, false).ToRegion());
}

HRGN CreateEllipticRgnIndirect(const RECT* r)
{
    return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    // A count of zero still produces a handle, to an empty region, because ScanPolygons skips
    // lists with fewer than three points.
    if (!points || count < 0)
        return nullptr;
    PointList pts;
    for (int i = 0; i < count; ++i)
        pts.push_back(PointD{static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
    // WINDING selects the nonzero rule; any other fill mode uses even-odd.
    return NewRegion(ScanPolygons({pts}, fillMode == WINDING).ToRegion());
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    auto d = FindRegion(dest);
    auto ra = FindRegion(a);
    if (!d || !ra)
        return ERROR;
    // RGN_COPY needs no second region, so b is only looked up for the other modes.
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return d->region.Kind();
    }
    auto rb = FindRegion(b);
    // A mode outside RGN_AND..RGN_DIFF fails without touching dest.
    if (!rb || mode < RGN_AND || mode > RGN_DIFF)
        return ERROR;
    // Combine builds a new region from both inputs before the assignment, so dest may be the same
    // handle as a or b.
    d->region = Region::Combine(ra->region, rb->region, mode);
    return d->region.Kind();
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = FindRegion(a);
    auto rb = FindRegion(b);
    // An unknown handle on either side gives FALSE.
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    auto r = FindRegion(rgn);
    if (!r)
        return ERROR;
    r->region.Offset(dx, dy);
    return r->region.Kind();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    auto r = FindRegion(rgn);
    if (!r)
        return FALSE;
    // Reversed corners are swapped; an empty rectangle leaves an empty region.
    r->region = Region(Normalised(left, top, right, bottom));
    return TRUE;
}

int GetRgnBox(HRGN rgn, RECT* out)
{
    auto r = FindRegion(rgn);
    if (!r)
        return ERROR;
    // out may be null when the caller only wants the kind.
    if (out)
        *out = r->region.Bounds();
    return r->region.Kind();
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    auto r = FindRegion(rgn);
    return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect)
{
    auto r = FindRegion(rgn);
    return r && rect && r->region.Intersects(*rect) ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data)
{
    auto r = FindRegion(rgn);
    if (!r)
        return 0;
    const std::vector<RECT> rects = r->region.Rects();
    // Bytes needed are the header plus one RECT per span per band. For example, three rectangles
    // need sizeof(RGNDATAHEADER) + 3 * sizeof(RECT).
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // With null data or too small a size, nothing is written and only the needed size is returned.
    if (!data || size < needed)
        return needed;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = r->region.Bounds();
    // The rectangles go into Buffer directly after the header, in the order Rects returns them.
    if (!rects.empty())
        std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return needed;
}
