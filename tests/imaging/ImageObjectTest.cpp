/*
 * Exercises the lifetime and input/output of CxImage: how Create snaps depths and limits memory,
 * the startup defaults, deep copies, Transfer and Ghost ownership, CopyInfo and codec options, and
 * how Decode, Encode, Load and Save dispatch by format and which error texts they leave. SmallPng
 * supplies a PNG stream encoded from the ramp helper. RecordType swaps a registered codec for a
 * Recorder through imagecodecs::ScopedOverride, and each Recorder logs into g_tries the stream
 * position at which it was tried. g_tries must therefore point at a live vector while any recorder
 * can run. The last test passes code-page 936 paths to Save and Load.
 */
#include "ImagingTestSupport.h"
#include "imaging/CxImage.h"
#include "imaging/CxImageCodecs.h"
#include "imaging/CxMemFile.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the Create table: the requested size and depth, and the outcome expected. error is
// checked only when ok is false.
struct CreateCase {
    DWORD width, height, bpp;
    bool ok;
    WORD bits;       // depth after snapping
    DWORD colours;   // palette entries
    const char* error;
};

class CreateLimits : public ::testing::TestWithParam<CreateCase> {};

// Rows are padded to 4 bytes: (w * bits + 31) / 32 * 4. The size is a 40-byte header, 4 bytes per
// palette entry and the rows. For 5 x 3 at 4 bits that is 4 bytes a row and 40 + 64 + 12 = 116
// bytes.
TEST_P(CreateLimits, SnapsDepthAndChecksMemory)
{
    const CreateCase& c = GetParam();
    CxImage image;
    void* dib = image.Create(c.width, c.height, c.bpp, CxImageFormat::Bmp);
    EXPECT_EQ(dib != nullptr, c.ok);
    EXPECT_EQ(image.IsValid(), c.ok);
    if (c.ok) {
        EXPECT_EQ(image.GetBpp(), c.bits);
        EXPECT_EQ(image.GetNumColors(), c.colours);
        EXPECT_EQ(image.GetEffWidth(), (c.width * c.bits + 31) / 32 * 4);
        EXPECT_EQ(image.GetSize(), 40 + c.colours * 4 + image.GetEffWidth() * c.height);
        EXPECT_EQ(image.GetType(), DWORD(CxImageFormat::Bmp));
    } else {
        EXPECT_STREQ(image.GetLastError(), c.error);
    }
}

constexpr const char* kZero = "CxImage::Create : width and height must be greater than zero";
constexpr const char* kMax = "CXIMAGE_MAX_MEMORY exceeded";

// The requested depths snap upward: 0 to 1 with 2 colours, 3 to 4 with 16, 5 to 8 with 256, and 16
// or 32 to 24 with no palette. A zero width or height fails with kZero before any size is worked
// out.
INSTANTIATE_TEST_SUITE_P(Table, CreateLimits,
                         ::testing::Values(CreateCase{5, 3, 0, true, 1, 2, ""}, CreateCase{5, 3, 3, true, 4, 16, ""},
                                           CreateCase{5, 3, 5, true, 8, 256, ""},
                                           CreateCase{5, 3, 16, true, 24, 0, ""},
                                           CreateCase{5, 3, 32, true, 24, 0, ""},
                                           CreateCase{0, 3, 24, false, 0, 0, kZero},
                                           CreateCase{3, 0, 24, false, 0, 0, kZero},
                                           // exactly 268,435,456 bytes of pixels is accepted, one row more is not
                                           CreateCase{16384, 16384, 8, true, 8, 256, ""},
                                           CreateCase{16384, 16385, 8, false, 0, 0, kMax},
                                           // products that wrap in 32 bits
                                           CreateCase{65536, 65537, 1, false, 0, 0, kMax},
                                           CreateCase{0x10000, 0x10000, 24, false, 0, 0, kMax},
                                           CreateCase{0xFFFFFFFF, 1, 1, false, 0, 0, kMax},
                                           CreateCase{1, 0x7FFFFFFF, 1, false, 0, 0, kMax}),
                         [](const ::testing::TestParamInfo<CreateCase>& info) {
                             // Names each instance width x height x bpp, for example "5x3x0", so a
                             // failing row can be found in the test output.
                             const CreateCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                                    std::to_string(c.bpp);
                         });

