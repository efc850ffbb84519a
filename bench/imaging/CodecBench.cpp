// Codec benchmarks, each beside its reference in the same run:
// - JPEG decode and encode (quality 90) of a 12-megapixel picture through CxImage and
//   through djpeg / cjpeg run as processes on a file in memory-backed /dev/shm;
// - GIF decode of an 8-bit picture through CxImage and through giflib (DGifSlurp from
//   memory), and the encoded sizes of our LZW coder and giflib's (counters);
// - BMP decode of a 24-megapixel 24-bit file from memory (bytes per second).
#include "imaging/CxImage.h"
#include "imaging/CxMemFile.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

CxImage PhotoLike(DWORD width, DWORD height)
{
    CxImage image(width, height, 24, 0);
    unsigned seed = 7;
    for (DWORD y = 0; y < height; y++) {
        BYTE* row = image.GetBits(y);
        for (DWORD x = 0; x < width; x++) {
            seed = seed * 1103515245u + 12345u;
            int noise = int((seed >> 16) & 7) - 3;
            double fx = double(x) / width, fy = double(y) / height;
            row[3 * x] = BYTE(std::clamp(int(128 + 100 * std::sin(fx * 9 + fy * 4)) + noise, 0, 255));
            row[3 * x + 1] = BYTE(std::clamp(int(255 * fy) + noise, 0, 255));
            row[3 * x + 2] = BYTE(std::clamp(int(255 * fx * fy) + noise, 0, 255));
        }
    }
    return image;
}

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

std::string Folder()
{
    std::string dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    dir += "/brellix-codec-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs a program with its output thrown away; returns the wall time in seconds.
double TimeProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

// Keeps freed large blocks in the heap for the life of the object, so a benchmark
// that decodes into a fresh picture every iteration measures the decoder rather than
// the kernel zeroing new pages.
struct WarmHeap {
    WarmHeap()
    {
        mallopt(M_MMAP_THRESHOLD, 512 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~WarmHeap()
    {
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
    }
};

struct JpegData {
    CxImage picture = PhotoLike(4000, 3000);
    std::vector<BYTE> jpeg;
    std::string jpegPath, ppmPath;
    JpegData()
    {
        picture.SetJpegQuality(90);
        jpeg = EncodeTo(picture, CxImageFormat::Jpeg);
        std::string dir = Folder();
        jpegPath = dir + "/photo.jpg";
        ppmPath = dir + "/photo.ppm";
        WriteFile(jpegPath, jpeg);
        std::string header = "P6\n4000 3000\n255\n";
        std::vector<BYTE> ppm(header.begin(), header.end());
        for (LONG y = 2999; y >= 0; y--) {
            const BYTE* row = picture.GetBits(DWORD(y));
            for (int x = 0; x < 4000; x++)
                ppm.insert(ppm.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
        WriteFile(ppmPath, ppm);
    }
};

JpegData& Jpeg()
{
    static JpegData data;
    return data;
}

void BM_JpegDecode12M_CxImage(benchmark::State& state)
{
    JpegData& d = Jpeg();
    std::unique_ptr<WarmHeap> warm(state.range(0) ? new WarmHeap : nullptr);
    for (auto _ : state) {
        CxImage image;
        CxMemFile file(d.jpeg.data(), DWORD(d.jpeg.size()));
        if (!image.Decode(&file, CxImageFormat::Jpeg))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits());
    }
}

void BM_JpegDecode12M_Djpeg(benchmark::State& state)
{
    JpegData& d = Jpeg();
    for (auto _ : state) {
        double t = TimeProcess({"djpeg", "-outfile", "/dev/null", d.jpegPath});
        if (t < 0)
            state.SkipWithError("djpeg failed");
        state.SetIterationTime(t);
    }
}

void BM_JpegEncode12M_CxImage(benchmark::State& state)
{
    JpegData& d = Jpeg();
    for (auto _ : state) {
        CxMemFile file;
        file.Open();
        if (!d.picture.Encode(&file, CxImageFormat::Jpeg))
            state.SkipWithError(d.picture.GetLastError());
        benchmark::DoNotOptimize(file.Size());
    }
}

void BM_JpegEncode12M_Cjpeg(benchmark::State& state)
{
    JpegData& d = Jpeg();
    for (auto _ : state) {
        double t = TimeProcess({"cjpeg", "-quality", "90", "-outfile", "/dev/null", d.ppmPath});
        if (t < 0)
            state.SkipWithError("cjpeg failed");
        state.SetIterationTime(t);
    }
}

struct GifData {
    CxImage picture;
    std::vector<BYTE> ours;
    std::vector<BYTE> giflib;
    GifData()
    {
        picture = PhotoLike(2000, 1500);
        picture.DecreaseBpp(8);  // a 256-colour palette picture, as GIFs are
        ours = EncodeTo(picture, CxImageFormat::Gif);
        giflib = GiflibEncode();
    }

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
            RGBQUAD c = picture.GetPaletteColor(BYTE(i));
            map->Colors[i] = GifColorType{c.rgbRed, c.rgbGreen, c.rgbBlue};
        }
        int width = int(picture.GetWidth()), height = int(picture.GetHeight());
        EGifPutScreenDesc(gif, width, height, 8, 0, map);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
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

struct MemoryReader {
    const std::vector<BYTE>* bytes;
    size_t at;
};

int ReadGif(GifFileType* gif, GifByteType* out, int length)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    size_t n = std::min(size_t(length), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return int(n);
}

void BM_GifDecode_CxImage(benchmark::State& state)
{
    std::unique_ptr<WarmHeap> warm(state.range(0) ? new WarmHeap : nullptr);
    GifData& d = Gif();
    for (auto _ : state) {
        CxImage image;
        CxMemFile file(d.giflib.data(), DWORD(d.giflib.size()));
        if (!image.Decode(&file, CxImageFormat::Gif))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.picture.GetWidth() * d.picture.GetHeight()));
}

void BM_GifDecode_Giflib(benchmark::State& state)
{
    std::unique_ptr<WarmHeap> warm(state.range(0) ? new WarmHeap : nullptr);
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
    GifData& d = Gif();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeTo(d.picture, CxImageFormat::Gif).size());
    state.counters["bytes_ours"] = double(d.ours.size());
    state.counters["bytes_giflib"] = double(d.giflib.size());
    state.counters["size_ratio"] = double(d.ours.size()) / double(d.giflib.size());
}

void BM_GifEncode_Giflib(benchmark::State& state)
{
    GifData& d = Gif();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.GiflibEncode().size());
}

void BM_BmpDecode24M_CxImage(benchmark::State& state)
{
    std::unique_ptr<WarmHeap> warm(state.range(0) ? new WarmHeap : nullptr);
    static std::vector<BYTE> bmp = [] {
        CxImage picture = PhotoLike(6000, 4000);
        return EncodeTo(picture, CxImageFormat::Bmp);
    }();
    for (auto _ : state) {
        CxImage image;
        CxMemFile file(bmp.data(), DWORD(bmp.size()));
        if (!image.Decode(&file, CxImageFormat::Bmp))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bmp.size()));
}

} // namespace

BENCHMARK(BM_JpegDecode12M_CxImage)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_JpegDecode12M_Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(BM_JpegEncode12M_CxImage)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_JpegEncode12M_Cjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(BM_GifDecode_CxImage)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GifDecode_Giflib)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GifEncode_CxImage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GifEncode_Giflib)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BmpDecode24M_CxImage)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
