// Pages read ahead by helper threads: the pages taken are those of the file, made ready by the
// read function, wherever the run starts and ends and however far it jumps; a page outside what
// was read ahead or in a chunk that could not be read is refused, never made up; and once Stop
// returns no helper reads any more, so that the owner may use the file again.
#include "store/PageReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPage = 1024;

// A file of pages whose bytes tell the page and the place in it; the read function "deciphers"
// them (turns every byte over), so a page copied before it was made ready shows.
class PageFile {
public:
    explicit PageFile(int pages) : m_bytes(static_cast<size_t>(pages) * kPage)
    {
        for (size_t i = 0; i < m_bytes.size(); ++i)
            m_bytes[i] = static_cast<unsigned char>((i / kPage) * 7 + i % 251);
    }

    std::int64_t Size() const { return static_cast<std::int64_t>(m_bytes.size()); }

    // The page as the owner expects it once read ahead.
    std::vector<unsigned char> Ready(std::int64_t page) const
    {
        std::vector<unsigned char> out(m_bytes.begin() + page * kPage, m_bytes.begin() + (page + 1) * kPage);
        for (unsigned char& b : out)
            b = static_cast<unsigned char>(~b);
        return out;
    }

    PageReadAhead::ReadPages Reader()
    {
        return [this](unsigned char* bytes, int pages, std::int64_t offset) {
            ++reads;
            if (ownerUsesFile)
                ++readsWhileOwnerUsesFile;
            if (failPage >= 0 && failPage * kPage >= offset && failPage * kPage < offset + std::int64_t{pages} * kPage)
                return false;
            if (offset < 0 || offset + std::int64_t{pages} * kPage > Size())
                return false;
            if (slow)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::memcpy(bytes, m_bytes.data() + offset, static_cast<size_t>(pages) * kPage);
            for (int i = 0; i < pages * kPage; ++i)
                bytes[i] = static_cast<unsigned char>(~bytes[i]);
            return true;
        };
    }

    std::atomic<int> reads{0};
    std::atomic<bool> ownerUsesFile{false};
    std::atomic<int> readsWhileOwnerUsesFile{0};
    std::atomic<std::int64_t> failPage{-1};
    std::atomic<bool> slow{false};

private:
    std::vector<unsigned char> m_bytes;
};

// Takes `page` and checks its bytes.
::testing::AssertionResult Took(PageReadAhead& ahead, const PageFile& file, std::int64_t page)
{
    std::vector<unsigned char> out(kPage, 0);
    if (!ahead.Take(page * kPage, out.data()))
        return ::testing::AssertionFailure() << "page " << page << " refused";
    if (out != file.Ready(page))
        return ::testing::AssertionFailure() << "page " << page << " has other bytes";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PageReadAhead, RunsOfPagesComeWholeToTheirEnd)
{
    // From a page inside the file to its end, and to an end that is not on a page's boundary,
    // whose last part page is never handed out; runs shorter and longer than the pages in flight.
    struct Case {
        int pages;
        std::int64_t first;
        std::int64_t endBytes;
    };
    for (const Case& c : {Case{5000, 3, 5000LL * kPage}, Case{300, 0, 300LL * kPage - 100}, Case{40, 39, 40LL * kPage},
                          Case{2000, 1000, 1500LL * kPage}}) {
        SCOPED_TRACE(c.first);
        PageFile file(c.pages);
        PageReadAhead ahead(kPage, file.Reader());
        ASSERT_TRUE(ahead.Start(c.first * kPage, c.endBytes));
        const std::int64_t last = c.endBytes / kPage;
        for (std::int64_t page = c.first; page < last; ++page)
            ASSERT_TRUE(Took(ahead, file, page));
        std::vector<unsigned char> out(kPage);
        EXPECT_FALSE(ahead.Take(last * kPage, out.data())) << "a page past the end";
        EXPECT_FALSE(ahead.Take((c.first - 1) * kPage, out.data())) << "a page before the start";
        ahead.Stop();
        EXPECT_FALSE(ahead.Active());
    }
}

