// Pictures made to hurt the readers: header fields at the edge of their range, data cut
// short, sizes no data can fill, and the shapes real files take that the first readers got
// wrong. Every reader either fails cleanly or gives the same picture whatever the heap held.
#include "CodecTestSupport.h"
#include "imaging/CxImageGIF.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using codectest::Bytes;

namespace {

// A GIF with a two-colour global table (black, white), optional extensions before the
// frame, and the frame's compressed data given as codes of 3 bits (minimum code size 2).
std::vector<BYTE> MakeGif(unsigned screenW, unsigned screenH, unsigned frameW, unsigned frameH,
                          const std::vector<BYTE>& extensions, const std::vector<unsigned>& codes)
{
    // The screen's 0x80 flag announces a global table with size field 0, two entries. The
    // descriptor has no local table and no interlace flag. Codes are packed at a fixed 3 bits,
    // least significant bit first.
    Bytes b;
    b.text("GIF89a").u16(screenW).u16(screenH).u8(0x80).u8(0).u8(0);
    b.u8(0).u8(0).u8(0).u8(255).u8(255).u8(255);
    b.raw(extensions);
    b.u8(',').u16(0).u16(0).u16(frameW).u16(frameH).u8(0);
    b.u8(2);
    std::vector<BYTE> data;
    unsigned accum = 0, bits = 0;
    for (unsigned code : codes) {
        accum |= code << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(BYTE(accum & 0xFF));
            accum >>= 8;
            bits -= 8;
        }
    }
    if (bits)
        data.push_back(BYTE(accum));
    // With no codes, the data sub-block is left out, so only the block terminator and trailer
    // follow the code size.
    if (!data.empty())
        b.u8(unsigned(data.size())).raw(data);
    b.u8(0).u8(';');
    return b.data;
}

// Clear and end codes for minimum code size 2: 1 << 2 and one more.
constexpr unsigned kClear = 4, kEnd = 5;

// The file header holds "BM", the total size, a zero reserved word and the pixel offset, 14 +
// header + afterInfo. Whatever goes in afterInfo, whether palette or masks, sits between the
// header and the pixels.
std::vector<BYTE> BmpFile(const std::vector<BYTE>& info, const std::vector<BYTE>& afterInfo, const std::vector<BYTE>& pixels)
{
    Bytes b;
    const uint32_t offset = uint32_t(14 + info.size() + afterInfo.size());
    b.text("BM").u32(uint32_t(offset + pixels.size())).u32(0).u32(offset);
    return b.raw(info).raw(afterInfo).raw(pixels).data;
}

// A BITMAPINFOHEADER followed by `extra` (the rest of a larger header).
std::vector<BYTE> InfoHeader(unsigned size, int width, int height, unsigned bits, unsigned compression,
                             unsigned colours, const std::vector<BYTE>& extra = {})
{
    Bytes b;
    // Fields follow the BITMAPINFOHEADER order: size, width, height, one plane, bit count,
    // compression, image size 0, resolution, colours used and important colours 0.
    b.u32(size).u32(uint32_t(width)).u32(uint32_t(height)).u16(1).u16(bits).u32(compression).u32(0);
    b.u32(2835).u32(2835).u32(colours).u32(0).raw(extra);
    // Resizing to the declared size zero-fills the rest of a V4, V5 or 56-byte header beyond what
    // extra supplies.
    b.data.resize(size, 0);
    return b.data;
}

// Writes little-endian 32-bit words. Used after a header that announces colours, they are read as
// palette entries in blue, green, red, reserved byte order.
std::vector<BYTE> Masks(std::initializer_list<uint32_t> masks)
{
    Bytes b;
    for (uint32_t m : masks)
        b.u32(m);
    return b.data;
}

// The image is returned even when decoding fails, so tests can read GetLastError. ok is optional.
CxImage Load(const std::vector<BYTE>& bytes, DWORD type, bool* ok = nullptr)
{
    CxImage image;
    const bool decoded = codectest::Decode(image, bytes, type);
    if (ok)
        *ok = decoded;
    return image;
}

// A baseline JPEG of a small ramp, and the offset of the first byte of its marker `code`.
std::vector<BYTE> SmallJpeg(LONG width, LONG height)
{
    CxImage ramp = imagingtest::MakeRamp(width, height);
    return codectest::Encode(ramp, CxImageFormat::Jpeg);
}

// The scan starts at 2 to pass the start-of-image marker. A result of 0 therefore means not found,
// and the callers assert it is above 0.
size_t MarkerAt(const std::vector<BYTE>& jpeg, BYTE code)
{
    for (size_t i = 2; i + 1 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    return 0;
}

} // namespace

