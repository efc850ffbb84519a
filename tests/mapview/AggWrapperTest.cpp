// The drawing wrapper on a raw pixel buffer, and the 15-bit colour table.
#include "mapview/CAggWrapper.h"

#include <agg_conv_clip_polyline.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Buffer {
    int w, h;
    std::vector<uint32_t> px;
    Buffer(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0xFFFFFFFFu) {}
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)] & 0xFFFFFF; }
};

TEST(AggWrapper, Rgb555TableEnds)
{
    EXPECT_EQ(Rgb555ToColor(0x7FFF), 0xFFFFFFu);
    EXPECT_EQ(Rgb555ToColor(0x0001), 0x000010u);
    EXPECT_EQ(Rgb555ToColor(0), 0u);
}

// One stroked curve or line as the drawing library's own scanline renderer paints it: cut to the
// bitmap with the wrapper's margin for the pen, stroked, filled with the wrapper's colour.
void ReferenceStroke(Buffer& b, const CurvePoints& p, bool curve, double width, int r, int g, int b3, double opacity)
{
    agg::rendering_buffer rows(reinterpret_cast<agg::int8u*>(b.px.data()), static_cast<unsigned>(b.w),
                               static_cast<unsigned>(b.h), b.w * 4);
    agg::pixfmt_bgra32 pixels(rows);
    agg::renderer_base<agg::pixfmt_bgra32> base(pixels);
    agg::path_storage path;
    path.move_to(p.x0, p.y0);
    if (curve)
        path.curve4(p.x1, p.y1, p.x2, p.y2, p.x3, p.y3);
    else
        path.line_to(p.x1, p.y1);
    agg::conv_curve<agg::path_storage> flattened(path);
    agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>> clipped(flattened);
    const double margin = width + 8;
    clipped.clip_box(-margin, -margin, b.w + margin, b.h + margin);
    agg::conv_stroke<agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>>> stroke(clipped);
    stroke.width(width);
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
    ras.clip_box(0, 0, b.w, b.h);
    ras.add_path(stroke);
    auto channel = [](int v) { return static_cast<agg::int8u>(std::clamp(std::lround(v / 256.0 * 255.0), 0L, 255L)); };
    const agg::rgba8 colour(channel(r), channel(g), channel(b3),
                            static_cast<agg::int8u>(std::clamp(std::lround(opacity * 255.0), 0L, 255L)));
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa_solid(ras, scanline, base, colour);
}

