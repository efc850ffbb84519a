/*
 * Exercises the GIF codec in three ways. Indexed pictures go through each coder option and must
 * read back unchanged in our decoder, giflib's gif2rgb and ImageMagick. Files those tools write
 * must decode as ImageMagick reads them. Byte streams built by hand probe screen sizes,
 * interlacing, tiles, disposal, clipping, loop counts, code sizes and refusals. HandGif and
 * WideCodeGif pack LZW codes bit by bit, Frame builds animation frames, and GiftextImages and
 * Gif2Rgb run giftext and gif2rgb through imagingtest::RunTool and parse their output.
 */
#include "CodecTestSupport.h"
#include "imaging/CxImageGIF.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>

using codectest::Bytes;
using codectest::Rgb;

namespace {

// An indexed picture with long runs and noise, so every coder meets both.
CxImage Indexed(DWORD width, DWORD height, DWORD bpp)
{
    // Each palette entry GetNumColors reports gets a colour computed from its index, so the RGB
    // pictures the tools produce can be compared with ours pixel by pixel.
    CxImage image(width, height, bpp, CxImageFormat::Gif);
    DWORD colours = image.GetNumColors();
    for (DWORD i = 0; i < colours; i++)
        image.SetPaletteColor(BYTE(i), BYTE(i * 37), BYTE(255 - i * 11), BYTE(i * 5));
    for (DWORD y = 0; y < height; y++)
        for (DWORD x = 0; x < width; x++) {
            // Rows with y % 7 below 3 hold runs nine pixels long (x / 9); the other rows mix x and
            // y. For example, x = 4 and y = 3 gives (124 + 51) ^ 1 = 174, which is index 14 on a
            // 16-colour palette.
            DWORD v = (y % 7 < 3) ? (x / 9) : ((x * 31 + y * 17) ^ (x >> 2));
            image.SetPixelIndex(LONG(x), LONG(y), BYTE(v % colours));
        }
    return image;
}

// One image descriptor as giftext prints it, so tests can check the tiling and frame layout of a
// written file.
struct GiftextImage {
    int left, top, width, height;
};

std::vector<GiftextImage> GiftextImages(const std::string& path)
{
    imagingtest::ToolResult r = imagingtest::RunTool({"giftext", path});
    std::vector<GiftextImage> images;
    // Each search starts one byte past the last match. A match that does not parse all four fields
    // is skipped rather than added half filled.
    for (size_t at = r.output.find("Left = "); at != std::string::npos; at = r.output.find("Left = ", at + 1)) {
        GiftextImage image{};
        if (std::sscanf(r.output.c_str() + at, "Left = %d, Top = %d, Width = %d, Height = %d", &image.left, &image.top,
                        &image.width, &image.height) == 4)
            images.push_back(image);
    }
    return images;
}

Rgb Gif2Rgb(const std::string& path, int width, int height)
{
    std::string out = path + ".rgb";
    imagingtest::ToolResult r = imagingtest::RunTool({"gif2rgb", "-1", "-o", out, path});
    Rgb picture;
    // When gif2rgb fails, the caller gets a picture with no size and no pixels.
    if (r.exitCode != 0)
        return picture;
    // The raw output has no header, so the size comes from the caller and the bytes are taken as
    // they are.
    picture.width = width;
    picture.height = height;
    std::vector<BYTE> bytes = imagingtest::ReadFile(out);
    picture.pixels.assign(bytes.begin(), bytes.end());
    return picture;
}

} // namespace

// option is passed to SetCodecOption for GIF; the names used for options 0, 1 and 2 are lzw, plain
// and runs. name becomes the suffix of each generated test's name.
struct CoderCase {
    const char* name;
    DWORD option;
    DWORD width, height, bpp;
};

class GifCoders : public ::testing::TestWithParam<CoderCase> {};

