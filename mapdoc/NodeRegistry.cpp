#include "mapdoc/NodeRegistry.h"

NodeRegistryEntry& NodeRegistry::Add(CBasicNode* node)
{
    auto [slot, added] = m_index.try_emplace(node);
    if (!added)
        return *slot->second;
    try {
        m_entries.push_back(NodeRegistryEntry{node, {}});
    } catch (...) {
        m_index.erase(slot);
        throw;
    }
    slot->second = std::prev(m_entries.end());
    return *slot->second;
}

bool NodeRegistry::Remove(CBasicNode* node)
{
    auto found = m_index.find(node);
    if (found == m_index.end())
        return false;
    m_entries.erase(found->second);
    m_index.erase(found);
    return true;
}

NodeRegistryEntry* NodeRegistry::Find(const CBasicNode* node)
{
    auto found = m_index.find(node);
    return found == m_index.end() ? nullptr : &*found->second;
}

void NodeRegistry::Clear()
{
    m_entries.clear();
    m_index.clear();
}
