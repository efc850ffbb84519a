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

void NodeStore::AddBlock(std::size_t slots)
{
    Block block;
    block.memory = HugePageBlock(slots * kSlotBytes);
    block.capacity = block.memory.Size() / kSlotBytes;
    m_blocks.push_back(std::move(block));
}

char* NodeStore::Take()
{
    if (!m_free.empty()) {
        char* slot = m_free.back();
        m_free.pop_back();
        NODE_STORE_UNPOISON(slot + kHeaderBytes, kNodeBytes);
        return slot;
    }
    if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity) {
        const std::size_t last = m_blocks.empty() ? 0 : m_blocks.back().capacity;
        AddBlock(std::clamp(2 * last, kFirstBlockSlots, kLargestGrownSlots));
    }
    Block& block = m_blocks.back();
    return block.memory.Data() + block.used++ * kSlotBytes;
}

void NodeStore::Give(char* slot)
{
    Mark(slot) = 0;
    NODE_STORE_POISON(slot + kHeaderBytes, kNodeBytes);
    m_free.push_back(slot);
}

void NodeStore::Destroy(CBasicNode* node)
{
    char* slot = reinterpret_cast<char*>(node) - kHeaderBytes;
    node->~CBasicNode();
    --m_count;
    Give(slot);
}

void NodeStore::DestroyAllBut(std::initializer_list<const CBasicNode*> kept)
{
    for (Block& block : m_blocks) {
        for (std::size_t i = 0; i < block.used; ++i) {
            char* slot = block.memory.Data() + i * kSlotBytes;
            if (Mark(slot) != kLive)
                continue;
            CBasicNode* node = NodeIn(slot);
            if (std::find(kept.begin(), kept.end(), node) == kept.end())
                Destroy(node);
        }
    }
}

bool NodeStore::Contains(const void* node) const
{
    const char* p = static_cast<const char*>(node);
    for (const Block& block : m_blocks) {
        const char* base = block.memory.Data();
        if (p < base + kHeaderBytes || p >= base + block.used * kSlotBytes)
            continue;
        const auto offset = static_cast<std::size_t>(p - base - kHeaderBytes);
        return offset % kSlotBytes == 0 && Mark(const_cast<char*>(p) - kHeaderBytes) == kLive;
    }
    return false;
}

void NodeStore::Reserve(std::size_t count)
{
    std::size_t room = m_free.size();
    if (!m_blocks.empty())
        room += m_blocks.back().capacity - m_blocks.back().used;
    if (room >= count)
        return;
    // The current block's rest is left as it is: a new block takes all that is missing, so that
    // a large map lies in one huge-page block, whose pages other threads take from the system
    // while the nodes are being made.
    AddBlock(count - m_free.size());
    m_blocks.back().memory.PopulateAhead();
}

NodeStore::Batch NodeStore::TakeBatch(std::size_t count)
{
    Batch batch;
    batch.m_count = count;
    if (count == 0)
        return batch;
    // The slots of destroyed nodes first, so that a map read again takes the memory of the one
    // it replaces.
    if (m_free.size() >= count) {
        batch.m_reused.assign(m_free.end() - static_cast<std::ptrdiff_t>(count), m_free.end());
        m_free.resize(m_free.size() - count);
        return batch;
    }
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < count)
        AddBlock(std::max(count, kLargestGrownSlots));
    Block& block = m_blocks.back();
    batch.m_first = block.memory.Data() + block.used * kSlotBytes;
    block.used += count;
    return batch;
}

void NodeStore::Adopt(const Batch& batch)
{
    m_count += batch.m_made;
    for (std::size_t i = batch.m_made; i < batch.m_count; ++i) {
        char* slot = batch.SlotAt(i);
        NODE_STORE_POISON(slot + kHeaderBytes, kNodeBytes);
        m_free.push_back(slot);
    }
}

void NodeStore::Unpoison(char* slot)
{
    NODE_STORE_UNPOISON(slot + kHeaderBytes, kNodeBytes);
    (void)slot;
}
