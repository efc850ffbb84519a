/*
 * Tests a ZIP writer and reader behind a handle API. makeArchive builds archives in memory, and
 * the tests reopen them with OpenZipMemory or OpenZipFile and read them back through FindZipItem,
 * GetZipItem and UnzipItemToMemory. Little-endian helpers read and patch header fields at fixed
 * offsets, which lets tests check the record layout and inject damage. Results are checked on each
 * call and through GetLastZipResultU and GetLastZipResultZ, which the tests read after reader and
 * writer calls respectively. Some tests run the unzip, zipinfo and zip command-line tools through
 * RunTool to check that both sides agree.
 */
#include "mapdoc/Zip.h"
#include "mapdoc/ZipTime.h"

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Assembles four bytes least significant first; for example, bytes 50 4B 03 04 give 0x04034B50.
// Each char goes through unsigned char so bytes of 0x80 or more do not sign-extend, and the top
// byte is widened to 32 bits before the shift by 24.
std::uint32_t le32(const Bytes& b, size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8) |
                                      (static_cast<unsigned char>(b[at + 2]) << 16) |
                                      (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24));
}

std::uint16_t le16(const Bytes& b, size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Writes v in the same little-endian order that le32 reads. The four bytes at at..at+3 must
// already exist, because the string is not grown.
void put32(Bytes& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A fixed seed gives the same bytes on every run. Only the low byte of each draw is kept. Random
// data does not compress, which the size checks in later tests rely on.
Bytes randomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

std::uint32_t crcOf(const Bytes& b)
{
    // zlib's crc32 started from 0 gives the standard CRC-32 of the whole buffer, which is the
    // value the ZIP headers carry.
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
}

struct NamedData {
    std::string name;
    Bytes data;
};

// An archive made in memory by our writer.
Bytes makeArchive(const std::vector<NamedData>& entries)
{
    // The memory archive starts at 10000000 bytes and has no password. EXPECT is used instead of
    // ASSERT because this helper returns a value.
    ZipHandle* zip = CreateZipMemory(nullptr, 10000000, nullptr);
    EXPECT_NE(zip, nullptr);
    for (const NamedData& e : entries)
        EXPECT_EQ(ZipAddMemory(zip, e.name.c_str(), e.data.data(), static_cast<unsigned>(e.data.size())), zipresult::Ok);
    void* address = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(ZipGetMemory(zip, &address, &length), zipresult::Ok);
    // The bytes are copied out while the handle is still open; CloseZipZ runs only after the copy.
    Bytes archive(static_cast<const char*>(address), length);
    EXPECT_EQ(CloseZipZ(zip), zipresult::Ok);
    return archive;
}

// Extracts an entry with a buffer of its declared size; the result and the bytes.
std::pair<ZipResult, Bytes> extract(ZipHandle* zip, const char* name)
{
    int index = -1;
    ZipEntry entry;
    // Passing true makes the lookup ignore case, as the first test shows.
    const ZipResult found = FindZipItem(zip, name, true, &index, &entry);
    if (found != zipresult::Ok)
        return {found, {}};
    // The buffer is exactly the declared uncompressed size, so one call should return Ok. When a
    // damaged archive declares a wrong size, the result code reflects it.
    Bytes out(static_cast<size_t>(entry.unc_size), '\0');
    const ZipResult result = UnzipItemToMemory(zip, index, out.data(), static_cast<unsigned>(out.size()));
    return {result, out};
}

TEST(Zip, MemoryArchiveRoundTripFindsAnyCase)
{
    const Bytes zeros(1000, '\0');
    const Bytes archive = makeArchive({{"f16.dat", zeros}});
    for (const char* name : {"f16.dat", "F16.DAT", "F16.Dat"}) {
        // A fresh reader is opened for each spelling. A reader handle is not a writer, so
        // IsZipHandleZ is false.
        ZipHandle* zip = OpenZipMemory(archive.data(), static_cast<unsigned>(archive.size()), nullptr);
        ASSERT_NE(zip, nullptr);
        EXPECT_FALSE(IsZipHandleZ(zip));
        int index = -1;
        ZipEntry entry;
        ASSERT_EQ(FindZipItem(zip, name, true, &index, &entry), zipresult::Ok) << name;
        EXPECT_EQ(index, 0);
        EXPECT_STREQ(entry.name, "f16.dat");
        EXPECT_EQ(entry.unc_size, 1000);
        Bytes out(1000, 'x');
        EXPECT_EQ(UnzipItemToMemory(zip, index, out.data(), 1000), zipresult::Ok);
        EXPECT_EQ(out, zeros);
        EXPECT_EQ(GetLastZipResultU(), zipresult::Ok);
        EXPECT_EQ(CloseZipU(zip), zipresult::Ok);
    }
    // Case matters when asked to.
    ZipHandle* zip = OpenZipMemory(archive.data(), static_cast<unsigned>(archive.size()), nullptr);
    // index starts at 0 so the test can see that a failed lookup overwrites it with -1, and sets
    // entry.index to -1 too.
    int index = 0;
    ZipEntry entry;
    EXPECT_EQ(FindZipItem(zip, "F16.DAT", false, &index, &entry), zipresult::NotFound);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(entry.index, -1);
    EXPECT_EQ(FindZipItem(zip, "missing.txt", true, &index, &entry), zipresult::NotFound);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(GetLastZipResultU(), zipresult::NotFound);
    CloseZipU(zip);
}

// The local header is 30 fixed bytes, then the 7-byte name at 30 and the extra field at 37. The
// extra field is the "UT" block: a 4-byte header plus 13 data bytes (one flag byte, 7, and three
// 4-byte times), 17 in all. Offset 10 holds the DOS time and date, which must match the same
// mtime.
TEST(Zip, RecordLayoutOfAWrittenArchive)
{
    const Bytes zeros(1000, '\0');
    const std::time_t before = std::time(nullptr);
    const Bytes a = makeArchive({{"f16.dat", zeros}});
    const std::time_t after = std::time(nullptr);

    // Local header, rewritten with the real CRC and sizes.
    ASSERT_GT(a.size(), 30u);
    EXPECT_EQ(le32(a, 0), 0x04034B50u);
    EXPECT_EQ(le16(a, 4), 20);            // version needed
    EXPECT_EQ(le16(a, 6), 0);             // flags: no data descriptor, no encryption
    EXPECT_EQ(le16(a, 8), 8);             // deflated
    EXPECT_EQ(le32(a, 14), crcOf(zeros));
    const std::uint32_t compressed = le32(a, 18);
    EXPECT_EQ(le32(a, 22), 1000u);
    EXPECT_EQ(le16(a, 26), 7);            // name length
    EXPECT_EQ(le16(a, 28), 17);           // extra length
    EXPECT_EQ(a.substr(30, 7), "f16.dat");
    EXPECT_EQ(le16(a, 37), 0x5455);       // "UT"
    EXPECT_EQ(le16(a, 39), 13);
    EXPECT_EQ(static_cast<unsigned char>(a[41]), 7);
    const std::uint32_t mtime = le32(a, 42);
    EXPECT_GE(mtime, static_cast<std::uint32_t>(before));
    EXPECT_LE(mtime, static_cast<std::uint32_t>(after));
    EXPECT_EQ(le32(a, 46), mtime);
    EXPECT_EQ(le32(a, 50), mtime);
    EXPECT_EQ(le32(a, 10), ziptime::UnixToDos(static_cast<std::time_t>(mtime)));

    // The central directory follows the data at once: no data descriptor.
    const size_t central = 54 + compressed;
    ASSERT_GT(a.size(), central + 46);
    EXPECT_EQ(le32(a, central), 0x02014B50u);
    EXPECT_EQ(le16(a, central + 4), 0x0B17);  // made by host 11, version 2.3
    EXPECT_EQ(le16(a, central + 6), 20);
    EXPECT_EQ(le16(a, central + 8), 0);
    EXPECT_EQ(le16(a, central + 10), 8);
    EXPECT_EQ(le32(a, central + 16), crcOf(zeros));
    EXPECT_EQ(le32(a, central + 20), compressed);
    EXPECT_EQ(le32(a, central + 24), 1000u);
    // The central copy of "UT" carries only the flag byte and mtime, 5 data bytes, so 4 + 5 = 9.
    EXPECT_EQ(le16(a, central + 30), 9);      // extra length
    EXPECT_EQ(le16(a, central + 32), 0);      // comment length
    EXPECT_EQ(le32(a, central + 38), 0x80000000u);
    EXPECT_EQ(le32(a, central + 42), 0u);     // local header offset
    EXPECT_EQ(le16(a, central + 53), 0x5455);
    EXPECT_EQ(le16(a, central + 55), 5);
    EXPECT_EQ(static_cast<unsigned char>(a[central + 57]), 7);
    EXPECT_EQ(le32(a, central + 58), mtime);

    // The central record is 46 fixed bytes + 7 + 9 = 62. It is followed by the 22-byte end record
    // with no comment, which holds one entry on this disk and in total, the central size 62 and
    // the central offset.
    const size_t end = central + 46 + 7 + 9;
    ASSERT_EQ(a.size(), end + 22);
    EXPECT_EQ(le32(a, end), 0x06054B50u);
    EXPECT_EQ(le16(a, end + 8), 1);
    EXPECT_EQ(le16(a, end + 10), 1);
    EXPECT_EQ(le32(a, end + 12), 46u + 7 + 9);
    EXPECT_EQ(le32(a, end + 16), central);
}

TEST(Zip, NamesAndMethods)
{
    struct Case {
        const char* given;
        const char* stored;
        int method;
    };
    // Backslashes are stored as '/'. Names with a zip, tgz, z or gz extension in any case are
    // stored (method 0); the rest are deflated (8), including ".gzip" and a bare "zip" with no
    // dot.
    const std::vector<Case> cases = {
        {"a\\b.zip", "a/b.zip", 0},
        {"x.TGZ", "x.TGZ", 0},
        {"x.z", "x.z", 0},
        {"p.Gz", "p.Gz", 0},
        {"Document.xml", "Document.xml", 8},
        {"f.gzip", "f.gzip", 8},
        {"zip", "zip", 8},
    };
    for (const Case& c : cases) {
        const Bytes data = "some data some data some data";
        const Bytes a = makeArchive({{c.given, data}});
        // The first entry's name starts at offset 30 of the archive.
        EXPECT_EQ(a.substr(30, std::strlen(c.stored)), c.stored) << c.given;
        EXPECT_EQ(le16(a, 8), c.method) << c.given;
        ZipHandle* zip = OpenZipMemory(a.data(), static_cast<unsigned>(a.size()), nullptr);
        const auto [result, out] = extract(zip, c.stored);
        EXPECT_EQ(result, zipresult::Ok) << c.given;
        EXPECT_EQ(out, data) << c.given;
        CloseZipU(zip);
    }
}

// Names stored with drive prefixes, leading separators and parent steps are reported
// without them.
TEST(Zip, StoredNamesAreCleaned)
{
    struct Case {
        std::string stored;
        const char* reported;
    };
    const std::vector<Case> cases = {
        {"D:\\a\\..\\x.txt", "x.txt"},
        {"/etc/passwd", "etc/passwd"},
        {"C:D:\\\\y", "y"},
        {"a/..\\b/../c.txt", "c.txt"},
        {"../up.txt", "../up.txt"},  // a leading parent step stays; nothing is extracted to files
        {"plain.txt", "plain.txt"},
    };
    for (const Case& c : cases) {
        // Our writer turns '\' into '/'; put the stored name back into both headers.
        const std::string placeholder(c.stored.size(), 'Q');
        Bytes a = makeArchive({{placeholder, "data"}});
        for (size_t at = a.find(placeholder); at != std::string::npos; at = a.find(placeholder, at + 1))
            a.replace(at, placeholder.size(), c.stored);
        ZipHandle* zip = OpenZipMemory(a.data(), static_cast<unsigned>(a.size()), nullptr);
        ASSERT_NE(zip, nullptr);
        ZipEntry entry;
        ASSERT_EQ(GetZipItem(zip, 0, &entry), zipresult::Ok) << c.stored;
        EXPECT_STREQ(entry.name, c.reported) << c.stored;
        int index = -1;
        // Even though GetZipItem reports the cleaned name, a case-sensitive lookup of the raw
        // stored name still finds entry 0.
        EXPECT_EQ(FindZipItem(zip, c.stored.c_str(), false, &index, &entry), zipresult::Ok) << c.stored;
        EXPECT_EQ(index, 0);
        CloseZipU(zip);
    }
}

TEST(Zip, SmallBufferGivesMoreThenTheRest)
{
    const Bytes data = randomBytes(50000, 7);
    // "one" is added first so that big.bin sits at index 1.
    const Bytes a = makeArchive({{"one", "1"}, {"big.bin", data}});
    ZipHandle* zip = OpenZipMemory(a.data(), static_cast<unsigned>(a.size()), nullptr);
    int index = -1;
    ZipEntry entry;
    ASSERT_EQ(FindZipItem(zip, "big.bin", true, &index, &entry), zipresult::Ok);
    EXPECT_EQ(index, 1);
    Bytes first(30000, '\0');
    Bytes second(30000, '\0');
    // The first call fills all 30000 bytes and returns More. The second call continues where the
    // first stopped, writes the remaining 20000 bytes to the front of its buffer and returns Ok:
    // 30000 + 20000 = 50000.
    EXPECT_EQ(UnzipItemToMemory(zip, index, first.data(), 30000), zipresult::More);
    EXPECT_EQ(UnzipItemToMemory(zip, index, second.data(), 30000), zipresult::Ok);
    EXPECT_EQ(first + second.substr(0, 20000), data);
    // Exactly the entry's size at once: done, not More.
    Bytes whole(50000, '\0');
    EXPECT_EQ(UnzipItemToMemory(zip, index, whole.data(), 50000), zipresult::Ok);
    EXPECT_EQ(whole, data);
    CloseZipU(zip);
}

TEST(Zip, ResultCodesOfTheHandleLayer)
{
    ZipHandle* writer = CreateZipMemory(nullptr, 1000, nullptr);
    ASSERT_NE(writer, nullptr);
    // A handle from CreateZipMemory is a writer, so IsZipHandleZ is true.
    EXPECT_TRUE(IsZipHandleZ(writer));
    const char byte = 'x';
    // Zero length, null data and an empty name each give Args. The count check below shows none of
    // them added an entry.
    EXPECT_EQ(ZipAddMemory(writer, "empty", &byte, 0), zipresult::Args);
    EXPECT_EQ(ZipAddMemory(writer, "null", nullptr, 5), zipresult::Args);
    EXPECT_EQ(ZipAddMemory(writer, "", &byte, 1), zipresult::Args);
    EXPECT_EQ(GetLastZipResultZ(), zipresult::Args);
    EXPECT_EQ(ZipAddMemory(writer, "one", &byte, 1), zipresult::Ok);
    // Reader operations on a writer give WrongKind, and writer operations on a reader do the same
    // below.
    EXPECT_EQ(UnzipItemToMemory(writer, 0, nullptr, 0), zipresult::WrongKind);
    EXPECT_EQ(CloseZipU(writer), zipresult::WrongKind);
    void* address = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(ZipGetMemory(writer, &address, &length), zipresult::Ok);
    // ZipGetMemory finishes the archive, so any later add gives Ended.
    EXPECT_EQ(ZipAddMemory(writer, "late", &byte, 1), zipresult::Ended);
    const Bytes a(static_cast<const char*>(address), length);
    EXPECT_EQ(CloseZipZ(writer), zipresult::Ok);

    // The empty and invalid adds left nothing behind.
    ZipHandle* reader = OpenZipMemory(a.data(), static_cast<unsigned>(a.size()), nullptr);
    ZipEntry count;
    // Index -1 asks for the entry count, which comes back in entry.index. Valid indexes are 0 to
    // count-1, so 1 and -2 are rejected.
    EXPECT_EQ(GetZipItem(reader, -1, &count), zipresult::Ok);
    EXPECT_EQ(count.index, 1);
    EXPECT_EQ(GetZipItem(reader, 1, &count), zipresult::Args);
    EXPECT_EQ(GetZipItem(reader, -2, &count), zipresult::Args);
    char out[4];
    EXPECT_EQ(UnzipItemToMemory(reader, 5, out, 4), zipresult::Args);
    EXPECT_EQ(ZipAddMemory(reader, "x", &byte, 1), zipresult::WrongKind);
    EXPECT_EQ(CloseZipZ(reader), zipresult::WrongKind);
    EXPECT_EQ(CloseZipU(reader), zipresult::Ok);

    EXPECT_EQ(CloseZipU(nullptr), zipresult::Args);
    EXPECT_EQ(CloseZipZ(nullptr), zipresult::Args);
    EXPECT_EQ(ZipAddMemory(nullptr, "x", &byte, 1), zipresult::Args);
    EXPECT_FALSE(IsZipHandleZ(nullptr));

    EXPECT_EQ(OpenZipMemory(nullptr, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastZipResultU(), zipresult::Args);
    EXPECT_EQ(OpenZipMemory(a.data(), 0, nullptr), nullptr);
    EXPECT_EQ(OpenZipFile("/no/such/archive.zip", nullptr), nullptr);
    EXPECT_EQ(GetLastZipResultU(), zipresult::NoFile);
    EXPECT_EQ(CreateZipMemory(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastZipResultZ(), zipresult::MemorySize);
    // Encryption is not built: a password is refused instead of being ignored.
    EXPECT_EQ(CreateZipMemory(nullptr, 100, "secret"), nullptr);
    EXPECT_EQ(GetLastZipResultZ(), zipresult::Args);
    // The missing folder is not created, so CreateZipFile fails with NoFile.
    EXPECT_EQ(CreateZipFile((ScratchFolder("zip") + "/no-such-folder/x.zip").c_str(), nullptr), nullptr);
    EXPECT_EQ(GetLastZipResultZ(), zipresult::NoFile);
}

TEST(Zip, CallersBlockTooSmallStopsTheArchive)
{
    std::vector<char> block(200);
    // A 200-byte block supplied by the caller cannot hold 1000 random bytes.
    ZipHandle* zip = CreateZipMemory(block.data(), 200, nullptr);
    ASSERT_NE(zip, nullptr);
    const Bytes data = randomBytes(1000, 3);
    EXPECT_EQ(ZipAddMemory(zip, "big", data.data(), 1000), zipresult::MemorySize);
    // The failure sticks: later adds give FailedBefore, and both ZipGetMemory and CloseZipZ report
    // the original MemorySize.
    EXPECT_EQ(ZipAddMemory(zip, "small", "x", 1), zipresult::FailedBefore);
    void* address = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(ZipGetMemory(zip, &address, &length), zipresult::MemorySize);
    EXPECT_EQ(CloseZipZ(zip), zipresult::MemorySize);

    // A block that fits holds a readable archive.
    std::vector<char> roomy(4096);
    zip = CreateZipMemory(roomy.data(), 4096, nullptr);
    EXPECT_EQ(ZipAddMemory(zip, "small", "x", 1), zipresult::Ok);
    ASSERT_EQ(ZipGetMemory(zip, &address, &length), zipresult::Ok);
    // With a caller block, ZipGetMemory hands back that same block.
    EXPECT_EQ(address, roomy.data());
    ZipHandle* reader = OpenZipMemory(address, static_cast<unsigned>(length), nullptr);
    EXPECT_EQ(extract(reader, "small").second, "x");
    CloseZipU(reader);
    CloseZipZ(zip);
}

TEST(Zip, MemoryArchiveGrowsPastItsFirstSize)
{
    // 20u << 20 is 20971520 bytes, more than the 10000000 bytes makeArchive starts with, so the
    // writer's buffer has to grow.
    const Bytes data = randomBytes(20u << 20, 11);  // random bytes do not shrink
    const Bytes a = makeArchive({{"f16.dat", data}});
    EXPECT_GT(a.size(), 20u << 20);
    ZipHandle* zip = OpenZipMemory(a.data(), static_cast<unsigned>(a.size()), nullptr);
    const auto [result, out] = extract(zip, "f16.dat");
    EXPECT_EQ(result, zipresult::Ok);
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 20 MiB strings.
    EXPECT_TRUE(out == data);
    CloseZipU(zip);
}

TEST(Zip, EntriesAboveTheCapAreRefusedBeforeAllocation)
{
    const Bytes a = makeArchive({{"small", Bytes(1000, 'a')}, {"large", Bytes(5000, 'b')}});
    // The cap is global state. It is saved here and restored at the end, and no ASSERT in between
    // can skip the restore.
    const std::uint32_t cap = GetZipMaxEntrySize();
    SetZipMaxEntrySize(4096);
    ZipHandle* zip = OpenZipMemory(a.data(), static_cast<unsigned>(a.size()), nullptr);
    int index = 7;
    ZipEntry entry;
    // "large" declares 5000 bytes, above the 4096 cap, so the lookup gives Corrupt and clears
    // index and unc_size; "small" at 1000 bytes still extracts.
    EXPECT_EQ(FindZipItem(zip, "large", true, &index, &entry), zipresult::Corrupt);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(entry.unc_size, 0);
    char buffer[16];
    EXPECT_EQ(UnzipItemToMemory(zip, 1, buffer, sizeof buffer), zipresult::Corrupt);
    EXPECT_EQ(extract(zip, "small").first, zipresult::Ok);
    CloseZipU(zip);
    SetZipMaxEntrySize(cap);
}

// Damaged archives give a result code, never a read past their end (the tests run under
// AddressSanitizer, and the archive lives in a block of exactly its size).
TEST(Zip, DamagedArchivesGiveResultCodes)
{
    const Bytes text = "text text text text text text text text text text text text";
    const Bytes good = makeArchive({{"doc.xml", text}, {"raw.zip", "stored bytes"}});
    // Offset 18 of the first local header holds the compressed size of doc.xml. The central
    // directory is found by its "PK\x01\x02" signature.
    const size_t compressed = le32(good, 18);
    const size_t central = good.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);

    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
        const char* name;
        ZipResult expected;  // of extracting `name` with a buffer of its declared size
    };
    // Each damaged field is patched in both headers wherever both carry it. Mismatches found while
    // inflating give Flate, while values the archive cannot satisfy are refused from the record
    // alone with Corrupt.
    const std::vector<Damage> cases = {
        {"declared size larger than the data", [&](Bytes& b) { put32(b, 22, 5000); put32(b, central + 24, 5000); },
         "doc.xml", zipresult::Flate},
        {"declared size smaller than the data", [&](Bytes& b) { put32(b, 22, 10); put32(b, central + 24, 10); },
         "doc.xml", zipresult::Flate},
        {"CRC does not match", [&](Bytes& b) { put32(b, 14, 0x12345678); put32(b, central + 16, 0x12345678); },
         "doc.xml", zipresult::Flate},
        {"deflate stream broken", [&](Bytes& b) { for (size_t i = 0; i < compressed; ++i) b[54 + i] = '\xFF'; },
         "doc.xml", zipresult::Flate},
        // Sizes the archive cannot hold are refused with the entry's record.
        {"compressed size past the end", [&](Bytes& b) { put32(b, 18, 0x7FFFFFF0); put32(b, central + 20, 0x7FFFFFF0); },
         "doc.xml", zipresult::Corrupt},
        {"declared size beyond what deflate can give", [&](Bytes& b) { put32(b, 22, 250u << 20); put32(b, central + 24, 250u << 20); },
         "doc.xml", zipresult::Corrupt},
        {"local header offset past the end", [&](Bytes& b) { put32(b, central + 42, 0x7FFFFFF0); },
         "doc.xml", zipresult::Flate},
        {"declared size above the cap", [&](Bytes& b) { put32(b, central + 24, 0xFFFFFFF0); },
         "doc.xml", zipresult::Corrupt},
    };
    for (const Damage& d : cases) {
        // Each case damages its own copy, so one case's damage never carries into the next.
        Bytes damaged = good;
        d.apply(damaged);
        std::vector<char> exact(damaged.begin(), damaged.end());
        ZipHandle* zip = OpenZipMemory(exact.data(), static_cast<unsigned>(exact.size()), nullptr);
        ASSERT_NE(zip, nullptr) << d.what;
        EXPECT_EQ(extract(zip, d.name).first, d.expected) << d.what;
        // The other entry still reads.
        EXPECT_EQ(extract(zip, "raw.zip").second, "stored bytes") << d.what;
        CloseZipU(zip);
    }
    // A stored entry unpacks to exactly what it packs: a larger claim is refused.
    Bytes lying = good;
    // The second central record begins after the first record's 46 fixed bytes plus its name,
    // extra and comment lengths, read from offsets 28, 30 and 32. For doc.xml that is 46 + 7 + 9 +
    // 0 = 62.
    const size_t second = central + 46 + le16(lying, central + 28) + le16(lying, central + 30) + le16(lying, central + 32);
    // raw.zip is stored, so its uncompressed size is set to its compressed size plus one.
    put32(lying, second + 24, le32(lying, second + 20) + 1);
    std::vector<char> exact(lying.begin(), lying.end());
    ZipHandle* zip = OpenZipMemory(exact.data(), static_cast<unsigned>(exact.size()), nullptr);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(extract(zip, "raw.zip").first, zipresult::Corrupt);
    EXPECT_EQ(extract(zip, "doc.xml").second, text);
    CloseZipU(zip);
}

TEST(Zip, EveryTruncationIsRefusedOrReadSafely)
{
    const Bytes good = makeArchive({{"a.txt", "alpha alpha alpha"}, {"b.zip", "beta"}});
    // Every prefix from 1 byte to one byte short of the whole archive is tried, and each one must
    // fail to open with NoFile.
    for (size_t length = 1; length < good.size(); ++length) {
        std::vector<char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        ZipHandle* zip = OpenZipMemory(cut.data(), static_cast<unsigned>(length), nullptr);
        if (!zip) {
            EXPECT_EQ(GetLastZipResultU(), zipresult::NoFile) << length;
            continue;
        }
        // Only a cut inside the end record's comment could leave a readable archive; ours has none.
        ADD_FAILURE() << "a truncated archive opened at length " << length;
        // If a cut did open, the entries are still extracted, so the sanitizer checks those reads.
        for (const char* name : {"a.txt", "b.zip"})
            extract(zip, name);
        CloseZipU(zip);
    }
}

TEST(Zip, FileArchivePassesUnzipAndZipinfo)
{
    const std::string folder = ScratchFolder("zip-tools");
    const std::string path = folder + "/written.zip";
    std::filesystem::remove(path);
    // The XML includes non-ASCII UTF-8 bytes in the element text.
    const Bytes xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Map>\xE4\xB8\xAD\xE5\x9B\xBD</Map>\n";
    const Bytes random = randomBytes(70000, 5);

    ZipHandle* zip = CreateZipFile(path.c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddMemory(zip, "Document.xml", xml.data(), static_cast<unsigned>(xml.size())), zipresult::Ok);
    EXPECT_EQ(ZipAddMemory(zip, "bin\\random.bin", random.data(), static_cast<unsigned>(random.size())), zipresult::Ok);
    // By the naming rule, "inner.zip" is stored, which gives zipinfo the "none (stored)" method to
    // find below.
    EXPECT_EQ(ZipAddMemory(zip, "inner.zip", random.data(), 1000), zipresult::Ok);
    void* address = nullptr;
    unsigned long length = 0;
    // A file archive has no memory block to return.
    EXPECT_EQ(ZipGetMemory(zip, &address, &length), zipresult::NotInMemory);
    EXPECT_FALSE(std::filesystem::exists(path));  // the file appears when the archive is closed
    EXPECT_EQ(CloseZipZ(zip), zipresult::Ok);
    ASSERT_TRUE(std::filesystem::exists(path));

    // unzip -t checks the CRC of every entry.
    const ToolResult test = RunTool({"unzip", "-t", path});
    EXPECT_EQ(test.exitCode, 0) << test.output << test.errors;
    EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;

    const ToolResult info = RunTool({"zipinfo", "-v", path});
    EXPECT_EQ(info.exitCode, 0) << info.output << info.errors;
    // The checked lines are the entry count, the host and version from the 0x0B17 field, both
    // methods, no data descriptor, the 5-byte central "UT" field, and the backslash name stored
    // with '/'.
    for (const char* expected : {"central directory contains 3 entries", "operating system of origin:      NTFS",
                                 "version of encoding software:                   2.3",
                                 "compression method:                             deflated",
                                 "compression method:                             none (stored)",
                                 "extended local header:                          no",
                                 "A subfield with ID 0x5455 (universal time) and 5 data bytes",
                                 "bin/random.bin"}) {
        EXPECT_NE(info.output.find(expected), std::string::npos) << expected << "\n" << info.output;
    }
    EXPECT_EQ(info.output.find("extended local header:                          yes"), std::string::npos);

    // unzip gives back the same bytes.
    const ToolResult piped = RunTool({"unzip", "-p", path, "Document.xml"});
    // unzip -p writes the entry to standard output, which RunTool captures byte for byte.
    EXPECT_EQ(piped.output, xml);

    // Our reader too.
    ZipHandle* reader = OpenZipFile(path.c_str(), nullptr);
    ASSERT_NE(reader, nullptr);
    // A lookup in a different case, which ignores case.
    EXPECT_EQ(extract(reader, "document.XML").second, xml);
    EXPECT_TRUE(extract(reader, "bin/random.bin").second == random);
    CloseZipU(reader);
}

TEST(Zip, FailedFileArchiveKeepsTheOldFile)
{
    const std::string path = ScratchFolder("zip-keep") + "/old.zip";
    WriteFileBytes(path, "old contents");
    ZipHandle* zip = CreateZipFile(path.c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddMemory(zip, "", "x", 1), zipresult::Args);  // an argument error does not spoil the archive
    EXPECT_EQ(ZipAddMemory(zip, "ok.txt", "x", 1), zipresult::Ok);
    // Until the archive is closed the old file is untouched; CloseZipZ replaces it.
    EXPECT_EQ(ReadFileBytes(path), "old contents");
    EXPECT_EQ(CloseZipZ(zip), zipresult::Ok);
    EXPECT_NE(ReadFileBytes(path), "old contents");
}

// Archives made by Info-ZIP zip at run time, stored and deflated, read through our reader.
TEST(Zip, ReadsArchivesMadeByInfoZip)
{
    const std::string folder = ScratchFolder("infozip");
    // Removing any leftover source folder first keeps the entry count at exactly four.
    std::filesystem::remove_all(folder + "/src");
    std::filesystem::create_directories(folder + "/src/Sub Folder");
    const Bytes xml = "<Map>" + std::string(3000, 'x') + "</Map>";
    const Bytes random = randomBytes(40000, 9);
    WriteFileBytes(folder + "/src/Document.xml", xml);
    WriteFileBytes(folder + "/src/Sub Folder/Mixed.Case.BIN", random);
    WriteFileBytes(folder + "/src/read-only.txt", "r");
    ::chmod((folder + "/src/read-only.txt").c_str(), 0444);
    const std::time_t stamp = 1588748890;  // 2020-05-06 07:08:10 UTC
    // A fixed time stamp lets entry.mtime be compared exactly.
    for (const char* name : {"/src/Document.xml", "/src/Sub Folder/Mixed.Case.BIN", "/src/read-only.txt"}) {
        const utimbuf times{stamp, stamp};
        ::utime((folder + name).c_str(), &times);
    }

    // -0 stores every entry and -9 deflates them.
    for (const char* level : {"-0", "-9"}) {
        const std::string archive = folder + "/made" + level + ".zip";
        std::filesystem::remove(archive);
        // The paths reach the shell as $1 and $2 ("zip" is $0), so they are never spliced into the
        // command text. cd makes the stored names relative, and exec makes the exit code zip's
        // own.
        const ToolResult made = RunTool({"sh", "-c", "cd \"$1\" && exec zip -q -r " + std::string(level) +
                                                         " \"$2\" Document.xml 'Sub Folder' read-only.txt",
                                         "zip", folder + "/src", archive});
        ASSERT_EQ(made.exitCode, 0) << made.errors;

        ZipHandle* zip = OpenZipFile(archive.c_str(), nullptr);
        ASSERT_NE(zip, nullptr) << level;
        ZipEntry count;
        ASSERT_EQ(GetZipItem(zip, -1, &count), zipresult::Ok);
        EXPECT_EQ(count.index, 4) << level;  // three files and a folder

        int index = -1;
        ZipEntry entry;
        ASSERT_EQ(FindZipItem(zip, "document.xml", true, &index, &entry), zipresult::Ok) << level;
        // entry.mtime is compared in the unit that ziptime::UnixToFileTime produces.
        EXPECT_EQ(entry.mtime, ziptime::UnixToFileTime(stamp)) << level;
        EXPECT_EQ(entry.attr & zipattr::ReadOnly, 0u);
        EXPECT_EQ(extract(zip, "DOCUMENT.XML").second, xml) << level;
        EXPECT_TRUE(extract(zip, "sub folder/mixed.case.bin").second == random) << level;

        // The folder entry is stored with a trailing '/' and carries the Directory attribute.
        ASSERT_EQ(FindZipItem(zip, "Sub Folder/", false, &index, &entry), zipresult::Ok);
        EXPECT_NE(entry.attr & zipattr::Directory, 0u);
        ASSERT_EQ(FindZipItem(zip, "read-only.txt", false, &index, &entry), zipresult::Ok);
        EXPECT_NE(entry.attr & zipattr::ReadOnly, 0u);
        EXPECT_EQ(extract(zip, "read-only.txt").second, "r");
        CloseZipU(zip);
    }
}

TEST(Zip, EncryptedEntriesNeedTheirPassword)
{
    const std::string folder = ScratchFolder("infozip-crypt");
    WriteFileBytes(folder + "/secret.txt", "hidden words hidden words");
    const std::string archive = folder + "/crypt.zip";
    std::filesystem::remove(archive);
    // zip -P encrypts the entry with the password "pass".
    const ToolResult made = RunTool({"sh", "-c", "cd \"$1\" && exec zip -q -P pass crypt.zip secret.txt", "zip", folder});
    ASSERT_EQ(made.exitCode, 0) << made.errors;

    ZipHandle* zip = OpenZipFile(archive.c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    // Extracting gives Password both with no password and, below, with a wrong one.
    EXPECT_EQ(extract(zip, "secret.txt").first, zipresult::Password);
    CloseZipU(zip);

    zip = OpenZipFile(archive.c_str(), "wrong");
    EXPECT_EQ(extract(zip, "secret.txt").first, zipresult::Password);
    CloseZipU(zip);
}

} // namespace
