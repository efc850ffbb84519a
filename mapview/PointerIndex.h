#pragma once
// A table from addresses to numbers, kept in one array (open addressing with linear probing):
// the layout looks up an entry for every node of a map on each walk, and a table of a hundred
// thousand separately allocated nodes costs more to fill and to walk than the work it indexes.
// The null address is not a key.
#include "platform/base/LargeArrayAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PointerIndex {
public:
    // The number kept for `key`, or null; valid until the table next changes.
    const size_t* Find(const void* key) const;
    bool Contains(const void* key) const { return Find(key) != nullptr; }
    // Keeps `value` for `key` (replacing what it had).
    void Set(const void* key, size_t value);
    // Forgets `key`; false when it had nothing.
    bool Erase(const void* key);
    void Clear();
    // Asks for the memory where `key` is looked for, ahead of a Set or Find of it.
    void Prefetch(const void* key) const;
    // Makes room for `count` keys at once.
    void Reserve(size_t count);
    size_t size() const { return m_size; }

private:
    struct Slot {
        const void* Key = nullptr;
        size_t Value = 0;
    };
    size_t Home(const void* key) const;
    void Grow(size_t capacity);

    std::vector<Slot, LargeArrayAllocator<Slot>> m_slots;  // a power of two in size, at most three quarters full
    size_t m_size = 0;
};
