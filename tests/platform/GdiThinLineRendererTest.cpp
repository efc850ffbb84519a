// The canvas's own thin-line renderer against AGG's outline renderer, which it replaces for
// speed: random polylines (open and closed, round caps or none, mitred or round joins), widths
// from under a pixel to the widest the canvas draws this way, opaque and translucent colours,
// with and without the clip box that cuts segments, into a band of rows or a narrower box of
// pixels, over a patterned background. Every case must leave exactly the same bytes.
#include "platform/gdi/PixelBlender.h"
#include "platform/gdi/ThinLineRenderer.h"

#include <agg_path_storage.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_outline_aa.h>
#include <agg_rendering_buffer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBandWidth = 1100;  // wide enough for segments past the interpolators' 1,024-pixel range
constexpr int kBandHeight = 160;

using Base = agg::renderer_base<gdi::PixelBlender>;

// AGG's renderer with the guard the canvas always put in front of it: a segment the clip box
// cuts to (next to) a point makes AGG's bisectrix walk loop for ever, and covers no pixel.
class GuardedOutline : public agg::renderer_outline_aa<Base> {
    using Outline = agg::renderer_outline_aa<Base>;

public:
    GuardedOutline(Base& base, agg::line_profile_aa& profile) : Outline(base, profile) {}
    void clip_box(double x1, double y1, double x2, double y2)
    {
        m_box = agg::rect_i(agg::line_coord_sat::conv(x1), agg::line_coord_sat::conv(y1),
                            agg::line_coord_sat::conv(x2), agg::line_coord_sat::conv(y2));
        m_clipping = true;
        Outline::clip_box(x1, y1, x2, y2);
    }
    void line1(agg::line_parameters& lp, int sx, int sy)
    {
        if (!Degenerate(lp))
            Outline::line1(lp, sx, sy);
    }
    void line2(agg::line_parameters& lp, int ex, int ey)
    {
        if (!Degenerate(lp))
            Outline::line2(lp, ex, ey);
    }
    void line3(agg::line_parameters& lp, int sx, int sy, int ex, int ey)
    {
        if (!Degenerate(lp))
            Outline::line3(lp, sx, sy, ex, ey);
    }

private:
    bool Degenerate(const agg::line_parameters& lp) const
    {
        if (!m_clipping)
            return false;
        int x1 = lp.x1, y1 = lp.y1, x2 = lp.x2, y2 = lp.y2;
        const unsigned flags = agg::clip_line_segment(&x1, &y1, &x2, &y2, m_box);
        return flags != 0 && (flags & 4) == 0 && agg::uround(agg::calc_distance(x1, y1, x2, y2)) < 2;
    }
    bool m_clipping = false;
    agg::rect_i m_box{0, 0, 0, 0};
};

struct Case {
    double width = 1.5;
    agg::rgba8 color;
    bool roundCap = false;
    bool roundJoin = false;
    bool clip = false;  // cut segments at a box a little inside the surface
    bool closed = false;
    bool bottomUp = false;  // rows stored last first, as in a bottom-up DIB section
    int box[4] = {0, 0, kBandWidth - 1, kBandHeight - 1};  // pixels that may be written, inclusive
    std::vector<double> points;                      // x, y, x, y ...

    std::string Describe() const
    {
        std::string text = "width " + std::to_string(width) + ", alpha " + std::to_string(color.a);
        text += roundCap ? ", round caps" : "";
        text += roundJoin ? ", round joins" : "";
        text += clip ? ", clipped" : "";
        text += closed ? ", closed" : "";
        text += bottomUp ? ", bottom-up" : "";
        text += ", box " + std::to_string(box[0]) + "," + std::to_string(box[1]) + "-" + std::to_string(box[2]) + "," +
                std::to_string(box[3]) + ", " + std::to_string(points.size() / 2) + " points";
        return text;
    }
};

std::vector<uint32_t> Background(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(kBandWidth) * kBandHeight);
    for (auto& p : pixels)
        p = 0xFF000000u | (random() & 0xFFFFFFu);
    return pixels;
}

