#include "store/StoreConnection.h"

#include <sys/stat.h>

namespace store {

StoreConnection::StoreConnection(std::string path) : m_path(std::move(path)) {}

StoreConnection::FileIdentity StoreConnection::Identify() const
{
    char utf8[1024];
    Database::ConvertPath(utf8, sizeof utf8, m_path.c_str(), 0);
    struct stat info {};
    if (::stat(utf8, &info) != 0)
        return {};
    return {true, static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

Database& StoreConnection::Get()
{
    // The file is identified before the connection opens it: when it is replaced in between,
    // the identities differ at the next use and the connection is made again, never kept on
    // a file that is no longer the store.
    const FileIdentity file = Identify();
    const CString password = StorePassword();
    if (m_database && file == m_file && file.exists && password == m_password)
        return *m_database;
    m_database.reset();
    m_database = std::make_unique<Database>(m_path.c_str());
    m_file = file;
    m_password = password;
    ++m_opens;
    return *m_database;
}

void StoreConnection::Close() { m_database.reset(); }

} // namespace store
