#include "imaging/CxMemFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

CxMemFile::CxMemFile(BYTE* buffer, DWORD size)
    : m_pBuffer(buffer),
      m_Size(static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size)),
      m_bFreeOnClose(buffer == nullptr),
      m_Position(0),
      m_Edge(m_Size)
{
}

CxMemFile::~CxMemFile()
{
    Close();
}

bool CxMemFile::Open()
{
    if (m_pBuffer)
        return false;
    m_pBuffer = static_cast<BYTE*>(std::malloc(1));
    m_bFreeOnClose = true;
    m_Size = m_Position = m_Edge = 0;
    return m_pBuffer != nullptr;
}

BYTE* CxMemFile::GetBuffer(bool detach)
{
    if (detach)
        m_bFreeOnClose = false;
    return m_pBuffer;
}

bool CxMemFile::Close()
{
    if (m_pBuffer && m_bFreeOnClose)
        std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_Size = 0;
    return true;
}

size_t CxMemFile::Read(void* buffer, size_t size, size_t count)
{
    if (!buffer || !m_pBuffer || m_Position >= m_Size || size == 0 || count == 0)
        return 0;
    size_t available = static_cast<size_t>(m_Size - m_Position);
    size_t n = count > available / size + 1 ? available : size * count;
    if (n > available)
        n = available;
    std::memcpy(buffer, m_pBuffer + m_Position, n);
    m_Position += static_cast<int32_t>(n);
    return n / size;
}

// Grows the block to the next 64 KB step above the request. A caller's block is never
// grown: reallocating memory the stream does not own would corrupt the caller's heap.
// When the allocation fails the stream is left without a block, so later writes fail.
bool CxMemFile::Alloc(int64_t requested)
{
    if (requested > m_Edge) {
        if (m_pBuffer && !m_bFreeOnClose)
            return false;
        int64_t capacity = (requested & ~int64_t{0xFFFF}) + 65536;
        if (capacity > INT32_MAX)
            return false;
        BYTE* grown = static_cast<BYTE*>(std::realloc(m_pBuffer, static_cast<size_t>(capacity)));
        if (!grown) {
            std::free(m_pBuffer);
            m_pBuffer = nullptr;
            m_Size = m_Position = m_Edge = 0;
            return false;
        }
        m_pBuffer = grown;
        m_Edge = static_cast<int32_t>(capacity);
        m_bFreeOnClose = true;
    }
    return m_pBuffer != nullptr;
}

// A write after a seek past the end zero-fills the gap, so no stale heap bytes end up
// inside an encoded picture.
void CxMemFile::ZeroGapBeforePosition()
{
    if (m_Position > m_Size)
        std::memset(m_pBuffer + m_Size, 0, static_cast<size_t>(m_Position - m_Size));
}

size_t CxMemFile::Write(const void* buffer, size_t size, size_t count)
{
    if (!m_pBuffer || !buffer || size == 0 || count == 0)
        return 0;
    if (count > static_cast<size_t>(INT32_MAX) / size)
        return 0;
    int64_t n = static_cast<int64_t>(size * count);
    int64_t end = int64_t{m_Position} + n;
    if (end > INT32_MAX)
        return 0;
    if (!Alloc(end))
        return 0;
    ZeroGapBeforePosition();
    std::memcpy(m_pBuffer + m_Position, buffer, static_cast<size_t>(n));
    m_Position = static_cast<int32_t>(end);
    if (m_Position > m_Size)
        m_Size = m_Position;
    return count;
}

bool CxMemFile::Seek(int32_t offset, int origin)
{
    if (!m_pBuffer)
        return false;
    int64_t position;
    switch (origin) {
    case 0: position = offset; break;
    case 1: position = int64_t{m_Position} + offset; break;
    case 2: position = int64_t{m_Size} + offset; break;
    default: return false;
    }
    if (position < 0)
        position = 0;
    if (position > INT32_MAX)
        return false;
    m_Position = static_cast<int32_t>(position);
    return true;
}

int32_t CxMemFile::Tell()
{
    return m_pBuffer ? m_Position : -1;
}

int32_t CxMemFile::Size()
{
    return m_pBuffer ? m_Size : -1;
}

bool CxMemFile::Flush()
{
    return m_pBuffer != nullptr;
}

bool CxMemFile::Eof()
{
    return !m_pBuffer || m_Position >= m_Size;
}

int32_t CxMemFile::Error()
{
    if (!m_pBuffer)
        return -1;
    return m_Position > m_Size ? 1 : 0;
}

bool CxMemFile::PutC(unsigned char c)
{
    if (!m_pBuffer)
        return false;
    if (m_Position >= m_Edge && !Alloc(int64_t{m_Position} + 1))
        return false;
    ZeroGapBeforePosition();
    m_pBuffer[m_Position++] = c;
    if (m_Position > m_Size)
        m_Size = m_Position;
    return true;
}

int32_t CxMemFile::GetC()
{
    if (Eof())
        return -1;
    return m_pBuffer[m_Position++];
}

char* CxMemFile::GetS(char* buffer, int n)
{
    if (!buffer)
        return nullptr;
    int stored = 0;
    while (stored < n - 1) {
        int32_t c = GetC();
        if (c == -1)
            return nullptr;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (n > 0)
        buffer[stored] = '\0';
    return buffer;
}

int32_t CxMemFile::Scanf(const char*, void*)
{
    return 0;
}