// Strokes that cross sheaves of earlier strokes in their own colour (where most of their rows
// meet only pixels already showing it, which the wrapper need not draw), leave them, and end in
// them, by curves and lines of several pens, opacities and colours, over a background of mixed
// pixels: unbatched and batched on one or two threads, every pixel is the library's own.
TEST(AggWrapper, StrokesOverPixelsInTheirOwnColourPaintTheLibrarysPixels)
{
    constexpr int kW = 220, kH = 260;
    std::mt19937 random(1214);
    Buffer background(kW, kH);
    for (uint32_t& p : background.px)
        p = random() % 3 ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
    struct Shape {
        CurvePoints p;
        bool curve;
        double width;
        int r, g, b;
        double opacity;
    };
    const int colours[3][3] = {{128, 0, 128}, {64, 128, 128}, {256, 256, 0}};
    std::vector<Shape> shapes;
    std::uniform_real_distribution<double> anyX(-40, kW + 40), anyY(-400, kH + 400), far(-6000, 6000);
    for (int i = 0; i < 600; ++i) {
        const int* c = colours[i % 7 == 0 ? 2 : (i / 150) % 2];
        const double opacity = i % 11 == 0 ? 0.6 : 1.0;
        if (i % 13 == 0) {
            // A line anywhere, now and then flat along a row or down a column.
            CurvePoints p{anyX(random), anyY(random), anyX(random), anyY(random)};
            if (i % 26 == 0)
                p.y1 = p.y0;
            shapes.push_back({p, false, 1.0 + random() % 5, c[0], c[1], c[2], opacity});
            continue;
        }
        if (i % 5 == 0) {
            shapes.push_back({{anyX(random), anyY(random), anyX(random), anyY(random), anyX(random), anyY(random),
                               anyX(random), anyY(random)},
                              true, 0.5 + (random() % 8) * 0.5, c[0], c[1], c[2], opacity});
            continue;
        }
        // A connector of a large fan: from a parent far above or below to a child that may sit in
        // the bitmap, bending through a narrow column where the sheaf builds up.
        const double parent = random() % 2 ? far(random) : (random() % 2 ? -3000.0 : 3000.0);
        const double child = std::uniform_real_distribution<double>(-800, kH + 800)(random);
        const double mid = 90 + (random() % 20) * 0.25;
        shapes.push_back({{20, parent, mid, parent, mid, child, 180, child}, true, 2, c[0], c[1], c[2], opacity});
    }
    Buffer expected = background;
    for (const Shape& s : shapes)
        ReferenceStroke(expected, s.p, s.curve, s.width, s.r, s.g, s.b, s.opacity);
    auto draw = [&](CAggWrapper& agg) {
        for (const Shape& s : shapes) {
            if (s.curve)
                agg.DrawCurve(s.p, s.width, s.r, s.g, s.b, s.opacity);
            else
                agg.DrawLine(s.p.x0, s.p.y0, s.p.x1, s.p.y1, s.width, s.r, s.g, s.b, s.opacity);
        }
    };
    for (int threads : {0, 1, 2}) {
        Buffer actual = background;
        CAggWrapper agg;
        agg.Attach(actual.px.data(), kW, kH);
        if (threads) {
            CAggWrapper::SetBatchThreads(threads);
            agg.BeginBatch();
            draw(agg);
            agg.EndBatch();
        } else {
            draw(agg);
        }
        agg.Detach();
        size_t differing = 0;
        for (size_t i = 0; i < expected.px.size(); ++i)
            differing += expected.px[i] != actual.px[i];
        EXPECT_EQ(differing, 0u) << (threads ? "batched on threads: " : "unbatched") << threads;
    }
    CAggWrapper::SetBatchThreads(0);
    // The sheaves did build up: many rows of the narrow column show the fan's colours solid.
    size_t solid = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 85; x < 100; ++x)
            solid += (expected.px[static_cast<size_t>(y * kW + x)] | 0xFF000000u) == 0xFF800080u ||
                     (expected.px[static_cast<size_t>(y * kW + x)] | 0xFF000000u) == 0xFF408080u;
    EXPECT_GT(solid, 1000u);
}

} // namespace

