// libFuzzer target for every picture reader. The first byte of an input says how the
// rest is read:
//   bits 0-3  the reader: 0 detect, then BMP, GIF, JPEG, PNG, ICO, TGA, PCX, WBMP, WMF
//             (values past 9 wrap round)
//   bit 4     keep every frame            bit 5  ask for frame 1
//   bit 6     read the size only          bit 7  write the picture again in its type
// A picture written again must read back at the same size.
//
// IMAGING_FUZZ_SEEDS names a folder that receives seed inputs made by our own writers.
// IMAGING_FUZZ_DIGESTS names a file to which every input adds one line: a hash of the
// input, whether it decoded, and a hash of every byte of the picture. Two replays of one
// corpus under different allocator fill bytes must give the same lines, or a reader left
// bytes of a picture unwritten.
#include "imaging/CxImage.h"
#include "imaging/CxImageGIF.h"
#include "imaging/CxMemFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kReaders[] = {
    CxImageFormat::Unknown, CxImageFormat::Bmp, CxImageFormat::Gif, CxImageFormat::Jpeg, CxImageFormat::Png,
    CxImageFormat::Ico,     CxImageFormat::Tga, CxImageFormat::Pcx, CxImageFormat::Wbmp, CxImageFormat::Wmf,
};
constexpr unsigned kReaderCount = sizeof kReaders / sizeof kReaders[0];

constexpr BYTE kAllFrames = 0x10, kSecondFrame = 0x20, kSizeOnly = 0x40, kWriteAgain = 0x80;

// Pictures written again are kept small, so one input never costs seconds.
constexpr DWORD kMostPixelsToWrite = 1u << 20;

const char* digestPath = nullptr;

