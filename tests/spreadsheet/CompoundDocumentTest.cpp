/*
 * Tests a compound document store: its files on disk, its directory entries and its sector tables.
 * Each test creates or opens a `CompoundDocument` on a path from `testfiles`, then checks either
 * the raw file bytes or the tables that `Header()`, `Fat()` and `Entry()` expose. Most round trips
 * write a stream, then read it back through a second document opened on the same path. Streams
 * below 4096 bytes land in the root entry's mini stream; larger ones get their own sector chain.
 * Byte offsets written into a file copy show how damaged files are refused or read. The last test
 * covers the 512-byte block moves of `BlockFile` on its own.
 */
#include "spreadsheet/CompoundDocument.h"

#include "platform/base/CodePage.h"

#include "tests/spreadsheet/SpreadsheetTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Assembles four bytes at `at` as a little-endian 32-bit value: bytes {1, 2, 3, 4} give
// 0x04030201. The top byte is widened to `DWORD` before its 24-bit shift, so a byte of 0x80 or
// more is never shifted inside a signed `int`.
DWORD U32(const std::vector<BYTE>& bytes, size_t at)
{
    return static_cast<DWORD>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16)) |
           (static_cast<DWORD>(bytes[at + 3]) << 24);
}

// Gives `n` reproducible bytes for a seed, so a stream read back can be compared with one built
// again from the same size and seed.
std::vector<BYTE> Pattern(size_t n, unsigned seed)
{
    std::vector<BYTE> data(n);
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step; each byte is bits 16 to 23 of the new state. From seed 0 the
        // state becomes 12345, and 12345 >> 16 gives a first byte of 0.
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<BYTE>(seed >> 16);
    }
    return data;
}

// The sector numbers of a stream's chain, read from the FAT.
std::vector<int32_t> ChainOf(const CompoundDocument& doc, int32_t start)
{
    std::vector<int32_t> chain;
    // A chain ends at the first negative entry. The length cap of `Fat().size() + 1` entries stops
    // a looping chain from running forever.
    while (start >= 0 && chain.size() <= doc.Fat().size()) {
        chain.push_back(start);
        start = doc.Fat()[static_cast<size_t>(start)];
    }
    return chain;
}

} // namespace

