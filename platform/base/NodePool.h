#pragma once
// Memory for the many small objects of a tree that is built and let go as a whole (the
// nodes of a parsed XML text, the records of a workbook being read or written). Objects are
// laid one after another in chunks of 256 KiB, with no header of their own; a chunk goes back
// to the system once every object in it has been freed. Allocating is a pointer bump on the
// calling thread's chunk, freeing one count taken off the chunk (from any thread).
//
// A class takes its memory from here by adding NODE_POOL_ALLOCATED(ClassName) to its body.
// Under the address sanitizer the objects of those classes come from the ordinary heap
// instead, where their bounds and lifetime are checked.
#include "platform/base/AlignedMapping.h"

#include <cstddef>
#include <new>

class NodePool {
public:
    static constexpr bool kSanitized = kAddressSanitized;
    static constexpr std::size_t kChunkBytes = 256u * 1024u;
    // Larger objects come from the ordinary heap.
    static constexpr std::size_t kLargest = 4096;
    static constexpr std::size_t kAlignment = 8;

    // Room for `size` bytes aligned to 8; throws std::bad_alloc when the system has none.
    static void* Allocate(std::size_t size);
    // Gives back what Allocate returned for the same size; null is ignored.
    static void Free(void* p, std::size_t size) noexcept;

    // What the classes below call: the pool, or the ordinary heap under the address sanitizer.
    static void* New(std::size_t size) { return kSanitized ? ::operator new(size) : Allocate(size); }
    static void Delete(void* p, std::size_t size) noexcept
    {
        if (kSanitized)
            ::operator delete(p);
        else
            Free(p, size);
    }

    // Chunks that hold objects or are a thread's current chunk (those kept for reuse aside).
    static std::size_t ChunksInUse();
};

// Class-level allocation functions that route a class's (and its derived classes')
// objects through the pool; the sized delete receives the size of the object's dynamic type,
// as long as the class has a virtual destructor or no class derives from it.
#define NODE_POOL_ALLOCATED(Class)                                                                        \
    static void* operator new(std::size_t size)                                                           \
    {                                                                                                     \
        static_assert(alignof(Class) <= NodePool::kAlignment, "the pool aligns objects to 8 bytes only"); \
        return NodePool::New(size);                                                                       \
    }                                                                                                     \
    static void operator delete(void* p, std::size_t size) noexcept { NodePool::Delete(p, size); }

// A standard allocator over the pool, for containers of small blocks that are made and let go
// together (the rows of a sheet); blocks larger than the pool's largest come from the heap.
template <class T>
class NodePoolAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= NodePool::kAlignment, "the pool aligns objects to 8 bytes only");

    NodePoolAllocator() noexcept = default;
    template <class U>
    NodePoolAllocator(const NodePoolAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(NodePool::New(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { NodePool::Delete(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const NodePoolAllocator<U>&) const noexcept
    {
        return true;
    }
};
