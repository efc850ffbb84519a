// Lines, shapes, fills and frames.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PaintCall.h"

#include <algorithm>
#include <cmath>

using namespace gdi;

namespace {

// Both corners go through the mapping and are then normalised, so the result has left <= right and
// top <= bottom even when the mapping flips an axis or the caller passes the corners reversed.
RECT SurfaceRect(const HDC__& dc, int l, int t, int r, int b)
{
    const POINT a = SurfacePoint(dc, l, t);
    const POINT c = SurfacePoint(dc, r, b);
    return NormalRect(RECT{a.x, a.y, c.x, c.y});
}

// The calls that draw on from the current position: `draw` gets the current position followed
// by `points`, and the last of them becomes the current position.
template <class Draw>
BOOL FromCurrentPosition(HDC hdc, const POINT* points, DWORD count, Draw draw)
{
    // A null point array fails before anything is drawn and leaves the current position alone.
    // Otherwise the current position is updated whenever count > 0, whatever `draw` answered, and
    // it stays in logical coordinates like the points.
    HDC__* dc = FindDc(hdc);
    if (!dc || !points)
        return FALSE;
    std::vector<POINT> all{dc->state.current};
    all.insert(all.end(), points, points + count);
    const BOOL ok = draw(all);
    if (count > 0)
        dc->state.current = points[count - 1];
    return ok;
}

// Moves integer pixel coordinates to pixel centres, which is where the wide stroker expects a
// one-pixel line to run.
PointList Centres(const std::vector<POINT>& pts)
{
    PointList out;
    out.reserve(pts.size());
    for (const auto& p : pts)
        out.push_back(PointD{p.x + 0.5, p.y + 0.5});
    return out;
}

void DrawPolyline(HDC__& dc, Painter& painter, const std::vector<POINT>& pts, bool closed)
{
    const Ink pen = painter.PenInk();
    if (!pen.Visible() || pts.empty())
        return;
    // Widths 0 and 1 both take the cosmetic one-pixel path; only wider pens honour the pen's style
    // through WideStroke.
    if (painter.PenWidth() > 1)
        painter.WideStroke(Centres(pts), closed, painter.PenWidth(), dc.state.pen->style, pen);
    else
        painter.CosmeticPolyline(pts, closed, pen);
}

// A closed shape given by its outer outline `outer` (covering whole boundary pixels) and its
// centre line `centre` (through the boundary pixel centres, for wide pens).
// The outlines come from `outline(kind)`: kind 0 the outer one, 1 the centre line, 2 the
// shape drawn without a pen (one pixel smaller); only the ones needed are built.
template <class Outline>
void DrawClosedShape(HDC__& dc, Painter& painter, Outline&& outline)
{
    // Without a pen, only the penless outline (kind 2) is filled, and the other outlines are never
    // built.
    const Ink brush = painter.BrushInk();
    const Ink pen = painter.PenInk();
    if (!pen.Visible()) {
        if (brush.Visible())
            painter.FillRows(ScanPolygons({outline(2)}, false), brush);
        return;
    }
    // With a pen, the outer outline is scanned once, in alternate mode, and serves both the fill
    // and the one-pixel frame.
    const RowSet shape = ScanPolygons({outline(0)}, false);
    if (painter.PenWidth() > 1) {
        // A wide pen strokes its centre line over a full brush fill, so the stroke covers the
        // fill's edge.
        painter.FillRows(shape, brush);
        painter.WideStroke(outline(1), true, painter.PenWidth(), dc.state.pen->style, pen);
        return;
    }
    if (!brush.Visible()) {
        painter.FillRows(Boundary(shape), pen);
        return;
    }
    // With a one-pixel pen, inside and boundary pixels are painted separately, so no pixel gets
    // both inks.
    painter.FillRows(Inside(shape), brush);
    painter.FillRows(Boundary(shape), pen);
}

// For shapes inside a bounding box: the box shrunk for PS_INSIDEFRAME pens.
RECT FrameBox(Painter& painter, const HDC__& dc, RECT r)
{
    // Shrinks the box so that a wide stroke on the centre line stays inside the caller's box.
    // Example w = 5, h = 2: {0,0,100,100} becomes {2,2,97,97}.
    if (painter.PenVisible() && painter.PenWidth() > 1 && dc.state.pen->Kind() == PS_INSIDEFRAME) {
        const int w = painter.PenWidth();
        const int h = w / 2;
        r = RECT{r.left + h, r.top + h, r.right - (w - h) + 1, r.bottom - (w - h) + 1};
    }
    return r;
}

void EllipseShape(HDC__& dc, Painter& painter, RECT r)
{
    r = FrameBox(painter, dc, r);
    // Centre and radii are kept fractional: the box 0..10 gives cx = 5 and rx = 5, the outer edge
    // of pixels 0 and 9.
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
    DrawClosedShape(dc, painter, [&](int kind) {
        switch (kind) {
        case 0: return EllipsePoints(cx, cy, rx, ry);
        // Shrinking by half a pixel puts the centre line through the boundary pixels' centres; the
        // penless outline is also shifted up and left by half a pixel, making it one pixel
        // smaller.
        case 1: return EllipsePoints(cx, cy, rx - 0.5, ry - 0.5);
        default: return EllipsePoints(cx - 0.5, cy - 0.5, rx - 0.5, ry - 0.5);
        }
    });
}

enum class ArcKind { Arc, Pie, Chord };

void ArcShape(HDC__& dc, Painter& painter, RECT r, POINT s, POINT e, ArcKind kind)
{
    r = FrameBox(painter, dc, r);
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
    // The start and end points only give directions from the centre; they need not lie on the
    // ellipse.
    const double a0 = ScreenAngle(cx, cy, s.x, s.y);
    const double a1 = ScreenAngle(cx, cy, e.x, e.y);
    if (kind == ArcKind::Arc) {
        // An arc uses only the pen and never the brush, and it leaves the current position as it
        // was.
        const PointList centre = ArcPoints(cx, cy, rx - 0.5, ry - 0.5, a0, a1);
        painter.StrokePath(centre, false, painter.PenInk());
        return;
    }
    // Shrink and shift mirror the ellipse's three outlines. A pie appends the centre, so the
    // outline closes through it; a chord closes straight from one arc end to the other.
    auto outline = [&](double shrink, double shift) {
        PointList pts = ArcPoints(cx - shift, cy - shift, rx - shrink, ry - shrink, a0, a1);
        if (kind == ArcKind::Pie)
            pts.push_back(PointD{cx - shift, cy - shift});
        return pts;
    };
    DrawClosedShape(dc, painter, [&](int which) {
        return which == 0 ? outline(0, 0) : which == 1 ? outline(0.5, 0) : outline(0.5, 0.5);
    });
    if (kind == ArcKind::Pie && painter.PenVisible() && painter.PenWidth() == 1) {
        // The radii run from the centre pixel to the ends of the arc, both included.
        const PointList ends = ArcPoints(cx, cy, rx - 0.5, ry - 0.5, a0, a1);
        // The centre pixel is the one containing the fractional centre, so a box 0..9 (cx 4.5)
        // uses pixel 4.
        const POINT centre{static_cast<LONG>(std::floor(cx)), static_cast<LONG>(std::floor(cy))};
        const Ink pen = painter.PenInk();
        for (const PointD& end : {ends.front(), ends.back()}) {
            const POINT e{static_cast<LONG>(std::floor(end.x)), static_cast<LONG>(std::floor(end.y))};
            painter.CosmeticPolyline({centre, e}, false, pen);
            // The arc end is plotted separately, so that it is set together with the line from the
            // centre.
            painter.Plot(e.x, e.y, pen);
        }
    }
}

// A negative count yields an empty list, not an error.
std::vector<POINT> ToSurface(const HDC__& dc, const POINT* points, int count)
{
    std::vector<POINT> out;
    out.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        out.push_back(SurfacePoint(dc, points[i].x, points[i].y));
    return out;
}

HBRUSH ResolveBrush(HBRUSH brush)
{
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // Values 1 to 31 are the system-colour form: (HBRUSH)(COLOR_WINDOW + 1), value 6, becomes
    // GetSysColorBrush(5). Every other value is taken as a brush handle and returned unchanged.
    if (value >= 1 && value <= 31)
        return GetSysColorBrush(static_cast<int>(value) - 1);  // (HBRUSH)(COLOR_x + 1)
    return brush;
}

} // namespace