TEST(ImageObject, StartupDefaults)
{
    CxImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetJpegQuality(), 90);
    EXPECT_EQ(image.GetXDPI(), 96);
    EXPECT_EQ(image.GetYDPI(), 96);
    // 96 dots per inch is 96 / 0.0254, about 3779.5 pixels per metre, so the header carries 3780.
    EXPECT_EQ(image.GetHeader().biXPelsPerMeter, 3780);
    EXPECT_EQ(image.GetAlphaMax(), 255);
    EXPECT_EQ(image.GetTransIndex(), -1);
    EXPECT_TRUE(image.IsEnabled());
    EXPECT_EQ(image.GetBits(), nullptr);
}

TEST(ImageObject, FailedCreateLeavesTheImageEmpty)
{
    CxImage image(4, 4, 24, 0);
    ASSERT_TRUE(image.IsValid());
    // A failed Create destroys the picture the object already held instead of keeping it.
    EXPECT_EQ(image.Create(0, 4, 24), nullptr);
    EXPECT_FALSE(image.IsValid());
}

TEST(ImageObject, GetBitsRowsAndClear)
{
    CxImage image(9, 3, 4, 0);
    // A 9-pixel row at 4 bits takes 36 bits, padded to 8 bytes. GetBits(row) steps by that width,
    // and row 3 of a 3-row picture gives null.
    EXPECT_EQ(image.GetBits(1), image.GetBits(0) + image.GetEffWidth());
    EXPECT_EQ(image.GetBits(3), nullptr);
    image.Clear(0x3A);  // 4 bits: the low nibble in both halves
    EXPECT_EQ(image.GetBits(2)[0], 0xAA);
    EXPECT_EQ(image.GetPixelIndex(8, 2), 0x0A);
    CxImage mono(9, 3, 1, 0);
    mono.Clear(7);
    // On a 1-bit picture, Clear(7) sets every bit of the second byte of row 0.
    EXPECT_EQ(mono.GetBits(0)[1], 0xFF);
}

TEST(ImageObject, TypesAndCodecOptions)
{
    CxImage image;
    EXPECT_TRUE(image.SetType(CxImageFormat::Png));
    EXPECT_FALSE(image.SetType(6));
    // A refused SetType leaves the type at 0, not at the Png set just before.
    EXPECT_EQ(image.GetType(), 0u);
    image.SetType(CxImageFormat::Png);
    image.SetCodecOption(1, CxImageFormat::Png);
    image.SetCodecOption(7, CxImageFormat::Wmf);
    EXPECT_EQ(image.GetCodecOption(CxImageFormat::Png), 1u);
    EXPECT_EQ(image.GetCodecOption(6), 1u);  // no type 6: the image's own type is used
    EXPECT_EQ(image.GetCodecOption(CxImageFormat::Wmf), 7u);
    // Options are kept per format, and the Wmf option is found at slot 9 of the info array.
    EXPECT_EQ(image.GetInfo().codecOptions[9], 7u);
}

TEST(ImageObject, CopyIsDeepAndAssignmentToSelfKeepsData)
{
    CxImage source = imagingtest::MakeRamp(6, 4);
    source.AlphaCreate();
    source.AlphaSet(2, 1, 77);
    source.SetTransIndex(3);
    CxImage copy(source);
    source.SetPixelColor(1, 1, RGBQUAD{1, 2, 3, 0});
    source.AlphaSet(2, 1, 9);
    EXPECT_NE(copy.GetDIB(), source.GetDIB());
    // The copy was taken before the source changed, so it keeps the ramp's blue of 0 at (1, 1) and
    // the old alpha of 77.
    EXPECT_EQ(copy.GetPixelColor(1, 1, false).rgbBlue, BYTE(0));
    EXPECT_EQ(copy.AlphaGet(2, 1), 77);
    EXPECT_EQ(copy.GetTransIndex(), 3);
    copy = copy;
    EXPECT_TRUE(copy.IsValid());

    // The constructor with three false flags still yields a valid picture, but one without an
    // alpha channel.
    CxImage paletteOnly(source, false, false, false);
    EXPECT_TRUE(paletteOnly.IsValid());
    EXPECT_FALSE(paletteOnly.AlphaIsValid());
}

TEST(ImageObject, TransferEmptiesTheSource)
{
    CxImage from = imagingtest::MakeRamp(5, 2);
    void* dib = from.GetDIB();
    CxImage to(3, 3, 8, 0);
    EXPECT_TRUE(to.Transfer(from));
    // Transfer hands over the same DIB pointer instead of copying it, and leaves the source empty
    // with width 0.
    EXPECT_EQ(to.GetDIB(), dib);
    EXPECT_EQ(to.GetWidth(), 5u);
    EXPECT_FALSE(from.IsValid());
    EXPECT_EQ(from.GetWidth(), 0u);
}

