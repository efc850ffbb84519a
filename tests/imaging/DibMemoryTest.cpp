/*
 * Tests CxImage's reading of in-memory DIB blocks (a header, then optional masks and palette, then
 * pixel rows) and CopyToMemory's writing of them. Hand-built blocks come from Header and Append.
 * The tests check round trips, 16 and 32 bits becoming 24, RLE8 and RLE4, top-down rows and the
 * core header, rejection of inconsistent headers, clipping of overrunning runs, random mutations,
 * and agreement with an outside converter on fixture files.
 */
#include "ImagingTestSupport.h"
#include "imaging/CxImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every rejected block must report this message; only HugeRle fails with the memory-limit message
// instead.
constexpr const char* kBadDib = "CreateFromHANDLE: invalid or truncated bitmap";

// Builds only the 40-byte header, with colours going to biClrUsed, where 0 leaves the palette size
// to the depth. Callers append masks, palette entries and padded rows after it.
std::vector<BYTE> Header(LONG width, LONG height, WORD bits, DWORD compression, DWORD colours = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biClrUsed = colours;
    h.biXPelsPerMeter = 3780;
    h.biYPelsPerMeter = 11811;
    std::vector<BYTE> block(sizeof h);
    std::memcpy(block.data(), &h, sizeof h);
    return block;
}

void Append(std::vector<BYTE>& block, std::initializer_list<BYTE> bytes)
{
    block.insert(block.end(), bytes.begin(), bytes.end());
}

void AppendDword(std::vector<BYTE>& block, DWORD v)
{
    Append(block, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)});
}

RGBQUAD Colour(CxImage& image, LONG x, LONG y)
{
    // y counts from the bottom row, as TopDownRowsAndCoreHeader shows.
    return image.GetPixelColor(x, y, false);
}

TEST(DibMemory, RoundTripEveryStoredDepth)
{
    for (DWORD bpp : {1u, 4u, 8u, 24u}) {
        CxImage image(13, 5, bpp, 0);
        image.Clear(0);
        if (bpp < 24) {
            // Paletted depths get a distinct colour per index and index x at (x, x % 5), so the
            // compared bytes are not all zero.
            for (DWORD i = 0; i < image.GetNumColors(); i++)
                image.SetPaletteColor(BYTE(i), BYTE(i * 3), BYTE(255 - i), BYTE(i * 7));
            for (LONG x = 0; x < 13; x++)
                image.SetPixelIndex(x, x % 5, BYTE(x));
        } else {
            // Assignment replaces the cleared image with the 24-bit ramp.
            image = imagingtest::MakeRamp(13, 5);
        }
        image.SetXDPI(300);
        std::vector<BYTE> block = image.CopyToMemory();
        ASSERT_EQ(block.size(), image.GetSize());
        CxImage back;
        ASSERT_TRUE(back.CreateFromDibMemory(block.data(), block.size())) << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), image.GetBpp());
        EXPECT_EQ(back.GetXDPI(), 300);
        // The decoded block must match byte for byte, header and X resolution included.
        EXPECT_EQ(0, std::memcmp(back.GetDIB(), block.data(), block.size())) << bpp;
    }
    CxImage empty;
    // An image with no pixels copies to an empty block.
    EXPECT_TRUE(empty.CopyToMemory().empty());
}

TEST(DibMemory, SixteenAndThirtyTwoBitsBecomeTwentyFour)
{
    struct Case {
        WORD bits;
        DWORD compression;
        std::vector<DWORD> masks;
        std::vector<BYTE> pixel;  // one pixel, little-endian
        RGBQUAD expected;
    };
    // Expected values are in RGBQUAD order: blue, green, red. 0x7C00 fills the 5-5-5 red field and
    // 0x07E0 the 5-6-5 green field. Plain 32 bits read the bytes as blue, green, red and drop the
    // fourth, while masks placing red in the low byte swap red and blue.
    const Case cases[] = {
        {16, BI_RGB, {}, {0x00, 0x7C}, {0, 0, 0xFF, 0}},                            // 5-5-5 red
        {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07}, {0, 0xFF, 0, 0}}, // 5-6-5 green
        {32, BI_RGB, {}, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0}},
        {32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, {0x11, 0x22, 0x33, 0}, {0x33, 0x22, 0x11, 0}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> block = Header(3, 2, c.bits, c.compression);
        for (DWORD m : c.masks)
            AppendDword(block, m);
        // Rows of 3 pixels pad to 4 bytes: 6 bytes of 16-bit pixels round up to 8, and 12 bytes of
        // 32-bit pixels stay 12. The loop below repeats the pixel 4 or 3 times, so the padding is
        // filled too.
        size_t stride = c.bits == 16 ? 8 : 12;
        for (int row = 0; row < 2; row++) {
            for (size_t i = 0; i < stride / c.pixel.size(); i++)
                block.insert(block.end(), c.pixel.begin(), c.pixel.end());
        }
        CxImage image;
        ASSERT_TRUE(image.CreateFromDibMemory(block.data(), block.size())) << c.bits << " " << c.compression;
        EXPECT_EQ(image.GetBpp(), 24);
        RGBQUAD got = Colour(image, 2, 1);
        EXPECT_EQ(got.rgbBlue, c.expected.rgbBlue);
        EXPECT_EQ(got.rgbGreen, c.expected.rgbGreen);
        EXPECT_EQ(got.rgbRed, c.expected.rgbRed);
    }
}