uint64_t Fnv(const BYTE* data, size_t size, uint64_t hash = 1469598103934665603ull)
{
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

uint64_t PictureHash(const CxImage& image, uint64_t hash)
{
    if (!image.IsValid())
        return hash;
    hash = Fnv(static_cast<const BYTE*>(image.GetDIB()), image.GetSize(), hash);
    if (image.AlphaIsValid())
        hash = Fnv(image.AlphaGetPointer(), size_t(image.GetWidth()) * image.GetHeight(), hash);
    return hash;
}

uint64_t FullHash(const CxImage& image)
{
    uint64_t hash = PictureHash(image, Fnv(nullptr, 0));
    for (LONG i = 0; i < image.GetNumFrames(); i++) {
        if (const CxImage* frame = image.GetFrame(i))
            hash = PictureHash(*frame, hash);
    }
    return hash;
}

std::vector<BYTE> Encode(CxImage& image, DWORD type)
{
    CxMemFile file;
    file.Open();
    if (!image.Encode(&file, type))
        return {};
    const BYTE* data = file.GetBuffer(false);
    return std::vector<BYTE>(data, data + file.Size());
}

void WriteAgain(CxImage& image)
{
    const DWORD type = image.GetType();
    if (!image.IsValid() || type == CxImageFormat::Unknown ||
        uint64_t(image.GetWidth()) * image.GetHeight() > kMostPixelsToWrite)
        return;
    std::vector<BYTE> bytes = Encode(image, type);
    if (bytes.empty())
        return;
    CxImage back;
    CxMemFile file(bytes.data(), DWORD(bytes.size()));
    if (!back.Decode(&file, type) || back.GetWidth() != image.GetWidth() || back.GetHeight() != image.GetHeight()) {
        std::fprintf(stderr, "a %lux%lu picture written as type %lu does not read back: %s\n",
                     static_cast<unsigned long>(image.GetWidth()), static_cast<unsigned long>(image.GetHeight()),
                     static_cast<unsigned long>(type), back.GetLastError());
        std::abort();
    }
}

void WriteDigest(const uint8_t* data, size_t size, bool decoded, const CxImage& image)
{
    FILE* out = std::fopen(digestPath, "a");
    if (!out)
        return;
    std::fprintf(out, "%016llx %s %lux%lux%u %016llx\n", static_cast<unsigned long long>(Fnv(data, size)),
                 decoded ? "decoded" : "refused", static_cast<unsigned long>(image.GetWidth()),
                 static_cast<unsigned long>(image.GetHeight()), unsigned(image.GetBpp()),
                 static_cast<unsigned long long>(decoded ? FullHash(image) : 0));
    std::fclose(out);
}

void WriteSeed(const std::string& folder, const std::string& name, BYTE selector, const std::vector<BYTE>& bytes)
{
    if (bytes.empty())
        return;
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fputc(selector, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

CxImage Ramp(DWORD width, DWORD height)
{
    CxImage image(width, height, 24);
    for (DWORD y = 0; y < height; y++) {
        for (DWORD x = 0; x < width; x++)
            image.SetPixelColor(LONG(x), LONG(y), RGBQUAD{BYTE(x * 11), BYTE(y * 13), BYTE((x ^ y) * 7), 0});
    }
    return image;
}

unsigned ReaderIndex(DWORD type)
{
    for (unsigned i = 0; i < kReaderCount; i++) {
        if (kReaders[i] == type)
            return i;
    }
    return 0;
}

// Every writer's output in the shapes it makes: true colour, palettes of 256, 16 and 2
// entries, an alpha plane, and a two-frame animation.
void WriteSeeds(const std::string& folder)
{
    CxImage ramp = Ramp(19, 13);
    CxImage indexed(ramp), four(ramp), mono(ramp), alpha(ramp);
    indexed.DecreaseBpp(8);
    four.DecreaseBpp(4);
    mono.DecreaseBpp(1);
    alpha.AlphaCreate();
    alpha.AlphaSet(3, 3, 0);
    alpha.AlphaSet(4, 3, 128);
    struct Shape {
        const char* name;
        CxImage* image;
    };
    const Shape shapes[] = {{"rgb", &ramp}, {"pal8", &indexed}, {"pal4", &four}, {"mono", &mono}, {"alpha", &alpha}};
    for (DWORD type : kReaders) {
        if (type == CxImageFormat::Unknown || type == CxImageFormat::Wmf)
            continue;
        for (const Shape& shape : shapes) {
            CxImage copy(*shape.image);
            const std::string name = std::to_string(type) + "-" + shape.name;
            std::vector<BYTE> bytes = Encode(copy, type);
            WriteSeed(folder, name, BYTE(ReaderIndex(type)), bytes);
            WriteSeed(folder, name + "-again", BYTE(ReaderIndex(type) | kWriteAgain), bytes);
        }
    }
    CxImage a(indexed), b(four);
    CxImage* frames[] = {&a, &b};
    CxImageGIF writer;
    CxMemFile file;
    file.Open();
    if (writer.Encode(&file, frames, 2, true)) {
        std::vector<BYTE> bytes(file.GetBuffer(false), file.GetBuffer(false) + file.Size());
        WriteSeed(folder, "animation", BYTE(ReaderIndex(CxImageFormat::Gif) | kAllFrames), bytes);
        WriteSeed(folder, "animation-second", BYTE(ReaderIndex(CxImageFormat::Gif) | kSecondFrame), bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    digestPath = std::getenv("IMAGING_FUZZ_DIGESTS");
    if (const char* seeds = std::getenv("IMAGING_FUZZ_SEEDS"))
        WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const BYTE selector = data[0];
    std::vector<BYTE> file(data + 1, data + size);
    CxImage image;
    image.SetRetreiveAllFrames(selector & kAllFrames);
    if (selector & kSecondFrame)
        image.SetFrame(1);
    if (selector & kSizeOnly)
        image.SetEscape(-1);
    CxMemFile stream(file.data(), DWORD(file.size()));
    const bool decoded = image.Decode(&stream, kReaders[(selector & 0x0F) % kReaderCount]);
    if (decoded && !(selector & kSizeOnly) && !image.IsValid()) {
        std::fprintf(stderr, "a decode reported success without a picture\n");
        std::abort();
    }
    if (!decoded && image.IsValid()) {
        std::fprintf(stderr, "a failed decode left a picture behind\n");
        std::abort();
    }
    // A named reader may fail quietly (a GIF signature, a frame past the last); detection
    // that finds nothing says so.
    const bool detecting = (selector & 0x0F) % kReaderCount == 0 && !(selector & kSecondFrame);
    if (!decoded && detecting && image.GetLastError()[0] == '\0') {
        std::fprintf(stderr, "a failed decode gave no reason\n");
        std::abort();
    }
    if (digestPath)
        WriteDigest(data, size, decoded, image);
    if (decoded && (selector & kWriteAgain))
        WriteAgain(image);
    return 0;
}
