#include "platform/base/HeapReuse.h"

#include <malloc.h>

void HeapReuse::KeepFreedBlocks()
{
    // Setting either value ends the library's own adjustment of both, which raises the mapping
    // threshold to a freed block's size but keeps only twice that at the top of the heap: the
    // store's page cache freed beside a save's record comes to more, and is given back.
    mallopt(M_MMAP_THRESHOLD, kMostHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

void HeapReuse::GiveBackFreedBlocks()
{
    // Unlike the trim of a free heap top, this also gives back whole free pages inside the heap,
    // which a large map's freed nodes and texts leave among the blocks still in use.
    malloc_trim(0);
}
