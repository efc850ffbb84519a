// A fixed scene of anti-aliased shapes and text runs, drawn the ways the canvas and the controls
// draw (plain, under a region clip, scaled by a mapping mode, on a monochrome bitmap), compared
// pixel for pixel with the picture the drawing code made before it was sped up
// (tests/fixtures/gdi/frame-scene.png). Faster drawing must not move a pixel: the blending,
// span and glyph paths compute the same integers as before, so the comparison is exact.
// The scene as drawn now is written to $BRELLIX_TEST_OUT/gdi-frame-scene.png for a look.
#include "platform/base/CodePage.h"
#include "platform/gdi/AggCanvas.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPanel = 200;             // each of the four panels is kPanel x kPanel
constexpr int kWidth = 2 * kPanel;
constexpr int kHeight = 2 * kPanel;

HFONT MakeFont(const CString& face, int height, int weight = FW_NORMAL)
{
    LOGFONT lf;
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Shapes and text of one panel; `seed` varies them between panels. Coordinates run a little past
// the panel so that shapes cross its edges and the clip. The text is drawn after the canvas has
// ended, or with `textInBatch` while it is still open, so that the text joins its batch.
void DrawPanel(HDC dc, unsigned seed, bool textInBatch)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pos(-20, kPanel + 20), size(4, 60);
    std::uniform_int_distribution<int> kind(0, 5), channel(0, 255), opacity(60, 255);
    std::optional<gdi::AggCanvas> open;
    {
        gdi::AggCanvas& canvas = open.emplace(dc);
        gdi::AggCanvas::StrokeStyle thin, wide, dashed;
        thin.width = 1.5;
        wide.width = 4;
        wide.join = gdi::AggCanvas::Join::Miter;
        wide.cap = gdi::AggCanvas::Cap::Square;
        dashed.width = 1;
        dashed.dashes = {5, 3};
        for (int i = 0; i < 70; ++i) {
            const double x = pos(random), y = pos(random), w = size(random), h = size(random) * 0.6;
            const COLORREF color = RGB(channel(random), channel(random), channel(random));
            const auto alpha = static_cast<BYTE>(opacity(random));
            canvas.ClearPath();
            switch (kind(random)) {
            case 0:
                canvas.AddEllipse(x, y, w / 2, h / 2);
                canvas.Fill(color);
                canvas.Stroke(RGB(40, 40, 40), thin);
                break;
            case 1:
                canvas.AddRoundRect(x, y, x + w, y + h, 6, 6);
                canvas.Fill(color, alpha);
                canvas.Stroke(RGB(40, 40, 40), thin);
                break;
            case 2:
                canvas.MoveTo(x, y);
                canvas.CurveTo(x + w, y - h, x + w, y + 2 * h, x + 2 * w, y + h);
                canvas.Stroke(color, thin);
                break;
            case 3:
                canvas.MoveTo(x, y);
                canvas.LineTo(x + w, y + h / 3);
                canvas.LineTo(x + w / 2, y + h);
                canvas.ClosePath();
                canvas.Fill(color, alpha);
                canvas.Stroke(RGB(0, 0, 90), wide);
                break;
            case 4:
                canvas.AddRect(x, y, x + w, y + h);
                canvas.FillLinearGradient(x, y, color, x + w, y + h, RGB(255, 255, 255), alpha);
                canvas.Stroke(color, dashed);
                break;
            default:
                canvas.MoveTo(x, y);
                canvas.QuadTo(x + w, y - h, x + 2 * w, y);
                canvas.Stroke(color, thin, alpha);
                break;
            }
        }
    }
    if (!textInBatch)
        open.reset();
    HFONT song = MakeFont(Gbk("新宋体"), 12);
    HFONT arial = MakeFont("Arial", 13);
    HFONT bold = MakeFont("Arial", 16, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, song);
    SetBkMode(dc, TRANSPARENT);
    const CString words[] = {Gbk("思维导图"), Gbk("项目计划与笔记"), "Node topic", "Quarterly notes"};
    for (int i = 0; i < 24; ++i) {
        const HFONT font = i % 3 == 0 ? song : i % 3 == 1 ? arial : bold;
        SelectObject(dc, font);
        SetTextColor(dc, RGB(channel(random), channel(random), channel(random)));
        const int x = static_cast<int>(pos(random)), y = static_cast<int>(pos(random));
        const CString& text = words[i % 4];
        if (i % 5 == 4) {
            // Clipped to a box, as list and tree items draw.
            const RECT box{x, y, x + 50, y + 10};
            ExtTextOut(dc, x, y, ETO_CLIPPED, &box, text, static_cast<UINT>(text.GetLength()), nullptr);
        } else {
            TextOut(dc, x, y, text, text.GetLength());
        }
    }
    open.reset();
    SelectObject(dc, old);
    DeleteObject(song);
    DeleteObject(arial);
    DeleteObject(bold);
}

