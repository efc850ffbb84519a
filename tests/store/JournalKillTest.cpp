// The store's rollback journal as the file system sees it beneath the cipher VFS, during a large
// transaction whose pages reach the store before its commit (a small page cache): no page the
// store held when the journal began is written before a synced record of the journal holds it; a
// process killed before any of the transaction's writes or syncs leaves a store that opens whole,
// as it was before the transaction or after it; and a journal write the file system refuses fails
// the transaction, which leaves the store as it was. Without syncs, the commit's exclusive lock of
// the store is taken only once the journal's records reach its file. A file system that watches
// every write, sync and lock (and can end the process or refuse a write) is put beneath the cipher
// VFS, which is why these tests have a program of their own: the cipher VFS must not be
// registered before it.
#include "StoreTestSupport.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/Query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

using namespace storetest;

namespace {

enum class Kind { Store, Journal };

sqlite3_vfs* g_unix = nullptr;
sqlite3_vfs g_watching;

// An open store or journal: its kind and the methods its own VFS gave it (journals are opened
// without locks, so their methods differ from the store's).
struct Watched {
    Kind kind;
    const sqlite3_io_methods* real;
};

std::mutex g_mutex;
std::map<const sqlite3_file*, Watched> g_files;
std::map<const sqlite3_io_methods*, sqlite3_io_methods> g_wrapped;  // by the methods they wrap
// The open journal as written (its bytes in order), how much of it was there at its last sync,
// and the pages whose records lie in that synced part (read from it as far as it was parsed).
struct JournalShadow {
    std::string bytes;
    size_t synced = 0;
    size_t parsed = 0;
    std::uint32_t sector = 0;  // of the segment being parsed; 0 before a header
    std::uint32_t originalPages = 0;  // the store's size in pages when the journal began
    std::set<std::uint32_t> syncedPages;
};
JournalShadow g_journal;
long g_events = 0;              // writes, syncs and truncations of stores and journals so far
long g_killAt = -1;             // the event before which the process kills itself; -1: none
long g_storeWritesUnsynced = 0;  // store pages written before a synced journal record held them
long g_storeWritesInTransaction = 0;  // store writes made while a journal was open
long g_journalWrites = 0;
long g_failJournalWrite = -1;   // the journal write (counted from 1) refused as the disk full
bool g_refused = false;
// The store's lock calls to an exclusive lock made while a journal was open, and of them those
// made while the journal beneath held no whole record.
long g_exclusiveLocks = 0;
long g_exclusiveLocksBeforeRecords = 0;

// The next event of a store or journal: the process ends here, killed, when it is the chosen one.
void Event()
{
    ++g_events;
    if (g_events == g_killAt) raise(SIGKILL);
}

std::uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool JournalHeaderAt(const std::string& bytes, size_t at)
{
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    return at + 28 <= bytes.size() && std::memcmp(bytes.data() + at, kMagic, 8) == 0;
}

// Reads the records of the synced part of the journal not read yet: segments of a header (padded
// to its sector size) and records of a page number, the page and a checksum.
void ParseSyncedJournal(JournalShadow& j = g_journal)
{
    constexpr size_t kRecord = 4 + 1024 + 4;
    const std::string synced = j.bytes.substr(0, j.synced);
    while (j.parsed < j.synced) {
        if (j.sector != 0 && j.parsed % j.sector == 0 && JournalHeaderAt(synced, j.parsed)) j.sector = 0;
        if (j.sector == 0) {
            if (!JournalHeaderAt(synced, j.parsed)) return;
            if (j.parsed == 0) j.originalPages = BigEndian32(synced, 16);
            j.sector = BigEndian32(synced, j.parsed + 20);
            if (j.sector == 0 || j.parsed + j.sector > j.synced) return;
            j.parsed += j.sector;
            continue;
        }
        if (j.parsed + kRecord > j.synced) return;
        const std::uint32_t page = BigEndian32(synced, j.parsed);
        if (page == 0) {
            // Padding up to the next segment's header.
            const size_t next = (j.parsed / j.sector + 1) * j.sector;
            if (!JournalHeaderAt(synced, next)) return;
            j.parsed = next;
            continue;
        }
        j.syncedPages.insert(page);
        j.parsed += kRecord;
    }
}

const sqlite3_io_methods* RealOf(const sqlite3_file* file)
{
    std::lock_guard lock(g_mutex);
    return g_files.at(file).real;
}

int WatchingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    const sqlite3_io_methods* real = RealOf(file);
    {
        std::lock_guard lock(g_mutex);
        Event();
        const bool journalOpen =
            std::any_of(g_files.begin(), g_files.end(), [](const auto& f) { return f.second.kind == Kind::Journal; });
        if (g_files.at(file).kind == Kind::Store && journalOpen) {
            // Each page written that the store held when the journal began must be in a synced
            // record of the journal by now.
            ++g_storeWritesInTransaction;
            ParseSyncedJournal();
            for (int at = 0; at < amount; at += 1024) {
                const auto page = static_cast<std::uint32_t>((offset + at) / 1024 + 1);
                if (page <= g_journal.originalPages && g_journal.syncedPages.count(page) == 0) ++g_storeWritesUnsynced;
                if (g_journal.originalPages == 0) ++g_storeWritesUnsynced;  // no synced header at all
            }
        } else if (g_files.at(file).kind == Kind::Journal) {
            ++g_journalWrites;
            if (g_journalWrites == g_failJournalWrite) {
                g_refused = true;
                return SQLITE_FULL;
            }
            std::string& bytes = g_journal.bytes;
            const auto end = static_cast<size_t>(offset) + static_cast<size_t>(amount);
            if (bytes.size() < end) bytes.resize(end, '\0');
            std::memcpy(bytes.data() + offset, data, static_cast<size_t>(amount));
        }
    }
    return real->xWrite(file, data, amount, offset);
}

