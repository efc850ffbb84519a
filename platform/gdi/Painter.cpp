/*
 * Rasterises GDI drawing onto a surface of 32-bit pixels. An Ink records where colour comes from
 * (one colour, an 8-by-8 hatch or a brush pattern) along with its binary raster operation, and
 * each raster fill ends in WriteSpan, reached after clipping through FillSpan or a clipped region.
 * When the DC's vector canvas has a page in progress, fills first go to OnVector and lines to
 * VectorLine, and the raster path is skipped when those take the shape. One-pixel pens are stepped
 * pixel by pixel, with dash state carried across one polyline's segments; wider pens become spans
 * through an AGG stroker.
 */
#include "platform/gdi/Painter.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/VectorCanvas.h"

#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>

namespace gdi {

// Codes 1 to 16: rop2 - 1 is a four-bit truth table over ~p&~d, ~p&d, p&~d and p&d. Code 13 gives
// table 12, bits 4 and 8, so p&~d | p&d = pen, matching the copy shortcut. Outside the copy and
// no-op cases, alpha is forced opaque.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst)
{
    switch (rop2) {
    case R2_COPYPEN: return pen;
    case R2_XORPEN: return (pen ^ dst) | 0xFF000000u;
    case R2_NOT: return ~dst | 0xFF000000u;
    case R2_NOP: return dst;
    default: break;
    }
    const unsigned table = static_cast<unsigned>(rop2 - 1);
    uint32_t r = 0;
    if (table & 1) r |= ~pen & ~dst;
    if (table & 2) r |= ~pen & dst;
    if (table & 4) r |= pen & ~dst;
    if (table & 8) r |= pen & dst;
    return r | 0xFF000000u;
}

// Bits 16 to 23 of rop are a truth table: bit i is set when pattern = bit 2 of i, source = bit 1
// and destination = bit 0 give ones. 0xCC has bits 2, 3, 6 and 7, exactly those with the source
// bit, so it is s; each listed case is such a shortcut of the loop.
uint32_t ApplyRop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d)
{
    const unsigned table = (rop >> 16) & 0xFF;
    switch (table) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0xFF000000u;
    case 0xFF: return 0xFFFFFFFFu;
    case 0x55: return ~d | 0xFF000000u;
    case 0x88: return (s & d) | 0xFF000000u;
    case 0xEE: return (s | d) | 0xFF000000u;
    case 0x66: return (s ^ d) | 0xFF000000u;
    case 0x5A: return (p ^ d) | 0xFF000000u;
    default: break;
    }
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((table >> i) & 1))
            continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r | 0xFF000000u;
}

namespace {

// Run lengths in pixels, alternating drawn and skipped and starting drawn; kDash repeats every 24
// pixels.
const std::vector<int> kDash{18, 6};
const std::vector<int> kDot{3, 3};
const std::vector<int> kDashDot{9, 6, 3, 6};
const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};

const std::vector<int>* DashesFor(UINT kind)
{
    switch (kind) {
    case PS_DASH: return &kDash;
    case PS_DOT: return &kDot;
    case PS_DASHDOT: return &kDashDot;
    case PS_DASHDOTDOT: return &kDashDotDot;
    default: return nullptr;
    }
}

// x and y must already be reduced to 0..7 from the brush origin.
bool HatchBit(int hatch, int x, int y)
{
    switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
    }
}

// Never negative, so tiles repeat the same way on both sides of the origin: Mod(-3, 8) is 5. m
// must be positive.
int Mod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

Painter::Painter(HDC__& dc, Surface& surface)
    : m_dc(dc), m_surface(surface), m_clip(dc.SurfaceClip()), m_mono(dc.Mono())
{
    if (dc.vector && dc.vector->InPage())
        m_vector = dc.vector.get();
}

// Hatches give their line colour, and patterns the colour of their first pixel, with a set or
// absent mono bit taking the background as in WriteSpan.
bool Painter::VectorColour(const Ink& ink, uint32_t& out) const
{
    // Paper takes ink as it is: raster operations that mix with what lies below draw nothing.
    if (!ink.Visible() || ink.rop2 != R2_COPYPEN)
        return false;
    switch (ink.type) {
    case Ink::Type::None: return false;
    case Ink::Type::Solid:
    case Ink::Type::Hatch: out = ink.color; return true;
    case Ink::Type::Pattern:
        if (ink.brush->monoPattern)
            out = ink.brush->monoBits.empty() || ink.brush->monoBits[0] ? ink.back : ink.fore;
        else
            out = ink.brush->pattern[0];
        return true;
    }
    return false;
}

