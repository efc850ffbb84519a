// The layout's table from node addresses to entries, against the standard library's map.
#include "mapview/PointerIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Random sets, replacements and erasures over addresses that lie close together (as nodes do)
// and so share runs of slots: every key is found with its number, and none that was erased.
TEST(PointerIndex, AgreesWithAMapThroughSetsAndErasures)
{
    std::vector<char> arena(4096 * 16);
    std::unordered_map<const void*, size_t> expected;
    PointerIndex index;
    std::mt19937 random(7);
    for (int step = 0; step < 60000; ++step) {
        const void* key = &arena[(random() % 4096) * 16];
        switch (random() % 3) {
        case 0:
        case 1:
            index.Set(key, static_cast<size_t>(step));
            expected[key] = static_cast<size_t>(step);
            break;
        default:
            EXPECT_EQ(index.Erase(key), expected.erase(key) == 1);
            break;
        }
        if (step % 997 == 0) {
            ASSERT_EQ(index.size(), expected.size());
            for (size_t at = 0; at < 4096; ++at) {
                const void* probe = &arena[at * 16];
                const size_t* found = index.Find(probe);
                const auto want = expected.find(probe);
                ASSERT_EQ(found != nullptr, want != expected.end()) << at;
                if (found) {
                    EXPECT_EQ(*found, want->second);
                }
            }
        }
    }
    index.Clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.Contains(&arena[0]));
}

TEST(PointerIndex, NullIsNoKeyAndReserveKeepsEntries)
{
    PointerIndex index;
    index.Set(nullptr, 3);
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.Find(nullptr), nullptr);
    EXPECT_FALSE(index.Erase(nullptr));
    int a = 0, b = 0;
    index.Set(&a, 1);
    index.Set(&b, 2);
    index.Reserve(100000);
    ASSERT_NE(index.Find(&a), nullptr);
    EXPECT_EQ(*index.Find(&a), 1u);
    EXPECT_EQ(*index.Find(&b), 2u);
}

} // namespace
