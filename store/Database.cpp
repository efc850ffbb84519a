#include "store/Database.h"

#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "store/CipherVfs.h"
#include "store/PageCipher.h"
#include "store/StoreConnection.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

constexpr int kPathBufferSize = 256;
std::atomic<int> g_lockWaitMs{Database::kDefaultLockWaitMs};

// One character of a code page 936 string as UTF-8: `used` gets the bytes it took.
std::string NextCharacterUtf8(const unsigned char* in, int remaining, int& used)
{
    if (in[0] < 0x80) {
        used = 1;
        return std::string(1, static_cast<char>(in[0]));
    }
    // A lead byte with its trail byte, or a single byte (0x80, 0xFF, or a lead byte at the
    // end or before a byte that cannot trail it: that byte starts the next character).
    const bool lead = in[0] >= 0x81 && in[0] <= 0xFE;
    const bool trail = remaining >= 2 && in[1] >= 0x40 && in[1] <= 0xFE && in[1] != 0x7F;
    used = lead && trail ? 2 : 1;
    if (lead && !trail) return "\xEF\xBF\xBD";
    WCHAR unit[2] = {};
    const int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, reinterpret_cast<const char*>(in), used, unit, 2);
    const char32_t c = n >= 1 ? static_cast<char32_t>(unit[0]) : 0xFFFD;
    std::string utf8;
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    return utf8;
}

// A transaction in which a statement failed must not commit what is left of it: the commit
// becomes a rollback, and the COMMIT statement fails.
int RefuseCommitAfterFailure(void* odb) { return static_cast<OPENDB*>(odb)->failedInTransaction ? 1 : 0; }

void TransactionEnded(void* odb) { static_cast<OPENDB*>(odb)->failedInTransaction = false; }

std::mutex g_passwordMutex;
std::optional<CString> g_password;

std::atomic<int> g_connectionsOpened{0};
std::atomic<std::uint64_t> g_lastSerial{0};

} // namespace

namespace store {

CString StorePassword()
{
    std::lock_guard<std::mutex> lock(g_passwordMutex);
    if (!g_password) g_password = profile::GetString("Store", "Password", "quelmoth");
    return *g_password;
}

void SetStorePassword(const CString& password)
{
    std::lock_guard<std::mutex> lock(g_passwordMutex);
    g_password = password;
}

void ReloadStorePassword()
{
    std::lock_guard<std::mutex> lock(g_passwordMutex);
    g_password.reset();
}

} // namespace store

Database::Database(const char* path, DatabaseErrorHandler* handler) : m_path(path), m_handler(handler) {}

Database::~Database()
{
    // A lent connection goes back as closing would leave the store: a transaction left open on
    // it is rolled back.
    for (OPENDB* odb : m_borrowed) {
        if (odb->busy) error("destroying Database object before Query object");
        if (!sqlite3_get_autocommit(odb->db)) sqlite3_exec(odb->db, "ROLLBACK", nullptr, nullptr, nullptr);
        odb->busy = false;
        odb->lentTo = nullptr;
    }
    for (auto& odb : m_pool) {
        for (auto& kept : odb->keptStatements) sqlite3_finalize(kept.second);
        odb->keptStatements.clear();
        sqlite3_close(odb->db);
    }
    for (auto& odb : m_pool) {
        if (odb->busy) error("destroying Database object before Query object");
        odb.reset();
    }
}

int Database::ConvertPath(char* out, int size, const char* in, int length)
{
    if (!out || size < 1) return 0;
    out[0] = 0;
    if (!in || length < 0) return 0;
    if (length == 0) length = static_cast<int>(std::strlen(in));
    if (length < 1) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    int written = 0;
    int at = 0;
    while (at < length) {
        int used = 0;
        const std::string utf8 = NextCharacterUtf8(bytes + at, length - at, used);
        if (written + static_cast<int>(utf8.size()) + 1 > size) break;
        std::memcpy(out + written, utf8.data(), utf8.size());
        written += static_cast<int>(utf8.size());
        at += used;
    }
    out[written] = 0;
    return written;
}

