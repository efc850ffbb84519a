// Codec benchmarks, each beside its reference in the same run:
// - JPEG decode and encode (quality 90) of a 12-megapixel picture through CxImage and
//   through libjpeg called here, from and to memory, each filling a fresh picture buffer;
// - GIF decode of an 8-bit picture through CxImage and through giflib (DGifSlurp from
//   memory), and the encoded sizes of our LZW coder and giflib's (counters);
// - BMP decode and encode of a 24-megapixel 24-bit picture through CxImage and through
//   stb_image and stb_image_write called here, with the least any reader does beside them:
//   copying the rows into a fresh buffer.
#include "imaging/CxImage.h"
#include "imaging/CxMemFile.h"
#include "BenchHeap.h"
#include "PhotoLike.h"

#include <benchmark/benchmark.h>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <gif_lib.h>
#include <jpeglib.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Copies the buffer CxImage allocates into a vector and releases it with CxImage::FreeMemory. If
// encoding fails the result is empty, so callers see a size of 0.
std::vector<BYTE> EncodeTo(CxImage& image, DWORD type)
{
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (!image.EncodeToBuffer(buffer, size, type))
        return {};
    std::vector<BYTE> out(buffer, buffer + size);
    CxImage::FreeMemory(buffer);
    return out;
}

// A 4000 x 3000 picture (12,000,000 pixels), encoded once at quality 90. Both JPEG decoders read
// these same bytes.
struct JpegData {
    CxImage picture = PhotoLikePicture(4000, 3000, 7);
    std::vector<BYTE> jpeg;
    JpegData()
    {
        picture.SetJpegQuality(90);
        jpeg = EncodeTo(picture, CxImageFormat::Jpeg);
    }
};

// Function-local static: the one-off encode happens on the first call, outside any timed loop.
JpegData& Jpeg()
{
    static JpegData data;
    return data;
}

void BM_JpegDecode12M_CxImage(benchmark::State& state)
{
    JpegData& d = Jpeg();
    // Argument 0 or 1 from the warm_heap registration picks the heap mode. The destructor returns
    // the heap to cold when the function ends.
    BenchHeap heap(state.range(0) != 0);
    for (auto _ : state) {
        CxImage image;
        // A fresh CxImage each iteration, so every decode fills a newly allocated picture.
        CxMemFile file(d.jpeg.data(), DWORD(d.jpeg.size()));
        if (!image.Decode(&file, CxImageFormat::Jpeg))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits());
    }
}

