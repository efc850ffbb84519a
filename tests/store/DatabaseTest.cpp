/*
 * Tests the store's Database, Query and Transaction wrappers against a real store file. Each
 * DatabaseTest begins with table t holding two rows, a = 1 with 'x' and a = 2 with 'y', and opens
 * its own Database and Query objects. Reports go to a DatabaseErrorHandler; RecordingHandler keeps
 * them in order so a case can compare the last report with the text it expects. The cases cover
 * empty results, statements left open, failed statements, transactions, reuse of pooled
 * connections, conversion of code page 936 paths to UTF-8, bound values, blobs, waiting on another
 * connection's lock and schema changes made elsewhere.
 */
#include "StoreTestSupport.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Transaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace storetest;

namespace {

// Reports made without a query get a "db: " prefix, so expectations can tell the two overloads
// apart, as the path-too-long test does.
class RecordingHandler : public DatabaseErrorHandler {
public:
    std::vector<std::string> reports;
    void error(Database&, Query&, const std::string& message) override { reports.push_back(message); }
    void error(Database&, const std::string& message) override { reports.push_back("db: " + message); }
    // Gives an empty string when nothing was reported, which matches the "" that cases expecting
    // no report use.
    std::string last() const { return reports.empty() ? std::string() : reports.back(); }
};

class DatabaseTest : public StoreFolderTest {
protected:
    void SetUp() override
    {
        StoreFolderTest::SetUp();
        // This connection goes out of scope when SetUp returns, so every test reads t through a
        // connection of its own. Counts in the tests start from the two rows inserted here.
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("create table t (a integer, b, c blob)"));
        ASSERT_TRUE(q.execute("insert into t (a, b) values (1, 'x')"));
        ASSERT_TRUE(q.execute("insert into t (a, b) values (2, 'y')"));
    }
};

} // namespace

