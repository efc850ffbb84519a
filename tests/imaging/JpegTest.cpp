/*
 * Tests the JPEG codec and its Exif reader. Pictures are built in memory, encoded, and sometimes
 * patched byte by byte or given hand-built Exif sections inserted right after the start marker;
 * the results are then checked against expected values and against the outside tools djpeg, cjpeg,
 * exiftool and ImageMagick. ExifSection lays out a small TIFF structure whose offsets the
 * broken-Exif cases rely on. Several tests need those tools on PATH and write into a per-test
 * scratch folder.
 */
#include "CodecTestSupport.h"
#include "imaging/CxImageJPG.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using codectest::Bytes;
using codectest::Rgb;
using Exif = CxImageJPG::CxExifInfo;

namespace {

// A smooth picture with a few edges, as photographs are.
CxImage Smooth(DWORD width, DWORD height)
{
    CxImage image(width, height, 24, CxImageFormat::Jpeg);
    for (DWORD y = 0; y < height; y++)
        for (DWORD x = 0; x < width; x++) {
            // The coordinates are scaled to 0..1, so the same picture shape comes out at any size.
            double fx = double(x) / width, fy = double(y) / height;
            BYTE r = BYTE(255 * fx);
            BYTE g = BYTE(127 + 120 * std::sin(6.28 * fy));
            BYTE b = BYTE(128 + 100 * std::sin(fx * 9) * std::cos(fy * 7));
            image.SetPixelColor(LONG(x), LONG(y), RGBQUAD{b, g, r, 0});
        }
    return image;
}

std::vector<BYTE> JpegOf(CxImage image, int quality = 90, DWORD options = 0)
{
    // Quality and codec options are set on a by-value copy, so the caller's image is left
    // unchanged.
    image.SetJpegQuality(BYTE(quality));
    image.SetCodecOption(options, CxImageFormat::Jpeg);
    return codectest::Encode(image, CxImageFormat::Jpeg);
}

Rgb Djpeg(const std::string& path)
{
    // djpeg's PNM output is the reference decoding against which our pixels are compared exactly.
    return codectest::ToolPicture({"djpeg", "-pnm", path});
}

// An APP1 "Exif" section in either byte order: IFD0 with make, orientation, x and y
// resolution, resolution unit and a link to a sub-directory with ISO, exposure time,
// date and a user comment.
std::vector<BYTE> ExifSection(bool motorola, int orientation, int iso, const std::string& userComment)
{
    Bytes t;
    // Each number goes through these lambdas, so one layout serves both the big-endian "MM" and
    // little-endian "II" orders.
    auto u16 = [&](unsigned v) { motorola ? t.be16(v) : t.u16(v); };
    auto u32 = [&](uint32_t v) { motorola ? t.be32(v) : t.u32(v); };
    t.text(motorola ? "MM" : "II");
    u16(42);
    u32(8);
    // IFD0 at 8: 6 entries
    const uint32_t ifd0 = 8, ifd0Size = 2 + 6 * 12 + 4;
    // Offsets count from the start of the TIFF data: IFD0 at 8 is 2 + 6 * 12 + 4 = 78 bytes, so
    // make is at 86, x resolution at 94, y resolution at 102, the sub-directory at 110 (54 bytes),
    // exposure at 164, date at 172 and the comment at 192.
    const uint32_t makeAt = ifd0 + ifd0Size;               // 8 bytes "Brellix\0"
    const uint32_t xresAt = makeAt + 8, yresAt = xresAt + 8;
    const uint32_t subAt = yresAt + 8;
    const uint32_t subSize = 2 + 4 * 12 + 4;
    const uint32_t expAt = subAt + subSize, dateAt = expAt + 8, commentAt = dateAt + 20;
    auto entry = [&](unsigned tag, unsigned format, uint32_t count, uint32_t value, bool shortValue = false) {
        u16(tag);
        u16(format);
        u32(count);
        // A SHORT value sits in the first two bytes of the four-byte value field, with two padding
        // bytes after it.
        if (shortValue) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    u16(6);
    entry(0x010F, 2, 8, makeAt);
    entry(0x0112, 3, 1, uint32_t(orientation), true);
    entry(0x011A, 5, 1, xresAt);
    entry(0x011B, 5, 1, yresAt);
    entry(0x0128, 3, 1, 3, true);  // centimetres
    entry(0x8769, 4, 1, subAt);
    // A zero next-directory link ends IFD0; the data written next must land exactly at makeAt.
    u32(0);
    t.text(std::string("Brellix\0", 8));
    // The two rationals are 118/1 for x and 59/1 for y, in the resolution unit given by the entry
    // above.
    u32(118);
    u32(1);
    u32(59);
    u32(1);
    u16(4);
    entry(0x8827, 3, 1, uint32_t(iso), true);
    entry(0x829A, 5, 1, expAt);
    entry(0x9003, 2, 20, dateAt);
    entry(0x9286, 7, uint32_t(userComment.size()), commentAt);
    // This ends the sub-directory and is followed by the exposure rational 1/250 at expAt.
    u32(0);
    u32(1);
    u32(250);
    t.text(std::string("2026:12:12 10:20:30\0", 20));
    t.text(userComment);

    Bytes section;
    // The length field counts itself, the six-byte "Exif\0\0" header and the TIFF data, but not
    // the FF E1 marker.
    section.u8(0xFF).u8(0xE1).be16(unsigned(2 + 6 + t.data.size())).text(std::string("Exif\0\0", 6)).raw(t.data);
    return section.data;
}

std::vector<BYTE> InsertAfterSoi(const std::vector<BYTE>& jpeg, const std::vector<BYTE>& sections)
{
    // Sized once and written in place (GCC 12 warns, wrongly, of an overflow in the growing
    // inserts, which stops a Release build with warnings as errors).
    std::vector<BYTE> out(jpeg.size() + sections.size());
    // The two bytes copied first are the start-of-image marker, so the sections come right after
    // it.
    auto at = std::copy(jpeg.begin(), jpeg.begin() + 2, out.begin());
    at = std::copy(sections.begin(), sections.end(), at);
    std::copy(jpeg.begin() + 2, jpeg.end(), at);
    return out;
}

CxImageJPG::EXIFINFO ReadExif(const std::vector<BYTE>& bytes, bool* ok = nullptr)
{
    // Zero-initialised so that fields the reader leaves alone compare as zero or empty.
    CxImageJPG::EXIFINFO info{};
    Exif reader(&info);
    // The const_cast only lets the memory file wrap the buffer; the reader here only reads from
    // it.
    CxMemFile file(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
    bool result = reader.DecodeExif(&file);
    if (ok)
        *ok = result;
    return info;
}

} // namespace

TEST(Jpeg, EmptyStreamFailsWithLibjpegsMessage)
{
    CxImage image;
    EXPECT_FALSE(codectest::Decode(image, {}, CxImageFormat::Jpeg));
    EXPECT_STREQ(image.GetLastError(), "Empty input file");
    EXPECT_FALSE(codectest::Decode(image, {0x42, 0x42, 0x42}, CxImageFormat::Jpeg));
    EXPECT_STREQ(image.GetLastError(), "Not a JPEG file: starts with 0x42 0x42");
}

TEST(Jpeg, TruncatedFileDecodesWithTheMissingPartFilledIn)
{
    std::vector<BYTE> bytes = JpegOf(Smooth(160, 120));
    // Keeping half, or everything but the last two bytes, must still decode at full width.
    for (size_t keep : {bytes.size() / 2, bytes.size() - 2}) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + long(keep));
        CxImage image;
        EXPECT_TRUE(codectest::Decode(image, cut, CxImageFormat::Jpeg)) << keep << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 160u);
    }
    // Cut before its first row of blocks is complete, it would be all filler: refused.
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + 700);
    CxImage image;
    EXPECT_FALSE(codectest::Decode(image, cut, CxImageFormat::Jpeg));
    EXPECT_STREQ(image.GetLastError(), "JPEG: no pixel data");
}

