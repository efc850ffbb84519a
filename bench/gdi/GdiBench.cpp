// Drawing benchmarks: one full-HD frame of anti-aliased shapes and text runs, and text extents
// with a warm glyph cache.
//
// Two environment variables help when changing the drawing code:
//   BENCH_DUMP=<prefix>  writes the last frame of each part to <prefix><part>.png (<part>-1thread.png
//                        when painted by one thread), so the output of two builds can be compared
//                        byte for byte (cmp);
//   BENCH_QUICK=1        runs the frame parts briefly (one iteration), e.g. under callgrind, whose
//                        instruction counts are steadier than times on a busy machine.
// The frame's CPU time is the whole process's, so it counts the threads that paint the canvas.
#include "platform/base/CodePage.h"
#include "platform/gdi/AggCanvas.h"
#include "platform/gdi/Gdi.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

HFONT MakeFont(const CString& face, int height)
{
    LOGFONT lf;
    lf.lfHeight = -height;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

struct Scene {
    struct Shape {
        int kind;
        double x, y, w, h;
        COLORREF color;
    };
    struct Run {
        int x, y;
        bool chinese;
        CString text;
    };
    std::vector<Shape> shapes;
    std::vector<Run> runs;

    Scene()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> px(0, kWidth), py(0, kHeight), size(16, 90);
        std::uniform_int_distribution<int> kind(0, 2), channel(0, 255);
        for (int i = 0; i < 2000; ++i)
            shapes.push_back(Shape{kind(random), px(random), py(random), size(random), size(random) * 0.6,
                                   RGB(channel(random), channel(random), channel(random))});
        const CString words[] = {Gbk("思维导图"), Gbk("项目计划与笔记"), Gbk("第一章 概述"), Gbk("中心主题")};
        for (int i = 0; i < 2000; ++i) {
            const bool chinese = i % 2 == 0;
            CString text;
            if (chinese)
                text = words[i % 4] + CString(std::to_string(i));
            else
                text = CString("Node ") + CString(std::to_string(i)) + " topic";
            runs.push_back(Run{static_cast<int>(px(random)), static_cast<int>(py(random)), chinese, text});
        }
    }
};

