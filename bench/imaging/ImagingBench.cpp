// PNG decode and encode of a 12-megapixel RGB picture through CxImage and through
// libpng called directly with the same settings, and a 6000 x 4000 thumbnail to
// 128 x 128 through CxImage and through ImageMagick's library, all in this process.
#include "imaging/CxImage.h"
#include "imaging/CxMemFile.h"
#include "BenchHeap.h"
#include "PhotoLike.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A 4000 x 3000 picture built on the first call and shared, read-only, by the PNG benchmarks.
const CxImage& Picture12M()
{
    static CxImage picture = PhotoLikePicture(4000, 3000, 1);
    return picture;
}

// Encodes once into a static vector and returns a copy of it. Callers take that copy before their
// timed loops.
std::vector<BYTE> EncodedPicture()
{
    static std::vector<BYTE> bytes = [] {
        // A copy is encoded because Picture12M returns a const reference and EncodeToBuffer is
        // called on a non-const picture.
        CxImage copy(Picture12M());
        BYTE* buffer = nullptr;
        LONG size = 0;
        copy.EncodeToBuffer(buffer, size, CxImageFormat::Png);
        std::vector<BYTE> out(buffer, buffer + size);
        CxImage::FreeMemory(buffer);
        return out;
    }();
    return bytes;
}

// libpng directly: memory source and sink, BGR rows, the same defaults as CxImage.
struct MemoryReader {
    const BYTE* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Reading past the end raises png_error, which jumps back to the setjmp in DecodeWithLibpng:
    // with size 100 and pos 95, a request for 10 fails.
    if (r->pos + length > r->size)
        png_error(png, "short");
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* v = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    v->insert(v->end(), data, data + length);
}

// The output is a vector in memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

using Pixels = std::unique_ptr<BYTE, decltype(&std::free)>;

