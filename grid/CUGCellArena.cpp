#include "grid/CUGCellArena.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

CUGCellArena::~CUGCellArena()
{
    for (void* slab : m_slabs)
        ::munmap(slab, kSlabSize);
}

bool CUGCellArena::NewSlab()
{
    // Mapped with room to spare, then trimmed to a slab that starts on a 2 MB boundary, which
    // huge pages need.
    constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    const std::size_t mapped = kSlabSize + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<std::uintptr_t>(kHugePage - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t tail = start + mapped - (aligned + kSlabSize);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + kSlabSize), tail);
    void* slab = reinterpret_cast<void*>(aligned);
    ::madvise(slab, kSlabSize, MADV_HUGEPAGE);
    m_slabs.push_back(slab);
    m_next = static_cast<char*>(slab);
    m_end = m_next + kSlabSize;
    return true;
}

void* CUGCellArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (FromHeap(bytes, alignment))
        return ::operator new(bytes, std::align_val_t{alignment});
    const std::size_t size = Rounded(bytes == 0 ? 1 : bytes);
    auto freed = m_free.find(size);
    if (freed != m_free.end() && !freed->second.empty()) {
        void* block = freed->second.back();
        freed->second.pop_back();
        return block;
    }
    if (static_cast<std::size_t>(m_end - m_next) < size && !NewSlab())
        throw std::bad_alloc();
    void* block = m_next;
    m_next += size;
    return block;
}

void CUGCellArena::do_deallocate(void* block, std::size_t bytes, std::size_t alignment)
{
    if (!block)
        return;
    if (FromHeap(bytes, alignment)) {
        ::operator delete(block, std::align_val_t{alignment});
        return;
    }
    m_free[Rounded(bytes == 0 ? 1 : bytes)].push_back(block);
}
