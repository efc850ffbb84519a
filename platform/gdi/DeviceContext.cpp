// Device contexts: the table of live DCs, DCs over window surfaces, the coordinate helpers of a
// DC, and creation, deletion, saved states and device capabilities. Objects, attributes,
// mapping, regions and clipping have files of their own (DcObjects, DcAttributes, DcMapping,
// RegionCalls, DcClipping).
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace gdi {

// Builds the stock object for one index.
HGDIOBJ MakeStockObject(int index);

namespace {

// Owns every live DC, keyed by its own address, which is also its HDC handle. The mutex guards
// only the map, not the DCs themselves.
struct DcTable {
    std::mutex mutex;
    std::unordered_map<HDC__*, std::unique_ptr<HDC__>> dcs;
};

DcTable& Dcs()
{
    // Allocated on the heap and never freed, so the table is not destroyed along with the other
    // statics at exit.
    static DcTable* table = new DcTable;
    return *table;
}

HDC AddDc(std::unique_ptr<HDC__> dc)
{
    HDC__* raw = dc.get();
    DcTable& t = Dcs();
    std::lock_guard lock(t.mutex);
    t.dcs.emplace(raw, std::move(dc));
    return raw;
}

// New DCs start with a black pen, a white brush, the system font and the default palette. No
// bitmap is selected here; CreateCompatibleDC adds one for memory DCs.
void SelectDefaults(DcState& s)
{
    s.penHandle = GetStockObject(BLACK_PEN);
    s.pen = FindPen(s.penHandle);
    s.brushHandle = GetStockObject(WHITE_BRUSH);
    s.brush = FindBrush(s.brushHandle);
    s.fontHandle = GetStockObject(SYSTEM_FONT);
    s.font = FindFont(s.fontHandle);
    s.paletteHandle = GetStockObject(DEFAULT_PALETTE);
    s.palette = FindObject(s.paletteHandle);
}

// Screen size used for screen DCs and device caps until SetScreenSize changes it.
int g_screenWidth = 1920;
int g_screenHeight = 1080;

} // namespace

HDC__* FindDc(HDC hdc)
{
    if (!hdc)
        return nullptr;
    DcTable& t = Dcs();
    std::lock_guard lock(t.mutex);
    // The handle is checked by looking it up, never by dereferencing it, so a stale or foreign
    // handle yields null instead of touching memory.
    return t.dcs.count(hdc) ? hdc : nullptr;
}

void SetScreenSize(int width, int height)
{
    // Sizes below 1 are raised to 1.
    g_screenWidth = std::max(1, width);
    g_screenHeight = std::max(1, height);
}

int ScreenWidth() { return g_screenWidth; }
int ScreenHeight() { return g_screenHeight; }

HDC CreateSurfaceDC(Surface& surface, POINT origin, const RECT& clip)
{
    auto dc = std::make_unique<HDC__>();
    dc->kind = HDC__::Kind::Window;
    // The surface is held by raw pointer, so it must outlive the DC or be replaced through
    // RetargetSurfaceDC first. clip is in surface coordinates.
    dc->windowSurface = &surface;
    dc->origin = origin;
    dc->bounds = clip;
    SelectDefaults(dc->state);
    return AddDc(std::move(dc));
}

HDC CreateScreenDC()
{
    auto dc = std::make_unique<HDC__>();
    dc->kind = HDC__::Kind::Window;
    // A screen DC has no surface, so Target() is null and drawing has nowhere to land.
    dc->bounds = RECT{0, 0, ScreenWidth(), ScreenHeight()};
    SelectDefaults(dc->state);
    return AddDc(std::move(dc));
}

void RetargetSurfaceDC(HDC hdc, Surface& surface, POINT origin, const RECT& clip)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || dc->kind != HDC__::Kind::Window)
        return;
    dc->windowSurface = &surface;
    dc->origin = origin;
    dc->bounds = clip;
    // The cached clip depends on the surface, origin and bounds, so it is invalidated.
    dc->ClipChanged();
}

void SetSurfaceDCVisibleRegion(HDC hdc, const Region* visible)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || dc->kind != HDC__::Kind::Window)
        return;
    // The region is copied. A null pointer removes the finer visible region, leaving only bounds.
    if (visible)
        dc->visible = *visible;
    else
        dc->visible.reset();
    dc->ClipChanged();
}

Surface* SurfaceOf(HDC hdc, POINT* origin)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    if (origin)
        *origin = dc->origin;
    return dc->Target();
}

TargetAccess::TargetAccess(HDC__* dc) : m_dc(dc)
{
    if (!dc)
        return;
    m_surface = dc->Target();
    // The bits are pulled into the surface before the call uses it. The destructor pushes them
    // back unless MarkRead() was called. A null DC or a DC with no target leaves the access false.
    if (m_surface && dc->kind == HDC__::Kind::Memory && dc->state.bitmap)
        dc->state.bitmap->PullBits();
}