// libjpeg's own decode into a fresh buffer of the picture's size, rows as CxImage keeps
// them (BGR, bottom row first).
void BM_JpegDecode12M_Libjpeg(benchmark::State& state)
{
    JpegData& d = Jpeg();
    BenchHeap heap(state.range(0) != 0);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr jerr{};
        // The error manager is attached before jpeg_create_decompress, as libjpeg requires.
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, d.jpeg.data(), static_cast<unsigned long>(d.jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
        // JCS_EXT_BGR makes libjpeg emit blue, green, red, the byte order CxImage keeps.
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        // The row stride is rounded up to a multiple of 4. Width 4000 gives 12000 unchanged; width
        // 1001 gives 3003, rounded to 3004.
        const size_t stride = (size_t(cinfo.output_width) * 3 + 3) & ~size_t{3};
        std::unique_ptr<BYTE, decltype(&std::free)> pixels(static_cast<BYTE*>(std::calloc(stride, cinfo.output_height)),
                                                           &std::free);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Scanlines come top first but are stored bottom first: with height 3000, scanline 0
            // goes to row offset stride x 2999.
            JSAMPROW row = pixels.get() + stride * (cinfo.output_height - 1 - cinfo.output_scanline);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_JpegEncode12M_CxImage(benchmark::State& state)
{
    BenchHeap heap(false);
    JpegData& d = Jpeg();
    for (auto _ : state) {
        CxMemFile file;
        file.Open();
        if (!d.picture.Encode(&file, CxImageFormat::Jpeg))
            state.SkipWithError(d.picture.GetLastError());
        benchmark::DoNotOptimize(file.Size());
    }
}

// libjpeg's own encode of the same rows at quality 90 into memory.
void BM_JpegEncode12M_Libjpeg(benchmark::State& state)
{
    BenchHeap heap(false);
    JpegData& d = Jpeg();
    // Width and height are read once, outside the timed loop.
    const DWORD width = d.picture.GetWidth(), height = d.picture.GetHeight();
    for (auto _ : state) {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // jpeg_mem_dest allocates and grows the output block itself. It is freed with free after
        // the compressor is destroyed.
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = width;
        cinfo.image_height = height;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        // Quality 90 with a baseline-compatible quantisation table, matching SetJpegQuality(90) on
        // the CxImage side.
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // CxImage stores rows bottom first, so scanline 0 reads stored row height - 1.
            JSAMPROW row = d.picture.GetBits(height - 1 - cinfo.next_scanline);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(size);
        std::free(out);
    }
}

// A 2000 x 1500 picture (3,000,000 pixels) reduced to 8 bits. Both encoders run once here, and
// both decode benchmarks read giflib's bytes.
struct GifData {
    CxImage picture;
    std::vector<BYTE> ours;
    std::vector<BYTE> giflib;
    GifData()
    {
        picture = PhotoLikePicture(2000, 1500, 7);
        picture.DecreaseBpp(8);  // a 256-colour palette picture, as GIFs are
        ours = EncodeTo(picture, CxImageFormat::Gif);
        giflib = GiflibEncode();
    }

    // giflib's output callback appends to the vector passed as UserData. Returning length tells
    // giflib every byte was taken.
    static int Write(GifFileType* gif, const GifByteType* data, int length)
    {
        auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
        out->insert(out->end(), data, data + length);
        return length;
    }

    std::vector<BYTE> GiflibEncode()
    {
        std::vector<BYTE> out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, Write, &error);
        if (!gif)
            return out;
        ColorMapObject* map = GifMakeMapObject(256, nullptr);
        for (int i = 0; i < 256; i++) {
            // RGBQUAD holds blue, green, red; GifColorType takes red, green, blue, so each entry
            // is reordered.
            RGBQUAD c = picture.GetPaletteColor(BYTE(i));
            map->Colors[i] = GifColorType{c.rgbRed, c.rgbGreen, c.rgbBlue};
        }
        int width = int(picture.GetWidth()), height = int(picture.GetHeight());
        // Colour resolution 8, background index 0, and the 256-entry map as the global colour
        // table. The image descriptor has no local map and no interlacing.
        EGifPutScreenDesc(gif, width, height, 8, 0, map);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        // Stored rows are walked from the last to the first, so the GIF gets the top row first.
        for (int y = height - 1; y >= 0; y--)
            EGifPutLine(gif, picture.GetBits(DWORD(y)), width);
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        return out;
    }
};

GifData& Gif()
{
    static GifData data;
    return data;
}

// Read position over the shared bytes, made fresh for each decode.
struct MemoryReader {
    const std::vector<BYTE>* bytes;
    size_t at;
};

int ReadGif(GifFileType* gif, GifByteType* out, int length)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    // The read is clamped to what remains: with 100 bytes and at = 95, a request for 10 returns 5,
    // and at the end it returns 0.
    size_t n = std::min(size_t(length), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return int(n);
}

void BM_GifDecode_CxImage(benchmark::State& state)
{
    BenchHeap heap(state.range(0) != 0);
    GifData& d = Gif();
    for (auto _ : state) {
        CxImage image;
        // The CxImage decoder reads giflib's encoding, the same input the giflib benchmark
        // decodes.
        CxMemFile file(d.giflib.data(), DWORD(d.giflib.size()));
        if (!image.Decode(&file, CxImageFormat::Gif))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits());
    }
    // One byte per 8-bit pixel, so each iteration counts 2000 x 1500 = 3,000,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.picture.GetWidth() * d.picture.GetHeight()));
}

void BM_GifDecode_Giflib(benchmark::State& state)
{
    BenchHeap heap(state.range(0) != 0);
    GifData& d = Gif();
    for (auto _ : state) {
        MemoryReader reader{&d.giflib, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, ReadGif, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK)
            state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &error);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.picture.GetWidth() * d.picture.GetHeight()));
}

void BM_GifEncode_CxImage(benchmark::State& state)
{
    BenchHeap heap(false);
    GifData& d = Gif();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeTo(d.picture, CxImageFormat::Gif).size());
    // The sizes come from the one-off encodes. A ratio below 1 means our coder's output is
    // smaller, e.g. 900,000 / 1,000,000 = 0.9.
    state.counters["bytes_ours"] = double(d.ours.size());
    state.counters["bytes_giflib"] = double(d.giflib.size());
    state.counters["size_ratio"] = double(d.ours.size()) / double(d.giflib.size());
}

void BM_GifEncode_Giflib(benchmark::State& state)
{
    BenchHeap heap(false);
    GifData& d = Gif();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.GiflibEncode().size());
}

