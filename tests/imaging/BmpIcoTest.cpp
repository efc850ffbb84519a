/*
 * Tests the BMP and icon codecs against bitmaps built byte by byte here and against files made by
 * other tools. MakeBmp turns a BmpSpec into a file and DecodeToRgb runs it through the decoder.
 * Every parameterised form must yield ExpectedPicture, the 4 x 3 picture drawn from kPalette and
 * kIndexRows. Further tests cover bit-field and 32-bit pixels, run-length clipping, header-only
 * queries and exact error texts. Encoded files are decoded again and read by netpbm and
 * ImageMagick, and those tools' own files and fixtures must decode as they read them. MakeIcon
 * builds one-entry icons to check how masks, unused palette entries and alpha become transparency.
 */
#include "CodecTestSupport.h"
#include "imaging/CxImageBMP.h"
#include "imaging/CxImageICO.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using codectest::Bytes;
using codectest::Rgb;

namespace {

// Describes one bitmap for MakeBmp. The defaults are a 2 x 2, 24-bit, uncompressed file with a
// 40-byte header. Pixels are copied as given, so row order, padding and run-length codes are up to
// the caller.
struct BmpSpec {
    int width = 2;
    int height = 2;
    int bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // bit-field masks after the header
    std::vector<BYTE> pixels;
    // false leaves out the 14-byte file header, giving a bare DIB that starts with the info
    // header.
    bool fileHeader = true;
    // Selects the 12-byte core header, which has 16-bit dimensions and three-byte palette entries;
    // headerSize, compression and masks are then not written.
    bool coreHeader = false;
    // The size the header claims. Below 40, the 40 bytes of fields are still written, so the claim
    // does not match them; above 40, the gap is filled with zeros.
    uint32_t headerSize = 40;
};

// Writes the info header, then any masks, then the palette, and puts the file header in front. The
// pixel offset is 14 plus the info size: a 40-byte header with the 9-entry palette is 76 bytes, so
// the offset is 90, and 12 bytes of 8-bit pixels make a 102-byte file.
std::vector<BYTE> MakeBmp(const BmpSpec& s)
{
    Bytes info;
    if (s.coreHeader) {
        info.u32(12).u16(unsigned(s.width)).u16(unsigned(s.height)).u16(1).u16(unsigned(s.bits));
        for (uint32_t c : s.palette)
            info.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF);
    } else {
        info.u32(s.headerSize).u32(uint32_t(s.width)).u32(uint32_t(s.height)).u16(1).u16(unsigned(s.bits));
        // Writes the compression, an image size of 0, equal horizontal and vertical resolution,
        // the palette size as the colour count, and 0 important colours.
        info.u32(s.compression).u32(0).u32(3780).u32(3780).u32(uint32_t(s.palette.size())).u32(0);
        for (uint32_t i = 40; i < s.headerSize; i++)
            info.u8(0);
        for (uint32_t m : s.masks)
            info.u32(m);
        for (uint32_t c : s.palette)
            info.u32(c);
    }
    Bytes file;
    if (s.fileHeader) {
        // The file size field counts both headers and the pixels.
        uint32_t offset = 14 + uint32_t(info.data.size());
        file.u16(0x4D42).u32(offset + uint32_t(s.pixels.size())).u16(0).u16(0).u32(offset);
    }
    file.raw(info.data).raw(s.pixels);
    return file.data;
}

// A picture that does not decode gives an empty Rgb, so the comparison reports differences instead
// of the test stopping.
Rgb DecodeToRgb(const std::vector<BYTE>& bytes, DWORD type = CxImageFormat::Bmp)
{
    CxImage image;
    if (!codectest::Decode(image, bytes, type))
        return Rgb{};
    return codectest::FromImage(image);
}

// A 4 x 3 picture in every form below: top row red, green, blue, white; middle row
// black, grey 0x80, yellow, cyan; bottom row all 0x10.
const std::vector<uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000,
                                        0x808080, 0xFFFF00, 0x00FFFF, 0x101010};
// Each row is 4 bytes, already a multiple of 4, so an 8-bit file needs no row padding.
const BYTE kIndexRows[3][4] = {{8, 8, 8, 8}, {4, 5, 6, 7}, {0, 1, 2, 3}};  // bottom row first

// Returns the 12 index bytes in file order, bottom row first.
std::vector<BYTE> IndexRows8()
{
    // Sized once and written in place (GCC 12 warns, wrongly, of an overflow in the growing
    // inserts, which stops a Release build with warnings as errors).
    std::vector<BYTE> rows(sizeof kIndexRows);
    std::copy(&kIndexRows[0][0], &kIndexRows[0][0] + sizeof kIndexRows, rows.begin());
    return rows;
}

// Walks kIndexRows from its last row, so the result is top row first, and writes each 0x00RRGGBB
// entry as red, green, blue.
Rgb ExpectedPicture()
{
    Rgb p;
    p.width = 4;
    p.height = 3;
    for (int y = 2; y >= 0; y--)
        for (int x = 0; x < 4; x++) {
            uint32_t c = kPalette[kIndexRows[y][x]];
            p.pixels.insert(p.pixels.end(), {BYTE(c >> 16), BYTE(c >> 8), BYTE(c)});
        }
    return p;
}

