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

namespace store {

class StoreConnection {
public:
    explicit StoreConnection(std::string path);

    // The connection for the next operation, opened again when needed (see above).
    Database& Get();
    // Closes the connection; the next Get() opens a new one.
    void Close();
    // How many times a connection has been made, for tests.
    int Opens() const { return m_opens; }

private:
    struct FileIdentity {
        bool exists = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    FileIdentity Identify() const;

    std::string m_path;
    std::unique_ptr<Database> m_database;
    FileIdentity m_file;
    CString m_password;
    int m_opens = 0;
};

} // namespace store
