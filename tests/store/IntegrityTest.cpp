// The store keeps the library whole when things go wrong around it: statements that fail
// inside a transaction, two programs taking ids, a first start cut short, stores that cannot
// be used for one reason or another.
#include "StoreTestSupport.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreProblem.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace storetest;

namespace {

class IntegrityRecordingHandler : public DatabaseErrorHandler {
public:
    std::vector<std::string> reports;
    void error(Database&, Query&, const std::string& message) override { reports.push_back(message); }
    void error(Database&, const std::string& message) override { reports.push_back("db: " + message); }
    bool has(const std::string& text) const { return std::find(reports.begin(), reports.end(), text) != reports.end(); }
};

class IntegrityTest : public StoreFolderTest {
protected:
    void SetUp() override
    {
        StoreFolderTest::SetUp();
        RecordingLibrary library;
        library.OpenDatabase();
    }
};

// Runs `body` in a child process and returns its exit status (-1 when it did not exit).
template <class Body>
int RunChild(Body body)
{
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST_F(IntegrityTest, TransactionWithAFailedStatementRollsBack)
{
    struct Case {
        const char* name;
        bool busy;  // the statement is refused because another connection holds the write lock
    };
    for (const Case& c : {Case{"refused as busy", true}, Case{"refused by a constraint", false}}) {
        SCOPED_TRACE(c.name);
        IntegrityRecordingHandler handler;
        Database db(store::kStoreFileName, &handler);
        Query q(db);
        ASSERT_TRUE(q.execute("delete from xicon"));
        ASSERT_TRUE(q.execute("PRAGMA busy_timeout = 50"));
        ASSERT_TRUE(q.execute("begin"));
        if (c.busy) {
            ASSERT_EQ(q.get_int("select count(*) from xicon"), 0);  // a read lock only
            // Another connection takes the write lock between two of our statements.
            Database other(store::kStoreFileName);
            Query writer(other);
            ASSERT_TRUE(writer.execute("begin immediate"));
            EXPECT_FALSE(q.execute("insert into xicon (aid) values (1)"));
            EXPECT_EQ(q.last_error(), SQLITE_BUSY);
            EXPECT_TRUE(handler.has("execute: database busy"));
            ASSERT_TRUE(writer.execute("rollback"));
        } else {
            ASSERT_TRUE(q.execute("insert into xicon (aid) values (1)"));
            EXPECT_FALSE(q.execute("insert into xicon (aid) values (1)"));
            EXPECT_NE(q.last_error(), 0);
        }
        ASSERT_TRUE(q.execute("insert into xicon (aid) values (2)"));
        EXPECT_FALSE(q.execute("commit"));
        EXPECT_TRUE(handler.has("execute: transaction rolled back, a statement in it had failed"));
        EXPECT_EQ(q.get_int("select count(*) from xicon"), 0);
        // The connection is usable again, and a transaction without failures commits.
        ASSERT_TRUE(q.execute("begin"));
        ASSERT_TRUE(q.execute("insert into xicon (aid) values (3)"));
        EXPECT_TRUE(q.execute("commit"));
        EXPECT_EQ(q.get_int("select count(*) from xicon"), 1);
    }
}

TEST_F(IntegrityTest, FailedCommitCanBeTriedAgain)
{
    Database db(store::kStoreFileName);
    Query q(db);
    ASSERT_TRUE(q.execute("begin"));
    ASSERT_TRUE(q.execute("insert into snode (sid) values (7)"));
    {
        // Another connection reading keeps the commit from taking the exclusive lock.
        Database other(store::kStoreFileName);
        Query reader(other);
        ASSERT_NE(reader.get_result("select * from sinfo"), nullptr);
        ASSERT_TRUE(q.execute("PRAGMA busy_timeout = 50"));
        EXPECT_FALSE(q.execute("commit"));
        reader.release_result();
    }
    EXPECT_TRUE(q.execute("commit"));
    EXPECT_EQ(q.get_int("select count(*) from snode where sid = 7"), 1);
}

TEST_F(IntegrityTest, ReportTextsNameWhatFailed)
{
    IntegrityRecordingHandler handler;
    {
        Database db(store::kStoreFileName, &handler);
        Query q(db);
        EXPECT_FALSE(q.execute("selec 1"));
        EXPECT_TRUE(handler.has("execute: prepare query failed"));
        EXPECT_EQ(q.get_result("  -- a comment, no statement"), nullptr);
        EXPECT_TRUE(handler.has("get_result: query failed"));
        // More values than the statement takes: the statement does not run.
        EXPECT_FALSE(q.execute("insert into snode (sid) values (?)", {1, 2}));
        EXPECT_TRUE(handler.has("bind: parameter 2 refused"));
        EXPECT_TRUE(handler.has("execute: database misuse"));
        EXPECT_EQ(q.get_int("select count(*) from snode"), 0);
    }
    struct Case {
        const char* name;
        std::string path;
        const char* password;
        const char* report;
    };
    std::string tooLong(300, 'a');
    tooLong += ".mapx";
    const Case cases[] = {
        {"missing folder", "no such folder/Vidadara.mapx", "quelmoth", "db: Can't open database: unable to open database file\n"},
        {"no key", store::kStoreFileName, "", "db: Can't open database: the store key could not be set\n"},
        {"path too long", tooLong, "quelmoth", "db: Can't open database: path too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.reports.clear();
        store::SetStorePassword(c.password);
        Database db(c.path.c_str(), &handler);
        Query q(db);
        EXPECT_FALSE(q.execute("select 1"));
        EXPECT_EQ(q.last_error(), SQLITE_CANTOPEN);
        EXPECT_TRUE(handler.has(c.report)) << (handler.reports.empty() ? "" : handler.reports[0]);
    }
    store::SetStorePassword("quelmoth");
}

TEST_F(IntegrityTest, UnkeyedFileRefusesWritesWithTheJournalOff)
{
    const std::string before = ReadFile(store::kStoreFileName);
    ASSERT_NE(storecipher::RegisterCipherVfs(), nullptr);
    for (const char* file : {store::kStoreFileName, "new.mapx"}) {
        SCOPED_TRACE(file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, storecipher::kVfsName), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        EXPECT_NE(sqlite3_exec(db, "create table t (a)", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_NE(sqlite3_exec(db, "insert into sinfo (sid) values (99)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(std::filesystem::file_size("new.mapx"), 0u);
    EXPECT_TRUE(ReadFile(store::kStoreFileName) == before);
}

TEST_F(IntegrityTest, FirstStartCutShortLeavesNoHalfOfTheDefaultRows)
{
    std::filesystem::remove(store::kStoreFileName);
    {
        // A first start that fails after the library rows went in (here a trigger refuses
        // the map counter's row, as a kill at that moment would stop it).
        Database db(store::kStoreFileName);
        Query q(db);
        for (const char* sql : CTextDataBaseCore::TableStatements()) ASSERT_TRUE(q.execute(sql));
        ASSERT_TRUE(q.execute("create trigger refuse before insert on zsid begin select raise(abort, 'cut short'); end"));
    }
    {
        RecordingLibrary library;
        library.OpenDatabase();
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_EQ(q.get_int("select count(*) from sinfo"), 0);
        EXPECT_EQ(q.get_int("select count(*) from ainit"), 0);
        EXPECT_EQ(q.get_int("select count(*) from zsid"), 0);
        ASSERT_TRUE(q.execute("drop trigger refuse"));
    }
    // The next start inserts them all.
    RecordingLibrary library;
    library.OpenDatabase();
    EXPECT_EQ(library.rows.size(), 2u);
    EXPECT_EQ(library.NextZid(), 2);
    EXPECT_EQ(library.NextQid(), 1);
    Database db(store::kStoreFileName);
    Query q(db);
    for (const char* table : {"xsid", "ysid", "zsid", "qsid"})
        EXPECT_EQ(q.get_int((std::string("select count(*) from ") + table).c_str()), 1) << table;
}

TEST_F(IntegrityTest, EmptyCountersAreRepairedOnOpen)
{
    {
        Database db(store::kStoreFileName);
        Query q(db);
        for (const char* sql : {"delete from xsid", "delete from ysid", "delete from zsid", "delete from qsid",
                                "insert into sinfo (sid, spid, sname, stree) values (57, 1, 'map', 9)",
                                "insert into xfile2 (sid, xid) values (57, 14)", "insert into yicon (bid) values (8)",
                                "insert into cnode (sid, scid) values (3, 21)", "insert into snote (sid) values (9)"})
            ASSERT_TRUE(q.execute(sql));
    }
    RecordingLibrary library;
    EXPECT_EQ(library.NextZid(), 0);  // what an empty counter gives until the store is opened
    library.OpenDatabase();
    EXPECT_EQ(library.NextZid(), 58);
    EXPECT_EQ(library.NextZid(), 59);
    EXPECT_EQ(library.NextZid2(), 1);  // numbers documents and tables, of which there are none
    EXPECT_EQ(library.NextQid(), 22);
    Database db(store::kStoreFileName);
    Query q(db);
    // These counters keep the last id given: the next picture and shared image take 15 and 9.
    EXPECT_EQ(q.get_int("select xid from xsid"), 14);
    EXPECT_EQ(q.get_int("select yid from ysid"), 8);
    // Counters that have their row are left as they are.
    library.OpenDatabase();
    EXPECT_EQ(q.get_int("select count(*) from zsid"), 1);
    EXPECT_EQ(q.get_int("select zid from zsid"), 60);
}

// A counter below an id in use would give that id out again, and the new item's save would meet
// the stored item's row. Opening the store raises every counter past the ids in use, in the
// ranges it numbers; a counter above them stays, and a store whose counters are right is only read.
TEST_F(IntegrityTest, CountersBelowTheIdsInUseAreRaisedOnOpen)
{
    struct Case {
        const char* name;
        std::vector<const char*> statements;
        const char* counter;
        int expected;
    };
    const Case cases[] = {
        {"maps at the map counter", {"insert into sinfo (sid, spid, stree) values (2, 1, 9)", "update zsid set zid = 2"},
         "select zid from zsid", 3},
        {"map counter on the default folder",
         {"insert into sinfo (sid, spid, stree) values (2, 1, 9)", "update zsid set zid = 1"}, "select zid from zsid", 3},
        {"map counter NULL", {"insert into sinfo (sid, spid, stree) values (40, 1, 0)", "update zsid set zid = NULL"},
         "select zid from zsid", 41},
        {"documents and tables do not move the map counter",
         {"insert into sinfo (sid, spid, stree) values (5, 1, 9)", "insert into sinfo (sid, spid, stree, slist) values "
                                                                   "(10000007, 1, 9, 1)",
          "update zsid set zid = 1"},
         "select zid from zsid", 6},
        {"documents and tables",
         {"insert into sinfo (sid, spid, stree, slist) values (10000003, 1, 9, 1)",
          "insert into sinfo (sid, spid, stree, slist) values (15000009, 1, 9, 2)", "update zsid set zid2 = 3"},
         "select zid2 from zsid", 10},
        {"a counter above the ids stays", {"insert into sinfo (sid, spid, stree) values (7, 1, 9)", "update zsid set zid = 50"},
         "select zid from zsid", 50},
        {"favourite groups", {"insert into fnode (sid) values (12)", "update qsid set qid = 3"}, "select qid from qsid",
         13},
        {"note lines", {"insert into sitem (sid, scid) values (4, 30)", "update qsid set qid = 3"}, "select qid from qsid",
         30},
        {"saved searches", {"insert into slook (sid) values (17)"}, "select qid from qsid", 17},
        {"node pictures and files",
         {"insert into xfile (sid, xid) values (2, 8)", "insert into xfile2 (sid, xid) values (2, 11)"},
         "select xid from xsid", 11},
        {"shared images", {"insert into yicon (bid) values (6)"}, "select yid from ysid", 6},
    };
    const std::string fresh = ReadFile(store::kStoreFileName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(store::kStoreFileName, fresh);
        {
            Database db(store::kStoreFileName);
            Query q(db);
            for (const char* sql : c.statements) ASSERT_TRUE(q.execute(sql)) << sql;
        }
        RecordingLibrary library;
        library.OpenDatabase();
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_EQ(q.get_int(c.counter), c.expected);
        EXPECT_EQ(q.get_int("select count(*) from zsid"), 1);
        // Opened again, the counters are right: nothing is written.
        const std::string raised = ReadFile(store::kStoreFileName);
        library.OpenDatabase();
        EXPECT_TRUE(ReadFile(store::kStoreFileName) == raised);
    }
}

TEST_F(IntegrityTest, TwoProgramsNeverGetTheSameId)
{
    constexpr int kPerProgram = 150;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<pid_t> children;
    for (int program = 0; program < 2; ++program) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RecordingLibrary library;
            for (int i = 0; i < kPerProgram; ++i) {
                const int id = library.NextQid();
                if (write(fds[1], &id, sizeof id) != sizeof id) _exit(2);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(fds[1]);
    std::vector<int> ids;
    int id = 0;
    while (read(fds[0], &id, sizeof id) == sizeof id) ids.push_back(id);
    close(fds[0]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(ids.size(), 2u * kPerProgram);
    std::sort(ids.begin(), ids.end());
    EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << "an id was given out twice";
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 2 * kPerProgram);
    Database db(store::kStoreFileName);
    Query q(db);
    EXPECT_EQ(q.get_int("select qid from qsid"), 2 * kPerProgram + 1);
}

// Another program holds the write lock while an id is asked for. Locks are not queued, so a
// program that commits one transaction after another may win the lock each time it comes free
// for longer than the lock wait: the id still comes, once the lock is had. A lock held without
// a commit for the whole wait is a failure, and no id is given out.
TEST_F(IntegrityTest, AnIdWaitsWhileAnotherProgramKeepsCommitting)
{
    struct Case {
        const char* name;
        bool keepsCommitting;  // else the other program holds one transaction open
        int expected;
    };
    const Case cases[] = {
        {"commits one after another", true, 1},
        {"holds the lock without committing", false, -1},
    };
    // The program's own lock wait: longer than one commit of the other program takes, however
    // busy the machine (a commit waits for the disk, and a loaded disk can take a second).
    Database::SetLockWait(Database::kDefaultLockWaitMs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int started[2];
        int done[2];
        ASSERT_EQ(pipe(started), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            close(done[1]);
            Database db(store::kStoreFileName);
            Query q(db);
            char byte = 1;
            // Each transaction keeps the lock 20 ms and takes it again at once, for two lock
            // waits at least: the other side's wait must start over to get its id. A busy
            // machine only makes the run longer.
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * Database::LockWait());
            for (int i = 0; i == 0 || std::chrono::steady_clock::now() < until; ++i) {
                if (!q.execute("begin immediate") || !q.execute("insert into xicon (aid) values (?)", {i}))
                    _exit(2);
                if (i == 0 && write(started[1], &byte, 1) != 1) _exit(3);
                if (!c.keepsCommitting) {
                    // Held until the other program has its answer.
                    if (read(done[0], &byte, 1) != 1) _exit(4);
                    _exit(q.execute("rollback") ? 0 : 5);
                }
                usleep(20 * 1000);
                if (!q.execute("commit")) _exit(6);
            }
            _exit(0);
        }
        close(started[1]);
        close(done[0]);
        char byte = 0;
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        RecordingLibrary library;
        EXPECT_EQ(library.NextQid(), c.expected);
        if (!c.keepsCommitting) {
            ASSERT_EQ(write(done[1], &byte, 1), 1);
        }
        close(started[0]);
        close(done[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program failed";
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_EQ(q.get_int("select qid from qsid"), c.expected == 1 ? 2 : 1);
        ASSERT_TRUE(q.execute("delete from xicon"));
        ASSERT_TRUE(q.execute("update qsid set qid = 1"));
    }
}

TEST_F(IntegrityTest, BadStoresSayWhatIsWrong)
{
    using store::StoreProblem;
    const std::string good = ReadFile(store::kStoreFileName);
    {
        // A store with enough rows to have pages beyond the first.
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("begin"));
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(q.execute("insert into snode (sid, snodetext) values (?, ?)", {i, std::string(300, 'x')}));
        ASSERT_TRUE(q.execute("commit"));
    }
    const std::string large = ReadFile(store::kStoreFileName);
    std::string damaged = large;
    for (size_t at = 4 * 1024; at < damaged.size(); ++at) damaged[at] = static_cast<char>(at * 7);
    std::filesystem::create_directory("folder.mapx");
    WriteFile("text.mapx", "not a store at all\n");
    WriteFile("clear.mapx", DecipherWithOpenssl(good, DefaultPageKeyHex()));
    WriteFile("damaged.mapx", damaged);
    WriteFile("cut.mapx", good.substr(0, good.size() - 100));
    WriteFile("good.mapx", good);
    // The first page zeroed, as a failing disk or an interrupted copy leaves it: the key still
    // opens every later page.
    WriteFile("zeroed.mapx", std::string(1024, '\0') + good.substr(1024));
    WriteFile("empty.mapx", "");
    struct Case {
        const char* path;
        const char* password;
        bool deep;
        StoreProblem problem;
    };
    const Case cases[] = {
        {"good.mapx", "quelmoth", true, StoreProblem::None},
        {"new.mapx", "quelmoth", true, StoreProblem::None},
        {"good.mapx", "another", false, StoreProblem::WrongKey},
        {"damaged.mapx", "quelmoth", true, StoreProblem::Damaged},
        {"damaged.mapx", "quelmoth", false, StoreProblem::None},  // only the first page looked at
        {"cut.mapx", "quelmoth", false, StoreProblem::Damaged},
        {"zeroed.mapx", "quelmoth", false, StoreProblem::Damaged},
        {"zeroed.mapx", "another", false, StoreProblem::WrongKey},
        {"empty.mapx", "quelmoth", false, StoreProblem::Damaged},
        {"text.mapx", "quelmoth", false, StoreProblem::NotAStore},
        {"clear.mapx", "quelmoth", false, StoreProblem::NotAStore},
        {"folder.mapx", "quelmoth", false, StoreProblem::FolderInTheWay},
        {"missing/Vidadara.mapx", "quelmoth", false, StoreProblem::MissingFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        store::SetStorePassword(c.password);
        EXPECT_EQ(store::DiagnoseStore(c.path, c.deep), c.problem);
    }
    store::SetStorePassword("quelmoth");
    for (StoreProblem p : {StoreProblem::WrongKey, StoreProblem::Damaged, StoreProblem::NotAStore,
                           StoreProblem::FolderInTheWay, StoreProblem::ReadOnly, StoreProblem::MissingFolder,
                           StoreProblem::NoSpace, StoreProblem::InUse})
        EXPECT_FALSE(store::StoreProblemText(p).IsEmpty());
    EXPECT_TRUE(store::StoreProblemText(StoreProblem::None).IsEmpty());

    // Start-up learns the cause from the library pane.
    struct OpenCase {
        const char* name;
        std::string bytes;
        const char* password;
        StoreProblem problem;
    };
    const OpenCase opens[] = {
        {"usable", large, "quelmoth", StoreProblem::None},
        {"wrong key", large, "another", StoreProblem::WrongKey},
        {"damaged", damaged, "quelmoth", StoreProblem::Damaged},
        {"not a store", "not a store at all\n", "quelmoth", StoreProblem::NotAStore},
    };
    for (const OpenCase& c : opens) {
        SCOPED_TRACE(c.name);
        WriteFile(store::kStoreFileName, c.bytes);
        store::SetStorePassword(c.password);
        RecordingLibrary library;
        library.OpenDatabase();
        EXPECT_EQ(library.OpenProblem(), c.problem);
        store::SetStorePassword("quelmoth");
    }
}

TEST_F(IntegrityTest, ReadOnlyStoreAndMissingFolderAreToldApart)
{
    using store::StoreProblem;
    std::filesystem::create_directory("locked");
    std::filesystem::copy_file(store::kStoreFileName, "locked/Vidadara.mapx");
    std::filesystem::copy_file(store::kStoreFileName, "readonly.mapx");
    chmod("locked", 0555);
    chmod("readonly.mapx", 0444);
    // Permissions do not hold for the super-user: look as somebody else.
    auto diagnose = [](const char* path) {
        return RunChild([path] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
            return static_cast<int>(store::DiagnoseStore(path));
        });
    };
    chmod(".", 0755);
    EXPECT_EQ(diagnose("readonly.mapx"), static_cast<int>(StoreProblem::ReadOnly));
    EXPECT_EQ(diagnose("locked/Vidadara.mapx"), static_cast<int>(StoreProblem::ReadOnly));
    EXPECT_EQ(diagnose("locked/new.mapx"), static_cast<int>(StoreProblem::ReadOnly));
    chmod("locked", 0755);

    // The current folder removed under the program: the store cannot be made anywhere.
    std::filesystem::create_directory("gone");
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path("gone");
    std::filesystem::remove(here / "gone");
    RecordingLibrary library;
    library.OpenDatabase();
    std::filesystem::current_path(here);
    EXPECT_TRUE(library.rows.empty());
    EXPECT_EQ(library.OpenProblem(), StoreProblem::MissingFolder);
}

// SQLite's locks are POSIX locks of the whole process: closing any descriptor of the store
// drops them, and another program could then write in the middle of our transaction. Looking
// at the store while a transaction of ours holds its write lock must leave that lock in place.
TEST_F(IntegrityTest, DiagnosisKeepsTheLocksOfAnOpenTransaction)
{
    // Whether another process could take the byte a writer locks first (SQLite's reserved
    // byte, just past the first gigabyte). The child locks it itself: a process forked from
    // here shares this one's SQLite lock records, so a connection of its own would answer from
    // those rather than from the file.
    constexpr off_t kReservedByte = 0x40000001;
    auto anotherProcessCanWrite = [] {
        return RunChild([] {
            const int fd = ::open(store::kStoreFileName, O_RDWR);
            if (fd < 0) return 99;
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = kReservedByte;
            lock.l_len = 1;
            return ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
        });
    };
    ASSERT_EQ(anotherProcessCanWrite(), 1);
    Database db(store::kStoreFileName);
    Query q(db);
    ASSERT_TRUE(q.execute("begin immediate"));
    ASSERT_TRUE(q.execute("insert into xicon (aid) values (1)"));
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "every page read" : "first page read");
        EXPECT_EQ(anotherProcessCanWrite(), 0);
        EXPECT_EQ(store::DiagnoseStore(store::kStoreFileName, deep), store::StoreProblem::None);
        EXPECT_EQ(anotherProcessCanWrite(), 0);
    }
    ASSERT_TRUE(q.execute("commit"));
    EXPECT_EQ(anotherProcessCanWrite(), 1);
}

// While another connection holds the write lock, a statement waiting for it reports the time
// waited as it goes (a save shows its progress meanwhile) and takes the lock once it is let go;
// when it is not let go, the statement gives up after the lock wait, as busy. The reporting ends
// with the query. The holder lets go on the waiter's reports, not after a time, so that a busy
// machine's late wake-ups change nothing.
TEST_F(IntegrityTest, AWaitForALockReportsAsItGoesAndEndsAfterTheLockWait)
{
    Database holder(store::kStoreFileName);
    Query holding(holder);
    Database db(store::kStoreFileName);
    std::vector<int> waited;
    struct PlainWaitAfterwards {
        ~PlainWaitAfterwards() { Database::SetLockWait(Database::kDefaultLockWaitMs); }
    } plainWaitAfterwards;

    // A lock wait far longer than three reports take on a loaded machine: the holder lets go at
    // the third report (a wait that reports nothing fails after it).
    Database::SetLockWait(60000);
    ASSERT_TRUE(holding.execute("begin immediate"));
    {
        Query q(db);
        q.set_lock_wait_report([&](int ms) {
            waited.push_back(ms);
            if (waited.size() == 3)
                holding.execute("rollback");
        });
        EXPECT_TRUE(q.execute("begin immediate"));
        EXPECT_TRUE(q.execute("rollback"));
    }
    ASSERT_EQ(waited.size(), 3u);
    EXPECT_EQ(waited.front(), 0);
    EXPECT_TRUE(std::adjacent_find(waited.begin(), waited.end(), std::greater_equal<int>()) == waited.end())
        << "each report waited longer than the one before it";

    // Held through the whole wait: the statement gives up after it, busy.
    Database::SetLockWait(400);
    ASSERT_TRUE(holding.execute("begin immediate"));
    waited.clear();
    const auto began = std::chrono::steady_clock::now();
    {
        Query q(db);
        q.set_lock_wait_report([&](int ms) { waited.push_back(ms); });
        EXPECT_FALSE(q.execute("begin immediate"));
        EXPECT_EQ(q.last_error(), SQLITE_BUSY);
    }
    // The wait counts whole milliseconds of the steady clock from its first refusal: it may give
    // up up to one millisecond short of 400 as a finer clock measures it.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(399));
    ASSERT_FALSE(waited.empty());
    EXPECT_TRUE(std::is_sorted(waited.begin(), waited.end()));
    EXPECT_LT(waited.back(), 400);
    const size_t reports = waited.size();
    {
        Query q(db);  // the same pooled connection, with the plain wait again
        EXPECT_FALSE(q.execute("begin immediate"));
        EXPECT_EQ(q.last_error(), SQLITE_BUSY);
    }
    EXPECT_EQ(waited.size(), reports);
    holding.execute("rollback");
}