// Writes blue, green, red per pixel, 12 bytes a row with no padding. Bottom-up order starts with
// kIndexRows[0], the grey row; top-down order starts with kIndexRows[2]: red, green, blue, white.
std::vector<BYTE> Rows24(bool topDown)
{
    std::vector<BYTE> rows;
    for (int i = 0; i < 3; i++) {
        int y = topDown ? 2 - i : i;
        for (int x = 0; x < 4; x++) {
            uint32_t c = kPalette[kIndexRows[y][x]];
            rows.insert(rows.end(), {BYTE(c), BYTE(c >> 8), BYTE(c >> 16)});
        }
    }
    return rows;
}

} // namespace

struct BmpCase {
    const char* name;
    BmpSpec spec;
};

class BmpForms : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpForms, DecodeToTheSamePicture)
{
    EXPECT_EQ(codectest::Differences(DecodeToRgb(MakeBmp(GetParam().spec)), ExpectedPicture()), 0u);
}

// Builds a 4 x 3 spec; only depths of 8 bits or fewer get the 9-entry palette.
BmpSpec Spec(int bits, std::vector<BYTE> pixels)
{
    BmpSpec s;
    s.width = 4;
    s.height = 3;
    s.bits = bits;
    s.pixels = std::move(pixels);
    if (bits <= 8)
        s.palette = kPalette;
    return s;
}

std::vector<BmpCase> BmpFormCases()
{
    std::vector<BmpCase> cases;
    cases.push_back({"rgb24", Spec(24, Rows24(false))});
    BmpSpec topDown = Spec(24, Rows24(true));
    // A negative height marks rows stored top row first, matching Rows24(true).
    topDown.height = -3;
    cases.push_back({"top_down", topDown});
    BmpSpec bare = Spec(8, IndexRows8());
    bare.fileHeader = false;
    cases.push_back({"headerless_dib", bare});
    BmpSpec core = Spec(8, IndexRows8());
    core.coreHeader = true;
    // The core header carries no colour count, so the palette is given all 256 entries of an 8-bit
    // table.
    core.palette.resize(256, 0);
    cases.push_back({"os2_core_header", core});
    cases.push_back({"indexed8", Spec(8, IndexRows8())});
    // RLE8: bottom row one run; middle row an absolute run; top row runs of one pixel.
    cases.push_back({"rle8", [] {
                         // 4, 8 is four pixels of index 8, and 0, 0 ends a line. 0, 4 followed by
                         // four indexes is an absolute run; its byte count is even, so it needs no
                         // pad. Each 1, n is one pixel of index n, and 0, 1 ends the bitmap.
                         BmpSpec s = Spec(8, {4, 8, 0, 0, 0, 4, 4, 5, 6, 7, 0, 0, 1, 0, 1, 1, 1, 2, 1, 3, 0, 1});
                         s.compression = 1;
                         return s;
                     }()});
    // RLE4 of the same picture with 16 colours: runs alternate nibbles
    cases.push_back({"rle4", [] {
                         // Each byte holds two pixels: 4, 0x88 is four pixels of 8, 0, 4, 0x45,
                         // 0x67 is an absolute run of 4, 5, 6, 7, and 2, 0x01 and 2, 0x23 give 0,
                         // 1 and 2, 3. The palette is padded to the 16 entries of a 4-bit table.
                         BmpSpec s = Spec(4, {4, 0x88, 0, 0, 0, 4, 0x45, 0x67, 0, 0, 2, 0x01, 2, 0x23, 0, 1});
                         s.compression = 2;
                         s.palette.resize(16, 0);
                         return s;
                     }()});
    return cases;
}

