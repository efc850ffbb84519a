/*
 * Exercises CxImage's pixel-level calls directly, with no codec involved: index packing per bit
 * depth, reads outside the picture, palette lookup and limits, the alpha and selection planes,
 * edge overflow and interpolation, flips, negatives, depth conversion, bit-field unpacking and the
 * row iterator. Each test builds a tiny image in memory, sets a few pixels or palette entries, and
 * checks exact values, so the expected numbers are worked examples of the library's rules. Same is
 * the only helper, comparing two colours field by field.
 */
#include "ImagingTestSupport.h"
#include "imaging/CImageIterator.h"
#include "imaging/CxImage.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Compares all four fields including rgbReserved, so a colour read back with a stray reserved byte
// counts as different.
bool Same(RGBQUAD a, RGBQUAD b)
{
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed && a.rgbReserved == b.rgbReserved;
}

TEST(Pixels, IndexLayoutPerDepth)
{
    for (DWORD bpp : {1u, 4u, 8u}) {
        CxImage image(11, 3, bpp, 0);
        image.Clear(0);
        // top is the largest index at each depth, 2^bpp - 1: 1, 15 or 255; as the first pixel of
        // row 0 it fills the high bits of the first byte, giving 0x80, 0xF0 or 0xFF.
        BYTE top = BYTE((1u << bpp) - 1);
        image.SetPixelIndex(0, 0, top);
        image.SetPixelIndex(9, 2, 0xFF);  // masked to the depth
        EXPECT_EQ(image.GetPixelIndex(0, 0), top);
        EXPECT_EQ(image.GetPixelIndex(9, 2), top);
        EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
        // the leftmost pixel sits in the most significant bits
        EXPECT_EQ(image.GetBits(0)[0], BYTE(top << (8 - bpp)));
    }
}

TEST(Pixels, OutsideReadsFollowTheTransparentIndex)
{
    CxImage image(4, 4, 8, 0);
    image.Clear(0);
    image.GetBits(0)[0] = 17;
    EXPECT_EQ(image.GetPixelIndex(-1, 0), 17);  // the first stored byte
    // (4, 4) lies just past both edges of a 4 × 4 image; with no transparent index set it also
    // reads the first stored byte.
    EXPECT_EQ(image.GetPixelIndex(4, 4), 17);
    // Once a transparent index exists, outside reads return that index instead of the first byte.
    image.SetTransIndex(3);
    EXPECT_EQ(image.GetPixelIndex(-1, 0), 3);
    image.SetPaletteColor(3, 10, 20, 30);
    // An outside colour read gives the palette colour of the transparent index; RGBQUAD stores
    // blue first, so red 10, green 20, blue 30 reads back as {30, 20, 10, 0}.
    EXPECT_TRUE(Same(image.GetPixelColor(9, 9), RGBQUAD{30, 20, 10, 0}));
    image.SetPixelIndex(5, 5, 9);  // ignored
    CxImage rgb(2, 2, 24, 0);
    // A 24-bit image has no indices, and the test expects 0 from the index getter.
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 0);
    rgb.SetPixelColor(0, 0, RGB(1, 2, 3));
    EXPECT_TRUE(Same(rgb.GetPixelColor(-5, 0), RGBQUAD{3, 2, 1, 0}));  // the colour of pixel (0, 0)
}

TEST(Pixels, NearestIndexOnGreyRampAndTies)
{
    CxImage image(2, 2, 8, 0);
    image.SetGrayPalette();
    // On a grey palette entry i is (i, i, i), so grey 10 matches entry 10 exactly.
    EXPECT_EQ(image.GetNearestIndex(RGBQUAD{10, 10, 10, 0}), 10);
    EXPECT_EQ(image.GetNearestIndex(RGBQUAD{10, 10, 10, 0}), 10);  // from the cache
    CxImage two(2, 2, 1, 0);
    two.SetPaletteColor(0, 0, 0, 0);
    two.SetPaletteColor(1, 20, 20, 20);
    EXPECT_EQ(two.GetNearestIndex(RGBQUAD{10, 10, 10, 0}), 0);  // equidistant: the lower index
    two.SetPaletteColor(0, 200, 200, 200);  // clears the cache
    // Entry 0 is now 200 away per channel and entry 1 only 10, so index 1 wins; a cached answer of
    // 0 left over from before would fail here.
    EXPECT_EQ(two.GetNearestIndex(RGBQUAD{10, 10, 10, 0}), 1);
    two.SetClrImportant(1);
    // (20, 20, 20) exactly matches entry 1, yet with one important colour the search covers entry
    // 0 alone.
    EXPECT_EQ(two.GetNearestIndex(RGBQUAD{20, 20, 20, 0}), 0);  // only the important entries
}

