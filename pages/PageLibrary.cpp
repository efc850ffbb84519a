#include "pages/PageLibrary.h"

#include "store/Database.h"
#include "store/Query.h"

namespace pages {

namespace {

constexpr int kDefaultFolder = 1;
constexpr int kMapKind = 9;

// The library without its windows: the new map takes the next map id of the counter table.
class StoreWriter : public PageLibrary {
public:
    int AddMapItem(const CString& name, const CString& tag, const CString& xml, int, std::int64_t date) override
    {
        Database db(store::kStoreFileName);
        Query q(db);
        if (!q.execute("begin immediate"))
            return -1;
        const int sid = q.get_int("select max(zid) from zsid");
        bool ok = q.last_error() == 0 && sid > 0 && q.execute("update zsid set zid = ?", {sid + 1});
        ok = ok && q.execute("insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern) "
                             "values (?, ?, ?, ?, ?, ?, ?, 0, 0)",
                             {sid, kDefaultFolder, static_cast<long long>(date), name, tag, xml, kMapKind});
        // A commit the store refuses (busy past the wait) stores nothing: no id is handed out.
        ok = ok && q.execute("commit");
        if (!ok)
            q.execute("rollback");
        return ok ? sid : -1;
    }
    void SelectMap(int) override {}
    void MapDeleted(int) override {}
};

PageLibrary* g_installed = nullptr;

} // namespace

PageLibrary& StoreOnlyLibrary()
{
    static StoreWriter storeOnly;
    return storeOnly;
}

PageLibrary& Library() { return g_installed ? *g_installed : StoreOnlyLibrary(); }

void InstallPageLibrary(PageLibrary* library) { g_installed = library; }

} // namespace pages
