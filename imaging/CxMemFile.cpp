/*
 * Implements the memory stream as a block, a logical length, a read/write position and an
 * allocated capacity. Reads stop at the length, while writes grow the block in 64 KB steps through
 * Alloc. A seek may move past the end, and the next write zero-fills the gap. Open, or a caller's
 * buffer given to the constructor, must supply a block before any call other than Close succeeds.
 */
#include "imaging/CxMemFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// With a null buffer no block exists yet, so writes fail until Open; the capacity equals the given
// size, so a caller's block cannot grow.
CxMemFile::CxMemFile(BYTE* buffer, DWORD size)
    : m_block(buffer),
      m_length(static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size)),
      m_ownsBlock(buffer == nullptr),
      m_position(0),
      m_capacity(m_length)
{
}

CxMemFile::~CxMemFile()
{
    Close();
}

bool CxMemFile::Open()
{
    if (m_block)
        return false;
    // A one-byte block marks the stream as open while empty, since every other method tests only
    // whether m_block is set.
    m_block = static_cast<BYTE*>(std::malloc(1));
    m_ownsBlock = true;
    m_length = m_position = m_capacity = 0;
    return m_block != nullptr;
}

BYTE* CxMemFile::GetBuffer(bool detach)
{
    if (detach)
        m_ownsBlock = false;
    return m_block;
}

bool CxMemFile::Close()
{
    if (m_block && m_ownsBlock)
        std::free(m_block);
    // Position and capacity are left as they are; Open resets them.
    m_block = nullptr;
    m_length = 0;
    return true;
}

size_t CxMemFile::Read(void* buffer, size_t size, size_t count)
{
    if (!buffer || !m_block || m_position >= m_length || size == 0 || count == 0)
        return 0;
    size_t available = static_cast<size_t>(m_length - m_position);
    // Comparing count against available/size avoids computing size*count when that product could
    // overflow; for example, 10 bytes left with size 4 and count 3 gives n 12, clamped to 10, and
    // the call returns 2.
    size_t n = count > available / size + 1 ? available : size * count;
    if (n > available)
        n = available;
    std::memcpy(buffer, m_block + m_position, n);
    m_position += static_cast<int32_t>(n);
    return n / size;
}

// Grows the block to the next 64 KB step above the request. A caller's block is never
// grown: reallocating memory the stream does not own would corrupt the caller's heap.
// When the allocation fails the stream is left without a block, so later writes fail.
bool CxMemFile::Alloc(int64_t requested)
{
    if (requested > m_capacity) {
        if (m_block && !m_ownsBlock)
            return false;
        // The step is always above the request: 70000 and 65536 both give 131072.
        int64_t capacity = (requested & ~int64_t{0xFFFF}) + 65536;
        if (capacity > INT32_MAX)
            return false;
        BYTE* grown = static_cast<BYTE*>(std::realloc(m_block, static_cast<size_t>(capacity)));
        if (!grown) {
            std::free(m_block);
            m_block = nullptr;
            m_length = m_position = m_capacity = 0;
            return false;
        }
        m_block = grown;
        m_capacity = static_cast<int32_t>(capacity);
        m_ownsBlock = true;
    }
    return m_block != nullptr;
}

// A write after a seek past the end zero-fills the gap, so no stale heap bytes end up
// inside an encoded picture.
void CxMemFile::ZeroGapBeforePosition()
{
    if (m_position > m_length)
        std::memset(m_block + m_length, 0, static_cast<size_t>(m_position - m_length));
}

size_t CxMemFile::Write(const void* buffer, size_t size, size_t count)
{
    if (!m_block || !buffer || size == 0 || count == 0)
        return 0;
    // Rejects sizes whose product would overflow or exceed the 32-bit length.
    if (count > static_cast<size_t>(INT32_MAX) / size)
        return 0;
    int64_t n = static_cast<int64_t>(size * count);
    int64_t end = int64_t{m_position} + n;
    if (end > INT32_MAX)
        return 0;
    if (!Alloc(end))
        return 0;
    // Alloc has already made room up to end, which covers any gap between length and position.
    ZeroGapBeforePosition();
    std::memcpy(m_block + m_position, buffer, static_cast<size_t>(n));
    m_position = static_cast<int32_t>(end);
    if (m_position > m_length)
        m_length = m_position;
    return count;
}

bool CxMemFile::Seek(int32_t offset, int origin)
{
    if (!m_block)
        return false;
    int64_t position;
    switch (origin) {
    case 0: position = offset; break;
    case 1: position = int64_t{m_position} + offset; break;
    case 2: position = int64_t{m_length} + offset; break;
    default: return false;
    }
    // A negative target clamps to the start; a target past the end is kept, and Error then reports
    // 1.
    if (position < 0)
        position = 0;
    if (position > INT32_MAX)
        return false;
    m_position = static_cast<int32_t>(position);
    return true;
}

int32_t CxMemFile::Tell()
{
    return m_block ? m_position : -1;
}

int32_t CxMemFile::Size()
{
    return m_block ? m_length : -1;
}

bool CxMemFile::Flush()
{
    return m_block != nullptr;
}

bool CxMemFile::Eof()
{
    return !m_block || m_position >= m_length;
}

int32_t CxMemFile::Error()
{
    if (!m_block)
        return -1;
    return m_position > m_length ? 1 : 0;
}

bool CxMemFile::PutC(unsigned char c)
{
    if (!m_block)
        return false;
    // Grows only when the position has reached the capacity, asking for one byte past it.
    if (m_position >= m_capacity && !Alloc(int64_t{m_position} + 1))
        return false;
    ZeroGapBeforePosition();
    m_block[m_position++] = c;
    if (m_position > m_length)
        m_length = m_position;
    return true;
}

int32_t CxMemFile::GetC()
{
    if (Eof())
        return -1;
    return m_block[m_position++];
}

char* CxMemFile::GetS(char* buffer, int n)
{
    if (!buffer)
        return nullptr;
    int stored = 0;
    // Stores at most n-1 characters and keeps the newline that ends the line.
    while (stored < n - 1) {
        int32_t c = GetC();
        if (c == -1)
            return nullptr;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // With n of 0 or less the buffer is left untouched.
    if (n > 0)
        buffer[stored] = '\0';
    return buffer;
}

int32_t CxMemFile::Scanf(const char*, void*)
{
    // Parsing is not supported; it always reports no fields read.
    return 0;
}