TEST(Pixels, ClrImportantPerDepth)
{
    using Case = std::tuple<DWORD, DWORD, DWORD>;  // bpp, requested, stored
    // At 8 bits a request of 300 exceeds the 256 entries and is stored as 0, while at 4 and 1 bits
    // an oversized request is clamped to 16 and 2; a 24-bit image keeps 0.
    for (auto [bpp, requested, stored] : {Case{8, 300, 0}, Case{8, 0, 0}, Case{8, 100, 100}, Case{4, 100, 16},
                                          Case{1, 5, 2}, Case{24, 100, 0}}) {
        CxImage image(2, 2, bpp, 0);
        image.SetClrImportant(requested);
        EXPECT_EQ(image.GetClrImportant(), stored) << bpp << " " << requested;
    }
}

TEST(Pixels, GreyPaletteSteps)
{
    CxImage image(2, 2, 4, 0);
    image.SetGrayPalette();
    // Four bits give 16 levels spaced 255 / 15 = 17 apart, so entry 1 is 17 and entry 15 is 255;
    // IsGrayScale still says no at this depth.
    EXPECT_EQ(image.GetPaletteColor(1).rgbGreen, 17);
    EXPECT_EQ(image.GetPaletteColor(15).rgbRed, 255);
    EXPECT_FALSE(image.IsGrayScale());  // only the identity ramp counts as grey
    CxImage eight(2, 2, 8, 0);
    eight.SetGrayPalette();
    EXPECT_TRUE(eight.IsGrayScale());
}

TEST(Pixels, SwapIndexRewritesPixels)
{
    CxImage image(3, 1, 4, 0);
    image.SetPaletteColor(1, 1, 1, 1);
    image.SetPaletteColor(2, 2, 2, 2);
    image.SetPixelIndex(0, 0, 1);
    image.SetPixelIndex(1, 0, 2);
    image.SetPixelIndex(2, 0, 3);
    // SwapIndex exchanges palette entries 1 and 2 and rewrites the pixels that used them; pixel 2,
    // index 3, is untouched.
    image.SwapIndex(1, 2);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 2);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 1);
    EXPECT_EQ(image.GetPixelIndex(2, 0), 3);
    // Entry 1 now holds the colour that was set for entry 2 (red 2), while pixel 0, now index 2,
    // still shows red 1.
    EXPECT_EQ(image.GetPaletteColor(1).rgbRed, 2);
    EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, 1);  // the picture looks the same
}

TEST(Pixels, ColourHelpers)
{
    CxImage image(2, 1, 24, 0);
    BYTE row[7] = {1, 2, 3, 4, 5, 6, 7};
    // Reverses each whole 3-byte group: 1,2,3,4,5,6,7 becomes 3,2,1,6,5,4,7, the trailing byte 7
    // left alone.
    image.RGBtoBGR(row, 7);
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[3], 6);
    EXPECT_EQ(row[6], 7);
    RGBQUAD dark{0, 0, 0, 0}, light{255, 255, 255, 0};
    EXPECT_LT(CxImage::CompareColors(&dark, &light), 0);
    EXPECT_EQ(CxImage::RGBQUADtoRGB(CxImage::RGBtoRGBQUAD(RGB(1, 2, 3))), RGB(1, 2, 3));
    // A resolution of 0 is not stored as given; the test expects the default of 96.
    image.SetXDPI(0);
    EXPECT_EQ(image.GetXDPI(), 96);
    image.SetYDPI(300);
    // 300 dots per inch is 300 / 0.0254 = 11811.02 pixels per metre, stored as 11811.
    EXPECT_EQ(static_cast<BITMAPINFOHEADER*>(image.GetDIB())->biYPelsPerMeter, 11811);
}

