/*
 * Checks the PNG codec against outside tools run as child processes: ImageMagick's convert makes
 * source files and dumps their pixels, compare counts differing pixels, and pngcheck validates
 * written files. A parameterised matrix covers colour types, bit depths, interlacing and
 * transparency: the file ImageMagick writes must have the expected header, decode to the pixels
 * ImageMagick reports, re-encode to a valid equal file, and survive damaged copies. Separate tests
 * pin down palette transparency, resolution, header-only queries, truncation, oversized chunks and
 * absurd dimensions. Helpers read header fields at fixed offsets, compare pixels, and encode into
 * byte vectors.
 */
#include "ImagingTestSupport.h"
#include "imaging/CxImage.h"
#include "imaging/CxImagePNG.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <fstream>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The resident size of this process in kilobytes.
long ResidentKilobytes()
{
    // /proc/self/statm gives the total size and then the resident size, both in pages; the page
    // size is turned into kilobytes before multiplying. If the file cannot be read both stay 0 and
    // the result is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

using imagingtest::RunTool;
using imagingtest::ToolResult;

// Header fields of a PNG file; -1 and false are what a file too short to hold them yields.
struct Ihdr {
    int depth = -1;
    int colourType = -1;
    int interlace = -1;
    bool hasTrns = false;
};

// Offsets follow the PNG layout: an 8-byte signature, the IHDR length and type (8 bytes), then
// width and height (8 bytes), so bit depth is byte 24, colour type 25 and interlace method 28; 29
// bytes are needed to reach the last of these.
Ihdr ReadIhdr(const std::vector<BYTE>& file)
{
    Ihdr h;
    if (file.size() < 29)
        return h;
    h.depth = file[24];
    h.colourType = file[25];
    h.interlace = file[28];
    const char tag[] = "tRNS";
    // tRNS is found by a plain byte search over the whole file.
    h.hasTrns = std::search(file.begin(), file.end(), tag, tag + 4) != file.end();
    return h;
}

// ImageMagick's view of a picture: 16 bits per channel, RGBA, top row first.
std::vector<WORD> ImageMagickPixels(const std::string& path, size_t expectedPixels)
{
    // Asks for raw RGBA at 16 bits per channel, big-endian, on standard output: 4 channels × 2
    // bytes = 8 bytes per pixel.
    ToolResult r = RunTool({"convert", path, "-depth", "16", "-endian", "MSB", "rgba:-"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    std::vector<WORD> values;
    // A size mismatch is reported and yields an empty vector, which CountMismatches turns into -1.
    if (r.output.size() != expectedPixels * 8) {
        ADD_FAILURE() << path << ": ImageMagick gave " << r.output.size() << " bytes";
        return values;
    }
    const BYTE* p = reinterpret_cast<const BYTE*>(r.output.data());
    for (size_t i = 0; i < expectedPixels * 4; i++)
        values.push_back(WORD(p[2 * i] << 8 | p[2 * i + 1]));
    return values;
}

// Counts pixels whose colour or opacity differs from what ImageMagick reports; 16-bit
// samples are compared by their high byte, which is what the decoder keeps.
int CountMismatches(CxImage& image, const std::string& path)
{
    LONG w = LONG(image.GetWidth()), h = LONG(image.GetHeight());
    std::vector<WORD> im = ImageMagickPixels(path, size_t(w) * size_t(h));
    // -1 never equals 0, so an unusable ImageMagick run also fails each caller's EXPECT_EQ(...,
    // 0).
    if (im.empty())
        return -1;
    int mismatches = 0;
    for (LONG row = 0; row < h; row++) {
        for (LONG x = 0; x < w; x++) {
            const WORD* p = &im[(size_t(row) * w + x) * 4];
            // ImageMagick lists the top row first while the image's y counts from the bottom, so
            // row 0 is y = h - 1.
            LONG y = h - 1 - row;
            RGBQUAD c = image.GetPixelColor(x, y, false);
            BYTE alpha = imagingtest::EffectiveAlpha(image, x, y);
            bool same = c.rgbRed == p[0] >> 8 && c.rgbGreen == p[1] >> 8 && c.rgbBlue == p[2] >> 8 &&
                        alpha == p[3] >> 8;
            // Every mismatch is counted, but only the first three are reported, which keeps the
            // log short on a badly wrong picture.
            if (!same && mismatches++ < 3) {
                ADD_FAILURE() << path << " at (" << x << "," << row << "): ours " << int(c.rgbRed) << ","
                              << int(c.rgbGreen) << "," << int(c.rgbBlue) << "," << int(alpha) << " theirs "
                              << (p[0] >> 8) << "," << (p[1] >> 8) << "," << (p[2] >> 8) << "," << (p[3] >> 8);
            }
        }
    }
    return mismatches;
}

std::vector<BYTE> EncodePng(CxImage& image)
{
    BYTE* buffer = nullptr;
    LONG size = 0;
    // The codec allocates the buffer; it is copied into a vector and released with
    // CxImage::FreeMemory. On failure the expectation is logged and an empty vector is returned.
    EXPECT_TRUE(image.EncodeToBuffer(buffer, size, CxImageFormat::Png)) << image.GetLastError();
    if (!buffer)
        return {};
    std::vector<BYTE> bytes(buffer, buffer + size);
    CxImage::FreeMemory(buffer);
    return bytes;
}

// type defaults to PNG; passing 0 lets the loader detect the format, as the matrix test does.
bool DecodeFile(CxImage& image, const std::string& path, DWORD type = CxImageFormat::Png)
{
    return image.Load(path.c_str(), type);
}

// One generated test file: convert's arguments, the header ImageMagick must write, and an optional
// prefix such as PNG8: that selects its encoder.
struct MadePng {
    const char* name;
    std::vector<std::string> args;  // between "convert" and the output file
    Ihdr expected;
    const char* prefix = "";  // format prefix of the output file
};

// Every generated picture is 23 by 9 pixels.
const std::string kSize = "23x9";

// Each entry pairs an ImageMagick recipe with the header it must produce. The test checks that
// header first, so if ImageMagick picks another depth or type, the case fails at once rather than
// quietly testing a different file.
std::vector<MadePng> Matrix()
{
    // grey builds a black-to-white gradient posterized to the given number of levels, for example
    // 4 for two-bit grey.
    auto grey = [](const char* levels) {
        return std::vector<std::string>{"-size", kSize, "gradient:black-white", "-colorspace", "Gray", "-posterize",
                                        levels};
    };
    // with returns a copy of a with b appended.
    auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // type adds the png:color-type and png:bit-depth defines; the colour-type numbers are PNG's: 0
    // grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
    auto type = [](const char* t, const char* d) {
        return std::vector<std::string>{"-define", std::string("png:color-type=") + t, "-define",
                                        std::string("png:bit-depth=") + d};
    };
    // Replaces the alpha of the picture before it with a white-to-black gradient, giving opacities
    // from opaque to fully clear.
    const std::vector<std::string> alphaRamp = {"(", "-size", kSize, "gradient:white-black", ")", "-alpha", "off",
                                                "-compose", "CopyOpacity", "-composite"};
    // A red-to-blue gradient with a green rectangle, so the picture holds many hues plus one
    // region of exactly #40c020, which the tRNS case makes transparent.
    const std::vector<std::string> colour = {"-size", kSize, "gradient:red-blue", "-fill", "#40c020", "-draw",
                                             "rectangle 5,2 9,6"};
    std::vector<MadePng> m;
    m.push_back({"grey1", with(grey("2"), type("0", "1")), {1, 0, 0, false}});
    m.push_back({"grey2", with(grey("4"), type("0", "2")), {2, 0, 0, false}});
    m.push_back({"grey4", with(grey("16"), type("0", "4")), {4, 0, 0, false}});
    m.push_back({"grey8", with(grey("256"), type("0", "8")), {8, 0, 0, false}});
    m.push_back({"grey16", with({"-size", kSize, "gradient:black-white", "-colorspace", "Gray", "-depth", "16"},
                                type("0", "16")),
                 {16, 0, 0, false}});
    m.push_back({"grey2-interlaced", with(with(grey("4"), {"-interlace", "PNG"}), type("0", "2")), {2, 0, 1, false}});
    // Posterized to 16 levels, black is then made transparent, which must produce a tRNS chunk.
    m.push_back({"grey8-trns", with(grey("16"), with({"-transparent", "black"}, type("0", "8"))), {8, 0, 0, true}});
    m.push_back({"rgb8", with(colour, type("2", "8")), {8, 2, 0, false}});
    m.push_back({"rgb16", with(with(colour, {"-depth", "16"}), type("2", "16")), {16, 2, 0, false}});
    m.push_back({"rgb8-interlaced", with(with(colour, {"-interlace", "PNG"}), type("2", "8")), {8, 2, 1, false}});
    m.push_back({"rgb8-trns", with(colour, with({"-transparent", "#40c020"}, type("2", "8"))), {8, 2, 0, true}});
    // 16-bit transparent colours whose neighbours share their top 8 bits: only the exact
    // value is transparent.
    const std::vector<std::string> dark = {"-size", kSize, "gradient:#000000000000-#00ff00ff00ff"};
    m.push_back({"grey16-trns",
                 with(with(dark, {"-colorspace", "Gray", "-depth", "16", "-transparent", "#000000000000"}),
                      type("0", "16")),
                 {16, 0, 0, true}});
    m.push_back({"rgb16-trns",
                 with(with(dark, {"-fill", "#0000000000ff", "-draw", "point 3,3", "-depth", "16", "-transparent",
                                  "#000000000000"}),
                      type("2", "16")),
                 {16, 2, 0, true}});
    // No explicit colour type: the PNG8: prefix, 2 colours and a bit depth of 1 must give a
    // one-bit palette file.
    m.push_back({"palette1", {"-size", kSize, "gradient:red-blue", "-colors", "2", "-define", "png:bit-depth=1",
                             },
                 {1, 3, 0, false},
                 "PNG8:"});
    m.push_back({"palette2", with(with(colour, {"-colors", "4"}), type("3", "2")), {2, 3, 0, false}});
    m.push_back({"palette4", with(with(colour, {"-colors", "16"}), type("3", "4")), {4, 3, 0, false}});
    m.push_back({"palette8", with(with(colour, {"-colors", "200"}), type("3", "8")), {8, 3, 0, false}});
    m.push_back({"palette8-interlaced", with(with(colour, {"-colors", "200", "-interlace", "PNG"}), type("3", "8")),
                 {8, 3, 1, false}});
    // A transparent canvas with two opaque rectangles; the PNG8: prefix must give an 8-bit palette
    // with a tRNS chunk.
    m.push_back({"palette-trns-one", {"-size", kSize, "xc:none", "-fill", "red", "-draw", "rectangle 0,0 8,6", "-fill",
                                      "blue", "-draw", "rectangle 13,0 15,6"},
                 {8, 3, 0, true},
                 "PNG8:"});
    // Adds a half-transparent rectangle, so the palette's tRNS holds more than one alpha value;
    // the header expected here has depth 4.
    m.push_back({"palette-trns-many", {"-size", kSize, "xc:none", "-fill", "red", "-draw", "rectangle 0,0 8,6",
                                       "-fill", "#00ff0080", "-draw", "rectangle 9,0 12,6", "-fill", "blue", "-draw",
                                       "rectangle 13,0 15,6"},
                 {4, 3, 0, true}});
    m.push_back({"grey-alpha8", with(with(grey("256"), alphaRamp), type("4", "8")), {8, 4, 0, false}});
    m.push_back({"grey-alpha16",
                 with(with({"-size", kSize, "gradient:black-white", "-colorspace", "Gray", "-depth", "16"}, alphaRamp),
                      type("4", "16")),
                 {16, 4, 0, false}});
    m.push_back({"rgba8", with(with(colour, alphaRamp), type("6", "8")), {8, 6, 0, false}});
    m.push_back({"rgba16", with(with(with(colour, {"-depth", "16"}), alphaRamp), type("6", "16")), {16, 6, 0, false}});
    m.push_back({"rgba8-interlaced", with(with(colour, alphaRamp), with({"-interlace", "PNG"}, type("6", "8"))),
                 {8, 6, 1, false}});
    return m;
}

// Changes a few bytes inside the chunks of a PNG and gives each changed chunk a valid
// CRC again, so the damage reaches the header checks and the row decoding instead of
// stopping at the checksum.
std::vector<BYTE> DamageInsideChunks(std::vector<BYTE> png, unsigned& seed)
{
    // A linear congruential step; the caller holds the seed, so each call continues the sequence
    // from the previous round, and the top 24 bits are returned.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    struct Chunk {
        size_t start, length;
    };
    std::vector<Chunk> chunks;
    // Walks the chunks after the 8-byte signature; each takes 12 bytes (length, type, CRC) plus
    // its data. A length running past the end stops the walk.
    for (size_t pos = 8; pos + 12 <= png.size();) {
        size_t length = size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 | size_t(png[pos + 2]) << 8 | png[pos + 3];
        if (pos + 12 + length > png.size())
            break;
        // Chunks with no data, such as IEND, are skipped because they have no byte to change.
        if (length > 0)
            chunks.push_back({pos, length});
        pos += 12 + length;
    }
    if (chunks.empty())
        return png;
    int edits = 1 + int(next() % 3);
    for (int e = 0; e < edits; e++) {
        const Chunk& c = chunks[next() % chunks.size()];
        // Data starts 8 bytes into the chunk, after the length and type fields.
        png[c.start + 8 + next() % c.length] = BYTE(next());
        // The CRC covers type and data, length + 4 bytes from c.start + 4, and is stored
        // big-endian right after the data; it is recomputed after every edit, so two edits to one
        // chunk still leave it consistent.
        uLong crc = crc32(0L, png.data() + c.start + 4, uInt(c.length + 4));
        size_t at = c.start + 8 + c.length;
        png[at] = BYTE(crc >> 24);
        png[at + 1] = BYTE(crc >> 16);
        png[at + 2] = BYTE(crc >> 8);
        png[at + 3] = BYTE(crc);
    }
    return png;
}

class ImageMagickPng : public ::testing::TestWithParam<MadePng> {};

TEST_P(ImageMagickPng, DecodesAsImageMagickSeesItAndReencodesEqual)
{
    const MadePng& made = GetParam();
    std::string folder = imagingtest::ScratchFolder();
    std::string source = folder + "/" + made.name + ".png";
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), made.args.begin(), made.args.end());
    // The prefix is glued to the front of the output path, as in PNG8:<path>.
    argv.push_back(made.prefix + source);
    ToolResult r = RunTool(argv);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    std::vector<BYTE> file = imagingtest::ReadFile(source);
    Ihdr ihdr = ReadIhdr(file);
    // The header checks come first: everything after them assumes the file really is this case.
    ASSERT_EQ(ihdr.depth, made.expected.depth) << "ImageMagick made another depth";
    ASSERT_EQ(ihdr.colourType, made.expected.colourType);
    ASSERT_EQ(ihdr.interlace, made.expected.interlace);
    ASSERT_EQ(ihdr.hasTrns, made.expected.hasTrns);

    CxImage image;
    ASSERT_TRUE(DecodeFile(image, source)) << image.GetLastError();
    // After a decode the PNG codec option holds the interlace method, 0 or 1.
    EXPECT_EQ(image.GetCodecOption(CxImageFormat::Png), DWORD(made.expected.interlace));
    EXPECT_EQ(CountMismatches(image, source), 0);

    // Detection finds it as well.
    CxImage detected;
    // Type 0 asks the loader to detect the format.
    ASSERT_TRUE(DecodeFile(detected, source, 0));
    EXPECT_EQ(detected.GetType(), DWORD(CxImageFormat::Png));

    // Our own encoding: a valid file with the same pixels, interlaced like the source.
    std::string ours = folder + "/ours.png";
    std::vector<BYTE> encoded = EncodePng(image);
    imagingtest::WriteFile(ours, encoded);
    // The re-encode must keep the source's interlace method, read back from the new header.
    EXPECT_EQ(ReadIhdr(encoded).interlace, made.expected.interlace);
    ToolResult check = RunTool({"pngcheck", ours});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
    EXPECT_EQ(CountMismatches(image, ours), 0);
    // Only depths up to 8 can compare exactly, since 16-bit samples keep just their high byte when
    // decoded.
    if (made.expected.depth <= 8) {
        ToolResult ae = RunTool({"compare", "-metric", "AE", source, ours, "null:"});
        // compare prints the AE metric, the count of differing pixels, on its error stream; "0"
        // there means none differ.
        EXPECT_EQ(ae.errors, "0") << ae.output;
    }

    // Damaged copies of this colour type decode or fail, but never misbehave.
    unsigned seed = 2024;
    // 200 rounds, each damaging a fresh copy of the original file, with one seed that advances
    // across rounds.
    for (int round = 0; round < 200; round++) {
        std::vector<BYTE> damaged = DamageInsideChunks(file, seed);
        CxMemFile stream(damaged.data(), DWORD(damaged.size()));
        CxImage attempt;
        // A decode that succeeds on damaged data must still give a picture whose last pixel can be
        // read.
        if (attempt.Decode(&stream, CxImageFormat::Png))
            attempt.GetPixelColor(LONG(attempt.GetWidth()) - 1, LONG(attempt.GetHeight()) - 1);
    }
}

