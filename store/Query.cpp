#include "store/Query.h"

#include "store/CipherVfs.h"
#include "store/Database.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/PagePopulator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// True for the statements that end a transaction (COMMIT, END, ROLLBACK): their own failure
// leaves the transaction as it was, for the caller to try again or roll back.
bool EndsTransaction(const std::string& sql)
{
    size_t at = sql.find_first_not_of(" \t\r\n");
    if (at == std::string::npos) return false;
    std::string word;
    for (; at < sql.size() && std::isalpha(static_cast<unsigned char>(sql[at])); ++at)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[at])));
    return word == "commit" || word == "end" || word == "rollback";
}

} // namespace

Query::Query(Database& database) : m_database(database), m_odb(database.grabdb()) {}

Query::~Query()
{
    if (m_res) {
        error("sqlite3_finalize in destructor");
        sqlite3_finalize(m_res);
        m_res = nullptr;
    }
    // The connection goes back to its pool with the plain wait.
    if (m_lockWait.report)
        set_lock_wait_report({});
    m_database.release_db(m_odb);
}

void Query::error(const char* format, ...)
{
    DatabaseErrorHandler* handler = m_database.handler();
    if (!handler) return;
    char buffer[5000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    handler->error(m_database, *this, std::string(buffer));
}

void Query::StartStatement(const char* sql)
{
    m_lastSql = sql ? sql : "";
    m_lastError = SQLITE_OK;
    m_stepCause = SQLITE_OK;
}

int Query::OnLockWait(void* wait, int count)
{
    auto* w = static_cast<LockWait*>(wait);
    const auto now = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
    if (count == 0)
        w->startedMs = now;
    const int waited = now - w->startedMs;
    if (waited >= Database::LockWait())
        return 0;
    if (w->report)
        w->report(waited);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, Database::LockWait() - waited)));
    return 1;
}

void Query::set_lock_wait_report(std::function<void(int waitedMs)> report)
{
    if (!m_odb || !m_odb->db)
        return;
    m_lockWait.report = std::move(report);
    if (m_lockWait.report)
        sqlite3_busy_handler(m_odb->db, &Query::OnLockWait, &m_lockWait);
    else
        sqlite3_busy_timeout(m_odb->db, Database::LockWait());
}

int Query::last_error() const { return m_odb ? m_lastError : SQLITE_CANTOPEN; }

int Query::SpecificResult(sqlite3_stmt* statement, int rc)
{
    // A statement prepared the first way answers a failed step with SQLITE_ERROR alone; the
    // cause (a damaged page, a full disk, ...) comes with its reset, and is what last_error
    // gives. It has ended either way; the reports keep the step's own result.
    m_stepCause = rc == SQLITE_ERROR && statement ? sqlite3_reset(statement) : SQLITE_OK;
    return rc;
}

void Query::NoteFailure(int rc)
{
    if (rc == SQLITE_ERROR && m_stepCause != SQLITE_OK) rc = m_stepCause;
    m_stepCause = SQLITE_OK;
    m_lastError = rc == SQLITE_OK ? SQLITE_ERROR : rc;
    // A write the file system refused for want of room (a full disk, a quota, a file size
    // limit) is a full store, whichever code SQLite gave it.
    const int writeCause = storecipher::TakeLastWriteErrno();
    if ((m_lastError & 0xFF) == SQLITE_IOERR && m_odb && m_odb->db) {
        const int cause = writeCause != 0 ? writeCause : sqlite3_system_errno(m_odb->db);
        if (cause == ENOSPC || cause == EDQUOT || cause == EFBIG)
            m_lastError = SQLITE_FULL;
        // Likewise a write the file or its file system refused outright is a read-only store.
        else if (cause == EPERM || cause == EACCES || cause == EROFS)
            m_lastError = SQLITE_READONLY;
    }
    if (m_firstError == 0)
        m_firstError = m_lastError;
    // Inside a transaction, a statement that did not run leaves the transaction incomplete:
    // mark the connection so that its commit rolls everything back instead.
    if (m_odb && m_odb->db && !sqlite3_get_autocommit(m_odb->db) && !EndsTransaction(m_lastSql))
        m_odb->failedInTransaction = true;
}

sqlite3_stmt* Query::Prepare(const char* sql, Caller caller)
{
    const char* prefix = caller == Caller::Execute ? "execute" : "get_result";
    sqlite3_stmt* statement = nullptr;
    const int length = sql ? static_cast<int>(std::strlen(sql)) : 0;
    // The first form of prepare, as the store has always used; only the first statement of
    // the text runs.
    const int rc = sqlite3_prepare(m_odb->db, sql ? sql : "", length, &statement, nullptr);
    if (rc != SQLITE_OK) {
        error("%s: prepare query failed", prefix);
        NoteFailure(rc);
        return nullptr;
    }
    if (!statement) {
        // Nothing but blanks or comments: no statement to run.
        error("%s: query failed", prefix);
        m_lastError = SQLITE_MISUSE;
    }
    return statement;
}

