// The node pool: objects laid in shared chunks keep their bytes apart, and chunks go back once
// every object in them is freed, whichever thread frees them and whether or not the thread that
// allocated them has ended.
#include "platform/base/NodePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Block {
    unsigned char* p;
    std::size_t size;
};

// A pattern of its own for every block, so that an overlap shows as a changed byte.
void Fill(const Block& b, std::size_t n)
{
    for (std::size_t i = 0; i < b.size; ++i)
        b.p[i] = static_cast<unsigned char>(n * 31 + i);
}

bool Holds(const Block& b, std::size_t n)
{
    for (std::size_t i = 0; i < b.size; ++i)
        if (b.p[i] != static_cast<unsigned char>(n * 31 + i))
            return false;
    return true;
}

// Runs `work` on a thread of its own and waits for it; the thread's current chunk is handed
// back when it ends, so that the chunk count afterwards shows only what is still alive.
template <class Work>
void OnThread(Work work)
{
    std::thread thread(work);
    thread.join();
}

} // namespace

TEST(NodePool, MixedSizesAreAlignedAndKeepTheirBytesAcrossChunks)
{
    const std::size_t sizes[] = {1, 7, 8, 9, 24, 56, 96, 104, 250, 1000, 4096};
    OnThread([&] {
        std::vector<Block> blocks;
        // Enough objects to fill several chunks, so that the move to a new chunk is crossed.
        for (std::size_t n = 0; n < 20000; ++n) {
            const std::size_t size = sizes[n % std::size(sizes)];
            Block b{static_cast<unsigned char*>(NodePool::Allocate(size)), size};
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % NodePool::kAlignment, 0u) << size;
            Fill(b, n);
            blocks.push_back(b);
        }
        EXPECT_GT(NodePool::ChunksInUse(), 4u);
        for (std::size_t n = 0; n < blocks.size(); ++n)
            ASSERT_TRUE(Holds(blocks[n], n)) << "block " << n << " of " << blocks[n].size << " bytes was overwritten";
        for (const Block& b : blocks)
            NodePool::Free(b.p, b.size);
    });
}

TEST(NodePool, ChunksGoBackOnceEveryObjectInThemIsFreed)
{
    const std::size_t before = NodePool::ChunksInUse();
    // Each case: how objects are freed relative to the thread that made them.
    enum class Order { kInOrder, kReversed, kHalfFirstThenTheRest, kOnAnotherThreadAfterTheMakerEnded };
    for (Order order : {Order::kInOrder, Order::kReversed, Order::kHalfFirstThenTheRest,
                        Order::kOnAnotherThreadAfterTheMakerEnded}) {
        SCOPED_TRACE(static_cast<int>(order));
        std::vector<Block> blocks;
        OnThread([&] {
            for (std::size_t n = 0; n < 30000; ++n) {
                Block b{static_cast<unsigned char*>(NodePool::Allocate(48 + n % 64)), 48 + n % 64};
                Fill(b, n);
                blocks.push_back(b);
            }
            if (order == Order::kReversed)
                std::reverse(blocks.begin(), blocks.end());
            if (order == Order::kInOrder || order == Order::kReversed) {
                for (const Block& b : blocks)
                    NodePool::Free(b.p, b.size);
                blocks.clear();
            }
            if (order == Order::kHalfFirstThenTheRest) {
                for (std::size_t n = 0; n < blocks.size(); n += 2)
                    NodePool::Free(blocks[n].p, blocks[n].size);
            }
        });
        if (order == Order::kHalfFirstThenTheRest) {
            // The objects still alive kept their bytes while their neighbours went.
            for (std::size_t n = 1; n < blocks.size(); n += 2)
                ASSERT_TRUE(Holds(blocks[n], n));
            EXPECT_GT(NodePool::ChunksInUse(), before);
            for (std::size_t n = 1; n < blocks.size(); n += 2)
                NodePool::Free(blocks[n].p, blocks[n].size);
        }
        if (order == Order::kOnAnotherThreadAfterTheMakerEnded) {
            EXPECT_GT(NodePool::ChunksInUse(), before);
            OnThread([&] {
                for (std::size_t n = 0; n < blocks.size(); ++n) {
                    ASSERT_TRUE(Holds(blocks[n], n));
                    NodePool::Free(blocks[n].p, blocks[n].size);
                }
            });
        }
        EXPECT_EQ(NodePool::ChunksInUse(), before);
    }
}

TEST(NodePool, ThreadsAllocatingAndFreeingAtOnceLoseNothing)
{
    const std::size_t before = NodePool::ChunksInUse();
    // Four threads make objects; each hands its objects to the next one to free, while the
    // next is making its own.
    const int kThreads = 4;
    std::vector<std::vector<Block>> made(kThreads);
    OnThread([&] {
        std::vector<std::thread> makers;
        for (int t = 0; t < kThreads; ++t) {
            makers.emplace_back([&made, t] {
                for (std::size_t n = 0; n < 20000; ++n) {
                    Block b{static_cast<unsigned char*>(NodePool::Allocate(40)), 40};
                    Fill(b, n + static_cast<std::size_t>(t));
                    made[t].push_back(b);
                }
            });
        }
        for (std::thread& m : makers)
            m.join();
        std::vector<std::thread> freers;
        for (int t = 0; t < kThreads; ++t) {
            freers.emplace_back([&made, t, kThreads] {
                const int source = (t + 1) % kThreads;
                // The freeing thread also makes and frees objects of its own meanwhile.
                for (std::size_t n = 0; n < made[source].size(); ++n) {
                    void* own = NodePool::Allocate(24);
                    EXPECT_TRUE(Holds(made[source][n], n + static_cast<std::size_t>(source)));
                    NodePool::Free(made[source][n].p, 40);
                    NodePool::Free(own, 24);
                }
            });
        }
        for (std::thread& f : freers)
            f.join();
    });
    EXPECT_EQ(NodePool::ChunksInUse(), before);
}

namespace {

// A small class hierarchy as the XML tree has it: deleted through the base, sized by the
// derived class.
class PooledBase {
public:
    NODE_POOL_ALLOCATED(PooledBase)
    explicit PooledBase(int v) : value(v) {}
    virtual ~PooledBase() = default;
    int value;
};

class PooledDerived : public PooledBase {
public:
    explicit PooledDerived(int v) : PooledBase(v) { std::memset(more, v & 0xFF, sizeof more); }
    unsigned char more[200];
};

} // namespace

TEST(NodePool, ClassesDeletedThroughTheirBaseGiveBackTheirChunks)
{
    const std::size_t before = NodePool::ChunksInUse();
    OnThread([&] {
        std::vector<std::unique_ptr<PooledBase>> objects;
        for (int n = 0; n < 20000; ++n) {
            if (n % 3 == 0)
                objects.push_back(std::make_unique<PooledDerived>(n));
            else
                objects.push_back(std::make_unique<PooledBase>(n));
        }
        for (int n = 0; n < 20000; ++n) {
            ASSERT_EQ(objects[static_cast<size_t>(n)]->value, n);
            if (n % 3 == 0) {
                ASSERT_EQ(static_cast<PooledDerived&>(*objects[static_cast<size_t>(n)]).more[199], n & 0xFF);
            }
        }
    });
    EXPECT_EQ(NodePool::ChunksInUse(), before);
}