TEST(PageReadAhead, JumpsForwardInsideWhatIsReadAheadAndRefusesPagesOutsideIt)
{
    PageFile file(20000);
    PageReadAhead ahead(kPage, file.Reader());
    ASSERT_TRUE(ahead.Start(100LL * kPage, file.Size()));
    // A run reads further ahead the longer it goes.
    for (std::int64_t page = 100; page <= 700; ++page)
        ASSERT_TRUE(Took(ahead, file, page));
    ASSERT_TRUE(Took(ahead, file, 1100)) << "a jump over a few chunks";
    ASSERT_TRUE(Took(ahead, file, 1101));
    std::vector<unsigned char> out(kPage, 0);
    EXPECT_FALSE(ahead.Take(650LL * kPage, out.data())) << "a page let go of";
    EXPECT_FALSE(ahead.Take(15000LL * kPage, out.data())) << "a page far ahead";
    EXPECT_EQ(out, std::vector<unsigned char>(kPage, 0)) << "a refused page leaves the buffer alone";
    // Still reading ahead: the pages after the jump keep coming.
    for (std::int64_t page = 1102; page < 3000; ++page)
        ASSERT_TRUE(Took(ahead, file, page));
    // Started again elsewhere, the earlier pages are gone.
    ASSERT_TRUE(ahead.Start(10000LL * kPage, file.Size()));
    EXPECT_FALSE(ahead.Take(3000LL * kPage, out.data()));
    ASSERT_TRUE(Took(ahead, file, 10000));
}

TEST(PageReadAhead, AChunkThatCannotBeReadIsRefused)
{
    PageFile file(3000);
    file.failPage = 1000;
    PageReadAhead ahead(kPage, file.Reader());
    ASSERT_TRUE(ahead.Start(0, file.Size()));
    std::int64_t page = 0;
    while (Took(ahead, file, page))
        ++page;
    // The pages of the failed chunk's start at most are given; the failed page never is.
    EXPECT_LE(page, 1000);
    EXPECT_GT(page, 800);
    std::vector<unsigned char> out(kPage);
    EXPECT_FALSE(ahead.Take(1000LL * kPage, out.data()));
    ahead.Stop();
    // Nothing to read, or too little for a page: nothing is started.
    EXPECT_FALSE(ahead.Start(file.Size(), file.Size()));
    EXPECT_FALSE(ahead.Start(file.Size() - 100, file.Size()));
    EXPECT_FALSE(ahead.Active());
}

TEST(PageReadAhead, NoHelperReadsOnceStopReturns)
{
    // Several objects side by side, as several connections read their stores, each stopping
    // at any point of its run, with helpers slowed down so that reads are under way then.
    constexpr int kOwners = 3;
    std::vector<std::thread> owners;
    std::atomic<int> wrong{0};
    std::atomic<int> late{0};
    for (int o = 0; o < kOwners; ++o) {
        owners.emplace_back([&, o] {
            PageFile file(4000);
            file.slow = o == 0;
            PageReadAhead ahead(kPage, file.Reader());
            for (int round = 0; round < 25; ++round) {
                const std::int64_t first = (round * 131 + o * 17) % 3000;
                if (!ahead.Start(first * kPage, file.Size())) {
                    ++wrong;
                    return;
                }
                const int taken = (round * 37 + o) % 400;
                for (std::int64_t page = first; page < first + taken; ++page) {
                    if (!Took(ahead, file, page))
                        ++wrong;
                }
                ahead.Stop();
                // The owner uses the file now: no helper may read it.
                file.ownerUsesFile = true;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                file.ownerUsesFile = false;
            }
            late += file.readsWhileOwnerUsesFile;
        });
    }
    for (std::thread& t : owners)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(late, 0);
}

TEST(PageReadAhead, ARunGoesOnWhileEveryHelperIsHeldUpElsewhere)
{
    // Two runs whose reads hang until let go keep every helper busy; a third run's pages are
    // read by the thread that asks for them.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    const auto hanging = [&](unsigned char*, int, std::int64_t) {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [&] { return open; });
        return false;
    };
    PageReadAhead first(kPage, hanging);
    PageReadAhead second(kPage, hanging);
    ASSERT_TRUE(first.Start(0, 4000LL * kPage));
    ASSERT_TRUE(second.Start(0, 4000LL * kPage));
    auto run = std::async(std::launch::async, [] {
        PageFile file(2000);
        PageReadAhead ahead(kPage, file.Reader());
        if (!ahead.Start(0, file.Size()))
            return false;
        for (std::int64_t page = 0; page < 2000; ++page) {
            if (!Took(ahead, file, page))
                return false;
        }
        return true;
    });
    const bool finished = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    opened.notify_all();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(run.get());
    first.Stop();
    second.Stop();
}
