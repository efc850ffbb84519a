#include "store/SqliteHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr int kMb = 1024 * 1024;

// Writes the first byte of every 97 and the last byte of a block of `bytes`.
void Fill(void* block, int bytes, unsigned char seed)
{
    auto* at = static_cast<unsigned char*>(block);
    for (int i = 0; i < bytes; i += 97) at[i] = static_cast<unsigned char>(seed + i);
    if (bytes > 0) at[bytes - 1] = static_cast<unsigned char>(seed + bytes - 1);
}

// Whether the bytes Fill wrote into the first `bytes` of a block are there; `filled` is the
// length it was filled to, whose last byte counts when it lies within `bytes`.
bool Holds(const void* block, int bytes, unsigned char seed, int filled)
{
    const auto* at = static_cast<const unsigned char*>(block);
    for (int i = 0; i < bytes; i += 97)
        if (at[i] != static_cast<unsigned char>(seed + i)) return false;
    return filled > bytes || filled == 0 || at[filled - 1] == static_cast<unsigned char>(seed + filled - 1);
}

// The process's resident memory.
size_t ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The resident bytes of the pages from `at` for `bytes` that lie outside the block at `other` of
// `otherBytes`: what of a stretch of memory is still held apart from a block that may have been
// mapped over part of it. Unmapped pages count nothing.
size_t ResidentBytesOutside(const void* at, size_t bytes, const void* other, size_t otherBytes)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(at);
    const auto otherBegin = reinterpret_cast<uintptr_t>(other);
    size_t resident = 0;
    for (uintptr_t p = begin; p < begin + bytes; p += page) {
        if (p >= otherBegin && p < otherBegin + otherBytes) continue;
        unsigned char in = 0;
        if (mincore(reinterpret_cast<void*>(p), page, &in) == 0 && (in & 1)) resident += page;
    }
    return resident;
}

} // namespace

// Blocks of the C heap, of the pools (at their edges too) and mapped ones hold what is written
// into them, and keep it when they grow or shrink into a block of another kind.
TEST(SqliteHeap, BlocksOfEverySizeKeepWhatTheyHoldWhenTheyGrowOrShrink)
{
    const int sizes[] = {1,
                         100,
                         SqliteHeap::kLeastPooled - 1,
                         SqliteHeap::kLeastPooled,
                         1300,
                         SqliteHeap::kMostPooled,
                         SqliteHeap::kMostPooled + 1,
                         100000,
                         SqliteHeap::kLeastMappedBlock - 1,
                         SqliteHeap::kLeastMappedBlock,
                         20 * kMb + 5};
    for (const int from : sizes) {
        for (const int to : sizes) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            void* block = SqliteHeap::Allocate(from);
            ASSERT_NE(block, nullptr);
            EXPECT_GE(SqliteHeap::SizeOf(block), from);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
            Fill(block, from, 11);
            void* moved = SqliteHeap::Reallocate(block, to);
            ASSERT_NE(moved, nullptr);
            EXPECT_GE(SqliteHeap::SizeOf(moved), to);
            EXPECT_TRUE(Holds(moved, std::min(from, to), 11, from));
            Fill(moved, to, 29);
            EXPECT_TRUE(Holds(moved, to, 29, to));
            SqliteHeap::Free(moved);
        }
    }
    SqliteHeap::Free(nullptr);
    EXPECT_EQ(SqliteHeap::Allocate(0), nullptr);
}

