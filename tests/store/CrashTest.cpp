#include "StoreTestSupport.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreMessageBox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace storetest;

namespace {

constexpr int kCommittedRows = 300;
const std::string kOldText = "COMMITTED-ROW-TEXT-";

// The child: changes every committed row and inserts 1 KB rows in one transaction with a
// small page cache, so pages reach the store file before the commit; it tells the parent
// once that has happened and goes on writing until it is killed.
// With `largeSectors` the connection is opened on a file that claims no power-safe
// overwrite, so SQLite pads journal headers to 4096-byte sectors written in page-sized
// pieces, which must not be taken for page images.
[[noreturn]] void WriteUntilKilled(int readyFd, bool largeSectors)
{
    auto ready = [&] {
        const char byte = 'r';
        if (write(readyFd, &byte, 1) != 1) _exit(2);
    };
    const std::string row(1024, 'n');
    if (largeSectors) {
        sqlite3* db = nullptr;
        const std::string uri = std::string("file:") + store::kStoreFileName + "?psow=0";
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, storecipher::kVfsName) != SQLITE_OK ||
            storecipher::sqlite3_key(db, "quelmoth", 8) != SQLITE_OK)
            _exit(4);
        sqlite3_exec(db, "PRAGMA cache_size = 20; begin; update snode set snodetext = 'changed in the lost transaction'",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "insert into snode (sid, snodetext) values (?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < 1000000; ++i) {
            sqlite3_bind_int(insert, 1, 100000 + i);
            sqlite3_bind_text(insert, 2, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i == 3000) ready();
        }
        _exit(3);
    }
    Database db(store::kStoreFileName);
    Query q(db);
    q.execute("PRAGMA cache_size = 20");
    q.execute("begin");
    q.execute("update snode set snodetext = 'changed in the lost transaction'");
    for (int i = 0; i < 1000000; ++i) {
        q.execute("insert into snode (sid, snodetext) values (?, ?)", {100000 + i, row});
        if (i == 3000) ready();
    }
    _exit(3);
}

std::uint32_t HeaderBigEndian32(const std::string& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Leaves a hot journal beside the store: a child is killed in the middle of a large
// transaction.
void KillAWriter()
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        WriteUntilKilled(fds[1], false);
    }
    close(fds[1]);
    char ready = 0;
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    close(fds[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}

// A copy of the backup to compare the restored store with.
constexpr const char* kBackupCopy = "backup-copy.mapx";

// Every row of every table of the store at `path` but the library id's, as text.
std::string Contents(const char* path)
{
    Database db(path);
    Query q(db);
    std::vector<std::string> tables;
    q.get_result("select name from sqlite_master where type = 'table' order by name");
    while (q.next_row())
        tables.emplace_back(q.column_text(0));
    q.release_result();
    std::string rows;
    for (const std::string& table : tables) {
        const std::string sql = "select * from " + table + (table == "binit" ? " where bid <> 100" : "") + " order by rowid";
        sqlite3_stmt* statement = q.get_result(sql.c_str());
        const int columns = statement ? sqlite3_column_count(statement) : 0;
        while (q.next_row()) {
            rows += table + ":";
            for (int column = 0; column < columns; ++column)
                rows += std::string(q.column_view(column)) + "|";
            rows += "\n";
        }
        q.release_result();
    }
    return rows;
}

std::string LibraryIdOf(const char* path)
{
    Database db(path);
    Query q(db);
    return q.get_text("select bvalue2 from binit where bid = 100");
}

class AnswerRestore : public store::MessageBoxHost {
public:
    int XMessageBox(void*, const CString&, const CString&, UINT, const store::MessageBoxParams&) override
    {
        return store::kCustomButton1;
    }
};

} // namespace