// ---- lines

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->state.current;
    // Only the position moves; nothing is drawn, and the position is kept in logical coordinates.
    dc->state.current = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* out)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    if (out)
        *out = dc->state.current;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        // Both ends are mapped at draw time from the logical current position, which then becomes
        // the line's logical end.
        DrawPolyline(dc, painter, {SurfacePoint(dc, dc.state.current.x, dc.state.current.y), SurfacePoint(dc, x, y)},
                     false);
        dc.state.current = POINT{x, y};
    });
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    // Without points, or with fewer than two, nothing is drawn; the answer is TRUE only for a
    // known DC and a count that is not negative.
    if (!points || count < 2)
        return count >= 0 && FindDc(hdc) ? TRUE : FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        DrawPolyline(dc, painter, ToSurface(dc, points, count), false);
    });
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count)
{
    // Prepending the current position lets Polyline do the drawing, mapping and clipping, and its
    // answer is passed on.
    return FromCurrentPosition(hdc, points, count, [hdc](const std::vector<POINT>& all) {
        return Polyline(hdc, all.data(), static_cast<int>(all.size()));
    });
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    if (!points || !counts)
        return FALSE;
    // Each polyline's own answer is ignored, and one with fewer than two points is skipped. The
    // pointer advances by each count, so the counts must add up within the point array.
    for (DWORD i = 0; i < polylines; ++i) {
        Polyline(hdc, points, static_cast<int>(counts[i]));
        points += counts[i];
    }
    return TRUE;
}

BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count)
{
    // Each curve needs two control points and an end point; with the current position prepended,
    // the total becomes 3n + 1, as PolyBezier requires.
    if (count % 3 != 0)
        return FALSE;
    return FromCurrentPosition(hdc, points, count, [hdc](const std::vector<POINT>& all) {
        return PolyBezier(hdc, all.data(), static_cast<DWORD>(all.size()));
    });
}

BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count)
{
    // One start point followed by three points per curve: 4 points draw one curve, 7 draw two.
    // PolyBezier does not move the current position.
    if (!points || count < 1 || (count - 1) % 3 != 0)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        double x, y;
        auto device = [&](const POINT& p) {
            dc.ToDeviceF(p.x, p.y, x, y);
            // Fractional device coordinates keep the curve's precision; the DC origin and the half
            // pixel move it to pixel centres on the surface.
            return PointD{x + dc.origin.x + 0.5, y + dc.origin.y + 0.5};
        };
        PointList path{device(points[0])};
        for (DWORD i = 1; i + 2 < count; i += 3)
            FlattenBezier(path.back(), device(points[i]), device(points[i + 1]), device(points[i + 2]), path);
        painter.StrokePath(path, false, painter.PenInk());
    });
}

// ---- shapes

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        RECT r = SurfaceRect(dc, left, top, right, bottom);
        const Ink brush = painter.BrushInk();
        const Ink pen = painter.PenInk();
        if (!pen.Visible()) {
            // Without a pen, the filled rectangle ends one pixel short on the right and bottom:
            // {0,0,10,10} fills pixels 0..8 on each axis.
            painter.FillRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush);
            return;
        }
        const int w = painter.PenWidth();
        if (w == 1) {
            // With a one-pixel pen, the brush fills inside the frame, and the frame runs on the
            // first and last pixel rows and columns: pixels 0 and 9 for {0,0,10,10}.
            painter.FillRect(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, brush);
            // An empty rectangle gets no frame, though the interior fill above was already asked
            // for.
            if (r.right - r.left < 1 || r.bottom - r.top < 1)
                return;
            const std::vector<POINT> frame{{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                                           {r.left, r.bottom - 1}};
            painter.CosmeticPolyline(frame, true, pen);
            return;
        }
        RECT outer;
        if (dc.state.pen->Kind() == PS_INSIDEFRAME) {
            outer = r;
        } else {
            const int h = w / 2;
            // A wide pen is centred on the one-pixel frame line. For w = 4, h = 2 and {0,0,10,10},
            // outer is {-2,-2,11,11} and inner is {2,2,7,7}, so the band is centred on pixels 0
            // and 9.
            outer = RECT{r.left - h, r.top - h, r.right - 1 - h + w, r.bottom - 1 - h + w};
        }
        const RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
        painter.FillRect(inner, brush);
        // The pen paints only outer minus inner, so the pen and the brush never share a pixel.
        const Region frame = Region::Combine(Region(outer), Region(inner), RGN_DIFF);
        painter.FillRegion(frame, pen);
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        RECT r = FrameBox(painter, dc, SurfaceRect(dc, left, top, right, bottom));
        // The corner ellipse's width and height are scaled to device lengths and halved to give
        // the corner radii.
        const double rx = dc.DeviceLengthX(ellipseWidth) / 2.0, ry = dc.DeviceLengthY(ellipseHeight) / 2.0;
        DrawClosedShape(dc, painter, [&](int kind) {
            switch (kind) {
            case 0: return RoundRectPoints(r.left, r.top, r.right, r.bottom, rx, ry);
            case 1: return RoundRectPoints(r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5, rx - 0.5, ry - 0.5);
            default: return RoundRectPoints(r.left, r.top, r.right - 1, r.bottom - 1, rx - 0.5, ry - 0.5);
            }
        });
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        EllipseShape(dc, painter, SurfaceRect(dc, left, top, right, bottom));
    });
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        ArcShape(dc, painter, SurfaceRect(dc, left, top, right, bottom), SurfacePoint(dc, xs, ys),
                 SurfacePoint(dc, xe, ye), ArcKind::Arc);
    });
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        ArcShape(dc, painter, SurfaceRect(dc, left, top, right, bottom), SurfacePoint(dc, xs, ys),
                 SurfacePoint(dc, xe, ye), ArcKind::Pie);
    });
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        ArcShape(dc, painter, SurfaceRect(dc, left, top, right, bottom), SurfacePoint(dc, xs, ys),
                 SurfacePoint(dc, xe, ye), ArcKind::Chord);
    });
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons)
{
    // A null array or a negative polygon count fails before anything is painted.
    if (!points || !counts || polygons < 0)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        std::vector<PointList> shapes;
        std::vector<std::vector<POINT>> outlines;
        const POINT* p = points;
        // Each polygon is converted twice: to integer surface points for its pen outline, and to
        // fractional device points without the half-pixel shift for scanning.
        for (int i = 0; i < polygons; ++i) {
            outlines.push_back(ToSurface(dc, p, counts[i]));
            PointList shape;
            for (int k = 0; k < counts[i]; ++k) {
                double x, y;
                dc.ToDeviceF(p[k].x, p[k].y, x, y);
                shape.push_back(PointD{x + dc.origin.x, y + dc.origin.y});
            }
            shapes.push_back(std::move(shape));
            p += counts[i];
        }
        // All polygons are scanned together, so overlaps follow the DC's fill mode (winding or
        // alternate). The outlines are drawn afterwards, each one closed.
        painter.FillRows(ScanPolygons(shapes, dc.state.polyFillMode == WINDING), painter.BrushInk());
        for (const auto& outline : outlines)
            DrawPolyline(dc, painter, outline, true);
    });
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    if (count < 2)
        return FALSE;
    // The count's own address serves as a one-element counts array.
    return PolyPolygon(hdc, points, &count, 1);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    // CLR_INVALID stays the answer for an unknown DC or a point outside the clip; otherwise the
    // answer is the colour read back after the plot, which can differ from `color`.
    COLORREF result = CLR_INVALID;
    PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        const POINT p = SurfacePoint(dc, x, y);
        if (!painter.clip().Contains(p.x, p.y))
            return;
        // The pixel is always copied, whatever the DC's drawing mode.
        const Ink ink = painter.SolidInk(color, R2_COPYPEN);
        painter.Plot(p.x, p.y, ink);
        result = ToColorRef(painter.surface().Pixel(p.x, p.y));
    });
    return result;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color)
{
    return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    HDC__* dc = FindDc(hdc);
    if (!dc)
        return CLR_INVALID;
    TargetAccess access(dc);
    access.MarkRead();
    if (!access)
        return CLR_INVALID;
    const POINT p = SurfacePoint(*dc, x, y);
    // Pixels outside the DC's clip read as CLR_INVALID, like an unknown DC.
    if (!dc->SurfaceClip().Contains(p.x, p.y))
        return CLR_INVALID;
    return ToColorRef(access.surface()->Pixel(p.x, p.y));
}