// Test names come from the entry names with '-' turned into '_', since gtest accepts only letters,
// digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(Matrix, ImageMagickPng, ::testing::ValuesIn(Matrix()),
                         [](const ::testing::TestParamInfo<MadePng>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

// A copy of a PNG without its colour-management chunks: the decoder hands over the
// stored samples, while ImageMagick would apply a gamma chunk to what it reports.
std::vector<BYTE> WithoutColourChunks(const std::vector<BYTE>& png)
{
    // Keeps the 8-byte signature and, in order, every chunk except gAMA, cHRM, sRGB and iCCP; a
    // chunk running past the end stops the copy.
    std::vector<BYTE> out(png.begin(), png.begin() + 8);
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        size_t length = size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 | size_t(png[pos + 2]) << 8 | png[pos + 3];
        std::string type(png.begin() + long(pos) + 4, png.begin() + long(pos) + 8);
        size_t end = pos + 12 + length;
        if (end > png.size())
            break;
        if (type != "gAMA" && type != "cHRM" && type != "sRGB" && type != "iCCP")
            out.insert(out.end(), png.begin() + long(pos), png.begin() + long(end));
        pos = end;
    }
    return out;
}

TEST(Png, SuiteFilesDecodeAsImageMagickSeesThem)
{
    std::string folder = imagingtest::ScratchFolder();
    for (const char* name : {"basn0g01.png", "basi0g01.png", "basn3p08.png", "basn6a16.png", "tbrn2c08.png"}) {
        std::string path = std::string(BRELLIX_FIXTURES_DIR) + "/png/" + name;
        CxImage image;
        ASSERT_TRUE(DecodeFile(image, path)) << name << ": " << image.GetLastError();
        std::string plain = folder + "/" + name;
        // The decoder reads the original file, but ImageMagick reads a copy without colour chunks,
        // so both see the stored samples.
        imagingtest::WriteFile(plain, WithoutColourChunks(imagingtest::ReadFile(path)));
        EXPECT_EQ(CountMismatches(image, plain), 0) << name;
    }
}