namespace {

TEST(AggWrapper, RedLineIsPureAlongItsLength)
{
    Buffer b(140, 10);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    agg.DrawLine(0, 0, 100, 0, 2, 256, 0, 0, 1.0);
    for (int x : {1, 50, 98})
        EXPECT_EQ(b.At(x, 0), 0xFF0000u) << x;
    EXPECT_EQ(b.At(120, 0), 0xFFFFFFu);
    EXPECT_EQ(b.At(50, 3), 0xFFFFFFu);
}

TEST(AggWrapper, UnattachedDrawsNothingAndFarPointsAreClipped)
{
    CAggWrapper idle;
    idle.DrawLine(0, 0, 10, 10, 2, 256, 0, 0, 1.0);  // nothing to draw on: no effect, no crash
    EXPECT_FALSE(idle.IsAttached());

    Buffer b(100, 20);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    agg.DrawLine(-1e12, 10, 1e12, 10, 2, 0, 0, 256, 1.0);
    EXPECT_EQ(b.At(50, 10), 0x0000FFu);
    agg.DrawCurve(CurvePoints{-3e9, 0, 5e9, 1e9, -7e9, 2e9, 4e9, 0}, 2, 0, 0, 256, 1.0);
}

TEST(AggWrapper, DashesRunSixOnThreeOff)
{
    Buffer b(40, 6);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    agg.DrawDashedLine(0, 2, 40, 2, 2, 256, 0, 0);
    EXPECT_EQ(b.At(2, 2), 0xFF0000u);
    EXPECT_EQ(b.At(7, 2), 0xFFFFFFu);
    EXPECT_EQ(b.At(11, 2), 0xFF0000u);
    EXPECT_EQ(b.At(16, 2), 0xFFFFFFu);
}

TEST(AggWrapper, TaperedBandThickensWithSlope)
{
    // The closing curve's first control point lies d below P1 (d = 10 per whole unit of slope,
    // plus 10), so the band is widest (4/9 of d) a third of the way along.
    struct Case {
        double x3, y3, widest;
    };
    const Case cases[] = {{200, 150, 10 * 4 / 9.0}, {50, 150, 20 * 4 / 9.0}};
    for (const Case& c : cases) {
        Buffer b(240, 420);
        CAggWrapper agg;
        agg.Attach(b.px.data(), b.w, b.h);
        agg.DrawTaperedCurve(CurvePoints{10, 100, 10, 100, c.x3, c.y3, c.x3, c.y3}, 2, 0, 0, 256, 1.0);
        int widest = 0;
        for (int x = 0; x < b.w; ++x) {
            int run = 0;
            for (int y = 0; y < b.h; ++y)
                run += b.At(x, y) != 0xFFFFFFu;
            widest = std::max(widest, run);
        }
        // Columns cut a steep band at a slant, so the run is at least the band's width.
        EXPECT_GE(widest, c.widest - 1.5) << c.x3;
        EXPECT_LE(widest, c.widest * 2 + 2) << c.x3;
    }
    // A vertical connector has no slope to divide by: its band is capped.
    Buffer b(240, 420);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    agg.DrawTaperedCurve(CurvePoints{10, 100, 10, 100, 150, 300, 10, 300}, 2, 0, 0, 256, 1.0);
    int inked = 0;
    for (uint32_t p : b.px)
        inked += (p & 0xFFFFFF) != 0xFFFFFFu;
    EXPECT_GT(inked, 0);
    EXPECT_LT(inked, 240 * 420 / 4);
}

TEST(AggWrapper, BubbleIsHalfTransparent)
{
    Buffer b(60, 40);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    agg.FillBubble(5, 5, 55, 30, 4, 30, 0, 0, 0);
    const uint32_t mid = b.At(30, 15);
    EXPECT_NEAR(static_cast<int>(mid & 0xFF), 128, 2);
    // The pointer reaches below the box.
    EXPECT_NE(b.At(30, 32), 0xFFFFFFu);
    EXPECT_EQ(b.At(10, 33), 0xFFFFFFu);
}

TEST(AggWrapper, TextFollowsTheCurve)
{
    Buffer b(300, 200);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    // A rising diagonal: ink lies near the path, nowhere far from it.
    agg.DrawText(CurvePoints{20, 180, 100, 100, 200, 20, 280, 20}, 2, 0, 0, 256, 1.0, "Hello along", "", "Arial", 110);
    const CurvePoints c{20, 180, 100, 100, 200, 20, 280, 20};
    auto distance = [&](int x, int y) {
        double best = 1e9;
        for (int i = 0; i <= 400; ++i) {
            const double t = i / 400.0, u = 1 - t;
            const double px = u * u * u * c.x0 + 3 * u * u * t * c.x1 + 3 * u * t * t * c.x2 + t * t * t * c.x3;
            const double py = u * u * u * c.y0 + 3 * u * u * t * c.y1 + 3 * u * t * t * c.y2 + t * t * t * c.y3;
            best = std::min(best, std::hypot(px - x, py - y));
        }
        return best;
    };
    int near = 0, far = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            if (b.At(x, y) == 0xFFFFFFu)
                continue;
            distance(x, y) < 22 ? ++near : ++far;
        }
    EXPECT_GT(near, 50);
    EXPECT_EQ(far, 0);
}

