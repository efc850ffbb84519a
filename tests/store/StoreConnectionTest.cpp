// The connection kept between operations and the statements kept on it: a replaced, removed
// or re-keyed store is never written through the old connection, other writers' changes are
// seen, kept statements run again with new values and fail as any statement does, and what
// they write (long texts rewritten with freed pages left unzeroed) keeps the store's page
// format: the file deciphers page by page with a standard AES tool into an SQLite file.
#include "StoreTestSupport.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace storetest;

namespace {

int CountIn(const char* path, const char* sql)
{
    Database db(path);
    Query q(db);
    return q.get_int(sql);
}

class StoreConnectionTest : public StoreFolderTest {
protected:
    void SetUp() override
    {
        StoreFolderTest::SetUp();
        MakeStore(store::kStoreFileName);
    }
    static void MakeStore(const char* path)
    {
        Database db(path);
        Query q(db);
        ASSERT_TRUE(q.execute("create table t (a integer, b)"));
    }
};

} // namespace

TEST_F(StoreConnectionTest, OneConnectionIsKeptUntilTheFileOrTheKeyChanges)
{
    store::StoreConnection kept(store::kStoreFileName);
    {
        Query q(kept.Get());
        ASSERT_TRUE(q.execute("insert into t values (1, 'first')"));
    }
    {
        Query q(kept.Get());
        EXPECT_EQ(q.get_int("select count(*) from t"), 1);
    }
    EXPECT_EQ(kept.Opens(), 1);

    // Another connection's change is seen (SQLite drops the pages it had cached).
    {
        Database other(store::kStoreFileName);
        Query q(other);
        ASSERT_TRUE(q.execute("insert into t values (2, 'by another')"));
    }
    {
        Query q(kept.Get());
        EXPECT_EQ(q.get_int("select count(*) from t"), 2);
    }
    EXPECT_EQ(kept.Opens(), 1);

    // A store renamed over the path (a restored backup): the old file, still reachable under
    // another name, gets nothing more.
    std::filesystem::create_hard_link(store::kStoreFileName, "old.mapx");
    MakeStore("new.mapx");
    std::filesystem::rename("new.mapx", store::kStoreFileName);
    {
        Query q(kept.Get());
        ASSERT_TRUE(q.execute("insert into t values (3, 'to the new file')"));
    }
    EXPECT_EQ(kept.Opens(), 2);
    EXPECT_EQ(CountIn(store::kStoreFileName, "select count(*) from t"), 1);
    EXPECT_EQ(CountIn("old.mapx", "select count(*) from t"), 2);

    // A removed store is made again, as a new connection would.
    std::filesystem::remove(store::kStoreFileName);
    {
        Query q(kept.Get());
        EXPECT_TRUE(q.execute("create table u (a)"));
    }
    EXPECT_EQ(kept.Opens(), 3);
    {
        Query q(kept.Get());
        EXPECT_EQ(q.get_int("select count(*) from sqlite_master where name = 'u'"), 1);
    }
    EXPECT_EQ(kept.Opens(), 4);  // the file did not exist when the third was made

    // Another store password: the connection is keyed again.
    store::SetStorePassword("another password");
    {
        Query q(kept.Get());
        EXPECT_EQ(q.get_int("select count(*) from t"), 0);
        EXPECT_NE(q.last_error(), 0) << "the store does not open under another key";
    }
    EXPECT_EQ(kept.Opens(), 5);
    store::ReloadStorePassword();
    {
        Query q(kept.Get());
        EXPECT_EQ(q.get_int("select count(*) from sqlite_master where name = 'u'"), 1);
    }
    EXPECT_EQ(kept.Opens(), 6);
}

TEST_F(StoreConnectionTest, KeptStatementsRunAgainAndFailAsAnyStatement)
{
    Database db(store::kStoreFileName);
    {
        Query q(db);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(q.execute_kept("insert into t values (?, ?)", {i, "row " + std::to_string(i)}));
        EXPECT_EQ(q.get_text("select group_concat(b, ',') from (select b from t order by a)"),
                  std::string("row 0,row 1,row 2"));
        // A NULL and a long text bound where it lies.
        const std::string longText(100000, 'x');
        ASSERT_TRUE(q.execute_kept("insert into t values (?, ?)", {nullptr, SqlTextRef{longText.data(), 100000}}));
        EXPECT_EQ(q.get_int("select length(b) from t where a is null"), 100000);
    }
    {
        // The table changes under the kept statement: SQLite prepares it again.
        Database other(store::kStoreFileName);
        Query q(other);
        ASSERT_TRUE(q.execute("drop table t"));
        ASSERT_TRUE(q.execute("create table t (b, a integer)"));
    }
    {
        Query q(db);
        ASSERT_TRUE(q.execute_kept("insert into t values (?, ?)", {"b first", 7}));
        EXPECT_EQ(q.get_int("select a from t where b = 'b first'"), 7);
        // A failing kept statement inside a transaction turns its commit into a rollback.
        ASSERT_TRUE(q.execute("begin"));
        ASSERT_TRUE(q.execute_kept("insert into t values (?, ?)", {"lost", 8}));
        EXPECT_FALSE(q.execute_kept("insert into missing values (?)", {1}));
        EXPECT_NE(q.last_error(), 0);
        EXPECT_FALSE(q.execute("commit"));
        EXPECT_EQ(q.get_int("select count(*) from t where b = 'lost'"), 0);
        // Busy while a row set is open.
        ASSERT_NE(q.get_result("select * from t"), nullptr);
        EXPECT_FALSE(q.execute_kept("insert into t values (?, ?)", {"busy", 9}));
        q.release_result();
        EXPECT_EQ(q.get_int("select count(*) from t where b = 'busy'"), 0);
    }
    // The Database closes with its statements still kept: nothing leaks (the sanitizer run).
}