TEST(Png, CorruptSuiteFilesFailCleanly)
{
    for (const char* name : {"xc9n2c08.png", "xcsn0g01.png"}) {
        std::string path = std::string(BRELLIX_FIXTURES_DIR) + "/png/" + name;
        // The target starts as a valid 2 × 2 picture, so the test can see that a failed load
        // leaves it as it was.
        CxImage image = imagingtest::MakeRamp(2, 2);
        EXPECT_FALSE(image.Load(path.c_str(), CxImageFormat::Png)) << name;
        EXPECT_STRNE(image.GetLastError(), "") << name;
        EXPECT_TRUE(image.IsValid()) << "a failed decode leaves the target as it was";
        EXPECT_EQ(image.GetWidth(), 2u);
    }
}

TEST(Png, TwoBitGreyBecomesFourBitsWithFixedLevels)
{
    std::string path = imagingtest::ScratchFolder() + "/g2.png";
    ASSERT_EQ(RunTool({"convert", "-size", "4x1", "gradient:black-white", "-colorspace", "Gray", "-posterize", "4",
                       "-define", "png:color-type=0", "-define", "png:bit-depth=2", path})
                  .exitCode,
              0);
    CxImage image;
    ASSERT_TRUE(DecodeFile(image, path));
    // Two-bit data is stored at 4 bits per pixel, and the four grey levels fill the first four
    // palette entries.
    EXPECT_EQ(image.GetBpp(), 4);
    // Four levels are 255 / 3 = 85 apart: 0, 0x55, 0xAA, 0xFF.
    const BYTE levels[4] = {0, 0x55, 0xAA, 0xFF};
    for (BYTE i = 0; i < 4; i++)
        EXPECT_EQ(image.GetPaletteColor(i).rgbGreen, levels[i]);
}

