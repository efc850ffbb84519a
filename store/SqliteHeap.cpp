#include "store/SqliteHeap.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/PagePopulator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace {

// What stands before each block SQLite is given: the size it asked for, rounded up, and where
// the block comes from: the C heap (0), a pool (kPooled) or a mapping of that many bytes.
struct Header {
    std::size_t size;
    std::size_t mapped;
};
static_assert(sizeof(Header) == 16, "blocks stay aligned to 16 bytes");
constexpr std::size_t kPooled = SIZE_MAX;

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

std::size_t Rounded(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }

void* Give(void* at, std::size_t size, std::size_t mapped)
{
    auto* header = static_cast<Header*>(at);
    header->size = size;
    header->mapped = mapped;
    return header + 1;
}

// A pool's chunk: one huge page holding blocks of one size after this header, carved in order
// as they are first asked for; freed blocks wait in a list for the next. The chunks of a pool
// with room left are linked.
struct Chunk {
    std::size_t stride;  // a block with its Header
    std::size_t carved;  // bytes from the chunk's start carved into blocks so far
    std::size_t used;
    void* freed;         // the first freed block, whose first bytes name the next
    Chunk* previous;
    Chunk* next;
    bool listed;         // in its pool's list of chunks with room
};
constexpr std::size_t kChunkBytes = kHugePageBytes;
constexpr std::size_t kFirstBlock = (sizeof(Chunk) + 15) & ~std::size_t{15};
// While a pool uses fewer chunks than this (the store's everyday work, and the block sizes SQLite
// asks for now and then), its next chunk is mapped alone in small pages, which come only as its
// blocks are used. Past it (the page cache of a large map's save), its chunks are mapped in huge
// pages this many at a time, the ones not yet needed kept with their pages taken ahead by helper
// threads (PagePopulator) while the first is filled.
constexpr std::size_t kQuietChunks = 8;
constexpr std::size_t kChunksMappedAtOnce = 8;
constexpr std::size_t kMostPopulating = 64;
constexpr int kPools = (SqliteHeap::kMostPooled - SqliteHeap::kLeastPooled) / SqliteHeap::kPoolStep + 1;

std::size_t PoolOf(std::size_t size)
{
    return (size - SqliteHeap::kLeastPooled + SqliteHeap::kPoolStep - 1) / SqliteHeap::kPoolStep;
}

// The mapped memory SQLite's blocks take: the pools' chunks and the large blocks, each kept for
// reuse once freed until GiveBackKept.
class Mappings {
public:
    // A pooled block for `size` bytes (within the pools' sizes); null when no chunk can be mapped.
    void* TakePooled(std::size_t size)
    {
        const std::size_t pool = PoolOf(size);
        const std::lock_guard lock(m_mutex);
        Chunk* chunk = m_withRoom[pool];
        if (!chunk) {
            chunk = static_cast<Chunk*>(TakeMapping(kChunkBytes, m_chunksInUse[pool] >= kQuietChunks));
            if (!chunk) return nullptr;
            ++m_chunksInUse[pool];
            const std::size_t stride = sizeof(Header) + SqliteHeap::kLeastPooled + pool * SqliteHeap::kPoolStep;
            *chunk = Chunk{stride, kFirstBlock, 0, nullptr, nullptr, nullptr, false};
            Link(pool, chunk);
        }
        void* at = chunk->freed;
        if (at) {
            std::memcpy(&chunk->freed, at, sizeof(void*));
        } else {
            at = reinterpret_cast<char*>(chunk) + chunk->carved;
            chunk->carved += chunk->stride;
        }
        ++chunk->used;
        if (!chunk->freed && chunk->carved + chunk->stride > kChunkBytes) Unlink(pool, chunk);
        return Give(at, size, kPooled);
    }

    // A pooled block back to its chunk; a chunk none of whose blocks is in use is kept.
    void ReturnPooled(Header* header)
    {
        auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(header) & ~(kChunkBytes - 1));
        const std::size_t pool = (chunk->stride - sizeof(Header) - SqliteHeap::kLeastPooled) / SqliteHeap::kPoolStep;
        const std::lock_guard lock(m_mutex);
        std::memcpy(header, &chunk->freed, sizeof(void*));
        chunk->freed = header;
        --chunk->used;
        if (chunk->used == 0) {
            if (chunk->listed) Unlink(pool, chunk);
            --m_chunksInUse[pool];
            ReturnMapping(chunk, kChunkBytes);
            return;
        }
        if (!chunk->listed) Link(pool, chunk);
    }

    // A large block of `bytes` (a multiple of the huge page size): kept memory, or fresh.
    void* TakeLarge(std::size_t bytes)
    {
        const std::lock_guard lock(m_mutex);
        return TakeMapping(bytes);
    }

    void ReturnLarge(void* block, std::size_t bytes)
    {
        const std::lock_guard lock(m_mutex);
        ReturnMapping(block, bytes);
    }

    void GiveBackKept(std::size_t residentBytes)
    {
        const std::lock_guard lock(m_mutex);
        if (residentBytes == 0) {
            GiveBackKeptLocked();
            return;
        }
        // The largest stretch stays mapped with the pages of its first `residentBytes` bytes; the
        // pages after them and every other stretch go back.
        StopPopulating();
        JoinKept();
        const auto largest = std::max_element(m_kept.begin(), m_kept.end(),
                                              [](const Kept& a, const Kept& b) { return a.bytes < b.bytes; });
        if (largest == m_kept.end()) return;
        const Kept kept = *largest;
        m_kept.erase(largest);
        GiveBackKeptLocked();
        const std::size_t resident = std::min(kept.bytes, (residentBytes + kChunkBytes - 1) & ~(kChunkBytes - 1));
        if (resident < kept.bytes)
            ::madvise(static_cast<char*>(kept.at) + resident, kept.bytes - resident, MADV_DONTNEED);
        m_kept.push_back({kept.at, kept.bytes, true});
        m_keptBytes = kept.bytes;
        m_mapped += kept.bytes;
    }

