// The coverage rasteriser against the drawing library's own scanline renderer: on the same
// outlines, over the same pixels, every pixel must come out the same.
#include "mapview/CoverageRasterizer.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 90;

template <int Width, int Height> struct Pixmap {
    std::vector<std::uint32_t> px = std::vector<std::uint32_t>(Width * Height);
    agg::rendering_buffer buffer{reinterpret_cast<agg::int8u*>(px.data()), Width, Height, Width * 4};
    agg::pixfmt_bgra32 pixels{buffer};
};

using Bitmap = Pixmap<kWidth, kHeight>;

// A background of mixed pixels: random ones, some showing the colour to be drawn at full opacity
// (which the rasteriser passes over) and some showing it at less than full opacity (which it must
// not pass over).
void FillBackground(Bitmap& b, const agg::rgba8& colour, std::mt19937& random)
{
    const std::uint32_t solid = 0xFF000000u | (std::uint32_t(colour.r) << 16) | (std::uint32_t(colour.g) << 8) | colour.b;
    for (std::uint32_t& p : b.px) {
        const unsigned kind = random() % 4;
        p = kind == 0 ? solid : kind == 1 ? (solid & 0x00FFFFFFu) | 0x80000000u : static_cast<std::uint32_t>(random());
    }
}

// A random outline: a closed polygon, or a curve or polyline stroked at some width, reaching
// past the bitmap's edges now and then.
agg::path_storage RandomOutline(std::mt19937& random, bool& stroked, double& width)
{
    std::uniform_real_distribution<double> x(-60, kWidth + 60), y(-60, kHeight + 60);
    agg::path_storage path;
    stroked = random() % 2 == 0;
    width = 0.5 + (random() % 12) * 0.5;
    path.move_to(x(random), y(random));
    const int pieces = 2 + static_cast<int>(random() % 6);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 2)
            path.curve4(x(random), y(random), x(random), y(random), x(random), y(random));
        else
            path.line_to(x(random), y(random));
    }
    if (!stroked && random() % 2)
        path.close_polygon();
    return path;
}

template <class Source> void AddTo(agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>& ras, Source& source)
{
    double px = 0, py = 0;
    source.rewind(0);
    for (unsigned cmd = source.vertex(&px, &py); !agg::is_stop(cmd); cmd = source.vertex(&px, &py))
        ras.add_vertex(px, py, cmd);
}

template <class Source> void AddTo(CoverageRasterizer& ras, Source& source)
{
    double px = 0, py = 0;
    source.rewind(0);
    for (unsigned cmd = source.vertex(&px, &py); !agg::is_stop(cmd); cmd = source.vertex(&px, &py))
        ras.AddVertex(px, py, cmd);
}

// Adds the outline (its stroke, or the curve-flattened polygon) to a rasteriser of either kind.
template <class Ras> void AddOutline(Ras& ras, agg::path_storage& path, bool stroked, double width)
{
    agg::conv_curve<agg::path_storage> curve(path);
    if (!stroked) {
        AddTo(ras, curve);
        return;
    }
    agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curve);
    stroke.width(width);
    AddTo(ras, stroke);
}

size_t Differing(const Bitmap& a, const Bitmap& b, int top = 0, int bottom = kHeight)
{
    size_t differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += a.px[static_cast<size_t>(y * kWidth + x)] != b.px[static_cast<size_t>(y * kWidth + x)];
    return differing;
}

// Hundreds of random outlines in colours of every opacity, each over a fresh mixed background:
// whole, and in bands of rows (the rows outside the band stay as they were).
TEST(CoverageRasterizer, PaintsExactlyTheLibrarysScanlinePixels)
{
    std::mt19937 random(20261214);
    CoverageRasterizer mine;
    mine.ClipBox(0, 0, kWidth, kHeight);
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> reference;
    reference.clip_box(0, 0, kWidth, kHeight);
    agg::scanline_u8 scanline;
    size_t changed = 0;
    for (int round = 0; round < 400; ++round) {
        const agg::rgba8 colour(static_cast<agg::int8u>(random()), static_cast<agg::int8u>(random()),
                                static_cast<agg::int8u>(random()),
                                round % 3 == 0 ? 255 : static_cast<agg::int8u>(random() % 256));
        bool stroked = false;
        double width = 1;
        agg::path_storage path = RandomOutline(random, stroked, width);
        Bitmap before, expected, actual;
        FillBackground(before, colour, random);
        expected.px = actual.px = before.px;

        agg::renderer_base<agg::pixfmt_bgra32> base(expected.pixels);
        AddOutline(reference, path, stroked, width);
        agg::render_scanlines_aa_solid(reference, scanline, base, colour);
        reference.reset();

        const bool band = round % 4 == 3;
        const int top = band ? static_cast<int>(random() % kHeight) : 0;
        const int bottom = band ? top + static_cast<int>(random() % (kHeight - top + 1)) : kHeight;
        AddOutline(mine, path, stroked, width);
        mine.Render(actual.pixels, colour, top, bottom);

        ASSERT_EQ(Differing(expected, actual, top, bottom), 0u) << "outline " << round;
        ASSERT_EQ(Differing(before, actual, 0, top) + Differing(before, actual, bottom, kHeight), 0u)
            << "outline " << round << " outside rows " << top << " to " << bottom;
        changed += Differing(before, expected);
    }
    // The outlines did paint: the comparison was not between untouched bitmaps.
    EXPECT_GT(changed, 100000u);
}

