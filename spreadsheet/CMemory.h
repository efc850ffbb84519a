#pragma once
// Growable byte buffer that keeps its content zero-terminated, so readers can take the
// block as text. Starts with a zeroed block of 8192 bytes; appending doubles the
// capacity as often as needed.
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <string_view>
#include <vector>

class CMemory {
public:
    CMemory();

    // Appends n bytes after the last one written.
    void Append(const void* data, size_t n);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    // Forgets the content (the block is zeroed again, its capacity kept).
    void Clear();

    const char* GetText() const { return reinterpret_cast<const char*>(m_block.data()); }
    std::string_view View() const { return {GetText(), GetSize()}; }
    BYTE* GetData() { return m_block.data(); }
    // Index of the last byte written, -1 when empty.
    long long GetLastIndex() const { return m_last; }
    size_t GetSize() const { return static_cast<size_t>(m_last + 1); }
    size_t GetCapacity() const { return m_block.size(); }
    // A second word for the owner's use (0 at construction).
    DWORD m_extra = 0;

private:
    std::vector<BYTE> m_block;
    long long m_last = -1;
};
