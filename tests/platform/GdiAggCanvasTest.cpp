// Anti-aliased canvas and the DC's clip: a shape drawn under a clip rectangle paints exactly what
// the same shape paints without one, restricted to the rectangle -- whether the shape lies inside
// the clip, crosses its edge, or lies outside it with only its stroke width or mitres reaching in.
// Ellipses put down the pixels of the path AGG's own ellipse generator makes.
#include "platform/gdi/AggCanvas.h"
#include "platform/gdi/Gdi.h"

#include <agg_ellipse.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr int kSize = 64;
constexpr RECT kClip{16, 16, 48, 48};

using Draw = std::function<void(gdi::AggCanvas&)>;

void Paint(gdi::Surface& surface, const Draw& draw, bool clipped)
{
    surface.Fill(0xFFFFFFFFu);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kSize, kSize});
    if (clipped)
        IntersectClipRect(dc, kClip.left, kClip.top, kClip.right, kClip.bottom);
    {
        gdi::AggCanvas canvas(dc);
        draw(canvas);
    }
    DeleteDC(dc);
}

gdi::AggCanvas::StrokeStyle Pen(double width, gdi::AggCanvas::Join join = gdi::AggCanvas::Join::Round)
{
    gdi::AggCanvas::StrokeStyle style;
    style.width = width;
    style.join = join;
    return style;
}

// The gradient's colour interpolation restarts at each span, and a clipped span starts elsewhere,
// so its colours may round one level apart; a shape left out or a missing clip differs by far more.
bool Near(COLORREF a, COLORREF b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

struct ClipCase {
    const char* name;
    Draw draw;
    bool paintsInside;  // whether anything at all lands inside the clip
};

TEST(GdiAggCanvas, ClippedDrawingIsTheUnclippedDrawingCutToTheClip)
{
    const COLORREF ink = RGB(30, 60, 200);
    const ClipCase cases[] = {
        {"thin outline inside",
         [&](gdi::AggCanvas& c) {
             c.AddEllipse(32, 32, 10, 7);
             c.Stroke(ink, Pen(1.5));
         },
         true},
        {"thin outline across the edge",
         [&](gdi::AggCanvas& c) {
             c.AddEllipse(16, 30, 12, 9);
             c.Stroke(ink, Pen(1.5));
         },
         true},
        {"thin line just left of the clip, its fringe reaching in",
         [&](gdi::AggCanvas& c) {
             c.MoveTo(15.4, 20);
             c.LineTo(15.4, 40);
             c.Stroke(ink, Pen(1.5));
         },
         true},
        {"thin curve across the corner",
         [&](gdi::AggCanvas& c) {
             c.MoveTo(4, 30);
             c.CurveTo(20, -10, 40, 60, 60, 8);
             c.Stroke(ink, Pen(1.5));
         },
         true},
        {"wide mitred stroke whose tip alone reaches in",
         [&](gdi::AggCanvas& c) {
             c.MoveTo(2, 2);
             c.LineTo(13, 13);
             c.LineTo(2, 6);
             c.Stroke(ink, Pen(6, gdi::AggCanvas::Join::Miter));
         },
         true},
        {"fill across the edge",
         [&](gdi::AggCanvas& c) {
             c.AddRoundRect(30.5, 8.25, 58, 28.5, 5, 5);
             c.Fill(ink, 180);
         },
         true},
        {"gradient across the edge",
         [&](gdi::AggCanvas& c) {
             c.AddRect(4, 20, 30, 44);
             c.FillLinearGradient(4, 20, RGB(255, 0, 0), 30, 44, RGB(0, 0, 255));
         },
         true},
        {"everything outside",
         [&](gdi::AggCanvas& c) {
             c.AddEllipse(6, 6, 4, 4);
             c.Fill(ink);
             c.Stroke(ink, Pen(1.5));
             c.ClearPath();
             c.AddRect(50, 50, 62, 62);
             c.Stroke(ink, Pen(4));
         },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        gdi::Surface free(kSize, kSize), clipped(kSize, kSize);
        Paint(free, test.draw, false);
        Paint(clipped, test.draw, true);
        bool paintedInside = false;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool inside = x >= kClip.left && x < kClip.right && y >= kClip.top && y < kClip.bottom;
                const COLORREF got = gdi::PixelColor(clipped, x, y);
                const COLORREF want = inside ? gdi::PixelColor(free, x, y) : RGB(255, 255, 255);
                ASSERT_TRUE(Near(got, want)) << std::hex << got << " for " << want << " at " << std::dec << x << "," << y;
                paintedInside |= inside && got != RGB(255, 255, 255);
            }
        }
        EXPECT_EQ(paintedInside, test.paintsInside);
    }
}

// The canvas keeps the points of the unit circle for each number of steps instead of computing
// a sine and a cosine per point; an ellipse must still put down exactly the pixels of the path
// AGG's ellipse generator makes, filled and stroked, for radii that share a number of steps,
// fractional, tiny, zero and negative radii, and radii large enough to need more steps than kept.
TEST(GdiAggCanvas, EllipsesAreThoseOfAggsEllipseGenerator)
{
    struct Ellipse {
        double cx, cy, rx, ry;
    };
    const Ellipse cases[] = {
        {32, 32, 20, 12},      {31.3, 30.7, 20, 12},   {32.5, 33.25, 12, 20}, {20, 40, 7.3, 3.1},
        {40, 20, 0.3, 0.2},    {30, 30, 0, 9},         {30, 30, -11, 6},      {32, 32, 0, 0},
        {32, 32, 26.9, 25.1},  {-4000, 32, 4030, 300}, {32, 90000, 9000, 89970},
    };
    const COLORREF fill = RGB(200, 120, 40), ink = RGB(20, 30, 90);
    int painted = 0;
    for (const Ellipse& e : cases)
        for (const double width : {1.5, 4.0}) {
            SCOPED_TRACE("ellipse at " + std::to_string(e.cx) + ", " + std::to_string(e.cy) + " radii " +
                         std::to_string(e.rx) + ", " + std::to_string(e.ry) + ", pen " + std::to_string(width));
            gdi::Surface kept(kSize, kSize), generated(kSize, kSize);
            Paint(kept,
                  [&](gdi::AggCanvas& c) {
                      c.AddEllipse(e.cx, e.cy, e.rx, e.ry);
                      c.Fill(fill, 200);
                      c.Stroke(ink, Pen(width));
                  },
                  false);
            Paint(generated,
                  [&](gdi::AggCanvas& c) {
                      agg::ellipse source(e.cx, e.cy, e.rx, e.ry);
                      double x = 0, y = 0;
                      for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y)) {
                          if (agg::is_move_to(cmd))
                              c.MoveTo(x, y);
                          else if (agg::is_vertex(cmd))
                              c.LineTo(x, y);
                          else
                              c.ClosePath();
                      }
                      c.Fill(fill, 200);
                      c.Stroke(ink, Pen(width));
                  },
                  false);
            int differing = 0;
            for (int y = 0; y < kSize; ++y)
                differing += std::memcmp(kept.Row(y), generated.Row(y), sizeof(uint32_t) * kSize) != 0;
            EXPECT_EQ(differing, 0) << "rows differ";
            bool inked = false;
            for (int y = 0; y < kSize && !inked; ++y)
                for (int x = 0; x < kSize && !inked; ++x)
                    inked = gdi::PixelColor(kept, x, y) != RGB(255, 255, 255);
            painted += inked;
        }
    // Every case but the ellipse of no size puts ink on the surface (the large ones their edge).
    EXPECT_GE(painted, 2 * 10);
}

} // namespace
