/*
 * Gathers file writes that each start where the last ended into one buffer, handing the run to the
 * write callback when a write breaks it or the owner flushes.
 */
#include "store/FileWriteRun.h"

#include <sqlite3.h>

#include <new>
#include <utility>

FileWriteRun::FileWriteRun(int capacity, WriteBytes write) : m_capacity(capacity), m_write(std::move(write)) {}

unsigned char* FileWriteRun::Place(int length, std::int64_t offset, int& rc)
{
    rc = SQLITE_OK;
    const bool follows = m_length > 0 && offset == m_offset + m_length;
    if (m_length > 0 && (!follows || length > m_capacity - m_length)) {
        rc = Flush();
        if (rc != SQLITE_OK) return nullptr;
    }
    // Checked after the flush, so a write too long for any run still has the held run written
    // before the caller writes it.
    if (length <= 0 || length > m_capacity) return nullptr;
    if (!m_bytes) {
        m_bytes.reset(new (std::nothrow) unsigned char[static_cast<size_t>(m_capacity)]);
        if (!m_bytes) return nullptr;
    }
    // For example, 4 bytes at 100 then 1024 at 104 make one 1028-byte run from 100.
    if (m_length == 0) m_offset = offset;
    unsigned char* at = m_bytes.get() + m_length;
    m_length += length;
    return at;
}

int FileWriteRun::Flush()
{
    if (m_length == 0) return SQLITE_OK;
    const int length = m_length;
    m_length = 0;
    return m_write(m_bytes.get(), length, m_offset);
}