// Each case is named by its name field, which gtest requires to be a valid, unique test name.
INSTANTIATE_TEST_SUITE_P(Bmp, BmpForms, ::testing::ValuesIn(BmpFormCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same 9 colours, stored once as three-byte core entries and once as four-byte entries, must
// give identical palettes.
TEST(Bmp, CoreHeaderPaletteEqualsTheFourByteForm)
{
    BmpSpec core = Spec(8, IndexRows8());
    core.coreHeader = true;
    core.palette.resize(256, 0);
    CxImage a, b;
    ASSERT_TRUE(codectest::Decode(a, MakeBmp(core), CxImageFormat::Bmp));
    ASSERT_TRUE(codectest::Decode(b, MakeBmp(Spec(8, IndexRows8())), CxImageFormat::Bmp));
    for (int i = 0; i < 9; i++) {
        RGBQUAD ca = a.GetPaletteColor(BYTE(i)), cb = b.GetPaletteColor(BYTE(i));
        EXPECT_EQ(std::memcmp(&ca, &cb, 4), 0) << i;
    }
}

// Decodes two 2 x 2 pictures of one colour: in one every fourth byte is 0, in the other the last
// pixel in file order has 7. All zeros means no alpha; one nonzero byte keeps an alpha channel,
// read back at (1, 1) as 7. Either way the colour is held at 24 bits per pixel.
TEST(Bmp, ThirtyTwoBitAlphaOnlyWhenSomeFourthByteIsSet)
{
    for (BYTE fourth : {BYTE(0), BYTE(7)}) {
        std::vector<BYTE> px;
        for (int i = 0; i < 4; i++)
            px.insert(px.end(), {10, 20, 30, BYTE(i == 3 ? fourth : 0)});
        BmpSpec s = Spec(32, px);
        s.width = 2;
        s.height = 2;
        CxImage image;
        ASSERT_TRUE(codectest::Decode(image, MakeBmp(s), CxImageFormat::Bmp));
        EXPECT_EQ(image.AlphaIsValid(), fourth != 0);
        EXPECT_EQ(image.GetBpp(), 24);
        if (fourth) {
            EXPECT_EQ(image.AlphaGet(1, 1), 7);
        }
    }
}

// Compression 0 is the default 5-5-5 layout; compression 3 takes the three masks written after the
// header.
TEST(Bmp, SixteenBitMasks)
{
    struct Case {
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint16_t pixel;
        BYTE r, g, b;
    };
    // Fields narrower than a byte are scaled to 0..255: full is 255, half near 128.
    std::vector<Case> cases = {
        {0, {}, 0x7FFF, 255, 255, 255},
        {0, {}, 0x7C00, 255, 0, 0},
        {0, {}, 0x4210, 132, 132, 132},
        {0, {}, 0x0421, 8, 8, 8},
        {3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0, 255, 0},
        {3, {0xF800, 0x07E0, 0x001F}, 0xF81F, 255, 0, 255},
        {3, {0xF800, 0x07E0, 0x001F}, 0x0400, 0, 130, 0},
        {3, {0x0F00, 0x00F0, 0x000F}, 0x0F81, 255, 136, 17},
        {3, {0x0004, 0x0002, 0x0001}, 0x0005, 255, 0, 255},
    };
    // Each field is scaled by 255 over its largest value and rounded. 0x4210 holds 16 in every
    // 5-bit field, and 16 × 255 / 31 ≈ 131.6 gives 132. 0x0400 holds 32 in the 6-bit green field,
    // and 32 × 255 / 63 ≈ 129.5 gives 130.
    for (const Case& c : cases) {
        Bytes px;
        // The two zero bytes pad the one-pixel row to 4 bytes.
        px.u16(c.pixel).u16(0);
        BmpSpec s = Spec(16, px.data);
        s.masks = c.masks;
        s.width = 1;
        s.height = 1;
        s.compression = c.compression;
        CxImage image;
        ASSERT_TRUE(codectest::Decode(image, MakeBmp(s), CxImageFormat::Bmp));
        RGBQUAD q = image.GetPixelColor(0, 0);
        EXPECT_EQ(q.rgbRed, c.r) << std::hex << c.pixel;
        EXPECT_EQ(q.rgbGreen, c.g) << std::hex << c.pixel;
        EXPECT_EQ(q.rgbBlue, c.b) << std::hex << c.pixel;
    }
}

// An escape of -1 asks for the header only. Decode reports success and fills in the 4 x 3 size and
// the type, but makes no pixels, so the codec holds no valid image.
TEST(Bmp, DimensionQueryReadsNoPixels)
{
    CxImage image;
    image.SetEscape(-1);
    CxImageBMP bmp;
    bmp.CopyInfo(image);
    std::vector<BYTE> bytes = MakeBmp(Spec(24, Rows24(false)));
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    EXPECT_TRUE(bmp.Decode(&file));
    EXPECT_EQ(bmp.GetHeader().biWidth, 4);
    EXPECT_EQ(bmp.GetHeader().biHeight, 3);
    EXPECT_EQ(bmp.GetType(), DWORD(CxImageFormat::Bmp));
    EXPECT_FALSE(bmp.IsValid());
}

// In the RLE8 data, a run of 255 in a 4-pixel row still sets (3, 0) to 1, and 0, 0 ends the line.
// The absolute run of 200 twos then sets (3, 1) to 2. The delta of 250, 250 and the run of 9 after
// it point outside the picture, and decoding must still succeed.
TEST(Bmp, RunsAndDeltasThatLeaveThePictureAreClipped)
{
    // a run of 255 in a 4-pixel row, an absolute run of 200, a delta far outside
    std::vector<BYTE> rle = {255, 1, 0, 0, 0, 200};
    rle.insert(rle.end(), 200, 2);
    rle.insert(rle.end(), {0, 2, 250, 250, 9, 3, 0, 1});
    BmpSpec s = Spec(8, rle);
    s.compression = 1;
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, MakeBmp(s), CxImageFormat::Bmp));
    EXPECT_EQ(image.GetPixelIndex(3, 0), 1);
    EXPECT_EQ(image.GetPixelIndex(3, 1), 2);

    // In the RLE4 data, 255, 0x12 fills row 0 with 1 and 2 alternating. After the line end, the
    // delta 3, 1 moves to x 3 of row 2, where 1, 0x40 puts one pixel of 4. The absolute run of 255
    // pixels needs 128 bytes and starts past the row's end.
    std::vector<BYTE> rle4 = {255, 0x12, 0, 0, 0, 2, 3, 1, 1, 0x40, 0, 255};
    rle4.insert(rle4.end(), 128, 0x56);
    BmpSpec s4 = Spec(4, rle4);
    s4.compression = 2;
    s4.palette.resize(16, 0);
    ASSERT_TRUE(codectest::Decode(image, MakeBmp(s4), CxImageFormat::Bmp));
    EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 2);
    EXPECT_EQ(image.GetPixelIndex(3, 2), 4);  // the delta (3, 1) landed on an odd pixel
}

