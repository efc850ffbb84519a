#include "platform/base/NodePool.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace {

// The head of every chunk. `live` starts at kBias when the chunk becomes a thread's current
// one and loses one with every object freed; when the thread moves on it takes off what it
// did not hand out (kBias - handed), which leaves the count of objects still alive. The
// count reaching zero, in either order, gives the chunk back.
struct Chunk {
    std::atomic<std::size_t> live;
};
constexpr std::size_t kBias = std::size_t{1} << 40;
constexpr std::size_t kHeadBytes = 16;
static_assert(sizeof(Chunk) <= kHeadBytes);

std::atomic<std::size_t> g_chunks{0};

// A few chunks given back are kept for the next tree, so that parsing many small texts does
// not map and unmap memory each time.
constexpr std::size_t kKeptChunks = 4;
std::mutex g_keptLock;
std::vector<void*>& Kept()
{
    static auto* kept = new std::vector<void*>();  // never destroyed: frees may come late at exit
    return *kept;
}

void* MapChunk()
{
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        if (!Kept().empty()) {
            void* chunk = Kept().back();
            Kept().pop_back();
            g_chunks.fetch_add(1, std::memory_order_relaxed);
            return chunk;
        }
    }
    // Chunks start on a multiple of their size, so that an object's chunk is found from its address.
    // The chunk's pages are made present in one call rather than one fault at a time as
    // objects are laid in them.
    void* chunk = MapAligned(NodePool::kChunkBytes, NodePool::kChunkBytes, PageAdvice::AtOnce);
    if (!chunk)
        throw std::bad_alloc();
    g_chunks.fetch_add(1, std::memory_order_relaxed);
    return chunk;
}

void ReleaseChunk(Chunk* chunk)
{
    g_chunks.fetch_sub(1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(g_keptLock);
        if (Kept().size() < kKeptChunks) {
            Kept().push_back(chunk);
            return;
        }
    }
    munmap(chunk, NodePool::kChunkBytes);
}

Chunk* ChunkOf(void* p)
{
    return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{NodePool::kChunkBytes} - 1));
}

// The calling thread's current chunk. It is trivially destructible, so that it can still be
// read after the thread's other thread-local objects are gone.
struct Cursor {
    Chunk* chunk = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    std::size_t handed = 0;
    bool finished = false;  // the thread is ending: each object gets a chunk of its own
};
thread_local Cursor t_cursor;

void Retire(Cursor& cursor)
{
    if (cursor.chunk == nullptr)
        return;
    Chunk* chunk = cursor.chunk;
    const std::size_t unused = kBias - cursor.handed;
    cursor = Cursor{nullptr, nullptr, nullptr, 0, cursor.finished};
    if (chunk->live.fetch_sub(unused, std::memory_order_acq_rel) == unused)
        ReleaseChunk(chunk);
}

// Hands the thread's chunk back when the thread ends.
struct Retirer {
    ~Retirer()
    {
        Retire(t_cursor);
        t_cursor.finished = true;
    }
};
thread_local Retirer t_retirer;

void Start(Cursor& cursor)
{
    auto* chunk = static_cast<Chunk*>(MapChunk());
    new (chunk) Chunk{};
    chunk->live.store(kBias, std::memory_order_relaxed);
    cursor.chunk = chunk;
    cursor.next = reinterpret_cast<char*>(chunk) + kHeadBytes;
    cursor.end = reinterpret_cast<char*>(chunk) + NodePool::kChunkBytes;
    cursor.handed = 0;
}

} // namespace

void* NodePool::Allocate(std::size_t size)
{
    if (size > kLargest)
        return ::operator new(size);
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    Cursor& cursor = t_cursor;
    if (cursor.finished) {
        // Late in a thread's end, after its cursor was handed back: a chunk for this one object.
        Cursor single{};
        single.finished = true;
        Start(single);
        char* p = single.next;
        single.handed = 1;
        Retire(single);
        return p;
    }
    if (static_cast<std::size_t>(cursor.end - cursor.next) < size) {
        Retire(cursor);
        (void)&t_retirer;  // makes sure the thread gives its chunk back when it ends
        Start(cursor);
    }
    char* p = cursor.next;
    cursor.next += size;
    ++cursor.handed;
    return p;
}

void NodePool::Free(void* p, std::size_t size) noexcept
{
    if (p == nullptr)
        return;
    if (size > kLargest) {
        ::operator delete(p);
        return;
    }
    Chunk* chunk = ChunkOf(p);
    if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ReleaseChunk(chunk);
}

std::size_t NodePool::ChunksInUse()
{
    return g_chunks.load(std::memory_order_relaxed);
}