// One stroked curve or line as the drawing library's own scanline renderer paints it: cut to the
// bitmap with the wrapper's margin for the pen, stroked, filled with the wrapper's colour.
void ReferenceStroke(Buffer& b, const CurvePoints& p, bool curve, double width, int r, int g, int b3, double opacity)
{
    agg::rendering_buffer rows(reinterpret_cast<agg::int8u*>(b.px.data()), static_cast<unsigned>(b.w),
                               static_cast<unsigned>(b.h), b.w * 4);
    agg::pixfmt_bgra32 pixels(rows);
    agg::renderer_base<agg::pixfmt_bgra32> base(pixels);
    agg::path_storage path;
    path.move_to(p.x0, p.y0);
    if (curve)
        path.curve4(p.x1, p.y1, p.x2, p.y2, p.x3, p.y3);
    else
        path.line_to(p.x1, p.y1);
    agg::conv_curve<agg::path_storage> flattened(path);
    agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>> clipped(flattened);
    const double margin = width + 8;
    clipped.clip_box(-margin, -margin, b.w + margin, b.h + margin);
    agg::conv_stroke<agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>>> stroke(clipped);
    stroke.width(width);
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
    ras.clip_box(0, 0, b.w, b.h);
    ras.add_path(stroke);
    auto channel = [](int v) { return static_cast<agg::int8u>(std::clamp(std::lround(v / 256.0 * 255.0), 0L, 255L)); };
    const agg::rgba8 colour(channel(r), channel(g), channel(b3),
                            static_cast<agg::int8u>(std::clamp(std::lround(opacity * 255.0), 0L, 255L)));
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa_solid(ras, scanline, base, colour);
}

// Strokes that cross sheaves of earlier strokes in their own colour (where most of their rows
// meet only pixels already showing it, which the wrapper need not draw), leave them, and end in
// them, by curves and lines of several pens, opacities and colours, over a background of mixed
// pixels: unbatched and batched on one or two threads, every pixel is the library's own.
TEST(AggWrapper, StrokesOverPixelsInTheirOwnColourPaintTheLibrarysPixels)
{
    constexpr int kW = 220, kH = 260;
    std::mt19937 random(1214);
    Buffer background(kW, kH);
    for (uint32_t& p : background.px)
        p = random() % 3 ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
    struct Shape {
        CurvePoints p;
        bool curve;
        double width;
        int r, g, b;
        double opacity;
    };
    const int colours[3][3] = {{128, 0, 128}, {64, 128, 128}, {256, 256, 0}};
    std::vector<Shape> shapes;
    std::uniform_real_distribution<double> anyX(-40, kW + 40), anyY(-400, kH + 400), far(-6000, 6000);
    for (int i = 0; i < 600; ++i) {
        const int* c = colours[i % 7 == 0 ? 2 : (i / 150) % 2];
        const double opacity = i % 11 == 0 ? 0.6 : 1.0;
        if (i % 13 == 0) {
            // A line anywhere, now and then flat along a row or down a column.
            CurvePoints p{anyX(random), anyY(random), anyX(random), anyY(random)};
            if (i % 26 == 0)
                p.y1 = p.y0;
            shapes.push_back({p, false, 1.0 + random() % 5, c[0], c[1], c[2], opacity});
            continue;
        }
        if (i % 5 == 0) {
            shapes.push_back({{anyX(random), anyY(random), anyX(random), anyY(random), anyX(random), anyY(random),
                               anyX(random), anyY(random)},
                              true, 0.5 + (random() % 8) * 0.5, c[0], c[1], c[2], opacity});
            continue;
        }
        // A connector of a large fan: from a parent far above or below to a child that may sit in
        // the bitmap, bending through a narrow column where the sheaf builds up.
        const double parent = random() % 2 ? far(random) : (random() % 2 ? -3000.0 : 3000.0);
        const double child = std::uniform_real_distribution<double>(-800, kH + 800)(random);
        const double mid = 90 + (random() % 20) * 0.25;
        shapes.push_back({{20, parent, mid, parent, mid, child, 180, child}, true, 2, c[0], c[1], c[2], opacity});
    }
    Buffer expected = background;
    for (const Shape& s : shapes)
        ReferenceStroke(expected, s.p, s.curve, s.width, s.r, s.g, s.b, s.opacity);
    auto draw = [&](CAggWrapper& agg) {
        for (const Shape& s : shapes) {
            if (s.curve)
                agg.DrawCurve(s.p, s.width, s.r, s.g, s.b, s.opacity);
            else
                agg.DrawLine(s.p.x0, s.p.y0, s.p.x1, s.p.y1, s.width, s.r, s.g, s.b, s.opacity);
        }
    };
    for (int threads : {0, 1, 2}) {
        Buffer actual = background;
        CAggWrapper agg;
        agg.Attach(actual.px.data(), kW, kH);
        if (threads) {
            CAggWrapper::SetBatchThreads(threads);
            agg.BeginBatch();
            draw(agg);
            agg.EndBatch();
        } else {
            draw(agg);
        }
        agg.Detach();
        size_t differing = 0;
        for (size_t i = 0; i < expected.px.size(); ++i)
            differing += expected.px[i] != actual.px[i];
        EXPECT_EQ(differing, 0u) << (threads ? "batched on threads: " : "unbatched") << threads;
    }
    CAggWrapper::SetBatchThreads(0);
    // The sheaves did build up: many rows of the narrow column show the fan's colours solid.
    size_t solid = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 85; x < 100; ++x)
            solid += (expected.px[static_cast<size_t>(y * kW + x)] | 0xFF000000u) == 0xFF800080u ||
                     (expected.px[static_cast<size_t>(y * kW + x)] | 0xFF000000u) == 0xFF408080u;
    EXPECT_GT(solid, 1000u);
}

} // namespace

