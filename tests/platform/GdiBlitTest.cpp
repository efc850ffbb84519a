// Blits, raster operations, monochrome conversions and DIBs.
#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A memory DC holding a fresh 32-bit bitmap filled with one colour.
struct MemoryBitmap {
    // The memory DC that owns the bitmap; every blit, SetPixel and At call in these tests goes
    // through it.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Keeps the bitmap the DC held on creation so the destructor can select it back, leaving the
    // test bitmap unselected before it is deleted.
    HGDIOBJ old = nullptr;

    // With mono set the bitmap has 1 bit per pixel, otherwise 32; the FillRect below gives it a
    // known starting colour because no initial bits are passed.
    MemoryBitmap(int w, int h, COLORREF fill, bool mono = false)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        const RECT r{0, 0, w, h};
        FillRect(dc, &r, brush);
        // The brush is never selected into the DC, so it can be deleted as soon as FillRect has
        // used it.
        DeleteObject(brush);
    }
    // Tears down in reverse order: restore the original bitmap, delete ours, then delete the DC.
    ~MemoryBitmap()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// Each operation combines a uniform source and destination over a 2x2 block. For example, SRCAND
// gives F0&3C=30 and 0F&3C=0C, SRCPAINT gives F0|0C=FC, and SRCINVERT gives FF^0F=F0 and 00^AA=AA.
TEST(GdiBlit, TernaryRasterOperations)
{
    struct Case {
        DWORD rop;
        COLORREF src, dst, expected;
    };
    const Case cases[] = {
        {SRCCOPY, RGB(10, 20, 30), RGB(200, 200, 200), RGB(10, 20, 30)},
        {SRCAND, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0x3C, 0x00), RGB(0x30, 0x0C, 0x00)},
        {SRCPAINT, RGB(0xF0, 0x0F, 0x00), RGB(0x0C, 0x30, 0x01), RGB(0xFC, 0x3F, 0x01)},
        {SRCINVERT, RGB(0xFF, 0x0F, 0x00), RGB(0x0F, 0x0F, 0xAA), RGB(0xF0, 0x00, 0xAA)},
        {NOTSRCCOPY, RGB(0xFF, 0x00, 0x0F), RGB(1, 2, 3), RGB(0x00, 0xFF, 0xF0)},
        {DSTINVERT, RGB(0, 0, 0), RGB(0xFF, 0x00, 0x0F), RGB(0x00, 0xFF, 0xF0)},
        {BLACKNESS, RGB(9, 9, 9), RGB(9, 9, 9), RGB(0, 0, 0)},
        {WHITENESS, RGB(9, 9, 9), RGB(9, 9, 9), RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        MemoryBitmap src(4, 4, c.src);
        MemoryBitmap dst(4, 4, c.dst);
        // The target block spans (1,1) to (3,3) exclusive, so (3,3) and (0,0) lie just outside it
        // and must keep the destination colour.
        ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.At(1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.At(2, 2), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.At(3, 3), c.dst) << std::hex << c.rop;
        EXPECT_EQ(dst.At(0, 0), c.dst) << std::hex << c.rop;
    }
}

