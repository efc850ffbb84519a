#pragma once
// Runs one drawing call against a DC's pixels. Internal to platform/gdi.
#include "platform/gdi/Painter.h"

#include <algorithm>
#include <utility>

namespace gdi {

template <class F>
BOOL PaintCall(HDC hdc, F&& paint)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    TargetAccess access(dc);
    if (!access)
        return TRUE;
    Painter painter(*dc, *access.surface());
    paint(*dc, painter);
    return TRUE;
}

// `r` with its left not right of its right and its top not below its bottom.
inline RECT NormalRect(RECT r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// A logical point on the surface.
inline POINT SurfacePoint(const HDC__& dc, int x, int y)
{
    const POINT p = dc.ToDevice(x, y);
    auto add = [](LONG a, LONG b) {
        return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(a) + b, -2147483647LL, 2147483647LL));
    };
    return POINT{add(p.x, dc.origin.x), add(p.y, dc.origin.y)};
}

} // namespace gdi
