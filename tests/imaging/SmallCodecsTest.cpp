/*
 * Tests the TGA, PCX, WBMP and metafile codecs against hand-built byte streams, reference fixtures
 * and the netpbm and ImageMagick tools. Header builders (TgaHeader, Placeable, Enhanced) assemble
 * files with the Bytes writer. Pictures are decoded through codectest::Decode, turned into Rgb
 * with FromImage and compared with Differences. Cross-reading writes files into a scratch folder
 * so the command-line tools can read the same bytes. Each error table checks that decoding fails
 * and that GetLastError returns the exact message, and each codec that cannot save a given image
 * must return empty output with a message.
 */
#include "CodecTestSupport.h"
#include "imaging/CxImagePCX.h"
#include "imaging/CxImageTGA.h"
#include "imaging/CxImageWBMP.h"
#include "imaging/CxImageWMF.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

#include <cstring>

using codectest::Bytes;
using codectest::Rgb;

namespace {

// Writes the 18-byte TGA header: ID length 0, colour-map type 1 only when a map length is given,
// image type, first map entry 0, map length, map entry size, x and y origin 0, width, height,
// pixel depth and descriptor.
Bytes TgaHeader(unsigned type, unsigned width, unsigned height, unsigned depth, unsigned descriptor,
                unsigned mapLength = 0, unsigned mapEntry = 0)
{
    Bytes b;
    b.u8(0).u8(mapLength ? 1 : 0).u8(type).u16(0).u16(mapLength).u8(mapEntry);
    b.u16(0).u16(0).u16(width).u16(height).u8(depth).u8(descriptor);
    return b;
}

// A failed decode returns an empty Rgb instead of asserting, so the caller's Differences check
// reports it.
Rgb Decoded(const std::vector<BYTE>& bytes, DWORD type)
{
    CxImage image;
    if (!codectest::Decode(image, bytes, type))
        return Rgb{};
    return codectest::FromImage(image);
}

// Writes the bytes to disk and returns the path, so that external tools read exactly what the
// codec produced.
std::string Save(const std::string& folder, const std::string& name, const std::vector<BYTE>& bytes)
{
    std::string path = folder + "/" + name;
    imagingtest::WriteFile(path, bytes);
    return path;
}

} // namespace

TEST(Tga, RunPacketCrossingARowEndGoesOnInTheNextRow)
{
    // 3 x 2, bottom-left origin: a run of 5 of A, then a raw packet of B
    Bytes b = TgaHeader(10, 3, 2, 24, 0);
    // Type 10 is run-length true colour. 0x84 has the run bit set with count 4 + 1 = 5 copies of
    // blue 10, green 20, red 30. 0x00 is a raw packet of one pixel. The run fills all 3 pixels of
    // row 0 and then the first 2 of row 1, so the raw pixel lands at (2, 1).
    b.u8(0x84).u8(10).u8(20).u8(30).u8(0x00).u8(40).u8(50).u8(60);
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, b.data, CxImageFormat::Tga));
    for (LONG x = 0; x < 3; x++) {
        EXPECT_EQ(image.GetPixelColor(x, 0).rgbBlue, 10) << x;
    }
    EXPECT_EQ(image.GetPixelColor(1, 1).rgbRed, 30);
    EXPECT_EQ(image.GetPixelColor(2, 1).rgbBlue, 40);
    EXPECT_EQ(image.GetPixelColor(2, 1).rgbRed, 60);
}

TEST(Tga, TopLeftAndBottomLeftTwinsAgreeWithAlpha)
{
    // 2 x 2, 32 bits: pixel (x, picture row y) = (x, y, 7, alpha 100 + 10x + y)
    auto px = [](Bytes& b, int x, int y) { b.u8(unsigned(x)).u8(unsigned(y)).u8(7).u8(unsigned(100 + 10 * x + y)); };
    // Descriptor 0x08 gives 8 alpha bits with a bottom-left origin, and 0x28 adds bit 5 for a
    // top-left origin. Each file therefore lists rows in its own order but describes the same
    // picture.
    Bytes bottom = TgaHeader(2, 2, 2, 32, 0x08), top = TgaHeader(2, 2, 2, 32, 0x28);
    for (int y : {1, 0})
        for (int x = 0; x < 2; x++)
            px(bottom, x, y);
    for (int y : {0, 1})
        for (int x = 0; x < 2; x++)
            px(top, x, y);
    CxImage a, b;
    ASSERT_TRUE(codectest::Decode(a, bottom.data, CxImageFormat::Tga));
    ASSERT_TRUE(codectest::Decode(b, top.data, CxImageFormat::Tga));
    for (LONG y = 0; y < 2; y++)
        for (LONG x = 0; x < 2; x++) {
            // The first 6 bytes of a row are two 24-bit pixels, so colour must decode identically
            // while alpha is compared separately.
            EXPECT_EQ(std::memcmp(a.GetBits(DWORD(y)), b.GetBits(DWORD(y)), 6), 0);
            EXPECT_EQ(a.AlphaGet(x, y), b.AlphaGet(x, y));
            // CxImage row y is picture row 1 - y, because picture rows here count from the top.
            // Example: CxImage (1, 0) is picture row 1, so alpha = 100 + 10 + 1 = 111.
            EXPECT_EQ(a.AlphaGet(x, y), 100 + 10 * x + (1 - y));
        }
}