TEST_P(GifCoders, OurDecoderGiflibAndImageMagickReadWhatWeWrite)
{
    const CoderCase& c = GetParam();
    CxImage picture = Indexed(c.width, c.height, c.bpp);
    // The option has to be set before Encode, because encoding reads it from the picture.
    picture.SetCodecOption(c.option, CxImageFormat::Gif);
    std::vector<BYTE> bytes = codectest::Encode(picture, CxImageFormat::Gif);
    ASSERT_FALSE(bytes.empty());
    // The expected pixels come from the source picture, so all three readers are judged against
    // the same reference.
    Rgb expected = codectest::FromImage(picture);

    CxImage back;
    ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Gif)) << back.GetLastError();
    // The depth must survive the round trip, which shows the decoder does not widen the palette.
    EXPECT_EQ(back.GetBpp(), picture.GetBpp());
    EXPECT_EQ(codectest::Differences(codectest::FromImage(back), expected), 0u);

    std::string path = imagingtest::ScratchFolder() + "/coded.gif";
    imagingtest::WriteFile(path, bytes);
    // gif2rgb gets the size from the case, because its raw output carries none.
    EXPECT_EQ(codectest::Differences(Gif2Rgb(path, int(c.width), int(c.height)), expected), 0u);
    EXPECT_EQ(codectest::Differences(codectest::MagickPicture(path), expected), 0u);
}

// Widths such as 301, 99 and 33 are not multiples of 8, so at 1 and 4 bits rows end in the middle
// of a byte and runs cross row ends.
INSTANTIATE_TEST_SUITE_P(Gif, GifCoders,
                         ::testing::Values(CoderCase{"lzw_8", 0, 301, 157, 8}, CoderCase{"lzw_4", 0, 64, 40, 4},
                                           CoderCase{"lzw_1", 0, 33, 9, 1}, CoderCase{"plain_8", 1, 301, 157, 8},
                                           CoderCase{"plain_4", 1, 99, 70, 4}, CoderCase{"plain_1", 1, 70, 70, 1},
                                           CoderCase{"runs_8", 2, 301, 157, 8}, CoderCase{"runs_4", 2, 99, 70, 4},
                                           CoderCase{"runs_1", 2, 200, 90, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gif, RunLengthCoderHandlesLongUniformRuns)
{
    // All three coder options meet the same 1000 x 300 picture of index 7, broken only on row 150
    // by index 3 at x = 0, 97, ..., 970. That gives eleven single pixels between runs of 96.
    for (DWORD option : {0u, 1u, 2u}) {
        CxImage flat(1000, 300, 8, CxImageFormat::Gif);
        flat.Clear(7);
        for (LONG x = 0; x < 1000; x += 97)
            flat.SetPixelIndex(x, 150, 3);
        flat.SetCodecOption(option, CxImageFormat::Gif);
        std::vector<BYTE> bytes = codectest::Encode(flat, CxImageFormat::Gif);
        CxImage back;
        ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Gif)) << option;
        EXPECT_EQ(codectest::Differences(codectest::FromImage(back), codectest::FromImage(flat)), 0u) << option;
    }
}

