#pragma once
// The map's index of its tree and free nodes by code: an open hash table of node pointers, each
// entry found again through its node's own Code. Indexing a node takes one slot of sixteen bytes
// and no allocation, and a table sized once for a map being read never grows while it fills.
// A node's code must not change while the node is indexed: it is taken out first (Erase) and
// put back with its new code (Insert).
#include "mapdoc/CBasicNode.h"
#include "mapdoc/HugePageBlock.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class NodeCodeIndex {
public:
    NodeCodeIndex() = default;
    NodeCodeIndex(const NodeCodeIndex&) = delete;
    NodeCodeIndex& operator=(const NodeCodeIndex&) = delete;

    // The node indexed under `code`, or null.
    CBasicNode* Find(std::string_view code) const;
    // Indexes the node under its code unless another node holds that code. Returns the node that
    // holds the code afterwards: `node` itself when it was added or was there already.
    CBasicNode* Insert(CBasicNode* node) { return Insert(node, Hash(node->Code.view())); }
    // The same with the code's hash (Hash) worked out before.
    CBasicNode* Insert(CBasicNode* node, std::uint64_t hash);
    // Brings the slot where a code of this hash is looked for towards the processor, for a run of
    // inserts that knows its codes ahead: each look-up in a large table otherwise waits for memory.
    void Prefetch(std::uint64_t hash) const
    {
        if (m_block.Data())
            __builtin_prefetch(Slots() + (hash & m_mask), 1);
    }
    static std::uint64_t Hash(std::string_view code);
    // Takes the node out when its code finds it.
    void Erase(const CBasicNode* node);
    // Forgets every node; the table keeps its room.
    void Clear();
    // Room for `count` nodes in all without growing.
    void Reserve(std::size_t count);
    // Has other threads take the table's pages from the system, while it is being filled.
    void PopulateAhead() { m_block.PopulateAhead(); }
    std::size_t size() const { return m_count; }

private:
    struct Slot {
        std::uint64_t hash;
        CBasicNode* node;  // null: the slot is empty
    };
    Slot* Slots() const { return reinterpret_cast<Slot*>(m_block.Data()); }
    // The slot that holds the code, or the empty slot where it would go.
    std::size_t Locate(std::string_view code, std::uint64_t hash) const;
    // A table of `capacity` slots holding the nodes indexed so far; `populate`: its pages are
    // taken ahead (PopulateAhead).
    void Rehash(std::size_t capacity, bool populate);

    HugePageBlock m_block;
    std::size_t m_mask = 0;  // slots - 1; the slot count is a power of two
    std::size_t m_count = 0;
};
