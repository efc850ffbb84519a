#include "store/StoreConnection.h"

#include <sys/stat.h>

#include <algorithm>

namespace store {

namespace {

thread_local StoreConnection* t_shared = nullptr;

} // namespace

StoreConnection::StoreConnection(std::string path) : m_path(std::move(path)) {}

StoreConnection::~StoreConnection()
{
    // Borrowers live on the stack of one operation: none is left when the keeper goes.
    m_database.reset();
    m_retired.clear();
}

StoreConnection::FileIdentity StoreConnection::Identify() const
{
    char utf8[1024];
    Database::ConvertPath(utf8, sizeof utf8, m_path.c_str(), 0);
    struct stat info {};
    if (::stat(utf8, &info) != 0)
        return {};
    return {true, static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

void StoreConnection::Retire()
{
    std::erase_if(m_retired, [](const std::unique_ptr<Database>& database) { return !database->has_lent(); });
    if (m_database && m_database->has_lent())
        m_retired.push_back(std::move(m_database));
    m_database.reset();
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
    Retire();
    m_database = std::make_unique<Database>(m_path.c_str());
    m_file = file;
    m_password = password;
    ++m_opens;
    return *m_database;
}

void StoreConnection::Close() { Retire(); }

OPENDB* StoreConnection::Lend(const Database& borrower)
{
    if (m_database && &borrower == m_database.get())
        return nullptr;
    // Opened, or made again on the store's new file or under its new password, as for an
    // operation of its own.
    return Get().lend_to(borrower);
}

SharedConnectionScope::SharedConnectionScope(StoreConnection& connection) : m_previous(t_shared)
{
    t_shared = &connection;
}

SharedConnectionScope::~SharedConnectionScope() { t_shared = m_previous; }

OPENDB* BorrowSharedConnection(const Database& borrower)
{
    if (!t_shared || t_shared->Path() != borrower.path().GetString())
        return nullptr;
    return t_shared->Lend(borrower);
}

} // namespace store
