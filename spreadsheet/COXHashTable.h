#pragma once
// Chained hash table from names to texts, used by the XML parser for its entities.
#include <memory>
#include <string>
#include <vector>

class COXHashTable {
public:
    COXHashTable(int buckets, int caseSensitive);
    virtual ~COXHashTable() = default;

    // Adds a name or replaces the value of an existing one.
    void Add(const char* name, const std::string& value);
    // The value of a name (exact match, case as the table was made), or null.
    const std::string* Lookup(const char* name) const;
    // h starts at 0 and becomes h * 33 + c for every (signed) byte; a case-insensitive
    // table counts an upper-case byte as c + 32. The bucket is h modulo the count.
    unsigned Bucket(const char* name) const;
    // Calls f(name, value) for every entry.
    template <typename F>
    void ForEach(F f) const
    {
        for (const auto& head : m_buckets)
            for (const Entry* e = head.get(); e != nullptr; e = e->next.get())
                f(e->name, e->value);
    }

private:
    struct Entry {
        std::unique_ptr<Entry> next;
        std::string name;
        std::string value;
        unsigned bucket = 0;
    };
    bool Equal(const std::string& a, const char* b) const;

    int m_caseSensitive;
    std::vector<std::unique_ptr<Entry>> m_buckets;
};