// Each malformed file must fail with exactly its message in GetLastError.
TEST(Bmp, Errors)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        const char* message;
    };
    BmpSpec small = Spec(24, Rows24(false));
    BmpSpec badSize = small;
    // The header claims 20 bytes although 40 are written.
    badSize.headerSize = 20;
    BmpSpec rle24 = small;
    // RLE8 compression on 24-bit pixels; below it come bit fields on 8-bit pixels and RLE8 on
    // 32-bit pixels.
    rle24.compression = 1;
    BmpSpec fields8 = Spec(8, IndexRows8());
    fields8.compression = 3;
    BmpSpec huge = small;
    // 60000 x 60000 at 24 bits would need far more than the 36 pixel bytes given.
    huge.width = 60000;
    huge.height = 60000;
    BmpSpec comp32 = Spec(32, std::vector<BYTE>(48, 0));
    comp32.compression = 1;
    // A JPEG or PNG file inside the bitmap (bit count 0), and the OS/2 2.x compressions, whose
    // data is far smaller than the picture it makes.
    BmpSpec jpeg = Spec(24, std::vector<BYTE>(20, 0xFF));
    jpeg.bits = 0;
    jpeg.compression = 4;
    BmpSpec png = jpeg;
    png.compression = 5;
    BmpSpec os2Rle24 = Spec(24, std::vector<BYTE>(8, 0));
    // A 64-byte header gives compression values 3 and 4 their OS/2 meanings, Huffman 1D and RLE24.
    // A 40-byte header with bit count 0 instead reads 4 and 5 as JPEG and PNG.
    os2Rle24.headerSize = 64;
    os2Rle24.width = os2Rle24.height = 500;
    os2Rle24.compression = 4;
    BmpSpec os2Huffman = Spec(1, std::vector<BYTE>(8, 0));
    os2Huffman.headerSize = 64;
    os2Huffman.palette = {0, 0xFFFFFF};
    os2Huffman.compression = 3;
    std::vector<Case> cases = {
        {"short", {'B', 'M', 1, 2}, "Not a BMP"},
        {"small_header", MakeBmp(badSize), "Error reading BMP info"},
        {"rle_24_bits", MakeBmp(rle24), "unknown compression"},
        {"bitfields_8_bits", MakeBmp(fields8), "compression type not supported"},
        {"rle_32_bits", MakeBmp(comp32), "unknown compression"},
        {"too_large", MakeBmp(huge), "BMP: the picture is larger than its data"},
        {"jpeg", MakeBmp(jpeg), "BMP: JPEG compression is not supported"},
        {"png", MakeBmp(png), "BMP: PNG compression is not supported"},
        {"os2_rle24", MakeBmp(os2Rle24), "BMP: OS/2 RLE24 compression is not supported"},
        {"os2_huffman", MakeBmp(os2Huffman), "BMP: OS/2 Huffman 1D compression is not supported"},
    };
    for (const Case& c : cases) {
        CxImage image;
        EXPECT_FALSE(codectest::Decode(image, c.bytes, CxImageFormat::Bmp)) << c.name;
        EXPECT_STREQ(image.GetLastError(), c.message) << c.name;
    }
}

// The odd 37-pixel width makes each 24-bit row 111 bytes, padded to 112, and gives padded rows at
// the lower depths too. Each encoded file must decode back to its source and read the same through
// bmptopnm and ImageMagick.
TEST(Bmp, EncodedFilesReadBackAndByPeers)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(37, 23);
    CxImage indexed(ramp);
    ASSERT_TRUE(indexed.DecreaseBpp(8));
    CxImage mono(ramp);
    ASSERT_TRUE(mono.DecreaseBpp(1));
    CxImage four(ramp);
    ASSERT_TRUE(four.DecreaseBpp(4));
    struct Case {
        const char* name;
        CxImage* image;
    };
    for (Case c : {Case{"rgb24", &ramp}, Case{"indexed8", &indexed}, Case{"indexed4", &four}, Case{"mono", &mono}}) {
        std::vector<BYTE> bytes = codectest::Encode(*c.image, CxImageFormat::Bmp);
        ASSERT_FALSE(bytes.empty()) << c.name;
        Rgb expected = codectest::FromImage(*c.image);
        EXPECT_EQ(codectest::Differences(DecodeToRgb(bytes), expected), 0u) << c.name;
        std::string path = folder + "/" + c.name + ".bmp";
        imagingtest::WriteFile(path, bytes);
        EXPECT_EQ(codectest::Differences(codectest::ToolPicture({"bmptopnm", path}), expected), 0u) << c.name;
        EXPECT_EQ(codectest::Differences(codectest::MagickPicture(path), expected), 0u) << c.name;
    }

    // An alpha channel makes the encoder write 32 bits per pixel.
    CxImage alpha(ramp);
    alpha.AlphaCreate();
    alpha.AlphaSet(5, 5, 17);
    std::vector<BYTE> bytes = codectest::Encode(alpha, CxImageFormat::Bmp);
    // Offset 28 is the bit count: 14 bytes of file header, then 4 bytes of size, 4 of width, 4 of
    // height and 2 of planes.
    EXPECT_EQ(bytes[28], 32);  // bit count
    CxImage back;
    ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Bmp));
    EXPECT_TRUE(back.AlphaIsValid());
    EXPECT_EQ(back.AlphaGet(5, 5), 17);
    // A pixel whose alpha was not set reads back fully opaque, and the colours match the ramp
    // without alpha.
    EXPECT_EQ(back.AlphaGet(6, 5), 255);
    EXPECT_EQ(codectest::Differences(codectest::FromImage(back), codectest::FromImage(ramp)), 0u);
}

