#pragma once
// One of the map's four node registries. Nodes are kept in the order they were registered, so
// everything that walks a registry (the writers above all) gives the same result on every run.
// A node carries its own place in the list (NodeRegistryEntry), so adding, finding and removing
// a node take constant time and no memory of their own: a map of 500,000 nodes is listed
// without a single allocation. A node is listed in one registry at a time, and a node that is
// destroyed leaves its registry by itself.
#include <cstddef>
#include <iterator>

class CBasicNode;
class NodeRegistry;

// A node's place in the registry that lists it.
class NodeRegistryEntry {
public:
    CBasicNode* Node = nullptr;

private:
    friend class NodeRegistry;
    NodeRegistry* m_registry = nullptr;
    NodeRegistryEntry* m_prev = nullptr;
    NodeRegistryEntry* m_next = nullptr;
};

class NodeRegistry {
public:
    NodeRegistry() = default;
    ~NodeRegistry() { Clear(); }
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    // Adds the node at the end; a node already present keeps its place, and one listed in
    // another registry leaves that one.
    NodeRegistryEntry& Add(CBasicNode* node);
    // Removes the node; false when it was not registered here.
    bool Remove(CBasicNode* node);
    // Whether the node is listed here; `node` must be a live node.
    bool Contains(const CBasicNode* node) const;
    NodeRegistryEntry* Find(const CBasicNode* node);
    // Unlists every node (the nodes stay as they are).
    void Clear();
    // Takes the node out of whichever registry lists it (a node being destroyed).
    static void Unlist(CBasicNode* node);

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    template <class Entry> class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NodeRegistryEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        Iterator() = default;
        explicit Iterator(Entry* entry) : m_entry(entry) {}
        reference operator*() const { return *m_entry; }
        pointer operator->() const { return m_entry; }
        Iterator& operator++()
        {
            m_entry = NodeRegistry::Next(m_entry);
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_entry == b.m_entry; }

    private:
        Entry* m_entry = nullptr;
    };
    using iterator = Iterator<NodeRegistryEntry>;
    using const_iterator = Iterator<const NodeRegistryEntry>;

    iterator begin() { return iterator(m_first); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(m_first); }
    const_iterator end() const { return const_iterator(); }

private:
    static NodeRegistryEntry& EntryOf(const CBasicNode* node);
    static NodeRegistryEntry* Next(NodeRegistryEntry* entry) { return entry->m_next; }
    static const NodeRegistryEntry* Next(const NodeRegistryEntry* entry) { return entry->m_next; }
    void Unlink(NodeRegistryEntry& entry);

    NodeRegistryEntry* m_first = nullptr;
    NodeRegistryEntry* m_last = nullptr;
    size_t m_size = 0;
};
