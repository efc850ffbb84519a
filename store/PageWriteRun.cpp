#include "store/PageWriteRun.h"

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <utility>

PageWriteRun::PageWriteRun(int pageSize, int maxPages, WritePages write)
    : m_pageSize(pageSize), m_maxPages(maxPages), m_write(std::move(write))
{
}

// A run going up holds its pages from the buffer's start, one going down up to the buffer's end:
// either way they lie in the order of the file, and go out as one write.
bool PageWriteRun::Follows(std::int64_t offset, int tag) const
{
    return m_pages > 0 && tag == m_tag && m_first + m_pages < m_maxPages &&
           offset == m_offset + std::int64_t{m_pages} * m_pageSize;
}

bool PageWriteRun::Precedes(std::int64_t offset, int tag) const
{
    return m_pages > 0 && tag == m_tag && (m_pages == 1 || m_first > 0) && offset == m_offset - m_pageSize;
}

int PageWriteRun::Add(const unsigned char* page, std::int64_t offset, int tag)
{
    if (Precedes(offset, tag)) {
        // A run of one page that turns out to go down moves to the buffer's end.
        if (m_first == 0) {
            m_first = m_maxPages - 1;
            std::memcpy(Slot(m_first), Slot(0), size_t(m_pageSize));
        }
        --m_first;
        m_offset = offset;
    } else {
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
            m_first = 0;
            m_tag = tag;
        }
    }
    const int slot = offset == m_offset ? m_first : m_first + m_pages;
    std::memcpy(Slot(slot), page, size_t(m_pageSize));
    ++m_pages;
    return m_pages == m_maxPages ? Flush() : SQLITE_OK;
}

int PageWriteRun::Flush()
{
    if (m_pages == 0) return SQLITE_OK;
    const int pages = m_pages;
    m_pages = 0;
    return m_write(Slot(m_first), pages, m_offset, m_tag);
}