TEST_F(StoreFolderTest, RestoredBackupIsNotOverwrittenByTheOldStoresJournal)
{
    {
        RecordingLibrary library;
        library.OpenDatabase();
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("update sinfo set sname = 'from the backup' where sid = 1"));
        // Node rows of a row that is there (the default folder): a start keeps them.
        for (int i = 0; i < kCommittedRows; ++i)
            ASSERT_TRUE(q.execute("insert into snode (sid, snodetext) values (?, ?)", {1, kOldText + std::to_string(i)}));
    }
    std::filesystem::copy_file(store::kStoreFileName, "Vidadara.mapx.BAK");
    std::filesystem::copy_file(store::kStoreFileName, kBackupCopy);
    const std::string backupContents = Contents(kBackupCopy);
    KillAWriter();
    if (HasFatalFailure()) return;
    const std::string journal = ReadFile("Vidadara.mapx-journal");
    ASSERT_GT(journal.size(), 1024u);
    const std::string crashed = ReadFile(store::kStoreFileName);

    AnswerRestore answer;
    store::InstallMessageBox(&answer);
    RecordingLibrary library;
    library.OpenDatabase();
    store::InstallMessageBox(nullptr);
    ASSERT_EQ(library.rows.size(), 2u);
    EXPECT_EQ(library.rows[1].name, "from the backup");
    EXPECT_EQ(library.OpenProblem(), store::StoreProblem::None);
    // The restored store is the backup, row for row, and whole; only its library id is new.
    EXPECT_EQ(Contents(store::kStoreFileName), backupContents);
    EXPECT_NE(LibraryIdOf(store::kStoreFileName), LibraryIdOf(kBackupCopy));
    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_STREQ(q.get_text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(q.get_int("select count(*) from snode"), kCommittedRows);
    }
    // The replaced store keeps its journal beside it, and rolls back whole when opened.
    EXPECT_FALSE(std::filesystem::exists("Vidadara.mapx-journal"));
    EXPECT_TRUE(ReadFile("Vidadara.mapx.OLD-journal") == journal);
    EXPECT_TRUE(ReadFile("Vidadara.mapx.OLD") == crashed);
    Database old("Vidadara.mapx.OLD");
    Query q(old);
    EXPECT_STREQ(q.get_text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(q.get_int("select count(*) from snode"), kCommittedRows);
}

class CrashTest : public StoreFolderTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(SectorSizes, CrashTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("LargeSectors") : std::string("PowerSafe"); });

TEST_P(CrashTest, KilledWriterLeavesTheTransactionRolledBack)
{
    {
        RecordingLibrary library;
        library.OpenDatabase();
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("begin"));
        for (int i = 0; i < kCommittedRows; ++i)
            ASSERT_TRUE(q.execute("insert into snode (sid, snodetext) values (?, ?)", {i, kOldText + std::to_string(i)}));
        ASSERT_TRUE(q.execute("commit"));
    }
    const std::string before = ReadFile(store::kStoreFileName);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        WriteUntilKilled(fds[1], GetParam());
    }
    close(fds[1]);
    char ready = 0;
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    close(fds[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // somewhere in the middle of a write
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // A hot journal is left, and the store file already holds pages of the lost transaction.
    const std::string journalName = std::string(store::kStoreFileName) + "-journal";
    const std::string journal = ReadFile(journalName);
    ASSERT_GT(journal.size(), 1024u);
    EXPECT_EQ(Hex(journal.data(), 8), "d9d505f920a163d7");
    EXPECT_EQ(HeaderBigEndian32(journal, 20), GetParam() ? 4096u : 512u);  // the header's sector size
    EXPECT_FALSE(Contains(journal, kOldText));
    EXPECT_NE(ReadFile(store::kStoreFileName), before);

    // A connection with another key must not roll the journal back (it would write pages
    // deciphered with the wrong key over the store): it fails and leaves both files alone.
    const std::string crashed = ReadFile(store::kStoreFileName);
    store::SetStorePassword("another");
    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_EQ(q.get_int("select count(*) from snode"), 0);
        EXPECT_FALSE(q.execute("insert into snode (sid) values (1)"));
    }
    store::SetStorePassword("quelmoth");
    EXPECT_TRUE(ReadFile(journalName) == journal);
    EXPECT_TRUE(ReadFile(store::kStoreFileName) == crashed);

    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_STREQ(q.get_text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(q.get_int("select count(*) from snode"), kCommittedRows);
        EXPECT_EQ(q.get_int("select count(*) from snode where snodetext like ?", {kOldText + "%"}), kCommittedRows);
        EXPECT_EQ(q.get_int("select count(*) from sinfo"), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(journalName));
    const std::string recovered = ReadFile(store::kStoreFileName);
    EXPECT_FALSE(Contains(recovered, kOldText));
    WriteFile("clear.db", DecipherWithOpenssl(recovered, DefaultPageKeyHex()));
    EXPECT_EQ(RunTool({"sqlite3", "clear.db", "PRAGMA integrity_check; select count(*) from snode;"}).out,
              "ok\n" + std::to_string(kCommittedRows) + "\n");
}
