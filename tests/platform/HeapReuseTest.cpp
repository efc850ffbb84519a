// Large blocks freed and taken again come back without fresh pages from the system, the way a
// big map's saves take blocks of the same sizes one save after another. Under the address
// sanitizer its own allocator serves the blocks and the test does not apply.
#include "platform/base/AlignedMapping.h"
#include "platform/base/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct FreeBlock {
    void operator()(char* block) const { std::free(block); }
};
using Block = std::unique_ptr<char, FreeBlock>;

// One save's worth of blocks: a record of `large` bytes and the page cache's small pages
// beside it, each written whole, as the store writes them; the faults it took.
long TakeAndFill(std::size_t large, std::size_t pages)
{
    const long before = MinorFaults();
    Block record(static_cast<char*>(std::malloc(large)));
    std::vector<Block> cache;
    for (std::size_t i = 0; i < pages; ++i)
        cache.emplace_back(static_cast<char*>(std::malloc(4096 + 256)));
    if (!record)
        return -1;
    std::memset(record.get(), 'x', large);
    for (const Block& page : cache) {
        if (!page)
            return -1;
        std::memset(page.get(), 'y', 4096 + 256);
    }
    return MinorFaults() - before;
}

} // namespace

TEST(HeapReuse, BlocksOfASecondRoundComeWithoutFreshPages)
{
    if (kAddressSanitized)
        GTEST_SKIP() << "the sanitizer's allocator serves the blocks";
    HeapReuse::KeepFreedBlocks();
    struct Round {
        std::size_t large;
        std::size_t pages;
    };
    // A record alone, below the heap's limit, and one with as many cache pages beside it as a
    // 100,000-node map's row takes (whose freeing together used to give the top back).
    for (const Round round : {Round{20u << 20, 0}, Round{24u << 20, 5500}}) {
        const long first = TakeAndFill(round.large, round.pages);
        ASSERT_GE(first, 0);
        const long second = TakeAndFill(round.large, round.pages);
        ASSERT_GE(second, 0);
        const long pagesTaken = static_cast<long>((round.large + round.pages * 4352) / 4096);
        EXPECT_LT(second, pagesTaken / 20) << round.large << " bytes and " << round.pages << " pages";
    }
}

namespace {

// Of the pages wholly inside [start, start + bytes), how many the process holds in memory.
size_t PagesHeld(const char* start, size_t bytes)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
    if (end <= first)
        return 0;
    std::vector<unsigned char> held((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, held.data()) != 0)
        return 0;
    size_t count = 0;
    for (const unsigned char flags : held)
        count += flags & 1;
    return count;
}

} // namespace

// A thread that took large blocks, wrote them, freed them and ended leaves their pages held by
// its heap, which the program's own heap trim does not reach; giving back the freed blocks gives
// those pages back too. Afterwards freed blocks are kept for reuse again, as before.
TEST(HeapReuse, FreedBlocksOfAnEndedThreadAreGivenBackAndReuseGoesOn)
{
    if (kAddressSanitized)
        GTEST_SKIP() << "the sanitizer's allocator serves the blocks";
    HeapReuse::KeepFreedBlocks();
    constexpr size_t kBlocks = 24;
    constexpr size_t kBlock = 1u << 20;
    std::vector<char*> taken;
    std::thread([&] {
        for (size_t i = 0; i < kBlocks; ++i) {
            char* block = static_cast<char*>(std::malloc(kBlock));
            if (!block)
                break;
            std::memset(block, 'z', kBlock);
            taken.push_back(block);
        }
        for (char* block : taken)
            std::free(block);
    }).join();
    ASSERT_EQ(taken.size(), kBlocks);
    const auto heldOfAll = [&] {
        size_t held = 0;
        for (const char* block : taken)
            held += PagesHeld(block, kBlock);
        return held;
    };
    const size_t pages = kBlocks * kBlock / static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Without this the test shows nothing: the ended thread's heap still holds the pages.
    ASSERT_GT(heldOfAll(), pages / 2) << "the freed blocks went back at once";

    HeapReuse::GiveBackFreedBlocks();
    EXPECT_LT(heldOfAll(), pages / 10) << "of " << pages << " pages";

    // A save's blocks, as in the test above, twice.
    constexpr size_t kRecord = 24u << 20;
    constexpr size_t kCachePages = 5500;
    const long first = TakeAndFill(kRecord, kCachePages);
    const long second = TakeAndFill(kRecord, kCachePages);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_LT(second, static_cast<long>((kRecord + kCachePages * 4352) / 4096 / 20))
        << "freed blocks are given back at once now";
}
