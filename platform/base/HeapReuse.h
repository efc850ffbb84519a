#pragma once
// How the C library's heap treats large blocks the program frees: kept for its next large
// blocks instead of given back to the system at once.
//
// The program makes and frees blocks of tens of megabytes over and over while a large map is
// open: the texts of every save and undo step, and the store's record and page cache for the
// map's row. By default the C library maps each such block afresh and unmaps it when it is
// freed, or gives the freed top of its heap back, and each 4 KB page of the next block is then
// a fault of its own; on a virtual machine those faults took longer than the save's own work
// (a save of a 100,000-node map took 190 ms with about 5,000 such faults, and 60 ms once the
// heap kept its blocks).
class HeapReuse {
public:
    // Blocks below kMostHeapBlock come from the heap, and a free top of the heap is given back
    // only past kKeptTop. Takes effect for every thread's heap; once per process is enough, and
    // more calls change nothing. Without the C library's heap (a sanitizer's allocator) nothing
    // changes.
    static void KeepFreedBlocks();
    // Gives the free memory the heap kept back to the system, from every thread's heap, also the
    // heaps of threads that have ended: for when the blocks it was kept for are gone (the last
    // large map closed), or before a large map's save takes as much memory again for its row's
    // record as it has just let go of. Memory in use stays. Leaves the trim threshold at kKeptTop, as
    // KeepFreedBlocks sets it.
    static void GiveBackFreedBlocks();

    // The largest size the C library lets its heap serve instead of mapping it.
    static constexpr int kMostHeapBlock = 32 * 1024 * 1024;
    // How much free memory at the top of the heap is kept for reuse: the texts and the store's
    // pages of one save of a 100,000-node map come to several tens of MB.
    static constexpr int kKeptTop = 256 * 1024 * 1024;
};