TEST_F(StoreConnectionTest, LongTextsRewrittenWithFastSecureDeleteKeepThePageFormat)
{
    store::StoreConnection kept(store::kStoreFileName);
    const std::string marker = "LONG-TEXT-MARKER-3b9d";
    for (int round = 0; round < 4; ++round) {
        Query q(kept.Get());
        q.execute("PRAGMA secure_delete = FAST");
        // Lengths that differ each time, so that the text's overflow pages are freed and taken
        // again from the free list.
        const std::string text = marker + std::string(20000 + 7000 * (round % 3), static_cast<char>('a' + round));
        ASSERT_TRUE(q.execute("begin"));
        ASSERT_TRUE(round == 0 ? q.execute_kept("insert into t values (1, ?)", {SqlTextRef{text.data(), static_cast<int>(text.size())}})
                               : q.execute_kept("update t set b = ? where a = 1", {SqlTextRef{text.data(), static_cast<int>(text.size())}}));
        ASSERT_TRUE(q.execute("commit"));
    }
    const std::string raw = ReadFile(store::kStoreFileName);
    ASSERT_EQ(raw.size() % 1024, 0u);
    EXPECT_FALSE(Contains(raw, marker)) << "no page reaches the disk in clear";
    const std::string clear = DecipherWithOpenssl(raw, DefaultPageKeyHex());
    ASSERT_EQ(clear.size(), raw.size());
    WriteFile("clear.db", clear);
    const ToolResult check = RunTool({"sqlite3", "clear.db",
                                      "PRAGMA integrity_check; PRAGMA page_size; select length(b), substr(b, 22, 3) "
                                      "from t where a = 1;"});
    ASSERT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "ok\n1024\n20021|ddd\n");
}

// ---- the connection shared while a scope is alive ---------------------------------------------

namespace {

// Connections opened by Databases of this process while `run` runs.
template <class Run>
int OpensDuring(Run&& run)
{
    const int before = Database::ConnectionsOpened();
    run();
    return Database::ConnectionsOpened() - before;
}

} // namespace

// Inside a scope, the Databases made one after another on the scope's store borrow its kept
// connection: nothing more is opened, and each sees what the others wrote.
TEST_F(StoreConnectionTest, DatabasesInAScopeBorrowTheKeptConnection)
{
    store::StoreConnection kept(store::kStoreFileName);
    ASSERT_EQ(CountIn(store::kStoreFileName, "select count(*) from t"), 0);
    { Query warm(kept.Get()); ASSERT_EQ(warm.get_int("select count(*) from t"), 0); }
    store::SharedConnectionScope scope(kept);
    const int opened = OpensDuring([] {
        for (int i = 0; i < 5; ++i) {
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute("insert into t values (?, 'x')", {i}));
            ASSERT_EQ(q.get_int("select count(*) from t"), i + 1);
        }
    });
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(kept.Opens(), 1);
    // The kept connection is free again for its own operations.
    Query q(kept.Get());
    EXPECT_EQ(q.get_int("select count(*) from t"), 5);
}

// A kept connection that was never used, or was closed, is opened for the first Database that
// borrows it and then serves the rest.
TEST_F(StoreConnectionTest, TheFirstBorrowerOpensTheKeptConnection)
{
    store::StoreConnection kept(store::kStoreFileName);
    store::SharedConnectionScope scope(kept);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "never used" : "closed");
        EXPECT_EQ(OpensDuring([] {
                      for (int i = 0; i < 3; ++i)
                          ASSERT_EQ(CountIn(store::kStoreFileName, "select count(*) from t"), 0);
                  }),
                  1);
        EXPECT_EQ(kept.Opens(), round + 1);
        kept.Close();
    }
}

