#pragma once
// Memory for the rows of a memory data source. A filled sheet holds a hundred megabytes and
// more of cells, and touching that much fresh memory page by page costs more than filling it:
// the arena hands out blocks from large slabs the system may back with huge pages, and keeps
// freed blocks by size for the next block of that size (a table's rows are alike). Slabs go
// back to the system only when the arena goes. The first slab is small and of ordinary pages:
// a book of many sheets that hold a few cells each costs what its cells need, not a huge page
// per sheet.
#include "platform/base/AlignedMapping.h"

#include <cstddef>
#include <memory_resource>
#include <unordered_map>
#include <vector>

class CUGCellArena : public std::pmr::memory_resource {
public:
    // Under the address sanitizer every block comes from the ordinary heap by default, where it
    // can be checked; slabs can still be asked for.
    static constexpr bool kSanitized = kAddressSanitized;

    explicit CUGCellArena(bool ordinaryHeapOnly = kSanitized) : m_heapOnly(ordinaryHeapOnly) {}
    ~CUGCellArena() override;
    CUGCellArena(const CUGCellArena&) = delete;
    CUGCellArena& operator=(const CUGCellArena&) = delete;

    // Blocks above this size come from the ordinary heap.
    static constexpr std::size_t kLargestBlock = 64 * 1024;
    static constexpr std::size_t kFirstSlabSize = 64 * 1024;
    static constexpr std::size_t kSlabSize = 4 * 1024 * 1024;

    std::size_t SlabCount() const { return m_slabs.size(); }
    // Bytes mapped for slabs so far.
    std::size_t MappedBytes() const;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    static std::size_t Rounded(std::size_t bytes) { return (bytes + 15) & ~static_cast<std::size_t>(15); }
    // A new slab to cut blocks from; false when the system has no memory for one.
    bool NewSlab();
    bool FromHeap(std::size_t bytes, std::size_t alignment) const
    {
        return m_heapOnly || bytes > kLargestBlock || alignment > 16;
    }

    bool m_heapOnly;
    struct Slab {
        void* start;
        std::size_t bytes;
    };
    std::vector<Slab> m_slabs;
    char* m_next = nullptr;  // the free end of the newest slab
    char* m_end = nullptr;
    std::unordered_map<std::size_t, std::vector<void*>> m_free;  // freed blocks by rounded size
};
