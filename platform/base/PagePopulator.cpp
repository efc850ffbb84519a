#include "platform/base/PagePopulator.h"

#include "platform/base/AlignedMapping.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace {

constexpr std::size_t kPageBytes = 4096;
// Populating pays off from a few huge pages on; the threads share the pieces between them.
constexpr std::size_t kPopulateFrom = 4 * kHugePageBytes;
constexpr unsigned kMostPopulatingThreads = 3;

unsigned HelperThreads()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(kMostPopulatingThreads, cores > 1 ? cores - 1 : 1u);
}

} // namespace

PagePopulator& PagePopulator::operator=(PagePopulator&& other) noexcept
{
    if (this != &other) {
        Stop();
        m_work = std::move(other.m_work);
        m_threads = std::move(other.m_threads);
    }
    return *this;
}

void PagePopulator::Start(const Ranges& ranges)
{
    std::size_t total = 0;
    for (const auto& [start, length] : ranges)
        total += length;
    if (kAddressSanitized || total < kPopulateFrom || !m_threads.empty())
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
    auto work = std::make_shared<Work>();
    for (const auto& [where, piece] : ordered)
        work->pieces.push_back(piece);
    m_work = work;
    for (unsigned i = 0; i < HelperThreads(); ++i) {
        try {
            m_threads.emplace_back([work] {
                for (std::size_t piece = work->next++; piece < work->pieces.size() && !work->stop;
                     piece = work->next++) {
                    if (!PopulatePages(work->pieces[piece].first, work->pieces[piece].second))
                        return;  // the system cannot: the pages come on first use
                }
            });
        } catch (const std::system_error&) {
            break;  // no thread to spare: the pages come on first use
        }
    }
}

void PagePopulator::Stop()
{
    if (m_work)
        m_work->stop = true;
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_work.reset();
}