// Has ImageMagick write BMP versions 2, 3 and 4 at several depths, with RLE8, alpha and 5-6-5
// pixels, and has netpbm write a 24-bit file. Our decoding must match ImageMagick's reading of
// each of its files and match the ramp for netpbm's file.
TEST(Bmp, FilesMadeByPeersDecodeAsTheyReadThem)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(29, 17);
    std::string ppm = folder + "/ramp.ppm";
    imagingtest::WriteFile(ppm, codectest::PpmBytes(codectest::FromImage(ramp)));
    struct Maker {
        const char* name;
        std::vector<std::string> argv;
    };
    std::vector<Maker> makers = {
        {"im_bmp3_24", {"convert-im6.q16", ppm, "-type", "TrueColor", "bmp3:" + folder + "/im_bmp3_24.bmp"}},
        {"im_bmp3_8", {"convert-im6.q16", ppm, "-colors", "200", "bmp3:" + folder + "/im_bmp3_8.bmp"}},
        {"im_bmp3_4", {"convert-im6.q16", ppm, "-colors", "16", "bmp3:" + folder + "/im_bmp3_4.bmp"}},
        {"im_rle8", {"convert-im6.q16", ppm, "-colors", "60", "-compress", "RLE", "bmp3:" + folder + "/im_rle8.bmp"}},
        {"im_bmp2", {"convert-im6.q16", ppm, "-colors", "100", "bmp2:" + folder + "/im_bmp2.bmp"}},
        {"im_bmp4_32", {"convert-im6.q16", ppm, "-alpha", "set", "bmp:" + folder + "/im_bmp4_32.bmp"}},
        {"im_rgb565", {"convert-im6.q16", ppm, "-define", "bmp:subtype=RGB565", "bmp:" + folder + "/im_rgb565.bmp"}},
    };
    for (const Maker& m : makers) {
        ASSERT_EQ(imagingtest::RunTool(m.argv).exitCode, 0) << m.name;
        std::string path = folder + "/" + m.name + ".bmp";
        Rgb theirs = codectest::MagickPicture(path);
        ASSERT_GT(theirs.width, 0) << m.name;
        // 5- and 6-bit channels: ImageMagick repeats the high bits below, we leave zeros
        int tolerance = std::string(m.name) == "im_rgb565" ? 7 : 0;
        EXPECT_LE(codectest::MaxDifference(DecodeToRgb(imagingtest::ReadFile(path)), theirs), tolerance) << m.name;
    }
    std::string netpbm = folder + "/netpbm.bmp";
    // ppmtobmp writes to standard output, so the bytes come from the tool's output, not from a
    // file.
    imagingtest::ToolResult r = imagingtest::RunTool({"ppmtobmp", "-bpp", "24", ppm});
    ASSERT_EQ(r.exitCode, 0);
    std::vector<BYTE> bytes(r.output.begin(), r.output.end());
    EXPECT_EQ(codectest::Differences(DecodeToRgb(bytes), codectest::FromImage(ramp)), 0u);
}

TEST(Bmp, FixturesDecodeAsImageMagickReadsThem)
{
    for (const char* name : {"bmp/pal8rle.bmp", "bmp/rgb16-565.bmp", "bmp/rgba32.bmp"}) {
        std::string path = codectest::Fixture(name);
        Rgb theirs = codectest::MagickPicture(path);
        ASSERT_GT(theirs.width, 0) << name;
        CxImage image;
        ASSERT_TRUE(image.Load(path.c_str(), CxImageFormat::Bmp)) << name << image.GetLastError();
        // 5-6-5 samples are scaled to 0..255; ImageMagick repeats their high bits into the
        // low ones instead, which is at most one step away.
        int tolerance = std::string(name) == "bmp/rgb16-565.bmp" ? 1 : 0;
        EXPECT_LE(codectest::MaxDifference(codectest::FromImage(image), theirs), tolerance) << name;
    }
    // run-length files that jump over pixels and runs that overflow: decoded, bounded
    for (const char* name : {"bmp/pal4rletrns.bmp", "bmp/lenient-rle_overflow.bmp"}) {
        CxImage image;
        EXPECT_TRUE(image.Load(codectest::Fixture(name).c_str(), CxImageFormat::Bmp)) << name;
    }
    // a bit-field file with an alpha mask keeps its alpha
    CxImage rgba;
    ASSERT_TRUE(rgba.Load(codectest::Fixture("bmp/rgba32.bmp").c_str(), CxImageFormat::Bmp));
    ASSERT_TRUE(rgba.AlphaIsValid());
    // A smallest alpha below 255 shows that the alpha mask was applied, not only that a channel
    // exists.
    BYTE lowest = 255;
    for (LONG y = 0; y < LONG(rgba.GetHeight()); y++)
        for (LONG x = 0; x < LONG(rgba.GetWidth()); x++)
            lowest = std::min(lowest, rgba.AlphaGet(x, y));
    EXPECT_LT(lowest, 255);
}

////////////////////////////////////////////////////////////////////////////////
// Icons

namespace {

// Builds a one-entry icon: a 6-byte directory header (reserved 0, type 1, count 1), one 16-byte
// entry, and the image at offset 22. The bitmap header gives twice the height because the AND mask
// rows follow the pixel rows. The entry's colour count is the palette size, written as one byte.
std::vector<BYTE> MakeIcon(int width, int height, int bits, const std::vector<uint32_t>& palette,
                           const std::vector<BYTE>& pixels, const std::vector<BYTE>& mask)
{
    Bytes dib;
    dib.u32(40).u32(uint32_t(width)).u32(uint32_t(height * 2)).u16(1).u16(unsigned(bits)).u32(0).u32(0);
    dib.u32(0).u32(0).u32(uint32_t(palette.size())).u32(0);
    for (uint32_t c : palette)
        dib.u32(c);
    dib.raw(pixels).raw(mask);
    Bytes file;
    file.u16(0).u16(1).u16(1);
    file.u8(unsigned(width)).u8(unsigned(height)).u8(unsigned(palette.size())).u8(0).u16(1).u16(unsigned(bits));
    file.u32(uint32_t(dib.data.size())).u32(22);
    return file.raw(dib.data).data;
}

} // namespace

