#include "shell/ShellLibrary.h"

#include "platform/base/FileSystem.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/LibraryIdentity.h"
#include "store/Query.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace shell {
namespace {

// The size of the file at `path` (UTF-8), -1 when there is none.
long long FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
}

} // namespace

ShellLibrary::ShellLibrary(std::string storePath) : m_path(std::move(storePath)), m_store(m_path) {}

StoreCheck ShellLibrary::ProbeStore() const
{
    // Looked at before the store is opened: opening makes an empty file.
    const bool existed = PathFileExists(m_path.c_str());
    const bool firstStart = !existed && !PathFileExists((m_path + ".BAK").c_str());
    int failure = 0;
    {
        store::SharedConnectionScope kept(m_store);
        Database db(m_path.c_str());
        Query q(db);
        q.get_int("select count(*) from sqlite_master");
        failure = q.last_error();
        // The library rows, read as the library pane reads them: a damaged page among them is
        // found before anything is written into the store.
        if (failure == 0 && q.get_int("select count(*) from sqlite_master where name = 'sinfo'") > 0) {
            q.get_result("select sid,spid,sname,stree, slist from sinfo order by spid, sid");
            while (q.next_row()) {
            }
            failure = q.last_error();
            q.release_result();
        }
    }
    // Damage anywhere in the store is found before anything is written into it: the file must
    // hold whole pages, its first page must decipher, and every page is read and its tables'
    // shape checked. An empty file where the store was is no new store either.
    StoreCheck check;
    if (failure == 0 && existed) {
        check.problem = store::DiagnoseStore(m_path.c_str(), true);
        if (check.problem == store::StoreProblem::ReadOnly)
            check.problem = store::StoreProblem::None;  // used, after start-up has said so
        if (check.problem != store::StoreProblem::None)
            failure = SQLITE_CORRUPT;
    }
    if (failure == 0 && firstStart) {
        store::SharedConnectionScope kept(m_store);
        failure = CTextDataBaseCore::PrepareTables();
    }
    if (failure == 0)
        return {};
    // A store that cannot be used is not kept open.
    m_store.Close();
    // A new store that could not be made leaves no empty file that a later start would take
    // for a store whose contents were lost.
    if (firstStart && FileSize(m_path) == 0)
        std::remove(m_path.c_str());
    if (check.problem == store::StoreProblem::None)
        check.problem = store::DiagnoseStore(m_path.c_str());
    if (check.problem == store::StoreProblem::None) {
        switch (failure & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: check.problem = store::StoreProblem::Damaged; break;
        case SQLITE_FULL: check.problem = store::StoreProblem::NoSpace; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: check.problem = store::StoreProblem::InUse; break;
        default: break;
        }
    }
    // Another connection's lock is not another program's store: the write-failure sentence says it.
    check.text = check.problem != store::StoreProblem::None && check.problem != store::StoreProblem::InUse
                     ? store::StoreProblemText(check.problem).str()
                     : store::StoreWriteFailureText(failure).str();
    return check;
}

void ShellLibrary::TakeStoreFrom(ShellLibrary& checked)
{
    if (&checked == this || checked.m_path != m_path)
        return;
    m_store = std::move(checked.m_store);
    checked.m_store = store::StoreConnection(checked.m_path);
}

int ShellLibrary::ReadSettingInt(const char* sql) const
{
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    return q.get_int(sql);
}

CString ShellLibrary::ReadSettingString(const char* sql) const
{
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    return CString(q.get_text(sql));
}

CString ShellLibrary::ReadTitleText() const { return ReadSettingString("select aname from ainit"); }
CString ShellLibrary::ReadStartPassword() const { return ReadSettingString("select apass from ainit"); }
int ShellLibrary::ReadLeftBarStartPage() const { return ReadSettingInt("select abar from ainit"); }
int ShellLibrary::ReadStartMode() const { return ReadSettingInt("select amode from ainit"); }

bool ShellLibrary::WriteStartPassword(const CString& stored) const
{
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    return q.execute("update ainit set apass = ?", {stored});
}

ItemDate ShellLibrary::ReadMapDate(int id) const
{
    ItemDate row;
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    if (q.get_result("select sname, sdate from sinfo where sid = ?", {id}) && q.next_row()) {
        row.found = true;
        row.name = CString(q.column_view(0));
        row.date = CString(q.column_view(1));
    }
    q.release_result();
    return row;
}

const LibraryName& ShellLibrary::Name() const
{
    if (!m_name) {
        store::SharedConnectionScope kept(m_store);
        Database db(m_path.c_str());
        Query q(db);
        m_name = store::LibraryIdentity::Read(q, m_path);
    }
    return *m_name;
}

void ShellLibrary::RenewName() const
{
    {
        store::SharedConnectionScope kept(m_store);
        Database db(m_path.c_str());
        Query q(db);
        store::LibraryIdentity::RenewId(q);
    }
    m_name.reset();
}

bool ShellLibrary::MapTextLost(int id) const
{
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    const bool lost = q.get_int("select exists(select 1 from sinfo where sid = ? and length(stag) > 0)", {id}) > 0;
    q.release_result();
    return lost;
}

std::int64_t ShellLibrary::MapTextBytes(int id) const
{
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    std::int64_t rowid = 0;
    if (q.get_result("select rowid from sinfo where sid = ?", {id}) && q.next_row())
        rowid = q.column_int64(0);
    q.release_result();
    return rowid > 0 ? std::max<std::int64_t>(0, q.value_bytes("sinfo", "sxml", rowid)) : 0;
}

ItemRow ShellLibrary::ReadMapRow(int id) const { return ReadItemRow(id, "sxml"); }

ItemRow ShellLibrary::ReadTaggedRow(int id) const { return ReadItemRow(id, "stag"); }

ItemRow ShellLibrary::ReadItemRow(int id, const char* column) const
{
    ItemRow row;
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    // The text is read on its own while the statement holds the row: a large item's text comes
    // straight from the store's pages, not through a copy of the whole value.
    // A number in its place is taken as its text, as a text column gives it.
    const std::string value(column);
    const std::string sql = "select sname, typeof(" + value + "), rowid, case when typeof(" + value +
                            ") in ('integer', 'real') then " + value + " end from sinfo where sid = ?";
    if (q.get_result(sql.c_str(), {id}) && q.next_row()) {
        row.found = true;
        row.name = q.column_text(0);
        const std::string_view type = q.column_view(1);
        std::string stored;
        // Every byte, a damaged text's stray zero bytes and what follows them included.
        if ((type == "text" || type == "blob") && q.read_whole_value("sinfo", column, q.column_int64(2), stored))
            row.content = CString(std::move(stored));
        else if (type == "integer" || type == "real")
            row.content = CString(q.column_view(3));
    }
    row.error = q.last_error();
    q.release_result();
    return row;
}

} // namespace shell
