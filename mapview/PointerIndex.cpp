/*
 * Keeps every entry in one power-of-two array and probes linearly from each key's home slot. A
 * slot with a null key counts as empty, which is why null keys are refused. Set grows the array
 * before it passes three quarters full, and Grow reinserts every key. Erase pulls later keys of a
 * run back, so that Find can stop at the first empty slot.
 */
#include "mapview/PointerIndex.h"

#include <utility>

size_t PointerIndex::Home(const void* key) const
{
    // Addresses are aligned and close together: their bits are mixed before the low ones are taken.
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(key);
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    // The mask only works because the size is a power of two. With 16 slots it keeps the low four
    // bits.
    return static_cast<size_t>(h) & (m_slots.size() - 1);
}

const size_t* PointerIndex::Find(const void* key) const
{
    if (!key || m_slots.empty())
        return nullptr;
    // The loop always ends: at most three quarters of the slots are full, so an empty one is
    // reached.
    for (size_t at = Home(key);; at = (at + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[at];
        if (slot.Key == key)
            return &slot.Value;
        if (!slot.Key)
            return nullptr;
    }
}

void PointerIndex::Prefetch(const void* key) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[Home(key)]);
}

void PointerIndex::Set(const void* key, size_t value)
{
    if (!key)
        return;
    // With 16 slots and 11 keys, a twelfth gives 48, not above 48, so no growth happens. A
    // thirteenth gives 52 and doubles the table to 32.
    if ((m_size + 1) * 4 > m_slots.size() * 3)
        Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
    for (size_t at = Home(key);; at = (at + 1) & (m_slots.size() - 1)) {
        Slot& slot = m_slots[at];
        if (slot.Key == key) {
            slot.Value = value;
            return;
        }
        if (!slot.Key) {
            slot = Slot{key, value};
            ++m_size;
            return;
        }
    }
}

bool PointerIndex::Erase(const void* key)
{
    if (!key || m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    size_t hole = Home(key);
    while (m_slots[hole].Key != key) {
        if (!m_slots[hole].Key)
            return false;
        hole = (hole + 1) & mask;
    }
    // Later keys of the same run move back into the hole when their home allows it, so every key
    // stays reachable from its home without a gap.
    for (size_t at = (hole + 1) & mask; m_slots[at].Key; at = (at + 1) & mask) {
        const size_t home = Home(m_slots[at].Key);
        // Compares the distances back from `at`. With mask 15, hole 5 and at 7, a home of 6 gives
        // 1 < 2, so that key must stay. A home of 4 gives 3, so it moves into the hole.
        const bool homeBeyondHole = ((at - home) & mask) < ((at - hole) & mask);
        if (homeBeyondHole)
            continue;
        m_slots[hole] = m_slots[at];
        hole = at;
    }
    m_slots[hole] = Slot{};
    --m_size;
    return true;
}

void PointerIndex::Clear()
{
    if (m_size == 0)
        return;
    for (Slot& slot : m_slots)
        slot = Slot{};
    m_size = 0;
}

void PointerIndex::Reserve(size_t count)
{
    size_t capacity = 16;
    // Uses the same three-quarters bound as Set: a count of 13 needs 52 > 48, so it reserves 32
    // slots.
    while (capacity * 3 < count * 4)
        capacity *= 2;
    if (capacity > m_slots.size())
        Grow(capacity);
}

void PointerIndex::Grow(size_t capacity)
{
    std::vector<Slot, LargeArrayAllocator<Slot>> old(capacity);
    old.swap(m_slots);
    // Set counts each reinserted key again. The new array is larger, so Set never grows it here.
    m_size = 0;
    for (const Slot& slot : old)
        if (slot.Key)
            Set(slot.Key, slot.Value);
}