// ---- fills and frames

int FillRect(HDC hdc, const RECT* r, HBRUSH brush)
{
    // The brush comes from the argument, not from the DC. An unknown brush or a null rectangle
    // gives 0, and the fill always copies the brush, whatever the DC's drawing mode.
    auto b = FindBrush(ResolveBrush(brush));
    if (!r || !b)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        painter.FillRect(SurfaceRect(dc, r->left, r->top, r->right, r->bottom), painter.BrushInk(b.get(), R2_COPYPEN));
    });
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush)
{
    auto b = FindBrush(ResolveBrush(brush));
    if (!r || !b)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        const RECT s = SurfaceRect(dc, r->left, r->top, r->right, r->bottom);
        if (s.right <= s.left || s.bottom <= s.top)
            return;
        // The frame is one logical unit thick on each axis, but never less than one pixel.
        const int wx = std::max(1, dc.DeviceLengthX(1)), wy = std::max(1, dc.DeviceLengthY(1));
        const RECT inner{s.left + wx, s.top + wy, s.right - wx, s.bottom - wy};
        painter.FillRegion(Region::Combine(Region(s), Region(inner), RGN_DIFF), painter.BrushInk(b.get(), R2_COPYPEN));
    });
}

BOOL InvertRect(HDC hdc, const RECT* r)
{
    if (!r)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        // R2_NOT ignores the colour, so every pixel in the rectangle is inverted.
        painter.FillRect(SurfaceRect(dc, r->left, r->top, r->right, r->bottom), painter.SolidInk(0, R2_NOT));
    });
}

