#include "shell/ShellLibrary.h"

#include "store/Database.h"
#include "store/Query.h"

#include <ctime>

namespace shell {

namespace {

// Collects what the store reports while it is opened.
class ReportCollector : public DatabaseErrorHandler {
public:
    std::string first;
    void error(Database&, Query&, const std::string& message) override { Keep(message); }
    void error(Database&, const std::string& message) override { Keep(message); }

private:
    void Keep(const std::string& message)
    {
        if (first.empty())
            first = message;
    }
};

// A transaction on one connection that rolls back unless it was committed.
class Transaction {
public:
    explicit Transaction(Query& query) : m_query(query), m_open(query.execute("BEGIN TRANSACTION;")) {}
    ~Transaction()
    {
        if (m_open)
            m_query.execute("ROLLBACK;");
    }
    bool Open() const { return m_open; }
    bool Commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        return m_query.execute("END TRANSACTION;");
    }

private:
    Query& m_query;
    bool m_open;
};

int Now() { return static_cast<int>(std::time(nullptr)); }

} // namespace

ShellLibrary::ShellLibrary(std::string storePath) : m_path(std::move(storePath)) {}

std::string ShellLibrary::ProbeStore() const
{
    ReportCollector reports;
    Database db(m_path.c_str(), &reports);
    OPENDB* connection = db.grabdb();
    if (!connection)
        return reports.first.empty() ? std::string("the store could not be opened") : reports.first;
    db.release_db(connection);
    Query q(db);
    q.get_int("select count(*) from sqlite_master");
    return reports.first;
}

int ShellLibrary::ReadSettingInt(const char* sql) const
{
    Database db(m_path.c_str());
    Query q(db);
    return q.get_int(sql);
}

CString ShellLibrary::ReadSettingString(const char* sql) const
{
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
    Database db(m_path.c_str());
    Query q(db);
    return q.execute("update ainit set apass = ?", {stored});
}

int ShellLibrary::NextMapId(int kind) const
{
    Database db(m_path.c_str());
    Query q(db);
    Transaction transaction(q);
    if (!transaction.Open())
        return 0;
    const char* select = kind == 0 ? "select max(zid) from zsid" : "select max(zid2) from zsid";
    const char* update = kind == 0 ? "update zsid set zid = ?" : "update zsid set zid2 = ?";
    const int id = q.get_int(select);
    if (id <= 0 || !q.execute(update, {id + 1}))
        return 0;
    return transaction.Commit() ? id : 0;
}

ItemRow ShellLibrary::ReadMapRow(int id) const
{
    ItemRow row;
    Database db(m_path.c_str());
    Query q(db);
    if (q.get_result("select sname,sxml from sinfo where sid = ?", {id}) && q.next_row()) {
        row.found = true;
        row.name = q.column_text(0);
        row.content = q.column_text(1);
    }
    q.release_result();
    return row;
}

ItemRow ShellLibrary::ReadTaggedRow(int id) const
{
    ItemRow row;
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

MapRowProperties ShellLibrary::ReadMapProperties(int id) const
{
    MapRowProperties p;
    Database db(m_path.c_str());
    Query q(db);
    if (q.get_result("select stxt, scolor, sstate, spass, sdate1, sdate2, spercent, sresource, sshape from sinfo "
                     "where sid = ?",
                     {id}) &&
        q.next_row()) {
        p.stxt = q.column_text(0);
        p.scolor = q.column_int(1);
        p.sstate = q.column_int(2);
        p.spass = q.column_text(3);
        p.sdate1 = q.column_int(4);
        p.sdate2 = q.column_int(5);
        p.spercent = q.column_int(6);
        p.sresource = q.column_text(7);
        p.sshape = q.column_int(8);
    }
    q.release_result();
    return p;
}

bool ShellLibrary::NameExists(const CString& name) const
{
    Database db(m_path.c_str());
    Query q(db);
    return q.get_int("select count(*) from sinfo where spid = 1 and slist = 0 and sname = ?", {name}) > 0;
}

bool ShellLibrary::MapExists(int id) const
{
    Database db(m_path.c_str());
    Query q(db);
    return q.get_int("select count(*) from sinfo where sid = ?", {id}) > 0;
}

bool ShellLibrary::SaveItem(const ItemSave& save) const
{
    Database db(m_path.c_str());
    Query q(db);
    Transaction transaction(q);
    if (!transaction.Open())
        return false;
    const bool exists = q.get_int("select count(*) from sinfo where sid = ?", {save.id}) > 0;
    bool ok = exists ? q.execute("update sinfo set sname = ?, stag = ?, sxml = ?, sdate = ? where sid = ?",
                                 {save.name, save.tag, save.xml, Now(), save.id})
                     : q.execute("insert into sinfo(sid, spid, sdate, sname, stag, sxml, stree, slist, sconcern) "
                                 "values (?, 1, ?, ?, ?, ?, 9, ?, 0)",
                                 {save.id, Now(), save.name, save.tag, save.xml, save.slist});
    if (ok && save.properties) {
        const MapRowProperties& p = *save.properties;
        ok = q.execute("update sinfo set stxt = ?, scolor = ?, sstate = ?, spass = ?, sdate1 = ?, sdate2 = ?, "
                       "spercent = ?, sresource = ?, sshape = ? where sid = ?",
                       {p.stxt, p.scolor, p.sstate, p.spass, p.sdate1, p.sdate2, p.spercent, p.sresource, p.sshape,
                        save.id});
    }
    if (ok && save.nodeRows) {
        ok = q.execute("delete from snode where sid = ?", {save.id});
        const CString folder(q.get_text(
            "select distinct sname from sinfo where sid in ( select spid from sinfo where sid = ? )", {save.id}));
        for (const NodeIndexRow& row : *save.nodeRows) {
            if (!ok)
                break;
            ok = q.execute("insert into snode values(?, ?, ?, ?, ?, ?, ?)",
                           {save.id, folder, save.name, row.Title, row.FirstLevel, row.Icon, row.Code});
        }
    }
    return ok && transaction.Commit();
}

} // namespace shell