namespace {

// A fan of connectors from one point to targets far above and below the bitmap, with child
// outlines, underlines, tapered bands and a filled ellipse (not kept: it paints the kept shapes
// first) among them, in several colours and opacities.
void DrawFan(CAggWrapper& agg)
{
    for (int i = 0; i < 160; ++i) {
        // From above the bitmap or below it, alternately, to targets spread far above and below.
        const double sy = i % 2 ? -300.0 : 600.0;
        const double ty = -4000.0 + i * 53.0;
        const CurvePoints p{20, sy, 90, sy, 90, ty, 160.0 + i % 5, ty};
        const int r = (i * 53) % 257, g = (i * 97) % 257, b = (i * 31) % 257;
        agg.DrawCurve(p, 2, r, g, b, i % 3 ? 1.0 : 0.6);
        agg.DrawRoundRect(160 + i % 5, ty - 8, 230, ty + 8, 10, 2, b, r, g);
        agg.DrawLine(160, ty + 9, 240, ty + 9, 2, g, b, r, 1.0);
        if (i % 7 == 0)
            agg.DrawTaperedCurve(p, 2, r, b, g, 0.8);
        if (i == 80)
            agg.FillEllipse(120, 140, 30, 60, 0, 0, 128, 256, 0.7);
    }
    // Short shapes just above and below the rows where the bitmap is cut into bands for two,
    // three or four threads: thick curves that turn back sharply (their pointed joins reach
    // beyond the curve's own rows), lines and outlines whose pens reach across the cut.
    for (int cut : {75, 100, 150, 200, 225}) {
        for (double side : {-1.0, 1.0}) {
            const double y = cut + side * 7;
            agg.DrawCurve(CurvePoints{30, y, 250, y - side * 6, -150, y - side * 6, 70, y}, 5, 256, 0, 0, 1.0);
            agg.DrawCurve(CurvePoints{150, cut + side * 2, 190, cut - side * 40, 110, cut - side * 40, 150, cut + side * 2},
                          5, 0, 0, 0, 0.8);
            agg.DrawLine(100, cut + side * 1.5, 180, cut + side * 1.5, 5, 0, 160, 0, 0.9);
            agg.DrawRoundRect(190, cut + side * 1, 250, cut + side * 20, 3, 4, 0, 0, 256);
        }
    }
}

// Painted as a batch, by one thread or shared out by rows among several, the pixels are exactly
// those of the same shapes painted one by one.
TEST(AggWrapper, BatchPaintsTheSamePixelsOnAnyNumberOfThreads)
{
    Buffer one(260, 300);
    {
        CAggWrapper agg;
        agg.Attach(one.px.data(), one.w, one.h);
        DrawFan(agg);
    }
    for (int threads : {1, 2, 3, 4}) {
        CAggWrapper::SetBatchThreads(threads);
        Buffer batched(260, 300);
        CAggWrapper agg;
        agg.Attach(batched.px.data(), batched.w, batched.h);
        agg.BeginBatch();
        DrawFan(agg);
        agg.EndBatch();
        size_t differing = 0;
        for (size_t i = 0; i < one.px.size(); ++i)
            differing += one.px[i] != batched.px[i];
        EXPECT_EQ(differing, 0u) << threads << " threads";
    }
    CAggWrapper::SetBatchThreads(0);
    // The fan crosses the whole height, so every band had its part to paint.
    for (int y : {2, 100, 200, 297}) {
        int drawn = 0;
        for (int x = 0; x < one.w; ++x)
            drawn += one.At(x, y) != 0xFFFFFFu;
        EXPECT_GT(drawn, 0) << y;
    }
}

// Kept shapes are painted when the batch ends, and before a wrapper is pointed elsewhere.
TEST(AggWrapper, KeptShapesWaitForTheEndOfTheBatch)
{
    Buffer b(40, 10);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    agg.BeginBatch();
    agg.DrawLine(0, 5, 40, 5, 2, 256, 0, 0, 1.0);
    EXPECT_EQ(b.At(20, 5), 0xFFFFFFu);
    agg.EndBatch();
    EXPECT_EQ(b.At(20, 5), 0xFF0000u);

    Buffer c(40, 10);
    agg.BeginBatch();
    agg.DrawLine(0, 5, 40, 5, 2, 0, 0, 256, 1.0);
    agg.Attach(c.px.data(), c.w, c.h);
    agg.EndBatch();
    EXPECT_EQ(b.At(20, 5), 0x0000FFu);
    EXPECT_EQ(c.At(20, 5), 0xFFFFFFu);
}

// One stroked curve or line as the drawing library's own scanline renderer paints it: cut to the
// bitmap with the wrapper's margin for the pen, stroked, filled with the wrapper's colour.
void ReferenceStroke(Buffer& b, const CurvePoints& p, bool curve, double width, int r, int g, int b3, double opacity)
{
    agg::rendering_buffer rows(reinterpret_cast<agg::int8u*>(b.px.data()), static_cast<unsigned>(b.w),
                               static_cast<unsigned>(b.h), b.w * 4);
    agg::pixfmt_bgra32 pixels(rows);
    agg::renderer_base<agg::pixfmt_bgra32> base(pixels);
    agg::path_storage path;
    path.move_to(p.x0, p.y0);
    if (curve)
        path.curve4(p.x1, p.y1, p.x2, p.y2, p.x3, p.y3);
    else
        path.line_to(p.x1, p.y1);
    agg::conv_curve<agg::path_storage> flattened(path);
    agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>> clipped(flattened);
    const double margin = width + 8;
    clipped.clip_box(-margin, -margin, b.w + margin, b.h + margin);
    agg::conv_stroke<agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>>> stroke(clipped);
    stroke.width(width);
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
    ras.clip_box(0, 0, b.w, b.h);
    ras.add_path(stroke);
    auto channel = [](int v) { return static_cast<agg::int8u>(std::clamp(std::lround(v / 256.0 * 255.0), 0L, 255L)); };
    const agg::rgba8 colour(channel(r), channel(g), channel(b3),
                            static_cast<agg::int8u>(std::clamp(std::lround(opacity * 255.0), 0L, 255L)));
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa_solid(ras, scanline, base, colour);
}

// Strokes that cross sheaves of earlier strokes in their own colour (where most of their rows
// meet only pixels already showing it, which the wrapper need not draw), leave them, and end in
// them, by curves and lines of several pens, opacities and colours, over a background of mixed
// pixels: unbatched and batched on one or two threads, every pixel is the library's own.
TEST(AggWrapper, StrokesOverPixelsInTheirOwnColourPaintTheLibrarysPixels)
{
    constexpr int kW = 220, kH = 260;
    std::mt19937 random(1214);
    Buffer background(kW, kH);
    for (uint32_t& p : background.px)
        p = random() % 3 ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
    struct Shape {
        CurvePoints p;
        bool curve;
        double width;
        int r, g, b;
        double opacity;
    };
    const int colours[3][3] = {{128, 0, 128}, {64, 128, 128}, {256, 256, 0}};
    std::vector<Shape> shapes;
    std::uniform_real_distribution<double> anyX(-40, kW + 40), anyY(-400, kH + 400), far(-6000, 6000);
    for (int i = 0; i < 600; ++i) {
        const int* c = colours[i % 7 == 0 ? 2 : (i / 150) % 2];
        const double opacity = i % 11 == 0 ? 0.6 : 1.0;
        if (i % 13 == 0) {
            // A line anywhere, now and then flat along a row or down a column.
            CurvePoints p{anyX(random), anyY(random), anyX(random), anyY(random)};
            if (i % 26 == 0)
                p.y1 = p.y0;
            shapes.push_back({p, false, 1.0 + random() % 5, c[0], c[1], c[2], opacity});
            continue;
        }
        if (i % 5 == 0) {
            shapes.push_back({{anyX(random), anyY(random), anyX(random), anyY(random), anyX(random), anyY(random),
                               anyX(random), anyY(random)},
                              true, 0.5 + (random() % 8) * 0.5, c[0], c[1], c[2], opacity});
            continue;
        }
        // A connector of a large fan: from a parent far above or below to a child that may sit in
        // the bitmap, bending through a narrow column where the sheaf builds up.
        const double parent = random() % 2 ? far(random) : (random() % 2 ? -3000.0 : 3000.0);
        const double child = std::uniform_real_distribution<double>(-800, kH + 800)(random);
        const double mid = 90 + (random() % 20) * 0.25;
        shapes.push_back({{20, parent, mid, parent, mid, child, 180, child}, true, 2, c[0], c[1], c[2], opacity});
    }
    Buffer expected = background;
    for (const Shape& s : shapes)
        ReferenceStroke(expected, s.p, s.curve, s.width, s.r, s.g, s.b, s.opacity);
    auto draw = [&](CAggWrapper& agg) {
        for (const Shape& s : shapes) {
            if (s.curve)
                agg.DrawCurve(s.p, s.width, s.r, s.g, s.b, s.opacity);
            else
                agg.DrawLine(s.p.x0, s.p.y0, s.p.x1, s.p.y1, s.width, s.r, s.g, s.b, s.opacity);
        }
    };
    for (int threads : {0, 1, 2}) {
        Buffer actual = background;
        CAggWrapper agg;
        agg.Attach(actual.px.data(), kW, kH);
        if (threads) {
            CAggWrapper::SetBatchThreads(threads);
            agg.BeginBatch();
            draw(agg);
            agg.EndBatch();
        } else {
            draw(agg);
        }
        agg.Detach();
        size_t differing = 0;
        for (size_t i = 0; i < expected.px.size(); ++i)
            differing += expected.px[i] != actual.px[i];
        EXPECT_EQ(differing, 0u) << (threads ? "batched on threads: " : "unbatched") << threads;
    }
    CAggWrapper::SetBatchThreads(0);
    // The sheaves did build up: many rows of the narrow column show the fan's colours solid.
    size_t solid = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 85; x < 100; ++x)
            solid += (expected.px[static_cast<size_t>(y * kW + x)] | 0xFF000000u) == 0xFF800080u ||
                     (expected.px[static_cast<size_t>(y * kW + x)] | 0xFF000000u) == 0xFF408080u;
    EXPECT_GT(solid, 1000u);
}

} // namespace
