/*
 * Exercises CxImage's size-changing operations: Thumbnail fits a picture into a fixed cell and
 * pads it with a canvas colour, Resample changes size in three modes, and Expand adds margins. The
 * thumbnail cases are a parameter table. Each source is filled with a non-canvas value and
 * thumbnailed, then Measure counts canvas pixels inward from each edge and the counts are compared
 * with the expected margins. The remaining tests cover identity resampling, averaging, a very
 * large shrink, every mode at several depths, the escape flag, and Expand at each bit depth.
 */
#include "ImagingTestSupport.h"
#include "imaging/CxImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Fields are in RGBQUAD order (blue, green, red, reserved); IsCanvas compares only the first
// three, so the reserved byte never affects a match.
constexpr RGBQUAD kCanvas = {10, 20, 30, 0};

bool IsCanvas(CxImage& image, LONG x, LONG y)
{
    RGBQUAD c = image.GetPixelColor(x, y, false);
    return c.rgbBlue == 10 && c.rgbGreen == 20 && c.rgbRed == 30;
}

// Rows and columns of canvas at each side of a padded picture.
struct Margins {
    LONG left = 0, right = 0, top = 0, bottom = 0;
};

// Walks the centre row from the left and right edges and the centre column from y = 0 (counted as
// bottom) and y = h - 1 (top), stopping at the first non-canvas pixel. An all-canvas line yields
// the full dimension. Example: 400 x 200 into 100 x 100 puts the picture in rows 25 to 74, so the
// bottom walk counts y = 0 to 24, giving 25.
Margins Measure(CxImage& image)
{
    Margins m;
    LONG w = LONG(image.GetWidth()), h = LONG(image.GetHeight());
    LONG midX = w / 2, midY = h / 2;
    while (m.left < w && IsCanvas(image, m.left, midY))
        m.left++;
    while (m.right < w && IsCanvas(image, w - 1 - m.right, midY))
        m.right++;
    while (m.bottom < h && IsCanvas(image, midX, m.bottom))
        m.bottom++;
    while (m.top < h && IsCanvas(image, midX, h - 1 - m.top))
        m.top++;
    return m;
}

// cellX and cellY are the requested thumbnail size; expected holds the padding Measure should
// find.
struct ThumbCase {
    DWORD width, height;  // source
    LONG cellX, cellY;
    Margins expected;
};

class ThumbnailGeometry : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(ThumbnailGeometry, ScalesIntoTheCellAndPads)
{
    const ThumbCase& c = GetParam();
    CxImage image(c.width, c.height, 24, 0);
    image.Clear(200);  // no pixel looks like the canvas
    // The result must be exactly the cell size whatever the source's aspect ratio, because Measure
    // depends on those dimensions.
    ASSERT_TRUE(image.Thumbnail(c.cellX, c.cellY, kCanvas));
    ASSERT_EQ(image.GetWidth(), DWORD(c.cellX));
    ASSERT_EQ(image.GetHeight(), DWORD(c.cellY));
    Margins m = Measure(image);
    EXPECT_EQ(m.left, c.expected.left);
    EXPECT_EQ(m.right, c.expected.right);
    EXPECT_EQ(m.top, c.expected.top);
    EXPECT_EQ(m.bottom, c.expected.bottom);
}