TEST(Tga, PixelDepthsAndColourMaps)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        BYTE r, g, b;
    };
    Bytes p16 = TgaHeader(2, 1, 1, 16, 0);
    // 0x7FFF has all three 5-bit fields at 31, which must become 255.
    p16.u16(0x7FFF);
    Bytes p15 = TgaHeader(2, 1, 1, 15, 0);
    // 0x001F sets only the lowest five bits, which hold blue.
    p15.u16(0x001F);
    Bytes map24 = TgaHeader(1, 1, 1, 8, 0, 2, 24);
    // Two 24-bit map entries in blue, green, red order, followed by pixel index 1, so the pixel is
    // red 3, green 2, blue 1.
    map24.u8(0).u8(0).u8(0).u8(1).u8(2).u8(3).u8(1);
    Bytes half = TgaHeader(2, 1, 1, 16, 0);
    // 16 of 31 must come out as 132.
    half.u16(0x4210);  // 16 of 31 in every channel
    Bytes run16 = TgaHeader(10, 1, 1, 16, 0);
    // A run packet of one pixel with only the green field set.
    run16.u8(0x80).u16(0x03E0);
    Bytes map16 = TgaHeader(1, 1, 1, 8, 0, 2, 16);
    // Map entry 1 is 0x7C00, only the red field, so index 1 decodes as pure red.
    map16.u16(0).u16(0x7C00).u8(1);
    Bytes grey = TgaHeader(3, 1, 1, 8, 0);
    grey.u8(77);
    std::vector<Case> cases = {
        // Five bits a channel are scaled to the whole byte: full intensity is 255.
        {"16_bit_white", p16.data, 255, 255, 255},
        {"15_bit_blue", p15.data, 0, 0, 255},
        {"16_bit_half", half.data, 132, 132, 132},
        {"16_bit_run_green", run16.data, 0, 255, 0},
        {"map_24", map24.data, 3, 2, 1},
        {"map_16", map16.data, 255, 0, 0},
        {"grey", grey.data, 77, 77, 77},
    };
    for (const Case& c : cases) {
        CxImage image;
        ASSERT_TRUE(codectest::Decode(image, c.bytes, CxImageFormat::Tga)) << c.name;
        RGBQUAD q = image.GetPixelColor(0, 0);
        EXPECT_EQ(q.rgbRed, c.r) << c.name;
        EXPECT_EQ(q.rgbGreen, c.g) << c.name;
        EXPECT_EQ(q.rgbBlue, c.b) << c.name;
    }
}

TEST(Tga, Errors)
{
    struct Case {
        std::vector<BYTE> bytes;
        const char* message;
    };
    // In order: no bytes; image type 4; zero width; pixel depth 12; a 300-entry map for 8-bit
    // indices; a valid header with no pixel data; and 65535 x 65535 at 32 bits.
    std::vector<Case> cases = {
        {{}, "Not a TGA"},
        {TgaHeader(4, 2, 2, 24, 0).data, "Unknown TGA image type"},
        {TgaHeader(2, 0, 2, 24, 0).data, "bad TGA header"},
        {TgaHeader(2, 2, 2, 12, 0).data, "bad TGA header"},
        {TgaHeader(1, 2, 2, 8, 0, 300, 24).data, "bad TGA header"},
        {TgaHeader(2, 2, 2, 24, 0).data, "corrupted TGA"},
        // The refusal names the cause: a picture past the memory cap.
        {TgaHeader(2, 65535, 65535, 32, 0).data, "CXIMAGE_MAX_MEMORY exceeded"},
    };
    for (const Case& c : cases) {
        CxImage image;
        EXPECT_FALSE(codectest::Decode(image, c.bytes, CxImageFormat::Tga)) << c.message;
        EXPECT_STREQ(image.GetLastError(), c.message);
    }
    CxImage mono(4, 4, 1);
    // A 1-bit image gives empty output, and the message names the accepted depths.
    EXPECT_TRUE(codectest::Encode(mono, CxImageFormat::Tga).empty());
    EXPECT_STREQ(mono.GetLastError(), "Bit depth must be 8 or 24");
}