struct BmpData {
    // A 6000 x 4000 24-bit picture (24,000,000 pixels), encoded to BMP once.
    CxImage picture = PhotoLikePicture(6000, 4000, 7);
    std::vector<BYTE> bmp;
    std::vector<BYTE> rgbTopDown;  // the same pixels as stb takes them: RGB, top row first
    BmpData()
    {
        bmp = EncodeTo(picture, CxImageFormat::Bmp);
        const DWORD width = picture.GetWidth(), height = picture.GetHeight();
        // 6000 x 4000 x 3 = 72,000,000 bytes. Row order is flipped and the blue and red bytes are
        // swapped.
        rgbTopDown.resize(size_t(width) * height * 3);
        for (DWORD y = 0; y < height; y++) {
            const BYTE* row = picture.GetBits(height - 1 - y);
            BYTE* out = rgbTopDown.data() + size_t(y) * width * 3;
            for (DWORD x = 0; x < width; x++) {
                // CxImage's third byte in each pixel (red) becomes stb's first.
                out[3 * x] = row[3 * x + 2];
                out[3 * x + 1] = row[3 * x + 1];
                out[3 * x + 2] = row[3 * x];
            }
        }
    }
};

BmpData& Bmp()
{
    static BmpData data;
    return data;
}

void BM_BmpDecode24M_CxImage(benchmark::State& state)
{
    BenchHeap heap(state.range(0) != 0);
    const std::vector<BYTE>& bmp = Bmp().bmp;
    for (auto _ : state) {
        CxImage image;
        // CxMemFile's constructor takes a non-const pointer.
        CxMemFile file(const_cast<BYTE*>(bmp.data()), DWORD(bmp.size()));
        if (!image.Decode(&file, CxImageFormat::Bmp))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits());
    }
    // Throughput is counted over the encoded file's size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bmp.size()));
}

// stb_image's BMP reader from memory into the fresh buffer it allocates.
void BM_BmpDecode24M_Stb(benchmark::State& state)
{
    BenchHeap heap(state.range(0) != 0);
    const std::vector<BYTE>& bmp = Bmp().bmp;
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        // A requested channel count of 0 keeps the channels as the file stores them.
        stbi_uc* pixels = stbi_load_from_memory(bmp.data(), int(bmp.size()), &width, &height, &channels, 0);
        if (!pixels)
            state.SkipWithError(stbi_failure_reason());
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bmp.size()));
}

// The floor for any BMP reader: the pixel rows copied into a fresh buffer.
void BM_BmpDecode24M_RowCopy(benchmark::State& state)
{
    BenchHeap heap(state.range(0) != 0);
    const std::vector<BYTE>& bmp = Bmp().bmp;
    // BMP header bytes 10 to 13 hold the little-endian offset of the pixel data. Everything from
    // there to the end of the file is copied; with offset 54, that is bmp.size() - 54 bytes.
    const size_t offset = size_t(bmp[10]) | size_t(bmp[11]) << 8 | size_t(bmp[12]) << 16 | size_t(bmp[13]) << 24;
    for (auto _ : state) {
        // calloc gives a zeroed block, like a fresh picture, before the copy overwrites it.
        std::unique_ptr<BYTE, decltype(&std::free)> pixels(static_cast<BYTE*>(std::calloc(1, bmp.size() - offset)),
                                                           &std::free);
        std::memcpy(pixels.get(), bmp.data() + offset, bmp.size() - offset);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bmp.size()));
}

void BM_BmpEncode24M_CxImage(benchmark::State& state)
{
    BenchHeap heap(false);
    BmpData& d = Bmp();
    for (auto _ : state) {
        CxMemFile file;
        file.Open();
        if (!d.picture.Encode(&file, CxImageFormat::Bmp))
            state.SkipWithError(d.picture.GetLastError());
        benchmark::DoNotOptimize(file.Size());
    }
    // Both BMP writers report against the size of the one-off reference encoding, so their
    // throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.bmp.size()));
}

// stb_image_write's output callback: appends each chunk to the vector passed as context.
void AppendToVector(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<BYTE>*>(context);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// stb_image_write's BMP writer, from the RGB rows it takes, into a growing buffer.
void BM_BmpEncode24M_Stb(benchmark::State& state)
{
    BenchHeap heap(false);
    BmpData& d = Bmp();
    const int width = int(d.picture.GetWidth()), height = int(d.picture.GetHeight());
    for (auto _ : state) {
        std::vector<BYTE> out;
        // stb reads the RGB top-down copy prepared once, so no conversion is timed. 3 is the
        // component count.
        if (!stbi_write_bmp_to_func(AppendToVector, &out, width, height, 3, d.rgbTopDown.data()))
            state.SkipWithError("stb_image_write failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.bmp.size()));
}

} // namespace

// Each benchmark runs for about a second; run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving to set the figures beside their references.
BENCHMARK(BM_JpegDecode12M_CxImage)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Every decode runs in both heap modes; encodes run only with the cold heap their benchmarks set
// up.
BENCHMARK(BM_JpegDecode12M_Libjpeg)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode12M_CxImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode12M_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_CxImage)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_Giflib)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_CxImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncode_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecode24M_CxImage)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecode24M_Stb)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecode24M_RowCopy)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpEncode24M_CxImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpEncode24M_Stb)->Unit(benchmark::kMillisecond);