// Spare space is split with the smaller half on the left and at the top. For 6000 x 4000 into 128
// the height is 85, leaving 43 rows split 21 and 22. For 1000 x 1 the height stays at 1 pixel,
// leaving 99 rows split 49 and 50.
INSTANTIATE_TEST_SUITE_P(Table, ThumbnailGeometry,
                         ::testing::Values(
                             // 400 x 200 into 100 x 100: scale 0.25 gives 100 x 50, 25 rows above and below
                             ThumbCase{400, 200, 100, 100, {0, 0, 25, 25}},
                             // smaller than the cell: centred, never enlarged
                             ThumbCase{50, 30, 100, 100, {25, 25, 35, 35}},
                             // an odd spare goes to the right and to the bottom margin
                             ThumbCase{3, 1, 6, 4, {1, 2, 1, 2}},
                             ThumbCase{200, 400, 100, 100, {25, 25, 0, 0}},
                             ThumbCase{6000, 4000, 128, 128, {0, 0, 21, 22}},
                             // a thread-thin picture keeps one pixel across
                             ThumbCase{1000, 1, 100, 100, {0, 0, 49, 50}}),
                         [](const ::testing::TestParamInfo<ThumbCase>& info) {
                             // Builds each test name from digits, "x" and underscores only, such
                             // as "400x200_into_100x100", so every name is a valid, distinct
                             // identifier.
                             const ThumbCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_into_" +
                                    std::to_string(c.cellX) + "x" + std::to_string(c.cellY);
                         });

TEST(Resample, SameSizeChangesNothing)
{
    CxImage image = imagingtest::MakeRamp(7, 5);
    void* dib = image.GetDIB();
    EXPECT_TRUE(image.Resample(7, 5));
    // An unchanged DIB pointer shows that resampling to the same size leaves the buffer where it
    // was.
    EXPECT_EQ(image.GetDIB(), dib);
    CxImage copy;
    EXPECT_TRUE(image.Resample(7, 5, 0, &copy));
    EXPECT_EQ(copy.GetPixelColor(6, 4).rgbRed, 42);
    // A zero dimension is refused, and an image with no pixels fails both Resample and Thumbnail.
    EXPECT_FALSE(image.Resample(0, 5));
    CxImage empty;
    EXPECT_FALSE(empty.Resample(3, 3));
    EXPECT_FALSE(empty.Thumbnail(3, 3, kCanvas));
}

TEST(Resample, AreaAverageEqualsTheBoxMean)
{
    // A 3x integer shrink averages exact 3 x 3 blocks.
    CxImage image(12, 9, 24, 0);
    // A fixed seed makes the random picture the same on every run.
    std::srand(7);
    for (LONG y = 0; y < 9; y++) {
        for (LONG x = 0; x < 12; x++)
            image.SetPixelColor(x, y, RGBQUAD{BYTE(std::rand()), BYTE(std::rand()), BYTE(std::rand()), 0});
    }
    CxImage small;
    ASSERT_TRUE(image.Resample(4, 3, 0, &small));
    for (LONG y = 0; y < 3; y++) {
        for (LONG x = 0; x < 4; x++) {
            int sum = 0;
            for (LONG j = 0; j < 3; j++) {
                for (LONG i = 0; i < 3; i++)
                    sum += image.GetPixelColor(3 * x + i, 3 * y + j).rgbGreen;
            }
            // sum / 9 truncates while the resampler may round, so a difference of 1 is allowed;
            // for example a sum of 100 gives 11 here.
            EXPECT_NEAR(small.GetPixelColor(x, y).rgbGreen, sum / 9, 1) << x << "," << y;
        }
    }
}

TEST(Resample, LargeShrinkKeepsFlatPicturesFlat)
{
    // 3000 x 2000 into 8 x 8: over 90,000 source pixels per result, far beyond what
    // 32-bit accumulators hold.
    CxImage image(3000, 2000, 24, 0);
    image.Clear(255);
    // With every source byte at 255, any overflow or rounding loss in the averaging shows as a
    // value below 255 in one of the 64 result pixels.
    ASSERT_TRUE(image.Resample(8, 8));
    for (LONG y = 0; y < 8; y++) {
        for (LONG x = 0; x < 8; x++)
            ASSERT_EQ(image.GetPixelColor(x, y).rgbRed, 255) << x << "," << y;
    }
}