int Database::ConnectionsOpened() { return g_connectionsOpened.load(); }

void Database::SetLockWait(int milliseconds) { g_lockWaitMs = milliseconds; }

int Database::LockWait() { return g_lockWaitMs.load(); }

OPENDB* Database::grabdb()
{
    for (auto& odb : m_pool) {
        if (!odb->busy && !odb->lentTo) {
            odb->busy = true;
            return odb.get();
        }
    }
    for (OPENDB* odb : m_borrowed) {
        if (!odb->busy) {
            odb->busy = true;
            return odb;
        }
    }
    if (OPENDB* lent = store::BorrowSharedConnection(*this)) {
        m_borrowed.push_back(lent);
        lent->busy = true;
        // A kept connection outlives changes of the lock wait: it waits as one opened now would.
        sqlite3_busy_timeout(lent->db, g_lockWaitMs.load());
        return lent;
    }
    return Open();
}

OPENDB* Database::lend_to(const Database& borrower)
{
    for (auto& odb : m_pool) {
        if (!odb->busy && !odb->lentTo) {
            odb->lentTo = &borrower;
            return odb.get();
        }
    }
    // A Database that has no connection yet opens the one it lends.
    if (!m_pool.empty()) return nullptr;
    OPENDB* opened = Open();
    if (!opened) return nullptr;
    opened->busy = false;
    opened->lentTo = &borrower;
    return opened;
}

bool Database::has_lent() const
{
    for (const auto& odb : m_pool)
        if (odb->lentTo) return true;
    return false;
}

OPENDB* Database::Open()
{
    std::unique_ptr<OPENDB> odb(new (std::nothrow) OPENDB);
    if (!odb) {
        error("grabdb: OPENDB struct couldn't be created");
        return nullptr;
    }

    char path[kPathBufferSize] = {};
    const int written = ConvertPath(path, sizeof path, m_path.GetString(), 0);
    // A path cut short would name another file: refuse it rather than open that one.
    char whole[4 * kPathBufferSize];
    if (ConvertPath(whole, sizeof whole, m_path.GetString(), 0) != written) {
        error("Can't open database: %s\n", "path too long");
        return nullptr;
    }
    const char* vfs = storecipher::RegisterCipherVfs();
    if (!vfs) {
        error("Can't open database: %s\n", "no cipher");
        return nullptr;
    }

    // A connection serves one thread at a time (a worker thread opens its own), so SQLite need
    // not lock it on every call: those locks were a fifth of reading a large map's node rows.
    const int rc =
        sqlite3_open_v2(path, &odb->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, vfs);
    ++g_connectionsOpened;
    const CString password = store::StorePassword();
    const int keyed = odb->db ? storecipher::sqlite3_key(odb->db, password.GetString(), password.GetLength())
                              : SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        error("Can't open database: %s\n", sqlite3_errmsg(odb->db));
        sqlite3_close(odb->db);
        return nullptr;
    }
    // Fail closed: a connection whose key could not be set never reaches the store.
    if (keyed != SQLITE_OK || password.IsEmpty()) {
        error("Can't open database: %s\n", "the store key could not be set");
        sqlite3_close(odb->db);
        return nullptr;
    }
    // Worker threads read the store on their own connections: wait for a lock a while
    // instead of failing at once. New stores get the page size the cipher works in.
    sqlite3_busy_timeout(odb->db, g_lockWaitMs.load());
    sqlite3_exec(odb->db, "PRAGMA page_size=1024", nullptr, nullptr, nullptr);
    sqlite3_commit_hook(odb->db, RefuseCommitAfterFailure, odb.get());
    sqlite3_rollback_hook(odb->db, TransactionEnded, odb.get());

    odb->serial = ++g_lastSerial;
    odb->busy = true;
    m_pool.push_back(std::move(odb));
    return m_pool.back().get();
}

void Database::release_db(OPENDB* odb)
{
    if (odb) odb->busy = false;
}

void Database::error(const char* format, ...)
{
    if (!m_handler) return;
    char buffer[5000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_handler->error(*this, std::string(buffer));
}
