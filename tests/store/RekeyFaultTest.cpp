// A key change that fails half-way through writing the store must leave the store whole
// under its old key. A file system that fails a chosen write is put beneath the cipher VFS,
// which is why this test has a program of its own: the cipher VFS must not be registered
// before the failing one.
#include "StoreTestSupport.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/PageCipher.h"
#include "store/Query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>

using namespace storetest;

namespace {

std::atomic<int> g_pagesUntilFailure{-1};  // -1: never fail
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

int FailingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = g_unix->xOpen(g_unix, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_MAIN_DB)) return rc;
    // Main database files get the unix methods with a write that can be made to fail.
    g_unixMethods = file->pMethods;
    g_failingMethods = *file->pMethods;
    g_failingMethods.xWrite = FailingWrite;
    file->pMethods = &g_failingMethods;
    return rc;
}

void InstallFailingDefaultVfs()
{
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