template <class Renderer>
void DrawCase(Renderer& ren, const Case& c)
{
    ren.color(c.color);
    if (c.clip)
        ren.clip_box(30.5, 12.25, kBandWidth - 40.75, kBandHeight - 9.5);
    agg::rasterizer_outline_aa<Renderer> lines(ren);
    lines.round_cap(c.roundCap);
    lines.line_join(c.roundJoin ? agg::outline_round_join : agg::outline_miter_accurate_join);
    agg::path_storage path;
    path.move_to(c.points[0], c.points[1]);
    for (size_t i = 2; i + 1 < c.points.size(); i += 2)
        path.line_to(c.points[i], c.points[i + 1]);
    if (c.closed)
        path.close_polygon();
    lines.add_path(path);
}

// The surfaces are drawn into again and again: a fresh block of this size per case costs more
// (new pages, and the sanitizer's quarantine keeps every freed one) than the drawing itself.
void Fill(std::vector<uint32_t>& pixels, const std::vector<uint32_t>& background)
{
    pixels.resize(background.size());
    std::memcpy(pixels.data(), background.data(), background.size() * sizeof(uint32_t));
}

void WithAgg(const Case& c, const std::vector<uint32_t>& background, std::vector<uint32_t>& pixels)
{
    Fill(pixels, background);
    agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(pixels.data()), kBandWidth, kBandHeight,
                                 c.bottomUp ? -kBandWidth * 4 : kBandWidth * 4);
    gdi::PixelBlender format(buffer);
    Base base(format);
    base.clip_box(c.box[0], c.box[1], c.box[2], c.box[3]);
    agg::line_profile_aa profile;
    profile.width(c.width);
    GuardedOutline ren(base, profile);
    DrawCase(ren, c);
}

void WithOurs(const Case& c, const std::vector<uint32_t>& background, std::vector<uint32_t>& pixels)
{
    Fill(pixels, background);
    agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(pixels.data()), kBandWidth, kBandHeight,
                                 c.bottomUp ? -kBandWidth * 4 : kBandWidth * 4);
    agg::line_profile_aa profile;
    profile.width(c.width);
    gdi::ThinLineRenderer ren(buffer, profile);
    ren.PixelBox(c.box[0], c.box[1], c.box[2], c.box[3]);
    DrawCase(ren, c);
}

void ExpectSamePixels(const Case& c, const std::vector<uint32_t>& background)
{
    static std::vector<uint32_t> want, got;
    WithAgg(c, background, want);
    WithOurs(c, background, got);
    if (std::memcmp(want.data(), got.data(), want.size() * sizeof(uint32_t)) == 0)
        return;
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i]) {
            ADD_FAILURE() << c.Describe() << ": first difference at (" << i % kBandWidth << ", " << i / kBandWidth << "): "
                          << std::hex << got[i] << " instead of " << want[i];
            return;
        }
}

TEST(GdiThinLineRenderer, DrawsExactlyWhatAggsOutlineRendererDraws)
{
    std::mt19937 random(46);
    std::uniform_real_distribution<double> x(-60, kBandWidth + 60), y(-30, kBandHeight + 30), step(-40, 40), unit(0, 1);
    std::uniform_int_distribution<int> channel(0, 255), count(2, 14);
    const double widths[] = {0.4, 1.0, 1.5, 2.25, 2.5};
    const std::vector<uint32_t> background = Background(7);
    int drawn = 0;
    for (int i = 0; i < 400; ++i) {
        Case c;
        c.width = widths[i % 5];
        const auto alpha = static_cast<agg::int8u>(i % 3 == 0 ? 255 : channel(random));
        c.color = agg::rgba8(channel(random), channel(random), channel(random), alpha).premultiply();
        c.roundCap = i % 2 == 0;
        c.roundJoin = i % 7 == 3;
        c.clip = i % 4 >= 2;
        c.closed = i % 5 == 1;
        c.bottomUp = i % 11 == 5;
        if (i % 3 == 1) {  // a band of rows, as one thread of a batch paints
            c.box[1] = static_cast<int>(unit(random) * kBandHeight / 2);
            c.box[3] = c.box[1] + static_cast<int>(unit(random) * kBandHeight / 2);
        } else if (i % 3 == 2) {  // a box inside the surface on every side
            c.box[0] = 100 + static_cast<int>(unit(random) * 300);
            c.box[1] = 20 + static_cast<int>(unit(random) * 40);
            c.box[2] = c.box[0] + 100 + static_cast<int>(unit(random) * 500);
            c.box[3] = c.box[1] + 20 + static_cast<int>(unit(random) * 60);
        }
        // Short steps like a flattened curve, or long strokes across the surface and past it.
        const bool curve = i % 2 == 1;
        double px = x(random), py = y(random);
        const int n = count(random);
        for (int k = 0; k < n; ++k) {
            c.points.push_back(px);
            c.points.push_back(py);
            px = curve ? px + step(random) : x(random);
            py = curve ? py + step(random) / 2 : y(random);
        }
        SCOPED_TRACE(i);
        ExpectSamePixels(c, background);
        ++drawn;
    }
    EXPECT_EQ(drawn, 400);
}