// Outlines of the kinds a map draws and the awkward ones, each painted without a clip box (as the
// canvas's drawing wrapper paints: it cuts long lines to the view itself) in opaque and
// translucent colours, whole and in bands of rows.
TEST(CoverageRasterizer, OutlinesWithoutAClipBoxPaintTheLibrarysPixels)
{
    struct Case {
        const char* name;
        std::function<void(agg::path_storage&)> build;
        double strokeWidth;  // 0: filled
    };
    const auto polygon = [](std::vector<std::pair<double, double>> points) {
        return [points](agg::path_storage& path) {
            path.move_to(points[0].first, points[0].second);
            for (size_t i = 1; i < points.size(); ++i)
                path.line_to(points[i].first, points[i].second);
            path.close_polygon();
        };
    };
    const auto curve = [](double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
        return [=](agg::path_storage& path) {
            path.move_to(x0, y0);
            path.curve4(x1, y1, x2, y2, x3, y3);
        };
    };
    const auto line = [](double x0, double y0, double x1, double y1) {
        return [=](agg::path_storage& path) {
            path.move_to(x0, y0);
            path.line_to(x1, y1);
        };
    };
    std::vector<std::pair<double, double>> star, comb;
    for (int i = 0; i < 7; ++i) {
        const double angle = i * 3 * 2 * 3.14159265358979 / 7;
        star.emplace_back(60 + 40 * std::sin(angle), 45 - 40 * std::cos(angle));
    }
    for (int i = 0; i < 12; ++i) {
        comb.emplace_back(5 + i * 9.3, 10.4);
        comb.emplace_back(9.6 + i * 9.3, 80.7 - i * 0.8);
    }
    comb.emplace_back(115.5, 85.2);
    comb.emplace_back(3.2, 86.1);
    const std::vector<Case> cases{
        {"thin curve", curve(30, -40, 34, 10, 26, 80, 31, 140), 1},
        {"thin connector crossing the view", curve(60, -3000, 63, -1500, 50, 2500, 52, 4000), 1.5},
        {"steep line", line(10.3, -5, 14.8, 95), 2},
        {"shallow line", line(-10, 40.2, 130, 44.7), 1},
        {"self-crossing star", polygon(star), 0},
        {"comb with many edges in a row", polygon(comb), 0},
        {"clipped on every side", polygon({{-50, -30}, {170, -20.5}, {150, 130}, {-40, 120}}), 0},
        {"sub-pixel triangles",
         [](agg::path_storage& path) {
             for (int i = 0; i < 6; ++i) {
                 path.move_to(20.1 + i * 13, 20.2 + i * 7);
                 path.line_to(20.7 + i * 13, 20.3 + i * 7);
                 path.line_to(20.4 + i * 13, 20.9 + i * 7);
                 path.close_polygon();
             }
         },
         0},
        {"sub-pixel stroke", line(70.2, 30.1, 70.6, 30.5), 0.3},
        {"far above to far below", line(40.5, -400000, 47.2, 400000), 1},
        // (Its spans stay within the 32,767 pixels the library's scanline holds.)
        {"edges wider than the cell store's limit", polygon({{-16000, 10}, {16000, 30.5}, {55.5, 80}}), 0},
        {"upright and level edges", polygon({{10, 10}, {50.5, 10}, {50.5, 60.25}, {10, 60.25}}), 0},
    };
    const std::vector<std::pair<int, int>> bands{{0, kHeight}, {0, 1}, {17, 18}, {30, 61}, {kHeight - 1, kHeight},
                                                 {-5, kHeight + 50}};
    std::mt19937 random(46);
    CoverageRasterizer mine;
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> reference;
    agg::scanline_u8 scanline;
    for (const Case& c : cases) {
        agg::path_storage path;
        c.build(path);
        const bool stroked = c.strokeWidth > 0;
        for (const agg::int8u opacity : {agg::int8u(255), agg::int8u(120)}) {
            const agg::rgba8 colour(200, 30, 90, opacity);
            Bitmap before, expected;
            FillBackground(before, colour, random);
            expected.px = before.px;
            agg::renderer_base<agg::pixfmt_bgra32> base(expected.pixels);
            reference.reset();
            AddOutline(reference, path, stroked, c.strokeWidth);
            agg::render_scanlines_aa_solid(reference, scanline, base, colour);
            ASSERT_NE(Differing(before, expected), 0u) << c.name << ": the outline paints nothing";
            for (const auto& [top, bottom] : bands) {
                Bitmap actual;
                actual.px = before.px;
                AddOutline(mine, path, stroked, c.strokeWidth);
                mine.Render(actual.pixels, colour, top, bottom);
                const int from = std::max(top, 0), to = std::min(bottom, kHeight);
                const std::string where = std::string(c.name) + ", opacity " + std::to_string(opacity) + ", rows " +
                                          std::to_string(top) + " to " + std::to_string(bottom);
                EXPECT_EQ(Differing(expected, actual, from, to), 0u) << where;
                EXPECT_EQ(Differing(before, actual, 0, from) + Differing(before, actual, to, kHeight), 0u) << where;
            }
        }
    }
}