// The scene: top left plain; top right under an elliptic clip with a hole; bottom left scaled
// 3:2 by a mapping mode; bottom right on a monochrome bitmap copied in.
void DrawScene(gdi::Surface& surface, bool textInBatch)
{
    surface.Fill(0xFFFFFFFFu);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    IntersectClipRect(dc, 0, 0, kPanel, kPanel);
    DrawPanel(dc, 1, textInBatch);
    SelectClipRgn(dc, nullptr);

    HRGN ellipse = CreateEllipticRgn(kPanel + 10, 10, 2 * kPanel - 10, kPanel - 10);
    HRGN hole = CreateRectRgn(kPanel + 80, 80, kPanel + 120, 120);
    CombineRgn(ellipse, ellipse, hole, RGN_DIFF);
    SelectClipRgn(dc, ellipse);
    SetViewportOrgEx(dc, kPanel, 0, nullptr);
    DrawPanel(dc, 2, textInBatch);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    DeleteObject(ellipse);
    DeleteObject(hole);

    IntersectClipRect(dc, 0, kPanel, kPanel, 2 * kPanel);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2, 2, nullptr);
    SetViewportExtEx(dc, 3, 3, nullptr);
    SetViewportOrgEx(dc, 0, kPanel, nullptr);
    DrawPanel(dc, 3, textInBatch);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);

    HDC mono = CreateCompatibleDC(dc);
    HBITMAP bits = CreateBitmap(kPanel, kPanel, 1, 1, nullptr);
    HGDIOBJ oldBits = SelectObject(mono, bits);
    const RECT panel{0, 0, kPanel, kPanel};
    FillRect(mono, &panel, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawPanel(mono, 4, textInBatch);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, kPanel, kPanel, kPanel, kPanel, mono, 0, 0, SRCCOPY);
    SelectObject(mono, oldBits);
    DeleteObject(bits);
    DeleteDC(mono);
    DeleteDC(dc);
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ExpectReferencePicture(const gdi::Surface& surface)
{
    const auto reference = resources::DecodePng(ReadFile(BRELLIX_FIXTURES_DIR "/gdi/frame-scene.png"));
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->width, kWidth);
    ASSERT_EQ(reference->height, kHeight);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if ((surface.Pixel(x, y) & 0xFFFFFF) == (reference->At(x, y) & 0xFFFFFF))
                continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << "): drawn " << std::hex
                            << (firstX >= 0 ? surface.Pixel(firstX, firstY) : 0u) << ", reference "
                            << (firstX >= 0 ? reference->At(firstX, firstY) : 0u);

    // The scene is not blank: each panel has ink.
    for (int panel = 0; panel < 4; ++panel) {
        const int x0 = (panel % 2) * kPanel, y0 = (panel / 2) * kPanel;
        int inked = 0;
        for (int y = y0; y < y0 + kPanel; ++y)
            for (int x = x0; x < x0 + kPanel; ++x)
                inked += (surface.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(inked, kPanel * kPanel / 20) << "panel " << panel;
    }
}

