/*
 * Turns polygon outlines into rows of pixel spans by sampling each row at pixel centres, and
 * builds outlines as point lists for ellipses, rounded rectangles, elliptic arcs and cubic
 * Beziers. ScanPolygons does all the scan conversion and joins each list's last point back to its
 * first. The ellipse, rounded-rectangle and arc builders share SegmentsFor, so their point density
 * grows with size. Inside and Boundary post-process a RowSet, keep its top and row count, and do
 * their per-row set operations through CombineSpans.
 */
#include "platform/gdi/Raster.h"

#include "platform/gdi/GdiTypes.h"

#include <algorithm>
#include <cmath>

namespace gdi {

RowSet ScanPolygons(const std::vector<PointList>& polygons, bool winding)
{
    // One non-horizontal polygon side stored top to bottom. dir is +1 when the side ran downward
    // (y growing) in the polygon's order and -1 when it was swapped; the nonzero rule sums these.
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const auto& poly : polygons) {
        const size_t n = poly.size();
        // Fewer than three points enclose nothing and are skipped, so a list holding only such
        // polygons yields an empty RowSet.
        if (n < 3)
            continue;
        for (size_t i = 0; i < n; ++i) {
            PointD a = poly[i], b = poly[(i + 1) % n];
            // One non-finite coordinate discards the whole result, not just its polygon.
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
                return RowSet{};
            // Horizontal sides never cross a row centre, and they would divide by zero in the
            // interpolation below.
            if (a.y == b.y)
                continue;
            int dir = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                dir = -1;
            }
            edges.push_back(Edge{a.x, a.y, b.x, b.y, dir});
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, b.y);
        }
    }
    RowSet out;
    if (edges.empty())
        return out;
    // Rows whose centre y + 0.5 lies in [minY, maxY).
    const int first = static_cast<int>(std::ceil(minY - 0.5));
    // With minY 2.3, first is ceil(1.8) = 2, since centre 2.5 is inside. With maxY 5.0, last is
    // ceil(4.5) = 5, so row 4 (centre 4.5) is the final row and row 5 (centre 5.5) is out.
    const int last = static_cast<int>(std::ceil(maxY - 0.5));  // exclusive
    // A shape taller than 2^20 rows gives an empty result rather than a huge allocation.
    if (last <= first || last - first > (1 << 20))
        return out;
    // Edges are sorted by top so the loop below can activate them by advancing a single index.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    out.top = first;
    out.rows.resize(static_cast<size_t>(last - first));
    std::vector<std::pair<double, int>> crossings;
    size_t startEdge = 0;
    std::vector<const Edge*> active;
    for (int y = first; y < last; ++y) {
        const double yc = y + 0.5;
        // An edge is active from its top y0 inclusive to its bottom y1 exclusive, so a vertex
        // where one side ends and the next begins is counted once.
        while (startEdge < edges.size() && edges[startEdge].y0 <= yc) {
            active.push_back(&edges[startEdge]);
            ++startEdge;
        }
        crossings.clear();
        for (size_t i = 0; i < active.size();) {
            const Edge* e = active[i];
            if (e->y1 <= yc) {
                // Removal swaps in the last entry. The order of active edges doesn't matter
                // because the crossings are sorted afterwards.
                active[i] = active.back();
                active.pop_back();
                continue;
            }
            const double t = (yc - e->y0) / (e->y1 - e->y0);
            crossings.emplace_back(e->x0 + t * (e->x1 - e->x0), e->dir);
            ++i;
        }
        // Pairs sort by x, then by direction.
        std::sort(crossings.begin(), crossings.end());
        SpanList& row = out.rows[static_cast<size_t>(y - first)];
        int count = 0;
        // Each gap between consecutive crossings is wholly inside or outside. Nonzero sums the
        // directions seen so far; even-odd counts their parity.
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            count += winding ? crossings[i].second : 1;
            const bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside)
                continue;
            // Clamping keeps the int conversion in range for far-off or nearly horizontal edges.
            const double xa = std::clamp(crossings[i].first, -1e9, 1e9);
            const double xb = std::clamp(crossings[i + 1].first, -1e9, 1e9);
            // This covers the columns whose centres x + 0.5 lie in [xa, xb). For example, xa 1.2
            // and xb 3.5 give x0 1 and x1 3, which is columns 1 and 2.
            const int x0 = static_cast<int>(std::ceil(xa - 0.5));
            const int x1 = static_cast<int>(std::ceil(xb - 0.5));
            if (x1 <= x0)
                continue;
            // Crossings arrive sorted, so a new span can only touch or overlap the last one.
            // Merging them keeps the row's spans disjoint and apart.
            if (!row.empty() && row.back().second >= x0)
                row.back().second = std::max(row.back().second, x1);
            else
                row.emplace_back(x0, x1);
        }
    }
    // Trim empty rows at both ends.
    size_t lead = 0;
    while (lead < out.rows.size() && out.rows[lead].empty()) ++lead;
    size_t tail = out.rows.size();
    while (tail > lead && out.rows[tail - 1].empty()) --tail;
    out.rows = std::vector<SpanList>(out.rows.begin() + static_cast<std::ptrdiff_t>(lead),
                                     out.rows.begin() + static_cast<std::ptrdiff_t>(tail));
    // If every row was empty, rows ends up empty and top has moved past them all.
    out.top += static_cast<int>(lead);
    return out;
}

