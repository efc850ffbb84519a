#pragma once
// Anti-aliased filling of outlines with one solid colour into 32-bit BGRA pixels, for the map
// canvas's drawing wrapper.
//
// The outline is clipped by the drawing library's double-precision clipper and closed as its
// scanline rasteriser closes it; its edges are cut into coverage cells with the arithmetic of the
// library's cell store (RowCellStore), and each row's cells become per-pixel alphas by the
// non-zero rule with the library's linear alpha table, so the pixels are exactly those of the
// library's scanline renderer. What it leaves out is the general cell list, its sort and the
// scanline object: the edges are kept until the paint, when the rows to blend are known; their
// cells go straight into their rows, and a row's cells are turned into alphas and blended as they
// are read. That is most of the work for the thin, tall shapes of a map (a connector crossing the
// view covers two or three pixels of each of hundreds of rows).
#include "mapview/RowCellStore.h"

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_sl_clip.h>

#include <climits>
#include <vector>

class CoverageRasterizer {
public:
    using Pixels = agg::pixfmt_bgra32;

    // Where outlines are cut (pixels); forgets what was added.
    void ClipBox(double x1, double y1, double x2, double y2);
    // Forgets what was added.
    void Reset();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    // The edge back to where the outline was started, once it has any edge.
    void ClosePolygon();
    // A vertex of a vertex source: a move, a line or a closing command.
    void AddVertex(double x, double y, unsigned command);

    // Blends `colour` into the rows [top, bottom) of `pixels` by the coverage of the outlines
    // added since the last reset (an open outline is closed first), then forgets them.
    void Render(Pixels& pixels, const agg::rgba8& colour, int top = 0, int bottom = INT_MAX);

private:
    enum class Status { Initial, MoveTo, LineTo, Closed };

    // The edges the clipper hands on, in subpixel units, and the rows they reach.
    struct Edges {
        struct Edge {
            int x1, y1, x2, y2;
        };
        std::vector<Edge> list;
        int top = INT_MAX;
        int bottom = INT_MIN;

        // Called by the clipper.
        void line(int x1, int y1, int x2, int y2);
        void Clear();
    };

    Edges m_edges;
    RowCellStore m_rows;
    agg::rasterizer_sl_clip_dbl m_clip;
    double m_startX = 0;
    double m_startY = 0;
    Status m_status = Status::Initial;
};
