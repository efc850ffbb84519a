// Faults of the file system beneath the cipher VFS. A key change that fails half-way through
// writing the store must leave the store whole under its old key; a read that fails inside a long
// value's pages (read ahead on other threads) must fail the value's read. A file system that fails
// a chosen write or read is put beneath the cipher VFS, which is why these tests have a program of
// their own: the cipher VFS must not be registered before the failing one.
#include "StoreTestSupport.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/PageCipher.h"
#include "store/Query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

using namespace storetest;

namespace {

std::atomic<int> g_pagesUntilFailure{-1};  // -1: never fail
std::atomic<sqlite3_int64> g_failReadAt{-1};  // a read over this byte fails; -1: none does
sqlite3_vfs* g_unix = nullptr;
sqlite3_vfs g_failing;
sqlite3_io_methods g_failingMethods;
const sqlite3_io_methods* g_unixMethods = nullptr;

// Writes pages until the chosen count is reached, then fails, part-way through a write of
// several pages if that is where the count ends (the pages before it reach the file).
int FailingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    const int pages = std::max(1, amount / 1024);
    const int left = g_pagesUntilFailure;
    if (left < 0) return g_unixMethods->xWrite(file, data, amount, offset);
    if (left >= pages) {
        g_pagesUntilFailure -= pages;
        return g_unixMethods->xWrite(file, data, amount, offset);
    }
    g_pagesUntilFailure = -1;
    if (left > 0 && g_unixMethods->xWrite(file, data, left * 1024, offset) != SQLITE_OK) return SQLITE_IOERR_WRITE;
    return SQLITE_IOERR_WRITE;
}

int FailingRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    const sqlite3_int64 at = g_failReadAt;
    if (at >= offset && at < offset + amount) return SQLITE_IOERR_READ;
    return g_unixMethods->xRead(file, out, amount, offset);
}

int FailingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = g_unix->xOpen(g_unix, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_MAIN_DB)) return rc;
    // Main database files get the unix methods with a write that can be made to fail.
    g_unixMethods = file->pMethods;
    g_failingMethods = *file->pMethods;
    g_failingMethods.xWrite = FailingWrite;
    g_failingMethods.xRead = FailingRead;
    file->pMethods = &g_failingMethods;
    return rc;
}

void InstallFailingDefaultVfs()
{
    if (g_unix) return;
    g_unix = sqlite3_vfs_find("unix");
    ASSERT_NE(g_unix, nullptr);
    g_failing = *g_unix;
    g_failing.zName = "failing-unix";
    g_failing.xOpen = FailingOpen;
    ASSERT_EQ(sqlite3_vfs_register(&g_failing, 1), SQLITE_OK);
}

using RekeyFaultTest = StoreFolderTest;

} // namespace

TEST_F(RekeyFaultTest, FailedKeyChangeLeavesTheStoreUnderItsOldKey)
{
    InstallFailingDefaultVfs();
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("create table t (a, b)"));
        ASSERT_TRUE(q.execute("begin"));
        for (int i = 0; i < 400; ++i) ASSERT_TRUE(q.execute("insert into t values (?, ?)", {i, std::string(200, 'r')}));
        ASSERT_TRUE(q.execute("commit"));
    }
    // The commit has written that many pages of the store when a write fails.
    for (int failAfter : {0, 1, 20, 60}) {
        SCOPED_TRACE(failAfter);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(store::kStoreFileName, &db, SQLITE_OPEN_READWRITE, storecipher::kVfsName), SQLITE_OK);
        ASSERT_EQ(storecipher::sqlite3_key(db, "quelmoth", 8), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "select count(*) from t", nullptr, nullptr, nullptr), SQLITE_OK);
        g_pagesUntilFailure = failAfter;
        EXPECT_NE(storecipher::sqlite3_rekey(db, "new password", 12), SQLITE_OK);
        EXPECT_LT(g_pagesUntilFailure, 0);
        g_pagesUntilFailure = -1;
        EXPECT_EQ(sqlite3_exec(db, "insert into t values (-1, 'after')", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "delete from t where a = -1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        Database old(store::kStoreFileName);
        Query q(old);
        EXPECT_STREQ(q.get_text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(q.get_int("select count(*) from t"), 400);
    }
}

TEST_F(RekeyFaultTest, AReadThatFailsInsideALongValueFailsTheValuesRead)
{
    InstallFailingDefaultVfs();
    std::string value(3 * 1024 * 1024, ' ');
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + (i * 13 + i / 1000) % 26);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("create table t (id integer primary key, body)"));
        ASSERT_TRUE(q.execute("insert into t values (1, ?)", {value}));
    }
    const auto fileSize = static_cast<sqlite3_int64>(std::filesystem::file_size(store::kStoreFileName));
    std::string read;
    // A page near the start of the value's pages (read by SQLite's thread or the first read
    // ahead), in their middle and near their end (read ahead on other threads). Each time on a
    // new connection, whose cache holds none of the value's pages.
    for (const sqlite3_int64 at : {sqlite3_int64{40 * 1024 + 100}, fileSize / 2 + 7, fileSize - 3000}) {
        SCOPED_TRACE(at);
        Database db(store::kStoreFileName);
        Query q(db);
        g_failReadAt = at;
        EXPECT_FALSE(q.read_whole_value("t", "body", 1, read));
        EXPECT_EQ(q.last_error() & 0xFF, SQLITE_IOERR);
        EXPECT_TRUE(read.empty());
        g_failReadAt = -1;
        ASSERT_TRUE(q.read_whole_value("t", "body", 1, read));
        EXPECT_TRUE(read == value);
    }
}