TEST(ImageObject, GhostSharesAndFreesNothing)
{
    CxImage owner = imagingtest::MakeRamp(5, 2);
    {
        CxImage ghost;
        ghost.Ghost(&owner);
        EXPECT_EQ(ghost.GetDIB(), owner.GetDIB());
        EXPECT_FALSE(ghost.Destroy());
        EXPECT_FALSE(ghost.DestroyFrames());
        EXPECT_EQ(ghost.Create(2, 2, 24), nullptr);
        CxImage other = imagingtest::MakeRamp(2, 2);
        EXPECT_FALSE(ghost.Transfer(other));
        // Because a ghost owns nothing, every call that would free, replace or give away its data
        // refuses, and a copy of it shares the owner's DIB.
        EXPECT_FALSE(owner.Transfer(ghost));  // a ghost owns nothing it could hand over
        CxImage copyOfGhost(ghost);
        EXPECT_EQ(copyOfGhost.GetDIB(), owner.GetDIB());  // copying a ghost makes a ghost
    }
    // The ghost and its copy have been destroyed here; the owner's pixels still read correctly, so
    // neither freed the shared DIB.
    EXPECT_TRUE(owner.IsValid());
    EXPECT_EQ(owner.GetPixelColor(4, 1, false).rgbRed, 28);
}

TEST(ImageObject, CopyInfoOnlyIntoAnEmptyImage)
{
    CxImage settings;
    settings.SetJpegQuality(40);
    settings.SetEscape(5);
    CxImage empty;
    empty.CopyInfo(settings);
    EXPECT_EQ(empty.GetJpegQuality(), 40);
    CxImage full(2, 2, 24);
    full.CopyInfo(settings);
    // The full image keeps its default quality of 90 because CopyInfo applies only to an empty
    // image.
    EXPECT_EQ(full.GetJpegQuality(), 90);
}

TEST(ImageObject, DispatchErrorTexts)
{
    CxImage image = imagingtest::MakeRamp(2, 2);
    CxMemFile file;
    file.Open();
    // Type 6 belongs to no format, so Decode and Encode both refuse it. A null file fails before
    // the format is looked at.
    EXPECT_FALSE(image.Decode(static_cast<CxFile*>(nullptr), 0));
    EXPECT_STREQ(image.GetLastError(), "null file handler");
    EXPECT_FALSE(image.Decode(&file, 6));
    EXPECT_STREQ(image.GetLastError(), "Decode: Unknown or wrong format");
    EXPECT_FALSE(image.Encode(&file, 6));
    EXPECT_STREQ(image.GetLastError(), "Encode: Unknown format");
    EXPECT_FALSE(image.Encode(static_cast<CxFile*>(nullptr), CxImageFormat::Png));
    EXPECT_STREQ(image.GetLastError(), "null file handler");
    CxImage empty;
    EXPECT_FALSE(empty.Encode(&file, CxImageFormat::Png));
    // An empty picture is refused before anything is written.
    EXPECT_STREQ(empty.GetLastError(), "null image!!!");
    EXPECT_FALSE(image.Encode(&file, CxImageFormat::Wmf));
    EXPECT_STREQ(image.GetLastError(), "Save WMF not supported");
    EXPECT_TRUE(image.IsValid());  // failed decodes leave the target untouched
}

TEST(ImageObject, EncodeToBufferRefusesAFilledPointer)
{
    CxImage image = imagingtest::MakeRamp(3, 3);
    BYTE marker = 0;
    BYTE* buffer = &marker;
    LONG size = 12345;
    // The buffer pointer must be null on entry. Otherwise the call fails and leaves both the
    // pointer and the size as they were.
    EXPECT_FALSE(image.EncodeToBuffer(buffer, size, CxImageFormat::Png));
    EXPECT_STREQ(image.GetLastError(), "the buffer must be empty");
    EXPECT_EQ(buffer, &marker);
    EXPECT_EQ(size, 12345);

    buffer = nullptr;
    ASSERT_TRUE(image.EncodeToBuffer(buffer, size, CxImageFormat::Png));
    EXPECT_GT(size, 8);
    EXPECT_EQ(0, std::memcmp(buffer, "\x89PNG", 4));
    // The stream is decoded with type 0, that is by detection, before the buffer is freed.
    // FreeMemory also accepts null.
    CxImage back(buffer, DWORD(size), 0);
    CxImage::FreeMemory(buffer);
    CxImage::FreeMemory(nullptr);
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetType(), DWORD(CxImageFormat::Png));
}

