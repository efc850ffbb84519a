// Timed driver for the map canvas's coverage rasteriser on the shapes that cost a large map's
// deepest frames: a fan of 250 connectors (cubic curves from a parent far above the view to
// children far below it, stroked 1 to 2 pixels wide) crossing a 1280 x 800 view from top to
// bottom, in two colours, over a white bitmap. Each frame strokes every connector once through the
// same pipeline (curve flattening, clipping to the view, stroking) into
// - the coverage rasteriser the canvas uses, and
// - the drawing library's own scanline rasteriser and renderer (the reference, same outlines),
// and reports the median and 95th percentile of this thread's CPU time and of wall time per frame
// for each, and whether the two bitmaps came out identical.
// "--frames n" sets the number of frames (default 60); "--only coverage" or "--only library" paints
// with one of them alone (for counting instructions or cycles of one).
#include "mapview/CoverageRasterizer.h"

#include <agg_conv_clip_polyline.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kConnectors = 250;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Connector {
    double x0, y0, x1, y1, x2, y2, x3, y3;
    double width;
    agg::rgba8 colour;
};

// Two fans, one on each side of the view, their children spread far below it.
std::vector<Connector> Fan()
{
    std::vector<Connector> fan;
    for (int i = 0; i < kConnectors; ++i) {
        const bool left = i % 2 == 0;
        const double parentX = left ? 262 : 1058;
        const double childX = left ? parentX - 12 : parentX + 14;
        const double parentY = -4000 - (i % 7) * 3.3;
        const double childY = kHeight + 200 + i * 37.5;
        const double reach = left ? -9 : 9;
        fan.push_back(Connector{parentX, parentY, parentX + reach, parentY + 30, childX - reach, childY - 30, childX,
                                childY, 1.0 + (i % 3) * 0.5,
                                left ? agg::rgba8(66, 130, 130, 255) : agg::rgba8(120, 0, 60, 255)});
    }
    return fan;
}

struct Bitmap {
    std::vector<agg::int8u> bytes = std::vector<agg::int8u>(static_cast<size_t>(kWidth) * kHeight * 4, 255);
    agg::rendering_buffer buffer{bytes.data(), kWidth, kHeight, kWidth * 4};
    agg::pixfmt_bgra32 pixels{buffer};
};

// Strokes each connector as the canvas does: flattened, cut to the view with a margin, stroked.
template <class Paint> void PaintFan(const std::vector<Connector>& fan, Paint paint)
{
    agg::path_storage path;
    agg::conv_curve<agg::path_storage> curve(path);
    agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>> clip(curve);
    agg::conv_stroke<agg::conv_clip_polyline<agg::conv_curve<agg::path_storage>>> stroke(clip);
    for (const Connector& c : fan) {
        path.remove_all();
        path.move_to(c.x0, c.y0);
        path.curve4(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        const double margin = c.width + 8;
        clip.clip_box(-margin, -margin, kWidth + margin, kHeight + margin);
        stroke.width(c.width);
        paint(stroke, c.colour);
    }
}

struct Figures {
    double cpuMedian, cpuP95, wallMedian, wallP95;
};

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

template <class Frame> Figures Time(int frames, Frame frame)
{
    std::vector<double> cpu, wall;
    for (int i = 0; i < frames; ++i) {
        const double c = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        frame();
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(ThreadCpuMs() - c);
    }
    return {Percentile(cpu, 0.5), Percentile(cpu, 0.95), Percentile(wall, 0.5), Percentile(wall, 0.95)};
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 60;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--frames")
            frames = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--only")
            only = argv[i + 1];
    }
    const std::vector<Connector> fan = Fan();

    Bitmap mine;
    CoverageRasterizer coverage;
    const auto paintMine = [&] {
        std::fill(mine.bytes.begin(), mine.bytes.end(), agg::int8u(255));
        PaintFan(fan, [&](auto& outline, const agg::rgba8& colour) {
            coverage.Reset();
            double x = 0, y = 0;
            outline.rewind(0);
            for (unsigned cmd = outline.vertex(&x, &y); !agg::is_stop(cmd); cmd = outline.vertex(&x, &y))
                coverage.AddVertex(x, y, cmd);
            coverage.Render(mine.pixels, colour);
        });
    };

    Bitmap library;
    agg::renderer_base<agg::pixfmt_bgra32> base(library.pixels);
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> scanlineRasterizer;
    agg::scanline_u8 scanline;
    const auto paintLibrary = [&] {
        std::fill(library.bytes.begin(), library.bytes.end(), agg::int8u(255));
        PaintFan(fan, [&](auto& outline, const agg::rgba8& colour) {
            scanlineRasterizer.reset();
            scanlineRasterizer.add_path(outline);
            agg::render_scanlines_aa_solid(scanlineRasterizer, scanline, base, colour);
        });
    };

    if (!only.empty()) {
        const Figures f = only == "library" ? Time(frames, paintLibrary) : Time(frames, paintMine);
        std::printf("%s alone, %d frames: CPU median %6.2f p95 %6.2f   wall median %6.2f p95 %6.2f ms\n", only.c_str(),
                    frames, f.cpuMedian, f.cpuP95, f.wallMedian, f.wallP95);
        return 0;
    }
    // Alternating rounds, so that both meet the same load.
    std::vector<Figures> ours, theirs;
    for (int round = 0; round < 3; ++round) {
        ours.push_back(Time(frames, paintMine));
        theirs.push_back(Time(frames, paintLibrary));
    }
    std::printf("fan of %d connectors across a %dx%d view, %d frames per round\n", kConnectors, kWidth, kHeight,
                frames);
    for (int round = 0; round < 3; ++round) {
        std::printf("  round %d coverage rasteriser  CPU median %6.2f p95 %6.2f   wall median %6.2f p95 %6.2f ms\n",
                    round + 1, ours[static_cast<size_t>(round)].cpuMedian, ours[static_cast<size_t>(round)].cpuP95,
                    ours[static_cast<size_t>(round)].wallMedian, ours[static_cast<size_t>(round)].wallP95);
        std::printf("  round %d library scanlines    CPU median %6.2f p95 %6.2f   wall median %6.2f p95 %6.2f ms\n",
                    round + 1, theirs[static_cast<size_t>(round)].cpuMedian, theirs[static_cast<size_t>(round)].cpuP95,
                    theirs[static_cast<size_t>(round)].wallMedian, theirs[static_cast<size_t>(round)].wallP95);
    }
    const bool same = mine.bytes == library.bytes;
    std::printf("  bitmaps identical: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