TEST(Hostile, PcxRowsLongerThan32767BytesDecode)
{
    // 8 x 1, 8 bits, one plane, BytesPerLine 40000: the row is runs of index 7.
    Bytes b;
    // Manufacturer 10, version 5, run-length encoding, 8 bits, window 0..7 by 0..0 (8 x 1), then
    // 72 x 72 resolution.
    b.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(7).u16(0).u16(72).u16(72);
    for (int i = 0; i < 48; i++)
        b.u8(0);
    // One plane with 40000 bytes per line, which is above 32767 in a 16-bit field, then palette
    // type 1. The header is zero-padded to 128 bytes.
    b.u8(0).u8(1).u16(40000).u16(1);
    b.data.resize(128, 0);
    // Runs hold at most 63 bytes each (0xC0 | n), so 40000 bytes take 634 runs of 63 and one of
    // 58.
    for (unsigned left = 40000; left > 0;) {
        unsigned n = std::min(left, 63u);
        b.u8(0xC0 | n).u8(7);
        left -= n;
    }
    // The 0x0C marker introduces the 256-entry palette an 8-bit PCX keeps at the end of the file.
    b.u8(0x0C);
    for (int i = 0; i < 256; i++)
        b.u8(i).u8(i).u8(i);
    bool ok = false;
    CxImage image = Load(b.data, CxImageFormat::Pcx, &ok);
    ASSERT_TRUE(ok) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 8u);
    EXPECT_EQ(image.GetPixelIndex(7, 0), 7);

    // The same through four one-bit planes.
    Bytes p;
    p.u8(10).u8(5).u8(1).u8(1).u16(0).u16(0).u16(7).u16(0).u16(72).u16(72);
    for (int i = 0; i < 48; i++)
        p.u8(i * 5);
    p.u8(0).u8(4).u16(40000).u16(1);
    p.data.resize(128, 0);
    for (unsigned left = 4 * 40000; left > 0;) {
        unsigned n = std::min(left, 63u);
        // All four planes are 0xFF, so every pixel has all four plane bits set and takes index 15.
        p.u8(0xC0 | n).u8(0xFF);
        left -= n;
    }
    image = Load(p.data, CxImageFormat::Pcx, &ok);
    ASSERT_TRUE(ok) << image.GetLastError();
    EXPECT_EQ(image.GetPixelIndex(0, 0), 15);
}

