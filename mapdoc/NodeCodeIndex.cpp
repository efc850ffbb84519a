/*
 * Indexes nodes by their Code in an open-addressing table with linear probing. The slot count is a
 * power of two with m_mask one less, and each slot keeps the full hash beside its node, so codes
 * are compared only on equal hashes; a null node marks an empty slot. The table is kept at most
 * half full, so every probe ends at an empty slot. Insert and Reserve grow it through Rehash, and
 * Erase closes gaps by moving later entries back.
 */
#include "mapdoc/NodeCodeIndex.h"

#include <cstring>
#include <functional>
#include <utility>

namespace {

// The table is at most half full, so that a search meets an empty slot soon.
constexpr std::size_t kMinSlots = 16;

std::size_t SlotsFor(std::size_t count)
{
    std::size_t slots = kMinSlots;
    // For 9 entries: 16 < 18, so 32 slots.
    while (slots < 2 * count)
        slots *= 2;
    return slots;
}

} // namespace

std::uint64_t NodeCodeIndex::Hash(std::string_view code) { return std::hash<std::string_view>()(code); }

std::size_t NodeCodeIndex::Locate(std::string_view code, std::uint64_t hash) const
{
    const Slot* slots = Slots();
    for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        const Slot& slot = slots[i];
        // The loop ends because at least half the slots are empty; it returns either the slot
        // holding the code or the empty slot where the code would go.
        if (!slot.node || (slot.hash == hash && slot.node->Code.view() == code))
            return i;
    }
}

CBasicNode* NodeCodeIndex::Find(std::string_view code) const
{
    if (m_count == 0)
        return nullptr;
    return Slots()[Locate(code, Hash(code))].node;
}

CBasicNode* NodeCodeIndex::Insert(CBasicNode* node, std::uint64_t hash)
{
    if (2 * (m_count + 1) > m_mask + 1 || !m_block.Data())
        Rehash(SlotsFor(m_count + 1), true);
    const std::string_view code = node->Code.view();
    Slot& slot = Slots()[Locate(code, hash)];
    // A duplicate code returns the node already stored and leaves the count unchanged.
    if (slot.node)
        return slot.node;
    slot = Slot{hash, node};
    ++m_count;
    return node;
}

void NodeCodeIndex::Erase(const CBasicNode* node)
{
    if (m_count == 0)
        return;
    Slot* slots = Slots();
    std::size_t hole = Locate(node->Code.view(), Hash(node->Code.view()));
    if (slots[hole].node != node)
        return;
    // The entries after the hole that would no longer be found across it move back into it.
    for (std::size_t next = (hole + 1) & m_mask; slots[next].node; next = (next + 1) & m_mask) {
        const std::size_t home = slots[next].hash & m_mask;
        // The entry stays when its home lies cyclically in (hole, next]: with 16 slots, hole 14
        // and next 1, home 15 stays but home 13 moves into the hole.
        const bool reachable = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (reachable)
            continue;
        slots[hole] = slots[next];
        hole = next;
    }
    slots[hole] = Slot{0, nullptr};
    --m_count;
}

void NodeCodeIndex::Clear()
{
    if (m_count != 0)
        std::memset(static_cast<void*>(Slots()), 0, (m_mask + 1) * sizeof(Slot));
    m_count = 0;
}

void NodeCodeIndex::Reserve(std::size_t count)
{
    if (2 * count > m_mask + 1 || !m_block.Data())
        Rehash(SlotsFor(count), false);
}

void NodeCodeIndex::Rehash(std::size_t capacity, bool populate)
{
    HugePageBlock old = std::move(m_block);
    const Slot* oldSlots = reinterpret_cast<const Slot*>(old.Data());
    const std::size_t oldCount = old.Data() ? m_mask + 1 : 0;
    m_block = HugePageBlock(capacity * sizeof(Slot));
    if (populate)
        m_block.PopulateAhead();
    m_mask = capacity - 1;
    Slot* slots = Slots();
    for (std::size_t i = 0; i < oldCount; ++i) {
        if (!oldSlots[i].node)
            continue;
        std::size_t at = oldSlots[i].hash & m_mask;
        // Old entries are distinct, so each is placed at the first empty slot from its home
        // without comparing codes.
        while (slots[at].node)
            at = (at + 1) & m_mask;
        slots[at] = oldSlots[i];
    }
}
