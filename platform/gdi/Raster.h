#pragma once
// Scan conversion shared by shapes and regions: polygons are sampled at pixel centres, so a
// shape covers exactly the pixels whose centres lie inside it (right and bottom edges excluded).
#include "platform/gdi/Region.h"

#include <vector>

namespace gdi {

struct PointD {
    double x = 0;
    double y = 0;
};
using PointList = std::vector<PointD>;

// Rows of spans, the first row at `top`.
struct RowSet {
    int top = 0;
    std::vector<SpanList> rows;
    bool Empty() const { return rows.empty(); }
    int Bottom() const { return top + static_cast<int>(rows.size()); }
    Region ToRegion() const { return Region::FromRows(top, rows); }
};

RowSet ScanPolygons(const std::vector<PointList>& polygons, bool winding);
// Pixels of the shape that touch the outside through one of their four sides, and the rest.
RowSet Boundary(const RowSet& shape);
RowSet Inside(const RowSet& shape);

// Outline points (y down) of an ellipse, a rounded rectangle and an elliptic arc.
PointList EllipsePoints(double cx, double cy, double rx, double ry);
PointList RoundRectPoints(double left, double top, double right, double bottom, double rx, double ry);
// From angle a0 counter-clockwise (as seen on screen) to a1, radians, both points included.
PointList ArcPoints(double cx, double cy, double rx, double ry, double a0, double a1);
// The angle of (x, y) seen from the centre, counter-clockwise on screen.
double ScreenAngle(double cx, double cy, double x, double y);
// Points of a cubic Bezier from p0 to p3, p0 excluded.
void FlattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, PointList& out);

} // namespace gdi
