#pragma once
// Memory for the rows of a table: a sheet's rows of cells, and the rows of a grid's memory data
// source. A large table's cells take tens of megabytes that are written once when it is filled,
// and touching that much fresh memory page by page costs more than filling it: rows are laid
// one after another in blocks taken from the system whole, the first either small and taken in
// one call or a huge-page slab, the others aligned and asked for huge pages, so that a large
// table costs a fault per 2 MiB rather than one per 4 KiB page (each of which costs tens of
// microseconds on a virtual machine). The last piece handed out gives its room back at once
// when freed (a row that grows as it is filled is usually the last one); other freed pieces are
// kept for the next piece of their size where the plan says so, or until the arena goes.
// Under the address sanitizer pieces come from the ordinary heap instead, where their bounds are
// checked.
#include "platform/base/AlignedMapping.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <unordered_map>
#include <vector>

class CellArena : public std::pmr::memory_resource {
public:
    static constexpr bool kSanitized = kAddressSanitized;
    static constexpr std::size_t kAlignment = 16;

    // How the arena takes memory from the system and what it does with freed pieces.
    struct Plan {
        std::size_t firstBlockBytes = 0;  // the first block (a small table stays in it)
        bool firstAtOnce = false;         // its pages taken in one call; else huge pages as the rest
        std::size_t blockBytes = 0;       // each later block (at least), on a huge-page boundary
        std::size_t largestPiece = SIZE_MAX;  // larger pieces come from the ordinary heap
        bool reuseFreed = false;          // freed pieces go out again for a piece of their size
    };
    // A sheet's rows, which live as long as the sheet: a first block of 256 KiB, then 2 MiB ones.
    static constexpr Plan kSheetRows{256u * 1024u, true, 2u * 1024u * 1024u, SIZE_MAX, false};
    // A grid's rows, freed and made again as the grid is edited: slabs of 4 MiB, pieces of at
    // most 64 KiB (a table's rows are alike, so a freed piece is soon wanted again).
    static constexpr Plan kGridRows{4u * 1024u * 1024u, false, 4u * 1024u * 1024u, 64u * 1024u, true};
    static constexpr std::size_t kFirstBlockBytes = kSheetRows.firstBlockBytes;
    static constexpr std::size_t kBlockBytes = kSheetRows.blockBytes;

    // Under the address sanitizer pieces come from the ordinary heap by default, where they can
    // be checked; an arena of its own can still be asked for.
    explicit CellArena(bool ordinaryHeapOnly = kSanitized, Plan plan = kSheetRows)
        : m_plan(plan), m_heapOnly(ordinaryHeapOnly)
    {
    }
    ~CellArena() override;
    CellArena(const CellArena&) = delete;
    CellArena& operator=(const CellArena&) = delete;

    // Room for `size` bytes aligned to 16; throws std::bad_alloc when the system has none.
    void* Allocate(std::size_t size);
    // Gives back what Allocate returned for the same size.
    void Free(void* p, std::size_t size) noexcept;

    // Bytes mapped for rows so far, and in how many blocks.
    std::size_t MappedBytes() const;
    std::size_t BlockCount() const { return m_blocks.size(); }

private:
    struct Block {
        void* start;
        std::size_t bytes;
    };
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    bool FromHeap(std::size_t bytes, std::size_t alignment) const
    {
        return m_heapOnly || bytes > m_plan.largestPiece || alignment > kAlignment;
    }
    void AddBlock(std::size_t least);

    Plan m_plan;
    bool m_heapOnly;
    std::vector<Block> m_blocks;
    char* m_next = nullptr;  // the free end of the newest block
    char* m_end = nullptr;
    std::unordered_map<std::size_t, std::vector<void*>> m_free;  // freed pieces by rounded size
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