TEST(Jpeg, ResolutionFromJfifDensity)
{
    struct Case {
        BYTE unit;
        int x, y;
        LONG xdpi, ydpi;
    };
    std::vector<BYTE> bytes = JpegOf(Smooth(16, 16));
    // The APP0 marker follows the start marker, so "JFIF\0" starts at 6; then come the version,
    // the unit at 13 and the big-endian x and y densities at 14..17.
    ASSERT_EQ(std::memcmp(&bytes[6], "JFIF", 4), 0);
    // Unit 2 is per centimetre, so 28 becomes 71 dpi (28 * 2.54 = 71.12); unit 1 is used as dpi
    // directly; unit 0 is expected to give 96 and 192 from a density of 1:2.
    for (Case c : {Case{2, 28, 28, 71, 71}, Case{1, 300, 150, 300, 150}, Case{0, 1, 2, 96, 192}}) {
        bytes[13] = c.unit;
        bytes[14] = BYTE(c.x >> 8);
        bytes[15] = BYTE(c.x);
        bytes[16] = BYTE(c.y >> 8);
        bytes[17] = BYTE(c.y);
        CxImage image;
        ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Jpeg));
        EXPECT_EQ(image.GetXDPI(), c.xdpi) << int(c.unit);
        EXPECT_EQ(image.GetYDPI(), c.ydpi) << int(c.unit);
    }
}

