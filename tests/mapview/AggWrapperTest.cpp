// The drawing wrapper on a raw pixel buffer, and the 15-bit colour table.
#include "mapview/CAggWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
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

} // namespace

namespace {

// A fan of connectors from one point to targets far above and below the bitmap, with child
// outlines, underlines, tapered bands and a filled ellipse (not kept: it paints the kept shapes
// first) among them, in several colours and opacities.
void DrawFan(CAggWrapper& agg, double dx = 0)
{
    for (int i = 0; i < 160; ++i) {
        // From above the bitmap or below it, alternately, to targets spread far above and below.
        const double sy = i % 2 ? -300.0 : 600.0;
        const double ty = -4000.0 + i * 53.0;
        const CurvePoints p{20 + dx, sy, 90 + dx, sy, 90 + dx, ty, 160.0 + dx + i % 5, ty};
        const int r = (i * 53) % 257, g = (i * 97) % 257, b = (i * 31) % 257;
        agg.DrawCurve(p, 2, r, g, b, i % 3 ? 1.0 : 0.6);
        agg.DrawRoundRect(160 + dx + i % 5, ty - 8, 230 + dx, ty + 8, 10, 2, b, r, g);
        agg.DrawLine(160 + dx, ty + 9, 240 + dx, ty + 9, 2, g, b, r, 1.0);
        if (i % 7 == 0)
            agg.DrawTaperedCurve(p, 2, r, b, g, 0.8);
        if (i == 80)
            agg.FillEllipse(120 + dx, 140, 30, 60, 0, 0, 128, 256, 0.7);
    }
    // Short shapes just above and below the rows where the bitmap is cut into bands for two,
    // three or four threads: thick curves that turn back sharply (their pointed joins reach
    // beyond the curve's own rows), lines and outlines whose pens reach across the cut.
    for (int cut : {75, 100, 150, 200, 225}) {
        for (double side : {-1.0, 1.0}) {
            const double y = cut + side * 7;
            agg.DrawCurve(CurvePoints{30 + dx, y, 250 + dx, y - side * 6, -150 + dx, y - side * 6, 70 + dx, y}, 5, 256, 0,
                          0, 1.0);
            agg.DrawCurve(CurvePoints{150 + dx, cut + side * 2, 190 + dx, cut - side * 40, 110 + dx, cut - side * 40,
                                      150 + dx, cut + side * 2},
                          5, 0, 0, 0, 0.8);
            agg.DrawLine(100 + dx, cut + side * 1.5, 180 + dx, cut + side * 1.5, 5, 0, 160, 0, 0.9);
            agg.DrawRoundRect(190 + dx, cut + side * 1, 250 + dx, cut + side * 20, 3, 4, 0, 0, 256);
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

// Two wrappers painting large batches at once from two threads, again and again: the kept band
// threads serve one batch at a time, so the caller that finds them busy paints all its bands
// itself. Every picture is exactly that of its shapes painted one by one.
TEST(AggWrapper, BatchesPaintedAtOnceFromTwoThreadsKeepTheirPixels)
{
    Buffer one(260, 300);
    {
        CAggWrapper agg;
        agg.Attach(one.px.data(), one.w, one.h);
        DrawFan(agg);
    }
    CAggWrapper::SetBatchThreads(3);
    size_t differing[2] = {0, 0};
    auto paint = [&](int which) {
        CAggWrapper agg;
        for (int round = 0; round < 6; ++round) {
            Buffer batched(260, 300);
            agg.Attach(batched.px.data(), batched.w, batched.h);
            agg.BeginBatch();
            DrawFan(agg);
            agg.EndBatch();
            for (size_t i = 0; i < one.px.size(); ++i)
                differing[which] += one.px[i] != batched.px[i];
        }
        agg.Detach();
    };
    std::thread other(paint, 1);
    paint(0);
    other.join();
    CAggWrapper::SetBatchThreads(0);
    EXPECT_EQ(differing[0], 0u);
    EXPECT_EQ(differing[1], 0u);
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

size_t Differing(const Buffer& a, const Buffer& b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        differing += a.px[i] != b.px[i];
    return differing;
}

// Two fans side by side (their pixels never meet) and a third over the first, each in a batch of
// its own, with other drawing between them: some beside the kept shapes, some over them.
void DrawFans(CAggWrapper& agg, bool batched)
{
    auto begin = [&] {
        if (batched)
            agg.BeginBatch();
    };
    auto close = [&] {
        if (batched)
            agg.CloseBatch();
    };
    begin();
    DrawFan(agg);
    close();
    // Beside the first fan, over nothing kept.
    agg.FillEllipse(650, 40, 20, 20, 0, 256, 0, 0, 1.0);
    agg.DrawLine(600, 250, 700, 260, 3, 0, 0, 256, 0.5);
    begin();
    DrawFan(agg, 400);
    close();
    agg.DrawDashedLine(270, 10, 390, 290, 2, 0, 200, 0);
    begin();
    DrawFan(agg, 30);
    close();
    // Over the second fan.
    agg.FillRoundRect(420, 120, 520, 180, 6, 0, 0, 0, 0.5);
    agg.Flush();
}

// Batches closed one after another stay kept while nothing is drawn over them, and are painted
// (by one thread or several) into exactly the pixels of the same shapes painted one by one.
TEST(AggWrapper, ClosedBatchesPaintTheSamePixelsAsShapesPaintedOneByOne)
{
    Buffer one(700, 300);
    {
        CAggWrapper agg;
        agg.Attach(one.px.data(), one.w, one.h);
        DrawFans(agg, false);
    }
    for (int threads : {1, 2, 3, 6}) {
        CAggWrapper::SetBatchThreads(threads);
        Buffer kept(700, 300);
        CAggWrapper agg;
        agg.Attach(kept.px.data(), kept.w, kept.h);
        DrawFans(agg, true);
        EXPECT_EQ(Differing(one, kept), 0u) << threads << " threads";
    }
    CAggWrapper::SetBatchThreads(0);
}

TEST(AggWrapper, ClosedBatchesWaitUntilSomethingIsDrawnOverThem)
{
    Buffer b(300, 40);
    CAggWrapper agg;
    agg.Attach(b.px.data(), b.w, b.h);
    agg.BeginBatch();
    agg.DrawLine(0, 20, 100, 20, 2, 256, 0, 0, 1.0);
    agg.CloseBatch();
    EXPECT_EQ(b.At(50, 20), 0xFFFFFFu);
    // Drawing and boxes beside the line leave it kept.
    agg.FillEllipse(200, 20, 10, 10, 0, 0, 0, 256, 1.0);
    agg.PaintKeptWithin(RECT{150, 0, 300, 40});
    agg.PaintKeptWithin(RECT{0, 30, 100, 40});
    EXPECT_EQ(b.At(50, 20), 0xFFFFFFu);
    EXPECT_EQ(b.At(200, 20), 0x0000FFu);
    // A box another painter draws in over the line's end paints it first.
    agg.PaintKeptWithin(RECT{99, 0, 120, 40});
    EXPECT_EQ(b.At(50, 20), 0xFF0000u);

    // Each drawing call that reaches a kept shape paints it first, so the newer one lies on top.
    agg.BeginBatch();
    agg.DrawLine(0, 10, 100, 10, 2, 0, 256, 0, 1.0);
    agg.CloseBatch();
    agg.DrawLine(50, 0, 50, 40, 2, 0, 0, 0, 1.0);
    EXPECT_EQ(b.At(20, 10), 0x00FF00u);
    EXPECT_EQ(b.At(50, 10), 0x000000u);

    // Pointed elsewhere, the wrapper paints what it kept first.
    agg.BeginBatch();
    agg.DrawLine(0, 30, 100, 30, 2, 0, 0, 256, 1.0);
    agg.CloseBatch();
    Buffer c(300, 40);
    agg.Attach(c.px.data(), c.w, c.h);
    EXPECT_EQ(b.At(20, 30), 0x0000FFu);
    EXPECT_EQ(c.At(20, 30), 0xFFFFFFu);
}

} // namespace
