// libFuzzer target for the map document's readers of outside data. One binary, two
// targets, chosen by MAPDOC_FUZZ_TARGET:
//   zip   the archive reader: directory, entry records, extraction with every buffer size
//   utf8  the UTF-8 decoders: the conversions and the text-file reader
// MAPDOC_FUZZ_SEEDS names a folder that receives seed inputs made by our own writers.
#include "mapdoc/ChineseCodeLib.h"
#include "mapdoc/TextFileRead.h"
#include "mapdoc/Zip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum class Target { Zip, Utf8 };
// Chosen once by LLVMFuzzerInitialize and read on every input; the process runs a single target.
Target target = Target::Zip;
// One scratch path per process, overwritten by each utf8 input because the text-file reader reads
// only from a file.
std::string scratchFile;

// A file that cannot be opened is skipped without an error, and short writes go unnoticed.
void writeFile(const std::string& path, const void* data, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void writeZipSeeds(const std::string& folder)
{
    const std::string text = "<Map>\xE4\xB8\xAD text text text</Map>";
    ZipHandle* zip = CreateZipMemory(nullptr, 1000, nullptr);
    ZipAddMemory(zip, "Document.xml", text.data(), static_cast<unsigned>(text.size()));
    ZipAddMemory(zip, "f16.dat", text.data(), 7);
    ZipAddMemory(zip, "a.zip", text.data(), static_cast<unsigned>(text.size()));
    void* address = nullptr;
    unsigned long length = 0;
    // The seed archive is written only if the in-memory archive can be fetched whole.
    if (ZipGetMemory(zip, &address, &length) == zipresult::Ok)
        writeFile(folder + "/ours.zip", address, length);
    CloseZipZ(zip);
}

void writeUtf8Seeds(const std::string& folder)
{
    // Holds a byte-order mark, both CRLF and LF line ends, and multibyte sequences of two, three
    // and four bytes.
    const char utf8[] = "\xEF\xBB\xBF" "A\r\n\xE4\xB8\xAD\xE5\x9B\xBD\n\xC2\xB7\xF0\x9F\x98\x80\xE2\x82\xAC";
    // sizeof counts the literal's zero terminator, so subtracting one writes only the bytes given.
    writeFile(folder + "/utf8.txt", utf8, sizeof utf8 - 1);
    const char utf16[] = "\xFF\xFE" "A\0\r\0\n\0\x2D\x4E";
    // sizeof keeps the interior zero bytes of this UTF-16 text, where strlen would stop at the
    // first one.
    writeFile(folder + "/utf16.txt", utf16, sizeof utf16 - 1);
}

void fuzzZip(const uint8_t* data, size_t size)
{
    ZipHandle* zip = OpenZipMemory(data, static_cast<unsigned>(size), nullptr);
    if (!zip)
        return;
    ZipEntry count;
    // Index -1 makes GetZipItem report the entry count in the index field.
    GetZipItem(zip, -1, &count);
    // Capped at 8 entries so that each input takes bounded time.
    const int entries = count.index < 8 ? count.index : 8;
    for (int i = 0; i < entries; ++i) {
        ZipEntry entry;
        if (GetZipItem(zip, i, &entry) != zipresult::Ok)
            continue;
        // The entry name must end inside its array; aborting reports that as a finding.
        if (std::strlen(entry.name) >= sizeof entry.name)
            std::abort();
        // Whole, as the callers do: a buffer of the declared size.
        std::vector<char> whole(static_cast<size_t>(static_cast<std::uint32_t>(entry.unc_size)) + 1);
        UnzipItemToMemory(zip, i, whole.data(), static_cast<unsigned>(whole.size() - 1));
        // In small pieces, until the entry ends or fails.
        char piece[7];
        // At most 64 reads of 7 bytes (448 bytes) per entry; any result other than More ends the
        // loop.
        for (int round = 0; round < 64; ++round) {
            if (UnzipItemToMemory(zip, i, piece, sizeof piece) != zipresult::More)
                break;
        }
    }
    int index = -1;
    ZipEntry found;
    if (FindZipItem(zip, "document.xml", true, &index, &found) == zipresult::Ok) {
        char buffer[64];
        UnzipItemToMemory(zip, index, buffer, sizeof buffer);
    }
    CloseZipU(zip);
}

void fuzzUtf8(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const int count = static_cast<int>(size);
    std::string out;
    CChineseCodeLib().Utf8ToGB2312(out, text, count);
    std::string back;
    CChineseCodeLib().GB2312ToUtf8(back, out.data(), static_cast<int>(out.size()));
    CChineseCodeLib().GB2312ToUtf8(out, text, count);
    CChineseCodeLib().GB2312ToXmlCharRefs(out, text, count);
    Base64Encode(out, data, size);

    // HexToBytes takes a C string, so the copy supplies the terminator; a zero byte inside the
    // input ends the text early.
    std::string zeroTerminated(text, size);
    // Two hex digits make one byte, so 10 input bytes give room for 6.
    std::vector<BYTE> bytes(size / 2 + 1);
    CChineseCodeLib().HexToBytes(zeroTerminated.c_str(), bytes.data(), bytes.size());

    writeFile(scratchFile, data, size);
    CTextFileRead reader{CString(scratchFile)};
    CString line;
    // The 100000-line cap bounds the loop even if ReadLine never reports the end.
    for (int i = 0; i < 100000 && reader.ReadLine(line); ++i) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* chosen = std::getenv("MAPDOC_FUZZ_TARGET");
    // Any value other than "utf8", including an unset variable, selects the zip target.
    target = chosen && std::strcmp(chosen, "utf8") == 0 ? Target::Utf8 : Target::Zip;
    SetZipMaxEntrySize(1u << 20);  // keep the buffers of lying archives small
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps parallel fuzzing processes from sharing one scratch file.
    scratchFile = std::string(tmp ? tmp : "/tmp") + "/mapdoc-fuzz-" + std::to_string(::getpid()) + ".txt";
    if (const char* seeds = std::getenv("MAPDOC_FUZZ_SEEDS")) {
        if (target == Target::Zip)
            writeZipSeeds(seeds);
        else
            writeUtf8Seeds(seeds);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (target == Target::Zip)
        fuzzZip(data, size);
    else
        fuzzUtf8(data, size);
    return 0;
}
