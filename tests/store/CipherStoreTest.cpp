/*
 * Tests for an enciphered SQLite store. Each test writes through the Database and Query wrappers,
 * through raw sqlite3 connections on the cipher VFS, or straight through that VFS's file methods.
 * It then reads the raw files back to check three things: no clear text reaches the store, its
 * journal or its temporary files; openssl with the page key turns the file back into a valid
 * SQLite database; and wrong keys, damaged files and unkeyed connections fail without changing
 * anything on disk. Most tests start from CreateStore, which opens a fresh store through
 * RecordingLibrary and expects two rows back.
 */
#include "StoreTestSupport.h"
#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/PageCipher.h"
#include "store/Query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

using namespace storetest;

namespace {

// The pointer-and-length constructor keeps the trailing NUL, so all 16 header bytes are compared;
// a clear SQLite file starts with them, and an enciphered page 1 must not.
const std::string kSqliteMagic("SQLite format 3\0", 16);

// SQLite names the rollback journal by adding "-journal" to the database path, so this is where
// the journal of the open store appears while a transaction runs.
std::string JournalName() { return std::string(store::kStoreFileName) + "-journal"; }

// Reads four bytes at `at` as a big-endian unsigned value, the byte order of SQLite journal
// headers and page records. Each byte goes through unsigned char first so that bytes of 0x80 or
// more do not sign-extend into the upper bits; bytes 00 00 04 00 give 1024. Nothing checks bounds,
// so callers keep at + 4 within the string.
std::uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    return (std::uint32_t(static_cast<unsigned char>(bytes[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 3]));
}

// A fatal ASSERT inside this void helper returns only from the helper, not from the calling test,
// so a failure here shows up as a failed assertion while the test goes on.
void CreateStore()
{
    RecordingLibrary library;
    library.OpenDatabase();
    ASSERT_EQ(library.rows.size(), 2u);
}

using CipherStoreTest = StoreFolderTest;

} // namespace

TEST_F(CipherStoreTest, OutsideToolsReadTheDecipheredStore)
{
    CreateStore();
    {
        // The inner block ends the Query and Database before the raw file is read, so no
        // connection is open on it.
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo (sid, spid, sname, stree, slist) values (?, ?, ?, ?, ?)",
                              {2, 1, Gbk("第一张图"), 9, 0}));
    }
    const std::string raw = ReadFile(store::kStoreFileName);
    // The store is whole 1024-byte pages, and even page 1 with the header is enciphered, so the
    // magic must not show.
    ASSERT_GE(raw.size(), 1024u);
    EXPECT_EQ(raw.size() % 1024, 0u);
    EXPECT_NE(raw.substr(0, 16), kSqliteMagic);

    // The size check shows that deciphering maps each enciphered page to a clear page of the same
    // length, with no extra bytes stored per page.
    const std::string clear = DecipherWithOpenssl(raw, DefaultPageKeyHex());
    ASSERT_EQ(clear.size(), raw.size());
    EXPECT_EQ(clear.substr(0, 16), kSqliteMagic);
    WriteFile("clear.db", clear);

    // The deciphered copy is checked by the sqlite3 shell, independently of the store's own code:
    // integrity must be ok and the page size 1024.
    const ToolResult integrity = RunTool({"sqlite3", "clear.db", "PRAGMA integrity_check; PRAGMA page_size;"});
    ASSERT_EQ(integrity.status, 0);
    EXPECT_EQ(integrity.out, "ok\n1024\n");
    const ToolResult tables =
        RunTool({"sqlite3", "clear.db", "select group_concat(name, ' ') from (select name from sqlite_master "
                                        "where type = 'table' order by rowid)"});
    EXPECT_EQ(tables.out,
              "sinfo snode ainit binit xfile xfile2 yfile yfile2 xicon yicon xsid ysid zsid qsid slook scond sbuff "
              "snote sitem fnode cnode\n");
    const ToolResult map = RunTool({"sqlite3", "clear.db", "select lower(hex(sname)) from sinfo where sid = 2"});
    // The four characters take two GBK bytes each, so the first 8 bytes hold the whole name; the
    // column must hold those bytes, not a re-encoded form.
    EXPECT_EQ(map.out, Hex(Gbk("第一张图").GetString(), 8) + "\n") << "GBK bytes are stored as they are";
}