BOOL DrawFocusRect(HDC hdc, const RECT* r)
{
    if (!r)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        const RECT s = SurfaceRect(dc, r->left, r->top, r->right, r->bottom);
        if (s.right <= s.left || s.bottom <= s.top)
            return;
        const Ink invert = painter.SolidInk(RGB(255, 255, 255), R2_XORPEN);
        // Every other pixel of the one-pixel frame, on a checkerboard fixed to the DC's origin,
        // so that a second call inverts exactly the same pixels back.
        auto dot = [&](int x, int y) {
            // Negative sums give a remainder of -1, which is also not 0, so the checkerboard keeps
            // its parity on both sides of the origin.
            if (((x - dc.origin.x) + (y - dc.origin.y)) % 2 == 0)
                painter.Plot(x, y, invert);
        };
        for (int x = s.left; x < s.right; ++x) {
            dot(x, s.top);
            // A one-row or one-column rectangle draws its line only once; with XOR, a second pass
            // would undo the first.
            if (s.bottom - 1 > s.top)
                dot(x, s.bottom - 1);
        }
        // The side columns skip the top and bottom rows, which the loop above has already drawn.
        for (int y = s.top + 1; y < s.bottom - 1; ++y) {
            dot(s.left, y);
            if (s.right - 1 > s.left)
                dot(s.right - 1, y);
        }
    });
}

namespace {

// The top and left lines stop one pixel short, so the bottom-right colour owns the far corners.
// Each drawn side then moves `s` in by one, so the next ring is drawn inside this one.
void EdgeLines(Painter& painter, RECT& s, COLORREF topLeft, COLORREF bottomRight, UINT flags)
{
    const Ink tl = painter.SolidInk(topLeft, R2_COPYPEN);
    const Ink br = painter.SolidInk(bottomRight, R2_COPYPEN);
    if (flags & BF_TOP)
        painter.FillRect(RECT{s.left, s.top, s.right - 1, s.top + 1}, tl);
    if (flags & BF_LEFT)
        painter.FillRect(RECT{s.left, s.top, s.left + 1, s.bottom - 1}, tl);
    if (flags & BF_BOTTOM)
        painter.FillRect(RECT{s.left, s.bottom - 1, s.right, s.bottom}, br);
    if (flags & BF_RIGHT)
        painter.FillRect(RECT{s.right - 1, s.top, s.right, s.bottom}, br);
    if (flags & BF_LEFT) ++s.left;
    if (flags & BF_TOP) ++s.top;
    if (flags & BF_RIGHT) --s.right;
    if (flags & BF_BOTTOM) --s.bottom;
}

} // namespace

BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags)
{
    if (!r)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        RECT s = SurfaceRect(dc, r->left, r->top, r->right, r->bottom);
        const UINT outer = edge & BDR_OUTER;
        const UINT inner = edge & BDR_INNER;
        // A mono edge draws a single ring in the window-frame colour, even when both the outer and
        // inner edges are asked for.
        if (flags & BF_MONO) {
            if (outer || inner)
                EdgeLines(painter, s, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME), flags);
        } else if (flags & BF_FLAT) {
            if (outer)
                EdgeLines(painter, s, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW), flags);
            if (inner)
                EdgeLines(painter, s, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE), flags);
        } else {
            const bool soft = (flags & BF_SOFT) != 0;
            // Raised and sunken outer edges swap the light and dark colours; BF_SOFT picks the
            // other light or shadow shade for the top-left side.
            if (outer == BDR_RAISEDOUTER)
                EdgeLines(painter, s, GetSysColor(soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW),
                          flags);
            else if (outer == BDR_SUNKENOUTER)
                EdgeLines(painter, s, GetSysColor(soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW),
                          GetSysColor(COLOR_3DHILIGHT), flags);
            if (inner == BDR_RAISEDINNER)
                EdgeLines(painter, s, GetSysColor(soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW),
                          flags);
            else if (inner == BDR_SUNKENINNER)
                EdgeLines(painter, s, GetSysColor(soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW),
                          GetSysColor(COLOR_3DLIGHT), flags);
        }
        // The middle is whatever the rings left of `s`, filled with the face colour, or with the
        // window colour for mono and flat edges.
        if (flags & BF_MIDDLE)
            painter.FillRect(s, painter.SolidInk(GetSysColor((flags & (BF_MONO | BF_FLAT)) ? COLOR_WINDOW : COLOR_3DFACE),
                                                 R2_COPYPEN));
        if (flags & BF_ADJUST) {
            // The shrunk surface rectangle is mapped back to logical coordinates for the caller.
            const POINT a = dc.ToLogical(s.left - dc.origin.x, s.top - dc.origin.y);
            const POINT b = dc.ToLogical(s.right - dc.origin.x, s.bottom - dc.origin.y);
            *r = RECT{a.x, a.y, b.x, b.y};
        }
    });
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        const RECT s = SurfaceRect(dc, x, y, x + w, y + h);
        const Ink brush = painter.BrushInk(dc.state.brush.get(), R2_COPYPEN);
        // The third byte of a ternary raster operation is its truth table; 0xF0 is PATCOPY, which
        // needs no destination.
        const unsigned table = (rop >> 16) & 0xFF;
        // On paper a pattern is laid down as it is: the operations that mix it with what lies
        // below have nothing below to mix with.
        if ((table == 0xF0 && brush.type == Ink::Type::Solid) || (painter.vector() && table == 0xF0)) {
            painter.FillRect(s, brush);
            return;
        }
        if (painter.vector())
            return;
        // Evaluate the pattern pixel by pixel against the destination.
        Surface& surface = painter.surface();
        // Only rows and spans inside the clip are visited, so pixels outside it are never read or
        // written.
        const RECT box = painter.clip().Bounds();
        std::vector<uint32_t> saved;
        for (int yy = std::max(s.top, box.top); yy < std::min(s.bottom, box.bottom); ++yy) {
            const SpanList* spans = painter.clip().RowSpans(yy);
            if (!spans)
                continue;
            for (const auto& span : *spans) {
                const int a = std::max<int>(s.left, span.first), b = std::min<int>(s.right, span.second);
                if (a >= b)
                    continue;
                uint32_t* row = surface.Row(yy);
                // The destination is saved before the brush overwrites it, because the operation
                // needs both the pattern and the old pixels.
                saved.assign(row + a, row + b);
                // Paint the brush, then combine what it painted with what was there.
                Ink copy = brush;
                copy.rop2 = R2_COPYPEN;
                if (copy.Visible())
                    painter.FillSpan(yy, a, b, copy);
                for (int xx = a; xx < b; ++xx) {
                    // A hollow brush counts as a black pattern; the source operand is always 0.
                    const uint32_t pattern = copy.Visible() ? row[xx] : 0xFF000000u;
                    row[xx] = ApplyRop3(rop, pattern, 0, saved[static_cast<size_t>(xx - a)]);
                }
            }
        }
    });
}

BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode)
{
    if (!vertices || !mesh)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        auto channel = [](COLOR16 a, COLOR16 b, double t) {
            // COLOR16 channels carry 8 bits in their high byte: 0x0000 to 0xFF00 at t = 0.5 gives
            // 32640 / 256 = 127.
            return static_cast<uint32_t>(std::clamp((a + (b - a) * t) / 256.0, 0.0, 255.0));
        };
        auto colour = [&](const TRIVERTEX& a, const TRIVERTEX& b, double t) {
            uint32_t p = 0xFF000000u | (channel(a.Red, b.Red, t) << 16) | (channel(a.Green, b.Green, t) << 8) |
                         channel(a.Blue, b.Blue, t);
            return painter.mono() ? ToMonoPixel(p) : p;
        };
        if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
            const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
            for (ULONG i = 0; i < meshCount; ++i) {
                // A rectangle naming a vertex past the array is skipped without failing the call.
                if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
                    continue;
                const TRIVERTEX& a = vertices[rects[i].UpperLeft];
                const TRIVERTEX& b = vertices[rects[i].LowerRight];
                const POINT pa = SurfacePoint(dc, a.x, a.y), pb = SurfacePoint(dc, b.x, b.y);
                const bool horizontal = mode == GRADIENT_FILL_RECT_H;
                // The colour runs from the vertex at the smaller surface coordinate, so the
                // gradient follows the surface even when the mapping mirrors the axis.
                const TRIVERTEX& first = (horizontal ? pa.x <= pb.x : pa.y <= pb.y) ? a : b;
                const TRIVERTEX& last = &first == &a ? b : a;
                const RECT s = NormalRect(RECT{pa.x, pa.y, pb.x, pb.y});
                const int span = horizontal ? s.right - s.left : s.bottom - s.top;
                if (span <= 0)
                    continue;
                Ink ink = painter.SolidInk(0, R2_COPYPEN);
                for (int k = 0; k < span; ++k) {
                    // t goes from 0 to (span - 1) / span: with a span of 4 it takes 0, 0.25, 0.5
                    // and 0.75, so the last vertex's colour itself is never painted.
                    ink.color = colour(first, last, static_cast<double>(k) / span);
                    if (horizontal)
                        painter.FillRect(RECT{s.left + k, s.top, s.left + k + 1, s.bottom}, ink);
                    else
                        painter.FillRect(RECT{s.left, s.top + k, s.right, s.top + k + 1}, ink);
                }
            }
            return;
        }
        // Other modes draw nothing, but the call still answers as PaintCall does.
        if (mode != GRADIENT_FILL_TRIANGLE)
            return;
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            const ULONG idx[3] = {tris[i].Vertex1, tris[i].Vertex2, tris[i].Vertex3};
            if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount)
                continue;
            PointD p[3];
            for (int k = 0; k < 3; ++k) {
                const POINT q = SurfacePoint(dc, vertices[idx[k]].x, vertices[idx[k]].y);
                p[k] = PointD{static_cast<double>(q.x), static_cast<double>(q.y)};
            }
            const double det = (p[1].y - p[2].y) * (p[0].x - p[2].x) + (p[2].x - p[1].x) * (p[0].y - p[2].y);
            // A zero determinant means the three vertices lie on one line; such a triangle has no
            // area and is skipped.
            if (det == 0)
                continue;
            const RowSet rows = ScanPolygons({PointList{p[0], p[1], p[2]}}, false);
            Ink ink = painter.SolidInk(0, R2_COPYPEN);
            for (size_t r = 0; r < rows.rows.size(); ++r) {
                const int y = rows.top + static_cast<int>(r);
                for (const auto& span : rows.rows[r]) {
                    for (int x = span.first; x < span.second; ++x) {
                        const double cx = x + 0.5, cy = y + 0.5;
                        // Barycentric weights at the pixel centre; w2 follows from w0 + w1 + w2 =
                        // 1, so each pixel blends the three vertex colours.
                        const double w0 = ((p[1].y - p[2].y) * (cx - p[2].x) + (p[2].x - p[1].x) * (cy - p[2].y)) / det;
                        const double w1 = ((p[2].y - p[0].y) * (cx - p[2].x) + (p[0].x - p[2].x) * (cy - p[2].y)) / det;
                        const double w2 = 1 - w0 - w1;
                        auto mix = [&](COLOR16 TRIVERTEX::*c) {
                            const double v = w0 * (vertices[idx[0]].*c) + w1 * (vertices[idx[1]].*c) +
                                             w2 * (vertices[idx[2]].*c);
                            return static_cast<uint32_t>(std::clamp(v / 256.0, 0.0, 255.0));
                        };
                        uint32_t px = 0xFF000000u | (mix(&TRIVERTEX::Red) << 16) | (mix(&TRIVERTEX::Green) << 8) |
                                      mix(&TRIVERTEX::Blue);
                        ink.color = painter.mono() ? ToMonoPixel(px) : px;
                        painter.Plot(x, y, ink);
                    }
                }
            }
        }
    });
}