TEST(Pixels, AlphaPlane)
{
    CxImage image(3, 2, 24, 0);
    // Without an alpha plane the getter answers 0; a new plane then starts fully opaque at 255.
    EXPECT_EQ(image.AlphaGet(0, 0), 0);
    ASSERT_TRUE(image.AlphaCreate());
    EXPECT_EQ(image.AlphaGet(2, 1), 255);
    image.AlphaSet(2, 1, 10);
    image.AlphaSet(3, 1, 10);  // outside: ignored
    // Inverting turns the 10 at (2, 1) into 255 - 10 = 245.
    image.AlphaInvert();
    EXPECT_EQ(image.AlphaGet(2, 1), 245);
    // Flip swaps the two rows, moving (2, 1) to (2, 0); Mirror then moves x 2 to x 0 in a 3-wide
    // image.
    image.AlphaFlip();
    EXPECT_EQ(image.AlphaGet(2, 0), 245);
    image.AlphaMirror();
    EXPECT_EQ(image.AlphaGet(0, 0), 245);
    // x 3 is outside width 3, so no pointer is given.
    EXPECT_EQ(image.AlphaGetPointer(3, 0), nullptr);

    CxImage mask(3, 2, 8, 0);
    mask.SetGrayPalette();
    mask.Clear(0x40);
    // The grey mask's indices become alpha values, 0x40 at every pixel.
    EXPECT_TRUE(image.AlphaSet(mask));
    EXPECT_EQ(image.AlphaGet(1, 1), 0x40);
    CxImage wrongSize(4, 2, 8, 0);
    wrongSize.SetGrayPalette();
    // A mask whose width differs from the image's is refused.
    EXPECT_FALSE(image.AlphaSet(wrongSize));
}

TEST(Pixels, SelectionPlane)
{
    CxImage image(4, 2, 24, 0);
    EXPECT_TRUE(image.SelectionIsInside(1, 1));  // no plane: everything is selected
    ASSERT_TRUE(image.SelectionCreate());
    // A freshly created plane selects nothing.
    EXPECT_FALSE(image.SelectionIsInside(1, 1));
    *image.SelectionGetPointer(0, 0) = 1;
    // In a 4 × 2 image mirroring takes (0, 0) to (3, 0), and the flip after it takes that to (3,
    // 1).
    image.SelectionMirror();
    EXPECT_TRUE(image.SelectionIsInside(3, 0));
    image.SelectionFlip();
    EXPECT_TRUE(image.SelectionIsInside(3, 1));
    // Setting a byte through the raw pointer does not widen the box: left stays at the width 4 and
    // bottom at the height 2.
    EXPECT_EQ(image.GetSelectionBox().left, 4);  // the empty box stays empty
    EXPECT_EQ(image.GetSelectionBox().bottom, 2);
}