int WatchingSync(sqlite3_file* file, int flags)
{
    const sqlite3_io_methods* real = RealOf(file);
    {
        std::lock_guard lock(g_mutex);
        Event();
    }
    const int rc = real->xSync(file, flags);
    std::lock_guard lock(g_mutex);
    if (rc == SQLITE_OK && g_files.at(file).kind == Kind::Journal) g_journal.synced = g_journal.bytes.size();
    return rc;
}

int WatchingTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    const sqlite3_io_methods* real = RealOf(file);
    {
        std::lock_guard lock(g_mutex);
        Event();
        if (g_files.at(file).kind == Kind::Journal) g_journal = {};
    }
    return real->xTruncate(file, size);
}

int WatchingLock(sqlite3_file* file, int level)
{
    const sqlite3_io_methods* real = RealOf(file);
    {
        std::lock_guard lock(g_mutex);
        const bool journalOpen =
            std::any_of(g_files.begin(), g_files.end(), [](const auto& f) { return f.second.kind == Kind::Journal; });
        if (g_files.at(file).kind == Kind::Store && level == SQLITE_LOCK_EXCLUSIVE && journalOpen) {
            ++g_exclusiveLocks;
            // Every byte beneath read as if synced: whether a record of a page has reached the file.
            JournalShadow written = g_journal;
            written.synced = written.bytes.size();
            ParseSyncedJournal(written);
            if (written.syncedPages.empty()) ++g_exclusiveLocksBeforeRecords;
        }
    }
    return real->xLock(file, level);
}

int WatchingClose(sqlite3_file* file)
{
    const sqlite3_io_methods* real = RealOf(file);
    {
        std::lock_guard lock(g_mutex);
        // A journal closed is deleted (the commit or the end of a rollback).
        if (g_files.at(file).kind == Kind::Journal) g_journal = {};
        g_files.erase(file);
    }
    return real->xClose(file);
}

int WatchingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = g_unix->xOpen(g_unix, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !(flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL))) return rc;
    std::lock_guard lock(g_mutex);
    const sqlite3_io_methods* real = file->pMethods;
    auto [wrapped, made] = g_wrapped.try_emplace(real, *real);
    if (made) {
        wrapped->second.xWrite = WatchingWrite;
        wrapped->second.xSync = WatchingSync;
        wrapped->second.xTruncate = WatchingTruncate;
        wrapped->second.xClose = WatchingClose;
        wrapped->second.xLock = WatchingLock;
    }
    file->pMethods = &wrapped->second;
    g_files[file] = {flags & SQLITE_OPEN_MAIN_DB ? Kind::Store : Kind::Journal, real};
    return rc;
}

void InstallWatchingDefaultVfs()
{
    if (g_unix) return;
    g_unix = sqlite3_vfs_find("unix");
    ASSERT_NE(g_unix, nullptr);
    g_watching = *g_unix;
    g_watching.zName = "watching-unix";
    g_watching.xOpen = WatchingOpen;
    ASSERT_EQ(sqlite3_vfs_register(&g_watching, 1), SQLITE_OK);
}

void ResetWatch()
{
    std::lock_guard lock(g_mutex);
    g_journal = {};
    g_events = 0;
    g_killAt = -1;
    g_storeWritesUnsynced = 0;
    g_storeWritesInTransaction = 0;
    g_journalWrites = 0;
    g_failJournalWrite = -1;
    g_refused = false;
    g_exclusiveLocks = 0;
    g_exclusiveLocksBeforeRecords = 0;
}

constexpr int kCommittedRows = 400;

// What the store holds, in one text.
std::string Contents()
{
    Database db(store::kStoreFileName);
    Query q(db);
    const std::string check = q.get_text("PRAGMA integrity_check");
    if (check != "ok") return "damaged: " + check;
    return q.get_text("select count(*) || ':' || group_concat(a || '=' || b, ',') from (select * from t order by rowid)");
}