TEST(Tga, CrossReadWithNetpbm)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(41, 27);
    Rgb source = codectest::FromImage(ramp);
    std::string ppm = Save(folder, "ramp.ppm", codectest::PpmBytes(source));
    // Each netpbm-made file, true-colour or mapped and with or without run-length packets, is
    // decoded here and compared with tgatoppm's reading of the same file.
    for (const char* form : {"-rgb", "-cmap"}) {
        for (bool rle : {false, true}) {
            std::vector<std::string> argv = {"ppmtotga", form};
            if (!rle)
                argv.push_back("-norle");
            argv.push_back(ppm);
            if (std::string(form) == "-cmap") {
                // Replaces the whole argument list with a shell pipeline that quantizes to 200
                // colours before ppmtotga -cmap. The path is passed as $1 after "sh", which fills
                // $0, so it is never spliced into the command text.
                argv = {"sh", "-c", std::string("pnmquant 200 \"$1\" | ppmtotga -cmap") + (rle ? "" : " -norle"), "sh", ppm};
            }
            imagingtest::ToolResult r = imagingtest::RunTool(argv);
            ASSERT_EQ(r.exitCode, 0) << form;
            std::string path = Save(folder, std::string("netpbm") + form + (rle ? "-rle" : "") + ".tga",
                                    std::vector<BYTE>(r.output.begin(), r.output.end()));
            EXPECT_EQ(codectest::Differences(Decoded(imagingtest::ReadFile(path), CxImageFormat::Tga),
                                             codectest::ToolPicture({"tgatoppm", path})),
                      0u)
                << path;
        }
    }

    CxImage indexed(ramp);
    ASSERT_TRUE(indexed.DecreaseBpp(8));
    CxImage alpha(ramp);
    alpha.AlphaCreate();
    alpha.AlphaSet(3, 3, 9);
    struct Case {
        const char* name;
        CxImage* image;
    };
    // Each encoded file must decode back to its source both here and in tgatoppm; for the alpha
    // case, the single alpha value of 9 set at (3, 3) must also survive.
    for (Case c : {Case{"rgb24", &ramp}, Case{"indexed8", &indexed}, Case{"alpha32", &alpha}}) {
        std::vector<BYTE> bytes = codectest::Encode(*c.image, CxImageFormat::Tga);
        std::string path = Save(folder, std::string(c.name) + ".tga", bytes);
        Rgb expected = codectest::FromImage(*c.image);
        CxImage back;
        ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Tga)) << c.name;
        EXPECT_EQ(codectest::Differences(codectest::FromImage(back), expected), 0u) << c.name;
        EXPECT_EQ(codectest::Differences(codectest::ToolPicture({"tgatoppm", path}), expected), 0u) << c.name;
        if (c.image == &alpha) {
            EXPECT_EQ(back.AlphaGet(3, 3), 9);
        }
    }
}

TEST(Tga, FixturesDecodeAsImageMagickReadsThem)
{
    // The fixtures cover run-length and uncompressed, colour and grey, 24- and 32-bit, and a
    // top-left RLE file with alpha; each must match ImageMagick's pixels.
    for (const char* name : {"tga/ctc24.tga", "tga/ubw8.tga", "tga/utc32.tga", "tga/cbw8.tga",
                             "tga/pillow-200x32_rgba_tl_rle.tga"}) {
        std::string path = codectest::Fixture(name);
        CxImage image;
        ASSERT_TRUE(image.Load(path.c_str(), CxImageFormat::Tga)) << name << image.GetLastError();
        EXPECT_EQ(codectest::Differences(codectest::FromImage(image), codectest::MagickPicture(path)), 0u) << name;
    }
}

////////////////////////////////////////////////////////////////////////////////
// PCX

TEST(Pcx, OddWidthsGetAPadByteAndReadBack)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(5, 3);
    CxImage indexed(ramp);
    ASSERT_TRUE(indexed.DecreaseBpp(8));
    for (CxImage* image : {&ramp, &indexed}) {
        std::vector<BYTE> bytes = codectest::Encode(*image, CxImageFormat::Pcx);
        ASSERT_GT(bytes.size(), 128u);
        // Bytes 66 and 67 of the 128-byte PCX header hold bytes per line per plane: 5 pixels at 8
        // bits is 5, padded to 6.
        EXPECT_EQ(bytes[66] | (bytes[67] << 8), 6);  // bytes per line rounded up to even
        Rgb expected = codectest::FromImage(*image);
        EXPECT_EQ(codectest::Differences(Decoded(bytes, CxImageFormat::Pcx), expected), 0u);
        std::string path = Save(folder, "odd.pcx", bytes);
        EXPECT_EQ(codectest::Differences(codectest::ToolPicture({"pcxtoppm", path}), expected), 0u);
    }
}

TEST(Pcx, WhiteBlackPaletteIsWrittenInvertedSoReadersSeeThePicture)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage mono(10, 4, 1, CxImageFormat::Pcx);
    mono.SetPaletteColor(0, 255, 255, 255);
    mono.SetPaletteColor(1, 0, 0, 0);
    // Index 0 is white and fills the picture, with one black pixel at (2, 1); both this decoder
    // and pcxtoppm must show that same picture.
    mono.Clear(0);
    mono.SetPixelIndex(2, 1, 1);
    std::vector<BYTE> bytes = codectest::Encode(mono, CxImageFormat::Pcx);
    Rgb expected = codectest::FromImage(mono);
    EXPECT_EQ(codectest::Differences(Decoded(bytes, CxImageFormat::Pcx), expected), 0u);
    std::string path = Save(folder, "mono.pcx", bytes);
    EXPECT_EQ(codectest::Differences(codectest::ToolPicture({"pcxtoppm", path}), expected), 0u);
}

