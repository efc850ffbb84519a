// Images on device contexts, in global memory blocks and from GDI bitmaps.
#include "ImagingTestSupport.h"
#include "imaging/CxImage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr uint32_t kBackground = 0xFF336699;  // as COLORREF: RGB(0x33, 0x66, 0x99)
// Every pixel a draw leaves untouched reads back as this value, so each test compares against it
// to show that a pixel was not painted.
constexpr COLORREF kBackgroundRef = RGB(0x33, 0x66, 0x99);

// RGBQUAD holds blue, green and red in that order, while RGB takes red, green and blue; Ref
// reorders them and drops the reserved byte, so a picture colour can be compared with a pixel read
// from the DC.
COLORREF Ref(RGBQUAD c) { return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue); }

// A surface filled with the background and a window DC over all of it.
struct Screen {
    gdi::Surface surface{32, 32};
    HDC dc = nullptr;
    Screen()
    {
        surface.Fill(kBackground);
        // The DC is made after the fill and covers the whole surface from the origin, so DC
        // coordinates and surface coordinates are the same.
        dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 32, 32});
    }
    // The destructor body runs before the members are destroyed, so the DC is deleted while the
    // surface it covers still exists.
    ~Screen() { DeleteDC(dc); }
    COLORREF At(int x, int y) const { return gdi::PixelColor(surface, x, y); }
};

// A 2 x 2 indexed picture: index 0 (green) bottom left, 1 (red) bottom right, 2 (white)
// top left, 0 top right.
CxImage MakeIndexed()
{
    CxImage image;
    // At 8 bits the picture gets a full palette; only entries 0 to 2 are set here, and the others
    // stay as Create left them.
    image.Create(2, 2, 8, 0);
    image.SetPaletteColor(0, 0, 255, 0);
    image.SetPaletteColor(1, 255, 0, 0);
    image.SetPaletteColor(2, 255, 255, 255);
    // Row 0 is the bottom row, so a picture drawn at (x, y) shows row 1 at DC row y and row 0 at y
    // + 1.
    image.SetPixelIndex(0, 0, 0);
    image.SetPixelIndex(1, 0, 1);
    image.SetPixelIndex(0, 1, 2);
    image.SetPixelIndex(1, 1, 0);
    return image;
}

// Picture row y lands at DC row 6 + (2 - y). So picture (3, 0) lands at (5 + 3, 6 + 2) = (8, 8),
// and (1, 1) at (6, 7). The picture covers columns 5 to 8 and rows 6 to 8, so (4, 6), (9, 6) and
// (5, 9) keep the background.
TEST(ImageDraw, OneToOnePutsTheTopRowAtTheTopAndLeavesTheRestAlone)
{
    Screen screen;
    CxImage image = imagingtest::MakeRamp(4, 3);
    ASSERT_EQ(image.Draw(screen.dc, 5, 6), 1);
    EXPECT_EQ(screen.At(5, 6), Ref(image.GetPixelColor(0, 2)));
    EXPECT_EQ(screen.At(8, 8), Ref(image.GetPixelColor(3, 0)));
    EXPECT_EQ(screen.At(6, 7), Ref(image.GetPixelColor(1, 1)));
    EXPECT_EQ(screen.At(4, 6), kBackgroundRef);
    EXPECT_EQ(screen.At(9, 6), kBackgroundRef);
    EXPECT_EQ(screen.At(5, 9), kBackgroundRef);
}

// Each refused call returns 0: an empty picture, a null DC, a zero width, a zero height in
// Stretch, and a disabled picture. The final check shows that none of them painted.
TEST(ImageDraw, RefusesWithoutPictureDcSizeOrWhenDisabled)
{
    Screen screen;
    CxImage empty;
    EXPECT_EQ(empty.Draw(screen.dc, 0, 0), 0);
    CxImage image = imagingtest::MakeRamp(2, 2);
    EXPECT_EQ(image.Draw(nullptr, 0, 0), 0);
    EXPECT_EQ(image.Draw(screen.dc, 0, 0, 0, 5), 0);
    EXPECT_EQ(image.Stretch(screen.dc, 0, 0, 5, 0), 0);
    image.Enable(false);
    EXPECT_EQ(image.Draw(screen.dc, 0, 0), 0);
    EXPECT_EQ(image.Stretch(screen.dc, 0, 0, 4, 4), 0);
    EXPECT_EQ(screen.At(0, 0), kBackgroundRef);
}

