// Mapping modes: window and viewport origins and extents, and conversion between logical
// and device coordinates.
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Gdi.h"

#include <cmath>
#include <utility>

using namespace gdi;

// ---------------------------------------------------------------------------------------------
// Mapping

namespace {

// In isotropic mode both axes must scale equally, so the viewport extent on the axis with the
// larger scale is shrunk to match the smaller scale, and it keeps its sign. For example, a window
// of {100,100} and a viewport of {200,-50} give sx 2 and sy 0.5, so cx becomes lround(100*0.5)=50
// and the viewport becomes {50,-50}. A zero window extent leaves both extents unchanged.
void FixIsotropic(DcState& s)
{
    if (s.mapMode != MM_ISOTROPIC || s.windowExt.cx == 0 || s.windowExt.cy == 0)
        return;
    const double sx = std::fabs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx);
    const double sy = std::fabs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy);
    if (sx < sy) {
        const LONG v = static_cast<LONG>(std::lround(std::fabs(static_cast<double>(s.windowExt.cy)) * sx));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
    } else if (sy < sx) {
        const LONG v = static_cast<LONG>(std::lround(std::fabs(static_cast<double>(s.windowExt.cx)) * sy));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
    }
}

// Sets the window or the viewport origin, handing back the one before.
BOOL SetOrigin(HDC hdc, POINT DcState::*origin, int x, int y, POINT* previous)
{
    // Origins are taken in every mapping mode, unlike extents. The pointer to member lets this one
    // body serve both the window and the viewport origin.
    DC_OR(FALSE)
    if (previous) *previous = dc->state.*origin;
    dc->state.*origin = POINT{x, y};
    return TRUE;
}

// Sets the window or the viewport extent, handing back the one before. Only the isotropic and
// anisotropic modes take a new extent, and never a zero one.
BOOL SetExtent(HDC hdc, SIZE DcState::*extent, int x, int y, SIZE* previous)
{
    DC_OR(FALSE)
    if (previous) *previous = dc->state.*extent;
    // In the fixed modes the call still succeeds and reports the old extent, but the extent set by
    // SetMapMode stays as it is.
    if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC)
        return TRUE;
    // Zero is refused because ToDevice divides by the window extent and ToLogical divides by the
    // viewport extent.
    if (x == 0 || y == 0)
        return FALSE;
    dc->state.*extent = SIZE{x, y};
    // After either extent changes in isotropic mode, the viewport extent is equalised again at
    // once.
    FixIsotropic(dc->state);
    return TRUE;
}

} // namespace

int SetMapMode(HDC hdc, int mode)
{
    // Returns the previous mode. It returns 0 for a handle that is no DC or for a mode outside
    // MM_TEXT..MM_ANISOTROPIC, and then the DC is not touched. Origins are never reset by a mode
    // change.
    DC_OR(0)
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    DcState& s = dc->state;
    const int previous = s.mapMode;
    s.mapMode = mode;
    // The metric modes set the window extent to logical units per inch against 96 device pixels
    // per inch. Device y is negative so that logical y grows upward: in MM_LOMETRIC, logical
    // (254,254) maps to device (96,-96) relative to the origins.
    auto metric = [&s](LONG unitsPerInch) {
        s.windowExt = SIZE{unitsPerInch, unitsPerInch};
        s.viewportExt = SIZE{96, -96};
    };
    switch (mode) {
    case MM_TEXT: s.windowExt = SIZE{1, 1}; s.viewportExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: metric(254); break;
    case MM_HIMETRIC: metric(2540); break;
    case MM_LOENGLISH: metric(100); break;
    case MM_HIENGLISH: metric(1000); break;
    case MM_TWIPS: metric(1440); break;
    // Isotropic keeps the extents already set and only equalises them. Anisotropic, through the
    // default case, keeps them exactly as they are.
    case MM_ISOTROPIC: FixIsotropic(s); break;
    default: break;
    }
    return previous;
}

int GetMapMode(HDC hdc) { DC_OR(0) return dc->state.mapMode; }

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetOrigin(hdc, &DcState::windowOrg, x, y, previous);
}
BOOL GetWindowOrgEx(HDC hdc, POINT* out) { DC_OR(FALSE) if (out) *out = dc->state.windowOrg; return TRUE; }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous)
{
    // The previous value handed back is the origin before the offset was applied.
    DC_OR(FALSE)
    return SetWindowOrgEx(hdc, dc->state.windowOrg.x + dx, dc->state.windowOrg.y + dy, previous);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetOrigin(hdc, &DcState::viewportOrg, x, y, previous);
}
BOOL GetViewportOrgEx(HDC hdc, POINT* out) { DC_OR(FALSE) if (out) *out = dc->state.viewportOrg; return TRUE; }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous)
{
    DC_OR(FALSE)
    return SetViewportOrgEx(hdc, dc->state.viewportOrg.x + dx, dc->state.viewportOrg.y + dy, previous);
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous)
{
    return SetExtent(hdc, &DcState::windowExt, x, y, previous);
}
BOOL GetWindowExtEx(HDC hdc, SIZE* out) { DC_OR(FALSE) if (out) *out = dc->state.windowExt; return TRUE; }
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous)
{
    return SetExtent(hdc, &DcState::viewportExt, x, y, previous);
}
BOOL GetViewportExtEx(HDC hdc, SIZE* out) { DC_OR(FALSE) if (out) *out = dc->state.viewportExt; return TRUE; }
BOOL LPtoDP(HDC hdc, POINT* points, int count)
{
    // Points are converted in place. A null array, or a count of zero or less, converts nothing
    // and still succeeds. Results are rounded to whole device units, so under scaling DPtoLP after
    // LPtoDP need not give back the original points.
    DC_OR(FALSE)
    for (int i = 0; points && i < count; ++i)
        points[i] = dc->ToDevice(points[i].x, points[i].y);
    return TRUE;
}
BOOL DPtoLP(HDC hdc, POINT* points, int count)
{
    DC_OR(FALSE)
    for (int i = 0; points && i < count; ++i)
        points[i] = dc->ToLogical(points[i].x, points[i].y);
    return TRUE;
}