void Frame(benchmark::State& state)
{
    static const Scene scene;
    gdi::Surface surface(kWidth, kHeight);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
    HFONT song = MakeFont(Gbk("新宋体"), 12);
    HFONT arial = MakeFont("Arial", 13);
    SetBkMode(dc, TRANSPARENT);
    const RECT all{0, 0, kWidth, kHeight};
    gdi::AggCanvas::StrokeStyle stroke;
    stroke.width = 1.5;
    // The argument picks the parts: 1 fills, 2 outlines and curves, 4 text runs (7 = the whole frame).
    // The text is drawn while the canvas is open, so that it joins the canvas's batch; with 8 it is
    // drawn after the canvas has ended instead, each run painted at once on the calling thread.
    const bool fills = state.range(0) & 1, strokes = state.range(0) & 2, text = state.range(0) & 4;
    const bool textAfter = state.range(0) & 8;
    auto drawText = [&] {
        for (const auto& run : scene.runs) {
            SelectObject(dc, run.chinese ? song : arial);
            TextOut(dc, run.x, run.y, run.text, run.text.GetLength());
        }
    };
    // The second argument caps the threads that paint the canvas's batch (0: the default).
    gdi::AggCanvas::SetMaxThreads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        {
            gdi::AggCanvas canvas(dc);
            for (const auto& s : scene.shapes) {
                canvas.ClearPath();
                switch (s.kind) {
                case 0: canvas.AddEllipse(s.x, s.y, s.w / 2, s.h / 2); break;
                case 1: canvas.AddRoundRect(s.x, s.y, s.x + s.w, s.y + s.h, 6, 6); break;
                default:
                    canvas.MoveTo(s.x, s.y);
                    canvas.CurveTo(s.x + s.w, s.y - s.h, s.x + s.w, s.y + 2 * s.h, s.x + 2 * s.w, s.y + s.h);
                    if (strokes)
                        canvas.Stroke(s.color, stroke);
                    continue;
                }
                if (fills)
                    canvas.Fill(s.color);
                if (strokes)
                    canvas.Stroke(RGB(40, 40, 40), stroke);
            }
            if (text && !textAfter)
                drawText();
        }
        if (text && textAfter)
            drawText();
        benchmark::DoNotOptimize(surface.Row(0));
    }
    static const char* const labels[] = {"", "fills only", "outlines and curves only", "", "text runs only", "", "",
                                         "1920x1080, 2000 anti-aliased shapes + 2000 text runs"};
    state.SetLabel(std::string(labels[state.range(0) & 7]) + (textAfter ? ", text after the canvas" : "") +
                   (state.range(1) == 1   ? ", one thread"
                    : state.range(1) == 0 ? ", canvas painted by the default threads"
                                          : ", canvas painted by up to " + std::to_string(state.range(1)) + " threads"));
    gdi::AggCanvas::SetMaxThreads(0);
    if (const char* dump = std::getenv("BENCH_DUMP"))
        gdi::SaveSurfacePng(surface,
                            std::string(dump) + std::to_string(state.range(0)) + (state.range(1) == 1 ? "-1thread" : "") +
                                ".png",
                            nullptr);
    DeleteDC(dc);
    DeleteObject(song);
    DeleteObject(arial);
}
BENCHMARK(Frame)
    ->Args({7, 0})
    ->Args({15, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({7, 4})
    ->Args({7, 6})
    ->Args({7, 8})
    ->Args({7, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(std::getenv("BENCH_QUICK") ? 0.01 : 2.0);

void AliasedFrame(benchmark::State& state)
{
    static const Scene scene;
    gdi::Surface surface(kWidth, kHeight);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
    const RECT all{0, 0, kWidth, kHeight};
    HBRUSH brush = CreateSolidBrush(RGB(200, 220, 255));
    SelectObject(dc, brush);
    for (auto _ : state) {
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        for (const auto& s : scene.shapes) {
            const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
            const int w = static_cast<int>(s.w), h = static_cast<int>(s.h);
            if (s.kind == 0)
                Ellipse(dc, x, y, x + w, y + h);
            else if (s.kind == 1)
                RoundRect(dc, x, y, x + w, y + h, 8, 8);
            else
                Rectangle(dc, x, y, x + w, y + h);
        }
        benchmark::DoNotOptimize(surface.Row(0));
    }
    state.SetLabel("1920x1080, 2000 aliased GDI shapes");
    DeleteDC(dc);
    DeleteObject(brush);
}
BENCHMARK(AliasedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void TextExtents(benchmark::State& state)
{
    gdi::Surface surface(16, 16);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 16, 16});
    HFONT song = MakeFont(Gbk("新宋体"), 12);
    HFONT arial = MakeFont("Arial", 13);
    std::vector<CString> strings;
    const CString chinese = Gbk("节点主题内容");
    for (int i = 0; i < 10000; ++i)
        strings.push_back(i % 2 == 0 ? chinese + CString(std::to_string(i)) : CString("Topic text ") + CString(std::to_string(i)));
    SIZE size{};
    for (int i = 0; i < 10000; ++i) {  // warm the glyph cache
        SelectObject(dc, i % 2 == 0 ? song : arial);
        GetTextExtentPoint32(dc, strings[static_cast<size_t>(i)], strings[static_cast<size_t>(i)].GetLength(), &size);
    }
    for (auto _ : state) {
        long total = 0;
        for (int i = 0; i < 10000; ++i) {
            SelectObject(dc, i % 2 == 0 ? song : arial);
            GetTextExtentPoint32(dc, strings[static_cast<size_t>(i)], strings[static_cast<size_t>(i)].GetLength(), &size);
            total += size.cx;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel("10,000 strings, half Chinese, warm cache");
    DeleteDC(dc);
    DeleteObject(song);
    DeleteObject(arial);
}
BENCHMARK(TextExtents)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The reference for the frame's outlines: the same shapes stroked 1.5 px wide by AGG's own
// scan-line rasteriser straight into the pixels, without the drawing layer in between.
void AggOutlinesDirect(benchmark::State& state)
{
    static const Scene scene;
    gdi::Surface surface(kWidth, kHeight);
    agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(surface.Row(0)), kWidth, kHeight, kWidth * 4);
    agg::pixfmt_bgra32_pre pixels(buffer);
    agg::renderer_base<agg::pixfmt_bgra32_pre> base(pixels);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    agg::path_storage path;
    auto stroke = [&](auto& source, COLORREF c) {
        agg::conv_stroke<std::remove_reference_t<decltype(source)>> outline(source);
        outline.width(1.5);
        outline.line_join(agg::round_join);
        outline.line_cap(agg::round_cap);
        ras.reset();
        ras.add_path(outline);
        agg::render_scanlines_aa_solid(ras, sl, base, agg::rgba8(GetRValue(c), GetGValue(c), GetBValue(c)));
    };
    for (auto _ : state) {
        base.clear(agg::rgba8(255, 255, 255));
        for (const auto& s : scene.shapes) {
            if (s.kind == 0) {
                agg::ellipse e(s.x, s.y, s.w / 2, s.h / 2);
                stroke(e, RGB(40, 40, 40));
            } else if (s.kind == 1) {
                agg::rounded_rect r(s.x, s.y, s.x + s.w, s.y + s.h, 6);
                r.normalize_radius();
                stroke(r, RGB(40, 40, 40));
            } else {
                path.remove_all();
                path.move_to(s.x, s.y);
                path.curve4(s.x + s.w, s.y - s.h, s.x + s.w, s.y + 2 * s.h, s.x + 2 * s.w, s.y + s.h);
                agg::conv_curve<agg::path_storage> curve(path);
                stroke(curve, s.color);
            }
        }
        benchmark::DoNotOptimize(surface.Row(0));
    }
    state.SetLabel("reference: the frame's outlines and curves stroked by AGG directly");
}
BENCHMARK(AggOutlinesDirect)->Unit(benchmark::kMillisecond)->MinTime(std::getenv("BENCH_QUICK") ? 0.01 : 2.0);

// A window-sized copy from a memory bitmap, as the canvas presents its frame; the argument is the
// raster operation (SRCCOPY takes the row path, SRCINVERT the per-pixel one).
void BitBltCopy(benchmark::State& state)
{
    constexpr int w = 1280, h = 800;
    gdi::Surface window(w, h);
    HDC screen = gdi::CreateSurfaceDC(window, POINT{0, 0}, RECT{0, 0, w, h});
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(RGB(30, 120, 200));
    FillRect(memory, &all, brush);
    const auto rop = static_cast<DWORD>(state.range(0));
    for (auto _ : state) {
        BitBlt(screen, 0, 0, w, h, memory, 0, 0, rop);
        benchmark::DoNotOptimize(window.Row(0));
    }
    state.SetLabel(rop == SRCCOPY ? "1280x800 SRCCOPY" : "1280x800 SRCINVERT");
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteObject(brush);
    DeleteDC(memory);
    DeleteDC(screen);
}
BENCHMARK(BitBltCopy)->Arg(SRCCOPY)->Arg(SRCINVERT)->Unit(benchmark::kMicrosecond)->MinTime(std::getenv("BENCH_QUICK") ? 0.01 : 1.0);

} // namespace

BENCHMARK_MAIN();
