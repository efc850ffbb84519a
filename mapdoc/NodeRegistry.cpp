/*
 * Keeps each registry's list as a doubly linked chain of entries that live inside the nodes
 * themselves. Add appends an entry or moves it from another registry, and Unlink splices it out.
 * Membership is read from the entry's registry pointer, so no call searches the list.
 */
#include "mapdoc/NodeRegistry.h"

#include "mapdoc/CBasicNode.h"

NodeRegistryEntry& NodeRegistry::EntryOf(const CBasicNode* node)
{
    // The entry is a member of the node, so a const node still yields a writable entry.
    return const_cast<CBasicNode*>(node)->RegistryEntry;
}

NodeRegistryEntry& NodeRegistry::Add(CBasicNode* node)
{
    NodeRegistryEntry& entry = EntryOf(node);
    if (entry.m_registry == this)
        return entry;
    // A node can be listed only once, so it leaves its old registry before it is appended here.
    if (entry.m_registry)
        entry.m_registry->Unlink(entry);
    entry.Node = node;
    entry.m_registry = this;
    entry.m_prev = m_last;
    entry.m_next = nullptr;
    (m_last ? m_last->m_next : m_first) = &entry;
    m_last = &entry;
    ++m_size;
    return entry;
}

// This must be called on the registry that lists the entry, because it adjusts that registry's
// ends and count.
void NodeRegistry::Unlink(NodeRegistryEntry& entry)
{
    (entry.m_prev ? entry.m_prev->m_next : m_first) = entry.m_next;
    (entry.m_next ? entry.m_next->m_prev : m_last) = entry.m_prev;
    entry.m_registry = nullptr;
    entry.m_prev = entry.m_next = nullptr;
    --m_size;
}

bool NodeRegistry::Remove(CBasicNode* node)
{
    NodeRegistryEntry& entry = EntryOf(node);
    if (entry.m_registry != this)
        return false;
    Unlink(entry);
    return true;
}

void NodeRegistry::Unlist(CBasicNode* node)
{
    NodeRegistryEntry& entry = EntryOf(node);
    if (entry.m_registry)
        entry.m_registry->Unlink(entry);
}

bool NodeRegistry::Contains(const CBasicNode* node) const { return EntryOf(node).m_registry == this; }

NodeRegistryEntry* NodeRegistry::Find(const CBasicNode* node)
{
    NodeRegistryEntry& entry = EntryOf(node);
    return entry.m_registry == this ? &entry : nullptr;
}

void NodeRegistry::Clear()
{
    for (NodeRegistryEntry* entry = m_first; entry;) {
        NodeRegistryEntry* next = entry->m_next;
        // Clear unlinks each entry but leaves its Node pointer as it was.
        entry->m_registry = nullptr;
        entry->m_prev = entry->m_next = nullptr;
        entry = next;
    }
    m_first = m_last = nullptr;
    m_size = 0;
}