uint32_t Painter::DevicePixel(COLORREF color) const
{
    const uint32_t p = ToPixel(color);
    return m_mono ? ToMonoPixel(p) : p;
}

Ink Painter::SolidInk(COLORREF color, int rop2) const
{
    Ink ink;
    ink.type = Ink::Type::Solid;
    ink.color = DevicePixel(color);
    ink.rop2 = rop2;
    return ink;
}

bool Painter::PenVisible() const
{
    const PenObject* pen = m_dc.state.pen.get();
    return pen && pen->Kind() != PS_NULL;
}

// Pens 0 or 1 wide are cosmetic and stay one pixel whatever the mapping; wider pens follow the
// horizontal mapping, at least 1.
int Painter::PenWidth() const
{
    const PenObject* pen = m_dc.state.pen.get();
    if (!pen || pen->width <= 1)
        return 1;
    return std::max(1, m_dc.DeviceLengthX(pen->width));
}

Ink Painter::PenInk() const
{
    if (!PenVisible())
        return Ink{};
    return SolidInk(m_dc.state.pen->color, m_dc.state.rop2);
}

// The pattern origin is the surface origin plus the brush origin, so tiles align to surface
// pixels, not to each shape. A pattern style with no pattern data gives an invisible ink. In mono
// patterns, set bits take the background colour and clear bits the text colour.
Ink Painter::BrushInk(const BrushObject* brush, int rop2) const
{
    Ink ink;
    if (!brush || brush->style == BS_NULL)
        return ink;
    ink.rop2 = rop2;
    ink.originX = m_dc.origin.x + m_dc.state.brushOrg.x;
    ink.originY = m_dc.origin.y + m_dc.state.brushOrg.y;
    switch (brush->style) {
    case BS_SOLID:
        ink.type = Ink::Type::Solid;
        ink.color = DevicePixel(brush->color);
        break;
    case BS_HATCHED:
        ink.type = Ink::Type::Hatch;
        ink.brush = brush;
        ink.color = DevicePixel(brush->color);
        ink.back = DevicePixel(m_dc.state.bkColor);
        ink.opaqueBack = m_dc.state.bkMode == OPAQUE;
        break;
    default:
        if (brush->pattern.empty())
            return ink;
        ink.type = Ink::Type::Pattern;
        ink.brush = brush;
        ink.fore = DevicePixel(m_dc.state.textColor);
        ink.back = DevicePixel(m_dc.state.bkColor);
        break;
    }
    return ink;
}

// Returns false for hatch background pixels in transparent mode, so callers leave those pixels
// untouched.
bool Painter::InkPixel(const Ink& ink, int x, int y, uint32_t& out) const
{
    switch (ink.type) {
    case Ink::Type::None: return false;
    case Ink::Type::Solid: out = ink.color; return true;
    case Ink::Type::Hatch: {
        const bool line = HatchBit(ink.brush->hatch, Mod(x - ink.originX, 8), Mod(y - ink.originY, 8));
        out = line ? ink.color : ink.back;
        return line || ink.opaqueBack;
    }
    case Ink::Type::Pattern: {
        const BrushObject* b = ink.brush;
        const size_t i = static_cast<size_t>(Mod(y - ink.originY, b->patternHeight)) * b->patternWidth +
                         static_cast<size_t>(Mod(x - ink.originX, b->patternWidth));
        if (b->monoPattern)
            out = b->monoBits[i] ? ink.back : ink.fore;
        else
            out = m_mono ? ToMonoPixel(b->pattern[i]) : b->pattern[i];
        return true;
    }
    }
    return false;
}