// Returns false when libpng raises an error. On success, pixels holds BGR rows stored bottom
// first.
bool DecodeWithLibpng(const std::vector<BYTE>& bytes, Pixels& pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{bytes.data(), bytes.size(), 0};
    // Set before any libpng call that can fail; png_error returns control here, and the structures
    // are freed before false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    png_set_bgr(png);
    // Updated after png_set_bgr, so the row size accounts for the transform.
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    // a fresh zeroed block, as CxImage::Create makes
    pixels.reset(static_cast<BYTE*>(std::calloc(rowBytes, height)));
    for (png_uint_32 y = 0; y < height; y++)
        png_read_row(png, pixels.get() + size_t(height - 1 - y) * rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool EncodeWithLibpng(const CxImage& image, std::vector<BYTE>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    // 8-bit RGB with no interlacing and the default compression and filter types.
    png_set_IHDR(png, info, image.GetWidth(), image.GetHeight(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    // GetBits is called on a non-const picture.
    CxImage& source = const_cast<CxImage&>(image);
    for (DWORD r = 0; r < image.GetHeight(); r++)
        png_write_row(png, source.GetBits(image.GetHeight() - 1 - r));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_PngDecode_CxImage(benchmark::State& state)
{
    BenchHeap heap(state.range(0) != 0);
    // Copied into a local vector before timing.
    std::vector<BYTE> bytes = EncodedPicture();
    for (auto _ : state) {
        CxMemFile file(bytes.data(), DWORD(bytes.size()));
        CxImage image;
        if (!image.Decode(&file, CxImageFormat::Png))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits());
    }
}

void BM_PngDecode_Libpng(benchmark::State& state)
{
    BenchHeap heap(state.range(0) != 0);
    std::vector<BYTE> bytes = EncodedPicture();
    for (auto _ : state) {
        Pixels pixels(nullptr, &std::free);
        if (!DecodeWithLibpng(bytes, pixels))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_PngEncode_CxImage(benchmark::State& state)
{
    BenchHeap heap(false);
    // A copy, since EncodeToBuffer needs a non-const picture.
    CxImage image(Picture12M());
    for (auto _ : state) {
        BYTE* buffer = nullptr;
        LONG size = 0;
        if (!image.EncodeToBuffer(buffer, size, CxImageFormat::Png))
            state.SkipWithError(image.GetLastError());
        // Overwritten each iteration, so the counter reports the last encoded size.
        state.counters["bytes"] = double(size);
        CxImage::FreeMemory(buffer);
    }
}

void BM_PngEncode_Libpng(benchmark::State& state)
{
    BenchHeap heap(false);
    const CxImage& image = Picture12M();
    for (auto _ : state) {
        std::vector<BYTE> out;
        // 64 MB (67,108,864 bytes) is more than the 36,000,000 bytes of raw pixels, so appends
        // need no reallocation while timing.
        out.reserve(64 << 20);
        if (!EncodeWithLibpng(image, out))
            state.SkipWithError("libpng failed");
        state.counters["bytes"] = double(out.size());
    }
}

const CxImage& Picture24M()
{
    static CxImage picture = PhotoLikePicture(6000, 4000, 1);
    return picture;
}

void BM_Thumbnail_CxImage(benchmark::State& state)
{
    // Thumbnail is called on a non-const picture.
    CxImage& picture = const_cast<CxImage&>(Picture24M());
    for (auto _ : state) {
        CxImage thumb;
        // with a destination the picture itself stays as it is
        if (!picture.Thumbnail(128, 128, RGBQUAD{255, 255, 255, 0}, &thumb))
            state.SkipWithError(picture.GetLastError());
        benchmark::DoNotOptimize(thumb.GetBits());
    }
}

// ImageMagick's library gets the same pixels, top row first, as a picture of its own
// (ConstituteImage) and makes a thumbnail of the size CxImage fits inside 128 x 128
// (ThumbnailImage), on one thread as CxImage works. The "Constitute" run measures taking
// the pixels in alone.
struct Magick {
    // Constructor starts MagickCore on one thread and copies the rows top first, keeping BGR byte
    // order; destructor ends MagickCore.
    std::vector<BYTE> topDown;
    size_t width = 0, height = 0;
    ExceptionInfo* exception = nullptr;
    Magick()
    {
        MagickCoreGenesis(nullptr, MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1);
        exception = AcquireExceptionInfo();
        CxImage& picture = const_cast<CxImage&>(Picture24M());
        width = picture.GetWidth();
        height = picture.GetHeight();
        // 6000 x 4000 x 3 = 72,000,000 bytes.
        topDown.resize(width * height * 3);
        for (size_t y = 0; y < height; y++)
            std::memcpy(topDown.data() + y * width * 3, picture.GetBits(DWORD(height - 1 - y)), width * 3);
    }
    ~Magick()
    {
        DestroyExceptionInfo(exception);
        MagickCoreTerminus();
    }
    // The "BGR" map with CharPixel takes 3 bytes per pixel.
    Image* Constitute() { return ConstituteImage(width, height, "BGR", CharPixel, topDown.data(), exception); }
};

Magick& MagickData()
{
    static Magick data;
    return data;
}

void BM_Thumbnail_ImageMagick(benchmark::State& state)
{
    Magick& m = MagickData();
    // the fitted size: the long side 128, the short side in proportion
    const size_t columns = 128, rows = (m.height * 128 + m.width / 2) / m.width;
    for (auto _ : state) {
        Image* picture = m.Constitute();
        // A thumbnail is attempted only when taking in the pixels succeeded.
        Image* thumb = picture ? ThumbnailImage(picture, columns, rows, m.exception) : nullptr;
        if (!thumb)
            state.SkipWithError("ImageMagick failed");
        benchmark::DoNotOptimize(thumb);
        if (thumb)
            DestroyImage(thumb);
        if (picture)
            DestroyImage(picture);
    }
}

void BM_Thumbnail_ImageMagickConstituteOnly(benchmark::State& state)
{
    Magick& m = MagickData();
    for (auto _ : state) {
        Image* picture = m.Constitute();
        if (!picture)
            state.SkipWithError("ImageMagick failed");
        benchmark::DoNotOptimize(picture);
        if (picture)
            DestroyImage(picture);
    }
}

// PNG decodes run in both heap modes. PNG encodes get at least 3 seconds each.
BENCHMARK(BM_PngDecode_CxImage)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Libpng)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_CxImage)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PngEncode_Libpng)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Thumbnail_CxImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_ImageMagick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_ImageMagickConstituteOnly)->Unit(benchmark::kMillisecond);

} // namespace
