#pragma once
// Memory for the rows of one sheet, which live as long as the sheet: a large sheet's cells
// take tens of megabytes that are written once when the sheet is filled. Rows are laid one
// after another in blocks: a first one of 16 KiB, so that a book of many small sheets costs
// what their cells need, then one of 256 KiB, both with their pages taken from the system in
// one call, then blocks of 2 MiB, aligned and asked for huge pages, so that a large sheet
// costs a fault per 2 MiB rather than one per 4 KiB page (each of which costs tens of
// microseconds on a virtual machine). Room a row gives back (when it grows) is kept until the
// sheet goes.
// Under the address sanitizer the rows come from the ordinary heap instead, where their bounds are checked.
#include "platform/base/AlignedMapping.h"

#include <cstddef>
#include <vector>

class CellArena {
public:
    static constexpr bool kSanitized = kAddressSanitized;
    static constexpr std::size_t kFirstBlockBytes = 16u * 1024u;
    static constexpr std::size_t kSecondBlockBytes = 256u * 1024u;
    static constexpr std::size_t kBlockBytes = 2u * 1024u * 1024u;
    static constexpr std::size_t kAlignment = 16;

    // Under the address sanitizer rows come from the ordinary heap by default, where they can
    // be checked; an arena of its own can still be asked for.
    explicit CellArena(bool ordinaryHeapOnly = kSanitized) : m_heapOnly(ordinaryHeapOnly) {}
    ~CellArena();
    CellArena(const CellArena&) = delete;
    CellArena& operator=(const CellArena&) = delete;

    // Room for `size` bytes aligned to 16; throws std::bad_alloc when the system has none.
    void* Allocate(std::size_t size);
    // Gives back what Allocate returned for the same size (kept until the arena goes).
    void Free(void* p, std::size_t size) noexcept;

    // Bytes mapped for rows so far.
    std::size_t MappedBytes() const;

private:
    struct Block {
        void* start;
        std::size_t bytes;
    };
    void AddBlock(std::size_t least);

    bool m_heapOnly;
    std::vector<Block> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

// A standard allocator over a sheet's arena, for its rows of cells.
template <class T>
class CellArenaAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= CellArena::kAlignment, "the arena aligns rows to 16 bytes only");

    explicit CellArenaAllocator(CellArena& arena) noexcept : m_arena(&arena) {}
    template <class U>
    CellArenaAllocator(const CellArenaAllocator<U>& other) noexcept : m_arena(other.Arena())
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(m_arena->Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { m_arena->Free(p, n * sizeof(T)); }
    CellArena* Arena() const noexcept { return m_arena; }

    template <class U>
    bool operator==(const CellArenaAllocator<U>& other) const noexcept
    {
        return m_arena == other.Arena();
    }

private:
    CellArena* m_arena;
};