TEST(Gif, FilesWrittenByGiflibAndImageMagickDecodeAsTheyReadThem)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(61, 43);
    Rgb source = codectest::FromImage(ramp);
    std::string rgb = folder + "/ramp.rgb";
    imagingtest::WriteFile(rgb, source.pixels);
    std::string giflib = folder + "/giflib.gif";
    // gif2rgb with -s reads the raw RGB file and writes the GIF to its output, which is saved as
    // giflib.gif.
    imagingtest::ToolResult made = imagingtest::RunTool({"gif2rgb", "-s", "61", "43", "-1", rgb});
    ASSERT_EQ(made.exitCode, 0);
    imagingtest::WriteFile(giflib, std::vector<BYTE>(made.output.begin(), made.output.end()));
    std::string ppm = folder + "/ramp.ppm";
    imagingtest::WriteFile(ppm, codectest::PpmBytes(source));
    std::string plain = folder + "/im.gif", interlaced = folder + "/im-interlaced.gif";
    // Reducing to 64 colours gives ImageMagick a palette a GIF can hold. The second call writes
    // the same picture interlaced.
    ASSERT_EQ(imagingtest::RunTool({"convert-im6.q16", ppm, "-colors", "64", plain}).exitCode, 0);
    ASSERT_EQ(imagingtest::RunTool({"convert-im6.q16", plain, "-interlace", "GIF", interlaced}).exitCode, 0);
    // Each file is judged against ImageMagick's own reading of it, not against the unreduced ramp.
    for (const std::string& path : {giflib, plain, interlaced}) {
        CxImage image;
        ASSERT_TRUE(image.Load(path.c_str(), CxImageFormat::Gif)) << path;
        EXPECT_EQ(codectest::Differences(codectest::FromImage(image), codectest::MagickPicture(path)), 0u) << path;
    }
    CxImage a, b;
    ASSERT_TRUE(a.Load(plain.c_str(), CxImageFormat::Gif));
    ASSERT_TRUE(b.Load(interlaced.c_str(), CxImageFormat::Gif));
    // The plain and interlaced files differ only in row order, so they must decode to identical
    // pixels.
    EXPECT_EQ(codectest::Differences(codectest::FromImage(a), codectest::FromImage(b)), 0u);
}

namespace {

// One-frame GIF by hand: screen size, optional global table of 4 colours, one frame
// with 2-bit codes that never clear after the first code.
std::vector<BYTE> HandGif(unsigned screenW, unsigned screenH, unsigned l, unsigned t, unsigned w, unsigned h,
                          bool globalTable, bool interlaced, const std::vector<BYTE>& indexes)
{
    Bytes b;
    // The screen's packed byte 0x81 sets the global-table flag with size field 1, which means
    // 2^(1+1) = 4 entries. 0x01 announces the same size with no table. The background index and
    // aspect ratio are both zero.
    b.text("GIF89a").u16(screenW).u16(screenH).u8(globalTable ? 0x81 : 0x01).u8(0).u8(0);
    // Twelve bytes, three per entry for the four entries the flags announce. The same table is
    // written globally or locally.
    std::vector<BYTE> table = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    if (globalTable)
        b.raw(table);
    // In the descriptor's packed byte, 0x81 announces a local table of 4 entries when there is no
    // global one, and 0x40 marks the rows as interlaced.
    b.u8(',').u16(l).u16(t).u16(w).u16(h).u8(BYTE((globalTable ? 0 : 0x81) | (interlaced ? 0x40 : 0)));
    if (!globalTable)
        b.raw(table);
    // plain codes of 3 bits with a clear before every code, so the width never grows
    b.u8(2);
    std::vector<BYTE> data;
    unsigned acc = 0, bits = 0;
    // Codes are packed least significant bit first and only whole bytes are flushed. For example,
    // code(4) then code(1) leaves acc = 4 | 1 << 3 = 12 with 6 bits. A further code(4) makes acc
    // 268 and bits 9, so byte 12 is pushed and acc = 1, bits = 1 remain.
    auto code = [&](unsigned c) {
        acc |= c << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(BYTE(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (BYTE i : indexes) {
        code(4);
        code(i);
    }
    code(5);
    // Any leftover bits become a final partial byte, with the unused high bits zero.
    if (bits)
        data.push_back(BYTE(acc));
    // The data is split into sub-blocks of at most 255 bytes, each preceded by its length.
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t n = std::min<size_t>(255, data.size() - at);
        b.u8(unsigned(n));
        b.data.insert(b.data.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    // A zero-length block ends the image data, and ';' is the trailer. Later tests pop that last
    // byte to append more frames.
    b.u8(0).u8(';');
    return b.data;
}

} // namespace

// A zero screen size has to be replaced by the frame's 3 x 2. Rows are stored top first but
// counted from the bottom, so (0, 1) is the top row's first index (1) and (0, 0) the bottom row's
// (3).
TEST(Gif, ScreenOfZeroTakesTheFirstFramesSize)
{
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, HandGif(0, 0, 0, 0, 3, 2, true, false, {1, 2, 3, 3, 2, 1}),
                                  CxImageFormat::Gif));
    EXPECT_EQ(image.GetWidth(), 3u);
    EXPECT_EQ(image.GetHeight(), 2u);
    EXPECT_EQ(image.GetPixelIndex(0, 1), 1);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 3);
}

TEST(Gif, InterlacedRowsComeOutInPictureOrder)
{
    // 1 x 10: the file stores rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; each row's index is
    // its picture row modulo 4
    std::vector<int> order = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<BYTE> stored;
    for (int row : order)
        stored.push_back(BYTE(row % 4));
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, HandGif(1, 10, 0, 0, 1, 10, true, true, stored), CxImageFormat::Gif));
    for (int row = 0; row < 10; row++) {
        // Interlacing stores rows 0 and 8, then 4, then 2 and 6, then the odd rows. The decoder
        // must put each back at its own row, read here from the bottom as 9 - row.
        EXPECT_EQ(image.GetPixelIndex(0, 9 - row), row % 4) << row;
    }
}