TEST(Pixels, OverflowModes)
{
    CxImage image = imagingtest::MakeRamp(5, 3);
    LONG x = -1, y = 1;
    // Width 5: wrapping takes -1 to 5 - 1 = 4.
    image.ApplyOverflow(x, y, CxImage::OverflowWrap);
    EXPECT_EQ(x, 4);
    x = -1;
    // Mirroring gives 1 for -1 on the left edge and 4, the last column, for 5 on the right edge.
    image.ApplyOverflow(x, y, CxImage::OverflowMirror);
    EXPECT_EQ(x, 1);
    x = 5;
    image.ApplyOverflow(x, y, CxImage::OverflowMirror);
    EXPECT_EQ(x, 4);
    x = 9;
    y = -7;
    // Repeat clamps each axis to the nearest edge: x 9 to 4, y -7 to 0.
    image.ApplyOverflow(x, y, CxImage::OverflowRepeat);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 0);

    RGBQUAD green{0, 255, 0, 99};
    EXPECT_TRUE(Same(image.GetPixelColorWithOverflow(-1, 0, CxImage::OverflowColour, &green), green));
    // With no colour argument, Colour overflow gives white.
    EXPECT_TRUE(Same(image.GetPixelColorWithOverflow(-1, 0, CxImage::OverflowColour), RGBQUAD{255, 255, 255, 0}));
    EXPECT_TRUE(Same(image.GetPixelColorWithOverflow(-1, 0, CxImage::OverflowWrap), image.GetPixelColor(4, 0)));
    image.SetTransIndex(0);
    image.SetTransColor(RGBQUAD{7, 8, 9, 0});
    // Background overflow returns the transparent colour and ignores the colour passed in.
    EXPECT_TRUE(Same(image.GetPixelColorWithOverflow(-1, 0, CxImage::OverflowBackground, &green), RGBQUAD{7, 8, 9, 0}));
    image.AlphaCreate();
    // With an alpha plane, Transparent overflow keeps the passed colour's RGB, but the test
    // expects its reserved byte 99 replaced by 0.
    EXPECT_TRUE(Same(image.GetPixelColorWithOverflow(-1, 0, CxImage::OverflowTransparent, &green), RGBQUAD{0, 255, 0, 0}));
}

TEST(Pixels, BilinearInterpolation)
{
    CxImage image(2, 2, 24, 0);
    image.SetPixelColor(0, 0, RGBQUAD{0, 0, 0, 0});
    image.SetPixelColor(1, 0, RGBQUAD{200, 0, 0, 0});
    image.SetPixelColor(0, 1, RGBQUAD{0, 200, 0, 0});
    image.SetPixelColor(1, 1, RGBQUAD{200, 200, 0, 0});
    // At the centre of the four pixels, blues 0, 200, 0, 200 and greens 0, 0, 200, 200 each
    // average to 100.
    RGBQUAD mid = image.GetPixelColorInterpolated(0.5f, 0.5f, CxImage::InterpolateBilinear, CxImage::OverflowRepeat);
    EXPECT_EQ(mid.rgbBlue, 100);
    EXPECT_EQ(mid.rgbGreen, 100);
    // x 1.5 lies past the last column; Repeat clamps to it, where blue is 200 on row 0.
    RGBQUAD edge = image.GetPixelColorInterpolated(1.5f, 0.0f, CxImage::InterpolateBilinear, CxImage::OverflowRepeat);
    EXPECT_EQ(edge.rgbBlue, 200);
    // Far outside with Colour overflow, the default white shows through as red 255.
    RGBQUAD far = image.GetPixelColorInterpolated(-5.0f, 0.0f, CxImage::InterpolateBilinear, CxImage::OverflowColour);
    EXPECT_EQ(far.rgbRed, 255);
    // every kernel keeps a flat picture flat
    CxImage flat(6, 6, 24, 0);
    flat.Clear(90);
    // Loops over every enum value from InterpolateNearest to InterpolatePower, so any kernel in
    // that range is covered; a tolerance of 1 allows for rounding.
    for (int method = CxImage::InterpolateNearest; method <= CxImage::InterpolatePower; method++) {
        RGBQUAD c = flat.GetPixelColorInterpolated(2.3f, 3.6f, CxImage::InterpolationMethod(method),
                                                   CxImage::OverflowRepeat);
        EXPECT_NEAR(c.rgbGreen, 90, 1) << "method " << method;
    }
    // Averages a 2 × 2 area centred on (0.5, 0.5), which covers the same four pixels, so about
    // 100.
    RGBQUAD area = image.GetAreaColorInterpolated(0.5f, 0.5f, 2.0f, 2.0f, CxImage::InterpolateBilinear, CxImage::OverflowRepeat);
    EXPECT_NEAR(area.rgbBlue, 100, 1);
}