TEST(Pcx, EveryDepthCrossReads)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage ramp = imagingtest::MakeRamp(66, 31);
    CxImage four(ramp);
    ASSERT_TRUE(four.DecreaseBpp(4));
    CxImage mono(ramp);
    ASSERT_TRUE(mono.DecreaseBpp(1));
    CxImage alpha(ramp);
    alpha.AlphaCreate();
    alpha.AlphaSet(1, 2, 33);
    struct Case {
        const char* name;
        CxImage* image;
    };
    // Covers 24-bit, 4-bit, 1-bit and 24-bit with alpha; the alpha file is checked only by round
    // trip, including the alpha value of 33 at (1, 2).
    for (Case c : {Case{"rgb24", &ramp}, Case{"four", &four}, Case{"mono", &mono}, Case{"alpha", &alpha}}) {
        std::vector<BYTE> bytes = codectest::Encode(*c.image, CxImageFormat::Pcx);
        Rgb expected = codectest::FromImage(*c.image);
        CxImage back;
        ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Pcx)) << c.name;
        EXPECT_EQ(codectest::Differences(codectest::FromImage(back), expected), 0u) << c.name;
        std::string path = Save(folder, std::string(c.name) + ".pcx", bytes);
        if (c.image != &alpha) {
            EXPECT_EQ(codectest::Differences(codectest::ToolPicture({"pcxtoppm", path}), expected), 0u) << c.name;
        }
        else {
            EXPECT_EQ(back.AlphaGet(1, 2), 33);
        }
    }
    std::string ppm = Save(folder, "ramp.ppm", codectest::PpmBytes(codectest::FromImage(ramp)));
    // Quantizes to 256 colours and lets ppmtopcx write 24-bit and 8-bit files, each of which must
    // decode the same here as in pcxtoppm.
    for (const char* option : {"-24bit", "-8bit"}) {
        imagingtest::ToolResult r = imagingtest::RunTool(
            {"sh", "-c", std::string("pnmquant 256 \"$1\" | ppmtopcx ") + option, "sh", ppm});
        ASSERT_EQ(r.exitCode, 0);
        std::string path = Save(folder, std::string("netpbm") + option + ".pcx",
                                std::vector<BYTE>(r.output.begin(), r.output.end()));
        EXPECT_EQ(codectest::Differences(Decoded(imagingtest::ReadFile(path), CxImageFormat::Pcx),
                                         codectest::ToolPicture({"pcxtoppm", path})),
                  0u)
            << option;
    }
}

TEST(Pcx, Errors)
{
    CxImage ramp = imagingtest::MakeRamp(6, 4);
    CxImage indexed(ramp);
    ASSERT_TRUE(indexed.DecreaseBpp(8));
    std::vector<BYTE> good = codectest::Encode(indexed, CxImageFormat::Pcx);
    // Copies the good encoding with one byte replaced, so that each case breaks exactly one header
    // field.
    auto with = [&](size_t at, BYTE value) {
        std::vector<BYTE> b = good;
        b[at] = value;
        return b;
    };
    // The first 140 bytes are the 128-byte header plus 12 bytes, too few for the 6 x 4 picture.
    std::vector<BYTE> cut(good.begin(), good.begin() + 140);
    std::vector<BYTE> noMap = good;
    // The byte 769 from the end is the marker before the 768-byte palette; changing it to 0x0B
    // must be reported as a bad signature.
    noMap[noMap.size() - 769] = 0x0B;
    std::vector<BYTE> spanning(good.begin(), good.begin() + 128);
    // 0xFF is a run byte whose low six bits give 63 copies of value 1, more than the 24 bytes of a
    // 6 x 4, 8-bit image.
    spanning.insert(spanning.end(), {0xFF, 1});
    struct Case {
        std::vector<BYTE> bytes;
        const char* message;
    };
    // Byte 0 is the manufacturer (must be 10), byte 2 the encoding, and byte 65 the plane count; a
    // 3-byte file is too short to read at all.
    std::vector<Case> cases = {
        {{10, 5, 1}, "Can't read PCX image"},
        {with(0, 11), "Error: Not a PCX file"},
        {with(2, 0), "PCX file has unknown encoding scheme"},
        {with(65, 5), "Can't handle image with more than 4 planes"},
        {cut, "corrupted PCX"},
        {spanning, "repeat count spans end of image"},
        {noMap, "bad color map signature"},
    };
    for (const Case& c : cases) {
        CxImage image;
        EXPECT_FALSE(codectest::Decode(image, c.bytes, CxImageFormat::Pcx)) << c.message;
        EXPECT_STREQ(image.GetLastError(), c.message);
    }
}