// A 3 x 2 frame at (2, 2) with a local table on an 8 x 8 screen. Pixel (2, 5) is row 8 - 1 - 5 = 2
// from the top, the frame's first row and column, so it holds index 1.
TEST(Gif, SingleFrameSmallerThanTheScreenStaysIndexed)
{
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, HandGif(8, 8, 2, 2, 3, 2, false, false, {1, 2, 3, 3, 2, 1}),
                                  CxImageFormat::Gif));
    EXPECT_EQ(image.GetBpp(), 4);  // 4-entry table, on an 8 x 8 screen
    EXPECT_EQ(image.GetWidth(), 8u);
    EXPECT_EQ(image.GetPixelIndex(2, 5), 1);
}

// A true-colour picture is written as several tiles. width * 100 + height packs two fields into
// one number: 1715 means 17 x 15. The four tiles cover 17 + 1 columns and 15 + 1 rows of the 18 x
// 16 ramp, and the last tile sits at left 17, top 15.
TEST(Gif, TrueColourPicturesAreWrittenAsTilesAndReadBackWhole)
{
    std::string path = imagingtest::ScratchFolder() + "/tiles.gif";
    CxImage ramp = imagingtest::MakeRamp(18, 16);
    std::vector<BYTE> bytes = codectest::Encode(ramp, CxImageFormat::Gif);
    imagingtest::WriteFile(path, bytes);
    std::vector<GiftextImage> tiles = GiftextImages(path);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].width * 100 + tiles[0].height, 1715);
    EXPECT_EQ(tiles[1].width * 100 + tiles[1].height, 115);
    EXPECT_EQ(tiles[2].width * 100 + tiles[2].height, 1701);
    EXPECT_EQ(tiles[3].width * 100 + tiles[3].height, 101);
    EXPECT_EQ(tiles[3].left * 100 + tiles[3].top, 1715);

    CxImage back;
    ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Gif));
    // Decoding composes the tiles back into one 24-bit picture instead of keeping the first tile.
    EXPECT_EQ(back.GetBpp(), 24);
    EXPECT_EQ(codectest::Differences(codectest::FromImage(back), codectest::FromImage(ramp)), 0u);
    // ImageMagick composes the tiles to the same picture
    Rgb theirs = codectest::ToolPicture({"convert-im6.q16", path, "-coalesce", "-delete", "0--2", "ppm:-"});
    // -coalesce composes the frames and -delete 0--2 drops every frame but the last, so the
    // comparison sees the fully composed picture.
    EXPECT_EQ(codectest::Differences(theirs, codectest::FromImage(ramp)), 0u);
}