TEST(Jpeg, ExifValuesInBothByteOrders)
{
    std::vector<BYTE> jpeg = JpegOf(Smooth(16, 16));
    for (bool motorola : {false, true}) {
        // The comment's first eight bytes are a character-set header; the trailing spaces are
        // expected to be trimmed, leaving "Hello there".
        std::vector<BYTE> bytes =
            InsertAfterSoi(jpeg, ExifSection(motorola, 6, 400, std::string("ASCII\0\0\0Hello there   ", 22)));
        bool ok = false;
        CxImageJPG::EXIFINFO info = ReadExif(bytes, &ok);
        EXPECT_TRUE(ok) << motorola;
        EXPECT_TRUE(info.IsExif);
        EXPECT_STREQ(info.CameraMake, "Brellix");
        EXPECT_EQ(info.Orientation, 6);
        EXPECT_EQ(info.ISOequivalent, 400);
        EXPECT_FLOAT_EQ(info.ExposureTime, 1.0f / 250);
        EXPECT_STREQ(info.DateTime, "2026:12:12 10:20:30");
        EXPECT_STREQ(info.Comments, "Hello there");
        EXPECT_FLOAT_EQ(info.Xresolution, 118);
        // A centimetre unit is reported as the factor 1 / 2.54.
        EXPECT_NEAR(info.ResolutionUnit, 0.3937007874, 1e-6);
        EXPECT_EQ(info.Width, 16);
        EXPECT_EQ(info.Height, 16);

        CxImage image;
        ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Jpeg));
        // 118 per cm is 299.72 dpi and 59 per cm is 149.86 dpi; both are expected truncated.
        EXPECT_EQ(image.GetXDPI(), 299);  // 118 per centimetre
        EXPECT_EQ(image.GetYDPI(), 149);
    }
}

TEST(Jpeg, ExifEdgeValues)
{
    std::vector<BYTE> jpeg = JpegOf(Smooth(16, 16));
    struct Case {
        int orientation, iso;
        std::string comment;
        int wantOrientation, wantIso;
        const char* wantComment;
    };
    // An orientation of 9 or 0 is read as 0, while 8 is kept. ISO values under 50 are expected
    // multiplied by 200 (25 becomes 5000, 49 becomes 9800), and 50 is kept. A comment without a
    // header is kept; a header with no text after it gives an empty comment.
    std::vector<Case> cases = {
        {9, 25, "plain text", 0, 5000, "plain text"},
        {0, 49, std::string("ASCII", 5), 0, 9800, ""},
        {8, 50, std::string("ASCII\0\0\0\0\0", 10), 8, 50, ""},
        {1, 100, std::string("ASCII  ab", 9), 1, 100, "ab"},
    };
    for (const Case& c : cases) {
        CxImageJPG::EXIFINFO info = ReadExif(InsertAfterSoi(jpeg, ExifSection(true, c.orientation, c.iso, c.comment)));
        EXPECT_EQ(info.Orientation, c.wantOrientation) << c.orientation;
        EXPECT_EQ(info.ISOequivalent, c.wantIso) << c.iso;
        EXPECT_STREQ(info.Comments, c.wantComment) << c.comment;
    }
}