TEST(Pcx, FixturesMatchTheirReferenceDecodes)
{
    // The reference PNGs hold the expected pixels and are decoded with this library's PNG codec.
    for (auto [pcx, png] : {std::pair{"pcx/CGA_FSD.PCX", "pcx/CGA_FSD.ref.png"},
                            std::pair{"pcx/marbles.pcx", "pcx/marbles.ref.png"}}) {
        CxImage ours, reference;
        ASSERT_TRUE(ours.Load(codectest::Fixture(pcx).c_str(), CxImageFormat::Pcx)) << pcx << ours.GetLastError();
        ASSERT_TRUE(reference.Load(codectest::Fixture(png).c_str(), CxImageFormat::Png));
        EXPECT_EQ(codectest::Differences(codectest::FromImage(ours), codectest::FromImage(reference)), 0u) << pcx;
    }
    // one-bit pictures are black and white whatever the header's map says, as netpbm reads them
    std::string path = codectest::Fixture("pcx/pillow-pil184.pcx");
    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), CxImageFormat::Pcx));
    EXPECT_EQ(image.GetWidth(), 447u);
    EXPECT_EQ(codectest::Differences(codectest::FromImage(image), codectest::ToolPicture({"pcxtoppm", path})), 0u);
}

////////////////////////////////////////////////////////////////////////////////
// WBMP

TEST(Wbmp, SizesAreMultiByteIntegers)
{
    // A width of 200 is written as a multi-byte integer: 200 = 1 x 128 + 72, giving 0x81
    // (continuation bit plus 1) and then 0x48, followed by the height 3. Rows pack 8 pixels per
    // byte, so 200 pixels take 25 bytes and 3 rows take 75. The pixel at x = 199 is the last bit
    // of its row.
    CxImage mono(200, 3, 1, CxImageFormat::Wbmp);
    mono.SetGrayPalette();
    mono.Clear(0);
    mono.SetPixelIndex(199, 0, 1);
    std::vector<BYTE> bytes = codectest::Encode(mono, CxImageFormat::Wbmp);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 5), (std::vector<BYTE>{0, 0, 0x81, 0x48, 3}));
    EXPECT_EQ(bytes.size(), 5u + 25 * 3);
    Rgb expected = codectest::FromImage(mono);
    EXPECT_EQ(codectest::Differences(Decoded(bytes, CxImageFormat::Wbmp), expected), 0u);
    std::string path = Save(imagingtest::ScratchFolder(), "mono.wbmp", bytes);
    EXPECT_EQ(codectest::Differences(codectest::ToolPicture({"wbmptopbm", path}), expected), 0u);

    // Round trips through wbmptopbm and pbmtowbmp, so that a WBMP written by netpbm also decodes
    // to the same picture.
    imagingtest::ToolResult r = imagingtest::RunTool({"sh", "-c", "wbmptopbm \"$1\" | pbmtowbmp", "sh", path});
    EXPECT_EQ(codectest::Differences(Decoded(std::vector<BYTE>(r.output.begin(), r.output.end()), CxImageFormat::Wbmp),
                                     expected),
              0u);
}

TEST(Wbmp, Errors)
{
    struct Case {
        std::vector<BYTE> bytes;
        const char* message;
    };
    // In order: no bytes; a width whose continuation byte is missing; a width written in six
    // bytes, five with continuation bits; type 1; and zero width.
    std::vector<Case> cases = {
        {{}, "Not a WBMP"},
        {{0, 0, 0x81}, "Not a WBMP"},
        {{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1}, "Not a WBMP"},
        {{1, 0, 4, 4}, "Unsupported WBMP type"},
        {{0, 0, 0, 4}, "Corrupted WBMP"},
    };
    for (const Case& c : cases) {
        CxImage image;
        EXPECT_FALSE(codectest::Decode(image, c.bytes, CxImageFormat::Wbmp));
        EXPECT_STREQ(image.GetLastError(), c.message);
    }
    CxImage colour = imagingtest::MakeRamp(3, 3);
    // A 24-bit image gives empty output; only the 1-bit images above are encoded.
    EXPECT_TRUE(codectest::Encode(colour, CxImageFormat::Wbmp).empty());
    EXPECT_STREQ(colour.GetLastError(), "Can't save this image as WBMP");
}

////////////////////////////////////////////////////////////////////////////////
// Metafiles

namespace {

// A placeable metafile: bounding box, units per inch and records (function, parameters).
std::vector<BYTE> Placeable(int right, int bottom, unsigned inch,
                            const std::vector<std::pair<unsigned, std::vector<int>>>& records)
{
    // Each record is its size in 16-bit words (3 for the 32-bit size and the function, plus one
    // per parameter), the function, and then the parameters truncated to 16 bits.
    Bytes body;
    for (const auto& [function, params] : records) {
        body.u32(uint32_t(3 + params.size())).u16(function);
        for (int p : params)
            body.u16(unsigned(p) & 0xFFFF);
    }
    // The 3-word record with function 0 ends the record list.
    body.u32(3).u16(0);
    Bytes head;
    // Standard metafile header: type 1, a 9-word header, version 0x300, file size in words (18
    // header bytes plus the body, halved), object count 4, largest record 10 and no parameters.
    head.u16(1).u16(9).u16(0x300).u32(uint32_t((18 + body.data.size()) / 2)).u16(4).u32(10).u16(0);
    Bytes file;
    // Placeable header: key, handle, bounding box left, top, right and bottom, units per inch and
    // reserved. The checksum is the XOR of its first ten 16-bit words.
    file.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(unsigned(right)).u16(unsigned(bottom)).u16(inch).u32(0);
    WORD sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= WORD(file.data[i] | (file.data[i + 1] << 8));
    file.u16(sum);
    return file.raw(head.data).raw(body.data).data;
}

std::vector<std::pair<unsigned, std::vector<int>>> LeftHalfRed(int w, int h)
{
    // Parameters are in reverse order as stored, so the window extent is written height first and
    // the rectangle as bottom, right, top, left.
    return {
        {0x020B, {0, 0}},                     // window origin
        {0x020C, {h, w}},                     // window extent
        {0x02FC, {0, 0x00FF, 0, 0}},          // solid red brush -> slot 0
        {0x012D, {0}},                        // select it
        {0x02FA, {5, 0, 0, 0, 0}},            // null pen -> slot 1
        {0x012D, {1}},
        {0x041B, {h, w / 2, 0, 0}},           // rectangle (0, 0) - (w/2, h)
    };
}

} // namespace