namespace {

// Palette entry i is (i, 2i, 3i), which wraps in a byte, and every pixel is index. The offset,
// disposal method, transparent index and a delay of 5 are set for the animation encoder to write.
CxImage Frame(DWORD w, DWORD h, BYTE index, LONG x, LONG y, BYTE disposal, LONG trans)
{
    CxImage frame(w, h, 8, CxImageFormat::Gif);
    for (int i = 0; i < 256; i++)
        frame.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i * 2), BYTE(i * 3));
    frame.Clear(index);
    frame.SetOffset(x, y);
    frame.SetDisposalMethod(disposal);
    frame.SetTransIndex(trans);
    frame.SetFrameDelay(5);
    return frame;
}

} // namespace

// The second frame is 2 x 2 at (1, 1), so it covers columns and rows 1 to 2 of the 4 x 4 screen.
// Those are the same rows counted from either end. Disposal 0 and 1 leave the first frame's index
// 1 around it, and disposal 2 leaves index 9, the transparent index both frames carry.
TEST(Gif, DisposalDecidesWhatTheNextFrameIsDrawnOver)
{
    struct Case {
        BYTE disposal;
        BYTE outside;  // index of the pixels the second frame does not cover
    };
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 9}}) {
        CxImage first = Frame(4, 4, 1, 0, 0, c.disposal, 9);
        CxImage second = Frame(2, 2, 2, 1, 1, 0, 9);
        CxImage* frames[] = {&first, &second};
        CxImageGIF gif;
        CxMemFile file;
        file.Open();
        ASSERT_TRUE(gif.Encode(&file, frames, 2, true, true));
        // The encoded bytes are copied out of the memory file's buffer so they can be decoded by a
        // fresh CxImage.
        std::vector<BYTE> bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());

        CxImage image;
        // The frame is chosen before decoding, so the result is frame 1 composed over what frame
        // 0's disposal left.
        image.SetFrame(1);
        ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Gif)) << int(c.disposal);
        EXPECT_EQ(image.GetNumFrames(), 2);
        EXPECT_EQ(image.GetPixelIndex(0, 0), c.outside) << int(c.disposal);
        EXPECT_EQ(image.GetPixelIndex(1, 1), 2) << int(c.disposal);
        EXPECT_EQ(image.GetPixelIndex(2, 2), 2) << int(c.disposal);
        EXPECT_EQ(image.GetPixelIndex(3, 3), c.outside) << int(c.disposal);
    }
}

// A later frame reaching past the logical screen is clipped to it: the picture keeps the
// screen's size, whichever frame is asked for.
TEST(Gif, LaterFramesReachingPastTheScreenAreClipped)
{
    // The second frame spans columns and rows 4 to 11 of a 10 x 10 screen. The picture must stay
    // 10 x 10 for either frame, with the part past the edge dropped.
    CxImage first = Frame(10, 10, 1, 0, 0, 1, -1);
    CxImage second = Frame(8, 8, 2, 4, 4, 1, -1);
    CxImage* frames[] = {&first, &second};
    CxImageGIF gif;
    CxMemFile file;
    file.Open();
    ASSERT_TRUE(gif.Encode(&file, frames, 2, true, true));
    const std::vector<BYTE> bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
    for (LONG asked : {0, 1}) {
        CxImage image;
        image.SetFrame(asked);
        ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Gif)) << asked;
        EXPECT_EQ(image.GetNumFrames(), 2);
        EXPECT_EQ(image.GetWidth(), 10u) << asked;
        EXPECT_EQ(image.GetHeight(), 10u) << asked;
        // Rows count from the bottom: (9, 0) is the bottom right corner, which the second
        // frame covers; (9, 9) is the top right one, which it does not.
        EXPECT_EQ(image.GetPixelIndex(9, 0), asked == 1 ? 2 : 1);
        // The top row counted from the bottom is row 0 from the top, outside the second frame's
        // rows 4 to 11.
        EXPECT_EQ(image.GetPixelIndex(9, 9), 1);
        // Column 3 lies left of the second frame's first column, so frame 0 shows there for both
        // frames asked.
        EXPECT_EQ(image.GetPixelIndex(3, 0), 1);
    }

    // Without a global table, frames smaller than the screen are tiles of one true-colour
    // picture: a tile reaching past the screen is clipped too. A red 2 x 2 tile at the top
    // left, a green one at (3, 3) of a 4 x 4 screen, of which one pixel shows.
    std::vector<BYTE> tiles = HandGif(4, 4, 0, 0, 2, 2, false, false, {1, 1, 1, 1});
    tiles.pop_back();  // the trailer
    const std::vector<BYTE> green = HandGif(4, 4, 3, 3, 2, 2, false, false, {2, 2, 2, 2});
    // Offset 13 skips the 6-byte signature and 7-byte screen descriptor of the green file, which
    // has no global table. What follows, its image descriptor onward, is appended as a second
    // frame after the red one.
    tiles.insert(tiles.end(), green.begin() + 13, green.end());
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, tiles, CxImageFormat::Gif)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 4u);
    EXPECT_EQ(image.GetHeight(), 4u);
    // The red tile covers the top-left 2 x 2, which is row 3 counted from the bottom. The green
    // tile's only visible pixel, (3, 3) from the top, is (3, 0) from the bottom, and (2, 0) stays
    // black.
    EXPECT_EQ(image.GetPixelColor(0, 3).rgbRed, 255);
    EXPECT_EQ(image.GetPixelColor(3, 0).rgbGreen, 255);
    EXPECT_EQ(image.GetPixelColor(2, 0).rgbGreen, 0);
}