// Copies the encoded bytes into a vector and frees the codec buffer, so callers hold ordinary
// memory.
std::vector<BYTE> SmallPng()
{
    CxImage image = imagingtest::MakeRamp(4, 3);
    BYTE* buffer = nullptr;
    LONG size = 0;
    image.EncodeToBuffer(buffer, size, CxImageFormat::Png);
    std::vector<BYTE> bytes(buffer, buffer + size);
    CxImage::FreeMemory(buffer);
    return bytes;
}

// Every codec of the detection order is replaced by a recorder that notes where the
// stream stood when it was asked, reads a little and refuses; PNG then decodes.
std::vector<std::pair<DWORD, int32_t>>* g_tries = nullptr;

template <DWORD Type>
class Recorder : public CxImage {
public:
    Recorder() : CxImage(Type) {}
    // Reads 7 bytes before refusing, so if detection failed to rewind, the next codec tried would
    // log a later position.
    bool Decode(CxFile* file)
    {
        g_tries->push_back({Type, file->Tell()});
        BYTE scratch[7];
        file->Read(scratch, 1, sizeof scratch);
        SetLastError("recorder says no");
        return false;
    }
    bool Encode(CxFile*) { return false; }
};

template <DWORD Type>
imagecodecs::ScopedOverride RecordType()
{
    // Each test keeps the returned object in a local for as long as the recorders must stay in
    // place.
    return imagecodecs::ScopedOverride(Type, imagecodecs::Entry<Recorder<Type>>(Type, "recorder"));
}

TEST(ImageObject, DetectionOrderRestoresTheStreamBetweenTries)
{
    std::vector<std::pair<DWORD, int32_t>> tries;
    g_tries = &tries;
    auto bmp = RecordType<CxImageFormat::Bmp>();
    auto jpg = RecordType<CxImageFormat::Jpeg>();
    auto ico = RecordType<CxImageFormat::Ico>();
    auto gif = RecordType<CxImageFormat::Gif>();
    auto tga = RecordType<CxImageFormat::Tga>();
    auto pcx = RecordType<CxImageFormat::Pcx>();
    auto wbmp = RecordType<CxImageFormat::Wbmp>();
    auto wmf = RecordType<CxImageFormat::Wmf>();

    // The picture starts 5 bytes into the stream: detection must come back there.
    std::vector<BYTE> bytes = {'j', 'u', 'n', 'k', '!'};
    std::vector<BYTE> png = SmallPng();
    bytes.insert(bytes.end(), png.begin(), png.end());
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    file.Seek(5, 0);
    CxImage image;
    ASSERT_TRUE(image.Decode(&file, 0)) << image.GetLastError();
    EXPECT_EQ(image.GetType(), DWORD(CxImageFormat::Png));
    EXPECT_EQ(image.GetWidth(), 4u);
    // PNG comes after GIF in the detection order. The real PNG reader succeeds, so the formats
    // after it are never tried.
    std::vector<std::pair<DWORD, int32_t>> expected = {
        {CxImageFormat::Bmp, 5}, {CxImageFormat::Jpeg, 5}, {CxImageFormat::Ico, 5}, {CxImageFormat::Gif, 5}};
    EXPECT_EQ(tries, expected);

    // Junk: every format is tried, in order, each from the same position.
    tries.clear();
    BYTE junk[40] = {};
    CxMemFile junkFile(junk, sizeof junk);
    CxImage nothing;
    EXPECT_FALSE(nothing.Decode(&junkFile, 0));
    EXPECT_STREQ(nothing.GetLastError(), "Decode: Unknown or wrong format");
    // On junk, all eight recorders are tried from position 0, the real PNG reader fails between
    // them, and the generic text is left, not the recorders' own.
    expected = {{CxImageFormat::Bmp, 0}, {CxImageFormat::Jpeg, 0}, {CxImageFormat::Ico, 0},
                {CxImageFormat::Gif, 0}, {CxImageFormat::Tga, 0}, {CxImageFormat::Pcx, 0},
                {CxImageFormat::Wbmp, 0}, {CxImageFormat::Wmf, 0}};
    EXPECT_EQ(tries, expected);
    g_tries = nullptr;
}