// The transaction: every committed row changed, rows added and removed, with a page cache so
// small that the store's pages are written long before the commit. False when a statement or the
// commit failed.
bool RunLargeTransaction()
{
    Database db(store::kStoreFileName);
    Query q(db);
    bool ok = q.execute("PRAGMA cache_size = 20") && q.execute("begin") &&
              q.execute("update t set b = 'changed ' || a || ' ' || b");
    for (int i = 0; ok && i < 600; ++i)
        ok = q.execute("insert into t values (?, ?)", {kCommittedRows + i, std::string(900, static_cast<char>('a' + i % 26))});
    ok = ok && q.execute("delete from t where a % 7 = 3");
    if (ok && q.execute("commit")) return true;
    q.execute("rollback");
    return false;
}

class JournalKillTest : public StoreFolderTest {
protected:
    void SetUp() override
    {
        InstallWatchingDefaultVfs();
        StoreFolderTest::SetUp();
        ResetWatch();
        {
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_EQ(q.get_int("PRAGMA synchronous"), 2) << "the journal is synced before the store is written";
            ASSERT_TRUE(q.execute("create table t (a, b)"));
            ASSERT_TRUE(q.execute("begin"));
            for (int i = 0; i < kCommittedRows; ++i)
                ASSERT_TRUE(q.execute("insert into t values (?, ?)", {i, "committed " + std::string(300, 'c')}));
            ASSERT_TRUE(q.execute("commit"));
        }
        committed_ = ReadFile(store::kStoreFileName);
        before_ = Contents();
        ASSERT_TRUE(RunLargeTransaction());
        after_ = Contents();
        ASSERT_NE(before_, after_);
        ASSERT_EQ(before_.find("damaged"), std::string::npos);
        Restore();
    }

    // The store as it was committed before the transaction, with no journal.
    void Restore()
    {
        std::filesystem::remove(std::string(store::kStoreFileName) + "-journal");
        WriteFile(store::kStoreFileName, committed_);
        ResetWatch();
    }

    std::string committed_;
    std::string before_;
    std::string after_;
};

} // namespace

TEST_F(JournalKillTest, EveryStorePageWrittenIsHeldByASyncedJournalRecordFirst)
{
    ASSERT_TRUE(RunLargeTransaction());
    EXPECT_GT(g_storeWritesInTransaction, 0) << "the store's pages were written before the commit";
    EXPECT_EQ(g_storeWritesUnsynced, 0);
    EXPECT_EQ(Contents(), after_);
}

TEST_F(JournalKillTest, AWriterKilledAtAnyWriteOrSyncLeavesTheStoreAsBeforeOrAfterTheTransaction)
{
    ASSERT_TRUE(RunLargeTransaction());
    const long events = g_events;
    ASSERT_GT(events, 20);
    // Points spread through the transaction, and every one of its last events (the commit's).
    std::set<long> points;
    for (long at = 1; at <= events; at += std::max(1L, events / 60)) points.insert(at);
    for (long at = std::max(1L, events - 40); at <= events; ++at) points.insert(at);
    int hotJournals = 0;
    for (const long at : points) {
        SCOPED_TRACE("killed before event " + std::to_string(at) + " of " + std::to_string(events));
        Restore();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_killAt = at;
            _exit(RunLargeTransaction() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        if (std::filesystem::exists(std::string(store::kStoreFileName) + "-journal")) ++hotJournals;
        const std::string now = Contents();
        EXPECT_TRUE(now == before_ || now == after_) << now.substr(0, 200);
    }
    EXPECT_GT(hotJournals, 0);
}

TEST_F(JournalKillTest, AJournalWriteTheDiskRefusesFailsTheTransactionAndLeavesTheStoreAsItWas)
{
    ASSERT_TRUE(RunLargeTransaction());
    const long writes = g_journalWrites;
    ASSERT_GT(writes, 3);
    std::set<long> refused;
    for (long at = 1; at <= writes; at += std::max(1L, writes / 12)) refused.insert(at);
    refused.insert(writes);
    for (const long at : refused) {
        SCOPED_TRACE("journal write " + std::to_string(at) + " of " + std::to_string(writes) + " refused");
        Restore();
        g_failJournalWrite = at;
        EXPECT_FALSE(RunLargeTransaction());
        EXPECT_TRUE(g_refused);
        g_failJournalWrite = -1;
        EXPECT_EQ(Contents(), before_);
    }
}

// Without syncs, nothing but the lock calls write the journal's records out before the commit
// takes the store's exclusive lock: the records of a changed page reach the journal's file first,
// where another connection that finds the journal hot reads them.
TEST_F(JournalKillTest, TheStoreIsLockedForTheCommitOnlyOnceTheJournalsRecordsReachTheFile)
{
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("PRAGMA synchronous = OFF"));
        ASSERT_TRUE(q.execute("begin"));
        ASSERT_TRUE(q.execute("update t set b = 'one changed' where a = 5"));
        ASSERT_TRUE(q.execute("commit"));
    }
    EXPECT_GT(g_exclusiveLocks, 0);
    EXPECT_EQ(g_exclusiveLocksBeforeRecords, 0);
}