TEST(Hostile, DecodersThatReadNoPixelsFail)
{
    // A GIF whose data is a clear code and the end code.
    EXPECT_FALSE(Load(MakeGif(64, 64, 64, 64, {}, {kClear, kEnd}), CxImageFormat::Gif).IsValid());
    // Run-length BMPs whose codes paint nothing: an end of picture, line ends, a delta.
    for (const std::vector<BYTE>& codes : {std::vector<BYTE>{0, 1}, std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 1},
                                           std::vector<BYTE>{0, 2, 3, 3}, std::vector<BYTE>{}}) {
        for (unsigned compression : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << compression << " " << codes.size());
            bool ok = true;
            CxImage bmp = Load(BmpFile(InfoHeader(40, 64, 64, compression == 1 ? 8 : 4, compression, 2),
                                       Masks({0xFF0000, 0x00FF00}), codes),
                               CxImageFormat::Bmp, &ok);
            EXPECT_FALSE(ok);
            EXPECT_STREQ(bmp.GetLastError(), "BMP: no pixel data");
        }
    }
    // One run is a picture.
    EXPECT_TRUE(Load(BmpFile(InfoHeader(40, 64, 64, 8, 1, 2), Masks({0xFF0000, 0x00FF00}), {2, 1, 0, 1}),
                     CxImageFormat::Bmp)
                    .IsValid());
    // A JPEG that ends right after its scan header, or inside its first row of blocks.
    const std::vector<BYTE> jpeg = SmallJpeg(64, 48);
    const size_t sos = MarkerAt(jpeg, 0xDA);
    ASSERT_GT(sos, 0u);
    // The scan segment's big-endian length includes its own two bytes, so SOS + 2 + length is the
    // first byte of entropy-coded data. entropy + 3 cuts inside the first row of blocks.
    const size_t entropy = sos + 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
    for (size_t keep : {entropy, entropy + 3}) {
        SCOPED_TRACE(keep);
        bool ok = true;
        CxImage cut = Load(std::vector<BYTE>(jpeg.begin(), jpeg.begin() + long(keep)), CxImageFormat::Jpeg, &ok);
        EXPECT_FALSE(ok);
        EXPECT_STREQ(cut.GetLastError(), "JPEG: no pixel data");
    }
    // The last two bytes are the end-of-image marker.
    EXPECT_TRUE(Load(std::vector<BYTE>(jpeg.begin(), jpeg.end() - 2), CxImageFormat::Jpeg).IsValid())
        << "a JPEG without its end marker is whole";
    // Bit counts no BMP has.
    for (unsigned bits : {0u, 2u, 3u, 29u, 64u}) {
        SCOPED_TRACE(bits);
        bool ok = true;
        Load(BmpFile(InfoHeader(40, 4, 4, bits, 0, 0), {}, std::vector<BYTE>(256, 0x5A)), CxImageFormat::Bmp, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(Hostile, PartialDataLeavesTheRestOfThePictureZero)
{
    // A GIF whose data stops after one pixel: that pixel, and index 0 everywhere else.
    bool ok = false;
    CxImage gif = Load(MakeGif(64, 64, 64, 64, {}, {kClear, 1, kEnd}), CxImageFormat::Gif, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(gif.GetPixelIndex(0, 63), 1);
    for (LONG y = 0; y < 64; y += 7)
        for (LONG x = 1; x < 64; x += 5)
            ASSERT_EQ(gif.GetPixelIndex(x, y), 0) << x << "," << y;

    // A 24-bit PCX whose rows are wider than its BytesPerLine.
    Bytes p;
    // A 10 x 2 window at 8 bits with 3 planes but only 4 bytes per plane row. The 24 bytes of 0x30
    // are below 0xC0, so each is a literal. Columns 4 to 9 receive no data and must read as zero.
    p.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(9).u16(1).u16(72).u16(72);
    p.data.resize(65, 0);
    p.u8(3).u16(4).u16(1);
    p.data.resize(128, 0);
    for (int i = 0; i < 2 * 3 * 4; i++)
        p.u8(0x30);
    CxImage pcx = Load(p.data, CxImageFormat::Pcx, &ok);
    ASSERT_TRUE(ok) << pcx.GetLastError();
    RGBQUAD inside = pcx.GetPixelColor(3, 0), outside = pcx.GetPixelColor(9, 1);
    EXPECT_EQ(inside.rgbRed, 0x30);
    EXPECT_EQ(outside.rgbRed, 0);
    EXPECT_EQ(outside.rgbGreen, 0);

    // A run-length TGA cut in its last rows.
    Bytes t;
    // TGA type 10 is run-length true colour, 5 x 4 at 24 bits with descriptor 0, so rows start at
    // the bottom. Two run packets of 5 pixels fill only the bottom two rows, and the top row's (4,
    // 3) must stay black if the file decodes at all.
    t.u8(0).u8(0).u8(10).u16(0).u16(0).u8(0).u16(0).u16(0).u16(5).u16(4).u8(24).u8(0);
    t.u8(0x80 | 4).u8(1).u8(2).u8(3);
    t.u8(0x80 | 4).u8(4).u8(5).u8(6);
    CxImage tga = Load(t.data, CxImageFormat::Tga, &ok);
    if (ok) {
        RGBQUAD c = tga.GetPixelColor(4, 3);
        EXPECT_EQ(c.rgbRed + c.rgbGreen + c.rgbBlue, 0);
    }
}

TEST(Hostile, TinyFilesDeclaringHugePicturesAreRefusedBeforeAllocating)
{
    // A WBMP of 15 bytes declaring 7 x 101,695,744.
    Bytes w;
    // Type 0, a zero fixed header, width 7, then a multi-byte height; the bytes after it are
    // filler that cannot fill the declared rows.
    w.u8(0).u8(0).u8(7).u8(0xB0).u8(0xA7).u8(0xA0).u8(0x00);
    while (w.data.size() < 15)
        w.u8(0x55);
    bool ok = true;
    CxImage wbmp = Load(w.data, CxImageFormat::Wbmp, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(wbmp.IsValid());
    EXPECT_NE(std::string(wbmp.GetLastError()).find("larger than its data"), std::string::npos);
    // A GIF of 54 bytes declaring a screen of 39,064 x 39,064.
    std::vector<BYTE> gif = MakeGif(39064, 39064, 4, 4, {}, {kClear, 1, 1, 1, kEnd});
    CxImage big = Load(gif, CxImageFormat::Gif, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string(big.GetLastError()).find("larger than its data"), std::string::npos);
    // BMPs of 54 bytes and more declaring 8000 x 8000 or 16384 x 16384, plain, in bit
    // fields and run-length coded (line ends that paint nothing).
    struct BmpCase {
        const char* name;
        int width, height;
        unsigned bits, compression;
        std::vector<BYTE> afterInfo, pixels;
    };
    // Each group is a one-pixel run followed by a line end, so 2048 bytes reach only 512 of the
    // 16384 declared rows.
    std::vector<BYTE> lineEnds;
    for (int i = 0; i < 512; i++)
        lineEnds.insert(lineEnds.end(), {1, 7, 0, 0});
    const BmpCase bmps[] = {
        {"24-bit header only", 8000, 8000, 24, 0, {}, {}},
        {"1-bit with a row", 16384, 16384, 1, 0, Masks({0, 0xFFFFFF}), std::vector<BYTE>(2048, 0xAA)},
        {"32-bit bit fields", 8000, 8000, 32, 3, Masks({0xFF0000, 0xFF00, 0xFF}), std::vector<BYTE>(1000, 1)},
        {"16-bit top-down", 8000, -8000, 16, 0, {}, std::vector<BYTE>(64, 1)},
        {"run-length 8", 16384, 16384, 8, 1, Masks({0, 0xFFFFFF}), lineEnds},
        {"run-length 4", 16384, 16384, 4, 2, Masks({0, 0xFFFFFF}), lineEnds},
    };
    for (const BmpCase& c : bmps) {
        SCOPED_TRACE(c.name);
        bool decoded = true;
        // Depths up to 8 announce 2 colours, so afterInfo is read as the palette. For compression
        // 3 it holds the three masks.
        CxImage bmp = Load(BmpFile(InfoHeader(40, c.width, c.height, c.bits, c.compression, c.bits <= 8 ? 2 : 0),
                                   c.afterInfo, c.pixels),
                           CxImageFormat::Bmp, &decoded);
        EXPECT_FALSE(decoded);
        EXPECT_FALSE(bmp.IsValid());
        EXPECT_STREQ(bmp.GetLastError(), "BMP: the picture is larger than its data");
    }
    // A JPEG of 64 x 48 whose frame header is changed to 16384 x 16384.
    std::vector<BYTE> jpeg = SmallJpeg(64, 48);
    const size_t sof = MarkerAt(jpeg, 0xC0);
    ASSERT_GT(sof, 0u);
    // In the frame header, the marker and length take 4 bytes and precision 1, so the height is at
    // +5 and the width at +7, both big-endian. 0x4000 is 16384.
    for (size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = 0x40;
        jpeg[at + 1] = 0x00;
    }
    CxImage huge = Load(jpeg, CxImageFormat::Jpeg, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(huge.IsValid());
    EXPECT_STREQ(huge.GetLastError(), "JPEG: the picture is larger than its data");
    // Files of the right length still decode; a plain BMP may lack the padding of its
    // last row.
    EXPECT_TRUE(Load(BmpFile(InfoHeader(40, 5, 3, 24, 0, 0), {}, std::vector<BYTE>(2 * 16 + 15, 0x77)),
                     CxImageFormat::Bmp)
                    .IsValid());
    EXPECT_FALSE(Load(BmpFile(InfoHeader(40, 5, 3, 24, 0, 0), {}, std::vector<BYTE>(2 * 16 + 14, 0x77)),
                      CxImageFormat::Bmp)
                     .IsValid());
    Bytes fair;
    // A 16 x 2 WBMP needs 2 bytes per row, and the 4 bytes present are exactly that.
    fair.u8(0).u8(0).u8(16).u8(2).u8(0xF0).u8(0x0F).u8(0xAA).u8(0x55);
    EXPECT_TRUE(Load(fair.data, CxImageFormat::Wbmp).IsValid());
}

TEST(Hostile, GifExtensionsWithEmptySubBlocksAndFramesBeyondTheScreen)
{
    struct Case {
        const char* name;
        std::vector<BYTE> extensions;
    };
    // Each extension is 0x21, a label and, where present, a header block, followed by a
    // zero-length block at once. The decoder must skip these and still find the frame.
    const Case cases[] = {
        {"empty comment", {0x21, 0xFE, 0x00}},
        {"empty application block", {0x21, 0xFF, 0x00}},
        {"application block with empty data", {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x00}},
        {"empty graphic control", {0x21, 0xF9, 0x00}},
        {"all of them", {0x21, 0xFE, 0x00, 0x21, 0xF9, 0x00, 0x21, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        CxImage image = Load(MakeGif(1, 1, 1, 1, c.extensions, {kClear, 1, kEnd}), CxImageFormat::Gif, &ok);
        ASSERT_TRUE(ok) << image.GetLastError();
        // Index 1 is white in MakeGif's table, so a red of 255 shows the pixel was decoded.
        EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, 255);
    }
    // A 3 x 1 frame on a 2 x 1 screen: the screen grows to hold it.
    bool ok = false;
    // Codes 1, 0, 1 paint white, black, white across the 3 x 1 frame.
    CxImage wide = Load(MakeGif(2, 1, 3, 1, {}, {kClear, 1, 0, 1, kEnd}), CxImageFormat::Gif, &ok);
    ASSERT_TRUE(ok) << wide.GetLastError();
    EXPECT_EQ(wide.GetWidth(), 3u);
    EXPECT_EQ(wide.GetPixelColor(2, 0).rgbRed, 255);
    EXPECT_EQ(wide.GetPixelColor(1, 0).rgbRed, 0);
}

TEST(Hostile, GifRowPaddingIsZeroWhateverTheTransparentIndex)
{
    // 5 x 2 with entry 1 transparent: one-bit rows of 4 bytes, 27 bits of them padding.
    const std::vector<BYTE> transparentOne = {0x21, 0xF9, 4, 0x01, 0, 0, 1, 0};
    for (unsigned screenW : {5u, 7u}) {
        SCOPED_TRACE(screenW == 5 ? "frame covers the screen" : "frame narrower than the screen");
        bool ok = false;
        // The codes fill the top row with 0, 1, 0, 1, 0 and the second with 1, 0, 1, 0, 1. (1, 1)
        // counted from the bottom is the top row's second pixel, index 1.
        CxImage image = Load(MakeGif(screenW, 2, 5, 2, transparentOne, {kClear, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, kEnd}),
                             CxImageFormat::Gif, &ok);
        ASSERT_TRUE(ok) << image.GetLastError();
        ASSERT_EQ(image.GetBpp(), 1u);
        EXPECT_EQ(image.GetPixelIndex(1, 1), 1);
        const unsigned usedBits = screenW;
        for (DWORD y = 0; y < 2; y++) {
            const BYTE* row = image.GetBits(y);
            // Pixels fill each byte from the high bit down, so 0xFF >> usedBits selects the bits
            // after the used ones. With 5 used bits, the mask is 0x07.
            EXPECT_EQ(row[0] & (0xFF >> usedBits), 0) << "row " << y;
            for (DWORD i = 1; i < 4; i++)
                EXPECT_EQ(row[i], 0) << "row " << y << " byte " << i;
        }
    }
}

TEST(Hostile, AnimationFramesKeepTheirOwnColoursWhenWrittenAgain)
{
    // Two frames whose palettes differ: red in entry 1, then blue in entry 1.
    CxImage a(4, 4, 8, CxImageFormat::Gif), b(4, 4, 8, CxImageFormat::Gif);
    a.SetPaletteColor(1, 255, 0, 0);
    b.SetPaletteColor(1, 0, 0, 255);
    a.Clear(1);
    b.Clear(1);
    CxImage* frames[] = {&a, &b};
    CxImageGIF writer;
    CxMemFile file;
    file.Open();
    ASSERT_TRUE(writer.Encode(&file, frames, 2));
    std::vector<BYTE> bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
    // The first pass decodes the writer's output. The second decodes what the all-frames decode
    // wrote back. Frame 1 must show blue both times, so each frame's own palette is kept through
    // decoding and re-encoding.
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "written from frames" : "decoded and written again");
        CxImage second;
        second.SetFrame(1);
        ASSERT_TRUE(codectest::Decode(second, bytes, CxImageFormat::Gif));
        RGBQUAD c = second.GetPixelColor(2, 2);
        EXPECT_EQ(c.rgbBlue, 255);
        EXPECT_EQ(c.rgbRed, 0);
        // Decode every frame and write the animation again.
        CxImage all;
        all.SetRetreiveAllFrames(true);
        all.SetFrame(1);
        ASSERT_TRUE(codectest::Decode(all, bytes, CxImageFormat::Gif));
        ASSERT_EQ(all.GetNumFrames(), 2);
        // The next pass reads these re-encoded bytes.
        bytes = codectest::Encode(all, CxImageFormat::Gif);
        ASSERT_FALSE(bytes.empty()) << all.GetLastError();
    }
}

TEST(Hostile, PicturesWiderThanSixteenBitsAreNotSavedInSixteenBitFormats)
{
    struct Case {
        DWORD width, height, bpp, type;
        bool saved;
    };
    // For PCX the limit depends on depth. 65535 one-bit pixels are saved, but 65535 eight- or
    // 24-bit pixels are not, while 65534 24-bit pixels are.
    const Case cases[] = {
        {65536, 1, 8, CxImageFormat::Gif, false}, {1, 65536, 8, CxImageFormat::Gif, false},
        {65536, 1, 8, CxImageFormat::Tga, false}, {1, 65536, 24, CxImageFormat::Tga, false},
        {65536, 1, 1, CxImageFormat::Pcx, false}, {65535, 1, 24, CxImageFormat::Pcx, false},
        {65535, 1, 8, CxImageFormat::Pcx, false}, {65535, 1, 8, CxImageFormat::Tga, true},
        {65534, 1, 24, CxImageFormat::Pcx, true}, {65535, 1, 1, CxImageFormat::Pcx, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " + std::to_string(c.type));
        CxImage image(c.width, c.height, c.bpp, c.type);
        ASSERT_TRUE(image.IsValid());
        std::vector<BYTE> bytes = codectest::Encode(image, c.type);
        EXPECT_EQ(!bytes.empty(), c.saved);
        if (!c.saved) {
            // A refused save must say why.
            EXPECT_STRNE(image.GetLastError(), "");
            continue;
        }
        {
            CxImage back;
            ASSERT_TRUE(codectest::Decode(back, bytes, c.type));
            EXPECT_EQ(back.GetWidth(), c.width);
        }
    }
}

TEST(Hostile, ResolutionsOutsideTheIntegerRangeAreHeld)
{
    CxImage image(2, 2, 24);
    // Both setters go to pixels per metre. INT32_MAX and 2000000000 dots per inch both come out at
    // INT32_MAX instead of wrapping.
    image.SetXDPI(INT32_MAX);
    image.SetYDPI(2000000000);
    EXPECT_EQ(image.GetHeader().biXPelsPerMeter, INT32_MAX);
    EXPECT_EQ(image.GetHeader().biYPelsPerMeter, INT32_MAX);
    EXPECT_EQ(CxImage::ClampToLong(1e300), INT32_MAX);
    EXPECT_EQ(CxImage::ClampToLong(-1e300), INT32_MIN);
    // NaN gives 0, and other values are truncated toward zero and then saturated.
    EXPECT_EQ(CxImage::ClampToLong(0.0 / 0.0), 0);
    EXPECT_EQ(CxImage::ClampToLong(-7.9), -7);
}

TEST(Hostile, BmpHeaderFormsRealFilesUse)
{
    bool ok = false;
    // V4 (108-byte) and V5 (124-byte) headers with a palette of two entries.
    for (unsigned size : {108u, 124u, 56u}) {
        SCOPED_TRACE(size);
        // Rows are 4 bytes, bottom row first. 0x80 sets pixel 0 of row 0, and 0x40 sets pixel 1 of
        // row 1.
        std::vector<BYTE> pixels = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // 2 x 2, one bit
        CxImage image = Load(BmpFile(InfoHeader(size, 2, 2, 1, 0, 2), Masks({0x00102030, 0x00F0E0D0}), pixels),
                             CxImageFormat::Bmp, &ok);
        ASSERT_TRUE(ok) << image.GetLastError();
        // Palette entry 1 is 0x00F0E0D0, whose bytes in blue, green, red order give red 0xF0.
        // Entry 0 gives 0x10.
        EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, 0xF0);
        EXPECT_EQ(image.GetPixelColor(1, 0).rgbRed, 0x10);
        EXPECT_EQ(image.GetPixelColor(1, 1).rgbRed, 0xF0);
    }
    // 32-bit bit fields with alpha in a V5 header, as ImageMagick and GIMP write them.
    {
        // In a V5 header, the four masks follow the 40 base bytes. With alpha in the top byte,
        // 0x80102030 gives alpha 0x80 and 0xFF405060 gives green 0x50.
        std::vector<BYTE> extra = Masks({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
        std::vector<BYTE> pixels = Masks({0x80102030, 0xFF405060});
        CxImage image = Load(BmpFile(InfoHeader(124, 2, 1, 32, 3, 0, extra), {}, pixels), CxImageFormat::Bmp, &ok);
        ASSERT_TRUE(ok) << image.GetLastError();
        ASSERT_TRUE(image.AlphaIsValid());
        EXPECT_EQ(image.AlphaGet(0, 0), 0x80);
        EXPECT_EQ(image.AlphaGet(1, 0), 0xFF);
        EXPECT_EQ(image.GetPixelColor(1, 0).rgbGreen, 0x50);
    }
    // 16-bit 1-5-5-5 with the alpha bit, in a V4 header.
    {
        std::vector<BYTE> extra = Masks({0x7C00, 0x03E0, 0x001F, 0x8000});
        Bytes px;
        // The first pixel has the alpha bit and all of red set. The second has only all of blue
        // set, so its alpha is 0.
        px.u16(0x8000 | 0x7C00).u16(0x001F);
        CxImage image = Load(BmpFile(InfoHeader(108, 2, 1, 16, 3, 0, extra), {}, px.data), CxImageFormat::Bmp, &ok);
        ASSERT_TRUE(ok) << image.GetLastError();
        ASSERT_TRUE(image.AlphaIsValid());
        EXPECT_EQ(image.AlphaGet(0, 0), 0xFF) << "a set 1-bit alpha is opaque";
        EXPECT_EQ(image.AlphaGet(1, 0), 0);
        EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, 0xFF);
        EXPECT_EQ(image.GetPixelColor(1, 0).rgbBlue, 0xFF);
    }
    // Masks off byte boundaries: 10-10-10 (2 spare bits) and 4-4-4 in 16 bits.
    {
        std::vector<BYTE> masks = Masks({0x3FF00000, 0x000FFC00, 0x000003FF});
        // Ten-bit values keep their top 8 bits: 0x3FF gives 0xFF, 0x200 gives 0x80 and 1 gives 0.
        std::vector<BYTE> pixels = Masks({(0x3FFu << 20) | (0x200u << 10) | 0x001u});
        CxImage image = Load(BmpFile(InfoHeader(40, 1, 1, 32, 3, 0), masks, pixels), CxImageFormat::Bmp, &ok);
        ASSERT_TRUE(ok) << image.GetLastError();
        RGBQUAD c = image.GetPixelColor(0, 0);
        EXPECT_EQ(c.rgbRed, 0xFF);
        EXPECT_EQ(c.rgbGreen, 0x80);
        EXPECT_EQ(c.rgbBlue, 0x00);
    }
    {
        std::vector<BYTE> masks = Masks({0x0F00, 0x00F0, 0x000F});
        Bytes px;
        // 0x0F80 has red 0xF, green 8 and blue 0. Four-bit values scale by 17, so 8 * 17 = 136 and
        // 15 becomes 255.
        px.u16(0x0F80).u16(0);
        CxImage image = Load(BmpFile(InfoHeader(40, 1, 1, 16, 3, 0), masks, px.data), CxImageFormat::Bmp, &ok);
        ASSERT_TRUE(ok) << image.GetLastError();
        RGBQUAD c = image.GetPixelColor(0, 0);
        EXPECT_EQ(c.rgbRed, 0xFF);
        EXPECT_EQ(c.rgbGreen, 136);  // 8 of 15
        EXPECT_EQ(c.rgbBlue, 0x00);
    }
}

TEST(Hostile, TgaGreyWithAlpha)
{
    Bytes t;
    // Type 3 is uncompressed grey, 2 x 1 at 16 bits. Descriptor 0x08 gives 8 alpha bits, so each
    // pixel is a grey byte then an alpha byte.
    t.u8(0).u8(0).u8(3).u16(0).u16(0).u8(0).u16(0).u16(0).u16(2).u16(1).u8(16).u8(0x08);
    t.u8(100).u8(50).u8(200).u8(255);
    bool ok = false;
    CxImage image = Load(t.data, CxImageFormat::Tga, &ok);
    ASSERT_TRUE(ok) << image.GetLastError();
    ASSERT_TRUE(image.AlphaIsValid());
    RGBQUAD c = image.GetPixelColor(0, 0);
    EXPECT_EQ(c.rgbRed, 100);
    EXPECT_EQ(c.rgbGreen, 100);
    EXPECT_EQ(c.rgbBlue, 100);
    EXPECT_EQ(image.AlphaGet(0, 0), 50);
    EXPECT_EQ(image.GetPixelColor(1, 0).rgbRed, 200);
    EXPECT_EQ(image.AlphaGet(1, 0), 255);
}

namespace {

struct Sample {
    std::string name;
    std::vector<BYTE> bytes;
    // Fixture samples use type 0, which is passed to Decode as it is.
    DWORD type;
};

// Files that leave parts of a picture unwritten by the reader: cut short, rows wider than
// their data, odd widths with row padding, and every fixture.
std::vector<Sample> FillSamples()
{
    std::vector<Sample> samples;
    samples.push_back({"gif no pixels", MakeGif(64, 64, 64, 64, {}, {kClear, kEnd}), CxImageFormat::Gif});
    samples.push_back({"gif one pixel", MakeGif(64, 64, 64, 64, {}, {kClear, 1, kEnd}), CxImageFormat::Gif});
    samples.push_back({"gif small frame", MakeGif(9, 7, 3, 2, {}, {kClear, 1, 0, 1, kEnd}), CxImageFormat::Gif});
    Bytes pcx;
    pcx.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(9).u16(1).u16(72).u16(72);
    pcx.data.resize(65, 0);
    pcx.u8(3).u16(4).u16(1);
    pcx.data.resize(128, 0);
    for (int i = 0; i < 24; i++)
        pcx.u8(0x30);
    samples.push_back({"pcx rows wider than their bytes", pcx.data, CxImageFormat::Pcx});
    Bytes tga;
    tga.u8(0).u8(0).u8(10).u16(0).u16(0).u8(0).u16(0).u16(0).u16(5).u16(4).u8(32).u8(0);
    tga.u8(0x80 | 4).u8(1).u8(2).u8(3).u8(4);
    samples.push_back({"tga run-length cut short", tga.data, CxImageFormat::Tga});
    std::vector<BYTE> bmp = BmpFile(InfoHeader(40, 5, 3, 24, 0, 0), {}, std::vector<BYTE>(20, 0x77));
    samples.push_back({"bmp cut short", bmp, CxImageFormat::Bmp});
    samples.push_back({"bmp two bits", BmpFile(InfoHeader(40, 4, 4, 2, 0, 0), {}, std::vector<BYTE>(64, 1)),
                       CxImageFormat::Bmp});
    samples.push_back({"bmp rle cut short", BmpFile(InfoHeader(40, 7, 5, 8, 1, 2), Masks({0xFF0000, 0x00FF00}), {3, 1, 0, 0}),
                       CxImageFormat::Bmp});
    CxImage ramp = imagingtest::MakeRamp(5, 3);
    ramp.AlphaCreate();
    ramp.AlphaSet(1, 1, 99);
    for (DWORD type : {CxImageFormat::Bmp, CxImageFormat::Gif, CxImageFormat::Jpeg, CxImageFormat::Png,
                       CxImageFormat::Ico, CxImageFormat::Tga, CxImageFormat::Pcx}) {
        // Each format encodes its own copy of the ramp, with its one non-default alpha value at
        // (1, 1).
        CxImage copy(ramp);
        samples.push_back({"ramp written as type " + std::to_string(type), codectest::Encode(copy, type), type});
    }
    for (const char* folder : {"bmp", "gif", "ico", "pcx", "png", "tga", "jpeg-exif"}) {
        const std::string path = codectest::Fixture(folder);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().string());
        // directory_iterator gives no fixed order, so sorting keeps the sample lines in the same
        // order in both child runs.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            samples.push_back({name.substr(name.rfind('/') + 1), imagingtest::ReadFile(name), 0});
    }
    return samples;
}

uint64_t Fnv(const BYTE* data, size_t size, uint64_t hash = 1469598103934665603ull)
{
    // Each byte is folded in by xor then multiply, so a change in any byte, padding included,
    // changes the hash. Passing a hash in continues from it.
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// One line per sample: whether it decoded, its size and a hash of every byte of the
// picture (header, palette, pixels with their row padding, alpha plane).
std::string Digest(const Sample& sample)
{
    CxImage image;
    const bool ok = codectest::Decode(image, sample.bytes, sample.type);
    std::ostringstream line;
    line << "picture " << sample.name << ": " << (ok ? "decoded" : "refused");
    if (ok && image.IsValid()) {
        // GetSize covers the whole DIB buffer, so the hash includes bytes that are in the buffer
        // but not visible as pixels.
        uint64_t hash = Fnv(static_cast<const BYTE*>(image.GetDIB()), image.GetSize());
        if (image.AlphaIsValid())
            hash = Fnv(image.AlphaGetPointer(), size_t(image.GetWidth()) * image.GetHeight(), hash);
        // Size and depth are printed too, so a change in those shows even when the hashes happen
        // to match.
        line << " " << image.GetWidth() << "x" << image.GetHeight() << "x" << image.GetBpp() << " " << std::hex << hash;
    }
    return line.str();
}

} // namespace

// Run by the test below in a child process whose allocator fills new blocks with a given byte.
TEST(FillBytes, DISABLED_Dump)
{
    // Each line starts with "picture " so the parent can pick these lines out of gtest's own
    // output.
    for (const Sample& sample : FillSamples())
        std::printf("%s\n", Digest(sample).c_str());
}

TEST(FillBytes, DecodedPicturesDoNotDependOnWhatTheHeapHeld)
{
#if !defined(__SANITIZE_ADDRESS__)
    // malloc_fill_byte is an AddressSanitizer option, so without it there is nothing to vary.
    GTEST_SKIP() << "the allocator fill needs the address sanitizer";
#else
    auto run = [](int fill) {
        const char* previous = std::getenv("ASAN_OPTIONS");
        const std::string saved = previous ? previous : "";
        // max_malloc_fill_size is raised to 1 GiB so even large pixel buffers are filled
        // throughout. detect_leaks=0 keeps leak reports from changing the run.
        const std::string options =
            "detect_leaks=0:malloc_fill_byte=" + std::to_string(fill) + ":max_malloc_fill_size=1073741824";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        // /proc/self/exe reruns this same test binary, and the filter selects only the disabled
        // dump test.
        imagingtest::ToolResult r = imagingtest::RunTool(
            {"/proc/self/exe", "--gtest_filter=FillBytes.DISABLED_Dump", "--gtest_also_run_disabled_tests"});
        // The parent's environment is put back as it was, so later tests are unaffected.
        if (previous)
            setenv("ASAN_OPTIONS", saved.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        std::vector<std::string> lines;
        std::istringstream in(r.output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("picture ", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> zeros = run(0x00), ones = run(0xFF);
    // The count check catches a child that stopped early, which would otherwise compare two short
    // lists.
    ASSERT_EQ(zeros.size(), FillSamples().size());
    ASSERT_EQ(ones.size(), zeros.size());
    for (size_t i = 0; i < zeros.size(); i++)
        EXPECT_EQ(zeros[i], ones[i]);
#endif
}
