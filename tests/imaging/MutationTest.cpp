// Seeded mutations of valid files of every format: truncations, bit flips and header
// fields blown up to large values. Every decode must end either with a valid picture
// or with false and a reason, and never touch memory it does not own (the tests run
// under AddressSanitizer and UndefinedBehaviorSanitizer).
#include "CodecTestSupport.h"
#include "imaging/CxImageGIF.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One seed file for the mutation loop: a name for failure messages, the format it must decode as,
// and its raw bytes, which must be non-empty because Mutate picks positions modulo their size.
struct SeedSample {
    std::string name;
    DWORD type;
    std::vector<BYTE> bytes;
};

// Takes the image by value, so setting the codec option changes only this copy and the caller's
// image keeps its options for the next seed it is encoded into.
std::vector<BYTE> Encoded(CxImage image, DWORD type, DWORD option = 0)
{
    image.SetCodecOption(option, type);
    return codectest::Encode(image, type);
}

// Builds the seeds from three sources: images made in memory and encoded by this library, fixture
// files read from disk, and a few files assembled byte by byte. The order matters, because the
// test draws every seed's mutations from one shared generator.
std::vector<SeedSample> Corpus()
{
    std::vector<SeedSample> corpus;
    CxImage ramp = imagingtest::MakeRamp(23, 17);
    // Copies of one 23 × 17 ramp go down to 8, 4 and 1 bits per pixel, and a 24-bit copy gets an
    // alpha plane with one fully transparent pixel at (2, 2), so the encoders are fed indexed,
    // mono and alpha inputs.
    CxImage indexed(ramp), four(ramp), mono(ramp);
    indexed.DecreaseBpp(8);
    four.DecreaseBpp(4);
    mono.DecreaseBpp(1);
    CxImage alpha(ramp);
    alpha.AlphaCreate();
    alpha.AlphaSet(2, 2, 0);

    corpus.push_back({"bmp24", CxImageFormat::Bmp, Encoded(ramp, CxImageFormat::Bmp)});
    corpus.push_back({"bmp8", CxImageFormat::Bmp, Encoded(indexed, CxImageFormat::Bmp)});
    corpus.push_back({"bmp32", CxImageFormat::Bmp, Encoded(alpha, CxImageFormat::Bmp)});
    for (const char* f : {"bmp/pal8rle.bmp", "bmp/pal4rletrns.bmp", "bmp/rgb16-565.bmp"})
        corpus.push_back({f, CxImageFormat::Bmp, imagingtest::ReadFile(codectest::Fixture(f))});
    corpus.push_back({"ico", CxImageFormat::Ico, Encoded(four, CxImageFormat::Ico)});
    corpus.push_back({"ico32", CxImageFormat::Ico, Encoded(alpha, CxImageFormat::Ico)});
    corpus.push_back({"ico/png-32bpp-alpha.ico", CxImageFormat::Ico,
                      imagingtest::ReadFile(codectest::Fixture("ico/png-32bpp-alpha.ico"))});
    // Options 0, 1 and 2 each give a separate GIF seed from the same 8-bit image.
    for (DWORD option : {0u, 1u, 2u})
        corpus.push_back({"gif" + std::to_string(option), CxImageFormat::Gif, Encoded(indexed, CxImageFormat::Gif, option)});
    corpus.push_back({"gif_tiles", CxImageFormat::Gif, Encoded(imagingtest::MakeRamp(20, 18), CxImageFormat::Gif)});
    corpus.push_back({"gif/imagers-mixed-disposal.gif", CxImageFormat::Gif,
                      imagingtest::ReadFile(codectest::Fixture("gif/imagers-mixed-disposal.gif"))});
    corpus.push_back({"jpeg", CxImageFormat::Jpeg, Encoded(ramp, CxImageFormat::Jpeg)});
    corpus.push_back({"jpeg_progressive", CxImageFormat::Jpeg, Encoded(ramp, CxImageFormat::Jpeg, 0x10)});
    corpus.push_back({"jpeg-exif/Fujifilm_FinePix_E500.jpg", CxImageFormat::Jpeg,
                      imagingtest::ReadFile(codectest::Fixture("jpeg-exif/Fujifilm_FinePix_E500.jpg"))});
    corpus.push_back({"tga24", CxImageFormat::Tga, Encoded(ramp, CxImageFormat::Tga)});
    corpus.push_back({"tga8", CxImageFormat::Tga, Encoded(indexed, CxImageFormat::Tga)});
    corpus.push_back({"pcx24", CxImageFormat::Pcx, Encoded(ramp, CxImageFormat::Pcx)});
    corpus.push_back({"pcx8", CxImageFormat::Pcx, Encoded(indexed, CxImageFormat::Pcx)});
    corpus.push_back({"pcx4", CxImageFormat::Pcx, Encoded(four, CxImageFormat::Pcx)});
    corpus.push_back({"wbmp", CxImageFormat::Wbmp, Encoded(mono, CxImageFormat::Wbmp)});
    for (const char* f : {"wmf/libwmf-arrow01.wmf", "wmf/libwmf-sample2.wmf"})
        corpus.push_back({f, CxImageFormat::Wmf, imagingtest::ReadFile(codectest::Fixture(f))});

    // Every reader, and the shapes of file the first ones met least: PNG in its colour
    // types and interlaced, bit-field BMPs with alpha, grey and run-length TGAs, four-plane
    // PCX, GIF animations with local colour tables.
    corpus.push_back({"png24", CxImageFormat::Png, Encoded(ramp, CxImageFormat::Png)});
    corpus.push_back({"png_alpha", CxImageFormat::Png, Encoded(alpha, CxImageFormat::Png)});
    corpus.push_back({"png8", CxImageFormat::Png, Encoded(indexed, CxImageFormat::Png)});
    corpus.push_back({"png1", CxImageFormat::Png, Encoded(mono, CxImageFormat::Png)});
    struct Fixture {
        const char* name;
        DWORD type;
    };
    const Fixture fixtures[] = {
        {"png/basn0g01.png", CxImageFormat::Png},   {"png/basi0g01.png", CxImageFormat::Png},
        {"png/basn3p08.png", CxImageFormat::Png},   {"png/basn6a16.png", CxImageFormat::Png},
        {"png/tbrn2c08.png", CxImageFormat::Png},   {"bmp/rgba32.bmp", CxImageFormat::Bmp},
        {"tga/cbw8.tga", CxImageFormat::Tga},       {"tga/ctc24.tga", CxImageFormat::Tga},
        {"tga/pillow-200x32_rgba_tl_rle.tga", CxImageFormat::Tga},
        {"pcx/CGA_FSD.PCX", CxImageFormat::Pcx},    {"pcx/pillow-pil184.pcx", CxImageFormat::Pcx},
        {"gif/pillow-dispose_prev.gif", CxImageFormat::Gif}, {"ico/bmp-24bpp-mask.ico", CxImageFormat::Ico},
        {"jpeg-exif/Nikon_D70.jpg", CxImageFormat::Jpeg},
    };
    for (const Fixture& f : fixtures)
        corpus.push_back({f.name, f.type, imagingtest::ReadFile(codectest::Fixture(f.name))});
    // 16-bit 1-5-5-5 with its alpha bit in a 108-byte header, as hand-made as the readers meet it.
    codectest::Bytes v4;
    // File header: signature, a size field, a reserved word, and the pixel offset 14 + 108, so
    // pixel data starts right after the info header.
    v4.text("BM").u32(14 + 108 + 4 * 3 * 2).u32(0).u32(14 + 108);
    // Info header: its own size 108, width 3, height 2, one plane, 16 bits per pixel, compression
    // 3 (bit fields), then image size 0, two resolution fields and two colour counts of 0.
    v4.u32(108).u32(3).u32(2).u16(1).u16(16).u32(3).u32(0).u32(2835).u32(2835).u32(0).u32(0);
    // Channel masks in the order red, green, blue, alpha; the alpha mask is the top bit of each
    // 16-bit pixel.
    v4.u32(0x7C00).u32(0x03E0).u32(0x001F).u32(0x8000);
    // Zero-fills the rest of the 108-byte header after the masks, so the pixels begin exactly at
    // the offset written above.
    v4.data.resize(14 + 108, 0);
    // Eight 16-bit words are two rows of four: three pixels of 6 bytes padded to an 8-byte row.
    // Every word has the top bit set, so each pixel carries the alpha bit.
    for (int i = 0; i < 8; i++)
        v4.u16(0x8000u | unsigned(i * 0x0C63));
    corpus.push_back({"bmp16_alpha_v4", CxImageFormat::Bmp, v4.data});
    codectest::Bytes greyAlpha;
    // 18-byte TGA header: no ID field, no colour map, image type 11 (run-length grey), a zero
    // colour-map spec and origin, width 6, height 3, 16 bits per pixel and descriptor 8.
    greyAlpha.u8(0).u8(0).u8(11).u16(0).u16(0).u8(0).u16(0).u16(0).u16(6).u16(3).u8(16).u8(8);
    // Packet header 0x82 has the run flag set and a count of 2 + 1 = 3, followed by one grey byte
    // and one alpha byte; six runs of three fill the 6 × 3 pixels exactly.
    for (int i = 0; i < 6; i++)
        greyAlpha.u8(0x82).u8(unsigned(i * 40)).u8(unsigned(i * 30));  // runs of three pixels
    corpus.push_back({"tga_grey_alpha_rle", CxImageFormat::Tga, greyAlpha.data});
    {
        // Two frames of the same ramp at 8 and 4 bits per pixel are written by the GIF encoder
        // into an in-memory file, and the bytes are copied out of its buffer before the file goes
        // out of scope.
        CxImage a(ramp), b(ramp);
        a.DecreaseBpp(8);
        b.DecreaseBpp(4);
        CxImage* frames[] = {&a, &b};
        CxImageGIF writer;
        CxMemFile file;
        file.Open();
        writer.Encode(&file, frames, 2, true);
        corpus.push_back({"gif_animation", CxImageFormat::Gif,
                          std::vector<BYTE>(file.GetBuffer(false), file.GetBuffer(false) + file.Size())});
    }
    return corpus;
}

