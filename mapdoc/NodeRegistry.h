#pragma once
// One of the map's four node registries: each registered node with the small record
// that layout writes for it. Nodes are kept in the order they were registered, so
// everything that walks a registry (the writers above all) gives the same result on
// every run; lookups and removals by node take constant time.
#include <cstddef>
#include <iterator>
#include <list>
#include <unordered_map>

class CBasicNode;

struct NodeRegistryEntry {
    CBasicNode* Node = nullptr;
    int Words[16] = {};  // measured box and position, written by layout
};

class NodeRegistry {
public:
    using Entries = std::list<NodeRegistryEntry>;

    // Adds the node with a new record; a node already present keeps its record.
    NodeRegistryEntry& Add(CBasicNode* node);
    // Removes the node with its record; false when it was not registered.
    bool Remove(CBasicNode* node);
    bool Contains(const CBasicNode* node) const { return m_index.count(node) != 0; }
    NodeRegistryEntry* Find(const CBasicNode* node);
    void Clear();
    // Room for `count` nodes in all, so that adding that many finds its index made.
    void Reserve(size_t count) { m_index.reserve(count); }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    Entries::iterator begin() { return m_entries.begin(); }
    Entries::iterator end() { return m_entries.end(); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

private:
    Entries m_entries;
    std::unordered_map<const CBasicNode*, Entries::iterator> m_index;
};
