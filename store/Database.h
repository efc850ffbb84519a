#pragma once
// A handle on one store file with a pool of open, keyed connections. Built on the stack
// for one operation together with a Query; every connection opened here goes through the
// enciphering VFS and is keyed with the store password before it is used.
#include "platform/base/CString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class Database;
class Query;

// One pooled connection.
struct OPENDB {
    sqlite3* db = nullptr;
    bool busy = false;
    // A statement failed inside the open transaction: its commit is turned into a rollback.
    bool failedInTransaction = false;
    // Statements kept prepared for Query::execute_kept, by SQL text; finalized before the
    // connection closes.
    std::vector<std::pair<std::string, sqlite3_stmt*>> keptStatements;
    // The Database this pooled connection is lent to (see Database::lend_to), if any.
    const Database* lentTo = nullptr;
    // A number no other connection of this process has had: tells this connection from one
    // opened later at the same address.
    std::uint64_t serial = 0;
};

// Receives the reports of a Database and its queries. Nothing in the program installs one;
// without it the reports are dropped and callers see only the result values.
class DatabaseErrorHandler {
public:
    virtual void error(Database& database, Query& query, const std::string& message) = 0;
    virtual void error(Database& database, const std::string& message) = 0;
    virtual ~DatabaseErrorHandler() = default;
};

class Database {
public:
    explicit Database(const char* path, DatabaseErrorHandler* handler = nullptr);
    virtual ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A free pooled connection, else one lent by the store connection shared on this thread
    // (store::SharedConnectionScope), else a newly opened and keyed one; none on failure.
    OPENDB* grabdb();
    void release_db(OPENDB* odb);

    // Lends a free pooled connection to `borrower`, which uses it as its own until it is
    // destroyed (a Database without any opens one for it); none when every pooled connection
    // is in use or lent.
    OPENDB* lend_to(const Database& borrower);
    // Whether a pooled connection is lent to another Database now.
    bool has_lent() const;

    const CString& path() const { return m_path; }
    DatabaseErrorHandler* handler() const { return m_handler; }
    void set_handler(DatabaseErrorHandler* handler) { m_handler = handler; }

    // How many connections the Databases of this process have opened so far, for tests.
    static int ConnectionsOpened();

    // How long a statement waits for another connection's lock before it gives up: 5 s unless
    // set. Applies to the connections opened after it is set and to a kept connection each time
    // it is lent (tests that hold a lock on purpose shorten it, so that each refusal they check
    // comes sooner).
    static constexpr int kDefaultLockWaitMs = 5000;
    static void SetLockWait(int milliseconds);
    static int LockWait();

    // Formats a report (cut to 5000 bytes) and hands it to the handler, if there is one.
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Converts a code page 936 path to UTF-8 into `out` (`size` bytes, always ending with a
    // zero); `length` 0 means up to the terminating zero, below 0 gives an empty output.
    // Stops at the first character that does not fit. Returns the bytes written.
    static int ConvertPath(char* out, int size, const char* in, int length);

private:
    OPENDB* Open();

    CString m_path;
    std::vector<std::unique_ptr<OPENDB>> m_pool;
    // Connections lent to this Database by another one; given back when this one is destroyed.
    std::vector<OPENDB*> m_borrowed;
    DatabaseErrorHandler* m_handler;
};

namespace store {

// The store file's name in the current folder.
constexpr const char* kStoreFileName = "Vidadara.mapx";

// The store password: the application profile's [Store] Password, "quelmoth" by default.
// Read once; SetStorePassword replaces it for the rest of the process, ReloadStorePassword
// reads the profile again at the next use.
CString StorePassword();
void SetStorePassword(const CString& password);
void ReloadStorePassword();

} // namespace store