// x0..x1 is half-open and must already lie inside the row and the clip. Only solid copy fills
// directly; every other case reads each destination pixel.
void Painter::WriteSpan(int y, int x0, int x1, const Ink& ink)
{
    uint32_t* row = m_surface.Row(y);
    if (ink.type == Ink::Type::Solid) {
        if (ink.rop2 == R2_COPYPEN) {
            std::fill(row + x0, row + x1, ink.color);
            return;
        }
        for (int x = x0; x < x1; ++x)
            row[x] = ApplyRop2(ink.rop2, ink.color, row[x]);
        return;
    }
    const BrushObject* b = ink.brush;
    if (ink.type == Ink::Type::Hatch) {
        const int py = Mod(y - ink.originY, 8);
        for (int x = x0; x < x1; ++x) {
            const bool line = HatchBit(b->hatch, Mod(x - ink.originX, 8), py);
            if (!line && !ink.opaqueBack)
                continue;
            row[x] = ApplyRop2(ink.rop2, line ? ink.color : ink.back, row[x]);
        }
        return;
    }
    const int py = Mod(y - ink.originY, b->patternHeight);
    const size_t base = static_cast<size_t>(py) * b->patternWidth;
    for (int x = x0; x < x1; ++x) {
        const size_t i = base + Mod(x - ink.originX, b->patternWidth);
        uint32_t p;
        if (b->monoPattern)
            p = b->monoBits[i] ? ink.back : ink.fore;
        else
            p = m_mono ? ToMonoPixel(b->pattern[i]) : b->pattern[i];
        row[x] = ApplyRop2(ink.rop2, p, row[x]);
    }
}

// A row with no span list lies outside the clip and draws nothing.
void Painter::FillSpan(int y, int x0, int x1, const Ink& ink)
{
    if (!ink.Visible() || x1 <= x0)
        return;
    if (OnVector(ink, [&](uint32_t c) { m_vector->FillRect(m_clip, RECT{x0, y, x1, y + 1}, c); }))
        return;
    const SpanList* spans = m_clip.RowSpans(y);
    if (!spans)
        return;
    for (const auto& s : *spans) {
        const int a = std::max(x0, s.first);
        const int b = std::min(x1, s.second);
        if (a < b)
            WriteSpan(y, a, b, ink);
    }
}

// Rows are limited to the clip box first, so a huge rectangle costs only its visible rows; columns
// are clipped in FillSpan.
void Painter::FillRect(const RECT& r, const Ink& ink)
{
    if (!ink.Visible())
        return;
    if (OnVector(ink, [&](uint32_t c) { m_vector->FillRect(m_clip, r, c); }))
        return;
    const RECT box = m_clip.Bounds();
    const int top = std::max(r.top, box.top);
    const int bottom = std::min(r.bottom, box.bottom);
    for (int y = top; y < bottom; ++y)
        FillSpan(y, r.left, r.right, ink);
}

// rows.rows[i] holds the spans of row rows.top + i.
void Painter::FillRows(const RowSet& rows, const Ink& ink)
{
    if (!ink.Visible())
        return;
    const auto onPage = [&](uint32_t c) {
        m_vector->FillRegion(m_clip, Region::Combine(rows.ToRegion(), m_clip, RGN_AND), c);
    };
    if (OnVector(ink, onPage))
        return;
    const RECT box = m_clip.Bounds();
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const int y = rows.top + static_cast<int>(i);
        if (y < box.top || y >= box.bottom)
            continue;
        for (const auto& s : rows.rows[i])
            FillSpan(y, s.first, s.second, ink);
    }
}

// Once intersected with the clip, the region's spans go straight to WriteSpan with no per-row
// clipping.
void Painter::FillRegion(const Region& region, const Ink& ink)
{
    const Region clipped = Region::Combine(region, m_clip, RGN_AND);
    if (!ink.Visible())
        return;
    if (OnVector(ink, [&](uint32_t c) { m_vector->FillRegion(m_clip, clipped, c); }))
        return;
    for (const auto& band : clipped.Bands())
        for (int y = band.top; y < band.bottom; ++y)
            for (const auto& s : band.spans)
                WriteSpan(y, s.first, s.second, ink);
}

void Painter::Plot(int x, int y, const Ink& ink)
{
    FillSpan(y, x, x + 1, ink);
}

