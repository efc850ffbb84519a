#include "store/PageWriteRun.h"

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <utility>

PageWriteRun::PageWriteRun(int pageSize, int maxPages, WritePages write)
    : m_pageSize(pageSize), m_maxPages(maxPages), m_write(std::move(write))
{
}

bool PageWriteRun::Follows(std::int64_t offset, int tag) const
{
    return m_pages > 0 && tag == m_tag && offset == m_offset + std::int64_t{m_pages} * m_pageSize;
}

int PageWriteRun::Add(const unsigned char* page, std::int64_t offset, int tag)
{
    if (m_pages > 0 && !Follows(offset, tag)) {
        const int rc = Flush();
        if (rc != SQLITE_OK) return rc;
    }
    if (!m_bytes) {
        m_bytes.reset(new (std::nothrow) unsigned char[size_t(m_maxPages) * size_t(m_pageSize)]);
        if (!m_bytes) return SQLITE_NOMEM;
    }
    if (m_pages == 0) {
        m_offset = offset;
        m_tag = tag;
    }
    std::memcpy(m_bytes.get() + size_t(m_pages) * size_t(m_pageSize), page, size_t(m_pageSize));
    ++m_pages;
    return m_pages == m_maxPages ? Flush() : SQLITE_OK;
}

int PageWriteRun::Flush()
{
    if (m_pages == 0) return SQLITE_OK;
    const int pages = m_pages;
    m_pages = 0;
    return m_write(m_bytes.get(), pages, m_offset, m_tag);
}
