#pragma once
// One block of fresh memory for the big arrays of a map being read (the text's copy, its
// elements and attributes) or for a map's nodes. Blocks of 2 MB and more are mapped on huge
// page boundaries and advised for huge pages: a 100,000-node map touches about 100 MB, and
// taking that a small page at a time costs more than reading the map. Smaller blocks are
// mapped in ordinary pages. Under the address sanitizer the block comes from the ordinary
// heap, where its bounds are checked.
#include <cstddef>

class HugePageBlock {
public:
    HugePageBlock() = default;
    // At least `bytes` of zeroed memory; throws std::bad_alloc when the system has none.
    explicit HugePageBlock(std::size_t bytes);
    ~HugePageBlock();
    HugePageBlock(HugePageBlock&& other) noexcept;
    HugePageBlock& operator=(HugePageBlock&& other) noexcept;
    HugePageBlock(const HugePageBlock&) = delete;
    HugePageBlock& operator=(const HugePageBlock&) = delete;

    char* Data() const { return m_data; }
    // The usable size (at least what was asked for).
    std::size_t Size() const { return m_size; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};
