/*
 * Owns one block of memory. Requests of kHugePageBytes or more are rounded up to whole huge pages
 * and mapped with huge-page advice, and smaller ones are rounded to 4 KB pages. The destructor
 * stops any populating threads before it frees the block.
 */
#include "mapdoc/HugePageBlock.h"

#include "platform/base/AlignedMapping.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr std::size_t kPageBytes = 4096;

// Rounds up to a multiple of unit: 5000 bytes in 4096-byte pages gives 8192.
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
    // The populating threads touch this block's pages, so they are stopped and waited for before
    // the memory is released.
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
      m_populator(std::move(other.m_populator))
{
}

HugePageBlock& HugePageBlock::operator=(HugePageBlock&& other) noexcept
{
    if (this != &other) {
        // The current block moves into a local, whose destructor stops its threads and frees it
        // before this object takes over other's block.
        HugePageBlock old(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_populator = std::move(other.m_populator);
    }
    return *this;
}