// A row of 8 four-bit pixels is 4 bytes, and an 8-bit mask row is 1 byte padded to 4. With every
// pixel masked, index 0 becomes transparent and each colour becomes 255 minus itself. Entry 1,
// written from 0x102030, has red 0x10, green 0x20 and blue 0x30, and so reads back as 0xEF, 0xDF,
// 0xCF.
TEST(Icon, MaskOfAllOnesGivesTheInvertedPictureWithTransparentIndexZero)
{
    // 8 x 2, 4 bits: rows of index 1; mask rows are 4 bytes
    std::vector<BYTE> pixels(8, 0x11);
    std::vector<BYTE> mask(8, 0xFF);
    std::vector<uint32_t> palette(16, 0);
    palette[1] = 0x102030;
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, MakeIcon(8, 2, 4, palette, pixels, mask), CxImageFormat::Ico));
    EXPECT_EQ(image.GetTransIndex(), 0);
    RGBQUAD c = image.GetPaletteColor(1);
    EXPECT_EQ(c.rgbRed, 255 - 0x10);
    EXPECT_EQ(c.rgbGreen, 255 - 0x20);
    EXPECT_EQ(c.rgbBlue, 255 - 0x30);
}

// Each row holds indexes 0 to 7, and mask 0xF0 covers its first four pixels. Entries 8 to 15 are
// unused, and here 15 is picked as transparent. Masked pixels take index 15 while the rest keep
// theirs, as (4, 1) keeps 4. Transparency rides on the index, so no alpha channel is made.
TEST(Icon, UnusedPaletteEntryBecomesTheTransparentIndex)
{
    // 8 x 2, 4 bits, indexes 0..7 used; the left half masked
    std::vector<BYTE> pixels = {0x01, 0x23, 0x45, 0x67, 0x01, 0x23, 0x45, 0x67};
    std::vector<BYTE> mask = {0xF0, 0, 0, 0, 0xF0, 0, 0, 0};
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; i++)
        palette[size_t(i)] = uint32_t(i * 0x0F0F0F);
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, MakeIcon(8, 2, 4, palette, pixels, mask), CxImageFormat::Ico));
    EXPECT_EQ(image.GetTransIndex(), 15);
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.GetPixelIndex(0, 0), 15);
    EXPECT_EQ(image.GetPixelIndex(3, 1), 15);
    EXPECT_EQ(image.GetPixelIndex(4, 1), 4);
}

// Whatever colour the masked pixels have, they end with alpha 0 and the two right pixels with 255.
// Pixels are written blue, green, red, so the unmasked blue is 200.
TEST(Icon, TrueColourEntriesKeepTheirMaskAsTransparency)
{
    // 4 x 2, 24 bits (rows of 12 bytes); the mask covers the two left pixels of each row.
    std::vector<BYTE> mask = {0xC0, 0, 0, 0, 0xC0, 0, 0, 0};
    struct Case {
        const char* name;
        BYTE maskedColour;  // the colour of masked pixels: one shared colour, or each its own
    };
    // maskedColour 0 gives every masked pixel the colour 0, 0, 50; 1 gives each masked pixel its
    // own multiple of 20.
    for (Case c : {Case{"masked pixels black", 0}, Case{"masked pixels of many colours", 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> pixels;
        for (int i = 0; i < 8; i++) {
            const bool masked = i % 4 < 2;
            const BYTE v = masked ? BYTE(c.maskedColour * (i + 1) * 20) : BYTE(200);
            pixels.insert(pixels.end(), {v, BYTE(v / 2), 50});
        }
        CxImage image;
        ASSERT_TRUE(codectest::Decode(image, MakeIcon(4, 2, 24, {}, pixels, mask), CxImageFormat::Ico));
        for (LONG y = 0; y < 2; y++)
            for (LONG x = 0; x < 4; x++)
                EXPECT_EQ(imagingtest::EffectiveAlpha(image, x, y), x < 2 ? 0 : 255) << x << "," << y;
        EXPECT_EQ(image.GetPixelColor(3, 1).rgbBlue, 200);
    }
}

TEST(Icon, ThirtyTwoBitEntriesAreShownByTheirAlphaWhateverTheMask)
{
    // 2 x 1 with alpha 255 and 128, an AND mask of all ones (as many writers leave it).
    std::vector<BYTE> pixels = {10, 20, 30, 255, 40, 50, 60, 128};
    std::vector<BYTE> mask = {0xFF, 0xFF, 0xFF, 0xFF};
    CxImage image;
    // With nonzero alpha, the mask of all ones is ignored and the fourth byte is the alpha.
    ASSERT_TRUE(codectest::Decode(image, MakeIcon(2, 1, 32, {}, pixels, mask), CxImageFormat::Ico));
    RGBQUAD c = image.GetPixelColor(0, 0);
    EXPECT_EQ(c.rgbBlue, 10);
    EXPECT_EQ(c.rgbGreen, 20);
    EXPECT_EQ(c.rgbRed, 30);
    EXPECT_EQ(imagingtest::EffectiveAlpha(image, 0, 0), 255);
    EXPECT_EQ(imagingtest::EffectiveAlpha(image, 1, 0), 128);
    // Alpha of all zeros is an old-style entry: its mask decides.
    std::vector<BYTE> noAlpha = {10, 20, 30, 0, 40, 50, 60, 0};
    std::vector<BYTE> half = {0x80, 0, 0, 0};
    CxImage old;
    ASSERT_TRUE(codectest::Decode(old, MakeIcon(2, 1, 32, {}, noAlpha, half), CxImageFormat::Ico));
    // Mask byte 0x80 covers pixel 0 only.
    EXPECT_EQ(imagingtest::EffectiveAlpha(old, 0, 0), 0);
    EXPECT_EQ(imagingtest::EffectiveAlpha(old, 1, 0), 255);
    EXPECT_EQ(old.GetPixelColor(1, 0).rgbRed, 60);
}

// A 256 x 256 picture is stored as a PNG entry. The directory's one-byte width and height cannot
// hold 256, so they are written as 0. The PNG signature starts at 22, right after the 6-byte
// header and the 16-byte entry.
TEST(Icon, LargeIconsAreWrittenAsPngEntriesAndReadBack)
{
    CxImage ramp = imagingtest::MakeRamp(256, 256);
    std::vector<BYTE> bytes = codectest::Encode(ramp, CxImageFormat::Ico);
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_EQ(bytes[6], 0);  // width 0
    EXPECT_EQ(bytes[7], 0);  // height 0
    EXPECT_EQ(std::memcmp(&bytes[22], "\x89PNG", 4), 0);
    CxImage back;
    ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Ico));
    EXPECT_EQ(back.GetType(), DWORD(CxImageFormat::Ico));
    EXPECT_EQ(codectest::Differences(codectest::FromImage(back), codectest::FromImage(ramp)), 0u);
}