TEST_F(CipherStoreTest, MarkerTextNeverReachesTheDiskInClear)
{
    const std::string marker = "MARKER-7c41a9e0-clear-text";
    CreateStore();
    Database db(store::kStoreFileName);
    Query q(db);
    // Rows on more pages than the journal's writes held back at once (about 128), so that the
    // journal reaches the file before the transaction ends.
    const std::string padding(400, '.');
    ASSERT_TRUE(q.execute("begin"));
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(q.execute("insert into snode (sid, snodetext) values (?, ?)", {i, marker + std::to_string(i) + padding}));
    ASSERT_TRUE(q.execute("commit"));
    EXPECT_FALSE(Contains(ReadFile(store::kStoreFileName), marker));

    // Change the rows inside a transaction: the journal now holds the old pages.
    ASSERT_TRUE(q.execute("begin"));
    ASSERT_TRUE(q.execute("update snode set snodetext = 'changed'"));
    // The journal is read while the transaction is still open; a commit in delete mode removes it.
    const std::string journal = ReadFile(JournalName());
    ASSERT_GT(journal.size(), 1024u);
    EXPECT_FALSE(Contains(journal, marker));
    EXPECT_FALSE(Contains(ReadFile(store::kStoreFileName), marker));

    // The header, page numbers and checksums are as SQLite writes them; the page images
    // decipher with the page key and hold the old rows.
    // (The magic number is written only when the journal is first synced.)
    EXPECT_TRUE(Hex(journal.data(), 8) == "0000000000000000" || Hex(journal.data(), 8) == "d9d505f920a163d7");
    // The header holds the record count at offset 8 and, at offset 20, the distance to the first
    // page record; the page size at 24 must match the store's 1024.
    const std::uint32_t records = BigEndian32(journal, 8);
    const std::uint32_t headerSize = BigEndian32(journal, 20);
    EXPECT_EQ(BigEndian32(journal, 24), 1024u);  // page size
    bool found = false;
    size_t imagesSeen = 0;
    // Each record is a 4-byte page number, the 1024-byte page image and a 4-byte checksum, 1032
    // bytes in all. Records start at 1024 bytes into the journal, then at 2056, and so on.
    for (size_t at = headerSize; at + 1032 <= journal.size(); at += 1032) {
        const std::uint32_t page = BigEndian32(journal, at);
        // A zero page number ends the scan, since no record is for page 0.
        if (page == 0) break;
        EXPECT_LT(page, 1000u);
        // Only the 1024 bytes after the page number are deciphered; the number and checksum stay
        // clear.
        const std::string image = DecipherWithOpenssl(journal.substr(at + 4, 1024), DefaultPageKeyHex());
        found = found || Contains(image, marker);
        ++imagesSeen;
    }
    EXPECT_TRUE(found);
    EXPECT_GE(imagesSeen, 1u);
    // Each of the three accepted counts is a state the header can be in while the transaction is
    // open.
    EXPECT_TRUE(records == 0 || records == imagesSeen || records == 0xffffffffu);
    ASSERT_TRUE(q.execute("commit"));
    // The commit after the inspection still applies the update to all 400 rows.
    EXPECT_EQ(q.get_int("select count(*) from snode where snodetext = 'changed'"), 400);
}

