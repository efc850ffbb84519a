// The drawing objects callers make and select: stock objects, selection, deletion, queries
// (GetObject), and the pens, brushes, fonts and palettes made from their descriptions.
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gdi {
// Builds the stock object for one index. GetStockObject calls it once for each index from 0 to 19.
HGDIOBJ MakeStockObject(int index);
} // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------------------------
// Objects

HGDIOBJ GetStockObject(int index)
{
    // The table is built once, on the first call, and the language runs that initialisation only
    // once even when callers arrive at the same time. Indexes outside 0..19 return null, and so
    // does any index whose maker returned null.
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

// Both handles must be live. The result is the handle previously selected for the same kind of
// object. The state also keeps its own shared reference to the new object, so the object stays
// alive while it is selected.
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
        // A bitmap can only go into a memory DC. For a window DC this returns null and changes
        // nothing.
        if (dc->kind != HDC__::Kind::Memory)
            return nullptr;
        previous = s.bitmapHandle;
        s.bitmapHandle = object;
        s.bitmap = std::static_pointer_cast<BitmapObject>(obj);
        // The cached surface clip depends on the target's size, so swapping bitmaps invalidates
        // it.
        dc->ClipChanged();
        return previous;
    case ObjectKind::Region: {
        auto region = std::static_pointer_cast<RegionObject>(obj);
        // A region is not stored as a selection. The clip is set from it instead, and the int
        // result of SelectClipRgn is handed back in place of a handle.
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
    // Stock objects report success but are never unregistered, so they stay usable after any
    // number of deletes.
    if (IsStockObject(object))
        return TRUE;
    return UnregisterObject(object) ? TRUE : FALSE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    // Regions have no current object here, so OBJ_REGION and every other unlisted type return
    // null.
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

// With a null buffer this returns the number of bytes needed, sizeof(T). Otherwise it copies
// min(size, sizeof(T)) bytes, so a short buffer gets a truncated prefix: a size of 4 copies the
// first 4 bytes and returns 4. A size of zero or less copies nothing and returns 0.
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
    // For a DIB section, bmBits points at the mirrored bits buffer when Mirrored() holds and at
    // the surface's own bits otherwise. Plain bitmaps leave bmBits null.
    if (b.dibSection) {
        bm.bmWidthBytes = b.RowBytes();
        bm.bmBits = b.Mirrored() ? const_cast<uint8_t*>(b.bits.data())
                                 : const_cast<uint8_t*>(b.ownedSurfaceBits.data());
    } else {
        // The row stride is rounded up to an even byte count. A width of 3 at 24 bpp is 72 bits,
        // and (72+15)/16*2 gives 10 bytes.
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
    // Pen width goes into lopnWidth.x, and y is always 0.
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
        // The DIBSECTION form is written only when the caller's size can hold all of it. A smaller
        // size, including a size query with null out, gets the BITMAP form and its size.
        if (b.dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = DescribeBitmap(b);
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b.width;
            // A negative biHeight marks a top-down section, following the BITMAPINFOHEADER
            // convention.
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
        // A palette reports only its entry count, as a WORD.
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
    // A negative width is clamped to 0. The colour's top byte is dropped. The style is stored
    // without being checked.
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
    // A null brush style turns the pen into PS_NULL with colour 0. The bits of style outside
    // PS_STYLE_MASK are kept in both cases. The brush's hatch and the custom style array are not
    // used.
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
    // Hatch indexes outside HS_HORIZONTAL..HS_DIAGCROSS yield null and register nothing.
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
    // The bitmap's bits are pulled into its surface first, so the pixels read below are current.
    bm->PullBits();
    auto b = std::make_shared<BrushObject>();
    b->style = BS_PATTERN;
    b->patternWidth = bm->width;
    b->patternHeight = bm->height;
    b->monoPattern = bm->bitsPerPixel == 1;
    // The pattern is a row-major snapshot with alpha forced opaque, and later changes to the
    // bitmap do not reach it. monoBits stores 1 for any pixel that is not black.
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
    // A packed DIB is a header, then its colour table, then its pixel rows, all in one contiguous
    // block.
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = h.biWidth;
    const int height = std::abs(h.biHeight);
    // Only uncompressed patterns between 1 and 256 pixels on each side are accepted.
    if (w <= 0 || height <= 0 || w > 256 || height > 256 || h.biCompression != BI_RGB)
        return nullptr;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return nullptr;
    // Depths of 8 bits or less carry biClrUsed table entries, or 2^bpp entries when biClrUsed is
    // 0. For 24 and 32 bpp, the bits follow the header directly.
    const int colors = bpp <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bpp) : 0;
    // The table starts biSize bytes into the block, so headers larger than BITMAPINFOHEADER are
    // skipped over.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(table) + colors * 4;
    // Rows are padded to 4 bytes. A width of 10 at 4 bpp is 40 bits, and (40+31)/32*4 gives 8
    // bytes.
    const int rowBytes = ((w * bpp + 31) / 32) * 4;
    auto b = std::make_shared<BrushObject>();
    b->style = BS_DIBPATTERNPT;
    b->patternWidth = w;
    b->patternHeight = height;
    // The colour-usage flag is kept in the color field.
    b->color = usage;
    auto tableColor = [&](int i) {
        // An index beyond the table becomes opaque black.
        const RGBQUAD q = i < colors ? table[i] : RGBQUAD{};
        return 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    };
    for (int y = 0; y < height; ++y) {
        // A positive biHeight means the rows are stored bottom-up, so pattern row y is read from
        // stored row height-1-y.
        const uint8_t* row = bits + static_cast<size_t>(h.biHeight > 0 ? height - 1 - y : y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            uint32_t p = 0;
            switch (bpp) {
            // At 1 bpp the most significant bit is the leftmost pixel. At 4 bpp the high nibble
            // comes first. 24 and 32 bpp pixels are stored blue, green, red.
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
    // BS_NULL hands back the stock null brush rather than a new object, so a later DeleteObject on
    // it is a no-op that succeeds.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(log->lbHatch), log->lbColor);
    // For BS_PATTERN, lbHatch carries a bitmap handle. For BS_DIBPATTERNPT, it carries a pointer
    // to a packed DIB, and lbColor carries the usage flag.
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
    // The last face-name character is forced to zero, so the name is terminated even when the
    // caller filled all LF_FACESIZE characters.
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
    // Italic, underline and strike-out collapse to 0 or 1. The other values are truncated to a
    // byte.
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
    // The negative sign asks for a character height rather than a cell height, as LOGFONT defines
    // it. An unknown hdc leaves the pixel value unscaled.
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
    // Reads palNumEntries entries from palPalEntry onward, so the caller's block must actually
    // hold that many.
    p->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    return static_cast<HPALETTE>(RegisterObject(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    // The background flag is ignored. Any live object handle is selected by its own kind through
    // SelectObject.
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
    // Copies entries start..start+count-1 of the stock default palette, stopping at the palette's
    // end, into entries[0] onward. The return value is the number copied.
    for (UINT i = start; i < start + count && i < p->entries.size(); ++i, ++n)
        entries[n] = p->entries[i];
    return n;
}
