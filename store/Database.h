#pragma once
// A handle on one store file with a pool of open, keyed connections. Built on the stack
// for one operation together with a Query; every connection opened here goes through the
// enciphering VFS and is keyed with the store password before it is used.
#include "platform/base/CString.h"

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

    // A free pooled connection, else a newly opened and keyed one; none on failure.
    OPENDB* grabdb();
    void release_db(OPENDB* odb);

    const CString& path() const { return m_path; }
    DatabaseErrorHandler* handler() const { return m_handler; }

    // Formats a report (cut to 5000 bytes) and hands it to the handler, if there is one.
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Converts a code page 936 path to UTF-8 into `out` (`size` bytes, always ending with a
    // zero); `length` 0 means up to the terminating zero, below 0 gives an empty output.
    // Stops at the first character that does not fit. Returns the bytes written.
    static int ConvertPath(char* out, int size, const char* in, int length);

private:
    CString m_path;
    std::vector<std::unique_ptr<OPENDB>> m_pool;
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
