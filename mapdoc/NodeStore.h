#pragma once
// The memory of a map's nodes (tree, free and picture nodes) and their owner. Nodes sit in slots
// laid one after another in blocks: small blocks first, so that a small map takes little, and a
// block on huge pages for a map about to be read whole (Reserve), which takes its memory from the
// system in 2 MB steps instead of 4 KB ones. Tree and free nodes share slots of one size; picture
// nodes, larger and few, have slots of their own, so that the many tree nodes take no room they
// do not fill. A destroyed node's slot goes to the next node of its kind made. Nodes still in the
// store are destroyed with it.
#include "mapdoc/CFloatNode.h"
#include "mapdoc/CImageNode.h"
#include "mapdoc/CTreeNode.h"
#include "mapdoc/HugePageBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class NodeStore {
public:
    NodeStore() = default;
    ~NodeStore() { DestroyAllBut({}); }
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;

    // A new node, made with `args`.
    template <class Node, class... Args> Node* Make(Args&&... args)
    {
        constexpr bool picture = std::is_same_v<Node, CImageNode>;
        static_assert(sizeof(Node) <= (picture ? kPictureNodeBytes : kNodeBytes) && alignof(Node) <= kHeaderBytes);
        Pool& pool = picture ? m_pictures : m_nodes;
        char* slot = Take(pool);
        Node* node = nullptr;
        try {
            node = new (slot + kHeaderBytes) Node(std::forward<Args>(args)...);
        } catch (...) {
            Give(pool, slot);
            throw;
        }
        Mark(slot) = kLive;
        ++m_count;
        return node;
    }
    // Destroys a node of this store.
    void Destroy(CBasicNode* node);
    // Destroys every node but those listed.
    void DestroyAllBut(std::initializer_list<const CBasicNode*> kept);
    // Whether `node` is a node of this store; any pointer may be asked about (one to a node
    // destroyed already too).
    bool Contains(const void* node) const;
    std::size_t size() const { return m_count; }
    // How many nodes were destroyed so far: while it stays the same, every node that was in the
    // store is still there, at the address it had (a slot is given again only once freed).
    std::uint64_t Destroyed() const { return m_destroyed; }
    // Room for `count` more tree nodes without another block.
    void Reserve(std::size_t count);
    // Has other threads take the pages of the block Reserve added from the system, while the nodes
    // are being made (see HugePageBlock::PopulateAhead).
    void PopulateReserved();
    // A run of fresh slots that one thread fills with nodes while other threads fill theirs
    // (a large map read on several threads). The store counts the nodes when the batch comes back
    // (Adopt); slots left over go to the nodes made later.
    // The batch's slots are either slots of destroyed nodes (a map read again in place of the
    // one held) or a run of fresh ones.
    class Batch {
    public:
        template <class Node, class... Args> Node* Make(Args&&... args)
        {
            static_assert(sizeof(Node) <= kNodeBytes && alignof(Node) <= kHeaderBytes);
            char* slot = Next();
            Node* node = new (slot + kHeaderBytes) Node(std::forward<Args>(args)...);
            Mark(slot) = kLive;
            ++m_made;
            return node;
        }

        // Calls `visit` with the batch's nodes, in the order they were made.
        template <class Visit> void ForEachMade(Visit visit) const
        {
            for (std::size_t i = 0; i < m_made; ++i)
                visit(NodeIn(SlotAt(i)));
        }

    private:
        friend class NodeStore;
        char* SlotAt(std::size_t i) const { return m_reused.empty() ? m_first + i * kSlotBytes : m_reused[i]; }
        char* Next()
        {
            if (m_made == m_count)
                throw std::bad_alloc();  // more nodes than the batch was taken for
            char* slot = SlotAt(m_made);
            if (!m_reused.empty())
                Unpoison(slot);
            return slot;
        }

        std::vector<char*> m_reused;
        char* m_first = nullptr;
        std::size_t m_count = 0;
        std::size_t m_made = 0;
    };
    // Slots for `count` nodes, taken on the thread that owns the store.
    Batch TakeBatch(std::size_t count);
    // The batch's nodes become the store's; back on the thread that owns the store.
    void Adopt(const Batch& batch);

    // Calls `visit` with every node: the tree and free nodes in the order of their slots, then
    // the picture nodes in theirs.
    template <class Visit> void ForEach(Visit visit) const
    {
        for (const Pool* pool : {&m_nodes, &m_pictures}) {
            for (const Block& block : pool->blocks) {
                for (std::size_t i = 0; i < block.used; ++i) {
                    char* slot = block.memory.Data() + i * pool->slotBytes;
                    if (Mark(slot) == kLive)
                        visit(NodeIn(slot));
                }
            }
        }
    }

private:
    static constexpr std::size_t kHeaderBytes = 16;
    static constexpr std::size_t kNodeBytes = (std::max(sizeof(CTreeNode), sizeof(CFloatNode)) + 15) / 16 * 16;
    static constexpr std::size_t kSlotBytes = kHeaderBytes + kNodeBytes;
    static constexpr std::size_t kPictureNodeBytes = (std::max(kNodeBytes, sizeof(CImageNode)) + 15) / 16 * 16;
    static constexpr std::uint64_t kLive = 0x4C495645u;

    struct Block {
        HugePageBlock memory;
        std::size_t capacity = 0;  // slots
        std::size_t used = 0;      // slots handed out at least once
    };
    // Slots of one size and their blocks.
    struct Pool {
        explicit Pool(std::size_t nodeBytes) : nodeBytes(nodeBytes), slotBytes(kHeaderBytes + nodeBytes) {}
        const std::size_t nodeBytes;
        const std::size_t slotBytes;
        std::vector<Block> blocks;
        // Slots whose node was destroyed, the last freed first.
        std::vector<char*> free;
    };

    // Under the address sanitizer a destroyed node's slot may not be touched until it is given out.
    static void Unpoison(char* slot);
    static std::uint64_t& Mark(char* slot) { return *reinterpret_cast<std::uint64_t*>(slot); }
    static CBasicNode* NodeIn(char* slot) { return std::launder(reinterpret_cast<CBasicNode*>(slot + kHeaderBytes)); }
    static char* Take(Pool& pool);
    static void Give(Pool& pool, char* slot);
    static void AddBlock(Pool& pool, std::size_t slots);
    static bool Holds(const Pool& pool, const char* node);
    // The pool a live node of the store sits in (the picture nodes' pool has few blocks).
    Pool& PoolOf(const CBasicNode* node)
    {
        return Holds(m_pictures, reinterpret_cast<const char*>(node)) ? m_pictures : m_nodes;
    }

    Pool m_nodes{kNodeBytes};
    Pool m_pictures{kPictureNodeBytes};
    std::size_t m_count = 0;
    std::uint64_t m_destroyed = 0;
    // Whether the last block of m_nodes was added by Reserve and its pages are not yet taken ahead.
    bool m_reservedBlock = false;
};
