#include "mapdoc/HugePageBlock.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/ShareOut.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr std::size_t kPageBytes = 4096;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

} // namespace

HugePageBlock::HugePageBlock(std::size_t bytes)
{
    if (bytes == 0)
        return;
    if (kAddressSanitized) {
        m_data = static_cast<char*>(::operator new(bytes));
        std::memset(m_data, 0, bytes);
        m_size = bytes;
        return;
    }
    const bool huge = bytes >= kHugePageBytes;
    const std::size_t size = RoundUp(bytes, huge ? kHugePageBytes : kPageBytes);
    void* block = huge ? MapAligned(size, kHugePageBytes, PageAdvice::HugePages) : MapAligned(size, kPageBytes);
    if (!block)
        throw std::bad_alloc();
    m_data = static_cast<char*>(block);
    m_size = size;
}

HugePageBlock::~HugePageBlock()
{
    StopPopulating();
    if (!m_data)
        return;
    if (kAddressSanitized)
        ::operator delete(m_data);
    else
        ::munmap(m_data, m_size);
}

HugePageBlock::HugePageBlock(HugePageBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_populating(std::move(other.m_populating)), m_threads(std::move(other.m_threads))
{
}

HugePageBlock& HugePageBlock::operator=(HugePageBlock&& other) noexcept
{
    if (this != &other) {
        HugePageBlock old(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_populating = std::move(other.m_populating);
        m_threads = std::move(other.m_threads);
    }
    return *this;
}

// Populating pays off from a few huge pages on; the threads share the pieces between them.
constexpr std::size_t kPopulateFrom = 4 * kHugePageBytes;
constexpr unsigned kMostPopulatingThreads = 3;

namespace {

unsigned HelperThreads()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(kMostPopulatingThreads, cores > 1 ? cores - 1 : 1u);
}

} // namespace

void HugePageBlock::CopyIn(std::size_t offset, const char* source, std::size_t bytes)
{
    char* const target = m_data + offset;
    if (kAddressSanitized || bytes < kPopulateFrom) {
        std::memcpy(target, source, bytes);
        return;
    }
    const std::size_t pieces = (bytes + kHugePageBytes - 1) / kHugePageBytes;
    ShareOut(pieces, HelperThreads() + 1, [&](std::size_t piece) {
        const std::size_t at = piece * kHugePageBytes;
        std::memcpy(target + at, source + at, std::min(kHugePageBytes, bytes - at));
    });
}

void HugePageBlock::PopulateAhead(Ranges ranges)
{
    if (kAddressSanitized || !m_data || m_size < kPopulateFrom || !m_threads.empty())
        return;
    if (ranges.empty())
        ranges.emplace_back(0, m_size);
    // The ranges fill side by side, each at the pace of its size: their pieces are taken in the
    // order of how far into its range each one lies.
    std::vector<std::pair<double, std::pair<char*, std::size_t>>> ordered;
    for (auto [offset, length] : ranges) {
        length = std::min(length, m_size - std::min(offset, m_size));
        for (std::size_t at = offset; at < offset + length; at += kHugePageBytes)
            ordered.push_back({static_cast<double>(at - offset) / static_cast<double>(length),
                               {m_data + at, std::min(kHugePageBytes, offset + length - at)}});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto populating = std::make_shared<Populating>();
    for (const auto& [where, piece] : ordered)
        populating->pieces.push_back(piece);
    const unsigned threads = HelperThreads();
    m_populating = populating;
    for (unsigned i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([populating] {
                for (std::size_t piece = populating->next++; piece < populating->pieces.size() && !populating->stop;
                     piece = populating->next++) {
                    if (!PopulatePages(populating->pieces[piece].first, populating->pieces[piece].second))
                        return;  // the system cannot: the pages come on first use
                }
            });
        } catch (const std::system_error&) {
            break;  // no thread to spare: the pages come on first use
        }
    }
}

void HugePageBlock::StopPopulating()
{
    if (m_populating)
        m_populating->stop = true;
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_populating.reset();
}
