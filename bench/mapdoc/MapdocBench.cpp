// Zip, hex and Base64 of the map document against the outside references in the same run:
// zlib called directly (raw deflate at level 8 and inflate) for the archive layer, and
// coreutils basenc --base16 / base64 for hex and Base64 (those include starting the tool
// and reading a file, so they are the upper bound of what a tool costs).
#include "mapdoc/ChineseCodeLib.h"
#include "mapdoc/Zip.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

// The environment handed to every spawned tool, so it runs with this process's variables.
extern char** environ;

namespace {

// Text-like bytes: words of a vocabulary of a few thousand (Latin and code-page Chinese),
// with spaces and line ends, as attachments of notes mostly are.
std::string attachment(size_t size)
{
    // A fixed seed, so each call of the same size gives the same bytes and the zip and zlib
    // benchmarks compress identical input.
    std::mt19937 gen(42);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string word;
        const int length = 2 + static_cast<int>(gen() % 8);
        for (int j = 0; j < length; ++j) {
            // Every third word is built of double-byte pairs, lead byte 0xB0 to 0xD6 and trail
            // byte 0xA1 to 0xFE, 2 to 9 pairs long; the other words are 2 to 9 lower-case letters.
            if (i % 3 == 0) {
                word += static_cast<char>(0xB0 + gen() % 0x27);
                word += static_cast<char>(0xA1 + gen() % 0x5E);
            } else {
                word += static_cast<char>('a' + gen() % 26);
            }
        }
        words.push_back(word);
    }
    std::string out;
    while (out.size() < size) {
        out += words[gen() % words.size()];
        // About one separator in nine is a CR LF line end; the rest are spaces.
        out += (gen() % 9 == 0) ? "\r\n" : " ";
    }
    // The last word can run past `size`; cutting back gives exactly `size` bytes, which may split
    // a double-byte pair.
    out.resize(size);
    return out;
}

std::string randomBytes(size_t size)
{
    // Each byte takes the low bits of a full generator output, so the data is close to
    // incompressible.
    std::mt19937 gen(7);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(gen());
    return out;
}

