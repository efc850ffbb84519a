/*
 * Groups the stored maps (rows of sinfo with stree = 9) by local calendar day in one program-wide
 * DayLists. Load rebuilds the groups from the store, and Find looks one day up by key. DeleteDay
 * removes a day's maps inside one transaction. Only after that transaction commits does it empty
 * the day's record and tell the library about each map.
 */
#include "pages/DayLists.h"

#include "controls/CCalendarCtrl.h"
#include "pages/PageLibrary.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <ctime>

namespace pages {

DayLists& DayLists::Program()
{
    // A function-local static gives one instance, created on the first call.
    static DayLists lists;
    return lists;
}

DWORD DayLists::DayKeyOf(std::int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    // A time that cannot be converted to local time gets the key 0.
    if (!localtime_r(&seconds, &local))
        return 0;
    // The time of day is dropped, so 09:00 and 21:30 on the same local date give the same key.
    const COleDateTime day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0);
    return static_cast<DWORD>(CCalendarCtrl::DateToTime64(day));
}

const DayRecord* DayLists::Find(DWORD key) const
{
    auto it = m_days.find(key);
    return it == m_days.end() ? nullptr : &it->second;
}

void DayLists::Load()
{
    Clear();
    Database db(store::kStoreFileName);
    Query q(db);
    q.get_result("select sid, sname, sdate from sinfo where stree = 9");
    // Many maps share a day: the day of a time value is worked out once per distinct value.
    std::map<std::int64_t, DWORD> keyOfTime;
    while (q.next_row()) {
        const int sid = q.column_int(0);
        const char* name = q.column_text(1);
        // The stored date is read as a double and truncated to whole seconds.
        const auto time = static_cast<std::int64_t>(q.column_double(2));
        auto found = keyOfTime.find(time);
        if (found == keyOfTime.end())
            found = keyOfTime.emplace(time, DayKeyOf(time)).first;
        Append(found->second, sid, CString(name ? name : ""));
    }
    q.release_result();
}

int DayLists::DeleteDay(DWORD key)
{
    auto it = m_days.find(key);
    // For an unknown day, or one with no items, nothing is touched and 0 is returned.
    if (it == m_days.end() || it->second.items.empty())
        return 0;
    int removed = 0;
    {
        // The day's maps go together with their node-search rows and node pages, all or none:
        // a day whose delete fails keeps every map, in the store and in the tree.
        Database db(store::kStoreFileName);
        Query q(db);
        // SQLite's "begin immediate" takes the write lock at the start; if it cannot be taken, 0
        // is returned with nothing changed.
        if (!q.execute("begin immediate"))
            return 0;
        bool ok = true;
        std::vector<int> sids;
        for (const DatedItem& item : it->second.items) {
            if (PageLibrary* library = Library())
                library->SelectMap(item.sid);
            ok = q.execute("delete from sinfo where sid = ? and stree = 9", {item.sid});
            if (!ok)
                break;
            sids.push_back(item.sid);
            ++removed;
        }
        // The node-search rows and pages of the collected sids are deleted in the same
        // transaction, and only if every sinfo delete succeeded.
        ok = ok && CTextDataBaseCore::DeleteMapRows(q, sids);
        if (ok)
            ok = q.execute("commit");
        if (!ok) {
            // After a rollback nothing was deleted, so 0 is returned even when the loop had
            // counted rows.
            q.execute("rollback");
            return 0;
        }
    }
    // Memory changes only after the commit. The items are moved out before the record is reset, so
    // the library can be told about each one; the day's key stays in m_days with an empty record.
    const std::vector<DatedItem> gone = std::move(it->second.items);
    it->second = DayRecord{};
    if (PageLibrary* library = Library())
        for (const DatedItem& item : gone)
            library->MapDeleted(item.sid);
    return removed;
}

} // namespace pages