TEST(GdiBlit, MonochromeConversions)
{
    // Colour -> mono: the source background colour becomes white (1), everything else black (0).
    MemoryBitmap colour(4, 1, RGB(255, 0, 255));
    SetPixel(colour.dc, 1, 0, RGB(10, 10, 10));
    SetPixel(colour.dc, 2, 0, RGB(255, 255, 255));
    // The source DC's background colour decides which source pixels become 1 bits; it matches the
    // fill, so pixels 0 and 3 come out white.
    SetBkColor(colour.dc, RGB(255, 0, 255));
    // The mask starts black, so any white pixel after the blit comes from the conversion.
    MemoryBitmap mask(4, 1, RGB(0, 0, 0), true);
    BitBlt(mask.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mask.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(mask.At(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(mask.At(2, 0), RGB(0, 0, 0));  // white is not the background colour
    EXPECT_EQ(mask.At(3, 0), RGB(255, 255, 255));

    // Mono -> colour: 0 bits take the destination's text colour, 1 bits its background colour.
    MemoryBitmap target(4, 1, RGB(1, 2, 3));
    SetTextColor(target.dc, RGB(200, 0, 0));
    SetBkColor(target.dc, RGB(0, 0, 200));
    // Pixel 0 is a 1 bit and takes the background blue (0,0,200); pixel 1 is a 0 bit and takes the
    // text red.
    BitBlt(target.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(target.At(1, 0), RGB(200, 0, 0));

    // Colours drawn on a mono bitmap become the nearer of black and white.
    SetPixel(mask.dc, 0, 0, RGB(200, 200, 200));
    EXPECT_EQ(mask.At(0, 0), RGB(255, 255, 255));
    SetPixel(mask.dc, 0, 0, RGB(90, 90, 90));
    EXPECT_EQ(mask.At(0, 0), RGB(0, 0, 0));
}

TEST(GdiBlit, CompatibleBitmapOfAFreshMemoryDcIsMonochrome)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A DC made from nullptr holds a 1-bit default bitmap, so a bitmap compatible with it is 1 bit
    // deep.
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
    BITMAP bm{};
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    gdi::Surface surface(8, 8);
    HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 8, 8});
    // A DC over a 32-bit surface yields 32-bit compatible bitmaps, even when the requested size is
    // zero.
    HBITMAP colour = CreateCompatibleBitmap(window, 0, 0);
    GetObject(colour, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidth, 1);  // at least 1x1
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteDC(dc);
    DeleteDC(window);
}

TEST(GdiBlit, StretchTransparentAndAlphaBlend)
{
    // The source is magenta except for red at (0,0) and blue at (1,1); magenta later serves as the
    // transparency key.
    MemoryBitmap src(2, 2, RGB(255, 0, 255));
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 1, RGB(0, 0, 255));

    MemoryBitmap stretched(8, 8, RGB(255, 255, 255));
    SetStretchBltMode(stretched.dc, COLORONCOLOR);
    // Scaling 2 to 8 maps each source pixel to a 4x4 block, so (3,3) still shows source (0,0),
    // (4,4) shows (1,1), and (4,3) shows magenta from (1,0).
    StretchBlt(stretched.dc, 0, 0, 8, 8, src.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(stretched.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(stretched.At(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(stretched.At(4, 4), RGB(0, 0, 255));
    EXPECT_EQ(stretched.At(4, 3), RGB(255, 0, 255));

    // HALFTONE shrinking averages what falls under each destination pixel.
    MemoryBitmap checker(2, 2, RGB(0, 0, 0));
    SetPixel(checker.dc, 0, 0, RGB(255, 255, 255));
    SetPixel(checker.dc, 1, 1, RGB(255, 255, 255));
    MemoryBitmap averaged(1, 1, RGB(255, 0, 0));
    SetStretchBltMode(averaged.dc, HALFTONE);
    StretchBlt(averaged.dc, 0, 0, 1, 1, checker.dc, 0, 0, 2, 2, SRCCOPY);
    // Two white and two black pixels average to (255+255+0+0)/4 = 127.5, which comes out as 127.
    EXPECT_EQ(averaged.At(0, 0), RGB(127, 127, 127));
    SetStretchBltMode(averaged.dc, COLORONCOLOR);
    StretchBlt(averaged.dc, 0, 0, 1, 1, checker.dc, 0, 0, 2, 2, SRCCOPY);
    const COLORREF nearest = averaged.At(0, 0);
    // COLORONCOLOR keeps one source pixel without averaging, so either of the two checker colours
    // is accepted.
    EXPECT_TRUE(nearest == RGB(0, 0, 0) || nearest == RGB(255, 255, 255));

    MemoryBitmap mirrored(2, 2, RGB(255, 255, 255));
    // With a negative width starting at x=2, destination columns 1 and 0 take source columns 0 and
    // 1, so red lands at (1,0) and blue at (0,1).
    StretchBlt(mirrored.dc, 2, 0, -2, 2, src.dc, 0, 0, 2, 2, SRCCOPY);  // flipped left to right
    EXPECT_EQ(mirrored.At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(mirrored.At(0, 1), RGB(0, 0, 255));

    MemoryBitmap keyed(2, 2, RGB(0, 255, 0));
    // Source pixels equal to the key colour are skipped, so the destination's green shows through
    // wherever the source is magenta.
    TransparentBlt(keyed.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, RGB(255, 0, 255));
    EXPECT_EQ(keyed.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(keyed.At(1, 0), RGB(0, 255, 0));  // the key colour left the destination alone

    MemoryBitmap blended(2, 2, RGB(0, 0, 0));
    // A constant alpha of 128 with AlphaFormat 0 ignores per-pixel alpha. Over black, red 255
    // becomes 255*128/255 = 128 and magenta becomes (128,0,128).
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    AlphaBlend(blended.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, half);
    EXPECT_EQ(blended.At(0, 0), RGB(128, 0, 0));
    EXPECT_EQ(blended.At(1, 0), RGB(128, 0, 128));
}

TEST(GdiBlit, DibSectionsExposeTheirBitsInDibOrder)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // On success, bits receives the pixel memory the bitmap draws into; 24-bit rows hold blue,
    // green, red bytes.
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib);
    ASSERT_TRUE(bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));  // top-left is the last row in memory
    const auto* bytes = static_cast<const uint8_t*>(bits);
    const int stride = 12;  // 9 bytes padded to 4
    // The top row is stored at offset stride*(2-1) = 12, with its bytes in blue, green, red order,
    // so RGB(1,2,3) reads 3, 2, 1.
    EXPECT_EQ(bytes[stride + 0], 3);
    EXPECT_EQ(bytes[stride + 1], 2);
    EXPECT_EQ(bytes[stride + 2], 1);
    // Writing the bits directly shows in the next drawing call.
    static_cast<uint8_t*>(bits)[2] = 0xFF;  // bottom-left pixel, red
    // Byte 2 at offset 0 is the red byte of the first stored row, which is the bottom row on
    // screen (y=1).
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));

    DIBSECTION ds{};
    // Asking for a DIBSECTION's size returns that full size, which also exposes the header and the
    // bits pointer.
    EXPECT_EQ(GetObject(dib, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    // 3 pixels * 3 bytes = 9, rounded up to the 4-byte row boundary, gives 12.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
    EXPECT_EQ(ds.dsBmih.biHeight, 2);

    SelectObject(dc, old);
    // GetDIBits: the header-only call first, then 32-bit top-down bits.
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and zero lines, the call only fills in the header; it still returns the
    // bitmap's 2 lines.
    EXPECT_EQ(GetDIBits(dc, dib, 0, 0, nullptr, &query, DIB_RGB_COLORS), 2);
    EXPECT_EQ(query.bmiHeader.biWidth, 3);
    EXPECT_EQ(query.bmiHeader.biBitCount, 24);
    query.bmiHeader.biBitCount = 32;
    // A negative height requests top-down rows, so pixels[0] is the top-left pixel and pixels[3]
    // starts the bottom row; the mask drops the fourth byte of each 32-bit value.
    query.bmiHeader.biHeight = -2;
    std::vector<uint32_t> pixels(6);
    EXPECT_EQ(GetDIBits(dc, dib, 0, 2, pixels.data(), &query, DIB_RGB_COLORS), 2);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(pixels[3] & 0xFFFFFF, 0xFF0000u);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(GdiBlit, StretchDIBitsTakesPalettedSources)
{
    // A 2x2 4-bit bottom-up DIB with a 2-entry table: bottom row index 1, top row index 0.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = 2;
    info.header.biHeight = 2;
    info.header.biPlanes = 1;
    info.header.biBitCount = 4;
    info.header.biClrUsed = 2;
    info.colors[0] = RGBQUAD{0, 0, 255, 0};   // red
    info.colors[1] = RGBQUAD{255, 0, 0, 0};   // blue
    // Each 2-pixel 4-bit row takes one byte, padded to four. The bottom row comes first: 0x11 is
    // index 1 (blue) twice, and the top row 0x00 is index 0 (red).
    const uint8_t bits[8] = {0x11, 0, 0, 0, 0x00, 0, 0, 0};
    MemoryBitmap dst(4, 4, RGB(255, 255, 255));
    // The return value counts scan lines; stretching to 4x4 puts the red top row at (0,0) and the
    // blue bottom row at (3,3).
    EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    EXPECT_EQ(dst.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(dst.At(3, 3), RGB(0, 0, 255));
    MemoryBitmap direct(2, 2, RGB(255, 255, 255));
    SetDIBitsToDevice(direct.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    EXPECT_EQ(direct.At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(direct.At(1, 1), RGB(0, 0, 255));
}

TEST(GdiBlit, PatternBrushFromAMonoBitmapUsesTextAndBackgroundColours)
{
    // Rows are padded to 16 bits; the first byte holds the leftmost eight pixels.
    const uint8_t rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    MemoryBitmap dst(8, 2, RGB(0, 0, 0));
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    const RECT r{0, 0, 8, 2};
    FillRect(dst.dc, &r, brush);
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 255));  // 1 bit: background colour
    EXPECT_EQ(dst.At(1, 0), RGB(255, 0, 0));  // 0 bit: text colour
    EXPECT_EQ(dst.At(0, 1), RGB(255, 0, 0));
    DeleteObject(brush);
    DeleteObject(pattern);
}

TEST(GdiBlit, ScrollDcMovesPixelsAndReportsTheUncoveredPart)
{
    gdi::Surface surface(10, 10);
    surface.Fill(0xFFFFFFFFu);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 10, 10});
    SetPixel(dc, 2, 5, RGB(255, 0, 0));
    const RECT all{0, 0, 10, 10};
    RECT update{};
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // A dy of -3 moves the red pixel from row 5 to row 2 and uncovers rows 7 to 9, which are
    // reported both as a rectangle and as a region.
    ASSERT_TRUE(ScrollDC(dc, 0, -3, &all, &all, rgn, &update));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(update.top, 7);
    EXPECT_EQ(update.bottom, 10);
    EXPECT_TRUE(PtInRegion(rgn, 5, 8));
    EXPECT_FALSE(PtInRegion(rgn, 5, 6));
    DeleteObject(rgn);
    DeleteDC(dc);
}

TEST(GdiBlit, PlainCopiesMatchThePixelRuleUnderClipsOffsetsAndEdges)
{
    // Source pixels carry their coordinates, so every landed pixel says where it came from.
    constexpr int sw = 40, sh = 30;
    // With x below 40 and y below 30, red stays at most 195 and green at most 203, so every source
    // pixel has a distinct colour.
    auto code = [](int x, int y) { return RGB(x * 5, y * 7, 99); };
    struct Case {
        const char* what;
        int x, y, w, h, sx, sy;
        bool clip;  // a clip with a hole in the middle
    };
    const Case cases[] = {
        {"inside", 5, 6, 20, 10, 3, 4, false},
        {"source past the right and bottom edges", 0, 0, 30, 25, 20, 15, false},
        {"source before the left and top edges", 10, 10, 20, 20, -5, -8, false},
        {"clipped with a hole", 0, 0, 40, 30, 0, 0, true},
        {"destination past its own edges", 30, 20, 40, 30, 0, 0, false},
    };
    for (const Case& c : cases) {
        MemoryBitmap src(sw, sh, RGB(0, 0, 0));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                SetPixel(src.dc, x, y, code(x, y));
        // The destination is larger than the source and filled with (1,2,3), a colour code never
        // makes because its blue is 99, so untouched pixels are distinguishable.
        MemoryBitmap dst(48, 36, RGB(1, 2, 3));
        if (c.clip) {
            HRGN outer = CreateRectRgn(2, 2, 38, 28);
            HRGN hole = CreateRectRgn(10, 8, 20, 16);
            // Subtracting the hole from the outer rectangle leaves a frame-shaped clip.
            CombineRgn(outer, outer, hole, RGN_DIFF);
            SelectClipRgn(dst.dc, outer);
            DeleteObject(outer);
            DeleteObject(hole);
        }
        ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY)) << c.what;
        // Clearing the clip lets the check loop read every destination pixel.
        SelectClipRgn(dst.dc, nullptr);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 48; ++x) {
                // fx and fy give the source pixel that maps to (x,y). For example, in the third
                // case x=10 maps to fx=-5, outside the source, so that pixel keeps (1,2,3).
                const int fx = x - c.x + c.sx, fy = y - c.y + c.sy;
                const bool inRect = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const bool inSource = fx >= 0 && fx < sw && fy >= 0 && fy < sh;
                const bool inClip = !c.clip || (x >= 2 && x < 38 && y >= 2 && y < 28 && !(x >= 10 && x < 20 && y >= 8 && y < 16));
                const COLORREF expected = inRect && inSource && inClip ? code(fx, fy) : RGB(1, 2, 3);
                ASSERT_EQ(dst.At(x, y), expected) << c.what << " at " << x << "," << y;
            }
        }
    }
    // Within one bitmap, overlapping both ways, as a scroll does.
    MemoryBitmap same(sw, sh, RGB(0, 0, 0));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            SetPixel(same.dc, x, y, code(x, y));
    // This copy overlaps down and to the right, so source pixels must be read before they are
    // overwritten; (32,21) must show code(29,19), not an already-moved value.
    ASSERT_TRUE(BitBlt(same.dc, 3, 2, 30, 20, same.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(same.At(3, 2), code(0, 0));
    EXPECT_EQ(same.At(32, 21), code(29, 19));
    // Copying back up and to the left restores the original colours at the origin.
    ASSERT_TRUE(BitBlt(same.dc, 0, 0, 30, 20, same.dc, 3, 2, SRCCOPY));
    EXPECT_EQ(same.At(0, 0), code(0, 0));
    EXPECT_EQ(same.At(29, 19), code(29, 19));
}

TEST(GdiBlit, TallDibSectionsWithinMemoryAndAClearFailurePastTheCap)
{
    struct Case {
        LONG width, height;
        bool made;
    };
    const Case cases[] = {
        {64, 93630, true},     // a whole big map, top-down
        {40000, -8, true},     // wider than the old limit, bottom-up
        {1 << 20, 1 << 20, false},
        {1 << 25, 1, false},
        {0, 10, false},
    };
    for (const Case& c : cases) {
        BITMAPINFO info = TopDownInfo32(c.width, c.height);
        // bits starts non-null so the test can see that a failed call resets it to nullptr.
        void* bits = reinterpret_cast<void*>(1);
        // Clearing the last error first means the ERROR_NOT_ENOUGH_MEMORY check sees only this
        // call's code.
        SetLastError(0);
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(bitmap != nullptr, c.made) << c.width << "x" << c.height;
        if (!bitmap) {
            EXPECT_EQ(bits, nullptr);
            // For zero width, only the null results are required; no error code is checked.
            if (c.width > 0) {
                EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
            }
            continue;
        }
        // The last row is there and drawable.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // abs covers negative heights; for example, -8 gives last row 7.
        const int last = std::abs(static_cast<int>(c.height)) - 1;
        SetPixel(dc, static_cast<int>(c.width) - 1, last, RGB(1, 2, 3));
        EXPECT_EQ(GetPixel(dc, static_cast<int>(c.width) - 1, last), RGB(1, 2, 3));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

} // namespace