// The memory of freed pooled and large blocks is kept: the next blocks of those sizes take it
// instead of fresh memory, until it is given back.
TEST(SqliteHeap, FreedMemoryIsKeptForTheNextBlocksUntilItIsGivenBack)
{
    SqliteHeap::GiveBackKept();
    // A save's page cache of a few thousand pages (in a pool's size the store's own blocks seldom
    // take, so that their chunks are this test's alone) and its record.
    constexpr int kPage = 3900;
    constexpr int kPages = 5000;
    constexpr int kRecord = 30 * kMb;
    const auto takePages = [&] {
        std::vector<void*> pages;
        for (int i = 0; i < kPages; ++i) {
            pages.push_back(SqliteHeap::Allocate(kPage));
            Fill(pages.back(), kPage, static_cast<unsigned char>(i));
        }
        return pages;
    };
    const auto freePages = [&](std::vector<void*>& pages) {
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_TRUE(Holds(pages[i], kPage, static_cast<unsigned char>(i), kPage)) << "page " << i;
            SqliteHeap::Free(pages[i]);
        }
        pages.clear();
    };
    std::vector<void*> pages = takePages();
    void* record = SqliteHeap::Allocate(kRecord);
    Fill(record, kRecord, 3);
    EXPECT_TRUE(Holds(record, kRecord, 3, kRecord));
    freePages(pages);
    SqliteHeap::Free(record);

    // Taken again: the freed memory serves, and none is fresh.
    size_t before = ResidentBytes();
    pages = takePages();
    EXPECT_EQ(SqliteHeap::Allocate(kRecord), record) << "the record's memory was not taken again";
    Fill(record, kRecord, 5);
    EXPECT_LT(ResidentBytes() - std::min(ResidentBytes(), before), size_t{4 * kMb}) << "the blocks took fresh memory";
    freePages(pages);
    SqliteHeap::Free(record);
    before = ResidentBytes();
    SqliteHeap::GiveBackKept();
    EXPECT_GE(before - std::min(before, ResidentBytes()), size_t{kPages} * kPage * 3 / 4 + kRecord)
        << "the memory stayed";
}

// The parts of a save that follow one another share their memory: a page cache that grows after
// the record was freed takes its chunks out of the record's memory, and the next record takes
// the memory of those chunks once they are free again, none of it fresh, whatever order the
// blocks were freed in.
TEST(SqliteHeap, PoolsAndLargeBlocksFreedOneAfterAnotherShareTheirMemory)
{
    SqliteHeap::GiveBackKept();
    constexpr int kPage = 3900;
    constexpr int kPages = 5000;
    constexpr int kRecord = 30 * kMb;
    void* record = SqliteHeap::Allocate(kRecord);
    ASSERT_NE(record, nullptr);
    Fill(record, kRecord, 7);
    SqliteHeap::Free(record);

    const size_t before = ResidentBytes();
    std::vector<void*> pages;
    for (int i = 0; i < kPages; ++i) {
        pages.push_back(SqliteHeap::Allocate(kPage));
        ASSERT_NE(pages.back(), nullptr);
        Fill(pages.back(), kPage, static_cast<unsigned char>(i));
    }
    EXPECT_LT(ResidentBytes() - std::min(ResidentBytes(), before), size_t{4 * kMb}) << "the pages took fresh memory";
    // Freed every other one first, then the rest: their chunks come free in no order.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass; i < kPages; i += 2) {
            EXPECT_TRUE(Holds(pages[i], kPage, static_cast<unsigned char>(i), kPage)) << "page " << i;
            SqliteHeap::Free(pages[i]);
        }
    }
    void* again = SqliteHeap::Allocate(kRecord);
    ASSERT_NE(again, nullptr);
    Fill(again, kRecord, 9);
    EXPECT_TRUE(Holds(again, kRecord, 9, kRecord));
    EXPECT_LT(ResidentBytes() - std::min(ResidentBytes(), before), size_t{4 * kMb}) << "the record took fresh memory";
    SqliteHeap::Free(again);
    SqliteHeap::GiveBackKept();
}

