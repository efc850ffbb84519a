// Populators started side by side and stopped or let go at any point leave the memory they were
// given as it was and never hang; their pages are in place once a job has run its course. Under
// the address sanitizer the populator does nothing and only the first half holds.
#include "platform/base/AlignedMapping.h"
#include "platform/base/PagePopulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace {

struct Mapping {
    explicit Mapping(std::size_t bytes) : bytes(bytes), data(static_cast<char*>(MapAligned(bytes, kHugePageBytes))) {}
    ~Mapping() { ::munmap(data, bytes); }
    std::size_t bytes;
    char* data;
};

// Whether every page of the mapping is in memory.
bool Resident(const Mapping& m)
{
    std::vector<unsigned char> pages(m.bytes / 4096);
    if (::mincore(m.data, m.bytes, pages.data()) != 0)
        return false;
    for (unsigned char page : pages) {
        if (!(page & 1))
            return false;
    }
    return true;
}

} // namespace

TEST(PagePopulator, JobsSideBySideLeaveTheirMemoryAsItWasAndStopAtAnyPoint)
{
    constexpr std::size_t kBytes = 24u << 20;
    std::vector<std::unique_ptr<Mapping>> maps;
    for (int i = 0; i < 4; ++i) {
        maps.push_back(std::make_unique<Mapping>(kBytes));
        ASSERT_NE(maps.back()->data, nullptr);
        // Some pages written before, at a range's start, middle and end.
        for (std::size_t at : {std::size_t{0}, kBytes / 2 + 123, kBytes - 1})
            maps.back()->data[at] = static_cast<char>('a' + i);
    }
    for (int round = 0; round < 20; ++round) {
        std::vector<PagePopulator> populators(4);
        for (int i = 0; i < 4; ++i) {
            // Ranges that start inside a page, one of two ranges.
            Mapping& m = *maps[static_cast<std::size_t>(i)];
            populators[static_cast<std::size_t>(i)].Start({{m.data + 100, kBytes / 2 - 100}, {m.data + kBytes / 2, kBytes / 2}});
        }
        if (round % 2)
            populators[static_cast<std::size_t>(round % 4)].Stop();
        if (round % 3 == 0)
            std::this_thread::yield();
        // The rest are let go with the vector, whatever they have done.
    }
    for (int i = 0; i < 4; ++i) {
        const char* data = maps[static_cast<std::size_t>(i)]->data;
        EXPECT_EQ(data[0], 'a' + i);
        EXPECT_EQ(data[kBytes / 2 + 123], 'a' + i);
        EXPECT_EQ(data[kBytes - 1], 'a' + i);
        EXPECT_EQ(data[1], 0);
        EXPECT_EQ(data[kBytes - 2], 0);
    }
    if (kAddressSanitized)
        return;
    // A job that runs its course takes every page, however many other jobs share the helpers.
    Mapping fresh(kBytes);
    {
        PagePopulator populator;
        populator.Start({{fresh.data, kBytes}});
        PagePopulator other;
        other.Start({{maps[0]->data, kBytes}});
        // Waits for the helpers as long as they take (a test's timeout ends a hang).
        while (!Resident(fresh))
            std::this_thread::yield();
    }
    EXPECT_EQ(std::memcmp(fresh.data, std::vector<char>(kBytes).data(), kBytes), 0);
}