TEST_F(DatabaseTest, EdgeCasesOfTheWrapper)
{
    // Each case gets a fresh Database with its own handler, and only the last report is compared,
    // so earlier reports within a case go unchecked.
    struct Case {
        const char* name;
        std::function<void(Query&)> check;
        const char* report;  // the last report expected, "" for none
    };
    const Case cases[] = {
        {"single values of an empty result",
         [](Query& q) {
             // An empty result gives 0, "" and 0.0 rather than an error, and makes no report.
             EXPECT_EQ(q.get_int("select a from t where a > 5"), 0);
             EXPECT_STREQ(q.get_text("select b from t where a > 5"), "");
             EXPECT_EQ(q.get_double("select a from t where a > 5"), 0.0);
         },
         ""},
        {"update matching no row",
         [](Query& q) { EXPECT_TRUE(q.execute("update t set b = 'z' where a = 99")); }, ""},
        {"select through execute leaves nothing open",
         [](Query& q) {
             // execute steps a select and lets it go, which the following update shows by
             // succeeding.
             EXPECT_TRUE(q.execute("select * from t"));
             EXPECT_TRUE(q.execute("update t set b = 'w' where a = 99"));
         },
         ""},
        {"commit outside a transaction",
         [](Query& q) { EXPECT_FALSE(q.execute("commit")); }, "cannot commit - no transaction is active"},
        {"execute while a row set is open runs nothing",
         [](Query& q) {
             ASSERT_NE(q.get_result("select a from t order by a"), nullptr);
             // The open row set makes execute refuse, so the insert never runs and the count stays
             // at 2. The busy report it makes is later replaced by the commit failure, which is
             // the one compared.
             EXPECT_FALSE(q.execute("insert into t (a) values (3)"));
             q.release_result();
             EXPECT_EQ(q.get_int("select count(*) from t"), 2);
             q.execute("select 1");
             EXPECT_FALSE(q.execute("commit"));
         },
         "cannot commit - no transaction is active"},
        {"busy execute is reported",
         [](Query& q) {
             // Only the busy report from execute is made; releasing the statement afterwards adds
             // no report.
             q.get_result("select a from t");
             q.execute("select 1");
             q.release_result();
         },
         "execute: query busy"},
        {"get_result while open hands back the open statement",
         [](Query& q) {
             sqlite3_stmt* first = q.get_result("select a from t");
             // A second get_result while one is open returns the open statement and does not
             // prepare the new text.
             EXPECT_EQ(q.get_result("select b from t"), first);
             q.release_result();
         },
         "get_result: query busy"},
        {"single value while a row set is open leaves it alone",
         [](Query& q) {
             q.get_result("select a from t order by a");
             // The single-value read reports "get_result: query busy" and returns 0, and the open
             // row set is untouched: next_row still gives a = 1.
             EXPECT_EQ(q.get_int("select 7"), 0);
             ASSERT_TRUE(q.next_row());
             EXPECT_EQ(q.column_int(0), 1);
             q.release_result();
         },
         "get_result: query busy"},
        {"next_row after the last row keeps the statement",
         [](Query& q) {
             q.get_result("select a, b from t order by a");
             EXPECT_TRUE(q.next_row());
             // next_int and next_text read successive columns of the current row, here 1 and then
             // "x".
             EXPECT_EQ(q.next_int(), 1);
             EXPECT_STREQ(q.next_text(), "x");
             EXPECT_TRUE(q.next_row());
             // The integer 2 is read back as 2.0.
             EXPECT_EQ(q.column_double(0), 2.0);
             EXPECT_FALSE(q.next_row());
             // Past the last row, next_row keeps returning false and column reads give 0. The
             // statement stays open until release_result, so execute is still refused.
             EXPECT_FALSE(q.next_row());
             EXPECT_EQ(q.column_int(0), 0);
             EXPECT_FALSE(q.execute("select 1"));  // still open
             q.release_result();
             EXPECT_TRUE(q.execute("select 1"));
         },
         "execute: query busy"},
        {"column_text at the column count",
         [](Query& q) {
             q.get_result("select a, b from t");
             ASSERT_TRUE(q.next_row());
             // Index 2 equals the column count, and -1 is below it; both give "" with no report.
             EXPECT_STREQ(q.column_text(2), "");
             EXPECT_STREQ(q.column_text(-1), "");
             EXPECT_STREQ(q.column_text(1), "x");
             q.release_result();
         },
         ""},
        {"get_blob with no row",
         [](Query& q) {
             long length = 99;
             // With no row, get_blob returns null and sets the length to 0, overwriting the 99.
             EXPECT_EQ(q.get_blob("select c from t where a = 99", &length), nullptr);
             EXPECT_EQ(length, 0);
             q.release_result();
         },
         ""},
        {"no statement in the text",
         [](Query& q) { EXPECT_FALSE(q.execute("  -- nothing")); }, "execute: query failed"},
        {"text that does not prepare",
         [](Query& q) { EXPECT_EQ(q.get_result("selec nothing"), nullptr); }, "get_result: prepare query failed"},
        {"only the first statement runs",
         [](Query& q) {
             // Only the first of the two statements runs, so one row has a >= 5.
             EXPECT_TRUE(q.execute("insert into t (a) values (5); insert into t (a) values (6)"));
             EXPECT_EQ(q.get_int("select count(*) from t where a >= 5"), 1);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler;
        Database db(store::kStoreFileName, &handler);
        {
            // The Query lives in an inner scope, so any report its destructor makes is recorded
            // before the last report is compared.
            Query q(db);
            c.check(q);
        }
        EXPECT_EQ(handler.last(), c.report);
    }
}

TEST_F(DatabaseTest, TransactionKeepsOnlyWhatItCommitted)
{
    struct Case {
        const char* name;
        bool commit;
        int rowsAfter;
    };
    // The first case commits and expects 3 rows; the second lets the Transaction go without a
    // commit and expects the insert to be gone, leaving 2.
    const Case cases[] = {{"committed", true, 3}, {"left without a commit", false, 2}};
    for (const Case& c : cases) {
        Database db(store::kStoreFileName);
        Query q(db);
        {
            Transaction transaction(q);
            ASSERT_TRUE(transaction.Open()) << c.name;
            ASSERT_TRUE(q.execute("insert into t (a, b) values (3, 'z')")) << c.name;
            if (c.commit) {
                EXPECT_TRUE(transaction.Commit()) << c.name;
                // After a commit, Open() returns false and a second Commit fails.
                EXPECT_FALSE(transaction.Open()) << c.name;
                EXPECT_FALSE(transaction.Commit()) << c.name << ": a second commit";
            }
        }
        EXPECT_EQ(q.get_int("select count(*) from t"), c.rowsAfter) << c.name;
        // Removes the committed row so the next case starts again from two rows.
        ASSERT_TRUE(q.execute("delete from t where a = 3"));
    }
}

TEST_F(DatabaseTest, TransactionWithAFailedStatementCommitsNothing)
{
    Database db(store::kStoreFileName);
    Query q(db);
    {
        Transaction transaction(q);
        ASSERT_TRUE(transaction.Open());
        ASSERT_TRUE(q.execute("insert into t (a, b) values (3, 'z')"));
        EXPECT_FALSE(q.execute("insert into no_such_table values (1)"));
        // The failed insert makes Commit return false, and the good insert at a = 3 is rolled
        // back, leaving the count at 2.
        EXPECT_FALSE(transaction.Commit());
        EXPECT_FALSE(transaction.Open());
    }
    EXPECT_EQ(q.get_int("select count(*) from t"), 2);
    // The connection is left out of any transaction: the next one begins and commits.
    Transaction next(q);
    ASSERT_TRUE(next.Open());
    ASSERT_TRUE(q.execute("insert into t (a, b) values (4, 'w')"));
    EXPECT_TRUE(next.Commit());
    EXPECT_EQ(q.get_int("select count(*) from t"), 3);
}

TEST_F(DatabaseTest, QueryDestroyedWithAnOpenStatementFinalizesIt)
{
    RecordingHandler handler;
    Database db(store::kStoreFileName, &handler);
    {
        Query q(db);
        q.get_result("select a from t");
    }
    // Destroying a Query with a statement still open finalizes the statement and reports it. The
    // connection can then be used again.
    EXPECT_EQ(handler.last(), "sqlite3_finalize in destructor");
    Query again(db);
    EXPECT_EQ(again.get_int("select count(*) from t"), 2);
}

TEST_F(DatabaseTest, PoolHandsOutFreeConnectionsFirst)
{
    // A temporary table belongs to one connection, which tells the connections apart.
    Database db(store::kStoreFileName);
    // Held on the heap so reset() can give its connection back before third is made.
    auto first = std::make_unique<Query>(db);
    ASSERT_TRUE(first->execute("create temp table mine (x)"));
    {
        Query second(db);
        // While first holds its connection, second gets a different one that cannot see first's
        // temporary table.
        EXPECT_EQ(second.get_int("select count(*) from sqlite_temp_master where name = 'mine'"), 0);
    }
    first.reset();
    Query third(db);
    // The freed connection of first is handed out again, so its temporary table is visible.
    EXPECT_EQ(third.get_int("select count(*) from sqlite_temp_master where name = 'mine'"), 1);
}

TEST(DatabasePath, ConvertsCodePageToUtf8)
{
    struct Case {
        std::string in;
        int size;
        std::string out;
    };
    // The code page 936 bytes of "所有", used as input that should come out as UTF-8.
    const std::string gbkAll = Gbk("所有").str();
    const Case cases[] = {
        {"Vidadara.mapx", 256, "Vidadara.mapx"},
        {gbkAll + "/a.mapx", 256, "所有/a.mapx"},
        {"\x80", 256, "\xE2\x82\xAC"},                 // 0x80 is one character of code page 936
        {std::string("ab") + gbkAll[0], 256, "ab\xEF\xBF\xBD"},  // a lead byte at the end
        // A lead byte before a byte that cannot trail it (a UTF-8 name read as code page
        // 936): one replacement character, and the next byte is kept.
        {"\xE4\xB8\xAD/b.mapx", 256, "\xE6\xB6\x93" "\xEF\xBF\xBD/b.mapx"},
        {"\xC3\x20x", 256, "\xEF\xBF\xBD x"},
        {"a\x81\x7F" "b", 256, "a\xEF\xBF\xBD\x7F" "b"},
        {"a\x81\xFF" "b", 256, "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
        {"abcdef", 4, "abc"},                          // room for three bytes and the zero
        {gbkAll, 6, "所"},                             // the second character does not fit whole
        {"", 256, ""},
    };
    for (const Case& c : cases) {
        // The buffer is filled with 'Z', so a missing terminating zero would show as extra Z's in
        // the compared text.
        std::vector<char> out(static_cast<size_t>(c.size), 'Z');
        // Returns the UTF-8 bytes written, not counting the zero. An invalid byte becomes U+FFFD,
        // EF BF BD. In the case with a size of 6, "所" takes 3 bytes, and the second character
        // would need 3 more plus the zero, so only the first fits.
        const int n = Database::ConvertPath(out.data(), c.size, c.in.c_str(), 0);
        EXPECT_EQ(std::string(out.data()), c.out) << c.in;
        EXPECT_EQ(n, static_cast<int>(c.out.size())) << c.in;
    }
    char out[8] = "zzzz";
    // With -1 as the last argument, the result is 0 and the buffer holds an empty string.
    EXPECT_EQ(Database::ConvertPath(out, sizeof out, "abc", -1), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(DatabaseTest, PathTooLongForTheBufferOpensNothing)
{
    // 253 ASCII bytes and a Chinese character: the UTF-8 name does not fit in 255 bytes.
    const std::string name = std::string(253, 'n') + Gbk("所").str();
    RecordingHandler handler;
    {
        Database db(name.c_str(), &handler);
        Query q(db);
        EXPECT_FALSE(q.execute("create table x (a)"));
    }
    EXPECT_EQ(handler.last(), "db: Can't open database: path too long\n");
    // No cut-down name is created on disk.
    EXPECT_FALSE(std::filesystem::exists(std::string(253, 'n')));
}

TEST_F(DatabaseTest, BoundTextRoundTripsUnchanged)
{
    const std::string texts[] = {
        "O'Brien's map",
        "x'); drop table t; --",
        "' or '1'='1",
        "%s%n%d",
        Gbk("所有'的\"地图").str(),
        "",
        std::string("line\nbreak\ttab"),
    };
    Database db(store::kStoreFileName);
    Query q(db);
    int id = 100;
    for (const std::string& text : texts) {
        // Quotes, SQL fragments, format specifiers and code page 936 text are bound as values and
        // come back unchanged. The final count of 2 + 7 rows shows that no table was dropped.
        ASSERT_TRUE(q.execute("insert into t (a, b) values (?, ?)", {id, text})) << text;
        EXPECT_EQ(std::string(q.get_text("select b from t where a = ?", {id})), text);
        EXPECT_EQ(q.get_int("select count(*) from t where b = ?", {text}), 1) << text;
        ++id;
    }
    EXPECT_EQ(q.get_int("select count(*) from t"), 2 + static_cast<int>(std::size(texts)));  // nothing dropped

    const size_t count = 3;
    const std::string_view view = "view text";
    ASSERT_TRUE(q.execute("insert into t (a, b) values (?, ?)", {count, view}));
    EXPECT_STREQ(q.get_text("select b from t where a = ?", {3u}), "view text");
    // 7000000000 does not fit in 32 bits, so this checks 64-bit binding; nullptr binds SQL null.
    ASSERT_TRUE(q.execute("insert into t (a, b, c) values (?, ?, ?)", {7000000000LL, 2.5, nullptr}));
    EXPECT_EQ(q.get_double("select b from t where a = ?", {7000000000LL}), 2.5);
    EXPECT_EQ(q.get_int("select count(*) from t where c is null and a = ?", {7000000000LL}), 1);
    // Rows 100 and 101 hold the first two texts, so the second row's b is texts[1].
    q.get_result("select a, b from t where a between ? and ? order by a", {100, 101});
    ASSERT_TRUE(q.next_row());
    EXPECT_EQ(q.column_int(0), 100);
    ASSERT_TRUE(q.next_row());
    EXPECT_STREQ(q.column_text(1), texts[1].c_str());
    EXPECT_FALSE(q.next_row());
    q.release_result();
}

TEST_F(DatabaseTest, BlobsKeepEveryByte)
{
    std::string bytes("\0\x01\xff\0abc\0", 8);
    Database db(store::kStoreFileName);
    Query q(db);
    // Binds the bytes to the second parameter; the zero bytes inside them must survive.
    ASSERT_TRUE(q.execute_blob("insert into t (a, c) values (9, ?)", 2, bytes.data(), static_cast<int>(bytes.size())));
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    // 70000 bytes of i * 31 cut to char, bound as an SqlBlob value.
    ASSERT_TRUE(q.execute("insert into t (a, c) values (?, ?)", {10, SqlBlob{big.data(), static_cast<int>(big.size())}}));
    long length = 0;
    const unsigned char* data = q.get_blob("select c from t where a = 9", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)), bytes);
    // get_blob leaves its statement open, so it has to be released before the next read.
    q.release_result();
    data = q.get_blob("select c from t where a = 10", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)), big);
    q.release_result();
}

// A writer finding another connection's write lock waits for it and goes through once it is let
// go; the holder commits on the writer's report that it waits, not after a time.
TEST_F(DatabaseTest, WriterWaitsForAnotherConnectionsLock)
{
    Database holderDb(store::kStoreFileName);
    Query holder(holderDb);
    // The holder takes the write lock before the writer starts and keeps it until the callback
    // commits.
    ASSERT_TRUE(holder.execute("begin immediate"));
    ASSERT_TRUE(holder.execute("insert into t (a) values (50)"));
    Database db(store::kStoreFileName);
    Query q(db);
    bool committed = false;
    // Called while the writer waits for the lock. The flag stops the holder from committing again
    // once the commit has succeeded.
    q.set_lock_wait_report([&](int) {
        if (!committed) committed = holder.execute("commit");
    });
    EXPECT_TRUE(q.execute("insert into t (a) values (51)"));
    EXPECT_TRUE(committed) << "the writer did not wait for the lock";
    // Cleared before the count, which does not need to wait for any lock.
    q.set_lock_wait_report({});
    EXPECT_EQ(q.get_int("select count(*) from t where a in (50, 51)"), 2);
}

TEST_F(DatabaseTest, StatementsRunAfterAnotherConnectionChangedTheSchema)
{
    // A connection kept between statements has read the schema; another connection then adds a
    // table (as a restore or a newer program's start does). The kept connection's next statement
    // of each kind runs on the new schema instead of failing once.
    struct Case {
        const char* name;
        std::function<bool(Query&)> run;
    };
    const Case cases[] = {
        {"execute", [](Query& q) { return q.execute("insert into t (a, b) values (5, 'v')"); }},
        {"execute with values", [](Query& q) { return q.execute("insert into t (a, b) values (?, ?)", {6, "u"}); }},
        {"get_result",
         [](Query& q) {
             const bool read = q.get_result("select count(*) from t") && q.next_row();
             q.release_result();
             return read && q.last_error() == 0;
         }},
        {"get_int", [](Query& q) { return q.get_int("select count(*) from t") >= 2 && q.last_error() == 0; }},
    };
    Database kept(store::kStoreFileName);
    int added = 0;
    for (const Case& c : cases) {
        Query q(kept);
        // Both reads run on the kept connection, so it has read the schema before the other
        // connection changes it.
        ASSERT_EQ(q.get_int("select count(*) from t"), q.get_int("select count(*) from t")) << c.name;
        {
            Database other(store::kStoreFileName);
            Query change(other);
            // A new table name for each case, from added1 to added4, so each create succeeds.
            ASSERT_TRUE(change.execute(("create table added" + std::to_string(++added) + " (x)").c_str())) << c.name;
        }
        EXPECT_TRUE(c.run(q)) << c.name;
        // last_error must be 0 as well, so a statement that failed once and was then run again
        // does not pass.
        EXPECT_EQ(q.last_error(), 0) << c.name;
    }
}