TEST(DibMemory, RunLengthEncodedData)
{
    // RLE8 on a 6 x 3 picture: a run, an absolute run, end of line, a delta, end.
    std::vector<BYTE> block = Header(6, 3, 8, BI_RLE8, 4);
    for (BYTE i = 0; i < 4; i++)
        Append(block, {BYTE(i * 10), BYTE(i * 20), BYTE(i * 30), 0});
    // The bytes decode as: a run of 3 of index 1; an absolute run 2, 3, 2 plus a pad byte to keep
    // the length even; end of line; a delta of right 4 and up 1, moving from (0, 1) to (4, 2); a
    // run of 1 of index 3; end of bitmap.
    Append(block, {3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 4, 1, 1, 3, 0, 1});
    CxImage rle8;
    ASSERT_TRUE(rle8.CreateFromDibMemory(block.data(), block.size())) << rle8.GetLastError();
    const BYTE row0[6] = {1, 1, 1, 2, 3, 2};
    for (LONG x = 0; x < 6; x++)
        EXPECT_EQ(rle8.GetPixelIndex(x, 0), row0[x]) << x;
    EXPECT_EQ(rle8.GetPixelIndex(3, 1), 0);  // skipped by the delta
    EXPECT_EQ(rle8.GetPixelIndex(4, 2), 3);  // after the delta (4, 1) from (0, 1)
    EXPECT_EQ(rle8.GetPixelIndex(5, 2), 0);

    // RLE4: a run alternating two nibbles and an absolute run of three pixels.
    std::vector<BYTE> block4 = Header(5, 1, 4, BI_RLE4, 16);
    for (BYTE i = 0; i < 16; i++)
        Append(block4, {i, i, i, 0});
    // A run of 2 takes nibbles 1 then 2; an absolute run of 3 nibbles, 4, 5, 6, fills two bytes,
    // an even count, so there is no pad; then end of bitmap.
    Append(block4, {2, 0x12, 0, 3, 0x45, 0x60, 0, 1});
    CxImage rle4;
    ASSERT_TRUE(rle4.CreateFromDibMemory(block4.data(), block4.size()));
    const BYTE row4[5] = {1, 2, 4, 5, 6};
    for (LONG x = 0; x < 5; x++)
        EXPECT_EQ(rle4.GetPixelIndex(x, 0), row4[x]) << x;
}

TEST(DibMemory, TopDownRowsAndCoreHeader)
{
    std::vector<BYTE> block = Header(1, -2, 24, BI_RGB);
    // A 24-bit row of width 1 is 3 bytes plus one pad byte; the negative height makes this first
    // row the top, at y = 1.
    Append(block, {1, 2, 3, 0, 4, 5, 6, 0});  // first row in memory is the top
    CxImage topDown;
    ASSERT_TRUE(topDown.CreateFromDibMemory(block.data(), block.size()));
    EXPECT_EQ(topDown.GetHeight(), 2u);
    EXPECT_EQ(Colour(topDown, 0, 1).rgbBlue, 1);
    EXPECT_EQ(Colour(topDown, 0, 0).rgbBlue, 4);

    // Core header: size 12, width 2, height 1, one plane, 1 bit per pixel; its palette entries are
    // 3 bytes each, in blue, green, red order.
    BITMAPCOREHEADER core{12, 2, 1, 1, 1};
    std::vector<BYTE> coreBlock(sizeof core);
    std::memcpy(coreBlock.data(), &core, sizeof core);
    Append(coreBlock, {0, 0, 0, 10, 20, 30});      // two 3-byte entries
    // 0x40 is 0100 0000: the high bit gives pixel 0 index 0, and the next bit gives pixel 1 index
    // 1 (red 30); the row pads to 4 bytes.
    Append(coreBlock, {0x40, 0, 0, 0});             // pixels 0, 1
    CxImage fromCore;
    ASSERT_TRUE(fromCore.CreateFromDibMemory(coreBlock.data(), coreBlock.size()));
    EXPECT_EQ(Colour(fromCore, 1, 0).rgbRed, 30);
    EXPECT_EQ(Colour(fromCore, 0, 0).rgbRed, 0);
}