TEST(Jpeg, BrokenExifStopsOnlyTheExifReader)
{
    std::vector<BYTE> jpeg = JpegOf(Smooth(16, 16));
    std::vector<BYTE> exif = ExifSection(false, 1, 100, "x");
    struct Case {
        const char* name;
        size_t at;
        BYTE value;
        const char* message;
    };
    // offsets into the section: FF E1 len(2) "Exif\0\0" then the TIFF data at 10
    std::vector<Case> cases = {
        {"header", 4, 'X', nullptr},
        {"alignment", 10, 'X', "Invalid Exif alignment marker."},
        {"start", 12, 43, "Invalid Exif start (1)"},
        {"entry_count", 18, 0xFF, "Illegally sized directory"},
        {"format", 22, 13, "Illegal format code in EXIF dir"},
        {"value_offset", 28, 0xF0, "Illegal pointer offset value in EXIF."},
        {"sub_directory", 10 + 8 + 2 + 5 * 12 + 8, 0xF0, "Illegal subdirectory link"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> broken = exif;
        // Each case changes one byte of an otherwise valid little-endian section; the Exif data
        // must then be rejected while the image itself still decodes.
        broken[c.at] = c.value;
        // The second byte raises the little-endian offset to 0x7FF0 or more, well past the
        // section's end.
        if (std::string(c.name) == "value_offset" || std::string(c.name) == "sub_directory")
            broken[c.at + 1] = 0x7F;
        std::vector<BYTE> bytes = InsertAfterSoi(jpeg, broken);
        CxImageJPG::EXIFINFO info{};
        Exif reader(&info);
        CxMemFile file(bytes.data(), DWORD(bytes.size()));
        reader.DecodeExif(&file);
        EXPECT_FALSE(info.IsExif) << c.name;
        if (c.message) {
            EXPECT_STREQ(reader.GetLastError(), c.message) << c.name;
        }
        CxImage image;
        EXPECT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Jpeg)) << c.name;
    }
}

TEST(Jpeg, TwentyOneSectionsAreTooManyForTheExifReaderOnly)
{
    std::vector<BYTE> jpeg = JpegOf(Smooth(16, 16));
    Bytes sections;
    // Each section is an empty-bodied APP2 of length 4; 21 of them exceed what the Exif reader
    // accepts, while the full decoder is expected to take the file anyway.
    for (int i = 0; i < 21; i++)
        sections.u8(0xFF).u8(0xE2).be16(4).u8(0).u8(0);
    std::vector<BYTE> bytes = InsertAfterSoi(jpeg, sections.data);
    CxImageJPG::EXIFINFO info{};
    Exif reader(&info);
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    EXPECT_FALSE(reader.DecodeExif(&file));
    EXPECT_STREQ(reader.GetLastError(), "Too many sections in jpg file");
    CxImage image;
    EXPECT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Jpeg));
}

TEST(Jpeg, ExiftoolWrittenExifInBothByteOrders)
{
    std::string folder = imagingtest::ScratchFolder();
    for (const char* order : {"II", "MM"}) {
        std::string path = folder + "/exif-" + order + ".jpg";
        imagingtest::WriteFile(path, JpegOf(Smooth(32, 24)));
        // exiftool rewrites the file in place with the requested byte order, so the same decode
        // path is checked for both orders with values we did not lay out ourselves.
        imagingtest::ToolResult r = imagingtest::RunTool(
            {"exiftool", "-q", "-overwrite_original", std::string("-ExifByteOrder=") + order, "-Make=Quorvane",
             "-Model=QV-2", "-Orientation#=3", "-ISO=800", "-ExposureTime=1/125", "-FNumber=2.8",
             "-DateTimeOriginal=2026:01:02 03:04:05", "-XResolution=72", "-YResolution=72", "-ResolutionUnit=inches",
             "-EXIF:Flash#=1", "-FocalLength=35", path});
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        CxImageJPG jpg;
        std::vector<BYTE> bytes = imagingtest::ReadFile(path);
        CxMemFile file(bytes.data(), DWORD(bytes.size()));
        ASSERT_TRUE(jpg.Decode(&file)) << order;
        const CxImageJPG::EXIFINFO& info = jpg.GetExifInfo();
        EXPECT_TRUE(info.IsExif) << order;
        EXPECT_STREQ(info.CameraMake, "Quorvane");
        EXPECT_STREQ(info.CameraModel, "QV-2");
        EXPECT_EQ(info.Orientation, 3);
        EXPECT_EQ(info.ISOequivalent, 800);
        EXPECT_FLOAT_EQ(info.ExposureTime, 1.0f / 125);
        EXPECT_FLOAT_EQ(info.ApertureFNumber, 2.8f);
        EXPECT_FLOAT_EQ(info.FocalLength, 35);
        EXPECT_EQ(info.FlashUsed, 1);
        EXPECT_STREQ(info.DateTime, "2026:01:02 03:04:05");
        EXPECT_EQ(jpg.GetXDPI(), 72);
    }
}