// Every alpha over every channel value, against the library's blend: a row y of the outline covers
// its pixels by (y + 1) / 256 (a strip that tall), and the pixels under it run through every value
// in each channel, for colours of every channel value, opaque and translucent.
TEST(CoverageRasterizer, BlendsEveryAlphaOverEveryPixelAsTheLibraryDoes)
{
    constexpr int kSide = 256;
    constexpr int kRows = 255;
    using Square = Pixmap<kSide, kRows>;
    Square before;
    for (int y = 0; y < kRows; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            before.px[static_cast<size_t>(y * kSide) + x] =
                (((x * 7 + static_cast<std::uint32_t>(y)) & 255u) << 24) | ((255u - x) << 16) | ((x ^ 0x33u) << 8) | x;
    agg::path_storage strips;
    for (int y = 0; y < kRows; ++y) {
        const double bottom = y + (y + 1) / 256.0;
        strips.move_to(0, y);
        strips.line_to(kSide, y);
        strips.line_to(kSide, bottom);
        strips.line_to(0, bottom);
        strips.close_polygon();
    }
    CoverageRasterizer mine;
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> reference;
    agg::scanline_u8 scanline;
    for (const agg::int8u opacity : {agg::int8u(255), agg::int8u(77)}) {
        for (unsigned q = 0; q < 256; ++q) {
            const agg::rgba8 colour(static_cast<agg::int8u>(q ^ 0x5Au), static_cast<agg::int8u>(255 - q),
                                    static_cast<agg::int8u>(q), opacity);
            Square expected, actual;
            expected.px = actual.px = before.px;
            agg::renderer_base<agg::pixfmt_bgra32> base(expected.pixels);
            reference.reset();
            reference.add_path(strips);
            agg::render_scanlines_aa_solid(reference, scanline, base, colour);
            mine.Reset();
            double x = 0, y = 0;
            strips.rewind(0);
            for (unsigned cmd = strips.vertex(&x, &y); !agg::is_stop(cmd); cmd = strips.vertex(&x, &y))
                mine.AddVertex(x, y, cmd);
            mine.Render(actual.pixels, colour);
            ASSERT_EQ(actual.px, expected.px) << "colour channel " << q << ", opacity " << int(opacity);
        }
    }
}

// What was added is forgotten after each paint, an open outline is closed for its paint, and
// nothing is painted for a transparent colour or outside the bitmap.
TEST(CoverageRasterizer, ClosesForgetsAndKeepsToTheBitmap)
{
    Bitmap b;
    std::fill(b.px.begin(), b.px.end(), 0xFFFFFFFFu);
    CoverageRasterizer ras;
    ras.ClipBox(0, 0, kWidth, kHeight);
    // An open triangle: closed for the paint.
    ras.MoveTo(10, 10);
    ras.LineTo(50, 10);
    ras.LineTo(10, 50);
    ras.Render(b.pixels, agg::rgba8(255, 0, 0, 255));
    EXPECT_EQ(b.px[20 * kWidth + 20], 0xFFFF0000u);
    EXPECT_EQ(b.px[45 * kWidth + 45], 0xFFFFFFFFu);
    // Forgotten: the next paint has only its own square, far outside and in a clear colour.
    ras.MoveTo(-1e6, -1e6);
    ras.LineTo(1e6, -1e6);
    ras.LineTo(1e6, 1e6);
    ras.LineTo(-1e6, 1e6);
    ras.Render(b.pixels, agg::rgba8(0, 0, 255, 0));
    EXPECT_EQ(b.px[20 * kWidth + 20], 0xFFFF0000u);
    EXPECT_EQ(b.px[45 * kWidth + 45], 0xFFFFFFFFu);
    // The same square in an opaque colour covers every pixel and nothing beyond.
    ras.MoveTo(-1e6, -1e6);
    ras.LineTo(1e6, -1e6);
    ras.LineTo(1e6, 1e6);
    ras.LineTo(-1e6, 1e6);
    ras.Render(b.pixels, agg::rgba8(0, 0, 255, 255));
    for (std::uint32_t p : b.px)
        ASSERT_EQ(p, 0xFF0000FFu);
}

} // namespace