struct BadCase {
    const char* name;
    std::vector<BYTE> block;
};

std::vector<BadCase> BadBlocks()
{
    std::vector<BadCase> cases;
    // Pads a block with zero bytes, so each case is a header plus extra bytes that are too few for
    // it or inconsistent with it.
    auto with = [](std::vector<BYTE> b, size_t extra) {
        b.resize(b.size() + extra, 0);
        return b;
    };
    cases.push_back({"TooShortForAnyHeader", {40, 0}});
    cases.push_back({"HeaderSizeTwenty", with(Header(2, 2, 8, BI_RGB), 0)});
    // Byte 0 is the low byte of biSize: 20 matches neither the 40-byte header nor the 12-byte core
    // one, and 200 claims more than the whole block.
    cases.back().block[0] = 20;
    cases.push_back({"HeaderLongerThanBlock", with(Header(2, 2, 8, BI_RGB), 0)});
    cases.back().block[0] = 200;
    // 4 x 4 at 24 bits needs 4 rows of 12 bytes, 48 in all; one byte is missing.
    cases.push_back({"PixelsTruncated", with(Header(4, 4, 24, BI_RGB), 47)});
    // With biClrUsed 0, an 8-bit palette has 256 four-byte entries (1024 bytes), far more than the
    // 100 given.
    cases.push_back({"PaletteTruncated", with(Header(2, 2, 8, BI_RGB), 100)});
    cases.push_back({"TooManyColours", with(Header(2, 2, 8, BI_RGB, 300), 2000)});
    cases.push_back({"MoreColoursThanTheDepthHolds", with(Header(2, 2, 1, BI_RGB, 3), 100)});
    cases.push_back({"OddBitCount", with(Header(2, 2, 7, BI_RGB), 100)});
    cases.push_back({"ZeroWidth", with(Header(0, 2, 24, BI_RGB), 100)});
    cases.push_back({"NegativeWidth", with(Header(-2, 2, 24, BI_RGB), 100)});
    cases.push_back({"ZeroHeight", with(Header(2, 0, 24, BI_RGB), 100)});
    cases.push_back({"SmallestHeight", with(Header(2, INT32_MIN, 24, BI_RGB), 100)});
    cases.push_back({"HugeDimensions", with(Header(65536, 65537, 24, BI_RGB), 100)});
    // The 1024-byte palette fits in 1100 bytes, so this case gets past the palette and fails on
    // the image size instead.
    cases.push_back({"HugeRle", with(Header(65536, 65537, 8, BI_RLE8, 0), 1100)});
    cases.push_back({"BitfieldsOnEightBits", with(Header(2, 2, 8, BI_BITFIELDS), 2000)});
    cases.push_back({"BitfieldsWithoutMasks", with(Header(2, 2, 16, BI_BITFIELDS), 4)});
    cases.push_back({"JpegCompression", with(Header(2, 2, 24, 4), 100)});
    cases.push_back({"ThirtyTwoBitsRle", with(Header(2, 2, 32, BI_RLE8), 100)});
    cases.push_back({"TopDownRle", with(Header(2, -2, 8, BI_RLE8, 2), 100)});
    return cases;
}

TEST(DibMemory, LyingHeadersAreRejected)
{
    for (const BadCase& c : BadBlocks()) {
        CxImage image;
        // an exact-size copy, so reading one byte past the block trips the sanitizer
        std::vector<BYTE> exact(c.block);
        EXPECT_FALSE(image.CreateFromDibMemory(exact.data(), exact.size())) << c.name;
        EXPECT_FALSE(image.IsValid()) << c.name;
        if (std::string(c.name) == "HugeRle")
            EXPECT_STREQ(image.GetLastError(), "CXIMAGE_MAX_MEMORY exceeded");
        else
            EXPECT_STREQ(image.GetLastError(), kBadDib) << c.name;
    }
    CxImage image;
    // A null pointer is rejected even with a nonzero size.
    EXPECT_FALSE(image.CreateFromDibMemory(nullptr, 10));
}

