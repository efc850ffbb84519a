#pragma once
// What the program's own allocators (the node pool, the cell arenas, the growable text block, the
// large arrays) share: whether the address sanitizer is on, under which they hand out ordinary
// heap blocks it can check, and anonymous memory mapped on a chosen boundary with the advice the
// system is given about its pages. The system is advised about pages here and nowhere else.
#include <cstddef>
#include <string>
#include <vector>

constexpr bool kAddressSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// Huge pages need their memory to start on a 2 MB boundary.
constexpr std::size_t kHugePageBytes = 2u * 1024u * 1024u;

// How the pages of a mapped block are to come.
enum class PageAdvice {
    // One at a time, as they are first touched.
    OnFirstUse,
    // As huge pages: one fault per 2 MB instead of 512, and each 4 KB fault costs tens of
    // microseconds on a virtual machine (a kernel without transparent huge pages refuses the
    // advice; the block then fills a page at a time).
    HugePages,
    // All at once, in the mapping call, for a block that is filled from its start (a kernel
    // without this leaves them to come on first use).
    AtOnce,
};

// `bytes` of fresh zeroed memory starting on a multiple of `alignment` (a power of two and a
// multiple of the page size), mapped with room to spare and trimmed to the aligned part, its
// pages coming as `advice` asks. Null when the system has no room. Given back with
// munmap(block, bytes).
void* MapAligned(std::size_t bytes, std::size_t alignment, PageAdvice advice = PageAdvice::OnFirstUse);

// Takes the pages of `bytes` from `start` on from the system now, as a write would, for memory
// that is about to be filled (a thread doing this ahead of the one that fills it saves that one
// the wait for each fresh page). False when the system cannot do it this way; the pages then come
// on first use.
bool PopulatePages(void* start, std::size_t bytes);

// Asks for huge pages over the 2 MB pages that lie wholly inside the bytes from `start` on, for
// large blocks that are filled once from start to end (a workbook's stream and tables as they
// are written or read).
void AdviseHugePages(void* start, std::size_t bytes);
// The same over a byte vector's whole capacity.
inline void AdviseHugePages(std::vector<unsigned char>& bytes) { AdviseHugePages(bytes.data(), bytes.capacity()); }
// The same over a string's whole capacity (a map's text of many megabytes, before it is written).
inline void AdviseHugePages(std::string& bytes) { AdviseHugePages(bytes.data(), bytes.capacity()); }