TEST(Png, InterlacedTwinHasTheSamePixels)
{
    std::string folder = imagingtest::ScratchFolder();
    for (const char* interlace : {"None", "PNG"}) {
        ASSERT_EQ(RunTool({"convert", "-size", "37x29", "plasma:", "-seed", "3", "-interlace", interlace,
                           folder + "/" + interlace + ".png"})
                      .exitCode,
                  0);
    }
    // plasma is random: make the twin from the first picture instead
    ASSERT_EQ(RunTool({"convert", folder + "/None.png", "-interlace", "PNG", folder + "/PNG.png"}).exitCode, 0);
    CxImage plain, laced;
    ASSERT_TRUE(DecodeFile(plain, folder + "/None.png"));
    ASSERT_TRUE(DecodeFile(laced, folder + "/PNG.png"));
    EXPECT_EQ(plain.GetCodecOption(CxImageFormat::Png), 0u);
    EXPECT_EQ(laced.GetCodecOption(CxImageFormat::Png), 1u);
    ASSERT_EQ(plain.GetSize(), laced.GetSize());
    // With equal sizes, the two pixel buffers must match byte for byte over biSizeImage.
    EXPECT_EQ(0, std::memcmp(plain.GetBits(), laced.GetBits(), plain.GetHeader().biSizeImage));
}