TEST(DibMemory, RunsThatOverrunTheImageAreClipped)
{
    // A run of 200 pixels in a 2 x 2 image, a delta far outside, then truncated data.
    std::vector<BYTE> block = Header(2, 2, 8, BI_RLE8, 2);
    Append(block, {0, 0, 0, 0, 255, 255, 255, 0});
    // A run of 200 of index 1 on a 2-wide image, a delta of (250, 250), a run of 3, then an
    // absolute run claiming 9 pixels with one byte left; decoding still succeeds and keeps the
    // clipped first row.
    Append(block, {200, 1, 0, 2, 250, 250, 3, 1, 0, 9, 1});
    CxImage image;
    ASSERT_TRUE(image.CreateFromDibMemory(block.data(), block.size()));
    EXPECT_EQ(image.GetPixelIndex(1, 0), 1);
    // The clipped part of the first run does not spill onto the row above.
    EXPECT_EQ(image.GetPixelIndex(0, 1), 0);
}

// Seeded mutations of a valid block: whatever the bytes say, no crash and no read
// outside the block (the sanitizers watch).
TEST(DibMemory, MutatedBlocksNeverReadOutside)
{
    CxImage source(7, 5, 8, 0);
    source.Clear(3);
    std::vector<BYTE> valid = source.CopyToMemory();
    unsigned seed = 12345;
    auto next = [&seed] {
        // The fixed seed keeps the 3000 rounds repeatable, and shifting out the low 8 bits drops
        // this generator's shortest-period bits.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; round++) {
        std::vector<BYTE> block = valid;
        int edits = 1 + int(next() % 6);
        for (int e = 0; e < edits; e++)
            block[next() % 60] = BYTE(next());
        block.resize(next() % (block.size() + 1));
        CxImage image;
        if (image.CreateFromDibMemory(block.data(), block.size())) {
            EXPECT_GT(image.GetWidth(), 0u);
            // An accepted block must have a readable last pixel.
            image.GetPixelColor(LONG(image.GetWidth()) - 1, LONG(image.GetHeight()) - 1);
        }
    }
}

// BMP files from the outside suite: their DIB part decodes to what ImageMagick sees.
TEST(DibMemory, FixtureBitmapsMatchImageMagick)
{
    for (const char* name : {"pal8rle.bmp", "rgb16-565.bmp", "rgba32.bmp", "pal4rletrns.bmp"}) {
        std::string path = BRELLIX_FIXTURES_DIR "/bmp/";
        path += name;
        std::vector<BYTE> file = imagingtest::ReadFile(path);
        ASSERT_GT(file.size(), 54u) << name;
        // Skipping the 14-byte file header leaves the DIB; 54 is that file header plus the 40-byte
        // info header.
        std::vector<BYTE> dib(file.begin() + 14, file.end());
        CxImage image;
        ASSERT_TRUE(image.CreateFromDibMemory(dib.data(), dib.size())) << name << ": " << image.GetLastError();
        imagingtest::ToolResult tool =
            imagingtest::RunTool({"convert", path, "-depth", "8", "rgba:-"});
        ASSERT_EQ(tool.exitCode, 0) << tool.errors;
        LONG w = LONG(image.GetWidth()), h = LONG(image.GetHeight());
        ASSERT_EQ(tool.output.size(), size_t(w) * size_t(h) * 4) << name;
        int mismatches = 0;
        for (LONG row = 0; row < h; row++) {
            for (LONG x = 0; x < w; x++) {
                const BYTE* p = reinterpret_cast<const BYTE*>(tool.output.data()) + (size_t(row) * w + x) * 4;
                if (p[3] == 0)
                    continue;  // pixels a delta skipped: ImageMagick makes them transparent
                RGBQUAD c = Colour(image, x, h - 1 - row);
                // 5-6-5 samples are scaled to 0..255; ImageMagick repeats the high bits
                // into the low ones instead, which is at most one step away.
                const int tolerance = std::string(name) == "rgb16-565.bmp" ? 1 : 0;
                if (std::abs(c.rgbRed - p[0]) > tolerance || std::abs(c.rgbGreen - p[1]) > tolerance ||
                    std::abs(c.rgbBlue - p[2]) > tolerance)
                    mismatches++;
            }
        }
        EXPECT_EQ(mismatches, 0) << name;
    }
    std::vector<BYTE> overflow = imagingtest::ReadFile(BRELLIX_FIXTURES_DIR "/bmp/lenient-rle_overflow.bmp");
    std::vector<BYTE> dib(overflow.begin() + 14, overflow.end());
    CxImage image;
    // This fixture's runs overflow the image, yet reading must still succeed, as with the clipped
    // runs above.
    EXPECT_TRUE(image.CreateFromDibMemory(dib.data(), dib.size()));
}

} // namespace