int Query::PrepareAndStep(const char* sql, Caller caller, bool& bound,
                          const std::function<bool(sqlite3_stmt*)>& bind)
{
    for (int attempt = 0;; ++attempt) {
        m_res = Prepare(sql, caller);
        if (!m_res) return SQLITE_ERROR;
        bound = bind(m_res);
        if (!bound) return SQLITE_MISUSE;
        const int rc = SpecificResult(m_res, sqlite3_step(m_res));
        // A statement prepared the first way is not prepared again by SQLite when another
        // connection changed the schema since this one read it: its first step fails with
        // SQLITE_SCHEMA, and this connection has read the new schema by then. Prepared again,
        // it runs on the schema as it is now; a second such failure is reported.
        if (rc != SQLITE_ERROR || m_stepCause != SQLITE_SCHEMA || attempt > 0) return rc;
        sqlite3_finalize(m_res);
        m_res = nullptr;
    }
}

bool Query::Bind(sqlite3_stmt* statement, const SqlParams& params, bool copyText)
{
    // Text the statement only needs while it runs is bound where it is; text that rows read
    // later may still need is copied.
    const auto keep = copyText ? SQLITE_TRANSIENT : SQLITE_STATIC;
    int index = 1;
    for (const SqlParam& param : params) {
        const int rc = std::visit(
            Overloaded{
                [&](std::monostate) { return sqlite3_bind_null(statement, index); },
                [&](std::int64_t v) { return sqlite3_bind_int64(statement, index, v); },
                [&](double v) { return sqlite3_bind_double(statement, index, v); },
                [&](const std::string& v) {
                    return sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()), keep);
                },
                [&](const SqlTextRef& v) {
                    return sqlite3_bind_text(statement, index, v.data ? v.data : "", v.length, keep);
                },
                [&](const SqlBlob& v) {
                    return v.data ? sqlite3_bind_blob(statement, index, v.data, v.length, SQLITE_STATIC)
                                  : sqlite3_bind_zeroblob(statement, index, 0);
                },
            },
            param.value());
        if (rc != SQLITE_OK) {
            error("bind: parameter %d refused", index);
            return false;
        }
        ++index;
    }
    return true;
}

void Query::ReportStepResult(int rc)
{
    switch (rc) {
    case SQLITE_ERROR: error("%s", sqlite3_errmsg(m_odb->db)); break;
    case SQLITE_BUSY: error("execute: database busy"); break;
    case SQLITE_MISUSE: error("execute: database misuse"); break;
    default: error("execute: unknown result code"); break;
    }
}

// The start of a statement that writes: false when there is no store or a result is still
// being read (the caller's misuse, noted as such).
bool Query::BeginWrite(const char* sql)
{
    if (!m_odb) return false;
    StartStatement(sql);
    if (!m_res) return true;
    error("execute: query busy");
    NoteFailure(SQLITE_MISUSE);
    return false;
}

bool Query::ExecuteWith(const char* sql, const SqlParams* params, const SqlBlob* blob)
{
    if (!BeginWrite(sql)) return false;
    const bool failedBefore = m_odb->failedInTransaction;
    bool bound = true;
    const int rc = PrepareAndStep(sql, Caller::Execute, bound, [&](sqlite3_stmt* statement) {
        if (blob) return sqlite3_bind_blob(statement, 1, blob->data, blob->length, SQLITE_STATIC) == SQLITE_OK;
        return !params || Bind(statement, *params, false);
    });
    if (!m_res) return false;
    // Values the statement cannot take are the caller's misuse: the statement did not run.
    sqlite3_finalize(m_res);
    m_res = nullptr;
    return Finished(rc, failedBefore);
}

bool Query::execute(const char* sql) { return ExecuteWith(sql, nullptr, nullptr); }

// The end of a statement that writes: true when it ran; otherwise the failure is reported (a
// transaction that an earlier failure rolled back is named as such) and noted.
bool Query::Finished(int rc, bool failedBefore)
{
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    if (failedBefore && sqlite3_get_autocommit(m_odb->db))
        error("execute: transaction rolled back, a statement in it had failed");
    else
        ReportStepResult(rc);
    NoteFailure(rc);
    return false;
}