// Cutting the encoded file in half breaks the PNG entry, which must end in a failure with an error
// text and no image.
TEST(Icon, PngEntryThatFailsToDecodeIsAFailure)
{
    CxImage ramp = imagingtest::MakeRamp(300, 20);
    std::vector<BYTE> bytes = codectest::Encode(ramp, CxImageFormat::Ico);
    bytes.resize(bytes.size() / 2);
    CxImage back;
    EXPECT_FALSE(codectest::Decode(back, bytes, CxImageFormat::Ico));
    EXPECT_STRNE(back.GetLastError(), "");
    EXPECT_FALSE(back.IsValid());
}

// Byte 0 is the reserved field and byte 2 the type. A nonzero reserved field, a type of 3, or
// asking for frame 1 of a one-entry icon must each fail; no error text is checked.
TEST(Icon, HeaderAndFrameChecksFailQuietly)
{
    CxImage ramp = imagingtest::MakeRamp(16, 16);
    std::vector<BYTE> good = codectest::Encode(ramp, CxImageFormat::Ico);
    std::vector<BYTE> reserved = good;
    reserved[0] = 1;
    std::vector<BYTE> type3 = good;
    type3[2] = 3;
    for (const auto& bytes : {reserved, type3}) {
        CxImage image;
        EXPECT_FALSE(codectest::Decode(image, bytes, CxImageFormat::Ico));
    }
    CxImage second;
    second.SetFrame(1);
    EXPECT_FALSE(codectest::Decode(second, good, CxImageFormat::Ico));
}

// Each icon must decode back to its source and must convert through winicontopam to the same RGB,
// with pamchannel keeping only the first three channels. The alpha case sets row 3 to rising
// values and checks them from x 1 on.
TEST(Icon, EncodedIconsReadBackAndByPeers)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(32, 32);
    CxImage indexed(ramp);
    ASSERT_TRUE(indexed.DecreaseBpp(8));
    CxImage withAlpha(ramp);
    withAlpha.AlphaCreate();
    for (int x = 0; x < 32; x++)
        withAlpha.AlphaSet(x, 3, BYTE(x * 8));
    struct Case {
        const char* name;
        CxImage* image;
    };
    for (Case c : {Case{"rgb24", &ramp}, Case{"indexed8", &indexed}, Case{"alpha", &withAlpha}}) {
        std::vector<BYTE> bytes = codectest::Encode(*c.image, CxImageFormat::Ico);
        ASSERT_FALSE(bytes.empty()) << c.name;
        CxImage back;
        ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Ico)) << c.name;
        Rgb expected = codectest::FromImage(*c.image);
        EXPECT_EQ(codectest::Differences(codectest::FromImage(back), expected), 0u) << c.name;
        std::string path = folder + "/" + c.name + ".ico";
        imagingtest::WriteFile(path, bytes);
        Rgb peer = codectest::ToolPicture(
            {"sh", "-c", "winicontopam \"$1\" | pamchannel -tupletype RGB 0 1 2 | pamtopnm", "sh", path});
        if (std::string(c.name) == "alpha") {
            for (int x = 1; x < 32; x++) {
                EXPECT_EQ(back.AlphaGet(x, 3), BYTE(x * 8)) << x;
            }
        }
        EXPECT_EQ(codectest::Differences(peer, expected), 0u) << c.name;
    }
}