void Painter::CosmeticLine(POINT a, POINT b, const Ink& ink)
{
    if (m_vector) {
        VectorLine(a, b, ink);
        return;
    }
    // Very long lines are first cut to the clip box (with a margin), so that stepping through
    // them costs what their visible part costs.
    const long long spanX = std::llabs(static_cast<long long>(b.x) - a.x);
    const long long spanY = std::llabs(static_cast<long long>(b.y) - a.y);
    // Liang-Barsky clipping against the clip box grown by 2: each cut narrows t0..t1, and an empty
    // range means the line misses the box. The clipped ends are then drawn by a recursive call.
    if (spanX > 65536 || spanY > 65536) {
        const RECT box = m_clip.Bounds();
        const double x0 = a.x, y0 = a.y, ddx = static_cast<double>(b.x) - a.x, ddy = static_cast<double>(b.y) - a.y;
        double t0 = 0, t1 = 1;
        auto cut = [&](double p, double q) {
            if (p == 0)
                return q >= 0;
            const double r = q / p;
            if (p < 0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        const double margin = 2;
        if (!cut(-ddx, x0 - (box.left - margin)) || !cut(ddx, (box.right + margin) - x0) ||
            !cut(-ddy, y0 - (box.top - margin)) || !cut(ddy, (box.bottom + margin) - y0) || t0 > t1)
            return;
        if (m_dashes) {
            // Keep the dash phase as if the cut-off part had been stepped through.
            const long long skipped = static_cast<long long>(std::max(spanX, spanY) * t0);
            long long period = 0;
            for (int d : *m_dashes) period += d;
            for (long long left = skipped % period; left > 0;) {
                const int step = static_cast<int>(std::min<long long>(left, m_dashLeft));
                m_dashLeft -= step;
                left -= step;
                if (m_dashLeft <= 0) {
                    m_dashIndex = (m_dashIndex + 1) % static_cast<int>(m_dashes->size());
                    m_dashLeft = (*m_dashes)[static_cast<size_t>(m_dashIndex)];
                }
            }
        }
        const POINT ca{static_cast<LONG>(std::lround(x0 + ddx * t0)), static_cast<LONG>(std::lround(y0 + ddy * t0))};
        const POINT cb{static_cast<LONG>(std::lround(x0 + ddx * t1)), static_cast<LONG>(std::lround(y0 + ddy * t1))};
        CosmeticLine(ca, cb, ink);
        return;
    }
    int x = a.x, y = a.y;
    const int dx = static_cast<int>(spanX), dy = static_cast<int>(spanY);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx - dy;
    const RECT box = m_clip.Bounds();
    // Stops on reaching b without plotting it, so a vertex shared by two segments is drawn once
    // and a repeated XOR does not cancel it.
    while (x != b.x || y != b.y) {
        bool draw = true;
        // Counters advance on every step, even outside the clip box, so the phase matches the
        // whole line. Even indices are drawn runs; odd ones are gaps, filled only when a gap ink
        // is set.
        if (m_dashes) {
            draw = (m_dashIndex & 1) == 0;
            if (--m_dashLeft <= 0) {
                m_dashIndex = (m_dashIndex + 1) % static_cast<int>(m_dashes->size());
                m_dashLeft = (*m_dashes)[static_cast<size_t>(m_dashIndex)];
            }
        }
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
            if (draw)
                Plot(x, y, ink);
            else if (m_gapInk.Visible())
                Plot(x, y, m_gapInk);
        }
        // Doubled err decides whether to step in x, in y or both, which covers every octant.
        const int e2 = 2 * err;
        if (e2 > -dy) { err -= dy; x += sx; }
        if (e2 < dx) { err += dx; y += sy; }
    }
}

// A one-pixel line on a vector page: upright and level lines as the row or column of pixels the
// screen sets (the end point excluded), slanting ones between the pixels' centres.
void Painter::VectorLine(POINT a, POINT b, const Ink& ink)
{
    uint32_t colour = 0;
    if (!VectorColour(ink, colour) || (a.x == b.x && a.y == b.y))
        return;
    uint32_t gap = 0;
    // With dashes, the gap colour is laid along the whole segment first and the dashes are drawn
    // over it.
    if (m_dashes && VectorColour(m_gapInk, gap))
        m_vector->Line(m_clip, a.x + 0.5, a.y + 0.5, b.x + 0.5, b.y + 0.5, 1.0, gap, nullptr);
    // For a = (5, 2) and b = (1, 2), the rectangle spans x 2..6, covering pixels 2 to 5.
    if (!m_dashes && (a.x == b.x || a.y == b.y)) {
        const RECT r = a.y == b.y ? RECT{std::min(a.x, b.x + 1), a.y, std::max(a.x + 1, b.x), a.y + 1}
                                  : RECT{a.x, std::min(a.y, b.y + 1), a.x + 1, std::max(a.y + 1, b.y)};
        m_vector->FillRect(m_clip, r, colour);
        return;
    }
    m_vector->Line(m_clip, a.x + 0.5, a.y + 0.5, b.x + 0.5, b.y + 0.5, 1.0, colour, m_dashes);
}

// Dash state is reset so each polyline starts on a drawn run and then carries the phase across its
// segments. It is cleared at the end so later CosmeticLine calls draw solid. A closed single point
// is plotted because a zero-length segment draws nothing.
void Painter::CosmeticPolyline(const std::vector<POINT>& points, bool closed, const Ink& ink)
{
    const PenObject* pen = m_dc.state.pen.get();
    m_dashes = pen ? DashesFor(pen->Kind()) : nullptr;
    m_dashIndex = 0;
    m_dashLeft = m_dashes ? (*m_dashes)[0] : 0;
    m_gapInk = Ink{};
    if (m_dashes && m_dc.state.bkMode == OPAQUE)
        m_gapInk = SolidInk(m_dc.state.bkColor, m_dc.state.rop2);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        CosmeticLine(points[i], points[i + 1], ink);
    if (closed && points.size() > 1) {
        CosmeticLine(points.back(), points.front(), ink);
    } else if (closed && points.size() == 1) {
        Plot(points[0].x, points[0].y, ink);
    }
    m_dashes = nullptr;
}

// The cap and join bits of the pen style choose AGG caps and joins, with round as the fallback for
// both.
void Painter::WideStroke(const PointList& points, bool closed, double width, UINT penStyle, const Ink& ink)
{
    if (points.empty() || !ink.Visible())
        return;
    const auto onPage = [&](uint32_t c) {
        m_vector->Stroke(m_clip, points, closed, width, penStyle & PS_ENDCAP_MASK, penStyle & PS_JOIN_MASK, c);
    };
    if (OnVector(ink, onPage))
        return;
    agg::path_storage path;
    path.move_to(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        path.line_to(points[i].x, points[i].y);
    if (closed)
        path.close_polygon();
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    const UINT cap = penStyle & PS_ENDCAP_MASK;
    const UINT join = penStyle & PS_JOIN_MASK;
    stroke.line_cap(cap == PS_ENDCAP_FLAT ? agg::butt_cap : cap == PS_ENDCAP_SQUARE ? agg::square_cap : agg::round_cap);
    stroke.line_join(join == PS_JOIN_MITER  ? agg::miter_join
                     : join == PS_JOIN_BEVEL ? agg::bevel_join
                                             : agg::round_join);
    agg::rasterizer_scanline_aa<> ras;
    // Threshold gamma makes coverage all or nothing, so pixels under half covered are dropped and
    // the rest filled fully, without antialiasing.
    ras.gamma(agg::gamma_threshold(0.5));
    const RECT box = m_clip.Bounds();
    // Widened by the pen width so geometry just outside still reaches the edge pixels; exact
    // clipping happens in FillSpan.
    ras.clip_box(box.left - width, box.top - width, box.right + width, box.bottom + width);
    ras.add_path(stroke);
    agg::scanline_u8 sl;
    if (!ras.rewind_scanlines())
        return;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n > 0; --n, ++span)
            FillSpan(y, span->x, span->x + span->len, ink);
    }
}

// One-pixel pens floor each point to a pixel, so (2.7, 3.2) becomes (2, 3), and drop repeats. Open
// paths then plot their last point, which CosmeticLine leaves out.
void Painter::StrokePath(const PointList& centres, bool closed, const Ink& ink)
{
    if (!ink.Visible() || centres.empty())
        return;
    const int width = PenWidth();
    if (width > 1) {
        WideStroke(centres, closed, width, m_dc.state.pen->style, ink);
        return;
    }
    std::vector<POINT> pts;
    pts.reserve(centres.size());
    for (const auto& p : centres) {
        const POINT q{static_cast<LONG>(std::floor(p.x)), static_cast<LONG>(std::floor(p.y))};
        if (pts.empty() || pts.back().x != q.x || pts.back().y != q.y)
            pts.push_back(q);
    }
    CosmeticPolyline(pts, closed, ink);
    if (!closed && !pts.empty())
        Plot(pts.back().x, pts.back().y, ink);
}

} // namespace gdi
