#include "sidebars/MapSaveSettings.h"

#include "platform/base/CString.h"

#include <algorithm>

namespace {

// The statement that sets secure_delete to the value PRAGMA secure_delete reads as.
constexpr const char* kSecureDelete[] = {"PRAGMA secure_delete = 0", "PRAGMA secure_delete = 1",
                                         "PRAGMA secure_delete = FAST"};
constexpr int kSecureDeleteFast = 2;

// The statement that sets a connection's page cache: in KiB when negative, else in pages.
CString CacheSizePragma(int size)
{
    CString sql;
    sql.Format("PRAGMA cache_size = %d", size);
    return sql;
}

} // namespace

MapSaveSettings::MapSaveSettings(Query& q) : m_q(q)
{
    m_cacheSize = q.get_int("PRAGMA cache_size");
    m_cacheKib = m_cacheSize < 0 ? -static_cast<long long>(m_cacheSize)
                                 : static_cast<long long>(m_cacheSize) * q.get_int("PRAGMA page_size") / 1024;
    m_secureDelete = std::clamp(q.get_int("PRAGMA secure_delete"), 0, kSecureDeleteFast);
    q.execute(kSecureDelete[kSecureDeleteFast]);
}

MapSaveSettings::~MapSaveSettings()
{
    m_q.execute(kSecureDelete[m_secureDelete]);
    m_q.execute(CacheSizePragma(m_cacheSize).GetString());
    m_q.execute("PRAGMA shrink_memory");
}

void MapSaveSettings::WidenCache(int kib)
{
    if (m_cacheKib < kib) m_q.execute(CacheSizePragma(-kib).GetString());
}
