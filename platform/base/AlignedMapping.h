#pragma once
// What the program's own allocators (the node pool, the cell arena, the growable text block)
// share: whether the address sanitizer is on, under which they hand out ordinary heap blocks it
// can check, and anonymous memory mapped on a chosen boundary.
#include <cstddef>

constexpr bool kAddressSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// Huge pages need their memory to start on a 2 MB boundary.
constexpr std::size_t kHugePageBytes = 2u * 1024u * 1024u;

// `bytes` of fresh zeroed memory starting on a multiple of `alignment` (a power of two and a
// multiple of the page size), mapped with room to spare and trimmed to the aligned part. Null
// when the system has no room. Given back with munmap(block, bytes).
void* MapAligned(std::size_t bytes, std::size_t alignment);
