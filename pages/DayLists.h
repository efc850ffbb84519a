#pragma once
// The maps of the library by the day they are dated on, shared by the calendar page and the
// calendar's day callback: one record per day key (the local midnight of the day as seconds
// since 1970, cut to 32 bits) with the maps of that day in the order the store gave them.
// Each map keeps its row id beside its name, so removing a day's maps removes exactly those
// rows and never another item that happens to share a name.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <map>
#include <vector>

namespace pages {

struct DatedItem {
    int sid = 0;
    CString name;
};

struct DayRecord {
    BYTE flag = 0;
    std::vector<DatedItem> items;
};

class DayLists {
public:
    // The program's one set of day lists.
    static DayLists& Program();

    // The day key of a time value: the local midnight of its day.
    static DWORD DayKeyOf(std::int64_t time);

    void Clear() { m_days.clear(); }
    const DayRecord* Find(DWORD key) const;
    DayRecord& FindOrAdd(DWORD key) { return m_days[key]; }
    void Append(DWORD key, int sid, const CString& name) { m_days[key].items.push_back({sid, name}); }
    size_t DayCount() const { return m_days.size(); }

    // Reads every library map with its date from the store into fresh lists.
    void Load();
    // Removes the maps listed on the day from the library (by row id) and empties its record;
    // returns how many rows went.
    int DeleteDay(DWORD key);

private:
    std::map<DWORD, DayRecord> m_days;
};

} // namespace pages