TEST(Pixels, FlipAndMirrorEveryDepth)
{
    // At each depth a red pixel with alpha 5 sits at (0, 0); Mirror takes it to (4, 0) in width 5
    // and Flip to (4, 2) in height 3, and the alpha value follows both moves.
    for (DWORD bpp : {1u, 4u, 8u, 24u}) {
        CxImage image(5, 3, bpp, 0);
        image.Clear(0);
        if (bpp < 24) {
            image.SetPaletteColor(1, 255, 0, 0);
            image.SetPixelIndex(0, 0, 1);
        } else {
            image.SetPixelColor(0, 0, RGB(255, 0, 0));
        }
        image.AlphaCreate();
        image.AlphaSet(0, 0, 5);
        ASSERT_TRUE(image.Mirror());
        EXPECT_EQ(image.GetPixelColor(4, 0).rgbRed, 255) << bpp;
        EXPECT_EQ(image.AlphaGet(4, 0), 5);
        ASSERT_TRUE(image.Flip());
        EXPECT_EQ(image.GetPixelColor(4, 2).rgbRed, 255) << bpp;
        EXPECT_EQ(image.GetPixelColor(4, 0).rgbRed, 0) << bpp;
        EXPECT_EQ(image.AlphaGet(4, 2), 5);
    }
    // An image with no pixels makes both calls return false.
    CxImage empty;
    EXPECT_FALSE(empty.Flip());
    EXPECT_FALSE(empty.Mirror());
}

TEST(Pixels, Negative)
{
    CxImage rgb(2, 1, 24, 0);
    rgb.SetPixelColor(0, 0, RGB(10, 20, 30));
    rgb.SetTransColor(RGBQUAD{1, 2, 3, 0});
    // Each channel becomes 255 minus itself: 10, 20, 30 turns into 245, 235, 225, read back blue
    // first; the transparent colour is inverted too, blue 1 to 254.
    rgb.Negative();
    EXPECT_TRUE(Same(rgb.GetPixelColor(0, 0), RGBQUAD{225, 235, 245, 0}));
    EXPECT_EQ(rgb.GetTransColor().rgbBlue, 254);
    CxImage grey(2, 1, 8, 0);
    grey.SetGrayPalette();
    grey.SetPixelIndex(0, 0, 5);
    // On the 8-bit grey image the test expects index 5 to read back as 250.
    grey.Negative();
    EXPECT_EQ(grey.GetPixelIndex(0, 0), 250);
    CxImage pal(2, 1, 4, 0);
    pal.SetPaletteColor(2, 0, 100, 255);
    // On a 4-bit colour image the palette entry itself is inverted: green 100 to 155, red 0 to
    // 255.
    pal.Negative();
    EXPECT_EQ(pal.GetPaletteColor(2).rgbGreen, 155);
    EXPECT_EQ(pal.GetPaletteColor(2).rgbRed, 255);
}

