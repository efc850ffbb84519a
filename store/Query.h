#pragma once
// One SQL statement at a time on a pooled connection of a Database, with the rows on it.
// The plain forms run the caller's SQL text as it stands; the forms taking SqlParams bind
// each value to a '?' of the statement, in order, so outside text never changes the SQL.
#include "platform/base/CString.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3_stmt;
struct OPENDB;
class Database;

// Bytes bound as a blob; they stay with the caller during the call.
struct SqlBlob {
    const void* data = nullptr;
    int length = 0;
};

// Text bound where it lies, without a copy (a map's whole XML, say); code page 936 bytes that
// stay with the caller during the call.
struct SqlTextRef {
    const char* data = nullptr;
    int length = 0;
};

// One bound value: NULL, an integer, a double, text (code page 936 bytes) or a blob.
class SqlParam {
public:
    SqlParam(std::nullptr_t) : m_value(std::monostate{}) {}
    SqlParam(int value) : m_value(static_cast<std::int64_t>(value)) {}
    SqlParam(long value) : m_value(static_cast<std::int64_t>(value)) {}
    SqlParam(long long value) : m_value(static_cast<std::int64_t>(value)) {}
    SqlParam(unsigned value) : m_value(static_cast<std::int64_t>(value)) {}
    SqlParam(unsigned long value) : m_value(static_cast<std::int64_t>(value)) {}
    SqlParam(unsigned long long value) : m_value(static_cast<std::int64_t>(value)) {}
    SqlParam(double value) : m_value(value) {}
    SqlParam(const char* text) : m_value(std::string(text ? text : "")) {}
    SqlParam(const CString& text) : m_value(text.str()) {}
    SqlParam(std::string text) : m_value(std::move(text)) {}
    SqlParam(std::string_view text) : m_value(std::string(text)) {}
    SqlParam(SqlBlob blob) : m_value(blob) {}
    SqlParam(SqlTextRef text) : m_value(text) {}

    using Value = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob, SqlTextRef>;
    const Value& value() const { return m_value; }

private:
    Value m_value;
};

using SqlParams = std::vector<SqlParam>;

// Where the store stands as one connection sees it: two stamps taken on the same connection are
// equal only when nothing was written to the store in between, by that connection (the rows its
// statements changed) or by any other (their commits), and its schema did not change (a VACUUM,
// which may give rows new rowids, counts as a change of it). An invalid stamp equals none.
struct StoreStamp {
    std::uint64_t connection = 0;
    std::int64_t ownChanges = 0;
    int othersVersion = 0;
    int schemaVersion = 0;
    bool valid = false;
    bool operator==(const StoreStamp& other) const
    {
        return valid && other.valid && connection == other.connection && ownChanges == other.ownChanges &&
               othersVersion == other.othersVersion && schemaVersion == other.schemaVersion;
    }
};

class Query {
public:
    explicit Query(Database& database);
    ~Query();

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool execute(const char* sql);
    bool execute(const char* sql, const SqlParams& params);
    // As execute, but the prepared statement stays with the connection and the next call with
    // the same SQL text only binds and runs it again: for a statement run once per row.
    bool execute_kept(const char* sql, const SqlParams& params);
    bool execute_blob(const char* sql, int kind, const void* data, int length);

    sqlite3_stmt* get_result(const char* sql);
    sqlite3_stmt* get_result(const char* sql, const SqlParams& params);
    bool next_row();
    void release_result();

    const char* column_text(int column);
    double column_double(int column);
    int column_int(int column);
    // The value of a column of the current row as SQLite holds it: its type (SQLite's
    // fundamental type code, SQLITE_NULL when there is no row) and its bytes as text.
    int column_type(int column);
    std::int64_t column_int64(int column);
    std::string_view column_view(int column);
    const char* next_text();
    double next_double();
    int next_int();