TEST(GdiFrame, FixedSceneDrawsTheSamePixelsAsTheReference)
{
    // Text drawn at once and text painted with the canvas's batch give the same picture.
    for (const bool textInBatch : {false, true}) {
        SCOPED_TRACE(textInBatch ? "text in the canvas's batch" : "text after the canvas");
        gdi::Surface surface(kWidth, kHeight);
        DrawScene(surface, textInBatch);
        const char* out = std::getenv("BRELLIX_TEST_OUT");
        if (out)
            gdi::SaveSurfacePng(surface, std::string(out) + (textInBatch ? "/gdi-frame-scene-batched-text.png"
                                                                         : "/gdi-frame-scene.png"));
        ExpectReferencePicture(surface);
    }
}

// Outlined ellipses scattered across and past a rectangular clip, as a crowded map draws them.
void DrawEllipsesAcrossTheClip(HDC dc, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pos(-20, kWidth + 20), size(4, 60);
    std::uniform_int_distribution<int> channel(0, 255);
    gdi::AggCanvas canvas(dc);
    gdi::AggCanvas::StrokeStyle thin;
    thin.width = 1.5;
    for (int i = 0; i < 900; ++i) {
        const double x = pos(random), y = pos(random), w = size(random), h = size(random);
        canvas.ClearPath();
        canvas.AddEllipse(x, y, w / 2, h / 2);
        canvas.Fill(RGB(channel(random), channel(random), channel(random)), static_cast<BYTE>(i % 2 ? 255 : 150));
        canvas.Stroke(RGB(40, 40, 40), thin);
    }
}

// Thin strokes that run past a rectangular clip are cut at its edges. The shapes of these seeds
// include segments that the clip cuts down to a piece of no length, on which the thin-line
// renderer used to loop for ever. Each scene must finish, by one thread and by eight, with ink
// inside the clip and none outside it.
TEST(GdiFrame, StrokesCutByARectangleClipAlwaysFinish)
{
    const RECT box{5, 7, kWidth - 3, kHeight - 9};
    for (const unsigned seed : {7u, 38u})
        for (const int threads : {1, 8}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", threads " + std::to_string(threads));
            gdi::Surface surface(kWidth, kHeight);
            surface.Fill(0xFFFFFFFFu);
            HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
            IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
            gdi::AggCanvas::SetMaxThreads(threads);
            DrawEllipsesAcrossTheClip(dc, seed);
            gdi::AggCanvas::SetMaxThreads(0);
            DeleteDC(dc);
            int inside = 0, outside = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const bool inked = (surface.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                    const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                    (in ? inside : outside) += inked;
                }
            EXPECT_GT(inside, box.right * box.bottom / 2);
            EXPECT_EQ(outside, 0);
        }
}

// Many shapes: enough for the canvas to paint its batch on several threads.
void DrawCrowd(HDC dc, int count)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> pos(-20, kWidth + 20), size(4, 80);
    std::uniform_int_distribution<int> channel(0, 255);
    gdi::AggCanvas canvas(dc);
    gdi::AggCanvas::StrokeStyle thin, wide;
    thin.width = 1.5;
    wide.width = 3;
    for (int i = 0; i < count; ++i) {
        const double x = pos(random), y = pos(random), w = size(random), h = size(random);
        const COLORREF color = RGB(channel(random), channel(random), channel(random));
        canvas.ClearPath();
        if (i % 3 == 2) {
            canvas.MoveTo(x, y);
            canvas.CurveTo(x + w, y - h, x + w, y + 2 * h, x + 2 * w, y + h);
            canvas.Stroke(color, i % 2 ? thin : wide);
            continue;
        }
        canvas.AddEllipse(x, y, w / 2, h / 2);
        canvas.Fill(color, static_cast<BYTE>(i % 2 ? 255 : 160));
        canvas.Stroke(RGB(40, 40, 40), thin);
    }
}