TEST(Gif, AllFramesAreKeptWhenAsked)
{
    CxImage a = Frame(5, 3, 1, 0, 0, 1, -1), b = Frame(5, 3, 2, 0, 0, 1, -1), c = Frame(5, 3, 3, 0, 0, 1, -1);
    CxImage* frames[] = {&a, &b, &c};
    CxImageGIF gif;
    CxMemFile file;
    file.Open();
    ASSERT_TRUE(gif.Encode(&file, frames, 3));
    std::vector<BYTE> bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
    CxImage image;
    // Keeping all frames makes each one available through GetFrame. SetFrame(2) still decides
    // which frame the CxImage itself holds.
    image.SetRetreiveAllFrames(true);
    image.SetFrame(2);
    ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Gif));
    ASSERT_EQ(image.GetNumFrames(), 3);
    for (LONG i = 0; i < 3; i++) {
        ASSERT_NE(image.GetFrame(i), nullptr);
        EXPECT_EQ(image.GetFrame(i)->GetPixelIndex(2, 1), i + 1);
    }
    // The image itself holds the asked-for third frame, index 3.
    EXPECT_EQ(image.GetPixelIndex(2, 1), 3);
    std::string path = imagingtest::ScratchFolder() + "/three.gif";
    imagingtest::WriteFile(path, bytes);
    // giftext must see exactly three image descriptors in the written file.
    EXPECT_EQ(GiftextImages(path).size(), 3u);
}

