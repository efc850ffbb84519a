#pragma once
// One block of fresh memory for the big arrays of a map being read (its elements) or for a
// map's nodes. Blocks of 2 MB and more are mapped on huge page boundaries and advised for huge
// pages: a 100,000-node map touches about 60 MB, and taking that a small page at a time costs
// more than reading the map. Smaller blocks are mapped in ordinary pages. Under the address
// sanitizer the block comes from the ordinary heap, where its bounds are checked.
//
// Even in huge pages, fresh memory costs about as much as the work done in it on a virtual
// machine: PopulateAhead has a few other threads take the pages from the system while the
// caller fills the block from its start, so that the caller mostly finds its pages ready.
#include "platform/base/PagePopulator.h"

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

    // Starts taking the block's pages from the system on other threads (see PagePopulator).
    void PopulateAhead() { m_populator.Start({{m_data, m_size}}); }
    // Stops the threads of PopulateAhead and waits for them.
    void StopPopulating() { m_populator.Stop(); }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    PagePopulator m_populator;
};
