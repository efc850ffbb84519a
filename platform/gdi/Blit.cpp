// Blits between DCs, device-independent bitmaps and bitmap objects.
//
// Monochrome rules: a monochrome source lands on colour as text colour (0 bits) and background
// colour (1 bits) of the destination DC; a colour source lands on monochrome as white where it
// equals the source DC's background colour and black elsewhere.
#include "platform/gdi/Gdi.h"
#include "platform/base/LastError.h"
#include "platform/gdi/PaintCall.h"
#include "platform/gdi/VectorCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <new>

using namespace gdi;

namespace {

// The third byte of a ROP is its ternary truth table, with pattern, source and destination
// standing for 0xF0, 0xCC and 0xAA. Shifting by 2 lines up each entry where the source is 1 with
// the same entry where the source is 0, so any difference means the result depends on the source.
// For SRCCOPY (0xCC) the two sides are 0x33 and 0x00, so the source is used. For PATCOPY (0xF0)
// both sides are 0x30, so it is not.
bool UsesSource(DWORD rop)
{
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 2) & 0x33) != (t & 0x33);
}

// Works like UsesSource, but shifting by 4 pairs each entry where the pattern is 1 with the entry
// where it is 0. For PATCOPY (0xF0) the sides are 0x0F and 0x00, so the pattern is used. For
// SRCCOPY (0xCC) both are 0x0C, so the brush is never fetched.
bool UsesPattern(DWORD rop)
{
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// Where the pixels come from: a surface region and how its colours convert.
struct Source {
    const Surface* surface = nullptr;
    // Transfer never reads a source pixel outside these bounds; it skips the destination pixel
    // instead.
    RECT bounds{};          // readable pixels (surface coordinates)
    // When mono differs from the destination DC's depth, each pixel is converted by the monochrome
    // rules before the raster operation sees it.
    bool mono = false;
    uint32_t background = 0;  // the source DC's background colour (colour -> mono)
};

using PixelOp = std::function<bool(uint32_t pattern, uint32_t source, uint32_t& dst)>;

// Destination surface rectangle `d` (may be mirrored: sign of the source extent) gets pixels from
// source surface coordinates (sx0 + (x - d.left + 0.5) * scaleX, ...).
// The average colour of the source pixels under one destination pixel (HALFTONE shrinking).
uint32_t AveragePixel(const Surface& from, const RECT& bounds, double x0, double x1, double y0, double y1)
{
    // A mirrored blit hands the footprint over reversed; sorting it first keeps the floor and ceil
    // below on the correct sides.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // The box covers every source pixel the footprint touches, and at least one column and one row
    // even when it is narrower than a pixel. Example: x0 2.5, x1 4.2 gives columns 2 to 4 (left 2,
    // right 5), before clipping to bounds.
    const int left = std::max<int>(bounds.left, static_cast<int>(std::floor(x0)));
    const int right = std::min<int>(bounds.right, std::max(left + 1, static_cast<int>(std::ceil(x1))));
    const int top = std::max<int>(bounds.top, static_cast<int>(std::floor(y0)));
    const int bottom = std::min<int>(bounds.bottom, std::max(top + 1, static_cast<int>(std::ceil(y1))));
    // 64-bit sums, so shrinking a large area cannot overflow a channel total.
    uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* row = from.Row(y);
        for (int x = left; x < right; ++x) {
            const uint32_t p = row[x];
            a += p >> 24;
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
            ++n;
        }
    }
    // A footprint lying wholly outside the readable bounds averages to opaque black.
    if (n == 0)
        return 0xFF000000u;
    // Each channel, alpha included, is an integer mean that truncates toward zero.
    return static_cast<uint32_t>(((a / n) << 24) | ((r / n) << 16) | ((g / n) << 8) | (b / n));
}

// A 1:1 copy between colour surfaces: whole rows of each clip span are moved at once.
void CopyRows(Painter& painter, const RECT& d, int top, int bottom, const Surface& from, const RECT& fromBounds,
              int offsetX, int offsetY)
{
    // offsetX and offsetY map a destination column and row to the source. Rows whose source row
    // falls outside the readable bounds are left untouched.
    for (int y = top; y < bottom; ++y) {
        const int sy = y + offsetY;
        if (sy < fromBounds.top || sy >= fromBounds.bottom)
            continue;
        // A row with no clip spans has nothing visible to write.
        const SpanList* spans = painter.clip().RowSpans(y);
        if (!spans)
            continue;
        const uint32_t* srcRow = from.Row(sy);
        uint32_t* row = painter.surface().Row(y);
        for (const auto& span : *spans) {
            // Destination columns whose source column lies inside the readable bounds.
            const int a = std::max({static_cast<int>(d.left), static_cast<int>(span.first),
                                    static_cast<int>(fromBounds.left) - offsetX});
            const int b = std::min({static_cast<int>(d.right), static_cast<int>(span.second),
                                    static_cast<int>(fromBounds.right) - offsetX});
            // Example: d.left 10, span 0 to 50, fromBounds.left 0, offsetX -5. Then a = max(10, 0,
            // 5) = 10, and destination columns from 10 read source columns from 5.
            if (a < b)
                std::memmove(row + a, srcRow + a + offsetX, static_cast<size_t>(b - a) * 4);
        }
    }
}