TargetAccess::~TargetAccess()
{
    if (m_surface && !m_readOnly && m_dc->kind == HDC__::Kind::Memory && m_dc->state.bitmap)
        m_dc->state.bitmap->PushBits();
}

} // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------------------------
// HDC__ members

Surface* HDC__::Target() const
{
    if (kind == Kind::Window)
        return windowSurface;
    // A memory DC draws on the surface of its selected bitmap, or on nothing when there is none.
    return state.bitmap ? state.bitmap->surface.get() : nullptr;
}

bool HDC__::Mono() const
{
    return kind == Kind::Memory && state.bitmap && state.bitmap->bitsPerPixel == 1;
}

const Region& HDC__::SurfaceClip()
{
    Surface* target = Target();
    // The cached clip is reused only while it is still valid and the same target still has the
    // same size. Resizing or swapping the surface forces a rebuild.
    if (m_clipValid && target == m_clipSurface && (!target || (target->Width() == m_clipWidth &&
                                                               target->Height() == m_clipHeight)))
        return m_clip;
    m_clipSurface = target;
    m_clipWidth = target ? target->Width() : -1;
    m_clipHeight = target ? target->Height() : -1;
    RECT area{};
    if (Surface* s = target) {
        area = RECT{0, 0, s->Width(), s->Height()};
        // Only window DCs are limited by bounds and by the visible region. Memory DCs use the
        // whole surface, and with no target the clip is empty.
        if (kind == Kind::Window) {
            area.left = std::max(area.left, bounds.left);
            area.top = std::max(area.top, bounds.top);
            area.right = std::min(area.right, bounds.right);
            area.bottom = std::min(area.bottom, bounds.bottom);
        }
    }
    m_clip = Region(area);
    if (kind == Kind::Window && visible)
        m_clip = Region::Combine(m_clip, *visible, RGN_AND);
    if (state.clip) {
        Region user = *state.clip;
        // The user clip is DC-relative and is shifted by origin into surface coordinates. With
        // origin (10,20), a clip of (0,0,5,5) becomes (10,20,15,25).
        user.Offset(origin.x, origin.y);
        m_clip = Region::Combine(m_clip, user, RGN_AND);
    }
    m_clipValid = true;
    return m_clip;
}

void HDC__::ToDeviceF(double x, double y, double& dx, double& dy) const
{
    const DcState& s = state;
    // MM_TEXT ignores the extents and only shifts by the origins.
    if (s.mapMode == MM_TEXT) {
        dx = x - s.windowOrg.x + s.viewportOrg.x;
        dy = y - s.windowOrg.y + s.viewportOrg.y;
        return;
    }
    // In MM_LOMETRIC with zero origins, logical x 254 gives 254*96/254 = 96.
    dx = (x - s.windowOrg.x) * s.viewportExt.cx / static_cast<double>(s.windowExt.cx) + s.viewportOrg.x;
    dy = (y - s.windowOrg.y) * s.viewportExt.cy / static_cast<double>(s.windowExt.cy) + s.viewportOrg.y;
}

namespace {
LONG RoundToLong(double v)
{
    // Rounds half toward positive infinity, so -2.5 becomes -2 and 2.5 becomes 3. The clamp keeps
    // values beyond the LONG range from overflowing the cast.
    return static_cast<LONG>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
}
} // namespace

POINT HDC__::ToDevice(double x, double y) const
{
    double dx, dy;
    ToDeviceF(x, y, dx, dy);
    return POINT{RoundToLong(dx), RoundToLong(dy)};
}

POINT HDC__::ToLogical(int x, int y) const
{
    const DcState& s = state;
    if (s.mapMode == MM_TEXT)
        return POINT{x - s.viewportOrg.x + s.windowOrg.x, y - s.viewportOrg.y + s.windowOrg.y};
    // This is the inverse of ToDeviceF. SetExtent refuses zero, so the divisions stay defined.
    const double lx = (x - s.viewportOrg.x) * static_cast<double>(s.windowExt.cx) / s.viewportExt.cx + s.windowOrg.x;
    const double ly = (y - s.viewportOrg.y) * static_cast<double>(s.windowExt.cy) / s.viewportExt.cy + s.windowOrg.y;
    return POINT{RoundToLong(lx), RoundToLong(ly)};
}

double HDC__::ScaleX() const
{
    // Signed device units per logical unit. In the metric modes ScaleY is negative.
    return state.mapMode == MM_TEXT ? 1.0 : state.viewportExt.cx / static_cast<double>(state.windowExt.cx);
}