TEST(ImageDraw, StretchedDrawRepeatsEachPixelAndHonoursTheClipRectangle)
{
    Screen screen;
    CxImage image = imagingtest::MakeRamp(4, 3);
    RECT clip{0, 0, 9, 32};
    ASSERT_EQ(image.DrawRect(screen.dc, RECT{1, 2, 9, 8}, &clip), 1);
    // The 8 x 6 target for a 4 x 3 picture makes every pixel a 2 x 2 block. Block (i, j) starts at
    // (1 + 2i, 2 + 2j) and shows picture column i, row 2 - j. Only the two diagonal pixels of each
    // block are checked.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            for (int d = 0; d < 2; d++)
                EXPECT_EQ(screen.At(1 + 2 * i + d, 2 + 2 * j + d), Ref(image.GetPixelColor(i, 2 - j)))
                    << i << "," << j;
    // The clip rectangle no longer applies after the call.
    ASSERT_EQ(image.Draw(screen.dc, 20, 0, 8, 6, nullptr), 1);
    // This draw covers columns 20 to 27. Column 27 shows picture column 3 only if the earlier
    // clip, whose right edge was 9, is no longer set on the DC.
    EXPECT_EQ(screen.At(27, 5), Ref(image.GetPixelColor(3, 0)));

    Screen clipped;
    RECT narrow{0, 0, 4, 32};
    // The right edge of 4 is exclusive, so only DC columns 1 to 3 of the stretched picture are
    // painted.
    ASSERT_EQ(image.Draw(clipped.dc, 1, 2, 8, 6, &narrow), 1);
    // Column 3 falls in the second 2-pixel block, which is picture column 1. Its neighbour at
    // column 4 belongs to the same block but lies outside the clip.
    EXPECT_EQ(clipped.At(3, 2), Ref(image.GetPixelColor(1, 2)));
    EXPECT_EQ(clipped.At(4, 2), kBackgroundRef);
}