TEST(Wmf, PlaceableMetafileIsSizedByItsInchAndPlayed)
{
    // 1000 units at 1000 per inch is one inch, and 500 units is half an inch, which at 96 pixels
    // an inch gives 96 x 48.
    std::vector<BYTE> bytes = Placeable(1000, 500, 1000, LeftHalfRed(1000, 500));
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Wmf)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 96u);
    EXPECT_EQ(image.GetHeight(), 48u);
    RGBQUAD inside = image.GetPixelColor(10, 24), outside = image.GetPixelColor(80, 24);
    EXPECT_EQ(inside.rgbRed, 255);
    EXPECT_EQ(inside.rgbGreen, 0);
    // Undrawn pixels must carry the system window colour, so the expected background is read from
    // GetSysColor.
    COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(outside.rgbRed, GetRValue(window));
    EXPECT_EQ(outside.rgbBlue, GetBValue(window));

    CxImage detected;
    // Decoding with an unknown format must recognize the metafile and record its type.
    ASSERT_TRUE(codectest::Decode(detected, bytes, CxImageFormat::Unknown));
    EXPECT_EQ(detected.GetType(), DWORD(CxImageFormat::Wmf));
}

TEST(Wmf, LargeMetafilesAreShrunkToFourThousand)
{
    struct Case {
        int w, h, wantW, wantH;
    };
    // Larger sides are capped at 4000 and the other side scales with them: 3000 x 9000 becomes
    // 3000 x 4000 / 9000 = 1333.3, kept as 1333. Sizes under the cap are unchanged.
    for (Case c : {Case{10000, 5000, 4000, 2000}, Case{3000, 9000, 1333, 4000}, Case{5000, 5000, 4000, 4000},
                   Case{100, 50, 100, 50}}) {
        int w = c.w, h = c.h;
        CxImageWMF::ShrinkMetafile(w, h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
    CxImage image;
    // At 96 units an inch, 10000 x 5000 units is 10000 x 5000 pixels before the shrink to 4000 x
    // 2000.
    ASSERT_TRUE(codectest::Decode(image, Placeable(10000, 5000, 96, LeftHalfRed(10000, 5000)), CxImageFormat::Wmf));
    EXPECT_EQ(image.GetWidth(), 4000u);
    EXPECT_EQ(image.GetHeight(), 2000u);
    EXPECT_EQ(image.GetPixelColor(100, 1000).rgbRed, 255);
}

TEST(Wmf, EnhancedMetafileIsPlayedOverItsBounds)
{
    Bytes records;
    // Record sizes are in bytes. Type 39 creates brush 1 as solid with colour 0x00FF0000, which in
    // COLORREF order is blue.
    records.u32(39).u32(24).u32(1).u32(0).u32(0x00FF0000).u32(0);  // brush 1: blue
    records.u32(37).u32(12).u32(1);                                 // select brush 1
    // 0x80000008 has the stock-object bit set and selects the stock null pen, so the rectangle has
    // no outline.
    records.u32(37).u32(12).u32(0x80000008);                        // select the null pen
    records.u32(43).u32(24).u32(0).u32(0).u32(25).u32(30);          // rectangle
    records.u32(14).u32(20).u32(0).u32(16).u32(20);                 // EOF
    Bytes header;
    header.u32(1).u32(108).u32(0).u32(0).u32(50).u32(30);           // bounds
    header.u32(0).u32(0).u32(1323).u32(794);                        // frame (0.01 mm)
    header.u32(0x464D4520).u32(0x10000).u32(uint32_t(108 + records.data.size())).u32(6).u16(2).u16(0);
    header.u32(0).u32(0).u32(0).u32(1920).u32(1080).u32(508).u32(286).u32(0).u32(0).u32(0).u32(508000).u32(286000);
    // The header's own size field claims 108 bytes, so the fields written above must add up to
    // exactly that.
    ASSERT_EQ(header.data.size(), 108u);
    std::vector<BYTE> bytes = header.raw(records.data).data;
    CxImage image;
    ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Wmf)) << image.GetLastError();
    // The size is taken from the 50 x 30 bounds rectangle.
    EXPECT_EQ(image.GetWidth(), 50u);
    EXPECT_EQ(image.GetHeight(), 30u);
    EXPECT_EQ(image.GetPixelColor(5, 15).rgbBlue, 255);
    EXPECT_EQ(image.GetPixelColor(5, 15).rgbRed, 0);
    EXPECT_EQ(image.GetPixelColor(40, 15).rgbRed, GetRValue(GetSysColor(COLOR_WINDOW)));
}

