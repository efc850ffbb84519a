#pragma once
// An allocator for large arrays that are filled soon after they are made: the map layout's arrays
// of one element per node, and the pixels of large bitmaps. Blocks of 2 MB and more are mapped on
// huge-page boundaries and advised for huge pages: the first layout of a 100,000-node map fills
// some 20 MB of them at once, and a map view's first frame fills an off-screen bitmap of 4 MB;
// taking that a small page at a time (a fault and a zeroed page for every 4 KB) costs as much as
// the layout itself, or some 15 ms for the bitmap on a virtual machine. Smaller blocks come
// from the ordinary heap, and so does everything under the address sanitizer, which then checks
// the bounds.
#include <cstddef>
#include <new>

// At least `bytes` of memory (zeroed when it is mapped, and always with `zeroed`); throws
// std::bad_alloc when there is none.
void* AllocateLargeArray(std::size_t bytes, bool zeroed = false);
// Gives back a block from AllocateLargeArray of the same `bytes`.
void FreeLargeArray(void* block, std::size_t bytes) noexcept;

template <class T> class LargeArrayAllocator {
public:
    using value_type = T;

    LargeArrayAllocator() = default;
    template <class U> LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeArray(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { FreeLargeArray(block, count * sizeof(T)); }

    template <class U> bool operator==(const LargeArrayAllocator<U>&) const noexcept { return true; }
};