TEST(ImageDraw, TransparentIndexShowsTheBackgroundThroughDrawAndStretch)
{
    CxImage image = MakeIndexed();
    image.SetTransIndex(0);
    Screen drawn;
    // Index 0 is both top right and bottom left, so those two pixels show the background. White,
    // at index 2, and red, at index 1, still paint.
    ASSERT_EQ(image.Draw(drawn.dc, 2, 2), 1);
    EXPECT_EQ(drawn.At(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(drawn.At(3, 2), kBackgroundRef);
    EXPECT_EQ(drawn.At(2, 3), kBackgroundRef);
    EXPECT_EQ(drawn.At(3, 3), RGB(255, 0, 0));

    Screen stretched;
    // Doubled, each picture pixel covers 2 x 2 DC pixels starting at (4, 4). Transparency holds in
    // the top right block (6 to 7, 4 to 5) and the bottom left block (4 to 5, 6 to 7). (8, 8) lies
    // just past the 8 x 8 target area.
    ASSERT_EQ(image.Stretch(stretched.dc, 4, 4, 4, 4), 1);
    EXPECT_EQ(stretched.At(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(stretched.At(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(stretched.At(6, 4), kBackgroundRef);
    EXPECT_EQ(stretched.At(7, 5), kBackgroundRef);
    EXPECT_EQ(stretched.At(4, 7), kBackgroundRef);
    EXPECT_EQ(stretched.At(7, 7), RGB(255, 0, 0));
    EXPECT_EQ(stretched.At(8, 8), kBackgroundRef);
}

TEST(ImageDraw, StretchWithoutTransparencyScalesByTheDevice)
{
    Screen screen;
    CxImage image = imagingtest::MakeRamp(2, 2);
    // Without a transparent index, (0, 0) must carry the picture's top left pixel, (0, 1), and (3,
    // 3) its bottom right pixel, (1, 0). (4, 4) is just outside.
    ASSERT_EQ(image.Stretch(screen.dc, 0, 0, 4, 4), 1);
    EXPECT_EQ(screen.At(0, 0), Ref(image.GetPixelColor(0, 1)));
    EXPECT_EQ(screen.At(3, 3), Ref(image.GetPixelColor(1, 0)));
    EXPECT_EQ(screen.At(4, 4), kBackgroundRef);
}

TEST(ImageDraw, NegativeSizesDrawAndStretchAtThePicturesOwnSize)
{
    struct Case {
        const char* name;
        std::function<LONG(CxImage&, HDC)> draw;
    };
    // Both calls run through the same checks. With -1 for both sizes, the 2 x 2 picture covers
    // only (3, 3) to (4, 4).
    const Case cases[] = {
        {"draw", [](CxImage& image, HDC dc) { return image.Draw(dc, 3, 3, -1, -1); }},
        {"stretch", [](CxImage& image, HDC dc) { return image.Stretch(dc, 3, 3, -1, -1); }},
    };
    for (const Case& c : cases) {
        Screen screen;
        CxImage image = MakeIndexed();
        ASSERT_EQ(c.draw(image, screen.dc), 1) << c.name;
        EXPECT_EQ(screen.At(3, 3), RGB(255, 255, 255)) << c.name;
        EXPECT_EQ(screen.At(4, 4), RGB(255, 0, 0)) << c.name;
        EXPECT_EQ(screen.At(5, 5), kBackgroundRef) << c.name;
        EXPECT_EQ(screen.At(2, 2), kBackgroundRef) << c.name;
    }
}

TEST(ImageDraw, AlphaBlendsOverTheDc)
{
    CxImage image;
    image.Create(3, 1, 24, 0);
    for (LONG x = 0; x < 3; x++)
        image.SetPixelColor(x, 0, RGBQUAD{0, 0, 255, 0});  // red
    ASSERT_TRUE(image.AlphaCreate());
    image.AlphaSet(0, 0, 0);
    image.AlphaSet(1, 0, 128);
    image.AlphaSet(2, 0, 255);
    struct Case {
        BYTE alphaMax;
        COLORREF middle;
    };
    // a = (alpha * (1 + max)) >> 8, then each channel = (d * (255 - a) + c * a) >> 8
    const Case cases[] = {
        {255, RGB((0x33 * 127 + 255 * 128) >> 8, (0x66 * 127) >> 8, (0x99 * 127) >> 8)},
        {127, RGB((0x33 * 191 + 255 * 64) >> 8, (0x66 * 191) >> 8, (0x99 * 191) >> 8)},
    };
    for (const Case& c : cases) {
        image.SetAlphaMax(c.alphaMax);
        Screen screen;
        ASSERT_EQ(image.Draw(screen.dc, 1, 1), 1);
        // The first pixel has alpha 0 and leaves the background as it was, whatever the maximum.
        EXPECT_EQ(screen.At(1, 1), kBackgroundRef);
        EXPECT_EQ(screen.At(2, 1), c.middle) << int(c.alphaMax);
    }
    image.SetAlphaMax(255);
    Screen screen;
    ASSERT_EQ(image.Draw(screen.dc, 1, 1), 1);
    // With the maximum back at 255, the fully opaque third pixel is expected to come out as the
    // picture's own red rather than a blend.
    EXPECT_EQ(screen.At(3, 1), RGB(255, 0, 0));
}

TEST(ImageHandle, CopyToHandleRoundTripsEveryIndexedDepthAndTrueColour)
{
    // Indices (x + 2y) mod 2^bpp stay within the palette at every depth. Changing palette entry 1
    // means a copy that kept only default colours would differ.
    for (DWORD bpp : {1u, 4u, 8u, 24u}) {
        CxImage source;
        ASSERT_TRUE(source.Create(5, 3, bpp, 0));
        for (LONG y = 0; y < 3; y++)
            for (LONG x = 0; x < 5; x++) {
                if (bpp == 24)
                    source.SetPixelColor(x, y, RGBQUAD{BYTE(x * 40), BYTE(y * 70), BYTE(x + y), 0});
                else
                    source.SetPixelIndex(x, y, BYTE((x + 2 * y) % (1u << bpp)));
            }
        if (bpp < 24)
            source.SetPaletteColor(1, 10, 20, 30);
        HGLOBAL handle = source.CopyToHandle();
        ASSERT_NE(handle, nullptr) << bpp;
        // The block holds exactly the header, the palette and the rows. For example, 5 x 3 at 8
        // bits is 40 + 256 * 4 + 8 * 3 = 1088 bytes.
        EXPECT_EQ(GlobalSize(handle), source.GetSize());
        CxImage copy;
        ASSERT_TRUE(copy.CreateFromHANDLE(handle)) << bpp << copy.GetLastError();
        // The block is freed before the pixels are compared, so the comparisons depend on the copy
        // holding its own pixels.
        GlobalFree(handle);
        ASSERT_EQ(copy.GetBpp(), bpp);
        ASSERT_EQ(copy.GetWidth(), 5u);
        ASSERT_EQ(copy.GetHeight(), 3u);
        for (LONG y = 0; y < 3; y++)
            for (LONG x = 0; x < 5; x++) {
                RGBQUAD a = source.GetPixelColor(x, y, false);
                RGBQUAD b = copy.GetPixelColor(x, y, false);
                EXPECT_EQ(Ref(a), Ref(b)) << bpp << " at " << x << "," << y;
            }
    }
    CxImage empty;
    EXPECT_EQ(empty.CopyToHandle(), nullptr);
}

TEST(ImageHandle, RejectsEmptyAndTruncatedBlocks)
{
    CxImage image;
    EXPECT_FALSE(image.CreateFromHANDLE(nullptr));

    // A header announcing 100 x 100 at 24 bits over a block with room for a few pixels.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = 100;
    header.biHeight = 100;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // The header claims rows of 300 bytes, 30000 bytes in all, but the block holds only 12 bytes
    // past the header. GHND makes a zeroed, moveable block, which has to be locked before writing.
    HGLOBAL handle = GlobalAlloc(GHND, sizeof(header) + 12);
    ASSERT_NE(handle, nullptr);
    std::memcpy(GlobalLock(handle), &header, sizeof(header));
    GlobalUnlock(handle);
    EXPECT_FALSE(image.CreateFromHANDLE(handle));
    EXPECT_STREQ(image.GetLastError(), "CreateFromHANDLE: invalid or truncated bitmap");
    EXPECT_FALSE(image.IsValid());
    GlobalFree(handle);
}

TEST(ImageBitmap, CreateFromHBITMAPReadsADibSection)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    // bottom-up rows of 12 bytes (9 + padding), BGR
    auto* p = static_cast<BYTE*>(bits);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
            // Row y of the DIB section is stored bottom-up, which matches the image's own row
            // numbering. So picture pixel (x, y) should read red 200 + x + y, green 100 + y and
            // blue 10x.
            BYTE* px = p + y * 12 + x * 3;
            px[0] = BYTE(10 * x);
            px[1] = BYTE(100 + y);
            px[2] = BYTE(200 + x + y);
        }
    CxImage image;
    ASSERT_TRUE(image.CreateFromHBITMAP(bitmap)) << image.GetLastError();
    // The bitmap is deleted before its pixels are read back, so the image must hold its own copy.
    DeleteObject(bitmap);
    ASSERT_EQ(image.GetWidth(), 3u);
    ASSERT_EQ(image.GetHeight(), 2u);
    EXPECT_EQ(image.GetBpp(), 24u);
    for (LONG y = 0; y < 2; y++)
        for (LONG x = 0; x < 3; x++) {
            RGBQUAD c = image.GetPixelColor(x, y, false);
            EXPECT_EQ(Ref(c), RGB(200 + x + y, 100 + y, 10 * x)) << x << "," << y;
        }
    EXPECT_FALSE(image.CreateFromHBITMAP(nullptr));
}

} // namespace