private:
    void GiveBackKeptLocked()
    {
        StopPopulating();
        for (const Kept& kept : m_kept) ::munmap(kept.at, kept.bytes);
        m_mapped -= m_keptBytes;
        m_kept.clear();
        m_keptBytes = 0;
    }

    struct Kept {
        void* at;
        std::size_t bytes;
        // Left by GiveBackKept for the next large block (a save's record): pool chunks are not
        // carved out of it, or the record would no longer fit.
        bool forLarge = false;
    };

    // `busy`: a chunk for a pool that has many in use already (see kQuietChunks).
    void* TakeMapping(std::size_t bytes, bool busy = true)
    {
        // Kept memory first: the smallest stretch that holds the block, of those the latest freed
        // (its pages are the likeliest taken), its stretches side by side counted as one. So the
        // chunks of a page cache that grows after a save's record was freed come out of the
        // record's memory, and the next record out of theirs, as far as the two lie side by side:
        // the save's parts that follow one another share their memory instead of each keeping
        // its own. What the block leaves of the stretch stays kept.
        JoinKept();
        auto best = m_kept.end();
        for (auto kept = m_kept.end(); kept != m_kept.begin();) {
            --kept;
            const bool fits = kept->bytes >= bytes && (bytes > kChunkBytes || !kept->forLarge);
            if (fits && (best == m_kept.end() || kept->bytes < best->bytes)) best = kept;
        }
        if (best != m_kept.end()) {
            void* at = best->at;
            m_keptBytes -= bytes;
            if (best->bytes == bytes) {
                m_kept.erase(best);
            } else {
                best->at = static_cast<char*>(best->at) + bytes;
                best->bytes -= bytes;
                best->forLarge = false;
            }
            // A large block out of a stretch whose later pages went back (GiveBackKept) has
            // those pages taken ahead as a fresh block's are; the pages it still has cost a look.
            if (bytes > kChunkBytes) Populate(at, bytes);
            return at;
        }
        // A large block that no kept stretch holds: what is kept (stretches shorter than it, the
        // pools' chunks in use between them) goes back to the system first, so that the fresh
        // block comes instead of the kept memory rather than beside it.
        if (bytes > kChunkBytes && !m_kept.empty()) GiveBackKeptLocked();
        // Fresh memory: its pages are taken ahead by helper threads while SQLite fills it from
        // its start, and a chunk comes with the next few, kept for the blocks after it.
        if (bytes == kChunkBytes && !busy) {
            void* chunk = MapAligned(bytes, kChunkBytes);
            if (chunk) m_mapped += bytes;
            return chunk;
        }
        const std::size_t mapping = bytes == kChunkBytes ? kChunksMappedAtOnce * kChunkBytes : bytes;
        char* at = static_cast<char*>(MapAligned(mapping, kHugePageBytes, PageAdvice::HugePages));
        if (!at) return nullptr;
        m_mapped += mapping;
        for (std::size_t next = bytes; next < mapping; next += kChunkBytes) {
            m_kept.push_back({at + next, kChunkBytes});
            m_keptBytes += kChunkBytes;
        }
        const std::size_t ahead = mapping == bytes ? 0 : bytes;
        Populate(at + ahead, mapping - ahead);
        return at;
    }

    void Populate(void* at, std::size_t bytes)
    {
        // Jobs long done are let go of now and then.
        if (m_populating.size() >= kMostPopulating) StopPopulating();
        m_populating.emplace_back();
        m_populating.back().Start({{at, bytes}});
    }

    // Ends every taking of pages ahead, before memory goes back to the system.
    void StopPopulating()
    {
        for (PagePopulator& populator : m_populating) populator.Stop();
        m_populating.clear();
    }

    void ReturnMapping(void* at, std::size_t bytes)
    {
        if (m_keptBytes + bytes > SqliteHeap::kMostKept) {
            StopPopulating();
            ::munmap(at, bytes);
            m_mapped -= bytes;
            return;
        }
        m_kept.push_back({at, bytes});
        m_keptBytes += bytes;
    }

    // Kept stretches that lie side by side become one, in the place of the latest freed of them.
    // Every stretch is a whole number of huge pages from a huge page's start, so any part of a
    // joined one taken from its start is too.
    void JoinKept()
    {
        if (m_kept.size() < 2) return;
        std::vector<std::size_t> order(m_kept.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return m_kept[a].at < m_kept[b].at; });
        std::vector<Kept> joined;
        std::vector<std::size_t> latest;  // for each joined stretch, the latest place of its parts
        for (const std::size_t i : order) {
            const Kept& kept = m_kept[i];
            if (!joined.empty() && static_cast<char*>(joined.back().at) + joined.back().bytes == kept.at) {
                joined.back().bytes += kept.bytes;
                joined.back().forLarge = joined.back().forLarge || kept.forLarge;
                latest.back() = std::max(latest.back(), i);
                continue;
            }
            joined.push_back(kept);
            latest.push_back(i);
        }
        if (joined.size() == m_kept.size()) return;
        std::vector<std::size_t> byLatest(joined.size());
        for (std::size_t i = 0; i < byLatest.size(); ++i) byLatest[i] = i;
        std::sort(byLatest.begin(), byLatest.end(), [&latest](std::size_t a, std::size_t b) { return latest[a] < latest[b]; });
        m_kept.clear();
        for (const std::size_t i : byLatest) m_kept.push_back(joined[i]);
    }

    void Link(std::size_t pool, Chunk* chunk)
    {
        chunk->previous = nullptr;
        chunk->next = m_withRoom[pool];
        if (chunk->next) chunk->next->previous = chunk;
        m_withRoom[pool] = chunk;
        chunk->listed = true;
    }

    void Unlink(std::size_t pool, Chunk* chunk)
    {
        if (chunk->previous)
            chunk->previous->next = chunk->next;
        else
            m_withRoom[pool] = chunk->next;
        if (chunk->next) chunk->next->previous = chunk->previous;
        chunk->listed = false;
    }

    std::mutex m_mutex;
    Chunk* m_withRoom[kPools] = {};
    std::vector<Kept> m_kept;
    std::size_t m_keptBytes = 0;
    std::size_t m_mapped = 0;
    std::size_t m_chunksInUse[kPools] = {};
    std::vector<PagePopulator> m_populating;
};