TEST(Resample, EveryModeKeepsGeometryAndFlatColour)
{
    // Paletted sources use index 3, which maps to red 40. Each mode must therefore keep the bit
    // depth and the colour, exactly except for mode 2 on 24-bit, and must carry the alpha value
    // 123 through a shrink, an enlargement and a mixed change.
    for (int mode : {0, 1, 2}) {
        for (DWORD bpp : {4u, 8u, 24u}) {
            CxImage image(9, 6, bpp, 0);
            if (bpp < 24) {
                image.SetPaletteColor(3, 40, 50, 60);
                image.Clear(3);
            } else {
                image.Clear(77);
            }
            image.AlphaCreate();
            image.AlphaSet(123);
            for (auto [w, h] : {std::pair<LONG, LONG>{4, 3}, {20, 13}, {9, 2}}) {
                CxImage out;
                ASSERT_TRUE(image.Resample(w, h, mode, &out)) << mode;
                ASSERT_EQ(out.GetWidth(), DWORD(w));
                ASSERT_EQ(out.GetHeight(), DWORD(h));
                EXPECT_EQ(out.GetBpp(), bpp);
                RGBQUAD c = out.GetPixelColor(w - 1, h - 1);
                EXPECT_NEAR(c.rgbRed, bpp < 24 ? 40 : 77, mode == 2 && bpp == 24 ? 1 : 0)
                    << "mode " << mode << " bpp " << bpp;
                EXPECT_EQ(c.rgbReserved, 123);
            }
        }
    }
}

TEST(Resample, EscapeStopsEarlyButStillSucceeds)
{
    CxImage image(100, 100, 24, 0);
    image.Clear(1);
    // With the escape flag set before the call, Resample must still report success and give the
    // requested size.
    image.SetEscape(1);
    EXPECT_TRUE(image.Resample(10, 10));
    EXPECT_EQ(image.GetWidth(), 10u);
}

TEST(Expand, MarginsAndPlanes)
{
    for (DWORD bpp : {1u, 4u, 8u, 24u}) {
        CxImage image(3, 2, bpp, 0);
        if (bpp < 24) {
            image.SetPaletteColor(1, 255, 255, 255);
            image.SetPaletteColor(0, 30, 20, 10);
            image.Clear(bpp == 1 ? 1 : 1);
        } else {
            image.Clear(255);
        }
        image.AlphaCreate();
        image.AlphaSet(200);
        CxImage out;
        RGBQUAD canvas{10, 20, 30, 7};
        // Produces 1 + 3 + 3 = 7 columns and 2 + 2 + 4 = 8 rows. The checks place the old pixels
        // at x 1 to 3 and y 4 to 5, so with y counted from the bottom the fourth margin lies below
        // and the second above. New pixels take the canvas alpha of 7, while old ones keep 200.
        ASSERT_TRUE(image.Expand(1, 2, 3, 4, canvas, &out));
        EXPECT_EQ(out.GetWidth(), 7u);
        EXPECT_EQ(out.GetHeight(), 8u);
        EXPECT_TRUE(IsCanvas(out, 0, 0));
        EXPECT_EQ(out.GetPixelColor(1, 4).rgbRed, 255) << bpp;  // old bottom-left pixel
        EXPECT_EQ(out.GetPixelColor(3, 5).rgbRed, 255) << bpp;
        EXPECT_TRUE(IsCanvas(out, 4, 5)) << bpp;
        EXPECT_TRUE(IsCanvas(out, 1, 6)) << bpp;
        EXPECT_EQ(out.AlphaGet(1, 4), 200);
        EXPECT_EQ(out.AlphaGet(0, 0), 7);
        EXPECT_TRUE(image.IsValid());  // the source stays when a destination is given
    }
    CxImage image(3, 2, 24, 0);
    // A negative margin is refused, and so is the two-argument form asking for 2 x 2, which is
    // narrower than the 3-pixel source.
    EXPECT_FALSE(image.Expand(-1, 0, 0, 0, kCanvas));
    EXPECT_FALSE(image.Expand(2, 2, kCanvas));
}

} // namespace