double HDC__::ScaleY() const
{
    return state.mapMode == MM_TEXT ? 1.0 : state.viewportExt.cy / static_cast<double>(state.windowExt.cy);
}

int HDC__::DeviceLengthX(int logical) const
{
    // Origins are ignored and the sign dropped, so this suits widths and heights. In MM_LOMETRIC,
    // 100 logical units give lround(100*96/254) = lround(37.8) = 38 pixels.
    return static_cast<int>(std::lround(std::fabs(logical * ScaleX())));
}

int HDC__::DeviceLengthY(int logical) const
{
    return static_cast<int>(std::lround(std::fabs(logical * ScaleY())));
}

RECT HDC__::ToDeviceRect(const RECT& logical) const
{
    POINT a = ToDevice(logical.left, logical.top);
    POINT b = ToDevice(logical.right, logical.bottom);
    // Normalised because the y flip of the metric modes turns top and bottom around on the device.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT HDC__::ToSurfaceRect(const RECT& logical) const
{
    RECT r = ToDeviceRect(logical);
    // Device coordinates plus the DC's origin on its surface.
    return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

// ---------------------------------------------------------------------------------------------
// Device contexts

HDC CreateCompatibleDC(HDC)
{
    // The reference DC is ignored. The new memory DC starts with the default bitmap. bounds is not
    // consulted for memory DCs when the clip is built.
    auto dc = std::make_unique<HDC__>();
    dc->kind = HDC__::Kind::Memory;
    SelectDefaults(dc->state);
    dc->state.bitmapHandle = DefaultBitmap();
    dc->state.bitmap = FindBitmap(dc->state.bitmapHandle);
    dc->bounds = RECT{0, 0, 1, 1};
    return AddDc(std::move(dc));
}

HDC CreateDC(LPCSTR driver, LPCSTR, LPCSTR, const void*)
{
    // Only the "DISPLAY" driver is recognised. Any other name, or null, yields null.
    if (!driver || std::strcmp(driver, "DISPLAY") != 0)
        return nullptr;
    return CreateScreenDC();
}

BOOL DeleteDC(HDC hdc)
{
    std::unique_ptr<HDC__> doomed;
    {
        auto& t = Dcs();
        std::lock_guard lock(t.mutex);
        auto it = t.dcs.find(hdc);
        if (it == t.dcs.end())
            return FALSE;
        // Ownership is moved out under the lock. The DC, and its shared references to the selected
        // objects, is destroyed when doomed leaves scope, after the lock is released.
        doomed = std::move(it->second);
        t.dcs.erase(it);
    }
    return TRUE;
}

int SaveDC(HDC hdc)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    // The result is the new depth, so the first save returns 1.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // A negative value counts back from the newest save: at depth 3, -1 selects 3 and -3 selects
    // 1. Anything outside 1..depth fails and changes nothing.
    const int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return FALSE;
    dc->state = dc->saved[static_cast<size_t>(target - 1)];
    // The restored entry is removed together with every save above it. Restoring 2 at depth 3
    // leaves only save 1.
    dc->saved.resize(static_cast<size_t>(target - 1));
    dc->ClipChanged();
    return TRUE;
}

void SetDcPrinting(HDC hdc, bool printing)
{
    if (HDC__* dc = FindDc(hdc))
        dc->printing = printing;
}

void SetDcResolution(HDC hdc, int dotsPerInch)
{
    if (HDC__* dc = FindDc(hdc); dc && dotsPerInch > 0)
        dc->dpi = dotsPerInch;
}

BOOL IsDcPrinting(HDC hdc)
{
    HDC__* dc = FindDc(hdc);
    return dc && dc->printing ? TRUE : FALSE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    HDC__* dc = FindDc(hdc);
    int w = ScreenWidth(), h = ScreenHeight();
    // Sizes are the screen's unless the DC is printing and has a surface, in which case they are
    // that surface's. A handle that is no DC still gets screen values at 96 dpi.
    if (dc && dc->printing) {
        if (Surface* s = dc->Target()) {
            w = s->Width();
            h = s->Height();
        }
    }
    const bool mono = dc && dc->Mono();
    switch (index) {
    case TECHNOLOGY: return dc && dc->printing ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return w;
    case VERTRES: return h;
    // Millimetres from pixels at the DC's dpi. For example, 1920*254/(10*96) gives 508.
    case HORZSIZE: return w * 254 / (10 * (dc ? dc->dpi : 96));  // millimetres
    case VERTSIZE: return h * 254 / (10 * (dc ? dc->dpi : 96));
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return dc ? dc->dpi : 96;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return dc && dc->printing ? w : 0;
    case PHYSICALHEIGHT: return dc && dc->printing ? h : 0;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    case SHADEBLENDCAPS: return 0x7F;
    default: return 0;
    }
}