// Returns a changed copy: kind 0 truncates, 1 flips bits, and any other value overwrites a field.
// Every random choice comes from the shared generator, so each result depends on all earlier
// calls.
std::vector<BYTE> Mutate(const std::vector<BYTE>& bytes, std::mt19937& rng, int kind)
{
    std::vector<BYTE> out = bytes;
    // pick(n) is uniform over 0..n-1; n must be at least 1, which holds because the test rejects
    // empty seeds and out starts as a copy of the seed.
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    switch (kind) {
    case 0:  // truncation
        // The new length is always below the old one, so every truncation drops at least the last
        // byte and may leave the file empty.
        out.resize(pick(out.size()));
        break;
    case 1: {  // bit flips
        // One to four flips; the same bit can be hit twice and cancel out, leaving the file
        // unchanged.
        int flips = 1 + int(pick(4));
        for (int i = 0; i < flips; i++) {
            size_t at = pick(out.size());
            out[at] ^= BYTE(1u << pick(8));
        }
        break;
    }
    default: {  // a 16- or 32-bit field near the start blown up
        // Only the first 140 bytes are targeted, where headers keep their fields; seeds shorter
        // than 4 bytes come back unchanged.
        size_t span = std::min<size_t>(out.size(), 140);
        if (span < 4)
            break;
        // at runs over 0..span-4, so even a 4-byte write stays inside the span: with span 140, at
        // is at most 136 and the write covers bytes 136..139.
        size_t at = pick(span - 3);
        static const BYTE values[][4] = {{0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0, 0}, {0, 0, 0, 0x80},
                                         {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0x40, 0, 0},    {0x10, 0x27, 0, 0}};
        const BYTE* v = values[pick(6)];
        // Half the time only the pattern's first two bytes are written, giving a 16-bit field in
        // place of a 32-bit one.
        size_t width = pick(2) ? 4 : 2;
        for (size_t i = 0; i < width; i++)
            out[at + i] = v[i];
    }
    }
    return out;
}

} // namespace

