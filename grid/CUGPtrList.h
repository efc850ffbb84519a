#pragma once
// An indexed list of registered objects (fonts, cell types, data sources) with a parameter
// and four spare values each.
#include <vector>

class CUGPtrList {
public:
    // Index of the entry now holding `pointer`; the list grows by ten entries when full.
    int AddPointer(void* pointer, long param = 0, long extra1 = 0, long extra2 = 0, long extra3 = 0, long extra4 = 0);
    void* GetPointer(int index) const;
    // 0 done, 1 index outside the list, 2 a free entry.
    int SetParam(int index, long param);
    long GetParam(int index) const;
    int EmptyList();
    int GetMaxCount() const { return static_cast<int>(m_entries.size()); }
    int GetCount() const { return m_used; }

private:
    struct Entry {
        int inUse = 0;
        void* pointer = nullptr;
        long param = 0;
        long extra[4] = {0, 0, 0, 0};
    };
    std::vector<Entry> m_entries;
    int m_used = 0;
};