TEST(Jpeg, FixturesAgreeWithExiftoolAndDjpeg)
{
    for (const char* name : {"jpeg-exif/Canon_40D.jpg", "jpeg-exif/Nikon_D70.jpg", "jpeg-exif/Fujifilm_FinePix_E500.jpg",
                             "jpeg-exif/gps-DSCN0010.jpg", "jpeg-exif/pillow-hopper_orientation_6.jpg"}) {
        std::string path = codectest::Fixture(name);
        imagingtest::ToolResult r = imagingtest::RunTool(
            {"exiftool", "-s3", "-n", "-f", "-Make", "-Model", "-Orientation", "-ISO", "-ByteOrder", path});
        std::vector<std::string> lines;
        for (size_t at = 0; at < r.output.size();) {
            size_t end = r.output.find('\n', at);
            lines.push_back(r.output.substr(at, end - at));
            at = end == std::string::npos ? r.output.size() : end + 1;
        }
        ASSERT_GE(lines.size(), 5u) << name;
        std::vector<BYTE> bytes = imagingtest::ReadFile(path);
        CxImageJPG jpg;
        CxMemFile file(bytes.data(), DWORD(bytes.size()));
        ASSERT_TRUE(jpg.Decode(&file)) << name;
        const CxImageJPG::EXIFINFO& info = jpg.GetExifInfo();
        auto trimmed = [](std::string s) {
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            return s;
        };
        if (lines[0] != "-") {
            // The expected strings are cut to 31 and 39 characters, allowing for the reader's
            // shorter make and model fields.
            EXPECT_EQ(trimmed(info.CameraMake), trimmed(lines[0]).substr(0, 31)) << name;
        }
        if (lines[1] != "-") {
            EXPECT_EQ(trimmed(info.CameraModel), trimmed(lines[1]).substr(0, 39)) << name;
        }
        if (lines[2] != "-") {
            EXPECT_EQ(info.Orientation, std::stoi(lines[2])) << name;
        }
        // ISO values under 50 are skipped because the reader scales them, as the edge-value cases
        // show.
        if (lines[3] != "-" && std::stoi(lines[3]) >= 50) {
            EXPECT_EQ(info.ISOequivalent, std::stoi(lines[3])) << name;
        }
        EXPECT_EQ(codectest::Differences(codectest::FromImage(jpg), Djpeg(path)), 0u) << name;
    }
}

TEST(Jpeg, CjpegFilesDecodeAsDjpegAndOurFilesReadByDjpegAndImageMagick)
{
    std::string folder = imagingtest::ScratchFolder();
    CxImage source = Smooth(237, 141);
    Rgb original = codectest::FromImage(source);
    std::string ppm = folder + "/source.ppm";
    imagingtest::WriteFile(ppm, codectest::PpmBytes(original));
    struct Made {
        const char* name;
        std::vector<std::string> argv;
    };
    std::vector<Made> made = {
        {"cjpeg_q90", {"cjpeg", "-quality", "90", "-outfile", folder + "/cjpeg_q90.jpg", ppm}},
        {"cjpeg_progressive", {"cjpeg", "-progressive", "-outfile", folder + "/cjpeg_progressive.jpg", ppm}},
        {"cjpeg_grey", {"cjpeg", "-grayscale", "-outfile", folder + "/cjpeg_grey.jpg", ppm}},
        {"cjpeg_restart", {"cjpeg", "-restart", "1", "-outfile", folder + "/cjpeg_restart.jpg", ppm}},
        {"im_cmyk", {"convert-im6.q16", ppm, "-colorspace", "CMYK", folder + "/im_cmyk.jpg"}},
    };
    for (const Made& m : made) {
        ASSERT_EQ(imagingtest::RunTool(m.argv).exitCode, 0) << m.name;
        std::string path = folder + "/" + m.name + ".jpg";
        CxImage image;
        ASSERT_TRUE(image.Load(path.c_str(), CxImageFormat::Jpeg)) << m.name << image.GetLastError();
        Rgb ours = codectest::FromImage(image);
        // The CMYK file is checked against ImageMagick by PSNR and must come back as 24 bits;
        // every cjpeg file must match djpeg pixel for pixel.
        if (std::string(m.name) == "im_cmyk") {
            EXPECT_EQ(image.GetBpp(), 24);
            EXPECT_GE(codectest::Psnr(ours, codectest::MagickPicture(path)), 40.0);
        } else {
            EXPECT_EQ(codectest::Differences(ours, Djpeg(path)), 0u) << m.name;
        }
    }

    struct Ours {
        const char* name;
        DWORD options;
    };
    for (Ours o : {Ours{"baseline", 0}, Ours{"progressive", CxImageJPG::ENCODE_PROGRESSIVE},
                   Ours{"optimised", CxImageJPG::ENCODE_OPTIMIZE}, Ours{"444", CxImageJPG::ENCODE_SUBSAMPLE_444}}) {
        std::string path = folder + "/ours_" + o.name + ".jpg";
        imagingtest::WriteFile(path, JpegOf(source, 90, o.options));
        // Each of our encodings must reach at least 40 dB against the source with both outside
        // decoders, and our own decoding must match djpeg exactly.
        EXPECT_GE(codectest::Psnr(Djpeg(path), original), 40.0) << o.name;
        EXPECT_GE(codectest::Psnr(codectest::MagickPicture(path), original), 40.0) << o.name;
        CxImage back;
        ASSERT_TRUE(back.Load(path.c_str(), CxImageFormat::Jpeg));
        EXPECT_EQ(codectest::Differences(codectest::FromImage(back), Djpeg(path)), 0u) << o.name;
    }
}

