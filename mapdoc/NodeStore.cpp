/*
 * Hands out and takes back the slots that hold nodes. Each slot is a 16-byte header, whose first
 * word marks a live node, followed by the node. Take reuses a freed slot first, otherwise it cuts
 * the next slot from the last block. Give clears the mark and stacks the slot. Every walk over the
 * slots trusts the mark alone. Batches let other threads fill slots that TakeBatch set aside, and
 * Adopt counts the nodes made.
 */
#include "mapdoc/NodeStore.h"

#include "platform/base/AlignedMapping.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define NODE_STORE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define NODE_STORE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define NODE_STORE_POISON(p, n) ((void)(p), (void)(n))
#define NODE_STORE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// A map's first nodes come in small blocks, each twice the one before up to the largest.
constexpr std::size_t kFirstBlockSlots = 16;
constexpr std::size_t kLargestGrownSlots = 8192;

} // namespace

void NodeStore::AddBlock(Pool& pool, std::size_t slots)
{
    Block block;
    block.memory = HugePageBlock(slots * pool.slotBytes);
    // Capacity comes from the size the block reports, not from `slots`.
    block.capacity = block.memory.Size() / pool.slotBytes;
    pool.blocks.push_back(std::move(block));
}

char* NodeStore::Take(Pool& pool)
{
    if (!pool.free.empty()) {
        char* slot = pool.free.back();
        pool.free.pop_back();
        NODE_STORE_UNPOISON(slot + kHeaderBytes, pool.nodeBytes);
        return slot;
    }
    if (pool.blocks.empty() || pool.blocks.back().used == pool.blocks.back().capacity) {
        const std::size_t last = pool.blocks.empty() ? 0 : pool.blocks.back().capacity;
        // Block sizes double from the last block's capacity: 2·0 is clamped up to 16, then 32, 64
        // and so on up to 8192. Every later grown block then stays at 8192.
        AddBlock(pool, std::clamp(2 * last, kFirstBlockSlots, kLargestGrownSlots));
    }
    Block& block = pool.blocks.back();
    return block.memory.Data() + block.used++ * pool.slotBytes;
}

void NodeStore::Give(Pool& pool, char* slot)
{
    // The mark is cleared before the body is poisoned, so walks skip this slot. The header itself
    // is never poisoned.
    Mark(slot) = 0;
    NODE_STORE_POISON(slot + kHeaderBytes, pool.nodeBytes);
    pool.free.push_back(slot);
}

void NodeStore::Destroy(CBasicNode* node)
{
    Pool& pool = PoolOf(node);
    char* slot = reinterpret_cast<char*>(node) - kHeaderBytes;
    node->~CBasicNode();
    --m_count;
    ++m_destroyed;
    Give(pool, slot);
}

void NodeStore::DestroyAllBut(std::initializer_list<const CBasicNode*> kept)
{
    for (Pool* pool : {&m_nodes, &m_pictures}) {
        for (Block& block : pool->blocks) {
            for (std::size_t i = 0; i < block.used; ++i) {
                char* slot = block.memory.Data() + i * pool->slotBytes;
                if (Mark(slot) != kLive)
                    continue;
                CBasicNode* node = NodeIn(slot);
                // Destroy neither adds nor moves blocks, so the blocks being walked stay valid.
                if (std::find(kept.begin(), kept.end(), node) == kept.end())
                    Destroy(node);
            }
        }
    }
}

bool NodeStore::Holds(const Pool& pool, const char* p)
{
    for (const Block& block : pool.blocks) {
        const char* base = block.memory.Data();
        if (p < base + kHeaderBytes || p >= base + block.used * pool.slotBytes)
            continue;
        const auto offset = static_cast<std::size_t>(p - base - kHeaderBytes);
        // Inside a used block, a pointer is a node only at a slot's node part. With 96-byte slots,
        // base+112 is the node of slot 1, while base+100 is not a node. A freed slot fails on its
        // mark.
        return offset % pool.slotBytes == 0 && Mark(const_cast<char*>(p) - kHeaderBytes) == kLive;
    }
    return false;
}

bool NodeStore::Contains(const void* node) const
{
    const char* p = static_cast<const char*>(node);
    return Holds(m_nodes, p) || Holds(m_pictures, p);
}

void NodeStore::Reserve(std::size_t count)
{
    std::size_t room = m_nodes.free.size();
    if (!m_nodes.blocks.empty())
        room += m_nodes.blocks.back().capacity - m_nodes.blocks.back().used;
    // Example: 100 freed slots plus 50 left in the last block cover a count of 150. A count of
    // 500,000 instead gets a new block of 499,900 slots.
    if (room >= count)
        return;
    // The current block's rest is left as it is: a new block takes all that is missing, so that
    // a large map lies in one huge-page block.
    AddBlock(m_nodes, count - m_nodes.free.size());
    m_reservedBlock = true;
}

void NodeStore::PopulateReserved()
{
    // Only the block that Reserve added is populated, and only once.
    if (m_reservedBlock)
        m_nodes.blocks.back().memory.PopulateAhead();
    m_reservedBlock = false;
}

NodeStore::Batch NodeStore::TakeBatch(std::size_t count)
{
    Batch batch;
    batch.m_count = count;
    if (count == 0)
        return batch;
    // The slots of destroyed nodes first, so that a map read again takes the memory of the one
    // it replaces.
    std::vector<char*>& free = m_nodes.free;
    // A batch is either all reused slots or one fresh run. With too few freed slots, those slots
    // stay for Take and the batch takes fresh ones.
    if (free.size() >= count) {
        batch.m_reused.assign(free.end() - static_cast<std::ptrdiff_t>(count), free.end());
        free.resize(free.size() - count);
        return batch;
    }
    std::vector<Block>& blocks = m_nodes.blocks;
    if (blocks.empty() || blocks.back().capacity - blocks.back().used < count)
        AddBlock(m_nodes, std::max(count, kLargestGrownSlots));
    Block& block = blocks.back();
    batch.m_first = block.memory.Data() + block.used * kSlotBytes;
    block.used += count;
    return batch;
}

void NodeStore::Adopt(const Batch& batch)
{
    m_count += batch.m_made;
    // Slots past the nodes made go to the free list, poisoned like the slots of destroyed nodes.
    for (std::size_t i = batch.m_made; i < batch.m_count; ++i) {
        char* slot = batch.SlotAt(i);
        NODE_STORE_POISON(slot + kHeaderBytes, kNodeBytes);
        m_nodes.free.push_back(slot);
    }
}

void NodeStore::Unpoison(char* slot)
{
    NODE_STORE_UNPOISON(slot + kHeaderBytes, kNodeBytes);
    (void)slot;
}