sqlite3_stmt* Query::KeptStatement(const char* sql)
{
    for (const auto& kept : m_odb->keptStatements)
        if (kept.first == sql) return kept.second;
    sqlite3_stmt* statement = nullptr;
    // The second form of prepare: a kept statement is prepared again by SQLite itself when
    // the schema changes under it.
    const int rc = sqlite3_prepare_v2(m_odb->db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        error("execute: prepare query failed");
        NoteFailure(rc == SQLITE_OK ? SQLITE_MISUSE : rc);
        return nullptr;
    }
    m_odb->keptStatements.emplace_back(sql, statement);
    return statement;
}

bool Query::execute_kept(const char* sql, const SqlParams& params)
{
    if (!BeginWrite(sql)) return false;
    sqlite3_stmt* statement = sql ? KeptStatement(sql) : nullptr;
    if (!statement) return false;
    const bool bound = Bind(statement, params, false);
    const bool failedBefore = m_odb->failedInTransaction;
    const int rc = bound ? sqlite3_step(statement) : SQLITE_MISUSE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return Finished(rc, failedBefore);
}

bool Query::execute(const char* sql, const SqlParams& params) { return ExecuteWith(sql, &params, nullptr); }

bool Query::execute_blob(const char* sql, int /*kind*/, const void* data, int length)
{
    const SqlBlob blob{data, length};
    return ExecuteWith(sql, nullptr, &blob);
}

sqlite3_stmt* Query::GetResultWith(const char* sql, const SqlParams* params)
{
    if (!m_odb) return nullptr;
    StartStatement(sql);
    if (m_res) {
        error("get_result: query busy");
        NoteFailure(SQLITE_MISUSE);
        return m_res;
    }
    bool bound = true;
    m_preStepResult = PrepareAndStep(sql, Caller::GetResult, bound, [&](sqlite3_stmt* statement) {
        return !params || Bind(statement, *params, true);
    });
    if (!m_res) return nullptr;
    if (!bound) {
        NoteFailure(SQLITE_MISUSE);
        sqlite3_finalize(m_res);
        m_res = nullptr;
        return nullptr;
    }
    if (m_preStepResult != SQLITE_ROW && m_preStepResult != SQLITE_DONE) NoteFailure(m_preStepResult);
    m_preStepPending = true;
    m_ended = false;
    return m_res;
}

sqlite3_stmt* Query::get_result(const char* sql) { return GetResultWith(sql, nullptr); }

sqlite3_stmt* Query::get_result(const char* sql, const SqlParams& params) { return GetResultWith(sql, &params); }

bool Query::next_row()
{
    m_row = false;
    m_cursor = 0;
    if (!m_odb || !m_res) return false;
    int rc;
    // Once a statement has ended, stepping it again would start it over from its first row.
    if (m_ended) return false;
    if (m_preStepPending) {
        rc = m_preStepResult;
        m_preStepPending = false;
        m_stepCause = rc == SQLITE_ERROR ? m_lastError : SQLITE_OK;  // noted with its cause then
    } else {
        rc = SpecificResult(m_res, sqlite3_step(m_res));
    }
    if (rc == SQLITE_ROW) {
        m_row = true;
        return true;
    }
    m_ended = true;
    if (rc != SQLITE_DONE) {
        ReportStepResult(rc);
        NoteFailure(rc);
    }
    return false;
}

void Query::release_result()
{
    if (!m_odb || !m_res) return;
    sqlite3_finalize(m_res);
    m_res = nullptr;
    m_row = false;
    m_preStepPending = false;
}

const char* Query::column_text(int column)
{
    if (!m_odb || !m_res || !m_row) return "";
    if (column < 0 || column >= sqlite3_column_count(m_res)) return "";
    const unsigned char* text = sqlite3_column_text(m_res, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

double Query::column_double(int column)
{
    if (!m_odb || !m_res || !m_row) return 0.0;
    return sqlite3_column_double(m_res, column);
}

int Query::column_int(int column)
{
    if (!m_odb || !m_res || !m_row) return 0;
    return sqlite3_column_int(m_res, column);
}

int Query::column_type(int column)
{
    if (!m_odb || !m_res || !m_row) return SQLITE_NULL;
    if (column < 0 || column >= sqlite3_column_count(m_res)) return SQLITE_NULL;
    return sqlite3_column_type(m_res, column);
}

std::int64_t Query::column_int64(int column)
{
    if (!m_odb || !m_res || !m_row) return 0;
    return sqlite3_column_int64(m_res, column);
}

std::string_view Query::column_view(int column)
{
    if (!m_odb || !m_res || !m_row) return {};
    if (column < 0 || column >= sqlite3_column_count(m_res)) return {};
    const unsigned char* text = sqlite3_column_text(m_res, column);
    if (!text) return {};
    return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(m_res, column))};
}