TEST(GdiThinLineRenderer, SpecialSegmentsMatchToo)
{
    const std::vector<uint32_t> background = Background(11);
    struct Shape {
        const char* name;
        std::vector<double> points;
        bool closed;
    };
    const Shape shapes[] = {
        {"a single point", {50.3, 40.7, 50.3, 40.7}, false},
        {"a segment shorter than a pixel", {80.2, 30.1, 80.6, 30.5}, false},
        {"horizontal and vertical runs", {20.5, 20.5, 400.5, 20.5, 400.5, 140.5, 20.5, 140.5}, true},
        {"a line longer than the interpolators reach", {-80.3, 10.2, 1170.9, 150.6}, false},
        {"a long closed triangle", {-50, 150, 1150, 5, 1140, 158}, true},
        {"a sharp turn back", {100, 80, 300, 82, 101, 84, 299, 86}, false},
        {"points on a clip edge", {30.5, 12.25, 30.5, 100, 200, 12.25}, false},
    };
    for (const Shape& shape : shapes)
        for (const double width : {1.0, 1.5, 2.5})
            for (const bool clip : {false, true})
                for (const bool roundCap : {false, true}) {
                    Case c;
                    c.width = width;
                    c.color = agg::rgba8(30, 90, 200, clip ? 160 : 255).premultiply();
                    c.clip = clip;
                    c.roundCap = roundCap;
                    c.closed = shape.closed;
                    c.points = shape.points;
                    SCOPED_TRACE(shape.name);
                    ExpectSamePixels(c, background);
                }
}

TEST(GdiThinLineRenderer, NothingIsDrawnOutsideThePixelBoxOrWithAnEmptyOne)
{
    const std::vector<uint32_t> background = Background(3);
    Case c;
    c.color = agg::rgba8(0, 0, 0, 255);
    c.roundCap = true;
    c.points = {-20, -20, kBandWidth + 20.0, kBandHeight + 20.0, -20, kBandHeight + 20.0, kBandWidth + 20.0, -20};
    c.box[0] = 500;  // where the two diagonals cross
    c.box[1] = 50;
    c.box[2] = 620;
    c.box[3] = 110;
    std::vector<uint32_t> boxed;
    WithOurs(c, background, boxed);
    int changed = 0;
    for (int yy = 0; yy < kBandHeight; ++yy)
        for (int xx = 0; xx < kBandWidth; ++xx) {
            const size_t i = static_cast<size_t>(yy) * kBandWidth + static_cast<size_t>(xx);
            const bool inside = xx >= 500 && xx <= 620 && yy >= 50 && yy <= 110;
            if (!inside) {
                ASSERT_EQ(boxed[i], background[i]) << xx << "," << yy;
            }
            changed += boxed[i] != background[i];
        }
    EXPECT_GT(changed, 50);  // the lines cross the box

    std::vector<uint32_t> pixels = background;
    agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(pixels.data()), kBandWidth, kBandHeight, kBandWidth * 4);
    agg::line_profile_aa profile;
    profile.width(1.5);
    gdi::ThinLineRenderer ren(buffer, profile);
    ren.NoPixels();
    DrawCase(ren, c);
    EXPECT_EQ(pixels, background);
}

} // namespace