// A blit onto a vector page: the source pixels under the destination become one picture at the
// source's own resolution, stretched over the destination. The raster operation is worked out
// over white paper; pixels it leaves alone stay transparent.
void VectorTransfer(HDC__& dst, Painter& painter, RECT d, const Source& src, double sx0, double sy0, double scaleX,
                    double scaleY, bool needPattern, const PixelOp& op)
{
    // The far corner of the source footprint; its coordinates are below the start when a scale is
    // negative, so the min and max below restore the order.
    const double sx1 = sx0 + (d.right - d.left) * scaleX, sy1 = sy0 + (d.bottom - d.top) * scaleY;
    // The footprint is rounded outward to whole source pixels and clipped to the readable bounds;
    // the picture is built at that source resolution.
    const int left = std::max<int>(src.bounds.left, static_cast<int>(std::floor(std::min(sx0, sx1))));
    const int right = std::min<int>(src.bounds.right, static_cast<int>(std::ceil(std::max(sx0, sx1))));
    const int top = std::max<int>(src.bounds.top, static_cast<int>(std::floor(std::min(sy0, sy1))));
    const int bottom = std::min<int>(src.bounds.bottom, static_cast<int>(std::ceil(std::max(sy0, sy1))));
    // If no readable source pixel lies under the destination, nothing is drawn.
    if (left >= right || top >= bottom)
        return;
    const uint32_t textPixel = ToPixel(dst.state.textColor);
    const uint32_t bkPixel = ToPixel(dst.state.bkColor);
    // Opaque black stands in for the pattern when the operation does not use it.
    uint32_t pattern = 0xFF000000u;
    // The brush reaches the vector page as the single colour that VectorColour gives for its ink.
    if (needPattern)
        painter.VectorColour(painter.BrushInk(dst.state.brush.get(), R2_COPYPEN), pattern);
    const int w = right - left, h = bottom - top;
    std::vector<uint32_t> picture(static_cast<size_t>(w) * h);
    bool transparent = false;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = src.surface->Row(top + y) + left;
        for (int x = 0; x < w; ++x) {
            uint32_t s = row[x];
            if (src.mono)
                s = (s & 0xFFFFFF) ? bkPixel : textPixel;
            // Starting each output at white works the operation out over white paper, as the
            // function's comment says.
            uint32_t out = 0xFFFFFFFFu;
            if (op(pattern, s | 0xFF000000u, out)) {
                picture[static_cast<size_t>(y) * w + x] = out | 0xFF000000u;
            } else {
                picture[static_cast<size_t>(y) * w + x] = 0;
                transparent = true;
            }
        }
    }
    // Where the whole pixels taken lie on the destination (a mirrored side runs backwards).
    const double px0 = d.left + (left - sx0) / scaleX, px1 = d.left + (right - sx0) / scaleX;
    const double py0 = d.top + (top - sy0) / scaleY, py1 = d.top + (bottom - sy0) / scaleY;
    // With a mirrored side, px1 - px0 or py1 - py0 is negative, which flips the picture on the
    // page.
    painter.vector()->Image(painter.clip(), px0, py0, px1 - px0, py1 - py0, picture.data(), w, h, transparent);
}