// Where the kept connection cannot serve, a Database opens its own exactly as without a scope:
// while another Database has it, for another store, on another thread, after the store's file
// was replaced or its password changed, and once the scope has ended.
TEST_F(StoreConnectionTest, ADatabaseOpensItsOwnWhereTheKeptConnectionCannotServe)
{
    auto keptWarm = [](store::StoreConnection& kept) {
        Query q(kept.Get());
        return q.get_int("select count(*) from t") == 0;
    };
    {
        store::StoreConnection kept(store::kStoreFileName);
        ASSERT_TRUE(keptWarm(kept));
        store::SharedConnectionScope scope(kept);
        Database first(store::kStoreFileName);
        Query holding(first);
        ASSERT_TRUE(holding.execute("begin immediate"));
        ASSERT_TRUE(holding.execute("insert into t values (1, 'uncommitted')"));
        EXPECT_EQ(OpensDuring([] {
                      Database second(store::kStoreFileName);
                      Query q(second);
                      EXPECT_EQ(q.get_int("select count(*) from t"), 0);  // not inside the first one's transaction
                  }),
                  1)
            << "while another Database has it";
        ASSERT_TRUE(holding.execute("rollback"));
    }
    {
        MakeStore("Other.mapx");
        store::StoreConnection kept(store::kStoreFileName);
        ASSERT_TRUE(keptWarm(kept));
        store::SharedConnectionScope scope(kept);
        EXPECT_EQ(OpensDuring([] { CountIn("Other.mapx", "select count(*) from t"); }), 1) << "another store";
        int onThread = 0;
        std::thread([&] { onThread = OpensDuring([] { CountIn(store::kStoreFileName, "select count(*) from t"); }); })
            .join();
        EXPECT_EQ(onThread, 1) << "another thread";
    }
    {
        store::StoreConnection kept(store::kStoreFileName);
        ASSERT_TRUE(keptWarm(kept));
        store::SharedConnectionScope scope(kept);
        { Query q(kept.Get()); ASSERT_TRUE(q.execute("insert into t values (1, 'old file')")); }
        MakeStore("Replacement.mapx");
        std::filesystem::rename("Replacement.mapx", store::kStoreFileName);
        // Only a connection on the new file finds its table empty.
        EXPECT_EQ(OpensDuring([] { EXPECT_EQ(CountIn(store::kStoreFileName, "select count(*) from t"), 0); }), 1)
            << "the file replaced";
        store::SetStorePassword("another");
        EXPECT_EQ(OpensDuring([] { CountIn(store::kStoreFileName, "select 1"); }), 1) << "the password changed";
        store::ReloadStorePassword();
    }
    {
        store::StoreConnection kept(store::kStoreFileName);
        ASSERT_TRUE(keptWarm(kept));
        { store::SharedConnectionScope scope(kept); }
        EXPECT_EQ(OpensDuring([] { CountIn(store::kStoreFileName, "select count(*) from t"); }), 1) << "scope ended";
    }
}

// A borrower that leaves a transaction open gives the connection back as closing its own would:
// what it wrote is rolled back, and the store is not left locked for the next one.
TEST_F(StoreConnectionTest, ATransactionLeftOpenByABorrowerIsRolledBack)
{
    store::StoreConnection kept(store::kStoreFileName);
    { Query warm(kept.Get()); ASSERT_EQ(warm.get_int("select count(*) from t"), 0); }
    store::SharedConnectionScope scope(kept);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("begin immediate"));
        ASSERT_TRUE(q.execute("insert into t values (1, 'left open')"));
    }
    EXPECT_EQ(CountIn(store::kStoreFileName, "select count(*) from t"), 0);
    {
        // A transaction spanning two queries of one Database stays one transaction.
        Database db(store::kStoreFileName);
        { Query q(db); ASSERT_TRUE(q.execute("begin immediate")); ASSERT_TRUE(q.execute("insert into t values (2, 'a')")); }
        { Query q(db); ASSERT_TRUE(q.execute("commit")); }
    }
    Database other(store::kStoreFileName);
    Query q(other);
    EXPECT_EQ(q.get_int("select count(*) from t"), 1);
    EXPECT_TRUE(q.execute("begin immediate")) << "the store is not left locked";
    EXPECT_TRUE(q.execute("rollback"));
}

// The keeper may have to let its connection go (the file replaced) while a Database still holds
// it: the connection stays usable until that Database is done with it.
TEST_F(StoreConnectionTest, AConnectionReplacedWhileLentStaysUsableForItsBorrower)
{
    store::StoreConnection kept(store::kStoreFileName);
    { Query warm(kept.Get()); ASSERT_EQ(warm.get_int("select count(*) from t"), 0); }
    store::SharedConnectionScope scope(kept);
    Database borrower(store::kStoreFileName);
    Query q(borrower);
    ASSERT_EQ(OpensDuring([&] { ASSERT_TRUE(q.execute("insert into t values (1, 'old file')")); }), 0);
    MakeStore("Replacement.mapx");
    std::filesystem::rename("Replacement.mapx", store::kStoreFileName);
    { Query fresh(kept.Get()); EXPECT_EQ(fresh.get_int("select count(*) from t"), 0); }
    EXPECT_EQ(kept.Opens(), 2);
    EXPECT_EQ(q.get_int("select count(*) from t"), 1);  // still the replaced file, through its connection
    kept.Close();
    EXPECT_EQ(q.get_int("select count(*) from t"), 1);
}