TEST(CompoundDocument, EmptyDocumentIsExactly1536Bytes)
{
    const std::string path = testfiles::OutPath("empty.cfb");
    {
        CompoundDocument doc;
        ASSERT_TRUE(doc.CreateA(path.c_str()));
    }
    const std::vector<BYTE> bytes = testfiles::ReadFile(path);
    // An empty document is three 512-byte sectors: the header, one FAT sector and one directory
    // sector.
    ASSERT_EQ(bytes.size(), 1536u);
    const BYTE signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    EXPECT_EQ(std::memcmp(bytes.data(), signature, 8), 0);
    for (size_t i = 8; i < 24; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    const std::vector<std::pair<size_t, DWORD>> header = {
        {24, 0xFFFE003B & 0xFFFF}, {26, 3}, {28, 0xFFFE}, {30, 9}, {32, 6}, {36, 0}, {40, 0}, {44, 1}, {48, 1},
        {52, 0}, {56, 4096}, {60, 0xFFFFFFFE}, {64, 0}, {68, 0xFFFFFFFE}, {72, 0}, {76, 0}, {80, 0xFFFFFFFF},
        {508, 0xFFFFFFFF}};
    for (const auto& [at, value] : header) {
        // Offsets 24 to 31 hold 16-bit fields, so only two bytes are read there; every other
        // offset listed is a 32-bit field.
        const DWORD width = (at >= 24 && at < 32) ? (bytes[at] | (bytes[at + 1] << 8)) : U32(bytes, at);
        EXPECT_EQ(width, value) << "header offset " << at;
    }
    // Sector 0: the FAT.
    EXPECT_EQ(U32(bytes, 512), 0xFFFFFFFDu);
    EXPECT_EQ(U32(bytes, 516), 0xFFFFFFFEu);
    // Sector 0 is marked as a FAT sector and sector 1, the directory, ends its chain at once. The
    // remaining 126 of the 128 four-byte entries are free.
    for (size_t i = 2; i < 128; ++i)
        EXPECT_EQ(U32(bytes, 512 + 4 * i), 0xFFFFFFFFu) << i;
    // Sector 1: the directory with the root entry and three empty slots.
    const size_t root = 1024;
    const char16_t name[] = u"Root Entry";
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[root + 2 * i], name[i]);
    // The name length counts bytes with the terminating null: ("Root Entry" is 10 characters + 1)
    // × 2 = 22. Only the low byte of each character is compared, which is enough for this ASCII
    // name.
    EXPECT_EQ(bytes[root + 64], 22);
    EXPECT_EQ(bytes[root + 66], 5);
    EXPECT_EQ(bytes[root + 67], 1);
    EXPECT_EQ(U32(bytes, root + 68), 0xFFFFFFFFu);
    EXPECT_EQ(U32(bytes, root + 72), 0xFFFFFFFFu);
    EXPECT_EQ(U32(bytes, root + 76), 0xFFFFFFFFu);
    // The root starts with no mini stream: no start sector (-2) and size 0.
    EXPECT_EQ(U32(bytes, root + 116), 0xFFFFFFFEu);
    EXPECT_EQ(U32(bytes, root + 120), 0u);
    // The directory sector has four 128-byte entries; the three after the root, bytes 1152 to
    // 1535, must be all zero.
    for (size_t i = root + 128; i < 1536; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(CompoundDocument, EntriesStaySortedAndLinked)
{
    CompoundDocument doc;
    ASSERT_TRUE(doc.CreateA(testfiles::OutPath("sorted.cfb").c_str()));
    // `CreateStream` returns 1 on success; the new entry takes directory slot 1.
    ASSERT_EQ(doc.CreateStream("Workbook"), 1);
    const DirectoryEntry* wb = doc.Entry(1);
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(doc.Entry(0)->child, 1);
    // 18 bytes = ("Workbook" is 8 characters + 1 null) × 2.
    EXPECT_EQ(wb->nameLength, 18);
    EXPECT_EQ(wb->type, 2);
    EXPECT_EQ(wb->left, -1);
    EXPECT_EQ(wb->right, -1);
    EXPECT_EQ(wb->start, -2);
    EXPECT_EQ(wb->size, 0u);

    CompoundDocument tree;
    ASSERT_TRUE(tree.CreateA(testfiles::OutPath("tree.cfb").c_str()));
    // Each call returns 1, yet the entries come out renumbered in sorted order: "a" was created
    // second but ends up in slot 1.
    for (const char* name : {"bb", "a", "ccc"})
        ASSERT_EQ(tree.CreateStream(name), 1);
    EXPECT_EQ(tree.Entry(1)->Name(), u"a");
    EXPECT_EQ(tree.Entry(2)->Name(), u"bb");
    EXPECT_EQ(tree.Entry(3)->Name(), u"ccc");
    // The root's child is the middle name, "bb", with the shorter name to its left and the longer
    // to its right, so the three form a balanced tree.
    EXPECT_EQ(tree.Entry(0)->child, 2);
    EXPECT_EQ(tree.Entry(2)->left, 1);
    EXPECT_EQ(tree.Entry(2)->right, 3);
}

TEST(CompoundDocument, ResultCodesOfNamesAndPaths)
{
    CompoundDocument doc;
    ASSERT_TRUE(doc.CreateA(testfiles::OutPath("codes.cfb").c_str()));
    struct Case {
        std::u16string path;
        int (CompoundDocument::*op)(const std::u16string&);
        int result;
    };
    // The cases run in order and depend on each other. The second 31-character name is a duplicate
    // (-6), while a 32-character name is too long (-5). The nested stream creates "store" and
    // "inner" on the way. ".." then moves from \store\inner to \store, "." stays there, the
    // relative "inner" goes back down, and "\\" returns to the root.
    const Case cases[] = {
        {std::u16string(31, u'n'), &CompoundDocument::CreateStream, 1},
        {std::u16string(32, u'n'), &CompoundDocument::CreateStream, -5},
        {std::u16string(31, u'n'), &CompoundDocument::CreateStream, -6},
        {u"", &CompoundDocument::CreateStream, -1},
        {u"\\store\\inner\\data", &CompoundDocument::CreateStream, 1},  // storages made on the way
        {u"\\store\\inner\\data", &CompoundDocument::CreateStream, -6},
        {u"\\nowhere", &CompoundDocument::ChangeStorage, -2},
        {u"\\store\\inner", &CompoundDocument::ChangeStorage, 1},
        {u"..", &CompoundDocument::ChangeStorage, 1},
        {u".", &CompoundDocument::ChangeStorage, 1},
        {u"inner", &CompoundDocument::ChangeStorage, 1},
        {u"\\", &CompoundDocument::ChangeStorage, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ((doc.*c.op)(c.path), c.result) << std::string(c.path.begin(), c.path.end());
    // Of the names "data", "inner", "store" and the 31 n's, "data" is the shortest, so it takes
    // the first slot after the root.
    EXPECT_EQ(doc.Entry(1)->Name(), u"data");  // shorter names first
    size_t size = 99;
    EXPECT_EQ(doc.StreamSize(u"\\store\\inner\\data", size), 1);
    EXPECT_EQ(size, 0u);
    // -4 means the stream is missing. `StreamSize` was set to 0 just before, and `ReadStream`
    // clears its output even when it fails.
    EXPECT_EQ(doc.StreamSize(u"\\missing", size), -4);
    std::vector<BYTE> data{1, 2, 3};
    EXPECT_EQ(doc.WriteStream(u"\\missing", data), -4);
    EXPECT_EQ(doc.ReadStream(u"\\missing", data), -4);
    EXPECT_TRUE(data.empty());
    EXPECT_NE(doc.FindEntry(u"\\store\\inner"), nullptr);
}

TEST(CompoundDocument, SmallAndBigStreamsAroundTheCutoff)
{
    struct Case {
        size_t size;
        int32_t start;
        int32_t rootStart;
        DWORD rootSize;
        int32_t firstMiniFat;
        std::vector<int32_t> rootChain;
    };
    // Mini sectors are 64 bytes, so 4095 bytes take 64 of them, and the root's mini stream is 4096
    // bytes. That is 8 regular sectors: 2 and 4 to 10. Sector 3 went to the mini FAT first, so the
    // chain skips it. At exactly 4096 bytes the stream takes sectors 2 to 9 itself and the root
    // keeps no mini stream. A 1-byte stream needs one 64-byte mini sector.
    const Case cases[] = {
        {4095, 0, 2, 4096, 3, {2, 4, 5, 6, 7, 8, 9, 10}},
        {4096, 2, -2, 0, -2, {}},
        {1, 0, 2, 64, 3, {2}},
    };
    for (const Case& c : cases) {
        const std::string path = testfiles::OutPath("cutoff-" + std::to_string(c.size) + ".cfb");
        const std::vector<BYTE> data = Pattern(c.size, static_cast<unsigned>(c.size));
        {
            CompoundDocument doc;
            ASSERT_TRUE(doc.CreateA(path.c_str()));
            ASSERT_EQ(doc.CreateStream("Workbook"), 1);
            ASSERT_EQ(doc.WriteStreamA("Workbook", data, data.size()), 1);
            const DirectoryEntry* root = doc.Entry(0);
            const DirectoryEntry* wb = doc.Entry(1);
            EXPECT_EQ(wb->start, c.start) << c.size;
            EXPECT_EQ(wb->size, c.size);
            EXPECT_EQ(root->start, c.rootStart) << c.size;
            EXPECT_EQ(root->size, c.rootSize) << c.size;
            EXPECT_EQ(doc.Header().firstMiniFatSector, c.firstMiniFat) << c.size;
            EXPECT_EQ(ChainOf(doc, root->start), c.rootChain) << c.size;
            if (c.size >= 4096) {
                EXPECT_EQ(ChainOf(doc, wb->start), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
            }
        }
        CompoundDocument back;
        // A fresh document on the saved path checks what reached the file, not what the writer
        // holds in memory.
        ASSERT_TRUE(back.OpenA(path.c_str(), BlockFile::kRead));
        std::vector<BYTE> read;
        ASSERT_EQ(back.ReadStreamA("Workbook", read), 1);
        EXPECT_EQ(read, data) << c.size;
    }
}

TEST(CompoundDocument, StreamsThatChangeSizeKeepTablesConsistent)
{
    const std::string path = testfiles::OutPath("resize.cfb");
    CompoundDocument doc;
    ASSERT_TRUE(doc.CreateA(path.c_str()));
    ASSERT_EQ(doc.CreateStream("s"), 1);
    ASSERT_EQ(doc.CreateStream("t"), 1);
    // The sizes move the streams across the 4096-byte cutoff in both directions, down to 0 and up
    // to 70000. Each rewrite must release or move the old sectors.
    const std::vector<size_t> sizes{10000, 100, 5000, 3000, 0, 70000, 64};
    for (size_t size : sizes) {
        const std::vector<BYTE> s = Pattern(size, 1);
        const std::vector<BYTE> t = Pattern(size / 2 + 1, 2);
        ASSERT_EQ(doc.WriteStream(u"s", s), 1);
        ASSERT_EQ(doc.WriteStream(u"t", t), 1);
        // This reader opens the file while `doc` is still open, so each pair of `WriteStream`
        // calls must leave the file readable at that point.
        CompoundDocument back;
        ASSERT_TRUE(back.OpenA(path.c_str(), BlockFile::kRead));
        std::vector<BYTE> read;
        ASSERT_EQ(back.ReadStream(u"s", read), 1);
        EXPECT_EQ(read, s) << size;
        ASSERT_EQ(back.ReadStream(u"t", read), 1);
        EXPECT_EQ(read, t) << size;
    }
}

TEST(CompoundDocument, SecondFatSectorAfter126DataSectors)
{
    const std::string path = testfiles::OutPath("second-fat.cfb");
    // Sector 0 is the FAT and sector 1 the directory, so the first FAT's 128 entries cover 126
    // data sectors (2 to 127). A 127th sector forces a second FAT sector, which is placed at 128.
    const std::vector<BYTE> data = Pattern(127 * 512, 7);
    CompoundDocument doc;
    ASSERT_TRUE(doc.CreateA(path.c_str()));
    ASSERT_EQ(doc.CreateStream("Workbook"), 1);
    ASSERT_EQ(doc.WriteStreamA("Workbook", data, data.size()), 1);
    EXPECT_EQ(doc.Header().fatSectors, 2u);
    EXPECT_EQ(doc.Header().difat[1], 128);
    EXPECT_EQ(doc.Fat()[128], -3);
    const std::vector<int32_t> chain = ChainOf(doc, doc.Entry(1)->start);
    ASSERT_EQ(chain.size(), 127u);
    // The chain runs through sector 127, skips the FAT sector at 128 and continues at 129.
    EXPECT_EQ(chain[125], 127);
    EXPECT_EQ(chain[126], 129);
}

TEST(CompoundDocument, FilesBeyondSevenMegabytesUseDifatSectors)
{
    // 110 FAT sectors cover more than the header's 109 slots hold.
    const std::string path = testfiles::OutPath("difat.cfb");
    // 110 × 127 sectors of 512 bytes is about 7.1 MB.
    const std::vector<BYTE> data = Pattern(110 * 127 * 512, 3);
    {
        CompoundDocument doc;
        ASSERT_TRUE(doc.CreateA(path.c_str()));
        ASSERT_EQ(doc.CreateStream("Workbook"), 1);
        ASSERT_EQ(doc.WriteStreamA("Workbook", data, data.size()), 1);
        EXPECT_GT(doc.Header().fatSectors, 109u);
        EXPECT_EQ(doc.Header().difatSectors, 1u);
        EXPECT_GE(doc.Header().firstDifatSector, 0);
        // The sector holding the extra FAT locations is marked -4 in the FAT, as a second FAT
        // sector is marked -3.
        EXPECT_EQ(doc.Fat()[static_cast<size_t>(doc.Header().firstDifatSector)], -4);
    }
    CompoundDocument back;
    ASSERT_TRUE(back.OpenA(path.c_str(), BlockFile::kRead));
    std::vector<BYTE> read;
    ASSERT_EQ(back.ReadStreamA("Workbook", read), 1);
    EXPECT_TRUE(read == data);
}

TEST(CompoundDocument, DamagedFilesFailCleanly)
{
    const std::string good = testfiles::OutPath("good.cfb");
    const std::vector<BYTE> data = Pattern(9000, 5);
    {
        CompoundDocument doc;
        ASSERT_TRUE(doc.CreateA(good.c_str()));
        ASSERT_EQ(doc.CreateStream("Workbook"), 1);
        ASSERT_EQ(doc.WriteStreamA("Workbook", data, data.size()), 1);
    }
    const std::vector<BYTE> original = testfiles::ReadFile(good);
    struct Case {
        const char* what;
        size_t offset;
        DWORD value;
        bool opens;
    };
    // The 9000-byte stream occupies regular sectors from 2 onward. 512 + 4 × 3 is the FAT entry of
    // sector 3; pointing it at 2 makes the chain 2 → 3 → 2. Offsets from 1024 + 128 fall in the
    // second directory entry, the Workbook stream: its size at +120 and its left sibling at +68,
    // which is set to its own slot 1.
    const Case cases[] = {
        {"bad signature", 0, 0, false},
        {"sector size 2^31", 30, 31, false},
        {"FAT count beyond the file", 44, 5000, false},
        {"FAT sector outside the file", 76, 90000, false},
        {"directory chain outside the table", 48, 70000, true},
        {"stream chain loops", 512 + 4 * 3, 2, true},
        {"stream chain leaves the table", 512 + 4 * 4, 0x7FFFFFF0, true},
        {"stream size beyond its chain", 1024 + 128 + 120, 0x7FFFFFFF, true},
        {"root child out of range", 1024 + 76, 1000, true},
        {"sibling points to itself", 1024 + 128 + 68, 1, true},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = original;
        // The value is written little-endian over the four bytes at `offset` of a fresh copy, so
        // each case starts from the undamaged file.
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + static_cast<size_t>(i)] = static_cast<BYTE>(c.value >> (8 * i));
        const std::string path = testfiles::OutPath("damaged.cfb");
        testfiles::WriteFile(path, bytes);
        CompoundDocument doc;
        const bool opened = doc.OpenA(path.c_str(), BlockFile::kRead);
        if (!opened)
            continue;  // refusing a damaged file is always allowed
        std::vector<BYTE> read;
        const int result = doc.ReadStreamA("Workbook", read);
        // An opened damaged file must still give a result: 1 for success, or -4 or -7, with
        // nothing left in `read` on failure.
        EXPECT_TRUE(result == 1 || result == -4 || result == -7) << c.what;
        if (result != 1) {
            EXPECT_TRUE(read.empty()) << c.what;
        }
    }
    CompoundDocument doc;
    // A path that does not exist and a zero-byte file are both refused at open.
    EXPECT_FALSE(doc.OpenA(testfiles::OutPath("does-not-exist.cfb").c_str(), BlockFile::kRead));
    testfiles::WriteFile(testfiles::OutPath("empty-file.cfb"), {});
    EXPECT_FALSE(doc.OpenA(testfiles::OutPath("empty-file.cfb").c_str(), BlockFile::kRead));
}

TEST(CompoundDocument, BlockFileMovesBlocks)
{
    const std::string path = testfiles::OutPath("blocks.bin");
    BlockFile file;
    ASSERT_TRUE(file.Create(codepage::ToUtf16(path)));
    auto block = [](BYTE value) { return std::vector<BYTE>(512, value); };
    for (BYTE b : {BYTE{'A'}, BYTE{'B'}, BYTE{'C'}})
        ASSERT_TRUE(file.WriteBlock(b - 'A', block(b).data()));
    ASSERT_TRUE(file.InsertBlock(1, block('X').data()));
    ASSERT_TRUE(file.SwapBlocks(2, 3));
    ASSERT_TRUE(file.MoveBlock(0, 3));
    EXPECT_EQ(file.GetBlockCount(), 4u);
    file.Close();
    std::string order;
    const std::vector<BYTE> bytes = testfiles::ReadFile(path);
    // Four 512-byte blocks, one byte in each checked at its start.
    ASSERT_EQ(bytes.size(), 2048u);
    for (size_t i = 0; i < 4; ++i)
        order.push_back(static_cast<char>(bytes[i * 512]));
    EXPECT_EQ(order, "XCBA");  // A X B C, then A X C B, then A moved to the end
}
