#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace gdi {

HGDIOBJ MakeStockObject(int index);

namespace {

struct DcTable {
    std::mutex mutex;
    std::unordered_map<HDC__*, std::unique_ptr<HDC__>> dcs;
};

DcTable& Dcs()
{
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

int g_screenWidth = 1920;
int g_screenHeight = 1080;

} // namespace

HDC__* FindDc(HDC hdc)
{
    if (!hdc)
        return nullptr;
    DcTable& t = Dcs();
    std::lock_guard lock(t.mutex);
    return t.dcs.count(hdc) ? hdc : nullptr;
}

void SetScreenSize(int width, int height)
{
    g_screenWidth = std::max(1, width);
    g_screenHeight = std::max(1, height);
}

int ScreenWidth() { return g_screenWidth; }
int ScreenHeight() { return g_screenHeight; }

HDC CreateSurfaceDC(Surface& surface, POINT origin, const RECT& clip)
{
    auto dc = std::make_unique<HDC__>();
    dc->kind = HDC__::Kind::Window;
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
    dc->ClipChanged();
}

void SetSurfaceDCVisibleRegion(HDC hdc, const Region* visible)
{
    HDC__* dc = FindDc(hdc);
    if (!dc || dc->kind != HDC__::Kind::Window)
        return;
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
    return state.bitmap ? state.bitmap->surface.get() : nullptr;
}

bool HDC__::Mono() const
{
    return kind == Kind::Memory && state.bitmap && state.bitmap->bitsPerPixel == 1;
}

const Region& HDC__::SurfaceClip()
{
    Surface* target = Target();
    if (m_clipValid && target == m_clipSurface && (!target || (target->Width() == m_clipWidth &&
                                                               target->Height() == m_clipHeight)))
        return m_clip;
    m_clipSurface = target;
    m_clipWidth = target ? target->Width() : -1;
    m_clipHeight = target ? target->Height() : -1;
    RECT area{};
    if (Surface* s = target) {
        area = RECT{0, 0, s->Width(), s->Height()};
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
        user.Offset(origin.x, origin.y);
        m_clip = Region::Combine(m_clip, user, RGN_AND);
    }
    m_clipValid = true;
    return m_clip;
}

void HDC__::ToDeviceF(double x, double y, double& dx, double& dy) const
{
    const DcState& s = state;
    if (s.mapMode == MM_TEXT) {
        dx = x - s.windowOrg.x + s.viewportOrg.x;
        dy = y - s.windowOrg.y + s.viewportOrg.y;
        return;
    }
    dx = (x - s.windowOrg.x) * s.viewportExt.cx / static_cast<double>(s.windowExt.cx) + s.viewportOrg.x;
    dy = (y - s.windowOrg.y) * s.viewportExt.cy / static_cast<double>(s.windowExt.cy) + s.viewportOrg.y;
}

namespace {
LONG RoundToLong(double v)
{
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
    const double lx = (x - s.viewportOrg.x) * static_cast<double>(s.windowExt.cx) / s.viewportExt.cx + s.windowOrg.x;
    const double ly = (y - s.viewportOrg.y) * static_cast<double>(s.windowExt.cy) / s.viewportExt.cy + s.windowOrg.y;
    return POINT{RoundToLong(lx), RoundToLong(ly)};
}

double HDC__::ScaleX() const
{
    return state.mapMode == MM_TEXT ? 1.0 : state.viewportExt.cx / static_cast<double>(state.windowExt.cx);
}

double HDC__::ScaleY() const
{
    return state.mapMode == MM_TEXT ? 1.0 : state.viewportExt.cy / static_cast<double>(state.windowExt.cy);
}

int HDC__::DeviceLengthX(int logical) const
{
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
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT HDC__::ToSurfaceRect(const RECT& logical) const
{
    RECT r = ToDeviceRect(logical);
    return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

// ---------------------------------------------------------------------------------------------
// Device contexts

HDC CreateCompatibleDC(HDC)
{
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
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    const int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return FALSE;
    dc->state = dc->saved[static_cast<size_t>(target - 1)];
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

// ---------------------------------------------------------------------------------------------
// Objects

HGDIOBJ GetStockObject(int index)
{
    static const auto table = [] {
        std::vector<HGDIOBJ> handles(20, nullptr);
        for (int i = 0; i < 20; ++i)
            handles[static_cast<size_t>(i)] = MakeStockObject(i);
        return handles;
    }();
    if (index < 0 || index >= static_cast<int>(table.size()))
        return nullptr;
    return table[static_cast<size_t>(index)];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    HDC__* dc = FindDc(hdc);
    auto obj = FindObject(object);
    if (!dc || !obj)
        return nullptr;
    DcState& s = dc->state;
    HGDIOBJ previous = nullptr;
    switch (obj->kind) {
    case ObjectKind::Pen:
        previous = s.penHandle;
        s.penHandle = object;
        s.pen = std::static_pointer_cast<PenObject>(obj);
        return previous;
    case ObjectKind::Brush:
        previous = s.brushHandle;
        s.brushHandle = object;
        s.brush = std::static_pointer_cast<BrushObject>(obj);
        return previous;
    case ObjectKind::Font:
        previous = s.fontHandle;
        s.fontHandle = object;
        s.font = std::static_pointer_cast<FontObject>(obj);
        return previous;
    case ObjectKind::Bitmap:
        if (dc->kind != HDC__::Kind::Memory)
            return nullptr;
        previous = s.bitmapHandle;
        s.bitmapHandle = object;
        s.bitmap = std::static_pointer_cast<BitmapObject>(obj);
        dc->ClipChanged();
        return previous;
    case ObjectKind::Region: {
        auto region = std::static_pointer_cast<RegionObject>(obj);
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    }
    case ObjectKind::Palette:
        previous = s.paletteHandle;
        s.paletteHandle = object;
        s.palette = obj;
        return previous;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    if (IsStockObject(object))
        return TRUE;
    return UnregisterObject(object) ? TRUE : FALSE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->state.penHandle;
    case OBJ_BRUSH: return dc->state.brushHandle;
    case OBJ_FONT: return dc->state.fontHandle;
    case OBJ_BITMAP: return dc->state.bitmapHandle;
    case OBJ_PAL: return dc->state.paletteHandle;
    default: return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    auto obj = FindObject(object);
    if (!obj)
        return 0;
    switch (obj->kind) {
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Region: return OBJ_REGION;
    case ObjectKind::Palette: return OBJ_PAL;
    }
    return 0;
}

namespace {

template <class T>
int CopyOut(const T& value, int size, LPVOID out)
{
    if (!out)
        return static_cast<int>(sizeof(T));
    const int n = std::min(size, static_cast<int>(sizeof(T)));
    if (n <= 0)
        return 0;
    std::memcpy(out, &value, static_cast<size_t>(n));
    return n;
}

BITMAP DescribeBitmap(const BitmapObject& b)
{
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = b.width;
    bm.bmHeight = b.height;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b.bitsPerPixel);
    if (b.dibSection) {
        bm.bmWidthBytes = b.RowBytes();
        bm.bmBits = b.Mirrored() ? const_cast<uint8_t*>(b.bits.data())
                                 : const_cast<uint8_t*>(b.ownedSurfaceBits.data());
    } else {
        bm.bmWidthBytes = ((b.width * b.bitsPerPixel + 15) / 16) * 2;
    }
    return bm;
}

} // namespace

int GetObject(HGDIOBJ object, int size, LPVOID out)
{
    auto obj = FindObject(object);
    if (!obj)
        return 0;
    switch (obj->kind) {
    case ObjectKind::Pen: {
        const auto& p = static_cast<const PenObject&>(*obj);
        LOGPEN log;
        log.lopnStyle = p.style;
        log.lopnWidth = POINT{p.width, 0};
        log.lopnColor = p.color;
        return CopyOut(log, size, out);
    }
    case ObjectKind::Brush: {
        const auto& b = static_cast<const BrushObject&>(*obj);
        LOGBRUSH log;
        log.lbStyle = b.style;
        log.lbColor = b.color;
        log.lbHatch = static_cast<ULONG_PTR>(b.hatch);
        return CopyOut(log, size, out);
    }
    case ObjectKind::Font: return CopyOut(static_cast<const FontObject&>(*obj).log, size, out);
    case ObjectKind::Bitmap: {
        const auto& b = static_cast<const BitmapObject&>(*obj);
        if (b.dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = DescribeBitmap(b);
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b.width;
            ds.dsBmih.biHeight = b.bottomUp ? b.height : -b.height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(b.bitsPerPixel);
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b.RowBytes() * b.height);
            ds.dsBmih.biClrUsed = static_cast<DWORD>(b.colorTable.size());
            return CopyOut(ds, size, out);
        }
        return CopyOut(DescribeBitmap(b), size, out);
    }
    case ObjectKind::Palette: {
        const WORD count = static_cast<WORD>(static_cast<const PaletteObject&>(*obj).entries.size());
        return CopyOut(count, size, out);
    }
    case ObjectKind::Region: return 0;
    }
    return 0;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto p = std::make_shared<PenObject>();
    p->style = static_cast<UINT>(style);
    p->width = std::max(0, width);
    p->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(RegisterObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* log)
{
    return log ? CreatePen(static_cast<int>(log->lopnStyle), log->lopnWidth.x, log->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*)
{
    if (!brush)
        return nullptr;
    const COLORREF color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
    const DWORD kind = brush->lbStyle == BS_NULL ? PS_NULL : (style & PS_STYLE_MASK);
    return CreatePen(static_cast<int>((style & ~PS_STYLE_MASK) | kind), static_cast<int>(width), color);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto b = std::make_shared<BrushObject>();
    b->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(RegisterObject(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto b = std::make_shared<BrushObject>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(RegisterObject(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto bm = FindBitmap(bitmap);
    if (!bm || !bm->surface)
        return nullptr;
    bm->PullBits();
    auto b = std::make_shared<BrushObject>();
    b->style = BS_PATTERN;
    b->patternWidth = bm->width;
    b->patternHeight = bm->height;
    b->monoPattern = bm->bitsPerPixel == 1;
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x) {
            const uint32_t p = bm->surface->Pixel(x, y);
            b->pattern.push_back(p | 0xFF000000u);
            b->monoBits.push_back((p & 0xFFFFFF) != 0 ? 1 : 0);
        }
    return static_cast<HBRUSH>(RegisterObject(b));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    if (!packedDib)
        return nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = h.biWidth;
    const int height = std::abs(h.biHeight);
    if (w <= 0 || height <= 0 || w > 256 || height > 256 || h.biCompression != BI_RGB)
        return nullptr;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return nullptr;
    const int colors = bpp <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bpp) : 0;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(table) + colors * 4;
    const int rowBytes = ((w * bpp + 31) / 32) * 4;
    auto b = std::make_shared<BrushObject>();
    b->style = BS_DIBPATTERNPT;
    b->patternWidth = w;
    b->patternHeight = height;
    b->color = usage;
    auto tableColor = [&](int i) {
        const RGBQUAD q = i < colors ? table[i] : RGBQUAD{};
        return 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + static_cast<size_t>(h.biHeight > 0 ? height - 1 - y : y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            uint32_t p = 0;
            switch (bpp) {
            case 1: p = tableColor((row[x / 8] >> (7 - (x & 7))) & 1); break;
            case 4: p = tableColor((row[x / 2] >> ((x & 1) ? 0 : 4)) & 15); break;
            case 8: p = tableColor(row[x]); break;
            case 24: p = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3]; break;
            default: p = 0xFF000000u | (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4]; break;
            }
            b->pattern.push_back(p);
        }
    }
    return static_cast<HBRUSH>(RegisterObject(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* log)
{
    if (!log)
        return nullptr;
    switch (log->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(log->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(log->lbHatch), log->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(log->lbHatch));
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(log->lbHatch), log->lbColor);
    default: return nullptr;
    }
}

HFONT CreateFontIndirect(const LOGFONT* log)
{
    if (!log)
        return nullptr;
    auto f = std::make_shared<FontObject>();
    f->log = *log;
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(RegisterObject(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    log.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    log.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    log.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
    log.lfCharSet = static_cast<BYTE>(charSet);
    log.lfOutPrecision = static_cast<BYTE>(outPrecision);
    log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    log.lfQuality = static_cast<BYTE>(quality);
    log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&log);
}

HFONT CreatePointFontIndirect(const LOGFONT* log, HDC hdc)
{
    if (!log)
        return nullptr;
    LOGFONT copy = *log;
    // lfHeight arrives in tenths of a point: the pixel height at 96 dpi, then through the
    // DC's mapping so that a scaled DC gets the same apparent size.
    const int pixels = static_cast<int>(copy.lfHeight * 96 / 720);
    int height = pixels;
    if (HDC__* dc = FindDc(hdc)) {
        if (dc->state.mapMode != MM_TEXT) {
            const POINT a = dc->ToLogical(0, 0);
            const POINT b = dc->ToLogical(0, pixels);
            height = std::abs(b.y - a.y);
        }
    }
    copy.lfHeight = -std::abs(height);
    return CreateFontIndirect(&copy);
}

HFONT CreatePointFont(int pointSizeTenths, LPCSTR face, HDC hdc)
{
    LOGFONT log;
    log.lfHeight = pointSizeTenths;
    log.lfCharSet = DEFAULT_CHARSET;
    if (face)
        std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&log, hdc);
}

HPALETTE CreatePalette(const LOGPALETTE* log)
{
    if (!log)
        return nullptr;
    auto p = std::make_shared<PaletteObject>();
    p->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    return static_cast<HPALETTE>(RegisterObject(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    return static_cast<HPALETTE>(SelectObject(hdc, palette));
}

UINT RealizePalette(HDC)
{
    return 0;  // a true-colour device: nothing to realise
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, PALETTEENTRY* entries)
{
    auto p = FindAs<PaletteObject>(GetStockObject(DEFAULT_PALETTE), ObjectKind::Palette);
    if (!entries)
        return 0;
    UINT n = 0;
    for (UINT i = start; i < start + count && i < p->entries.size(); ++i, ++n)
        entries[n] = p->entries[i];
    return n;
}

// ---------------------------------------------------------------------------------------------
// Attributes

#define DC_OR(fail)          \
    HDC__* dc = FindDc(hdc); \
    if (!dc)                 \
        return fail;

COLORREF SetTextColor(HDC hdc, COLORREF color) { DC_OR(CLR_INVALID) std::swap(dc->state.textColor, color); return color; }
COLORREF GetTextColor(HDC hdc) { DC_OR(CLR_INVALID) return dc->state.textColor; }
COLORREF SetBkColor(HDC hdc, COLORREF color) { DC_OR(CLR_INVALID) std::swap(dc->state.bkColor, color); return color; }
COLORREF GetBkColor(HDC hdc) { DC_OR(CLR_INVALID) return dc->state.bkColor; }
int SetBkMode(HDC hdc, int mode)
{
    DC_OR(0)
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    std::swap(dc->state.bkMode, mode);
    return mode;
}
int GetBkMode(HDC hdc) { DC_OR(0) return dc->state.bkMode; }
int SetROP2(HDC hdc, int rop2)
{
    DC_OR(0)
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    std::swap(dc->state.rop2, rop2);
    return rop2;
}
int GetROP2(HDC hdc) { DC_OR(0) return dc->state.rop2; }
UINT SetTextAlign(HDC hdc, UINT align) { DC_OR(GDI_ERROR) std::swap(dc->state.textAlign, align); return align; }
UINT GetTextAlign(HDC hdc) { DC_OR(GDI_ERROR) return dc->state.textAlign; }
int SetPolyFillMode(HDC hdc, int mode) { DC_OR(0) std::swap(dc->state.polyFillMode, mode); return mode; }
int GetPolyFillMode(HDC hdc) { DC_OR(0) return dc->state.polyFillMode; }
int SetStretchBltMode(HDC hdc, int mode) { DC_OR(0) std::swap(dc->state.stretchMode, mode); return mode; }
int GetStretchBltMode(HDC hdc) { DC_OR(0) return dc->state.stretchMode; }
int SetTextCharacterExtra(HDC hdc, int extra) { DC_OR(0) std::swap(dc->state.textCharExtra, extra); return extra; }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    DC_OR(FALSE)
    if (previous)
        *previous = dc->state.brushOrg;
    dc->state.brushOrg = POINT{x, y};
    return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* out) { DC_OR(FALSE) if (out) *out = dc->state.brushOrg; return TRUE; }

// ---------------------------------------------------------------------------------------------
// Mapping

namespace {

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
    if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC)
        return TRUE;
    if (x == 0 || y == 0)
        return FALSE;
    dc->state.*extent = SIZE{x, y};
    FixIsotropic(dc->state);
    return TRUE;
}

} // namespace

int SetMapMode(HDC hdc, int mode)
{
    DC_OR(0)
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    DcState& s = dc->state;
    const int previous = s.mapMode;
    s.mapMode = mode;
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

// ---------------------------------------------------------------------------------------------
// Regions

namespace {

HRGN NewRegion(Region region)
{
    auto r = std::make_shared<RegionObject>();
    r->region = std::move(region);
    return static_cast<HRGN>(RegisterObject(r));
}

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
    const PointList pts = RoundRectPoints(r.left, r.top, r.right, r.bottom, ellipseWidth / 2.0, ellipseHeight / 2.0);
    return NewRegion(ScanPolygons({pts}, false).ToRegion());
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    const RECT r = Normalised(left, top, right, bottom);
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
    if (!points || count < 0)
        return nullptr;
    PointList pts;
    for (int i = 0; i < count; ++i)
        pts.push_back(PointD{static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
    return NewRegion(ScanPolygons({pts}, fillMode == WINDING).ToRegion());
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    auto d = FindRegion(dest);
    auto ra = FindRegion(a);
    if (!d || !ra)
        return ERROR;
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return d->region.Kind();
    }
    auto rb = FindRegion(b);
    if (!rb || mode < RGN_AND || mode > RGN_DIFF)
        return ERROR;
    d->region = Region::Combine(ra->region, rb->region, mode);
    return d->region.Kind();
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = FindRegion(a);
    auto rb = FindRegion(b);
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
    r->region = Region(Normalised(left, top, right, bottom));
    return TRUE;
}

int GetRgnBox(HRGN rgn, RECT* out)
{
    auto r = FindRegion(rgn);
    if (!r)
        return ERROR;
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

// ---------------------------------------------------------------------------------------------
// Clipping

namespace {

// The whole drawable area in device coordinates (what "no clip region" means).
Region DeviceArea(HDC__& dc)
{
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
    area.Offset(-dc.origin.x, -dc.origin.y);
    return area;
}

int ClipKind(HDC__& dc)
{
    return dc.SurfaceClip().Kind();
}

} // namespace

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
    if (!dc->state.clip)
        return 0;
    r->region = *dc->state.clip;
    return 1;
}

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode)
{
    DC_OR(ERROR)
    auto r = FindRegion(rgn);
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
