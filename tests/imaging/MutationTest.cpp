// Seeded mutations of valid files of every format: truncations, bit flips and header
// fields blown up to large values. Every decode must end either with a valid picture
// or with false and a reason, and never touch memory it does not own (the tests run
// under AddressSanitizer and UndefinedBehaviorSanitizer).
#include "CodecTestSupport.h"
#include "imaging/CxImageGIF.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Sample {
    std::string name;
    DWORD type;
    std::vector<BYTE> bytes;
};

std::vector<BYTE> Encoded(CxImage image, DWORD type, DWORD option = 0)
{
    image.SetCodecOption(option, type);
    return codectest::Encode(image, type);
}

std::vector<Sample> Corpus()
{
    std::vector<Sample> corpus;
    CxImage ramp = imagingtest::MakeRamp(23, 17);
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
    return corpus;
}

std::vector<BYTE> Mutate(const std::vector<BYTE>& bytes, std::mt19937& rng, int kind)
{
    std::vector<BYTE> out = bytes;
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    switch (kind) {
    case 0:  // truncation
        out.resize(pick(out.size()));
        break;
    case 1: {  // bit flips
        int flips = 1 + int(pick(4));
        for (int i = 0; i < flips; i++) {
            size_t at = pick(out.size());
            out[at] ^= BYTE(1u << pick(8));
        }
        break;
    }
    default: {  // a 16- or 32-bit field near the start blown up
        size_t span = std::min<size_t>(out.size(), 140);
        if (span < 4)
            break;
        size_t at = pick(span - 3);
        static const BYTE values[][4] = {{0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0, 0}, {0, 0, 0, 0x80},
                                         {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0x40, 0, 0},    {0x10, 0x27, 0, 0}};
        const BYTE* v = values[pick(6)];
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
    std::vector<Sample> corpus = Corpus();
    std::mt19937 rng(20261212);
    size_t cases = 0, decoded = 0;
    for (const Sample& sample : corpus) {
        ASSERT_FALSE(sample.bytes.empty()) << sample.name;
        CxImage original;
        ASSERT_TRUE(codectest::Decode(original, sample.bytes, sample.type)) << sample.name;
        for (int n = 0; n < 120; n++) {
            std::vector<BYTE> mutated = Mutate(sample.bytes, rng, n % 3);
            cases++;
            CxImage detected;
            bool ok = codectest::Decode(detected, mutated, CxImageFormat::Unknown);
            if (ok) {
                decoded++;
                EXPECT_TRUE(detected.IsValid()) << sample.name << " case " << n;
            } else {
                EXPECT_STRNE(detected.GetLastError(), "") << sample.name << " case " << n;
                EXPECT_FALSE(detected.IsValid());
            }
            CxImage named;
            if (codectest::Decode(named, mutated, sample.type)) {
                EXPECT_TRUE(named.IsValid()) << sample.name << " case " << n;
            }

            CxImage all;
            all.SetRetreiveAllFrames(true);
            if (sample.type == CxImageFormat::Gif && codectest::Decode(all, mutated, CxImageFormat::Gif)) {
                EXPECT_TRUE(all.IsValid());
            }
        }
    }
    EXPECT_GE(cases, 3000u);
    EXPECT_GT(decoded, 0u);
}