TEST(GdiFrame, BatchesPaintedByManyThreadsMatchOneThread)
{
    struct Case {
        const char* name;
        bool regionClip;
    };
    for (const Case& c : {Case{"rectangle clip", false}, Case{"region clip", true}}) {
        SCOPED_TRACE(c.name);
        gdi::Surface one(kWidth, kHeight), many(kWidth, kHeight);
        for (int threads : {1, 8}) {
            gdi::Surface& surface = threads == 1 ? one : many;
            surface.Fill(0xFFFFFFFFu);
            HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
            HRGN clip = c.regionClip ? CreateEllipticRgn(10, 30, kWidth - 10, kHeight - 5)
                                     : CreateRectRgn(5, 7, kWidth - 3, kHeight - 9);
            SelectClipRgn(dc, clip);
            gdi::AggCanvas::SetMaxThreads(threads);
            DrawCrowd(dc, 1500);
            gdi::AggCanvas::SetMaxThreads(0);
            DeleteObject(clip);
            DeleteDC(dc);
        }
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differing += one.Pixel(x, y) != many.Pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_NE(one.Pixel(kWidth / 2, kHeight / 2), 0xFFFFFFFFu);
    }
}

// Shapes with text runs among them, many runs across the edges of the bands a batch is split
// into. With `textAtOnce` the canvas paints what it has before each run, so the text is drawn
// straight away, as it is when no canvas is open; otherwise the runs join the batch. Every fifth
// run is clipped to a box, which is drawn at once in either case.
void DrawCrowdWithText(HDC dc, bool textAtOnce)
{
    std::mt19937 random(23);
    // The shapes stay inside the clip's box (the batches above cover shapes that cross it); the
    // text runs may cross it.
    std::uniform_real_distribution<double> pos(-20, kWidth + 20), inner(70, kWidth - 70), size(4, 60);
    std::uniform_int_distribution<int> channel(0, 255);
    HFONT song = MakeFont(Gbk("新宋体"), 12);
    HFONT bold = MakeFont("Arial", 18, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, song);
    SetBkMode(dc, TRANSPARENT);
    const CString words[] = {Gbk("思维导图 中心主题"), "Node topic 42", Gbk("项目计划与笔记"), "Quarterly notes"};
    {
        gdi::AggCanvas canvas(dc);
        gdi::AggCanvas::StrokeStyle thin;
        thin.width = 1.5;
        for (int i = 0; i < 900; ++i) {
            const double x = inner(random), y = inner(random), w = size(random), h = size(random);
            canvas.ClearPath();
            canvas.AddEllipse(x, y, w / 2, h / 2);
            canvas.Fill(RGB(channel(random), channel(random), channel(random)), static_cast<BYTE>(i % 2 ? 255 : 150));
            canvas.Stroke(RGB(40, 40, 40), thin);
            if (i % 3 != 0)
                continue;
            if (textAtOnce)
                canvas.Flush();
            SelectObject(dc, i % 2 ? song : bold);
            SetTextColor(dc, RGB(channel(random), channel(random), channel(random)));
            // Half the runs straddle an edge of six or of eight bands.
            const int bands = i % 4 < 2 ? 6 : 8;
            const int edge = kHeight * (1 + i % (bands - 1)) / bands;
            const int tx = static_cast<int>(pos(random)), ty = i % 2 ? edge - 8 : static_cast<int>(pos(random));
            const CString& text = words[i % 4];
            if (i % 5 == 0) {
                const RECT box{tx, ty, tx + 40, ty + 12};
                ExtTextOut(dc, tx, ty, ETO_CLIPPED, &box, text, static_cast<UINT>(text.GetLength()), nullptr);
            } else {
                TextOut(dc, tx, ty, text, text.GetLength());
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(song);
    DeleteObject(bold);
}

TEST(GdiFrame, TextInABatchPaintedByManyThreadsMatchesTextDrawnAtOnce)
{
    struct Way {
        int threads;
        bool textAtOnce;
    };
    for (const bool regionClip : {false, true}) {
        SCOPED_TRACE(regionClip ? "region clip" : "rectangle clip");
        std::vector<std::unique_ptr<gdi::Surface>> surfaces;
        for (const Way way : {Way{1, false}, Way{8, false}, Way{8, true}}) {
            gdi::Surface& surface = *surfaces.emplace_back(std::make_unique<gdi::Surface>(kWidth, kHeight));
            surface.Fill(0xFFFFFFFFu);
            HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
            HRGN clip = regionClip ? CreateEllipticRgn(10, 30, kWidth - 10, kHeight - 5)
                                   : CreateRectRgn(5, 7, kWidth - 3, kHeight - 9);
            SelectClipRgn(dc, clip);
            gdi::AggCanvas::SetMaxThreads(way.threads);
            DrawCrowdWithText(dc, way.textAtOnce);
            gdi::AggCanvas::SetMaxThreads(0);
            DeleteObject(clip);
            DeleteDC(dc);
        }
        for (size_t other : {1u, 2u}) {
            int differing = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    differing += surfaces[0]->Pixel(x, y) != surfaces[other]->Pixel(x, y);
            EXPECT_EQ(differing, 0) << (other == 1 ? "eight threads" : "text drawn at once");
        }
    }
}

// Drawing on the DC between the canvas's calls lands in the order it was made: the canvas paints
// what it has recorded before the other call touches the pixels.
TEST(GdiFrame, OtherDrawingBetweenCanvasCallsKeepsItsOrder)
{
    gdi::Surface surface(64, 32);
    surface.Fill(0xFFFFFFFFu);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 64, 32});
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    {
        gdi::AggCanvas canvas(dc);
        canvas.AddRect(0, 0, 32, 32);
        canvas.Fill(RGB(200, 0, 0));                  // red square on the left
        const RECT middle{16, 8, 48, 24};
        FillRect(dc, &middle, green);                 // green over part of it
        EXPECT_EQ(surface.Pixel(8, 4), 0xFFC80000u);  // the red is there before the canvas ends
        canvas.ClearPath();
        canvas.AddRect(24, 0, 64, 16);
        canvas.Fill(RGB(0, 0, 200));                  // blue over the top of both
        canvas.Flush();
        EXPECT_EQ(surface.Pixel(40, 4), 0xFF0000C8u);
        canvas.ClearPath();
        canvas.AddRect(40, 16, 64, 32);
        canvas.Fill(RGB(0, 0, 0));                    // black, painted when the canvas ends
    }
    EXPECT_EQ(surface.Pixel(8, 20), 0xFFC80000u);   // red alone
    EXPECT_EQ(surface.Pixel(20, 20), 0xFF00C800u);  // green over red
    EXPECT_EQ(surface.Pixel(28, 12), 0xFF0000C8u);  // blue over green
    EXPECT_EQ(surface.Pixel(44, 20), 0xFF000000u);  // black over green
    EXPECT_EQ(surface.Pixel(60, 28), 0xFF000000u);
    // A second canvas on the same DC paints after what the first left unpainted.
    {
        gdi::AggCanvas first(dc);
        first.AddRect(0, 0, 64, 32);
        first.Fill(RGB(255, 255, 255));
        gdi::AggCanvas second(dc);
        second.AddRect(0, 0, 8, 8);
        second.Fill(RGB(0, 0, 0));
    }
    EXPECT_EQ(surface.Pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(surface.Pixel(20, 20), 0xFFFFFFFFu);
    DeleteObject(green);
    DeleteDC(dc);
}

// Scenes whose work is far from even down the rows, painted by one thread and by several: the
// bands are cut where the work divides evenly, so some are a few rows high and some most of the
// picture, and outline segments that cannot reach a band are left out of it. Every way must put
// down the pixels of painting the shapes one by one.
void DrawUnevenScene(HDC dc, int scene)
{
    std::mt19937 random(31 + static_cast<unsigned>(scene));
    std::uniform_real_distribution<double> across(-10, kWidth + 10), unit(0, 1);
    std::uniform_int_distribution<int> channel(0, 255);
    HFONT font = MakeFont("Arial", 13);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    gdi::AggCanvas canvas(dc);
    gdi::AggCanvas::StrokeStyle thin;
    thin.width = 1.5;
    for (int i = 0; i < 1200; ++i) {
        const COLORREF color = RGB(channel(random), channel(random), channel(random));
        canvas.ClearPath();
        switch (scene) {
        case 0: {  // nearly everything in a strip of 30 rows, a few shapes further down
            const double y = i % 50 == 0 ? 40 + unit(random) * (kHeight - 40) : 5 + unit(random) * 30;
            canvas.AddEllipse(across(random), y, 3 + unit(random) * 20, 2 + unit(random) * 10);
            canvas.Fill(color, static_cast<BYTE>(i % 2 ? 255 : 140));
            canvas.Stroke(RGB(40, 40, 40), thin);
            break;
        }
        case 1: {  // long thin zigzags from top to bottom, crossing every band many times
            canvas.MoveTo(across(random), -5);
            for (int k = 1; k <= 12; ++k)
                canvas.LineTo(across(random), -5 + k * (kHeight + 10) / 12.0);
            canvas.Stroke(color, thin);
            break;
        }
        default: {  // text runs on a few rows, shapes spread thinly over the rest
            if (i % 4 == 0) {
                canvas.AddRoundRect(across(random), unit(random) * kHeight, across(random), unit(random) * kHeight, 5, 5);
                canvas.Stroke(color, thin);
            } else {
                SetTextColor(dc, color);
                const CString text = CString("Run ") + CString(std::to_string(i).c_str());
                TextOut(dc, static_cast<int>(across(random)), kHeight - 30 + i % 3, text, text.GetLength());
            }
            break;
        }
        }
    }
    canvas.Flush();
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST(GdiFrame, BandsCutByWorkMatchOneThread)
{
    for (int scene = 0; scene < 3; ++scene) {
        std::vector<std::unique_ptr<gdi::Surface>> surfaces;
        for (const int threads : {1, 2, 3, 6}) {
            SCOPED_TRACE("scene " + std::to_string(scene) + ", threads " + std::to_string(threads));
            gdi::Surface& surface = *surfaces.emplace_back(std::make_unique<gdi::Surface>(kWidth, kHeight));
            surface.Fill(0xFFFFFFFFu);
            HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
            gdi::AggCanvas::SetMaxThreads(threads);
            DrawUnevenScene(dc, scene);
            gdi::AggCanvas::SetMaxThreads(0);
            DeleteDC(dc);
            int differing = 0, inked = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    differing += surfaces.front()->Pixel(x, y) != surface.Pixel(x, y);
                    inked += surface.Pixel(x, y) != 0xFFFFFFFFu;
                }
            EXPECT_EQ(differing, 0);
            EXPECT_GT(inked, kWidth * 10);
        }
    }
}

// A canvas made while another is still recording (on another DC) records and paints on its own,
// and the canvases after them reuse what those two kept: each picture is the one its shapes give
// when drawn alone.
TEST(GdiFrame, CanvasesOpenAtOnceKeepTheirOwnShapes)
{
    auto draw = [](gdi::AggCanvas& canvas, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> pos(0, kWidth), size(5, 70);
        gdi::AggCanvas::StrokeStyle thin;
        thin.width = 1.5;
        for (int i = 0; i < 400; ++i) {
            canvas.ClearPath();
            canvas.AddEllipse(pos(random), pos(random), size(random) / 2, size(random) / 3);
            canvas.Fill(RGB(seed * 40 % 256, i % 256, 120));
            canvas.Stroke(RGB(20, 20, 20), thin);
        }
    };
    auto alone = [&](unsigned seed) {
        auto surface = std::make_unique<gdi::Surface>(kWidth, kHeight);
        surface->Fill(0xFFFFFFFFu);
        HDC dc = gdi::CreateSurfaceDC(*surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
        {
            gdi::AggCanvas canvas(dc);
            draw(canvas, seed);
        }
        DeleteDC(dc);
        return surface;
    };
    const auto expectedOuter = alone(1), expectedInner = alone(2);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        gdi::Surface outerSurface(kWidth, kHeight), innerSurface(kWidth, kHeight);
        outerSurface.Fill(0xFFFFFFFFu);
        innerSurface.Fill(0xFFFFFFFFu);
        HDC outerDc = gdi::CreateSurfaceDC(outerSurface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
        HDC innerDc = gdi::CreateSurfaceDC(innerSurface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
        {
            gdi::AggCanvas outer(outerDc);
            draw(outer, 1);
            {
                gdi::AggCanvas inner(innerDc);
                draw(inner, 2);
            }
        }
        DeleteDC(outerDc);
        DeleteDC(innerDc);
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differing += (outerSurface.Pixel(x, y) != expectedOuter->Pixel(x, y)) +
                             (innerSurface.Pixel(x, y) != expectedInner->Pixel(x, y));
        EXPECT_EQ(differing, 0);
    }
}

// Frames as a view draws them, one after the other on the same surface. From the second frame
// on, a batch is shared out among the threads while it is still being recorded, cut by the work
// of the frame before; `frame` varies what that must cope with: the same frame again, a frame
// three times as large (the batch's lists grow while the helpers paint from them), text in the
// batch, and other drawing on the DC halfway through (the batch is finished there and a second
// one begins).
void DrawViewFrame(HDC dc, int frame)
{
    std::mt19937 random(frame == 1 ? 0u : static_cast<unsigned>(frame));
    std::uniform_real_distribution<double> pos(-20, kWidth + 20), size(4, 60), unit(0, 1);
    std::uniform_int_distribution<int> channel(0, 255);
    HFONT song = MakeFont(Gbk("新宋体"), 12);
    HGDIOBJ old = SelectObject(dc, song);
    SetBkMode(dc, TRANSPARENT);
    HBRUSH band = CreateSolidBrush(RGB(0, 120, 60));
    const int shapes = frame == 2 ? 2100 : 700;
    {
        gdi::AggCanvas canvas(dc);
        gdi::AggCanvas::StrokeStyle thin;
        thin.width = 1.5;
        for (int i = 0; i < shapes; ++i) {
            // Most of the work in the top third, as a map whose nodes bunch up.
            const double y = unit(random) < 0.7 ? unit(random) * kHeight / 3 : pos(random);
            const double x = pos(random), w = size(random), h = size(random) * 0.6;
            canvas.ClearPath();
            if (i % 2 == 0)
                canvas.AddEllipse(x, y, w / 2, h / 2);
            else
                canvas.AddRoundRect(x, y, x + w, y + h, 6, 6);
            canvas.Fill(RGB(channel(random), channel(random), channel(random)));
            canvas.Stroke(RGB(40, 40, 40), thin);
            if (i % 4 == 0) {
                SetTextColor(dc, RGB(channel(random), 0, 0));
                const CString text = Gbk("中心主题") + CString(std::to_string(i).c_str());
                TextOut(dc, static_cast<int>(x), static_cast<int>(y), text, text.GetLength());
            }
            if (frame == 3 && i == shapes / 2) {
                const RECT across{0, kHeight / 4, kWidth, kHeight / 4 + 20};
                FillRect(dc, &across, band);
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(song);
    DeleteObject(band);
}

TEST(GdiFrame, FramesSharedOutWhileRecordedMatchOneThread)
{
    for (const int threads : {2, 3, 6}) {
        gdi::Surface one(kWidth, kHeight), many(kWidth, kHeight);
        HDC oneDc = gdi::CreateSurfaceDC(one, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
        HDC manyDc = gdi::CreateSurfaceDC(many, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", frame " + std::to_string(frame));
            one.Fill(0xFFFFFFFFu);
            many.Fill(0xFFFFFFFFu);
            gdi::AggCanvas::SetMaxThreads(1);
            DrawViewFrame(oneDc, frame);
            gdi::AggCanvas::SetMaxThreads(threads);
            DrawViewFrame(manyDc, frame);
            gdi::AggCanvas::SetMaxThreads(0);
            int differing = 0, inked = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    differing += one.Pixel(x, y) != many.Pixel(x, y);
                    inked += one.Pixel(x, y) != 0xFFFFFFFFu;
                }
            EXPECT_EQ(differing, 0);
            EXPECT_GT(inked, kWidth * kHeight / 4);
        }
        DeleteDC(oneDc);
        DeleteDC(manyDc);
    }
}

} // namespace