TEST(Png, ResolutionFromPhys)
{
    std::string path = imagingtest::ScratchFolder() + "/phys.png";
    // 37.8 pixels per centimetre is 37.8 × 2.54 = 96.01 per inch, read back as 96.
    ASSERT_EQ(RunTool({"convert", "-size", "2x2", "xc:red", "-units", "PixelsPerCentimeter", "-density", "37.8", path})
                  .exitCode,
              0);
    CxImage image;
    ASSERT_TRUE(DecodeFile(image, path));
    EXPECT_EQ(image.GetXDPI(), 96);
    EXPECT_EQ(image.GetYDPI(), 96);
    // A changed resolution must survive an encode and decode through memory.
    image.SetXDPI(300);
    CxImage back;
    std::vector<BYTE> bytes = EncodePng(image);
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    ASSERT_TRUE(back.Decode(&file, CxImageFormat::Png));
    EXPECT_EQ(back.GetXDPI(), 300);
}

// Sixteen distinct colours; row 0 holds indices 0 to 5 and row 1 the reverse, so the transparent
// index 5 appears once per row, at (5, 0) and (0, 1).
CxImage PaletteWithTransparentFive()
{
    CxImage image(6, 2, 4, 0);
    for (BYTE i = 0; i < 16; i++)
        image.SetPaletteColor(i, BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 5));
    for (LONG x = 0; x < 6; x++) {
        image.SetPixelIndex(x, 0, BYTE(x));
        image.SetPixelIndex(x, 1, BYTE(5 - x));
    }
    image.SetTransIndex(5);
    return image;
}