void BM_ZipAttachmentRoundTrip(benchmark::State& state)
{
    const std::string data = attachment(1 << 20);
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        // Writer and reader are both made and closed inside the loop, so archive setup and
        // teardown are timed along with the compression.
        ZipHandle* writer = CreateZipMemory(nullptr, 10000000, nullptr);
        ZipAddMemory(writer, "f16.dat", data.data(), static_cast<unsigned>(data.size()));
        void* address = nullptr;
        unsigned long length = 0;
        ZipGetMemory(writer, &address, &length);
        ZipHandle* reader = OpenZipMemory(address, static_cast<unsigned>(length), nullptr);
        int index = -1;
        ZipEntry entry;
        // Looks the entry up by its name, case-insensitive by the `true` argument, to get the
        // index that `UnzipItemToMemory` needs.
        FindZipItem(reader, "f16.dat", true, &index, &entry);
        // `out` is exactly the input's size, so a correct round trip fills it completely.
        if (UnzipItemToMemory(reader, index, out.data(), static_cast<unsigned>(out.size())) != zipresult::Ok)
            state.SkipWithError("round trip failed");
        CloseZipU(reader);
        CloseZipZ(writer);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the 1 MB input once per iteration, not input plus output, so the rate compares
    // directly with the zlib benchmark.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ZipAttachmentRoundTrip)->Unit(benchmark::kMillisecond);

void BM_ZlibDirectRoundTrip(benchmark::State& state)
{
    const std::string data = attachment(1 << 20);
    // `compressBound` plus slack lets a single `deflate` call with `Z_FINISH` finish in one pass.
    std::vector<unsigned char> compressed(compressBound(static_cast<uLong>(data.size())) + 64);
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        z_stream d{};
        // A negative window size makes raw deflate with no zlib header or checksum, the form a zip
        // entry stores; level 8, memory level 8.
        deflateInit2(&d, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        d.avail_in = static_cast<uInt>(data.size());
        d.next_out = compressed.data();
        d.avail_out = static_cast<uInt>(compressed.size());
        deflate(&d, Z_FINISH);
        const uLong size = d.total_out;
        deflateEnd(&d);
        // Raw deflate carries no checksum, so the CRC of the input is computed apart, as an
        // archive writer must.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        z_stream i{};
        inflateInit2(&i, -MAX_WBITS);
        i.next_in = compressed.data();
        i.avail_in = static_cast<uInt>(size);
        i.next_out = reinterpret_cast<Bytef*>(out.data());
        i.avail_out = static_cast<uInt>(out.size());
        inflate(&i, Z_FINISH);
        inflateEnd(&i);
        // Chaining the output's CRC onto the input's makes `crc` depend on both passes, so
        // `DoNotOptimize` keeps all of the work.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ZlibDirectRoundTrip)->Unit(benchmark::kMillisecond);

void BM_BytesToHex10MB(benchmark::State& state)
{
    const std::string data = randomBytes(10 << 20);
    std::string hex(data.size() * 2, '\0');
    for (auto _ : state) {
        // A new `CChineseCodeLib` in each iteration puts its construction inside the timing; the
        // output is twice the input's length.
        CChineseCodeLib().BytesToHex(reinterpret_cast<const BYTE*>(data.data()), hex.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(hex.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_BytesToHex10MB)->Unit(benchmark::kMillisecond);

void BM_HexToBytes10MB(benchmark::State& state)
{
    const std::string data = randomBytes(10 << 20);
    std::string hex(data.size() * 2, '\0');
    // The hex text is made once, outside the loop, so only decoding is timed.
    CChineseCodeLib().BytesToHex(reinterpret_cast<const BYTE*>(data.data()), hex.data(), static_cast<int>(data.size()));
    std::vector<BYTE> back(data.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(CChineseCodeLib().HexToBytes(hex.c_str(), back.data(), back.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_HexToBytes10MB)->Unit(benchmark::kMillisecond);

void BM_Base64Encode10MB(benchmark::State& state)
{
    const std::string data = randomBytes(10 << 20);
    std::string text;
    for (auto _ : state) {
        // `text` is reused across iterations, so after the first run its buffer may already be
        // large enough.
        Base64Encode(text, reinterpret_cast<const BYTE*>(data.data()), data.size());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Base64Encode10MB)->Unit(benchmark::kMillisecond);

void BM_GbkToUtf8_1MB(benchmark::State& state)
{
    // About a third of the vocabulary is double-byte, so the conversion meets both single-byte and
    // double-byte characters.
    const std::string gbk = attachment(1 << 20);
    std::string out;
    for (auto _ : state) {
        CChineseCodeLib().GB2312ToUtf8(out, gbk.data(), static_cast<int>(gbk.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gbk.size()));
}
BENCHMARK(BM_GbkToUtf8_1MB)->Unit(benchmark::kMillisecond);

// Runs a coreutils tool over a 10 MB file, output to /dev/null.
void runTool(benchmark::State& state, std::vector<std::string> argv)
{
    const char* tmp = std::getenv("TMPDIR");
    // The process id in the name keeps concurrent runs from writing the same file.
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/mapdoc-bench-" + std::to_string(::getpid()) + ".bin";
    {
        const std::string data = randomBytes(10 << 20);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    argv.push_back(path);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output goes to /dev/null, so the tool's output costs only its write calls.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            state.SkipWithError("the tool did not start");
        int status = 0;
        ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ::unlink(path.c_str());
    // 10 << 20 is 10,485,760 bytes per run, the size of the file written above.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (10 << 20));
}

void BM_Tool_basenc_base16_10MB(benchmark::State& state)
{
    runTool(state, {"basenc", "--base16", "-w0"});
}
// Real time, because the work runs in a child process whose CPU time this thread does not count.
BENCHMARK(BM_Tool_basenc_base16_10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tool_base64_10MB(benchmark::State& state)
{
    runTool(state, {"base64", "-w0"});
}
BENCHMARK(BM_Tool_base64_10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