namespace {

// Drops one pixel from each end of every span, keeping only pixels whose left and right neighbours
// lie in the same span. For example, [4,7) becomes [5,6), and spans of two pixels or fewer vanish.
SpanList Shrunk(const SpanList& row)
{
    SpanList out;
    for (const auto& s : row)
        if (s.second - s.first > 2)
            out.emplace_back(s.first + 1, s.second - 1);
    return out;
}

} // namespace

// Keeps a pixel when its left, right, upper and lower neighbours all belong to the shape. The
// first and last rows are intersected with an empty list and so come out empty. Rows stay aligned
// with the input and are not trimmed.
RowSet Inside(const RowSet& shape)
{
    RowSet out;
    out.top = shape.top;
    out.rows.resize(shape.rows.size());
    static const SpanList none;
    for (size_t i = 0; i < shape.rows.size(); ++i) {
        const SpanList& above = i > 0 ? shape.rows[i - 1] : none;
        const SpanList& below = i + 1 < shape.rows.size() ? shape.rows[i + 1] : none;
        SpanList row = CombineSpans(Shrunk(shape.rows[i]), above, RGN_AND);
        out.rows[i] = CombineSpans(row, below, RGN_AND);
    }
    return out;
}

// Each row minus its Inside pixels, which leaves the pixels with at least one of their four
// neighbours outside the shape.
RowSet Boundary(const RowSet& shape)
{
    RowSet inner = Inside(shape);
    RowSet out;
    out.top = shape.top;
    out.rows.resize(shape.rows.size());
    for (size_t i = 0; i < shape.rows.size(); ++i)
        out.rows[i] = CombineSpans(shape.rows[i], inner.rows[i], RGN_DIFF);
    return out;
}

namespace {

// Approximates the perimeter as a circle with the root-mean-square radius and allows one segment
// per 1.5 pixels, clamped to 16..4096. For example, rx = ry = 10 gives 62.8 / 1.5, so 41 segments.
int SegmentsFor(double rx, double ry)
{
    const double perimeter = 2 * M_PI * std::sqrt((rx * rx + ry * ry) / 2);
    return std::clamp(static_cast<int>(perimeter / 1.5), 16, 4096);
}

} // namespace

// Produces n points evenly spaced in parameter angle, starting at (cx + rx, cy). They run
// clockwise on screen because y grows with sin.
PointList EllipsePoints(double cx, double cy, double rx, double ry)
{
    PointList out;
    const int n = SegmentsFor(rx, ry);
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        out.push_back(PointD{cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return out;
}

PointList RoundRectPoints(double left, double top, double right, double bottom, double rx, double ry)
{
    // Radii are made positive and limited to half the width and height, so opposite corners can't
    // overlap.
    rx = std::min(std::fabs(rx), (right - left) / 2);
    ry = std::min(std::fabs(ry), (bottom - top) / 2);
    PointList out;
    // With rx = ry = 0, SegmentsFor still gives 16 and quarter 4, and every point of a corner
    // lands on the rectangle's corner.
    const int quarter = std::max(4, SegmentsFor(rx, ry) / 4);
    // Corner centres are in the order top-right, top-left, bottom-left, bottom-right. Corner c
    // sweeps from c·90° to (c+1)·90° counter-clockwise on screen, both ends included, so the
    // straight sides come from joining neighbouring corners.
    const double cxs[4] = {right - rx, left + rx, left + rx, right - rx};
    const double cys[4] = {top + ry, top + ry, bottom - ry, bottom - ry};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= quarter; ++i) {
            const double a = (c + static_cast<double>(i) / quarter) * M_PI / 2;
            out.push_back(PointD{cxs[c] + rx * std::cos(a), cys[c] - ry * std::sin(a)});
        }
    }
    return out;
}

double ScreenAngle(double cx, double cy, double x, double y)
{
    // y is negated because screen y grows downward; a point straight above the centre gives π/2.
    return std::atan2(-(y - cy), x - cx);
}

PointList ArcPoints(double cx, double cy, double rx, double ry, double a0, double a1)
{
    // Moves a1 above a0 by whole turns, so equal angles give a full turn.
    while (a1 <= a0)
        a1 += 2 * M_PI;
    // Segment count is proportional to the swept share of a full turn, with at least 2. For
    // example, with 41 segments for a full turn, half a turn gives 20 + 1 = 21 segments and 22
    // points.
    const int n = std::max(2, static_cast<int>(SegmentsFor(rx, ry) * (a1 - a0) / (2 * M_PI)) + 1);
    PointList out;
    out.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        out.push_back(PointD{cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return out;
}

void FlattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, PointList& out)
{
    // Takes about one step per 3 pixels of control-polygon length, which is never shorter than the
    // curve itself, clamped to 2..1000 steps.
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                          std::hypot(p3.x - p2.x, p3.y - p2.y);
    const int n = std::clamp(static_cast<int>(length / 3), 2, 1000);
    // t runs from 1/n to 1 and leaves p0 out, so consecutive curves chain without repeated points.
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(PointD{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

} // namespace gdi
