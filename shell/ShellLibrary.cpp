#include "shell/ShellLibrary.h"

#include "platform/base/FileSystem.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>

namespace shell {

ShellLibrary::ShellLibrary(std::string storePath) : m_path(std::move(storePath)), m_store(m_path) {}

StoreCheck ShellLibrary::ProbeStore() const
{
    // Looked at before the store is opened: opening makes an empty file.
    const bool firstStart = !PathFileExists(m_path.c_str()) && !PathFileExists((m_path + ".BAK").c_str());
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
    if (failure == 0 && firstStart) {
        store::SharedConnectionScope kept(m_store);
        failure = CTextDataBaseCore::PrepareTables();
    }
    if (failure == 0)
        return {};
    // A store that cannot be used is not kept open.
    m_store.Close();
    StoreCheck check;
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

ItemRow ShellLibrary::ReadMapRow(int id) const
{
    ItemRow row;
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    // The text is read on its own while the statement holds the row: a large map's text comes
    // straight from the store's pages, not through a copy of the whole value.
    // A number in its place is taken as its text, as a text column gives it.
    if (q.get_result("select sname, typeof(sxml), rowid, case when typeof(sxml) in ('integer', 'real') then sxml end "
                     "from sinfo where sid = ?",
                     {id}) &&
        q.next_row()) {
        row.found = true;
        row.name = q.column_text(0);
        const std::string_view type = q.column_view(1);
        std::string text;
        // Every byte, a damaged text's stray zero bytes and what follows them included.
        if ((type == "text" || type == "blob") && q.read_whole_value("sinfo", "sxml", q.column_int64(2), text))
            row.content = CString(std::move(text));
        else if (type == "integer" || type == "real")
            row.content = CString(q.column_view(3));
    }
    row.error = q.last_error();
    q.release_result();
    return row;
}

ItemRow ShellLibrary::ReadTaggedRow(int id) const
{
    ItemRow row;
    store::SharedConnectionScope kept(m_store);
    Database db(m_path.c_str());
    Query q(db);
    if (q.get_result("select sname,stag from sinfo where sid = ?", {id}) && q.next_row()) {
        row.found = true;
        row.name = q.column_text(0);
        row.content = q.column_text(1);
    }
    q.release_result();
    return row;
}

} // namespace shell