namespace {

// An enhanced metafile of `w` x `h` pixels (at 96 pixels an inch) holding `records`; EOF is added.
std::vector<BYTE> Enhanced(int w, int h, const Bytes& records)
{
    Bytes body = records;
    // Appends the 20-byte EOF record that every file built here needs.
    body.u32(14).u32(20).u32(0).u32(16).u32(20);
    // Converts pixels at 96 an inch to hundredths of a millimetre for the frame; 40 pixels gives
    // 40 x 2540 / 96 = 1058.
    const auto hundredthsOfMm = [](int pixels) { return uint32_t(pixels * 2540 / 96); };
    Bytes header;
    header.u32(1).u32(108).u32(0).u32(0).u32(uint32_t(w)).u32(uint32_t(h));
    header.u32(0).u32(0).u32(hundredthsOfMm(w)).u32(hundredthsOfMm(h));
    header.u32(0x464D4520).u32(0x10000).u32(uint32_t(108 + body.data.size())).u32(6).u16(2).u16(0);
    header.u32(0).u32(0).u32(0).u32(1920).u32(1080).u32(508).u32(286).u32(0).u32(0).u32(0).u32(508000).u32(286000);
    return header.raw(body.data).data;
}

// Whether the pixel (x, y), counted from the top, is the red of the brushes below.
bool RedAt(CxImage& image, LONG x, LONG y)
{
    // CxImage row 0 is the bottom row, so the row is flipped to let callers count from the top, as
    // the drawing records do.
    const RGBQUAD c = image.GetPixelColor(x, LONG(image.GetHeight()) - 1 - y);
    return c.rgbRed == 255 && c.rgbGreen == 0 && c.rgbBlue == 0;
}

} // namespace

// The ellipse in (0, 0) - (40, 40) from the ray east to the ray north: with a red brush and no
// pen a pie fills the wedge (25, 12 lies in it on the centre's side of the chord), a chord the
// segment beyond the chord (33, 8), an arc nothing. Both kinds of metafile draw each record as
// its own shape, and polygons of 16-bit and 32-bit points alike (a four-sided one that also
// covers the corner at (5, 5)).
TEST(Wmf, ArcChordPieAndPolygonRecordsDrawTheirOwnShape)
{
    enum Shape { Arc, Chord, Pie, Polygon };
    struct Case {
        Shape shape;
        unsigned wmfFunction;  // 0 for none
        uint32_t emfType;
        bool wedge, segment, corner;
    };
    const Case cases[] = {
        {Arc, 0x0817, 45, false, false, false},     {Chord, 0x0830, 46, false, true, false},
        {Pie, 0x081A, 47, true, true, false},       {Polygon, 0x0324, 3, true, true, true},
        {Polygon, 0, 86, true, true, true},
    };
    for (const Case& c : cases) {
        // The four-sided polygon covers both test points of the ellipse and (5, 5), not (10, 30).
        const std::vector<std::pair<int, int>> quad = {{0, 0}, {39, 0}, {39, 39}, {0, 10}};
        std::vector<std::vector<BYTE>> files;
        if (c.wmfFunction != 0) {
            // Reversed WMF order: end (20, 0) to the north, start (40, 20) to the east, then the
            // box as bottom 40, right 40, top 0, left 0.
            std::vector<int> params = {0, 20, 20, 40, 40, 40, 0, 0};  // end, start, box, reversed
            if (c.shape == Polygon) {
                params = {int(quad.size())};
                for (auto [x, y] : quad)
                    params.insert(params.end(), {x, y});
            }
            files.push_back(Placeable(40, 40, 96, {{0x020B, {0, 0}}, {0x020C, {40, 40}},
                                                   {0x02FC, {0, 0x00FF, 0, 0}}, {0x012D, {0}},
                                                   {0x02FA, {5, 0, 0, 0, 0}}, {0x012D, {1}},
                                                   {c.wmfFunction, params}}));
        }
        Bytes records;
        records.u32(39).u32(24).u32(1).u32(0).u32(0x000000FF).u32(0);  // brush 1: red
        records.u32(37).u32(12).u32(1);
        records.u32(37).u32(12).u32(0x80000008);  // the null pen
        if (c.shape == Polygon) {
            // Type 86 stores 16-bit points and type 3 stores 32-bit points. The record size is 28
            // bytes (type, size, bounds and count) plus the points.
            const unsigned numberSize = c.emfType == 86 ? 2 : 4;
            records.u32(c.emfType).u32(uint32_t(28 + quad.size() * 2 * numberSize));
            records.u32(0).u32(0).u32(39).u32(39).u32(uint32_t(quad.size()));
            for (auto [x, y] : quad) {
                if (numberSize == 2)
                    records.u16(unsigned(x)).u16(unsigned(y));
                else
                    records.u32(uint32_t(x)).u32(uint32_t(y));
            }
        } else {
            // Box (0, 0) to (40, 40), then start (40, 20) and end (20, 0), in forward order unlike
            // the WMF parameters.
            records.u32(c.emfType).u32(40).u32(0).u32(0).u32(40).u32(40).u32(40).u32(20).u32(20).u32(0);
        }
        files.push_back(Enhanced(40, 40, records));
        for (size_t f = 0; f < files.size(); ++f) {
            // The enhanced file is always pushed last, so every earlier index is the WMF; the
            // polygon case with function 0 has only the enhanced file.
            SCOPED_TRACE(::testing::Message() << "shape " << c.shape << (f + 1 < files.size() ? " wmf" : " emf"));
            CxImage image;
            ASSERT_TRUE(codectest::Decode(image, files[f], CxImageFormat::Wmf)) << image.GetLastError();
            ASSERT_EQ(image.GetWidth(), 40u);
            EXPECT_EQ(RedAt(image, 25, 12), c.wedge);
            EXPECT_EQ(RedAt(image, 33, 8), c.segment);
            EXPECT_EQ(RedAt(image, 5, 5), c.corner) << "the ellipse does not reach (5, 5)";
            // (10, 30) lies outside the ellipse and the polygon alike, so it must stay unpainted
            // in every case.
            EXPECT_FALSE(RedAt(image, 10, 30));
        }
    }
}