namespace {

// Paints the region `rgn` on the DC through `paint(painter, placed)`, `placed` being the region at
// the DC's origin. FALSE when the region or the DC is unknown.
template <typename Paint>
BOOL PaintRegion(HDC hdc, HRGN rgn, Paint paint)
{
    auto region = FindRegion(rgn);
    if (!region)
        return FALSE;
    return PaintCall(hdc, [&](HDC__& dc, Painter& painter) {
        // The region is offset on a copy, so the caller's region keeps its coordinates.
        Region placed = region->region;
        placed.Offset(dc.origin.x, dc.origin.y);
        paint(painter, placed);
    });
}

} // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    auto b = FindBrush(ResolveBrush(brush));
    if (!b)
        return FALSE;
    return PaintRegion(hdc, rgn, [&](Painter& painter, const Region& r) {
        painter.FillRegion(r, painter.BrushInk(b.get(), R2_COPYPEN));
    });
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    HDC__* dc = FindDc(hdc);
    // Fills with the DC's currently selected brush, through FillRgn's checks.
    return dc ? FillRgn(hdc, rgn, static_cast<HBRUSH>(dc->state.brushHandle)) : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn)
{
    return PaintRegion(hdc, rgn, [](Painter& painter, const Region& r) { painter.FillRegion(r, painter.SolidInk(0, R2_NOT)); });
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height)
{
    auto b = FindBrush(ResolveBrush(brush));
    if (!b)
        return FALSE;
    return PaintRegion(hdc, rgn, [&](Painter& painter, const Region& r) {
        // The frame is the region minus the region eroded by width x height.
        Region eroded = r;
        // The erosion intersects copies shifted by -width, 0 and +width horizontally and by
        // -height, 0 and +height vertically, nine in all; a width of 0 steps by 1, giving the
        // single offset 0.
        for (int dx = -width; dx <= width; dx += std::max(1, width)) {
            for (int dy = -height; dy <= height; dy += std::max(1, height)) {
                Region moved = r;
                moved.Offset(dx, dy);
                eroded = Region::Combine(eroded, moved, RGN_AND);
            }
        }
        // What remains is the band of the region lying within width and height of its edge,
        // painted with the brush.
        painter.FillRegion(Region::Combine(r, eroded, RGN_DIFF), painter.BrushInk(b.get(), R2_COPYPEN));
    });
}
