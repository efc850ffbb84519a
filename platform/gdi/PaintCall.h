#pragma once
// Runs one drawing call against a DC's pixels. Internal to platform/gdi.
#include "platform/gdi/Painter.h"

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

// A logical point on the surface.
inline POINT SurfacePoint(const HDC__& dc, int x, int y)
{
    POINT p = dc.ToDevice(x, y);
    return POINT{p.x + dc.origin.x, p.y + dc.origin.y};
}

} // namespace gdi
