// What every codec shares: a dimension query reads the size and no pixels, and a
// stream that stops taking bytes makes encoding fail with a reason.
#include "CodecTestSupport.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

namespace {

// One codec under test: name labels each failure message, type selects the codec, and bpp is the
// depth the ramp is reduced to before encoding.
struct Format {
    const char* name;
    DWORD type;
    DWORD bpp;
};

// gif is encoded from an 8-bit picture and wbmp from a 1-bit one; the other codecs get 24 bits.
const Format kFormats[] = {
    {"bmp", CxImageFormat::Bmp, 24}, {"gif", CxImageFormat::Gif, 8}, {"jpeg", CxImageFormat::Jpeg, 24},
    {"ico", CxImageFormat::Ico, 24}, {"tga", CxImageFormat::Tga, 24}, {"pcx", CxImageFormat::Pcx, 24},
    {"wbmp", CxImageFormat::Wbmp, 1},
};

CxImage Picture(DWORD width, DWORD height, DWORD bpp)
{
    CxImage ramp = imagingtest::MakeRamp(width, height);
    // The ramp is reduced only below 24 bits, so a request for 24 returns it unchanged.
    if (bpp < 24)
        ramp.DecreaseBpp(bpp);
    return ramp;
}

} // namespace

TEST(CodecContract, DimensionQueryReadsTheSizeOnly)
{
    for (const Format& f : kFormats) {
        CxImage source = Picture(37, 21, f.bpp);
        std::vector<BYTE> bytes = codectest::Encode(source, f.type);
        ASSERT_FALSE(bytes.empty()) << f.name;
        CxImage image;
        // An escape of -1 turns Decode into a size query: it still returns true and fills width,
        // height and type, but stores no pixels, which the IsValid check below confirms.
        image.SetEscape(-1);
        EXPECT_TRUE(codectest::Decode(image, bytes, f.type)) << f.name;
        EXPECT_EQ(image.GetWidth(), 37u) << f.name;
        EXPECT_EQ(image.GetHeight(), 21u) << f.name;
        EXPECT_EQ(image.GetType(), f.type) << f.name;
        EXPECT_FALSE(image.IsValid()) << f.name;
    }
}

TEST(CodecContract, StreamThatStopsTakingBytesFailsTheEncode)
{
    struct Expected {
        DWORD type;
        const char* message;
    };
    const Expected expected[] = {
        {CxImageFormat::Bmp, "Write error"},
        {CxImageFormat::Gif, "Write Error in GIF file"},
        {CxImageFormat::Jpeg, "Output file write error --- out of disk space?"},
        {CxImageFormat::Ico, "Write error"},
        {CxImageFormat::Tga, "Write error"},
        {CxImageFormat::Pcx, "cannot write PCX header"},
        {CxImageFormat::Wbmp, "Write error"},
    };
    for (const Format& f : kFormats) {
        // The picture is sized so that its encoding does not fit in the 100-byte block below.
        CxImage source = Picture(300, 200, f.bpp);
        // a caller's block of 100 bytes: the stream writes into it but never grows it
        std::vector<BYTE> block(100);
        CxMemFile file(block.data(), DWORD(block.size()));
        EXPECT_FALSE(source.Encode(&file, f.type)) << f.name;
        // The message is looked up by type; each format in kFormats has an entry here, and a
        // format missing from this table would skip the message check.
        for (const Expected& e : expected) {
            if (e.type == f.type) {
                EXPECT_STREQ(source.GetLastError(), e.message) << f.name;
            }
        }
    }
}

TEST(CodecContract, EveryFormatIsFoundByDetection)
{
    for (const Format& f : kFormats) {
        CxImage source = Picture(19, 13, f.bpp);
        std::vector<BYTE> bytes = codectest::Encode(source, f.type);
        CxImage image;
        // Unknown makes Decode pick the codec from the bytes themselves, so GetType reports what
        // detection chose.
        ASSERT_TRUE(codectest::Decode(image, bytes, CxImageFormat::Unknown)) << f.name;
        EXPECT_EQ(image.GetType(), f.type) << f.name;
        EXPECT_EQ(image.GetWidth(), 19u) << f.name;
    }
}
