/*
 * Maps names to texts through a fixed count of buckets, each a singly linked chain owned from its
 * head. Add and Lookup both pick the chain with Bucket and compare with Equal, so both follow the
 * table's case setting. A new name goes to the front of its chain, and an existing name only has
 * its value replaced.
 */
#include "spreadsheet/COXHashTable.h"

#include <cstring>
#include <strings.h>

// A bucket count of zero or below becomes one, so Bucket never takes a modulo by zero.
COXHashTable::COXHashTable(int buckets, int caseSensitive)
    : m_caseSensitive(caseSensitive), m_buckets(static_cast<size_t>(buckets > 0 ? buckets : 1))
{
}

unsigned COXHashTable::Bucket(const char* name) const
{
    unsigned h = 0;  // unsigned arithmetic wraps where the signed sum would overflow
    for (const char* p = name; *p != '\0'; ++p) {
        int c = static_cast<signed char>(*p);
        if (!m_caseSensitive && c >= 'A' && c <= 'Z')
            c += 32;
        h = h * 33u + static_cast<unsigned>(c);
    }
    return h % static_cast<unsigned>(m_buckets.size());
}

bool COXHashTable::Equal(const std::string& a, const char* b) const
{
    return m_caseSensitive ? a == b : strcasecmp(a.c_str(), b) == 0;
}

void COXHashTable::Add(const char* name, const std::string& value)
{
    if (name == nullptr)
        return;
    const unsigned bucket = Bucket(name);
    for (Entry* e = m_buckets[bucket].get(); e != nullptr; e = e->next.get()) {
        if (Equal(e->name, name)) {
            e->value = value;
            return;
        }
    }
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->value = value;
    entry->bucket = bucket;
    // The new entry takes over the chain's old head and becomes the head itself.
    entry->next = std::move(m_buckets[bucket]);
    m_buckets[bucket] = std::move(entry);
}

const std::string* COXHashTable::Lookup(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Entry* e = m_buckets[Bucket(name)].get(); e != nullptr; e = e->next.get())
        if (Equal(e->name, name))
            return &e->value;
    return nullptr;
}