const char* Query::next_text() { return column_text(m_cursor++); }

double Query::next_double() { return column_double(m_cursor++); }

int Query::next_int() { return column_int(m_cursor++); }

const unsigned char* Query::get_blob(const char* sql, long* length)
{
    if (length) *length = 0;
    if (!m_odb) return nullptr;
    StartStatement(sql);
    if (m_res) {
        error("get_result: query busy");
        NoteFailure(SQLITE_MISUSE);
        return nullptr;
    }
    bool bound = true;
    const int rc = PrepareAndStep(sql, Caller::GetResult, bound, [](sqlite3_stmt*) { return true; });
    if (!m_res) return nullptr;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) NoteFailure(rc);
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_res, 0));
    if (length) *length = sqlite3_column_bytes(m_res, 0);
    return data;
}

bool Query::read_whole_value(const char* table, const char* column, std::int64_t rowid, std::string& out)
{
    out.clear();
    if (!m_odb) return false;
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(m_odb->db, "main", table, column, rowid, 0, &blob);
    if (rc == SQLITE_OK) {
        const int bytes = sqlite3_blob_bytes(blob);
        out.reserve(static_cast<size_t>(bytes));
        AdviseHugePages(out);
        // Fresh pages are costly on a virtual machine: helpers take them ahead of the copy.
        PagePopulator pages;
        pages.Start({{out.data(), out.capacity()}});
        // A piece at a time through a buffer that stays in the processor's cache: the string is
        // written once, not cleared first and written again.
        constexpr int kPiece = 64 * 1024;
        const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
        for (int at = 0; at < bytes && rc == SQLITE_OK; at += kPiece) {
            const int n = std::min(kPiece, bytes - at);
            rc = sqlite3_blob_read(blob, piece.get(), n, at);
            if (rc == SQLITE_OK) out.append(piece.get(), static_cast<size_t>(n));
        }
    }
    sqlite3_blob_close(blob);
    if (rc == SQLITE_OK) return true;
    out.clear();
    NoteFailure(rc);
    return false;
}

std::int64_t Query::value_bytes(const char* table, const char* column, std::int64_t rowid)
{
    if (!m_odb) return -1;
    sqlite3_blob* blob = nullptr;
    const int rc = sqlite3_blob_open(m_odb->db, "main", table, column, rowid, 0, &blob);
    const std::int64_t bytes = rc == SQLITE_OK ? sqlite3_blob_bytes(blob) : -1;
    sqlite3_blob_close(blob);
    return bytes;
}

std::int64_t Query::last_insert_rowid() const
{
    return m_odb && m_odb->db ? sqlite3_last_insert_rowid(m_odb->db) : 0;
}

StoreStamp Query::stamp()
{
    if (!m_odb || !m_odb->db || m_res) return {};
    StoreStamp stamp;
    stamp.connection = m_odb->serial;
    stamp.ownChanges = sqlite3_total_changes64(m_odb->db);
    stamp.othersVersion = get_int("PRAGMA data_version");
    if (last_error() != 0) return {};
    stamp.schemaVersion = get_int("PRAGMA schema_version");
    if (last_error() != 0) return {};
    stamp.valid = true;
    return stamp;
}

bool Query::BeginSingleValue(const char* sql, const SqlParams* params)
{
    // A row set still open on this query stays untouched: reading its rows here would hand
    // back a value of another statement and end that statement under its caller.
    if (m_odb && m_res) {
        StartStatement(sql);
        error("get_result: query busy");
        NoteFailure(SQLITE_MISUSE);
        return false;
    }
    return GetResultWith(sql, params) != nullptr;
}

int Query::get_int(const char* sql) { return get_int(sql, {}); }

int Query::get_int(const char* sql, const SqlParams& params)
{
    if (!BeginSingleValue(sql, &params)) return 0;
    const int value = next_row() ? next_int() : 0;
    release_result();
    return value;
}

double Query::get_double(const char* sql) { return get_double(sql, {}); }

double Query::get_double(const char* sql, const SqlParams& params)
{
    if (!BeginSingleValue(sql, &params)) return 0.0;
    const double value = next_row() ? next_double() : 0.0;
    release_result();
    return value;
}

const char* Query::get_text(const char* sql) { return get_text(sql, {}); }

const char* Query::get_text(const char* sql, const SqlParams& params)
{
    m_text.clear();
    if (!BeginSingleValue(sql, &params)) return m_text.c_str();
    if (next_row()) m_text = next_text();
    release_result();
    return m_text.c_str();
}
