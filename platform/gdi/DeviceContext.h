#pragma once
// The state behind an HDC: where it draws, what is selected, colours, modes, mapping and clip.
// Internal to platform/gdi.
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"

#include <memory>
#include <optional>
#include <vector>

namespace gdi {

class VectorCanvas;

struct DcState {
    std::shared_ptr<PenObject> pen;
    std::shared_ptr<BrushObject> brush;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BitmapObject> bitmap;
    std::shared_ptr<GdiObject> palette;
    HGDIOBJ penHandle = nullptr;
    HGDIOBJ brushHandle = nullptr;
    HGDIOBJ fontHandle = nullptr;
    HGDIOBJ bitmapHandle = nullptr;
    HGDIOBJ paletteHandle = nullptr;

    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int textCharExtra = 0;

    int mapMode = MM_TEXT;
    POINT windowOrg;
    POINT viewportOrg;
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    POINT current;
    POINT brushOrg;

    std::optional<Region> clip;  // device coordinates; none means "no clip region"
};

} // namespace gdi

struct HDC__ {
    enum class Kind { Window, Memory };

    Kind kind = Kind::Memory;
    gdi::Surface* windowSurface = nullptr;  // window DCs
    POINT origin;                           // device (0,0) on the surface
    RECT bounds;                            // window DCs: the drawable part of the surface
    std::optional<gdi::Region> visible;     // window DCs: a finer visible region (surface coordinates)
    bool printing = false;
    int dpi = 96;  // printer DCs report their own resolution
    std::shared_ptr<gdi::VectorCanvas> vector;  // printer DCs whose pages keep their drawing as drawing
    gdi::DcState state;
    std::vector<gdi::DcState> saved;

    // The surface drawn on, or null (memory DC without pixels).
    gdi::Surface* Target() const;
    bool Mono() const;
    // The effective clip on the surface: the drawable part intersected with the clip region.
    const gdi::Region& SurfaceClip();
    void ClipChanged() { m_clipValid = false; }

    // Mapping: logical -> device (relative to the DC) and the reverse.
    POINT ToDevice(double x, double y) const;
    void ToDeviceF(double x, double y, double& dx, double& dy) const;
    POINT ToLogical(int x, int y) const;
    double ScaleX() const;
    double ScaleY() const;
    // A logical length along x or y in device pixels (absolute).
    int DeviceLengthX(int logical) const;
    int DeviceLengthY(int logical) const;
    // A logical rectangle as a normalised device rectangle, then on the surface.
    RECT ToDeviceRect(const RECT& logical) const;
    RECT ToSurfaceRect(const RECT& logical) const;

private:
    gdi::Region m_clip;
    bool m_clipValid = false;
    // What the cached clip was computed for: a resized or swapped surface invalidates it.
    const gdi::Surface* m_clipSurface = nullptr;
    int m_clipWidth = -1;
    int m_clipHeight = -1;
};

namespace gdi {

// Valid DCs only (null for stale or foreign handles).
HDC__* FindDc(HDC hdc);

// Opens an API call on `hdc`: binds `dc` to it, or returns `fail` for a handle that is no DC.
#define DC_OR(fail)          \
    HDC__* dc = FindDc(hdc); \
    if (!dc)                 \
        return fail;

// Per-call access to a DC's pixels: mirrored DIB sections are pulled before and pushed after.
class TargetAccess {
public:
    explicit TargetAccess(HDC__* dc);
    ~TargetAccess();
    TargetAccess(const TargetAccess&) = delete;
    TargetAccess& operator=(const TargetAccess&) = delete;
    Surface* surface() const { return m_surface; }
    explicit operator bool() const { return m_surface != nullptr; }
    void MarkRead() { m_readOnly = true; }

private:
    HDC__* m_dc;
    Surface* m_surface = nullptr;
    bool m_readOnly = false;
};

} // namespace gdi
