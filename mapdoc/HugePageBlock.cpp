#include "mapdoc/HugePageBlock.h"

#include "platform/base/AlignedMapping.h"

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

void HugePageBlock::PopulateAhead()
{
    if (kAddressSanitized || !m_data || m_size < kPopulateFrom || !m_threads.empty())
        return;
    auto populating = std::make_shared<Populating>();
    for (std::size_t at = 0; at < m_size; at += kHugePageBytes)
        populating->pieces.emplace_back(m_data + at, std::min(kHugePageBytes, m_size - at));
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