// Raster path of every blit: each destination pixel centre inside the clip is mapped to one source
// pixel, or averaged over its footprint for HALFTONE. The pixel is converted between monochrome
// and colour, combined with the brush pattern through op, and written only when op returns true.
// Vector pages are handed to VectorTransfer instead. plainCopy allows whole rows to be moved for
// an unscaled, unconverted, whole-pixel-aligned copy.
void Transfer(HDC__& dst, Painter& painter, RECT d, const Source& src, double sx0, double sy0, double scaleX,
              double scaleY, bool needPattern, const PixelOp& op, bool average = false, bool plainCopy = false)
{
    // Vector pages get the normalized rectangle, with mirroring still carried by the scale signs.
    if (painter.vector()) {
        VectorTransfer(dst, painter, NormalRect(d), src, sx0, sy0, scaleX, scaleY, needPattern, op);
        return;
    }
    // Averaging is used only when shrinking colour to colour, that is, when one destination pixel
    // covers more than one source pixel. With scaleX 2, each destination pixel averages two source
    // columns.
    average = average && !src.mono && !dst.Mono() && (std::fabs(scaleX) > 1 || std::fabs(scaleY) > 1);
    d = NormalRect(d);
    // Rows are limited to the clip's bounding box; if that leaves no rows, nothing is drawn.
    const RECT box = painter.clip().Bounds();
    const int top = std::max(d.top, box.top), bottom = std::min(d.bottom, box.bottom);
    if (top >= bottom)
        return;
    // Reading and writing the same surface: work from a copy of the source.
    std::unique_ptr<Surface> copy;
    const Surface* from = src.surface;
    RECT fromBounds = src.bounds;
    int shiftX = 0, shiftY = 0;
    // The source is the destination surface itself, as when blitting within one DC.
    if (from == &painter.surface()) {
        const RECT b = src.bounds;
        // Only the readable bounds are copied. shiftX and shiftY record where that copy starts,
        // and later indices subtract them.
        copy = std::make_unique<Surface>(b.right - b.left, b.bottom - b.top);
        for (int y = b.top; y < b.bottom; ++y)
            std::memcpy(copy->Row(y - b.top), from->Row(y) + b.left, static_cast<size_t>(b.right - b.left) * 4);
        from = copy.get();
        shiftX = b.left;
        shiftY = b.top;
        // From here on, source bounds are relative to the copy.
        fromBounds = RECT{0, 0, b.right - b.left, b.bottom - b.top};
    }
    const bool dstMono = dst.Mono();
    // Whole source pixels one for one: sx0 + (x - d.left + 0.5) lands on the same column each time.
    const double columnStart = sx0 - d.left, rowStart = sy0 - d.top;
    // Example: a BitBlt from sx 5 to d.left 10 at scale 1 gives columnStart -5, a whole number, so
    // rows move with a column offset of -5. A fractional start such as -4.5 takes the per-pixel
    // loop instead.
    if (plainCopy && scaleX == 1.0 && scaleY == 1.0 && !average && !needPattern && !src.mono && !dstMono &&
        columnStart == std::floor(columnStart) && rowStart == std::floor(rowStart)) {
        CopyRows(painter, d, top, bottom, *from, fromBounds, static_cast<int>(columnStart) - shiftX,
                 static_cast<int>(rowStart) - shiftY);
        return;
    }
    const uint32_t textPixel = ToPixel(dst.state.textColor);
    const uint32_t bkPixel = ToPixel(dst.state.bkColor);
    // The brush ink is fetched only when the operation reads the pattern.
    const Ink pattern = needPattern ? painter.BrushInk(dst.state.brush.get(), R2_COPYPEN) : Ink{};
    for (int y = top; y < bottom; ++y) {
        const SpanList* spans = painter.clip().RowSpans(y);
        if (!spans)
            continue;
        // The destination row centre is mapped to a source row and floored. Example: sy0 0, scaleY
        // 2 and row d.top + 1 give floor(3) = row 3.
        const int syi = static_cast<int>(std::floor(sy0 + (y - d.top + 0.5) * scaleY)) - shiftY;
        // A destination row with no source row behind it keeps its pixels.
        if (syi < fromBounds.top || syi >= fromBounds.bottom)
            continue;
        const uint32_t* srcRow = from->Row(syi);
        uint32_t* row = painter.surface().Row(y);
        for (const auto& span : *spans) {
            const int a = std::max<int>(d.left, span.first), b = std::min<int>(d.right, span.second);
            for (int x = a; x < b; ++x) {
                // The same mapping per column. A negative scale walks the source backwards from
                // the far edge, which mirrors the image.
                const int sxi = static_cast<int>(std::floor(sx0 + (x - d.left + 0.5) * scaleX)) - shiftX;
                if (sxi < fromBounds.left || sxi >= fromBounds.right)
                    continue;
                uint32_t s = srcRow[sxi];
                // The average covers the full footprint starting at the pixel's edge, not its
                // centre, and replaces the sample taken above.
                if (average) {
                    const double fx = sx0 + (x - d.left) * scaleX - shiftX;
                    const double fy = sy0 + (y - d.top) * scaleY - shiftY;
                    s = AveragePixel(*from, fromBounds, fx, fx + scaleX, fy, fy + scaleY);
                }
                // These are the monochrome rules from the top of the file: mono to colour uses the
                // destination's text and background colours, colour to mono tests against the
                // source background.
                if (src.mono && !dstMono)
                    s = (s & 0xFFFFFF) ? bkPixel : textPixel;
                else if (!src.mono && dstMono)
                    s = (s & 0xFFFFFF) == (src.background & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
                uint32_t p = 0xFF000000u;
                // A pattern pixel InkPixel cannot supply counts as black.
                if (needPattern && !painter.InkPixel(pattern, x, y, p))
                    p = 0xFF000000u;
                // out starts as the current destination so the operation can read D. When op
                // returns false, as TransparentBlt does for the key colour, the pixel stays as it
                // was.
                uint32_t out = row[x];
                if (op(p, s, out))
                    row[x] = out;
            }
        }
    }
}

Source SourceOf(HDC__& dc, Surface& surface)
{
    Source s;
    s.surface = &surface;
    s.bounds = dc.SurfaceClip().Bounds();
    // A memory DC exposes its whole surface. Other DCs expose only their bounds, clamped to the
    // surface, so negative or oversized bounds never index outside it.
    if (dc.kind == HDC__::Kind::Memory)
        s.bounds = RECT{0, 0, surface.Width(), surface.Height()};
    else
        s.bounds = RECT{std::max<LONG>(0, dc.bounds.left), std::max<LONG>(0, dc.bounds.top),
                        std::min<LONG>(surface.Width(), dc.bounds.right), std::min<LONG>(surface.Height(), dc.bounds.bottom)};
    s.mono = dc.Mono();
    // Used for colour-to-monochrome conversion: pixels of this colour become white.
    s.background = ToPixel(dc.state.bkColor);
    return s;
}

// A blit between two DCs with logical rectangles on both sides.
// `plainCopy`: `op` is the raster operation itself, so SRCCOPY may move rows instead.
BOOL DcBlit(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop,
            const PixelOp& op, bool plainCopy = false)
{
    // An unknown source handle fails before the destination is touched.
    HDC__* s = FindDc(src);
    if (!s)
        return FALSE;
    // The source is marked as read before its surface is used. If its target cannot be accessed,
    // the blit fails.
    TargetAccess sourceAccess(s);
    sourceAccess.MarkRead();
    if (!sourceAccess)
        return FALSE;
    // PaintCall runs the lambda against the destination's state and painter, and its result is the
    // blit's result.
    return PaintCall(dest, [&](HDC__& dc, Painter& painter) {
        const POINT d0 = SurfacePoint(dc, x, y), d1 = SurfacePoint(dc, x + w, y + h);
        double a0x, a0y, a1x, a1y;
        // Source corners go through the source DC's mapping in floating point, then the source
        // origin is added to reach its surface coordinates.
        s->ToDeviceF(sx, sy, a0x, a0y);
        s->ToDeviceF(sx + sw, sy + sh, a1x, a1y);
        a0x += s->origin.x; a1x += s->origin.x;
        a0y += s->origin.y; a1y += s->origin.y;
        const int dw = d1.x - d0.x, dh = d1.y - d0.y;
        // A destination that collapses to zero device pixels in either direction draws nothing.
        if (dw == 0 || dh == 0)
            return;
        // Walk the destination left to right; a mirrored side flips the source direction.
        double scaleX = (a1x - a0x) / dw, scaleY = (a1y - a0y) / dh;
        double startX = a0x, startY = a0y;
        RECT d{d0.x, d0.y, d1.x, d1.y};
        // With a negative destination width, d is normalized and the walk starts from the far
        // source corner. scaleX stays negative, so the result is mirrored.
        if (dw < 0) { startX = a1x; d.left = d1.x; d.right = d0.x; }
        if (dh < 0) { startY = a1y; d.top = d1.y; d.bottom = d0.y; }
        Source source = SourceOf(*s, *sourceAccess.surface());
        // HALFTONE averaging applies only to SRCCOPY; other ROPs always sample a single source
        // pixel.
        const bool average = dc.state.stretchMode == HALFTONE && rop == SRCCOPY;
        // Row moving is allowed only when the caller's op is the ROP itself and the ROP is
        // SRCCOPY.
        Transfer(dc, painter, d, source, startX, startY, scaleX, scaleY, UsesPattern(rop), op, average,
                 plainCopy && rop == SRCCOPY);
    });
}

// Wraps a ROP3 as a PixelOp that always writes its result.
PixelOp RopOp(DWORD rop)
{
    return [rop](uint32_t p, uint32_t s, uint32_t& d) {
        d = ApplyRop3(rop, p, s, d);
        return true;
    };
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
{
    // ROPs that ignore the source are pattern fills, so no source DC is needed.
    if (!UsesSource(rop))
        return PatBlt(dest, x, y, w, h, rop);
    HDC__* s = FindDc(src);
    HDC__* d = FindDc(dest);
    if (!s || !d)
        return FALSE;
    // The source extent is the destination's in device pixels, mapped back through the source DC.
    const POINT d0 = d->ToDevice(x, y), d1 = d->ToDevice(x + w, y + h);
    const POINT s0 = s->ToDevice(sx, sy);
    const POINT sEnd = s->ToLogical(s0.x + (d1.x - d0.x), s0.y + (d1.y - d0.y));
    return DcBlit(dest, x, y, w, h, src, sx, sy, sEnd.x - sx, sEnd.y - sy, rop, RopOp(rop), true);
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    // Like BitBlt, except the caller's source extent sets the scale.
    if (!UsesSource(rop))
        return PatBlt(dest, x, y, w, h, rop);
    return DcBlit(dest, x, y, w, h, src, sx, sy, sw, sh, rop, RopOp(rop), true);
}

BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT key)
{
    // Negative extents are rejected here rather than mirrored.
    if (w < 0 || h < 0 || sw < 0 || sh < 0)
        return FALSE;
    // Only the colour bits are compared with the key; alpha is ignored.
    const uint32_t keyPixel = ToPixel(key) & 0xFFFFFF;
    HDC__* s = FindDc(src);
    if (!s)
        return FALSE;
    const bool monoSource = s->Mono();
    return DcBlit(dest, x, y, w, h, src, sx, sy, sw, sh, SRCCOPY,
                  [keyPixel, monoSource, s](uint32_t, uint32_t source, uint32_t& d) {
                      (void)monoSource;
                      (void)s;
                      // A key-coloured pixel is left alone; every other pixel is written opaque.
                      if ((source & 0xFFFFFF) == keyPixel)
                          return false;
                      d = source | 0xFF000000u;
                      return true;
                  });
}

BOOL AlphaBlend(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend)
{
    // AC_SRC_OVER is the only blend accepted; negative extents also fail.
    if (w < 0 || h < 0 || sw < 0 || sh < 0 || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    const unsigned constant = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    return DcBlit(dest, x, y, w, h, src, sx, sy, sw, sh, SRCCOPY, [=](uint32_t, uint32_t s, uint32_t& d) {
        // Source colours are premultiplied when they carry their own alpha.
        const unsigned alpha = perPixel ? ((s >> 24) * constant + 127) / 255 : constant;
        auto channel = [&](int shift) {
            const unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            // Premultiplied source colours are scaled only by the constant. Plain colours are
            // scaled by the constant alpha.
            const unsigned scaled = perPixel ? (sc * constant + 127) / 255 : (sc * alpha + 127) / 255;
            // The destination contributes its share of 255 - alpha, and the sum is clamped to 255.
            // Example: constant 128, source 255, destination 0 gives (255*128+127)/255 = 128.
            return std::min(255u, scaled + (dc * (255 - alpha) + 127) / 255);
        };
        // The blended pixel is always opaque; the destination's own alpha is discarded.
        d = 0xFF000000u | (channel(16) << 16) | (channel(8) << 8) | channel(0);
        return true;
    });
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    TargetAccess access(dc);
    if (!access)
        return FALSE;
    Surface& surface = *access.surface();
    // The area starts as the DC's clip in surface coordinates and is narrowed by the scroll and
    // clip rectangles when they are given.
    Region area = dc->SurfaceClip();
    auto toSurface = [&](const RECT& r) {
        return dc->ToSurfaceRect(r);
    };
    if (scroll)
        area = Region::Combine(area, Region(toSurface(*scroll)), RGN_AND);
    if (clip)
        area = Region::Combine(area, Region(toSurface(*clip)), RGN_AND);
    // DeviceLengthX's result takes the sign of dx, so scrolling left or up moves by a negative
    // device distance.
    const int ddx = dc->DeviceLengthX(dx) * (dx < 0 ? -1 : 1);
    const int ddy = dc->DeviceLengthY(dy) * (dy < 0 ? -1 : 1);
    // Pixels come from `area` shifted by (ddx, ddy) and land inside `area`.
    Region moved = area;
    moved.Offset(ddx, ddy);
    // Pixels land only where the area, shifted by the scroll, still overlaps the area.
    const Region target = Region::Combine(moved, area, RGN_AND);
    const RECT b = area.Bounds();
    // A snapshot of the area's bounding box lets overlapping moves read pixels before they are
    // overwritten. The max keeps an empty area from giving a negative size.
    Surface copy(std::max<LONG>(0, b.right - b.left), std::max<LONG>(0, b.bottom - b.top));
    for (int y = b.top; y < b.bottom; ++y)
        std::memcpy(copy.Row(y - b.top), surface.Row(y) + b.left, static_cast<size_t>(b.right - b.left) * 4);
    // Each target pixel (x, y) takes the snapshot pixel at (x - ddx, y - ddy). Example: with ddy
    // 10, target row 50 reads original row 40.
    for (const auto& band : target.Bands())
        for (int y = band.top; y < band.bottom; ++y)
            for (const auto& s : band.spans)
                std::memcpy(surface.Row(y) + s.first, copy.Row(y - ddy - b.top) + (s.first - ddx - b.left),
                            static_cast<size_t>(s.second - s.first) * 4);
    // The part of the area that received no pixels is the strip exposed by the scroll.
    Region invalid = Region::Combine(area, target, RGN_DIFF);
    // Surface coordinates minus the DC origin give device coordinates for the update region.
    invalid.Offset(-dc->origin.x, -dc->origin.y);
    if (auto r = FindRegion(update))
        r->region = invalid;
    if (updateRect) {
        const RECT u = invalid.Bounds();
        // The update rectangle is reported in the DC's logical units.
        const POINT a = dc->ToLogical(u.left, u.top), c = dc->ToLogical(u.right, u.bottom);
        *updateRect = RECT{a.x, a.y, c.x, c.y};
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

namespace {

// Sizes below 1 are raised to 1, so every bitmap has at least one pixel.
std::shared_ptr<BitmapObject> NewBitmap(int w, int h, int bpp)
{
    auto b = std::make_shared<BitmapObject>();
    b->width = std::max(1, w);
    b->height = std::max(1, h);
    b->bitsPerPixel = bpp;
    b->surface = std::make_unique<Surface>(b->width, b->height);
    return b;
}

// How many RGBQUAD entries follow the header. Above 8 bits, this is only the three masks of
// BI_BITFIELDS. Otherwise biClrUsed is capped at 2^bpp, and 0 means the full table: 8 bits gives
// 256 for both 0 and 300.
int ColorCount(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount > 8)
        return h.biCompression == BI_BITFIELDS ? 3 : 0;
    return h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount)) : 1 << h.biBitCount;
}

// Decodes an uncompressed DIB (1, 4, 8, 16, 24 or 32 bits) into a top-down surface.
std::unique_ptr<Surface> DecodeDib(const BITMAPINFO* info, const void* bits, UINT usage)
{
    if (!info || !bits)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative biHeight marks a top-down DIB; the sign is handled per row below.
    const int w = h.biWidth, height = std::abs(h.biHeight);
    const int bpp = h.biBitCount;
    // Empty images and sides above 65535 are refused.
    if (w <= 0 || height <= 0 || w > 65535 || height > 65535)
        return nullptr;
    // Only uncompressed data is decoded; bitfields are accepted at 16 and 32 bits only.
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    // The colour table, or the bitfield masks, start right after the header, at biSize bytes.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    const int colors = ColorCount(h);
    // Default masks are 8-8-8 for 32 bits and 5-5-5 for 16 bits, used unless BI_BITFIELDS supplies
    // its own.
    DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
    if (bpp == 16)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (h.biCompression == BI_BITFIELDS)
        std::memcpy(masks, table, sizeof(masks));
    // Shifts a masked field down to bit 0 and scales it to 0..255. Example: mask 0x7C00 has shift
    // 10 and max 31, so value 0x4000 gives 16*255/31 = 131.
    auto field = [](DWORD value, DWORD mask) -> uint32_t {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const DWORD max = mask >> shift;
        return static_cast<uint32_t>(((value & mask) >> shift) * 255 / max);
    };
    auto tableColor = [&](int i) -> uint32_t {
        // An index past the table, or any index with a palette-index usage, falls back to black
        // for 0 and white for anything else.
        if (i >= colors || usage != DIB_RGB_COLORS)
            return i ? 0xFFFFFFFFu : 0xFF000000u;
        const RGBQUAD q = table[i];
        return 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    };
    // DIB rows are padded to whole 32-bit words. Example: width 10 at 24 bits gives (240+31)/32 =
    // 8 words, so 32 bytes.
    const int rowBytes = ((w * bpp + 31) / 32) * 4;
    auto out = std::make_unique<Surface>(w, height);
    const auto* data = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        // A bottom-up DIB stores its top row last, so output row y reads stored row height - 1 -
        // y.
        const uint8_t* row = data + static_cast<size_t>(h.biHeight > 0 ? height - 1 - y : y) * rowBytes;
        uint32_t* dst = out->Row(y);
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            // The leftmost pixel sits in the most significant bit.
            case 1: dst[x] = tableColor((row[x / 8] >> (7 - (x & 7))) & 1); break;
            // The high nibble holds the left pixel.
            case 4: dst[x] = tableColor((row[x / 2] >> ((x & 1) ? 0 : 4)) & 15); break;
            case 8: dst[x] = tableColor(row[x]); break;
            case 16: {
                const DWORD v = row[x * 2] | (row[x * 2 + 1] << 8);
                dst[x] = 0xFF000000u | (field(v, masks[0]) << 16) | (field(v, masks[1]) << 8) | field(v, masks[2]);
                break;
            }
            // 24-bit pixels are stored blue, green, red.
            case 24: dst[x] = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3]; break;
            default: {
                DWORD v;
                std::memcpy(&v, row + x * 4, 4);
                if (h.biCompression == BI_BITFIELDS)
                    dst[x] = 0xFF000000u | (field(v, masks[0]) << 16) | (field(v, masks[1]) << 8) | field(v, masks[2]);
                else
                    dst[x] = v;
                break;
            }
            }
        }
    }
    return out;
}

} // namespace

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h)
{
    HDC__* dc = FindDc(hdc);
    // A monochrome DC gets a 1-bit bitmap. Any other DC, or an unknown handle, gets 32 bits.
    const int bpp = dc && dc->Mono() ? 1 : 32;
    auto b = NewBitmap(w, h, bpp);
    return static_cast<HBITMAP>(RegisterObject(b));
}

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (w < 0 || h < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return nullptr;
    // 24-bit requests are stored as 32-bit bitmaps.
    auto b = NewBitmap(w, h, bitsPerPixel == 1 ? 1 : 32);
    if (bitsPerPixel == 24)
        b->bitsPerPixel = 32;
    HBITMAP handle = static_cast<HBITMAP>(RegisterObject(b));
    // Monochrome bits use rows padded to 16-bit words. Example: width 20 needs (20+15)/16*2 = 4
    // bytes per row.
    if (bits && bitsPerPixel == 1)
        SetBitmapBits(handle, static_cast<DWORD>(((b->width + 15) / 16) * 2 * b->height), bits);
    else if (bits)
        for (int y = 0; y < b->height; ++y)
            std::memcpy(b->surface->Row(y), static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * b->width * 4,
                        static_cast<size_t>(b->width) * 4);
    return handle;
}