TEST(Jpeg, GreyAndPalettePictures)
{
    CxImage grey(40, 30, 8, CxImageFormat::Jpeg);
    grey.SetGrayPalette();
    for (LONG y = 0; y < 30; y++)
        for (LONG x = 0; x < 40; x++)
            grey.SetPixelIndex(x, y, BYTE(x * 6));
    std::vector<BYTE> bytes = JpegOf(grey);
    CxImage back;
    ASSERT_TRUE(codectest::Decode(back, bytes, CxImageFormat::Jpeg));
    EXPECT_EQ(back.GetBpp(), 8);
    EXPECT_TRUE(back.IsGrayScale());
    EXPECT_GE(codectest::Psnr(codectest::FromImage(back), codectest::FromImage(grey)), 40.0);

    CxImage colours(4, 4, 8, CxImageFormat::Jpeg);
    // One red palette entry makes the picture neither RGB nor greyscale, so encoding is refused
    // with an empty result.
    colours.SetPaletteColor(1, 255, 0, 0);
    EXPECT_TRUE(codectest::Encode(colours, CxImageFormat::Jpeg).empty());
    EXPECT_STREQ(colours.GetLastError(), "JPEG can save only RGB or GreyScale images");
}

TEST(Jpeg, ExifIsWrittenBackByTheObjectThatReadIt)
{
    std::string path = imagingtest::ScratchFolder() + "/rewritten.jpg";
    std::vector<BYTE> bytes = imagingtest::ReadFile(codectest::Fixture("jpeg-exif/Canon_40D.jpg"));
    CxImageJPG jpg;
    CxMemFile in(bytes.data(), DWORD(bytes.size()));
    ASSERT_TRUE(jpg.Decode(&in));
    CxMemFile out;
    out.Open();
    ASSERT_TRUE(jpg.Encode(&out));
    // The buffer is read with its current size after Encode and copied before the memory file goes
    // away.
    std::vector<BYTE> written(out.GetBuffer(false), out.GetBuffer(false) + out.Size());
    imagingtest::WriteFile(path, written);
    imagingtest::ToolResult r = imagingtest::RunTool({"exiftool", "-s3", "-Make", path});
    // exiftool seeing the make again shows the Exif read by Decode was written back out by Encode.
    EXPECT_EQ(r.output, "Canon\n");
    CxImage back;
    ASSERT_TRUE(codectest::Decode(back, written, CxImageFormat::Jpeg));
    EXPECT_EQ(back.GetWidth(), jpg.GetWidth());
    // the picture written is the picture read, give or take a second lossy pass
    EXPECT_GE(codectest::Psnr(codectest::FromImage(back), codectest::FromImage(jpg)), 30.0);
}
