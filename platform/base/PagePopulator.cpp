#include "platform/base/PagePopulator.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/ShareOut.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr std::size_t kPageBytes = 4096;
// Populating pays off from a few huge pages on; the helpers share the pieces between them.
constexpr std::size_t kPopulateFrom = 4 * kHugePageBytes;
constexpr unsigned kMostHelpers = 3;

} // namespace

struct PagePopulator::Job {
    std::vector<std::pair<char*, std::size_t>> pieces;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    // Pieces being taken now (under the helpers' lock).
    int busy = 0;

    bool Done() const { return stop || next >= pieces.size(); }
};

namespace {

// The helpers and the jobs they serve, in turn a piece each, so that jobs started together
// advance together.
class Helpers {
public:
    static Helpers& Get()
    {
        // Never destroyed: the helpers wait for work until the process ends.
        static Helpers* helpers = new Helpers();
        return *helpers;
    }

    void Add(const std::shared_ptr<PagePopulator::Job>& job)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            StartHelpers();
            if (m_started == 0)
                return;  // no thread to spare: the pages come on first use
            m_jobs.push_back(job);
        }
        m_work.notify_all();
    }

    void Stop(PagePopulator::Job& job)
    {
        job.stop = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [&] { return job.busy == 0; });
    }

private:
    Helpers() = default;

    void StartHelpers() { m_started = StartHelperThreads(m_started, kMostHelpers, [this] { Serve(); }); }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            std::erase_if(m_jobs, [](const auto& job) { return job->Done(); });
            if (m_jobs.empty()) {
                m_work.wait(lock);
                continue;
            }
            // The next job in turn gives its next piece.
            const std::shared_ptr<PagePopulator::Job> job = m_jobs[m_turn++ % m_jobs.size()];
            const std::size_t piece = job->next++;
            if (piece >= job->pieces.size())
                continue;
            ++job->busy;
            lock.unlock();
            const bool taken = PopulatePages(job->pieces[piece].first, job->pieces[piece].second);
            lock.lock();
            if (!taken)
                job->stop = true;  // the system cannot: the pages come on first use
            if (--job->busy == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<PagePopulator::Job>> m_jobs;
    std::size_t m_turn = 0;
    unsigned m_started = 0;
};

} // namespace

PagePopulator& PagePopulator::operator=(PagePopulator&& other) noexcept
{
    if (this != &other) {
        Stop();
        m_job = std::move(other.m_job);
    }
    return *this;
}

void PagePopulator::Start(const Ranges& ranges)
{
    std::size_t total = 0;
    for (const auto& [start, length] : ranges)
        total += length;
    if (kAddressSanitized || total < kPopulateFrom || (m_job && !m_job->Done()))
        return;
    // The ranges fill side by side, each at the pace of its length: their pieces are taken in the
    // order of how far into its range each one lies.
    std::vector<std::pair<double, std::pair<char*, std::size_t>>> ordered;
    for (const auto& [start, length] : ranges) {
        // The system takes whole pages: a range starts on the page it begins in.
        const auto from = reinterpret_cast<std::uintptr_t>(start) & ~static_cast<std::uintptr_t>(kPageBytes - 1);
        const std::size_t bytes = reinterpret_cast<std::uintptr_t>(start) + length - from;
        for (std::size_t at = 0; at < bytes; at += kHugePageBytes)
            ordered.push_back({static_cast<double>(at) / static_cast<double>(bytes),
                               {reinterpret_cast<char*>(from + at), std::min(kHugePageBytes, bytes - at)}});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Stop();
    m_job = std::make_shared<Job>();
    for (const auto& [where, piece] : ordered)
        m_job->pieces.push_back(piece);
    Helpers::Get().Add(m_job);
}

void PagePopulator::Stop()
{
    if (m_job)
        Helpers::Get().Stop(*m_job);
    m_job.reset();
}
