#include "mapdoc/NodeRegistry.h"

NodeRegistryEntry& NodeRegistry::Add(CBasicNode* node)
{
    auto found = m_index.find(node);
    if (found != m_index.end())
        return *found->second;
    m_entries.push_back(NodeRegistryEntry{node, {}});
    auto last = std::prev(m_entries.end());
    m_index.emplace(node, last);
    return *last;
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