TEST(Mutation, EveryMutatedFileDecodesOrFailsWithAReason)
{
    std::vector<SeedSample> corpus = Corpus();
    // A fixed seed makes every run produce the same mutations, so a failure can be reproduced.
    // Because the generator is shared, inserting or reordering a seed changes the mutations of
    // every seed after it.
    std::mt19937 rng(20261212);
    size_t cases = 0, decoded = 0;
    for (const SeedSample& sample : corpus) {
        // Each seed must itself be non-empty and decode as its named format, so a failure among
        // the mutations points at the mutation, not at a broken seed.
        ASSERT_FALSE(sample.bytes.empty()) << sample.name;
        CxImage original;
        ASSERT_TRUE(codectest::Decode(original, sample.bytes, sample.type)) << sample.name;
        for (int n = 0; n < 120; n++) {
            // n % 3 cycles the three kinds, 40 of each per seed.
            std::vector<BYTE> mutated = Mutate(sample.bytes, rng, n % 3);
            cases++;
            CxImage detected;
            // The first decode uses format detection, so a damaged file may be claimed by a reader
            // other than its own.
            bool ok = codectest::Decode(detected, mutated, CxImageFormat::Unknown);
            if (ok) {
                decoded++;
                EXPECT_TRUE(detected.IsValid()) << sample.name << " case " << n;
            } else {
                // A failed decode must leave a non-empty error message and no valid picture.
                EXPECT_STRNE(detected.GetLastError(), "") << sample.name << " case " << n;
                EXPECT_FALSE(detected.IsValid());
            }
            CxImage named;
            // The same bytes are forced through the seed's own reader; only a success is checked,
            // since failing is acceptable here.
            if (codectest::Decode(named, mutated, sample.type)) {
                EXPECT_TRUE(named.IsValid()) << sample.name << " case " << n;
            }

            CxImage all;
            // For GIF seeds a third decode asks for every frame, which walks the frames after the
            // first.
            all.SetRetreiveAllFrames(true);
            if (sample.type == CxImageFormat::Gif && codectest::Decode(all, mutated, CxImageFormat::Gif)) {
                EXPECT_TRUE(all.IsValid());
            }
        }
    }
    // The 46 seeds listed give 46 × 120 = 5520 cases, so the floor catches a corpus that has
    // shrunk; at least one mutated file must also decode, which proves the success branch ran.
    EXPECT_GE(cases, 5000u);
    EXPECT_GT(decoded, 0u);
}