TEST(Gif, LoopCountsAndComments)
{
    struct Case {
        int loops;
        bool block;
        int written;
    };
    // written is the count stored in the file: loops 0 writes 0, loops 1 writes no block at all,
    // and loops 5 stores 4.
    for (Case c : {Case{0, true, 0}, Case{1, false, 0}, Case{5, true, 4}}) {
        CxImage a = Frame(2, 2, 1, 0, 0, 0, -1), b = Frame(2, 2, 2, 0, 0, 0, -1);
        CxImage* frames[] = {&a, &b};
        CxImageGIF gif;
        gif.SetLoops(c.loops);
        gif.SetComment("made here");
        CxMemFile file;
        file.Open();
        ASSERT_TRUE(gif.Encode(&file, frames, 2));
        std::string bytes(reinterpret_cast<const char*>(file.GetBuffer(false)), size_t(file.Size()));
        size_t at = bytes.find("NETSCAPE2.0");
        EXPECT_EQ(at != std::string::npos, c.block) << c.loops;
        if (at != std::string::npos) {
            // After the 11 identifier bytes come the sub-block length and the sub-block id, so the
            // little-endian loop count is at offsets 13 and 14.
            EXPECT_EQ(BYTE(bytes[at + 13]) | (BYTE(bytes[at + 14]) << 8), c.written) << c.loops;
        }

        CxImageGIF reader;
        CxMemFile in(reinterpret_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
        ASSERT_TRUE(reader.Decode(&in));
        // The comment extension must survive the round trip unchanged.
        EXPECT_STREQ(reader.GetComment(), "made here");
        if (c.block) {
            EXPECT_EQ(reader.GetLoops(), c.written);
        }
    }
}

TEST(Gif, AnimationEncoderErrors)
{
    CxImage good = Frame(2, 2, 1, 0, 0, 0, -1);
    CxImage empty;
    CxImage rgb = imagingtest::MakeRamp(2, 2);
    CxMemFile file;
    file.Open();
    struct Case {
        const char* name;
        CxFile* file;
        std::vector<CxImage*> images;
        int count;
        const char* message;
    };
    std::vector<Case> cases = {
        {"no_file", nullptr, {&good}, 1, "invalid file pointer"},
        {"no_images", &file, {}, 0, "multipage GIF, no images!"},
        {"null_first", &file, {nullptr}, 1, "multipage GIF, no images!"},
        {"null_later", &file, {&good, nullptr}, 2, "Bad image pointer"},
        {"empty", &file, {&good, &empty}, 2, "Empty image"},
        {"true_colour", &file, {&good, &rgb}, 2,
         "CxImageGIF::Encode cannot create animated GIFs with a true color frame. Use DecreaseBpp before"},
    };
    for (Case& c : cases) {
        CxImageGIF gif;
        // An empty image list is passed as a null array, so "no_images" checks a null frames
        // pointer with count 0.
        EXPECT_FALSE(gif.Encode(c.file, c.images.empty() ? nullptr : c.images.data(), c.count)) << c.name;
        EXPECT_STREQ(gif.GetLastError(), c.message) << c.name;
    }
}

namespace {

// A 5 x 4 picture over a global table of 4 colours, whose data starts with the LZW minimum
// code size `codeSize` and holds `codes` (12 bits each: a clear, every pixel as a plain code,
// the end); `cut` drops the data after the code size.
std::vector<BYTE> WideCodeGif(unsigned codeSize, bool cut = false)
{
    Bytes b;
    // A 5 x 4 screen whose packed byte 0x81 announces a 4-entry global table. The image
    // descriptor's zero packed byte means no local table and no interlacing.
    b.text("GIF89a").u16(5).u16(4).u8(0x81).u8(0).u8(0);
    b.raw({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    b.u8(',').u16(0).u16(0).u16(5).u16(4).u8(0);
    b.u8(codeSize);
    if (cut)
        return b.data;
    // The code width is fixed at codeSize + 1. That holds because one clear code and 20 pixel
    // codes add only about 20 entries, far from the next width boundary (for size 11, 2050 grows
    // to about 2069 against 4096). The end code is clear + 1.
    const unsigned width = codeSize + 1, clear = 1u << codeSize;
    std::vector<BYTE> data;
    unsigned acc = 0, bits = 0;
    auto code = [&](unsigned c) {
        acc |= c << bits;
        bits += width;
        while (bits >= 8) {
            data.push_back(BYTE(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    code(clear);
    for (unsigned y = 0; y < 4; y++)
        for (unsigned x = 0; x < 5; x++)
            code((x + 2 * y) % 4);
    code(clear + 1);
    if (bits)
        data.push_back(BYTE(acc));
    // All the data fits one sub-block; for size 11 it is 22 codes of 12 bits, 33 bytes.
    b.u8(unsigned(data.size())).raw(data).u8(0).u8(';');
    return b.data;
}

} // namespace

// Writers that start their codes at 12 bits (minimum code size 11) make pictures other readers
// show; ImageMagick judges what ours shows. Refusals name their cause.
TEST(Gif, MinimumCodeSizeElevenDecodesAndRefusalsSayWhy)
{
    const std::vector<BYTE> gif = WideCodeGif(11);
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, gif, CxImageFormat::Gif)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), 5u);
    ASSERT_EQ(image.GetHeight(), 4u);
    for (LONG y = 0; y < 4; y++)
        for (LONG x = 0; x < 5; x++)
            EXPECT_EQ(image.GetPixelIndex(x, 3 - y), BYTE((x + 2 * y) % 4)) << x << "," << y;
    const std::string path = imagingtest::ScratchFolder() + "/code-size-11.gif";
    imagingtest::WriteFile(path, gif);
    // ImageMagick's reading of the same file is the reference for what the decoded picture shows.
    EXPECT_EQ(codectest::Differences(codectest::FromImage(image), codectest::MagickPicture(path)), 0u);

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        const char* message;
    };
    // Code size 12 leaves no room for a first code within 12 bits, and size 1 is below the minimum
    // the refusal names. The cut file stops right after the code size byte.
    const Case cases[] = {
        {"code_size_12", WideCodeGif(12), "GIF: LZW minimum code size 12 is outside 2 to 11"},
        {"code_size_1", WideCodeGif(1), "GIF: LZW minimum code size 1 is outside 2 to 11"},
        {"cut_after_code_size", WideCodeGif(11, true), "GIF: the file ends before the image data"},
    };
    for (const Case& c : cases) {
        CxImage refused;
        EXPECT_FALSE(codectest::Decode(refused, c.bytes, CxImageFormat::Gif)) << c.name;
        EXPECT_STREQ(refused.GetLastError(), c.message) << c.name;
    }
}

TEST(Gif, SignatureAndFrameNumberFailWithoutAMessage)
{
    std::vector<BYTE> good = HandGif(2, 1, 0, 0, 2, 1, true, false, {1, 2});
    std::vector<BYTE> bad = good;
    // Only the version digit of the signature changes.
    bad[3] = '7';  // "GIF7..."
    CxImage image;
    EXPECT_FALSE(codectest::Decode(image, bad, CxImageFormat::Gif));
    EXPECT_STREQ(image.GetLastError(), "");
    image.SetFrame(1);
    // Asking for frame 1 of a single-frame file fails, but the count found while reading is still
    // stored.
    EXPECT_FALSE(codectest::Decode(image, good, CxImageFormat::Gif));
    EXPECT_EQ(image.GetNumFrames(), 1);  // the count still reaches the caller
}

TEST(Gif, FixturesDecode)
{
    CxImage hopper;
    ASSERT_TRUE(hopper.Load(codectest::Fixture("gif/pillow-hopper.gif").c_str(), CxImageFormat::Gif));
    EXPECT_EQ(codectest::Differences(codectest::FromImage(hopper),
                                     codectest::MagickPicture(codectest::Fixture("gif/pillow-hopper.gif"))),
              0u);
    for (const char* name : {"gif/pillow-dispose_prev.gif", "gif/pillow-transparent_dispose.gif",
                             "gif/imagers-mixed-disposal.gif"}) {
        std::string path = codectest::Fixture(name);
        // %n prints the frame count once per frame, so only the first line is compared.
        imagingtest::ToolResult frames = imagingtest::RunTool({"identify-im6.q16", "-format", "%n\n", path});
        CxImage first;
        ASSERT_TRUE(first.Load(path.c_str(), CxImageFormat::Gif)) << name;
        int count = first.GetNumFrames();
        // Our frame count must match ImageMagick's.
        EXPECT_EQ(std::to_string(count) + "\n", frames.output.substr(0, frames.output.find('\n') + 1)) << name;
        for (int i = 0; i < count; i++) {
            CxImage frame;
            frame.SetFrame(i);
            EXPECT_TRUE(frame.Load(path.c_str(), CxImageFormat::Gif)) << name << " frame " << i;
            // Every frame must come out at the first frame's width, the screen's, whatever the
            // frame's own size.
            EXPECT_EQ(frame.GetWidth(), first.GetWidth());
        }
    }
}