TEST_F(CipherStoreTest, TemporaryFilesAreEnciphered)
{
    // Statement journals, temporary databases and sort files: written through the VFS at
    // any offset, read back whole, never in clear on disk.
    sqlite3_vfs* vfs = sqlite3_vfs_find(storecipher::RegisterCipherVfs());
    ASSERT_NE(vfs, nullptr);
    const std::string marker = "TEMP-MARKER-0123456789-abcdefghij";
    for (int kind : {SQLITE_OPEN_SUBJOURNAL, SQLITE_OPEN_TEMP_JOURNAL, SQLITE_OPEN_TEMP_DB, SQLITE_OPEN_TRANSIENT_DB}) {
        const std::string path = std::filesystem::absolute("temp.bin").string();
        // The VFS needs szOsFile bytes for its file object. Dividing by sizeof(max_align_t) and
        // adding one rounds up, and the element type gives the object full alignment; with
        // szOsFile 100 and 16-byte elements, 7 elements give 112 bytes.
        std::vector<std::max_align_t> memory(static_cast<size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
        auto* file = reinterpret_cast<sqlite3_file*>(memory.data());
        int flags = 0;
        ASSERT_EQ(vfs->xOpen(vfs, path.c_str(), file, kind | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &flags), SQLITE_OK);
        // The 33-byte marker written at 1021 covers bytes 1021 to 1053 and so crosses the 1024
        // boundary.
        ASSERT_EQ(file->pMethods->xWrite(file, marker.data(), static_cast<int>(marker.size()), 1021), SQLITE_OK);
        std::string back(marker.size() + 10, 'x');
        // Reading 43 bytes from 1021 runs 10 bytes past the end of the file. The VFS reports a
        // short read and fills the missing bytes with zeros, as SQLite expects.
        EXPECT_EQ(file->pMethods->xRead(file, back.data(), static_cast<int>(back.size()), 1021), SQLITE_IOERR_SHORT_READ);
        EXPECT_EQ(back, marker + std::string(10, '\0'));
        file->pMethods->xClose(file);
        const std::string raw = ReadFile(path);
        // Temporary files keep their exact length, 1021 + 33 = 1054 bytes, and are not rounded up
        // to whole pages.
        EXPECT_EQ(raw.size(), 1021 + marker.size());
        EXPECT_FALSE(Contains(raw, marker));
        // Checking for the prefix too catches a partial copy of the marker in clear.
        EXPECT_FALSE(Contains(raw, "TEMP-MARKER"));
        std::filesystem::remove(path);
    }

    // A sort larger than the cache spills to a temporary file; its rows come back intact.
    CreateStore();
    Database db(store::kStoreFileName);
    Query q(db);
    // A 10-page cache cannot hold 3000 rows of 300 bytes, about 900 KB, so the sort below has to
    // spill to temporary files.
    ASSERT_TRUE(q.execute("PRAGMA cache_size = 10"));
    ASSERT_TRUE(q.execute("begin"));
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(q.execute("insert into snode (sid, snodetext) values (?, ?)", {i, std::string(300, char('a' + i % 26))}));
    ASSERT_TRUE(q.execute("commit"));
    q.get_result("select sid, snodetext from snode order by snodetext desc, sid");
    int rows = 0;
    bool ordered = true;
    // '~' sorts after every lowercase letter, so the first row passes the descending check.
    std::string previous = "~";
    while (q.next_row()) {
        const std::string text = q.column_text(1);
        ordered = ordered && text <= previous && text.size() == 300;
        previous = text;
        ++rows;
    }
    q.release_result();
    EXPECT_EQ(rows, 3000);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(q.execute("create index snode_text on snode (snodetext)"));
    // Building the index sorts through temporary files again. Rows filled with 'c' are those with
    // i % 26 == 2, namely 2, 28, …, 2992: 116 rows, which is 3000 / 26 + 1.
    EXPECT_EQ(q.get_int("select count(*) from snode where snodetext = ?", {std::string(300, 'c')}), 3000 / 26 + 1);
}

TEST_F(CipherStoreTest, StoreBytesAcrossPagesAreWrittenAndReadThroughWholePages)
{
    // Writes and reads of a store that are not whole pages: each page they touch is read,
    // deciphered, changed or sliced, and enciphered again; bytes past the end read as zeros.
    sqlite3_vfs* vfs = sqlite3_vfs_find(storecipher::RegisterCipherVfs());
    ASSERT_NE(vfs, nullptr);
    const std::string path = std::filesystem::absolute("slices.db").string();
    const std::string marker = "SLICE-MARKER-0123456789-abcdefghij";
    {
        // The VFS open in this block runs under the scope's key; 9 is the length of "slice key".
        storecipher::OpenKeyScope scope("slice key", 9);
        std::vector<std::max_align_t> memory(static_cast<size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
        auto* file = reinterpret_cast<sqlite3_file*>(memory.data());
        int flags = 0;
        ASSERT_EQ(vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             &flags),
                  SQLITE_OK);
        // Bytes 1021..1054: the end of page 1 and the start of page 2.
        ASSERT_EQ(file->pMethods->xWrite(file, marker.data(), static_cast<int>(marker.size()), 1021), SQLITE_OK);
        struct Case {
            sqlite3_int64 offset;
            int length;
            int result;
            std::string bytes;
        };
        // The first case reads the marker back across the page boundary. The second starts 2 bytes
        // earlier, at 1019 and 1020, which were never written and read as zeros. The third, from
        // 2040 to 2055, reads 8 zero bytes left over in page 2 and 8 bytes past the 2048-byte
        // file, so it is a short read.
        const Case cases[] = {
            {1021, static_cast<int>(marker.size()), SQLITE_OK, marker},
            {1019, 6, SQLITE_OK, std::string(2, '\0') + marker.substr(0, 4)},
            {2040, 16, SQLITE_IOERR_SHORT_READ, std::string(16, '\0')},
        };
        for (const Case& c : cases) {
            std::string back(static_cast<size_t>(c.length), 'x');
            EXPECT_EQ(file->pMethods->xRead(file, back.data(), c.length, c.offset), c.result) << c.offset;
            EXPECT_EQ(back, c.bytes) << c.offset;
        }
        file->pMethods->xClose(file);
    }
    const std::string raw = ReadFile(path);
    // A main database file grows by whole pages, so the 1055 bytes written make two full pages of
    // 2048 bytes.
    EXPECT_EQ(raw.size(), 2048u);
    EXPECT_FALSE(Contains(raw, "SLICE-MARKER"));
    std::filesystem::remove(path);
}

TEST_F(CipherStoreTest, BadStoresFailCleanlyAndStayUntouched)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string path;
    };
    const Case cases[] = {
        {"written with another key",
         [] {
             // The store is made under another password, and then the configured password is
             // loaded again, so the open below uses a key that does not match the file.
             store::SetStorePassword("another");
             CreateStore();
             store::ReloadStorePassword();
         },
         store::kStoreFileName},
        {"truncated",
         [] {
             CreateStore();
             const std::string raw = ReadFile(store::kStoreFileName);
             // Keeps three whole pages and 500 bytes of the fourth, leaving the file cut off in
             // the middle of a page.
             WriteFile(store::kStoreFileName, raw.substr(0, 3 * 1024 + 500));
         },
         store::kStoreFileName},
        {"foreign bytes", [] { WriteFile(store::kStoreFileName, std::string(4096, 'F').append("not a store")); },
         store::kStoreFileName},
        {"a store in clear",
         [] { ASSERT_EQ(RunTool({"sqlite3", store::kStoreFileName, "create table sinfo (sid); insert into sinfo values (1);"}).status, 0); },
         store::kStoreFileName},
        {"missing folder", [] {}, "no/such/folder/Vidadara.mapx"},
    };
    {
        // Collects every error message so the check can see that a missing folder gives exactly
        // one "can't open" message.
        struct Reports : DatabaseErrorHandler {
            std::vector<std::string> texts;
            void error(Database&, Query&, const std::string& m) override { texts.push_back(m); }
            void error(Database&, const std::string& m) override { texts.push_back(m); }
        } reports;
        Database db("no/such/folder/Vidadara.mapx", &reports);
        Query q(db);
        EXPECT_FALSE(q.execute("select 1"));
        EXPECT_EQ(reports.texts, std::vector<std::string>{"Can't open database: unable to open database file\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no store, so what prepare makes is the only file at the path.
        std::filesystem::remove(store::kStoreFileName);
        c.prepare();
        const bool existed = std::filesystem::exists(c.path);
        const std::string before = existed ? ReadFile(c.path) : std::string();
        {
            Database db(c.path.c_str());
            Query q(db);
            // On a store that cannot be read, queries come back as 0, an empty string or a null
            // result, and writes and schema changes fail.
            EXPECT_EQ(q.get_int("select count(*) from sinfo"), 0);
            EXPECT_STREQ(q.get_text("select sname from sinfo"), "");
            EXPECT_FALSE(q.execute("insert into sinfo (sid) values (99)"));
            EXPECT_FALSE(q.execute("create table if not exists extra (a)"));
            EXPECT_EQ(q.get_result("select * from sinfo"), nullptr);
        }
        // Only cases that use the store's own path are opened a second time through the library,
        // which must find no rows.
        if (c.path == store::kStoreFileName) {
            RecordingLibrary library;
            library.OpenDatabase();
            EXPECT_TRUE(library.rows.empty());
        }
        // The open neither creates nor removes the file, leaves its bytes as they were and leaves
        // no journal behind.
        EXPECT_EQ(std::filesystem::exists(c.path), existed);
        if (existed) {
            EXPECT_TRUE(ReadFile(c.path) == before);
        }
        EXPECT_FALSE(std::filesystem::exists(c.path + "-journal"));
    }
    // Opening under a missing folder must not create any of its directories.
    EXPECT_FALSE(std::filesystem::exists("no"));
}

TEST_F(CipherStoreTest, UnkeyedConnectionsNeverTouchTheStore)
{
    CreateStore();
    const std::string before = ReadFile(store::kStoreFileName);
    ASSERT_NE(storecipher::RegisterCipherVfs(), nullptr);
    struct Case {
        const char* name;
        std::function<int(sqlite3*)> key;
        int keyResult;
    };
    // The codec attach call with a null key for database 1 returns 1, the value of SQLITE_ERROR.
    // An empty key returns 0 and installs nothing.
    const Case cases[] = {
        {"never keyed", [](sqlite3*) { return 0; }, 0},
        {"empty key installs nothing", [](sqlite3* db) { return storecipher::sqlite3_key(db, "quelmoth", 0); }, 0},
        {"attached database without a key", [](sqlite3* db) { return storecipher::sqlite3CodecAttach(db, 1, nullptr, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the existing store and a fresh file must refuse to read or write without a key.
        for (const char* file : {store::kStoreFileName, "new.mapx"}) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, storecipher::kVfsName),
                      SQLITE_OK);
            EXPECT_EQ(c.key(db), c.keyResult);
            EXPECT_NE(sqlite3_exec(db, "select count(*) from sinfo", nullptr, nullptr, nullptr), SQLITE_OK);
            EXPECT_NE(sqlite3_exec(db, "create table t (a)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        // new.mapx is created by the open, but nothing may be written to it, so it stays 0 bytes
        // in every case.
        EXPECT_EQ(std::filesystem::file_size("new.mapx"), 0u);
        EXPECT_TRUE(ReadFile(store::kStoreFileName) == before);
    }
    // The sentinel values show that getting the key with no connection sets both outputs to empty,
    // rather than leaving them as they were.
    void* key = reinterpret_cast<void*>(1);
    int length = 5;
    storecipher::sqlite3CodecGetKey(nullptr, 0, &key, &length);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(CipherStoreTest, AnotherStoreAttachesUnderItsKey)
{
    // A second store (a sample store, say) made under the same password.
    CreateStore();
    // Renaming moves the first store aside, so the second CreateStore makes a new main store.
    std::filesystem::rename(store::kStoreFileName, "sample.qvs");
    {
        Database db("sample.qvs");
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo (sid, spid, sname, stree, slist) values (7, 1, 'sample map', 9, 0)"));
    }
    CreateStore();
    Database db(store::kStoreFileName);
    Query q(db);
    EXPECT_FALSE(q.execute("ATTACH ? AS sample", {"sample.qvs"}));  // no key: not readable
    {
        const CString password = store::StorePassword();
        // The scope covers only the ATTACH, so the attached store takes its key when it is
        // attached.
        storecipher::OpenKeyScope scope(password.GetString(), password.GetLength());
        ASSERT_TRUE(q.execute("ATTACH ? AS sample", {"sample.qvs"}));
    }
    // The attached store stays readable after the scope ends, because its key was bound when it
    // was attached.
    EXPECT_STREQ(q.get_text("select sname from sample.sinfo where sid = 7"), "sample map");
    EXPECT_TRUE(q.execute("insert into sinfo select * from sample.sinfo where sid = 7"));
    EXPECT_TRUE(q.execute("DETACH sample"));
    // Three rows: the two already in the store plus the one copied from the sample.
    EXPECT_EQ(q.get_int("select count(*) from sinfo"), 3);
    EXPECT_NE(ReadFile("sample.qvs").substr(0, 16), kSqliteMagic);
}

TEST_F(CipherStoreTest, SmallPagesAreNeverJournalledInClear)
{
    const std::string marker = "SMALL-PAGE-MARKER";
    ASSERT_NE(storecipher::RegisterCipherVfs(), nullptr);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2("small.mapx", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, storecipher::kVfsName),
              SQLITE_OK);
    // The unique_ptr closes the connection even when an ASSERT below returns early.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
    ASSERT_EQ(storecipher::sqlite3_key(db, "quelmoth", 8), SQLITE_OK);
    // The page size is set before the first table, so the file uses 512-byte pages.
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA page_size=512; create table t (a)", nullptr, nullptr, nullptr), SQLITE_OK);
    // The next change journals an existing 512-byte page: refused, nothing in clear.
    EXPECT_NE(sqlite3_exec(db, "insert into t values ('SMALL-PAGE-MARKER')", nullptr, nullptr, nullptr), SQLITE_OK);
    // The connection is closed before the files are read, so what they hold is final.
    closer.reset();
    EXPECT_FALSE(Contains(ReadFile("small.mapx"), marker));
    EXPECT_FALSE(Contains(ReadFile("small.mapx-journal"), marker));
}

TEST_F(CipherStoreTest, RekeyRewritesEveryPage)
{
    CreateStore();
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // The results are not checked here; the count of 201 further down shows that all 200 rows
        // went in.
        for (int i = 0; i < 200; ++i) q.execute("insert into snode (sid, snodetext) values (?, 'some text')", {i});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store::kStoreFileName, &db, SQLITE_OPEN_READWRITE, storecipher::kVfsName), SQLITE_OK);
    ASSERT_EQ(storecipher::sqlite3_key(db, "quelmoth", 8), SQLITE_OK);
    // An empty new key is refused, so a rekeyed store can never go back to clear pages.
    EXPECT_EQ(storecipher::sqlite3_rekey(db, "", 0), SQLITE_ERROR);  // never back to clear text
    ASSERT_EQ(storecipher::sqlite3_rekey(db, "new password", 12), SQLITE_OK);
    // The same connection keeps working under the new key straight after the rekey.
    EXPECT_EQ(sqlite3_exec(db, "insert into snode (sid) values (1000)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    {
        Database old(store::kStoreFileName);
        Query q(old);
        // Opened with the old password, the store reads as empty, the same quiet failure seen for
        // a wrong key above.
        EXPECT_EQ(q.get_int("select count(*) from snode"), 0);
    }
    store::SetStorePassword("new password");
    Database renewed(store::kStoreFileName);
    Query q(renewed);
    // 200 rows from before the rekey plus the one added after it.
    EXPECT_EQ(q.get_int("select count(*) from snode"), 201);
    EXPECT_STREQ(q.get_text("PRAGMA integrity_check"), "ok");
    const auto newKey = storecipher::BuildPageKey("new password", 12);
    // The first 16 bytes of the key built from the new password, in hex, are what openssl needs to
    // decipher the rewritten pages.
    const std::string clear = DecipherWithOpenssl(ReadFile(store::kStoreFileName), Hex(newKey->bytes, 16));
    EXPECT_EQ(clear.substr(0, 16), kSqliteMagic);
}

TEST_F(CipherStoreTest, PasswordIsASettingWithTheDefault)
{
    EXPECT_EQ(store::StorePassword(), CString("quelmoth"));
    CreateStore();
    ASSERT_TRUE(profile::WriteString("Store", "Password", "from the profile"));
    // The profile value replaces the default only after the password is reloaded.
    store::ReloadStorePassword();
    EXPECT_EQ(store::StorePassword(), CString("from the profile"));
    Database db(store::kStoreFileName);
    Query q(db);
    EXPECT_EQ(q.get_int("select count(*) from sinfo"), 0);  // the store was made with the default
}

TEST_F(CipherStoreTest, PageWritesHeldBackLeaveThePlainStoresBytes)
{
    // The same statements on an enciphered store and on a plain SQLite file: runs of page
    // writes, a cache small enough to spill pages into the file and read them back before the
    // commit, freed pages and a long value written over them, a rolled-back change that had
    // reached the file, and a reader on a second connection after every commit. The enciphered
    // file, deciphered page by page by openssl, holds the plain file's bytes.
    ASSERT_NE(storecipher::RegisterCipherVfs(), nullptr);
    struct Pair {
        sqlite3* cipher = nullptr;
        sqlite3* plain = nullptr;
        sqlite3* reader = nullptr;
        // sqlite3_close accepts a null handle, so the destructor can close all three connections
        // however far the test got.
        ~Pair()
        {
            sqlite3_close(reader);
            sqlite3_close(cipher);
            sqlite3_close(plain);
        }
    } dbs;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    ASSERT_EQ(sqlite3_open_v2("held.mapx", &dbs.cipher, flags, storecipher::kVfsName), SQLITE_OK);
    ASSERT_EQ(storecipher::sqlite3_key(dbs.cipher, "quelmoth", 8), SQLITE_OK);
    // The plain copy uses SQLite's ordinary unix VFS, so its bytes are the reference the
    // enciphered file must match.
    ASSERT_EQ(sqlite3_open_v2("held.db", &dbs.plain, flags, "unix"), SQLITE_OK);
    // A failing ASSERT inside the lambda returns from the lambda only; it still reports the
    // statement and SQLite's message.
    auto both = [&](const std::string& sql) {
        for (sqlite3* db : {dbs.cipher, dbs.plain})
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    };
    // Both files get the same page size and cache size, so SQLite lays out and spills pages the
    // same way in each.
    both("PRAGMA page_size = 1024; PRAGMA cache_size = 20; create table t (id integer primary key, body)");
    // The reader opens only after the schema exists and uses the same key as the writer.
    ASSERT_EQ(sqlite3_open_v2("held.mapx", &dbs.reader, SQLITE_OPEN_READWRITE, storecipher::kVfsName), SQLITE_OK);
    ASSERT_EQ(storecipher::sqlite3_key(dbs.reader, "quelmoth", 8), SQLITE_OK);
    auto readerCount = [&] {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(dbs.reader, "select count(*), sum(length(body)) from t", -1, &st, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const std::string got = std::to_string(sqlite3_column_int(st, 0)) + "/" + std::to_string(sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
        return got;
    };
    both("begin; with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
         "insert into t select i, hex(zeroblob(25 + i * 7 % 1500)) || i from n; commit");
    // hex(zeroblob(n)) gives 2n characters, and the row's number is appended. For i = 1 that is 2
    // × (25 + 7) + 1 = 65 characters; i * 7 % 1500 groups as (i * 7) % 1500.
    EXPECT_EQ(readerCount(), "400/" + std::to_string([] {
                  long long sum = 0;
                  for (int i = 1; i <= 400; ++i) sum += 2 * (25 + i * 7 % 1500) + static_cast<long long>(std::to_string(i).size());
                  return sum;
              }()));
    both("update t set body = body || 'x' where id % 3 = 0; delete from t where id % 5 = 0");
    // Deleting every id divisible by 5 removes 80 of the 400 rows, which leaves 320.
    EXPECT_EQ(readerCount().substr(0, 4), "320/");
    both("begin; update t set body = hex(zeroblob(1000)) || 'y'; select sum(length(body)) from t; rollback");
    // The rolled-back update had reached the file through the small cache, yet the reader still
    // sees 320 rows.
    EXPECT_EQ(readerCount().substr(0, 4), "320/");
    // Ids below 100 that remain are 99 less the 19 multiples of 5, that is 80 rows, which makes
    // 400.
    both("insert into t(body) select body || 'z' from t where id < 100");
    // A long value over freed pages: SQLite hands them out from the last one down, and the small
    // cache spills them into the file in that order.
    const std::string numbers = "(with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                                "select group_concat(i, ',') from n)";
    both("insert into t(id, body) values (1000, " + numbers + ")");
    both("delete from t where id = 1000");
    both("insert into t(id, body) values (1001, 'v' || " + numbers + ")");
    // Row 1000 is added and deleted and row 1001 added, one row net, so the count is 401.
    EXPECT_EQ(readerCount().substr(0, 4), "401/");
    // Each handle is closed and set to null so the destructor does not close it a second time.
    sqlite3_close(dbs.reader);
    dbs.reader = nullptr;
    sqlite3_close(dbs.cipher);
    dbs.cipher = nullptr;
    sqlite3_close(dbs.plain);
    dbs.plain = nullptr;

    const std::string plain = ReadFile("held.db");
    const std::string raw = ReadFile("held.mapx");
    // More than 300 pages, so the comparison covers many spilled and reused pages.
    ASSERT_GT(plain.size(), 300u * 1024);
    ASSERT_EQ(raw.size(), plain.size());
    const std::string clear = DecipherWithOpenssl(raw, DefaultPageKeyHex());
    ASSERT_EQ(clear.size(), plain.size());
    // Page by page, the deciphered bytes must equal the plain file's bytes; a mismatch reports the
    // 1-based page number.
    for (size_t at = 0; at < plain.size(); at += 1024)
        ASSERT_EQ(clear.compare(at, 1024, plain, at, 1024), 0) << "page " << at / 1024 + 1;
}

// Long values are read through pages read ahead of SQLite. What another connection writes
// over the very same pages (a value of the same length, rewritten in place) is what the next
// read finds, as is what the reading connection writes itself or rolls back, with a cache too
// small to keep the value, whichever way along the file its pages run. Asked for a write-ahead
// log (where readers keep their lock while others commit), the store keeps its rollback journal.
TEST_F(CipherStoreTest, PagesReadAheadNeverHideAWrite)
{
    CreateStore();
    Database first(store::kStoreFileName);
    Query a(first);
    // A second connection to the same store, used to write over pages the first one has just read.
    Database second(store::kStoreFileName);
    Query b(second);
    ASSERT_TRUE(a.execute("PRAGMA cache_size = 10"));
    ASSERT_TRUE(a.execute("create table big (id integer primary key, body)"));
    // Both connections ask for WAL and both get "delete" back: the store keeps its rollback
    // journal.
    EXPECT_EQ(std::string(a.get_text("PRAGMA journal_mode = WAL")), "delete");
    EXPECT_EQ(std::string(b.get_text("PRAGMA journal_mode = WAL")), "delete");
    // Each value is 300 KiB, far more than the 10-page cache holds, so every read goes through
    // overflow pages.
    const int length = 300 * 1024;
    auto body = [length](char fill, int tail) {
        std::string text(static_cast<size_t>(length), fill);
        // The last 8 characters become 10000000 + tail, an 8-digit number, so values with the same
        // fill still differ by id and keep the same length.
        text.replace(text.size() - 8, 8, std::to_string(10000000 + tail));
        return text;
    };
    // Two values whose pages were freed and taken again, so that chains run both ways.
    ASSERT_TRUE(a.execute("insert into big values (1, ?), (2, ?)", {body('a', 1), body('b', 2)}));
    // Freeing row 1 and inserting row 3 reuses its freed pages, so the chain for row 3 runs
    // through pages taken again.
    ASSERT_TRUE(a.execute("delete from big where id = 1"));
    ASSERT_TRUE(a.execute("insert into big values (3, ?)", {body('c', 3)}));
    auto read = [](Query& q, int id) { return std::string(q.get_text("select body from big where id = ?", {id})); };
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(read(a, id), body(id == 2 ? 'b' : 'c', id));
        // The other connection rewrites the value with the same length, so the new bytes land on
        // the same pages the first connection read.
        ASSERT_TRUE(b.execute("update big set body = ? where id = ?", {body('d', id), id}));
        EXPECT_EQ(read(a, id), body('d', id)) << "another connection's write over the same pages";
        ASSERT_TRUE(a.execute("begin"));
        ASSERT_TRUE(a.execute("update big set body = ? where id = ?", {body('e', id), id}));
        EXPECT_EQ(read(a, id), body('e', id)) << "the reading connection's own write";
        // After the rollback, the first connection must see the other connection's value again,
        // not its own rolled-back write.
        ASSERT_TRUE(a.execute("rollback"));
        EXPECT_EQ(read(a, id), body('d', id)) << "a write rolled back";
        EXPECT_EQ(read(b, id), body('d', id));
    }
}