TEST(ImageObject, LoadFallsBackToDetectionAndKeepsTheNamedCodecsError)
{
    std::string folder = imagingtest::ScratchFolder();
    std::string pngPath = folder + "/picture.jpg";
    imagingtest::WriteFile(pngPath, SmallPng());
    CxImage image;
    // The file has a .jpg name and Jpeg is named, yet it holds PNG data. Load falls back to
    // detection and the type becomes Png.
    EXPECT_TRUE(image.Load(pngPath.c_str(), CxImageFormat::Jpeg));
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetType(), DWORD(CxImageFormat::Png));

    std::string junkPath = folder + "/junk.jpg";
    imagingtest::WriteFile(junkPath, std::vector<BYTE>(100, 0x42));
    CxImage junk;
    EXPECT_FALSE(junk.Load(junkPath.c_str(), CxImageFormat::Jpeg));
    // Naming Jpeg keeps the JPEG reader's own refusal. Asking for detection with type 0 gives the
    // generic text.
    EXPECT_STREQ(junk.GetLastError(), "Not a JPEG file: starts with 0x42 0x42");
    EXPECT_FALSE(junk.Load(junkPath.c_str(), 0));
    EXPECT_STREQ(junk.GetLastError(), "Decode: Unknown or wrong format");
    EXPECT_FALSE(junk.Load((folder + "/missing.png").c_str(), 0));
}

// Detection that finds no reader for a file keeps the refusal of the reader whose
// signature the file carries: the same reason as decoding with that format named.
TEST(ImageObject, DetectionKeepsTheReasonOfTheReaderThatRecognisedTheFile)
{
    struct Case {
        DWORD type;
        size_t keep;  // bytes of the encoded ramp kept
    };
    const Case cases[] = {
        {CxImageFormat::Bmp, 54}, {CxImageFormat::Png, 40}, {CxImageFormat::Gif, 13}, {CxImageFormat::Jpeg, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CxImage ramp = imagingtest::MakeRamp(40, 30);
        BYTE* buffer = nullptr;
        LONG size = 0;
        ASSERT_TRUE(ramp.EncodeToBuffer(buffer, size, c.type));
        // min guards against an encoding that is shorter than the number of bytes to keep.
        std::vector<BYTE> bytes(buffer, buffer + std::min<size_t>(c.keep, size_t(size)));
        CxImage::FreeMemory(buffer);

        CxMemFile named(bytes.data(), DWORD(bytes.size()));
        CxImage explicitly;
        ASSERT_FALSE(explicitly.Decode(&named, c.type));
        ASSERT_STRNE(explicitly.GetLastError(), "");
        CxMemFile unnamed(bytes.data(), DWORD(bytes.size()));
        CxImage detected;
        EXPECT_FALSE(detected.Decode(&unnamed, 0));
        // Detection must report the same reason the named reader gave for these truncated bytes.
        EXPECT_STREQ(detected.GetLastError(), explicitly.GetLastError());
    }
}

TEST(ImageObject, SaveWritesAFileAndAFailedSaveKeepsTheOldOne)
{
    std::string path = imagingtest::ScratchFolder() + "/saved.png";
    CxImage image = imagingtest::MakeRamp(7, 5);
    ASSERT_TRUE(image.Save(path.c_str(), CxImageFormat::Png));
    std::vector<BYTE> first = imagingtest::ReadFile(path);
    // The WMF save fails, and the file on disk keeps the bytes of the earlier PNG save.
    EXPECT_FALSE(image.Save(path.c_str(), CxImageFormat::Wmf));
    EXPECT_EQ(imagingtest::ReadFile(path), first);
    CxImage back;
    ASSERT_TRUE(back.Load(path.c_str(), CxImageFormat::Png));
    EXPECT_EQ(back.GetPixelColor(6, 4, false).rgbRed, 42);
    FILE* fp = std::fopen(path.c_str(), "rb");
    CxImage fromFile;
    // Decode also accepts a FILE* opened in binary mode.
    EXPECT_TRUE(fromFile.Decode(fp, CxImageFormat::Png));
    std::fclose(fp);
}

} // namespace

namespace {

TEST(ImageObject, PathsAreCodePageText)
{
    // The program names files in code page 936; the file on disk carries the UTF-8 name.
    std::string folder = imagingtest::ScratchFolder();
    // The folder name is joined to the converted file name. Save and Load take the CString, and
    // the test then reads the file back under its UTF-8 name.
    CString gbkPath = CString(folder.c_str()) + Gbk("/图片.png");
    CxImage image = imagingtest::MakeRamp(3, 2);
    ASSERT_TRUE(image.Save(gbkPath, CxImageFormat::Png));
    EXPECT_FALSE(imagingtest::ReadFile(folder + "/图片.png").empty());
    CxImage back;
    // Loading with type 0 finds the PNG by detection through the same code-page path.
    EXPECT_TRUE(back.Load(gbkPath, 0));
    EXPECT_EQ(back.GetWidth(), 3u);
}

} // namespace
