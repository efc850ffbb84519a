#pragma once
// Where SQLite takes its memory. Blocks of several megabytes (the record an update of a large
// map's row builds, a long value read whole) are mapped on their own in huge pages. Blocks of one
// to four KB (above all the page cache's: a page of the store with its header) come from pools
// of equal blocks in 2 MB chunks, mapped in huge pages a few chunks at a time once a pool grows
// large. Everything else comes from the C library's heap.
//
// A save of a large map takes a page cache of a hundred thousand pages and a record of a hundred
// MB at once. From the C heap, each 4 KB page of that memory was a fault of its own when first
// written (the first save of a 500,000-node map took about 100,000 of them, on a virtual machine
// more time than the rest of its work), and the heap's search for a free block of a page's size,
// among the blocks a large map's edits left free, took much of the rest.
//
// Fresh memory costs several ms a MB on a virtual machine even in huge pages, far more than the
// work done in it: its pages are taken ahead by helper threads (PagePopulator) while SQLite fills
// it, and the mapped memory of freed blocks (a pool's chunks that no block uses any more, large
// blocks) is kept for the blocks asked for next, up to kMostKept (as the C heap keeps a freed top
// of that size), until GiveBackKept (a large map's save calls it when it ends, so that the memory
// is not held between saves). Kept memory that lies side by side serves as one stretch, whatever
// blocks it was freed from: the chunks of a page cache that grows after a record was freed come
// out of the record's memory.
#include <cstddef>

class SqliteHeap {
public:
    // Gives SQLite these memory functions; it must be called before SQLite is first used, and
    // changes nothing afterwards (nor under the address sanitizer, whose heap checks the blocks).
    // True when SQLite took them.
    static bool Install();

    // SQLite's memory functions (what Install gives it).
    static void* Allocate(int bytes);
    static void Free(void* block);
    static void* Reallocate(void* block, int bytes);
    static int SizeOf(void* block);
    // Gives the memory kept for reuse back to the system: at the end of a large map's save, and when
    // no large map is left to save. With `residentBytes`, the largest stretch of it stays mapped for
    // reuse with the pages of its first `residentBytes` bytes (rounded up to a huge page), and only
    // its later pages go back: a block later taken out of it finds those pages in place and
    // takes fresh ones only past them.
    static void GiveBackKept(std::size_t residentBytes = 0);

    // Blocks of at least this many bytes are mapped on their own.
    static constexpr int kLeastMappedBlock = 8 * 1024 * 1024;
    // Blocks of this many bytes up to kMostPooled come from the pools, in sizes kPoolStep apart.
    static constexpr int kLeastPooled = 1024;
    static constexpr int kMostPooled = 4096;
    static constexpr int kPoolStep = 64;
    // The most bytes kept for reuse.
    static constexpr std::size_t kMostKept = std::size_t{256} * 1024 * 1024;
};
