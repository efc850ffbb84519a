// A fixed scene of text runs, drawn the ways the controls draw (plain, under a region clip,
// scaled by a mapping mode, on a monochrome bitmap), compared pixel for pixel with the picture
// the drawing code made before (tests/fixtures/gdi/frame-scene.png). Faster drawing must not move
// a pixel: the glyph paths compute the same integers as before, so the comparison is exact.
// The scene as drawn now is written to $BRELLIX_TEST_OUT/gdi-frame-scene.png for a look.
#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The text runs of one panel; `seed` varies them between panels. Coordinates run a little past
// the panel so that runs cross its edges and the clip.
void DrawPanel(HDC dc, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pos(-20, kPanel + 20);
    std::uniform_int_distribution<int> channel(0, 255);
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
    SelectObject(dc, old);
    DeleteObject(song);
    DeleteObject(arial);
    DeleteObject(bold);
}

// The scene: top left plain; top right under an elliptic clip with a hole; bottom left scaled
// 3:2 by a mapping mode; bottom right on a monochrome bitmap copied in.
void DrawScene(gdi::Surface& surface)
{
    surface.Fill(0xFFFFFFFFu);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    IntersectClipRect(dc, 0, 0, kPanel, kPanel);
    DrawPanel(dc, 1);
    SelectClipRgn(dc, nullptr);

    HRGN ellipse = CreateEllipticRgn(kPanel + 10, 10, 2 * kPanel - 10, kPanel - 10);
    HRGN hole = CreateRectRgn(kPanel + 80, 80, kPanel + 120, 120);
    CombineRgn(ellipse, ellipse, hole, RGN_DIFF);
    SelectClipRgn(dc, ellipse);
    SetViewportOrgEx(dc, kPanel, 0, nullptr);
    DrawPanel(dc, 2);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    DeleteObject(ellipse);
    DeleteObject(hole);

    IntersectClipRect(dc, 0, kPanel, kPanel, 2 * kPanel);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2, 2, nullptr);
    SetViewportExtEx(dc, 3, 3, nullptr);
    SetViewportOrgEx(dc, 0, kPanel, nullptr);
    DrawPanel(dc, 3);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);

    HDC mono = CreateCompatibleDC(dc);
    HBITMAP bits = CreateBitmap(kPanel, kPanel, 1, 1, nullptr);
    HGDIOBJ oldBits = SelectObject(mono, bits);
    const RECT panel{0, 0, kPanel, kPanel};
    FillRect(mono, &panel, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawPanel(mono, 4);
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
    gdi::Surface surface(kWidth, kHeight);
    DrawScene(surface);
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        gdi::SaveSurfacePng(surface, std::string(out) + "/gdi-frame-scene.png");
    ExpectReferencePicture(surface);
}

} // namespace
