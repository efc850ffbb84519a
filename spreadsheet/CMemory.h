#pragma once
// Growable byte buffer that keeps its content zero-terminated, so readers can take the
// block as text. Starts with a zeroed block of 8192 bytes; appending doubles the
// capacity as often as needed, and the room past the terminator is not written until it is
// used. Blocks of a few megabytes and more (a large table's text) are mapped from the system
// on their own and asked for huge pages: touching that much fresh memory page by page costs
// far more than writing the text into it. A mapped block grows by moving its pages into the
// larger mapping, not by copying them, so a growing text is not held twice at its largest.
#include "platform/base/AlignedMapping.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

class CMemory {
public:
    static constexpr bool kSanitized = kAddressSanitized;

    // Under the address sanitizer every block comes from the ordinary heap by default, where
    // it can be checked; mapped blocks can still be asked for.
    explicit CMemory(bool ordinaryHeapOnly = kSanitized);

    // Appends n bytes after the last one written.
    void Append(const void* data, size_t n);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    // Puts n bytes in at `offset` (at most the size), moving what follows behind them.
    void Insert(size_t offset, const void* data, size_t n);
    // Drops the bytes from `size` on (nothing when the content is not longer).
    void Truncate(size_t size);
    // Forgets the content (the block is zeroed again, its capacity kept).
    void Clear();

    const char* GetText() const { return reinterpret_cast<const char*>(m_block.get()); }
    std::string_view View() const { return {GetText(), GetSize()}; }
    BYTE* GetData() { return m_block.get(); }
    // Index of the last byte written, -1 when empty.
    long long GetLastIndex() const { return m_last; }
    size_t GetSize() const { return static_cast<size_t>(m_last + 1); }
    size_t GetCapacity() const { return m_capacity; }
    // A second word for the owner's use (0 at construction).
    DWORD m_extra = 0;

    // Blocks of this capacity and more are mapped on their own.
    static constexpr size_t kMappedFrom = 4u * 1024u * 1024u;
    bool IsMapped() const { return m_block.get_deleter().mapped != 0; }

private:
    // Room for `needed` bytes, the capacity doubled as often as it takes.
    void Reserve(size_t needed);

    // Frees a block from the heap, or unmaps one of `mapped` bytes.
    struct Release {
        size_t mapped;
        void operator()(BYTE* block) const;
    };
    std::unique_ptr<BYTE, Release> m_block;
    bool m_heapOnly;
    size_t m_capacity = 0;
    long long m_last = -1;
};