namespace {
HBITMAP NewDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD);
} // namespace

// A failed allocation returns null with ERROR_NOT_ENOUGH_MEMORY and a null bits pointer, instead
// of throwing to the caller.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    try {
        return NewDIBSection(hdc, info, usage, bits, section, offset);
    } catch (const std::bad_alloc&) {
        if (bits)
            *bits = nullptr;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

namespace {

HBITMAP NewDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    // bits is cleared first, so every failure path leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    if (!info)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = h.biWidth, bpp = h.biBitCount;
    // INT32_MIN is taken as height 0 because its absolute value does not fit in an int.
    const int height = h.biHeight == INT32_MIN ? 0 : std::abs(h.biHeight);
    if (w <= 0 || height <= 0)
        return nullptr;
    // Any shape memory allows, up to a cap on the pixels (a whole large map exported at full
    // zoom is far taller than 32,768): past it, or when memory runs out, the call fails with
    // ERROR_NOT_ENOUGH_MEMORY instead of giving a bitmap nobody can fill.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(height) > kMaxDibPixels ||
        w > kMaxDibSide || height > kMaxDibSide) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return nullptr;
    // Bitfields are accepted only at 32 bits.
    if (h.biCompression != BI_RGB && !(bpp == 32 && h.biCompression == BI_BITFIELDS))
        return nullptr;
    auto b = std::make_shared<BitmapObject>();
    b->width = w;
    b->height = height;
    b->bitsPerPixel = bpp;
    b->dibSection = true;
    // A positive height means the caller's buffer is bottom-up.
    b->bottomUp = h.biHeight > 0;
    const size_t size = static_cast<size_t>(b->RowBytes()) * height;
    // At 32 bits, the surface views the same buffer handed back through bits, so the caller's
    // writes and the drawing share pixels. A bottom-up buffer starts at its last row with a
    // negative stride, so surface row 0 is the top of the image.
    if (bpp == 32) {
        b->ownedSurfaceBits.assign(size, 0);
        auto* base = reinterpret_cast<uint32_t*>(b->ownedSurfaceBits.data());
        if (b->bottomUp)
            b->surface = std::make_unique<Surface>(base + static_cast<size_t>(height - 1) * w, w, height,
                                                   -static_cast<std::ptrdiff_t>(w) * 4);
        else
            b->surface = std::make_unique<Surface>(base, w, height, static_cast<std::ptrdiff_t>(w) * 4);
        if (bits)
            *bits = b->ownedSurfaceBits.data();
    } else {
        b->bits.assign(size, 0);
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        const int colors = ColorCount(h);
        // Only DIBs of 8 bits or fewer keep a table; with a palette-index usage its entries are
        // zero.
        for (int i = 0; i < colors && bpp <= 8; ++i)
            b->colorTable.push_back(usage == DIB_RGB_COLORS ? table[i] : RGBQUAD{});
        b->surface = std::make_unique<Surface>(w, height);
        b->PullBits();
        if (bits)
            *bits = b->bits.data();
    }
    return static_cast<HBITMAP>(RegisterObject(b));
}

} // namespace

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header)
        return nullptr;
    // The bitmap takes the DC's depth and the header's size. Its pixels are set only when CBM_INIT
    // is given together with bits and info.
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, header->biWidth, std::abs(header->biHeight));
    if (bitmap && (init & CBM_INIT) && bits && info)
        SetDIBits(hdc, bitmap, 0, static_cast<UINT>(std::abs(header->biHeight)), bits, info, usage);
    return bitmap;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    auto b = FindBitmap(bitmap);
    if (!b || !info || !b->surface)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Smaller header sizes are refused, since the table position depends on biSize.
    if (h.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + h.biSize);
    if (h.biBitCount == 0) {
        // Header-only query: describe the bitmap in its own format.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitsPerPixel == 1 ? 1 : b->bitsPerPixel);
        h.biCompression = BI_RGB;
        // The image size uses 32-bit-padded rows of the reported depth.
        h.biSizeImage = static_cast<DWORD>(((b->width * h.biBitCount + 31) / 32) * 4 * b->height);
        h.biClrUsed = 0;
        return b->height;
    }
    const int bpp = h.biBitCount;
    // Pixel queries convert only to 1, 24 or 32 bits.
    if (bpp != 1 && bpp != 24 && bpp != 32)
        return 0;
    if (h.biWidth <= 0)
        h.biWidth = b->width;
    // Monochrome output is described as index 0 black and index 1 white.
    if (bpp == 1 && usage == DIB_RGB_COLORS) {
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
    }
    // Row size follows the bitmap's width, not the caller's biWidth.
    const int rowBytes = ((b->width * bpp + 31) / 32) * 4;
    h.biSizeImage = static_cast<DWORD>(rowBytes * b->height);
    h.biCompression = BI_RGB;
    // With no buffer, only the header is filled and the full height is returned.
    if (!bits)
        return b->height;
    b->PullBits();
    const bool bottomUp = h.biHeight > 0;
    int copied = 0;
    // Lines past the bitmap's bottom are not copied, and the return value counts only the lines
    // written.
    for (UINT line = start; line < start + lines && line < static_cast<UINT>(b->height); ++line, ++copied) {
        // Scan line numbers count from the bottom of a bottom-up DIB.
        const int srcY = bottomUp ? b->height - 1 - static_cast<int>(line) : static_cast<int>(line);
        auto* dst = static_cast<uint8_t*>(bits) + static_cast<size_t>(line - start) * rowBytes;
        const uint32_t* src = b->surface->Row(srcY);
        if (bpp == 1)
            std::memset(dst, 0, static_cast<size_t>(rowBytes));
        for (int x = 0; x < b->width; ++x) {
            const uint32_t p = src[x];
            if (bpp == 32) {
                std::memcpy(dst + x * 4, &p, 4);
            } else if (bpp == 24) {
                dst[x * 3] = p & 0xFF;
                dst[x * 3 + 1] = (p >> 8) & 0xFF;
                dst[x * 3 + 2] = (p >> 16) & 0xFF;
            } else if ((ToMonoPixel(p) & 0xFFFFFF) != 0) {
                dst[x / 8] = static_cast<uint8_t>(dst[x / 8] | (0x80 >> (x & 7)));
            }
        }
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto b = FindBitmap(bitmap);
    if (!b || !info || !bits || !b->surface)
        return 0;
    BITMAPINFO header = *info;
    // The header and its table are copied, and the height is replaced by lines, so DecodeDib reads
    // only the band of rows supplied.
    std::vector<uint8_t> packed(info->bmiHeader.biSize + ColorCount(info->bmiHeader) * 4);
    std::memcpy(packed.data(), info, packed.size());
    auto* copy = reinterpret_cast<BITMAPINFO*>(packed.data());
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    copy->bmiHeader.biHeight = bottomUp ? static_cast<LONG>(lines) : -static_cast<LONG>(lines);
    auto decoded = DecodeDib(copy, bits, usage);
    if (!decoded)
        return 0;
    const int total = std::abs(header.bmiHeader.biHeight);
    for (int i = 0; i < decoded->Height(); ++i) {
        const int line = static_cast<int>(start) + (bottomUp ? decoded->Height() - 1 - i : i);
        const int y = bottomUp ? total - 1 - line : line;
        if (y < 0 || y >= b->height)
            continue;
        const uint32_t* src = decoded->Row(i);
        uint32_t* dst = b->surface->Row(y);
        // Copies across the narrower of the two widths.
        for (int x = 0; x < std::min(b->width, decoded->Width()); ++x)
            dst[x] = b->bitsPerPixel == 1 ? ToMonoPixel(src[x]) : src[x];
    }
    b->PushBits();
    // Reports the rows decoded, including any that fell outside the bitmap.
    return decoded->Height();
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop)
{
    auto decoded = DecodeDib(info, bits, usage);
    if (!decoded)
        return 0;
    // Source y counts from the bottom of a bottom-up DIB.
    const int height = decoded->Height();
    // For a bottom-up DIB, sy counts from the bottom, so the rectangle's top row is height - sy -
    // sh. Example: height 100, sy 10, sh 20 gives top 70.
    int top = sy;
    if (info->bmiHeader.biHeight > 0)
        top = height - sy - sh;
    Source source;
    source.surface = decoded.get();
    source.bounds = RECT{0, 0, decoded->Width(), height};
    // White background, so a colour DIB drawn on a monochrome DC turns white only where it is
    // white.
    source.background = 0xFFFFFFFFu;
    const BOOL ok = PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        const POINT d0 = SurfacePoint(dc, x, y), d1 = SurfacePoint(dc, x + w, y + h);
        const int dw = d1.x - d0.x, dh = d1.y - d0.y;
        // Any zero extent draws nothing, yet the call still reports |sh| when the paint call
        // succeeds.
        if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
            return;
        double scaleX = static_cast<double>(sw) / dw, scaleY = static_cast<double>(sh) / dh;
        double startX = sx, startY = top;
        RECT d{d0.x, d0.y, d1.x, d1.y};
        // A mirrored destination starts at the far source edge, and the negative scale walks it
        // backwards.
        if (dw < 0) { d.left = d1.x; d.right = d0.x; startX = sx + sw; }
        if (dh < 0) { d.top = d1.y; d.bottom = d0.y; startY = top + sh; }
        Transfer(dc, painter, d, source, startX, startY, scaleX, scaleY, UsesPattern(rop), RopOp(rop),
                 dc.state.stretchMode == HALFTONE && rop == SRCCOPY);
    });
    return ok ? std::abs(sh) : 0;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!info || !bits)
        return 0;
    // The bits hold `lines` scan lines starting at `startScan` (counted from the bottom for a
    // bottom-up DIB); sy counts the same way.
    std::vector<uint8_t> packed(info->bmiHeader.biSize + ColorCount(info->bmiHeader) * 4);
    std::memcpy(packed.data(), info, packed.size());
    auto* band = reinterpret_cast<BITMAPINFO*>(packed.data());
    const bool bottomUp = info->bmiHeader.biHeight > 0;
    const int total = std::abs(info->bmiHeader.biHeight);
    band->bmiHeader.biHeight = bottomUp ? static_cast<LONG>(lines) : -static_cast<LONG>(lines);
    auto decoded = DecodeDib(band, bits, usage);
    if (!decoded)
        return 0;
    Source source;
    source.surface = decoded.get();
    source.bounds = RECT{0, 0, decoded->Width(), decoded->Height()};
    // Row of `decoded` that holds DIB scan line k (bottom-up numbering) is lines-1-(k-startScan).
    const int topRowLine = bottomUp ? total - sy - static_cast<int>(h) : sy;
    const int firstRow = bottomUp ? static_cast<int>(lines) - 1 - (total - 1 - topRowLine - static_cast<int>(startScan))
                                  : topRowLine - static_cast<int>(startScan);
    PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        const POINT d0 = SurfacePoint(dc, x, y);
        const RECT d{d0.x, d0.y, d0.x + static_cast<LONG>(w), d0.y + static_cast<LONG>(h)};
        // A one-for-one copy with no pattern and no averaging.
        Transfer(dc, painter, d, source, sx, firstRow, 1.0, 1.0, false, RopOp(SRCCOPY));
    });
    // Returns lines as given, whatever was painted.
    return static_cast<int>(lines);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits)
{
    auto b = FindBitmap(bitmap);
    if (!b || !b->surface)
        return 0;
    b->PullBits();
    // Monochrome rows are padded to 16-bit words; other depths use 4 bytes per pixel.
    const int rowBytes = b->bitsPerPixel == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
    const LONG total = rowBytes * b->height;
    // A null buffer asks only for the size needed.
    if (!bits)
        return total;
    auto* out = static_cast<uint8_t*>(bits);
    std::memset(out, 0, static_cast<size_t>(std::min(size, total)));
    for (int y = 0; y < b->height; ++y) {
        for (int x = 0; x < b->width; ++x) {
            const LONG offset = y * rowBytes + (b->bitsPerPixel == 1 ? x / 8 : x * 4);
            // Copying stops at the first pixel that does not fit, and the size given is returned.
            if (offset + (b->bitsPerPixel == 1 ? 1 : 4) > size)
                return size;
            const uint32_t p = b->surface->Pixel(x, y);
            if (b->bitsPerPixel == 1) {
                // Non-black pixels become set bits.
                if (p & 0xFFFFFF)
                    out[offset] = static_cast<uint8_t>(out[offset] | (0x80 >> (x & 7)));
            } else {
                std::memcpy(out + offset, &p, 4);
            }
        }
    }
    return total;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits)
{
    auto b = FindBitmap(bitmap);
    if (!b || !b->surface || !bits)
        return 0;
    const int rowBytes = b->bitsPerPixel == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
    const auto* in = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < b->height; ++y) {
        for (int x = 0; x < b->width; ++x) {
            const DWORD offset = static_cast<DWORD>(y * rowBytes + (b->bitsPerPixel == 1 ? x / 8 : x * 4));
            // Stops at the first pixel beyond size, leaving the rest of the bitmap unchanged.
            if (offset + (b->bitsPerPixel == 1 ? 1 : 4) > size)
                return static_cast<LONG>(size);
            uint32_t p;
            if (b->bitsPerPixel == 1)
                p = (in[offset] & (0x80 >> (x & 7))) ? 0xFFFFFFFFu : 0xFF000000u;
            else
                std::memcpy(&p, in + offset, 4);
            b->surface->Row(y)[x] = p;
        }
    }
    // PushBits follows the surface writes so the bitmap's packed bits reflect them.
    b->PushBits();
    return static_cast<LONG>(std::min<DWORD>(size, static_cast<DWORD>(rowBytes * b->height)));
}

// A known bitmap always reports a dimension of 0 by 0.
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* out)
{
    if (!FindBitmap(bitmap))
        return FALSE;
    if (out)
        *out = SIZE{0, 0};
    return TRUE;
}
