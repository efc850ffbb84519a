// Drawing benchmarks: the text runs and the aliased shapes of a full-HD frame, text extents with
// a warm glyph cache, and window-sized blits. (The map's anti-aliased drawing is measured by the
// map view's benchmarks.)
//
// Two environment variables help when changing the drawing code:
//   BENCH_DUMP=<prefix>  writes the last text frame to <prefix>text.png, so the output of two
//                        builds can be compared byte for byte (cmp);
//   BENCH_QUICK=1        runs the text frame and the blits briefly (one iteration), e.g. under
//                        callgrind, whose instruction counts are steadier than times on a busy machine.
#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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

// The text runs of a full-HD frame, each drawn at once through the DC.
void TextFrame(benchmark::State& state)
{
    static const Scene scene;
    gdi::Surface surface(kWidth, kHeight);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
    HFONT song = MakeFont(Gbk("新宋体"), 12);
    HFONT arial = MakeFont("Arial", 13);
    SetBkMode(dc, TRANSPARENT);
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        for (const auto& run : scene.runs) {
            SelectObject(dc, run.chinese ? song : arial);
            TextOut(dc, run.x, run.y, run.text, run.text.GetLength());
        }
        benchmark::DoNotOptimize(surface.Row(0));
    }
    state.SetLabel("1920x1080, 2000 text runs");
    if (const char* dump = std::getenv("BENCH_DUMP"))
        gdi::SaveSurfacePng(surface, std::string(dump) + "text.png", nullptr);
    DeleteDC(dc);
    DeleteObject(song);
    DeleteObject(arial);
}
BENCHMARK(TextFrame)->Unit(benchmark::kMillisecond)->MinTime(std::getenv("BENCH_QUICK") ? 0.01 : 2.0);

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