// Only pixels the mask leaves opaque are compared in colour. EffectiveAlpha is called with the row
// flipped, height - 1 - y, to line up with the Rgb rows, and the [0] suffix makes ImageMagick read
// only the first entry.
TEST(Icon, FixturesDecode)
{
    CxImage masked;
    ASSERT_TRUE(masked.Load(codectest::Fixture("ico/bmp-24bpp-mask.ico").c_str(), CxImageFormat::Ico));
    Rgb theirs = codectest::MagickPicture(codectest::Fixture("ico/bmp-24bpp-mask.ico"));
    Rgb ours = codectest::FromImage(masked);
    ASSERT_EQ(ours.width, theirs.width);
    // pixels the mask keeps are the same as ImageMagick's
    size_t compared = 0, differing = 0;
    for (int y = 0; y < ours.height; y++)
        for (int x = 0; x < ours.width; x++)
            if (imagingtest::EffectiveAlpha(masked, x, ours.height - 1 - y) == 255) {
                compared++;
                differing += std::memcmp(ours.At(x, y), theirs.At(x, y), 3) != 0;
            }
    EXPECT_GT(compared, 0u);
    EXPECT_EQ(differing, 0u);
    // and the mask makes the same pixels transparent as ImageMagick's alpha
    Rgb alpha = codectest::ToolPicture(
        {"convert-im6.q16", codectest::Fixture("ico/bmp-24bpp-mask.ico") + "[0]", "-alpha", "extract", "pgm:-"});
    ASSERT_EQ(alpha.width, ours.width);
    size_t transparent = 0, alphaDiffering = 0;
    for (int y = 0; y < ours.height; y++)
        for (int x = 0; x < ours.width; x++) {
            const BYTE mine = imagingtest::EffectiveAlpha(masked, x, ours.height - 1 - y);
            transparent += mine == 0;
            alphaDiffering += mine != alpha.At(x, y)[0];
        }
    EXPECT_GT(transparent, 0u);
    EXPECT_EQ(alphaDiffering, 0u);

    // A PNG entry loads with the icon type and keeps its alpha.
    CxImage png;
    ASSERT_TRUE(png.Load(codectest::Fixture("ico/png-32bpp-alpha.ico").c_str(), CxImageFormat::Ico));
    EXPECT_EQ(png.GetType(), DWORD(CxImageFormat::Ico));
    EXPECT_TRUE(png.AlphaIsValid());
}

// An entry whose directory gives the doubled height, as its bitmap header does: the picture is
// 16 x 16, as ImageMagick reads it, with the same pixels and the same masked corner; a query
// of the dimensions alone says so too.
TEST(Icon, DoubledDirectoryHeightGivesTheRealHeight)
{
    const std::string path = codectest::Fixture("ico/made-doubled-height.ico");
    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), CxImageFormat::Ico)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 16u);
    EXPECT_EQ(image.GetHeight(), 16u);
    const Rgb theirs = codectest::MagickPicture(path);
    ASSERT_EQ(theirs.height, 16);
    const Rgb ours = codectest::FromImage(image);
    size_t compared = 0, differing = 0, transparent = 0;
    for (int y = 0; y < ours.height; y++)
        for (int x = 0; x < ours.width; x++) {
            const BYTE alpha = imagingtest::EffectiveAlpha(image, x, ours.height - 1 - y);
            transparent += alpha == 0;
            if (alpha == 255) {
                compared++;
                differing += std::memcmp(ours.At(x, y), theirs.At(x, y), 3) != 0;
            }
        }
    // Of the 256 pixels, the 16 of the 4 x 4 corner are masked, leaving 240 compared.
    EXPECT_EQ(compared, 16u * 16u - 16u);
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(transparent, 16u) << "the masked 4 x 4 corner";

    CxImage query;
    // The header-only query must halve the doubled height too.
    query.SetEscape(-1);
    CxImageICO ico;
    ico.CopyInfo(query);
    std::vector<BYTE> bytes = imagingtest::ReadFile(path);
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    EXPECT_TRUE(ico.Decode(&file));
    EXPECT_EQ(ico.GetHeader().biWidth, 16);
    EXPECT_EQ(ico.GetHeader().biHeight, 16);
}

// Icons from pamtowinicon, in the netpbm_png variant with -pngthreshold 1, and from ImageMagick
// must each decode to the 48 x 48 source unchanged.
TEST(Icon, IconsMadeByPeersDecodeAsTheyReadThem)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(48, 48);
    Rgb source = codectest::FromImage(ramp);
    std::string ppm = folder + "/ramp.ppm";
    imagingtest::WriteFile(ppm, codectest::PpmBytes(source));
    struct Maker {
        const char* name;
        std::vector<std::string> argv;
    };
    std::vector<Maker> makers = {
        {"netpbm", {"sh", "-c", "pamtowinicon \"$1\" > \"$2\"", "sh", ppm, folder + "/netpbm.ico"}},
        {"netpbm_png", {"sh", "-c", "pamtowinicon -pngthreshold 1 \"$1\" > \"$2\"", "sh", ppm, folder + "/netpbm_png.ico"}},
        {"magick", {"convert-im6.q16", ppm, folder + "/magick.ico"}},
    };
    for (const Maker& m : makers) {
        ASSERT_EQ(imagingtest::RunTool(m.argv).exitCode, 0) << m.name;
        std::string path = folder + "/" + m.name + ".ico";
        CxImage image;
        ASSERT_TRUE(image.Load(path.c_str(), CxImageFormat::Ico)) << m.name << image.GetLastError();
        EXPECT_EQ(codectest::Differences(codectest::FromImage(image), source), 0u) << m.name;
    }
}
