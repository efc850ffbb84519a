// Work shared among threads: every piece is done exactly once whatever the number of pieces and
// threads asked for, and the call returns only when all of them are done.
#include "platform/base/ShareOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

TEST(ShareOut, EveryPieceIsDoneOnceBeforeTheCallReturns)
{
    struct Case {
        std::size_t count;
        unsigned threads;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{5, 0}, Case{5, 1}, Case{3, 8}, Case{1000, 4}}) {
        SCOPED_TRACE(testing::Message() << c.count << " pieces, " << c.threads << " threads");
        const auto done = std::make_unique<std::atomic<int>[]>(c.count + 1);
        std::mutex lock;
        std::set<std::thread::id> workers;
        ShareOut(c.count, c.threads, [&](std::size_t piece) {
            done[piece]++;
            std::lock_guard<std::mutex> guard(lock);
            workers.insert(std::this_thread::get_id());
        });
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(done[i].load(), 1) << "piece " << i;
        EXPECT_LE(workers.size(), std::max<std::size_t>(c.threads, 1));
    }
}
