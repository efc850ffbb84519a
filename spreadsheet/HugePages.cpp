/*
 * Advises huge pages over the aligned middle of a vector's capacity.
 */
#include "spreadsheet/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(std::vector<BYTE>& bytes)
{
    constexpr std::uintptr_t kHugePage = 2u * 1024u * 1024u;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    // The start rounds up and the capacity's end rounds down: 5 MiB from 0x100000 advises 0x200000
    // to 0x600000.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes.capacity()) & ~(kHugePage - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