TEST(Png, TransparentIndexIsWrittenAsEntryZeroAndTheImageStaysAsItWas)
{
    CxImage image = PaletteWithTransparentFive();
    CxImage before(image);
    std::vector<BYTE> bytes = EncodePng(image);
    // Encoding must not change the image: GetSize bytes of the DIB are compared with the copy made
    // before.
    EXPECT_EQ(0, std::memcmp(image.GetDIB(), before.GetDIB(), image.GetSize()));

    std::string path = imagingtest::ScratchFolder() + "/trans.png";
    imagingtest::WriteFile(path, bytes);
    ToolResult check = RunTool({"pngcheck", path});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    CxImage back;
    ASSERT_TRUE(DecodeFile(back, path));
    // In the file the transparent colour sits at entry 0, so the decoded image reports index 0
    // holding entry 5's colour.
    EXPECT_EQ(back.GetTransIndex(), 0);
    RGBQUAD entry0 = back.GetPaletteColor(0);
    RGBQUAD five = image.GetPaletteColor(5);
    EXPECT_EQ(entry0.rgbRed, five.rgbRed);
    EXPECT_EQ(entry0.rgbGreen, five.rgbGreen);
    EXPECT_EQ(CountMismatches(image, path), 0);  // pixel 5 is the transparent one for ImageMagick too
}

TEST(Png, FailedWriteStillRestoresThePalette)
{
    CxImage image = PaletteWithTransparentFive();
    CxImage before(image);
    BYTE small[20] = {};
    CxMemFile tooSmall(small, sizeof small);  // a caller's block never grows
    // 20 bytes cannot hold a PNG, so the write fails partway; even so the DIB must still equal the
    // copy taken before it.
    EXPECT_FALSE(image.Encode(&tooSmall, CxImageFormat::Png));
    EXPECT_STREQ(image.GetLastError(), "Error saving PNG file");
    EXPECT_EQ(0, std::memcmp(image.GetDIB(), before.GetDIB(), image.GetSize()));
}