// A large block that the kept memory cannot hold in one stretch (a pool's chunk taken out of the
// middle of it and still in use) comes instead of the kept memory, not beside it: the memory
// held stays about the same.
TEST(SqliteHeap, ALargeBlockThatNoKeptStretchHoldsTakesThePlaceOfTheKeptMemory)
{
    SqliteHeap::GiveBackKept();
    constexpr int kPage = 3900;
    constexpr int kRecord = 30 * kMb;
    void* record = SqliteHeap::Allocate(kRecord);
    ASSERT_NE(record, nullptr);
    Fill(record, kRecord, 7);
    SqliteHeap::Free(record);
    // A page in use out of the record's memory keeps that memory from being one stretch.
    void* page = SqliteHeap::Allocate(kPage);
    ASSERT_NE(page, nullptr);
    Fill(page, kPage, 1);

    // The kept memory is the record's mapping (its block rounded up to whole huge pages, with
    // room for its header) but for the page's chunk; it is measured where it lies (the process's
    // resident memory as a whole moves with its other threads on a busy machine).
    constexpr uintptr_t kHuge = 2 * kMb;
    constexpr size_t kMapping = 32 * kMb;
    const uintptr_t mapping = reinterpret_cast<uintptr_t>(record) & ~(kHuge - 1);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(page) & ~(kHuge - 1), mapping)
        << "the page's chunk did not come out of the kept memory";
    const auto* kept = reinterpret_cast<const void*>(mapping + kHuge);
    const size_t keptBytes = kMapping - kHuge;
    ASSERT_GE(ResidentBytesOutside(kept, keptBytes, nullptr, 0), keptBytes - kMb) << "the record's pages were not kept";
    void* larger = SqliteHeap::Allocate(kRecord);
    ASSERT_NE(larger, nullptr);
    Fill(larger, kRecord, 9);
    EXPECT_TRUE(Holds(larger, kRecord, 9, kRecord));
    const auto* largerMapping = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(larger) & ~(kHuge - 1));
    EXPECT_EQ(ResidentBytesOutside(kept, keptBytes, largerMapping, kMapping), size_t{0})
        << "the kept memory stayed beside it";
    EXPECT_TRUE(Holds(page, kPage, 1, kPage));
    SqliteHeap::Free(larger);
    SqliteHeap::Free(page);
    SqliteHeap::GiveBackKept();
}

// Given back but for its first pages, the kept memory stays in place for the next large block:
// the pages past those go back to the system at once, pool blocks asked for meanwhile (the store's
// everyday pages) take none of it, and the block taken out of it afterwards finds the kept pages
// as they were (not fresh ones) and takes fresh memory only for the rest.
TEST(SqliteHeap, MemoryGivenBackButForItsFirstPagesServesTheNextLargeBlockWithThem)
{
    SqliteHeap::GiveBackKept();
    constexpr int kRecord = 40 * kMb;
    constexpr int kKept = 16 * kMb;
    void* record = SqliteHeap::Allocate(kRecord);
    ASSERT_NE(record, nullptr);
    Fill(record, kRecord, 7);
    SqliteHeap::Free(record);

    size_t before = ResidentBytes();
    SqliteHeap::GiveBackKept(kKept);
    const size_t gone = before - std::min(before, ResidentBytes());
    EXPECT_GE(gone, size_t{kRecord - kKept - 2 * kMb}) << "the later pages stayed";
    EXPECT_LE(gone, size_t{kRecord - kKept + 2 * kMb}) << "the first pages went too";

    void* page = SqliteHeap::Allocate(3900);
    ASSERT_NE(page, nullptr);
    Fill(page, 3900, 1);
    before = ResidentBytes();
    void* again = SqliteHeap::Allocate(kRecord);
    ASSERT_EQ(again, record) << "the kept memory was not taken again";
    EXPECT_TRUE(Holds(again, kKept - 2 * kMb, 7, kRecord)) << "the kept pages were not the ones written";
    Fill(again, kRecord, 9);
    EXPECT_TRUE(Holds(again, kRecord, 9, kRecord));
    const size_t fresh = ResidentBytes() - std::min(ResidentBytes(), before);
    EXPECT_LE(fresh, size_t{kRecord - kKept + 4 * kMb}) << "the block took fresh memory in place of the kept pages";
    SqliteHeap::Free(again);
    EXPECT_TRUE(Holds(page, 3900, 1, 3900));
    SqliteHeap::Free(page);

    before = ResidentBytes();
    SqliteHeap::GiveBackKept();
    EXPECT_GE(before - std::min(before, ResidentBytes()), size_t{kRecord - 4 * kMb}) << "the memory stayed";
}