// Made once and never destroyed: SQLite may free blocks while the process ends.
Mappings& TheMappings()
{
    static Mappings& mappings = *new Mappings;
    return mappings;
}

int Roundup(int bytes) { return static_cast<int>(Rounded(static_cast<std::size_t>(std::max(bytes, 0)))); }

int Init(void*) { return SQLITE_OK; }

void Shutdown(void*) {}

} // namespace

void* SqliteHeap::Allocate(int bytes)
{
    if (bytes <= 0) return nullptr;
    const std::size_t size = Rounded(static_cast<std::size_t>(bytes));
    if (bytes >= kLeastMappedBlock) {
        const std::size_t mapped = (size + sizeof(Header) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        void* block = TheMappings().TakeLarge(mapped);
        return block ? Give(block, size, mapped) : nullptr;
    }
    if (bytes >= kLeastPooled && bytes <= kMostPooled) {
        if (void* block = TheMappings().TakePooled(size)) return block;
    }
    void* block = std::malloc(size + sizeof(Header));
    return block ? Give(block, size, 0) : nullptr;
}

void SqliteHeap::Free(void* block)
{
    if (!block) return;
    Header* header = HeaderOf(block);
    if (header->mapped == kPooled)
        TheMappings().ReturnPooled(header);
    else if (header->mapped != 0)
        TheMappings().ReturnLarge(header, header->mapped);
    else
        std::free(header);
}

int SqliteHeap::SizeOf(void* block) { return block ? static_cast<int>(HeaderOf(block)->size) : 0; }

void* SqliteHeap::Reallocate(void* block, int bytes)
{
    if (!block) return Allocate(bytes);
    Header* header = HeaderOf(block);
    const std::size_t size = Rounded(static_cast<std::size_t>(std::max(bytes, 0)));
    // A block of the C heap that stays one grows or shrinks where it lies, and a mapped block
    // that stays large enough to be mapped keeps its mapping while the size fits in it.
    const bool heapBlock = bytes < kLeastMappedBlock && (bytes < kLeastPooled || bytes > kMostPooled);
    if (header->mapped == 0 && heapBlock) {
        void* moved = std::realloc(header, size + sizeof(Header));
        return moved ? Give(moved, size, 0) : nullptr;
    }
    if (header->mapped != 0 && header->mapped != kPooled && bytes >= kLeastMappedBlock &&
        size + sizeof(Header) <= header->mapped) {
        header->size = size;
        return block;
    }
    void* moved = Allocate(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(header->size, size));
    Free(block);
    return moved;
}

void SqliteHeap::GiveBackKept(std::size_t residentBytes) { TheMappings().GiveBackKept(residentBytes); }

bool SqliteHeap::Install()
{
    if (kAddressSanitized) return false;
    static const sqlite3_mem_methods methods{SqliteHeap::Allocate, SqliteHeap::Free, SqliteHeap::Reallocate,
                                             SqliteHeap::SizeOf,   Roundup,          Init,
                                             Shutdown,             nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}