TEST(Png, PaletteAlphaAndPalettePlusAlphaPlaneReachImageMagick)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage palette(5, 3, 8, 0);
    // Entry i gets red i, green i / 2, blue 255 - i and alpha i, so every entry has its own
    // opacity.
    for (int i = 0; i < 256; i++)
        palette.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i / 2), BYTE(255 - i), BYTE(i));
    palette.EnablePaletteAlpha(true);
    // Only the first 16 entries are important; the pixels use indices x * 3 + y, at most 4 * 3 + 2
    // = 14, all inside that range.
    palette.SetClrImportant(16);
    for (LONG y = 0; y < 3; y++) {
        for (LONG x = 0; x < 5; x++)
            palette.SetPixelIndex(x, y, BYTE(x * 3 + y));
    }
    imagingtest::WriteFile(folder + "/alpha-palette.png", EncodePng(palette));
    EXPECT_EQ(CountMismatches(palette, folder + "/alpha-palette.png"), 0);

    // A colour palette cannot carry an alpha channel in PNG: it goes out as RGBA.
    CxImage planed(5, 3, 4, 0);
    planed.SetPaletteColor(1, 200, 10, 10);
    planed.Clear(1);
    planed.AlphaCreate();
    planed.AlphaSet(2, 1, 60);
    std::vector<BYTE> bytes = EncodePng(planed);
    // A 4-bit image with an alpha plane must be written as colour type 6, RGBA.
    EXPECT_EQ(ReadIhdr(bytes).colourType, 6);
    imagingtest::WriteFile(folder + "/planed.png", bytes);
    EXPECT_EQ(CountMismatches(planed, folder + "/planed.png"), 0);
}

TEST(Png, SinglePartlyTransparentPaletteEntryKeepsItsAlpha)
{
    // One tRNS entry that is not fully transparent: entry 0 is half opaque, not gone.
    CxImage palette(3, 1, 8, 0);
    palette.SetPaletteColor(0, 200, 0, 0, 128);
    palette.SetPaletteColor(1, 0, 200, 0, 255);
    palette.EnablePaletteAlpha(true);
    palette.SetClrImportant(1);
    palette.SetPixelIndex(0, 0, 0);
    palette.SetPixelIndex(1, 0, 0);
    palette.SetPixelIndex(2, 0, 0);
    std::vector<BYTE> bytes = EncodePng(palette);
    std::string path = imagingtest::ScratchFolder() + "/half.png";
    imagingtest::WriteFile(path, bytes);
    CxImage back;
    ASSERT_TRUE(DecodeFile(back, path));
    // No entry is fully transparent, so no transparent index is reported (-1), and the opacity of
    // 128 shows through EffectiveAlpha instead.
    EXPECT_EQ(back.GetTransIndex(), -1);
    EXPECT_EQ(imagingtest::EffectiveAlpha(back, 1, 0), 128);
    EXPECT_EQ(CountMismatches(back, path), 0);
}

TEST(Png, DimensionQueryStopsAfterTheHeader)
{
    CxImage source = imagingtest::MakeRamp(31, 17);
    std::vector<BYTE> bytes = EncodePng(source);
    CxImagePNG png;
    // An escape value of -1 makes Decode return after the header: width and height are known, but
    // no picture is made.
    png.SetEscape(-1);
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    EXPECT_TRUE(png.Decode(&file));
    EXPECT_EQ(png.GetWidth(), 31u);
    EXPECT_EQ(png.GetHeight(), 17u);
    EXPECT_FALSE(png.IsValid());
}

