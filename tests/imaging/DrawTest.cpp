#include "ImagingTestSupport.h"
#include "imaging/CxImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 24-bit bottom-up buffer for a paint box, filled with one colour.
struct Canvas {
    LONG left, top, width, height;
    std::vector<BYTE> bits;
    LONG stride;
    Canvas(LONG l, LONG t, LONG w, LONG h, BYTE fill) : left(l), top(t), width(w), height(h)
    {
        stride = (w * 3 + 3) / 4 * 4;
        bits.assign(size_t(stride) * size_t(h), fill);
    }
    CxImage::DrawTarget Target() { return {bits.data(), stride, left, top, width, height}; }
    // device coordinates, y downwards
    const BYTE* At(LONG x, LONG y) const
    {
        return &bits[size_t(top + height - 1 - y) * size_t(stride) + size_t(x - left) * 3];
    }
};

TEST(Draw, OneToOneCopiesTheTopRowToTheTop)
{
    CxImage image = imagingtest::MakeRamp(4, 3);
    Canvas canvas(10, 20, 4, 3, 0);
    ASSERT_TRUE(image.DrawToBuffer(canvas.Target(), 10, 20));
    // device row 20 is the picture's top row (y = 2 from the bottom)
    EXPECT_EQ(canvas.At(13, 20)[2], image.GetPixelColor(3, 2).rgbRed);
    EXPECT_EQ(canvas.At(13, 20)[1], image.GetPixelColor(3, 2).rgbGreen);
    EXPECT_EQ(canvas.At(10, 22)[1], image.GetPixelColor(0, 0).rgbGreen);
    image.Enable(false);
    EXPECT_FALSE(image.DrawToBuffer(canvas.Target(), 10, 20));
    image.Enable(true);
    EXPECT_FALSE(image.DrawToBuffer(canvas.Target(), 10, 20, 0, 5));
}

TEST(Draw, HalfSizeTakesEverySecondPixelOrTheAreaMean)
{
    CxImage image(4, 4, 24, 0);
    for (LONG y = 0; y < 4; y++) {
        for (LONG x = 0; x < 4; x++)
            image.SetPixelColor(x, y, RGBQUAD{BYTE(x % 2 ? 200 : 0), 0, 0, 0});
    }
    Canvas sharp(0, 0, 2, 2, 9);
    ASSERT_TRUE(image.DrawToBuffer(sharp.Target(), 0, 0, 2, 2, false));
    EXPECT_EQ(sharp.At(0, 0)[0], 0);
    EXPECT_EQ(sharp.At(1, 1)[0], 0);
    Canvas smooth(0, 0, 2, 2, 9);
    ASSERT_TRUE(image.DrawToBuffer(smooth.Target(), 0, 0, 2, 2, true));
    // the area of a result pixel is centred half a source pixel left of its left
    // edge: the second column averages source columns 1 and 2
    EXPECT_NEAR(smooth.At(1, 0)[0], 100, 2);
    EXPECT_NEAR(smooth.At(1, 1)[0], 100, 2);
    EXPECT_EQ(smooth.At(0, 0)[0], 0);  // source columns -1 (repeated 0) and 0
}

TEST(Draw, TransparentIndexAndAlphaBlend)
{
    CxImage image(2, 1, 8, 0);
    image.SetPaletteColor(1, 255, 255, 255);
    image.SetPaletteColor(2, 0, 0, 0);
    image.SetPixelIndex(0, 0, 1);
    image.SetPixelIndex(1, 0, 2);
    image.SetTransIndex(2);
    Canvas canvas(0, 0, 2, 1, 50);
    ASSERT_TRUE(image.DrawToBuffer(canvas.Target(), 0, 0));
    EXPECT_EQ(canvas.At(0, 0)[0], 255);
    EXPECT_EQ(canvas.At(1, 0)[0], 50);  // the transparent index leaves the background

    CxImage rgb(3, 1, 24, 0);
    rgb.Clear(200);
    rgb.AlphaCreate();
    rgb.AlphaSet(0, 0, 0);
    rgb.AlphaSet(1, 0, 128);
    Canvas blend(0, 0, 3, 1, 100);
    ASSERT_TRUE(rgb.DrawToBuffer(blend.Target(), 0, 0));
    EXPECT_EQ(blend.At(0, 0)[1], 100);
    // a = (128 * 256) >> 8 = 128; (100 * 127 + 200 * 128) >> 8
    EXPECT_EQ(blend.At(1, 0)[1], (100 * 127 + 200 * 128) >> 8);
    EXPECT_EQ(blend.At(2, 0)[1], 200);
    rgb.SetAlphaMax(127);
    Canvas faded(0, 0, 3, 1, 100);
    ASSERT_TRUE(rgb.DrawToBuffer(faded.Target(), 0, 0));
    EXPECT_EQ(faded.At(2, 0)[1], (100 * (255 - 127) + 200 * 127) >> 8);
}

} // namespace