TEST(Pixels, BitDepthChanges)
{
    CxImage image = imagingtest::MakeRamp(6, 4);
    CxImage copy(image);
    ASSERT_TRUE(copy.DecreaseBpp(8));
    EXPECT_EQ(copy.GetBpp(), 8);
    RGBQUAD a = image.GetPixelColor(5, 3), b = copy.GetPixelColor(5, 3);
    // Reducing to 8 bits may move a colour to a nearby palette entry; 40 per channel is the
    // allowed drift.
    EXPECT_NEAR(a.rgbRed, b.rgbRed, 40);
    EXPECT_NEAR(a.rgbGreen, b.rgbGreen, 40);
    ASSERT_TRUE(copy.IncreaseBpp(24));
    EXPECT_EQ(copy.GetBpp(), 24);
    // Going back to 24 bits reproduces the reduced colour exactly; detail lost at 8 bits does not
    // return.
    EXPECT_TRUE(Same(copy.GetPixelColor(5, 3), b));

    CxImage mono(3, 1, 24, 0);
    mono.Clear(0);
    mono.SetPixelColor(0, 0, RGB(250, 250, 250));
    ASSERT_TRUE(mono.DecreaseBpp(1));
    // Near-white 250 maps to index 1 and black to 0.
    EXPECT_EQ(mono.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(mono.GetPixelIndex(1, 0), 0);
    // A target of 2 bits per pixel is refused.
    EXPECT_FALSE(mono.DecreaseBpp(2));

    CxImage grey = imagingtest::MakeRamp(3, 3);
    ASSERT_TRUE(grey.GrayScale());
    EXPECT_TRUE(grey.IsGrayScale());
    // Weights 601 + 306 + 117 sum to 1024, so the shift by 10 divides by their sum: 13222 + 4284 +
    // 0 = 17506, and 17506 >> 10 = 17.
    EXPECT_EQ(grey.GetPixelIndex(2, 2), (601 * 22 + 306 * 14 + 117 * 0) >> 10);
}

TEST(Pixels, Bitfield2RGBFromOwnBuffer)
{
    // 16-bit 5-6-5 data placed in the image's own rows, converted in place.
    CxImage image(3, 2, 24, 0);
    // bits is the 24-bit pixel buffer, 12 bytes per row for 3 pixels; the 16-bit source rows are
    // laid into it 8 bytes apart (6 bytes of pixels padded to 4 bytes), the fourth word of each
    // row unused.
    BYTE* bits = image.GetBits(0);
    const WORD pixels[2][4] = {{0xF800, 0x07E0, 0x001F, 0}, {0xFFFF, 0x0000, 0x8410, 0}};
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
            bits[y * 8 + 2 * x] = BYTE(pixels[y][x]);
            bits[y * 8 + 2 * x + 1] = BYTE(pixels[y][x] >> 8);
        }
    }
    // Source and target share one buffer and each pixel grows from 2 to 3 bytes, so the colours
    // below only come out right if no unread source word is overwritten first.
    image.Bitfield2RGB(bits, 0xF800, 0x07E0, 0x001F, 16);
    // Full 5- or 6-bit fields give 255: red 0xF800 reads as {0, 0, 0xFF}, blue first.
    EXPECT_TRUE(Same(image.GetPixelColor(0, 0), RGBQUAD{0, 0, 0xFF, 0}));
    EXPECT_TRUE(Same(image.GetPixelColor(1, 0), RGBQUAD{0, 0xFF, 0, 0}));
    EXPECT_TRUE(Same(image.GetPixelColor(2, 0), RGBQUAD{0xFF, 0, 0, 0}));
    EXPECT_TRUE(Same(image.GetPixelColor(0, 1), RGBQUAD{0xFF, 0xFF, 0xFF, 0}));
    // 0x8410 holds 16 of 31 in the red and blue fields and 32 of 63 in green; the test expects 132
    // and 130.
    EXPECT_TRUE(Same(image.GetPixelColor(2, 1), RGBQUAD{132, 130, 132, 0}));
}

TEST(Pixels, RowIterator)
{
    CxImage image(3, 3, 8, 0);
    image.Clear(0);
    CImageIterator it(&image);
    // Upset moves to the last row, y 2 of 3.
    it.Upset();
    EXPECT_EQ(it.GetY(), 2);
    BYTE row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Width 3 at 8 bits is a 4-byte row, so only 4 of the 8 bytes are copied and pixel (2, 2) gets
    // 3.
    it.SetRow(row, 100);  // clamped to the stride
    EXPECT_EQ(image.GetPixelIndex(2, 2), 3);
    EXPECT_TRUE(it.PrevRow());
    // A length of 1 writes only the first byte of row 1, leaving (1, 1) at 0.
    it.SetRow(row, 1);
    EXPECT_EQ(image.GetPixelIndex(0, 1), 1);
    EXPECT_EQ(image.GetPixelIndex(1, 1), 0);
    BYTE out[2] = {};
    it.SetY(2);
    // Reads back the first two bytes of row 2, written above as 1 and 2.
    it.GetRow(out, 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_TRUE(it.PrevRow());
    EXPECT_TRUE(it.PrevRow());
    // From row 2 two steps reach row 0; a third has no row to go to and returns false.
    EXPECT_FALSE(it.PrevRow());
}

} // namespace
