#pragma once
// Growable byte buffer that keeps its content zero-terminated, so readers can take the
// block as text. Starts with a zeroed block of 8192 bytes; appending doubles the
// capacity as often as needed. The block grows in place where the allocator can (large
// blocks are remapped rather than copied), and the room past the terminator is not
// written until it is used, so a large buffer holds only the memory its text fills.
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

class CMemory {
public:
    CMemory();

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

private:
    // Room for `needed` bytes, the capacity doubled as often as it takes.
    void Reserve(size_t needed);

    struct Free {
        void operator()(BYTE* block) const { std::free(block); }
    };
    std::unique_ptr<BYTE, Free> m_block;
    size_t m_capacity = 0;
    long long m_last = -1;
};