TEST(Png, TruncatedAndDamagedStreamsFailWithoutHarm)
{
    CxImage source = imagingtest::MakeRamp(40, 30);
    source.AlphaCreate();
    // Codec option 1 is the value the decoder reports for interlaced files.
    source.SetCodecOption(1, CxImageFormat::Png);
    std::vector<BYTE> bytes = EncodePng(source);
    // Every prefix whose length is a multiple of 7, from 0 upwards, must fail with a message; the
    // full file is never tried.
    for (size_t length = 0; length < bytes.size(); length += 7) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + long(length));
        CxMemFile file(cut.data(), DWORD(cut.size()));
        CxImage image;
        EXPECT_FALSE(image.Decode(&file, CxImageFormat::Png)) << length;
        EXPECT_STRNE(image.GetLastError(), "") << length;
    }
    unsigned seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 300; round++) {
        std::vector<BYTE> damaged = bytes;
        // Four random bytes after the signature are overwritten without fixing any CRC, and the
        // file is decoded with detection; the result is not checked, only that the decode returns.
        for (int e = 0; e < 4; e++)
            damaged[8 + next() % (damaged.size() - 8)] = BYTE(next());
        CxMemFile file(damaged.data(), DWORD(damaged.size()));
        CxImage image;
        image.Decode(&file, 0);
    }
    // A memory file with no data must give the read error message.
    CxMemFile empty;
    CxImage image;
    EXPECT_FALSE(image.Decode(&empty, CxImageFormat::Png));
    EXPECT_STREQ(image.GetLastError(), "Read Error");
}

// PNGs of 57 bytes whose text, palette-suggestion or calibration chunk claims two
// gigabytes: refused without taking the memory (measured in a child process, whose peak
// would grow by gigabytes if the chunk were allocated).
TEST(Png, HugeAncillaryChunksAreNotAllocated)
{
    CxImage small = imagingtest::MakeRamp(1, 1);
    const std::vector<BYTE> valid = EncodePng(small);
    ASSERT_GT(valid.size(), 33u);
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"}) {
        SCOPED_TRACE(type);
        // The 8-byte signature plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4 CRC)
        // makes 33 bytes.
        std::vector<BYTE> bytes(valid.begin(), valid.begin() + 33);  // signature and header
        // The big-endian length field 0x7FFFFFFF, the largest length a chunk may state.
        const BYTE chunk[] = {0x7F, 0xFF, 0xFF, 0xFF};
        bytes.insert(bytes.end(), chunk, chunk + 4);
        bytes.insert(bytes.end(), type, type + 4);
        // Pads with 16 data bytes to 57 in all: 33 + 4 + 4 + 16.
        while (bytes.size() < 57)
            bytes.push_back('k');
        const long before = ResidentKilobytes();
        // The decode runs in a forked child, so wait4 can report its peak memory apart from the
        // parent's.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CxMemFile file(bytes.data(), DWORD(bytes.size()));
            CxImage image;
            // _exit leaves without running destructors or the test framework's teardown a second
            // time; exit status 0 means the decode refused the file.
            _exit(image.Decode(&file, CxImageFormat::Png) ? 1 : 0);
        }
        int status = 0;
        rusage usage{};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "refused";
        // ru_maxrss is in kilobytes here; the child starts with the parent's memory, so its peak
        // minus the parent's earlier resident size must stay under 64 MiB.
        EXPECT_LT(usage.ru_maxrss - before, 64 * 1024) << "kilobytes more than the parent held";
    }
}

TEST(Png, AbsurdDimensionsAreRefused)
{
    // A valid header announcing 60000 x 60000 RGB pixels, and nothing after it.
    std::string path = imagingtest::ScratchFolder() + "/huge.png";
    CxImage small = imagingtest::MakeRamp(2, 2);
    std::vector<BYTE> bytes = EncodePng(small);
    // Bytes 16 to 23 are the IHDR width and height, big-endian; 0x0000EA60 is 60000 for each.
    bytes[16] = 0;
    bytes[17] = 0;
    bytes[18] = 0xEA;
    bytes[19] = 0x60;
    bytes[20] = 0;
    bytes[21] = 0;
    bytes[22] = 0xEA;
    bytes[23] = 0x60;
    // fix the header's CRC so libpng reads on to the size check
    DWORD crc = 0xFFFFFFFFu;
    // A bitwise CRC-32 over bytes 12 to 28, the chunk type and its 13 data bytes, the same span
    // that zlib's crc32 covers in DamageInsideChunks.
    for (size_t i = 12; i < 29; i++) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFFu;
    // The CRC goes big-endian into bytes 29 to 32, right after the header data.
    bytes[29] = BYTE(crc >> 24);
    bytes[30] = BYTE(crc >> 16);
    bytes[31] = BYTE(crc >> 8);
    bytes[32] = BYTE(crc);
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    CxImage image;
    EXPECT_FALSE(image.Decode(&file, CxImageFormat::Png));
    // The message must name the memory limit, not a read error, so the size check is what refused
    // the file.
    EXPECT_STREQ(image.GetLastError(), "CXIMAGE_MAX_MEMORY exceeded");
}

} // namespace
