#pragma once
// A Database on one store path kept open from one operation to the next, so that its page
// cache (deciphered pages) and its prepared statements carry over: opening a map warms the
// cache its save then reads. SQLite itself drops cached pages that another connection or
// process has changed since (the store's change counter). What SQLite cannot see is checked
// here before each use: the file at the path replaced or removed (a restored backup is
// renamed over the store, and a connection must never write to the file it replaced), or
// the store password changed; then the connection is closed and a new one opened.
// One thread at a time; the Database and its queries must not outlive the next Get().
#include "platform/base/CString.h"
#include "store/Database.h"

#include <memory>
#include <string>
#include <vector>

namespace store {

class StoreConnection {
public:
    explicit StoreConnection(std::string path);
    StoreConnection(StoreConnection&&) = default;
    StoreConnection& operator=(StoreConnection&&) = default;
    ~StoreConnection();

    const std::string& Path() const { return m_path; }
    // The connection for the next operation, opened again when needed (see above).
    Database& Get();
    // Closes the connection; the next Get() opens a new one.
    void Close();
    // How many times a connection has been made, for tests.
    int Opens() const { return m_opens; }

    // The kept connection for `borrower` (a Database on the same path) when it is free; it is
    // opened (or made again, see Get) first when needed. None while another Database has it.
    OPENDB* Lend(const Database& borrower);

private:
    struct FileIdentity {
        bool exists = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    FileIdentity Identify() const;
    // Puts the kept Database aside: closed now unless a connection of it is lent, else once
    // none is.
    void Retire();

    std::string m_path;
    std::unique_ptr<Database> m_database;
    FileIdentity m_file;
    CString m_password;
    int m_opens = 0;
    std::vector<std::unique_ptr<Database>> m_retired;
};

// While alive, the Databases made on this thread for the store of `connection` borrow its kept
// connection whenever it is free, instead of opening and keying one each: start-up reads
// everything its first window shows through one connection. A borrowing Database uses the
// connection as its own until it is destroyed; a transaction it leaves open is rolled back
// then, as closing its own connection would. Scopes nest; the innermost one counts.
class SharedConnectionScope {
public:
    explicit SharedConnectionScope(StoreConnection& connection);
    ~SharedConnectionScope();
    SharedConnectionScope(const SharedConnectionScope&) = delete;
    SharedConnectionScope& operator=(const SharedConnectionScope&) = delete;

private:
    StoreConnection* m_previous;
};

// The connection the scope alive on this thread lends to `borrower`; none without a scope, for
// another path, or when the kept connection cannot be lent now.
OPENDB* BorrowSharedConnection(const Database& borrower);

} // namespace store