    const unsigned char* get_blob(const char* sql, long* length);
    // Every byte of the text or blob in `column` of `table`'s row `rowid`, read from the
    // store's pages straight into `out`, whose pages are asked for as huge ones: a map's text
    // of many megabytes is neither copied out of SQLite's own buffer nor taken a small page
    // at a time. It may run while a statement of this query holds the row's read transaction.
    // False, with last_error set, when the value cannot be read (a NULL or a number is not
    // read this way).
    bool read_whole_value(const char* table, const char* column, std::int64_t rowid, std::string& out);
    // How many bytes that text or blob holds, found without reading them; -1 when it cannot be
    // told (nothing is noted as failed: the caller may go on and read the value).
    std::int64_t value_bytes(const char* table, const char* column, std::int64_t rowid);

    // The rowid of the last row this query's connection inserted.
    std::int64_t last_insert_rowid() const;
    // The store's stamp as this connection sees it now (invalid when it cannot be read).
    StoreStamp stamp();

    int get_int(const char* sql);
    int get_int(const char* sql, const SqlParams& params);
    double get_double(const char* sql);
    double get_double(const char* sql, const SqlParams& params);
    const char* get_text(const char* sql);
    const char* get_text(const char* sql, const SqlParams& params);

    Database& database() const { return m_database; }
    // The SQL text of the last statement started.
    const std::string& last_sql() const { return m_lastSql; }
    // The result code with which the last statement failed, 0 (SQLITE_OK) when it has not;
    // SQLITE_CANTOPEN when the query has no connection.
    int last_error() const;
    // The result code of the first statement of this query that failed, 0 when none has: the
    // cause of a run of statements that gave up after it.
    int first_error() const { return m_odb ? m_firstError : last_error(); }

    // While set, a wait for another connection's lock calls `report` about every 100 ms with the
    // milliseconds waited so far (a save shows its progress meanwhile); the wait still ends after
    // Database::LockWait(). An empty function puts the plain wait back.
    void set_lock_wait_report(std::function<void(int waitedMs)> report);

    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    enum class Caller { Execute, GetResult };

    sqlite3_stmt* Prepare(const char* sql, Caller caller);
    // Prepares `sql` into m_res, binds it with `bind` (`bound` tells whether it took its values)
    // and takes its first step, whose result it gives; SQLITE_MISUSE without a step when binding
    // failed. m_res is null when the text could not be prepared (reported and noted then).
    int PrepareAndStep(const char* sql, Caller caller, bool& bound, const std::function<bool(sqlite3_stmt*)>& bind);
    sqlite3_stmt* KeptStatement(const char* sql);
    bool Step(sqlite3_stmt* statement, bool bound);
    bool Bind(sqlite3_stmt* statement, const SqlParams& params, bool copyText);
    bool ExecuteWith(const char* sql, const SqlParams* params, const SqlBlob* blob);
    sqlite3_stmt* GetResultWith(const char* sql, const SqlParams* params);
    bool BeginSingleValue(const char* sql, const SqlParams* params);
    bool BeginWrite(const char* sql);
    bool Finished(int rc, bool failedBefore);
    void ReportStepResult(int rc);
    void StartStatement(const char* sql);
    void NoteFailure(int rc);
    int SpecificResult(sqlite3_stmt* statement, int rc);

    Database& m_database;
    OPENDB* m_odb = nullptr;
    sqlite3_stmt* m_res = nullptr;
    bool m_row = false;
    unsigned short m_cursor = 0;
    std::string m_text;
    std::string m_lastSql;
    int m_preStepResult = 0;
    bool m_preStepPending = false;
    bool m_ended = false;  // the open statement has given its last row (or failed)
    int m_lastError = 0;
    int m_firstError = 0;
    int m_stepCause = 0;  // the cause of the last failed step, from its reset
    struct LockWait {
        std::function<void(int)> report;
        int startedMs = 0;
    };
    static int OnLockWait(void* wait, int count);
    LockWait m_lockWait;
};
