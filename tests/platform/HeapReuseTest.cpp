// Large blocks freed and taken again come back without fresh pages from the system, the way a
// big map's saves take blocks of the same sizes one save after another. Under the address
// sanitizer its own allocator serves the blocks and the test does not apply.
#include "platform/base/AlignedMapping.h"
#include "platform/base/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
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