TEST(Wmf, FailuresAndWriting)
{
    struct Case {
        std::vector<BYTE> bytes;
        const char* message;
    };
    std::vector<BYTE> badChecksum = Placeable(100, 100, 96, {});
    // Byte 20 is the low byte of the checksum, so flipping one bit breaks only the checksum.
    badChecksum[20] ^= 1;
    std::vector<Case> cases = {
        {std::vector<BYTE>(200, 7), "corrupted WMF"},
        {badChecksum, "corrupted WMF"},
        {Placeable(0, 100, 96, {}), "empty WMF"},
    };
    for (const Case& c : cases) {
        CxImage image;
        EXPECT_FALSE(codectest::Decode(image, c.bytes, CxImageFormat::Wmf));
        EXPECT_STREQ(image.GetLastError(), c.message);
    }
    CxImage ramp = imagingtest::MakeRamp(3, 3);
    EXPECT_TRUE(codectest::Encode(ramp, CxImageFormat::Wmf).empty());
    EXPECT_STREQ(ramp.GetLastError(), "Save WMF not supported");
}

TEST(Wmf, MetafilesWithoutAPlaceableHeaderOrShorterThanTheirHeaderSaysAreRefused)
{
    // text.wmf has no placeable header; drawing.wmf's header counts 22 bytes more
    // than the file holds
    for (const char* name : {"wmf/libwmf-text.wmf", "wmf/pillow-drawing.wmf"}) {
        CxImage image;
        EXPECT_FALSE(image.Load(codectest::Fixture(name).c_str(), CxImageFormat::Wmf)) << name;
        EXPECT_STREQ(image.GetLastError(), "corrupted WMF") << name;
    }
}

TEST(Wmf, FixturesRenderAtTheirPlaceableSize)
{
    for (const char* name : {"wmf/libwmf-sample2.wmf", "wmf/libwmf-fulltest.wmf", "wmf/libwmf-arrow01.wmf"}) {
        std::vector<BYTE> bytes = imagingtest::ReadFile(codectest::Fixture(name));
        ASSERT_GE(bytes.size(), 22u);
        auto i16 = [&](size_t at) { return int(int16_t(bytes[at] | (bytes[at + 1] << 8))); };
        int inch = bytes[14] | (bytes[15] << 8);
        // Recomputes the expected size from the placeable box (left, top, right and bottom at
        // offsets 6 to 12) and the units per inch at 14, rounded to the nearest pixel; for
        // example, 1440 units at 1440 an inch gives (1440 x 96 + 720) / 1440 = 96.
        int w = ((i16(10) - i16(6)) * 96 + inch / 2) / inch, h = ((i16(12) - i16(8)) * 96 + inch / 2) / inch;
        CxImageWMF::ShrinkMetafile(w, h);
        CxImage image;
        ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Wmf)) << name << image.GetLastError();
        EXPECT_EQ(int(image.GetWidth()), w) << name;
        EXPECT_EQ(int(image.GetHeight()), h) << name;
        // something was drawn over the window colour
        COLORREF window = GetSysColor(COLOR_WINDOW);
        bool drawn = false;
        // The scan stops at the first pixel that differs from the window colour.
        for (LONG y = 0; y < LONG(image.GetHeight()) && !drawn; y++)
            for (LONG x = 0; x < LONG(image.GetWidth()) && !drawn; x++)
                drawn = CxImage::RGBQUADtoRGB(image.GetPixelColor(x, y)) != window;
        EXPECT_TRUE(drawn) << name;
    }
}
