/*
 * Implements CxFile over a stdio FILE by passing each call to the matching C library function once
 * a stream is present; without one, calls return early and never touch stdio. m_closeStream
 * records ownership: a stream handed to the constructor is left open for its owner, while one made
 * by Open is closed by Close or the destructor.
 */
#include "imaging/CxIOFile.h"

#include "platform/base/FileSystem.h"

CxIOFile::CxIOFile(FILE* stream) : m_stream(stream), m_closeStream(stream == nullptr) {}

CxIOFile::~CxIOFile()
{
    Close();
}

bool CxIOFile::Open(const char* path, const char* mode)
{
    // Open refuses while a stream is held, so a borrowed or earlier stream is never replaced.
    if (m_stream || !path || !mode)
        return false;
    m_stream = std::fopen(files::NativePath(path).c_str(), mode);
    if (!m_stream)
        return false;
    m_closeStream = true;
    return true;
}

bool CxIOFile::Close()
{
    if (!m_stream || !m_closeStream)
        return true;
    int result = std::fclose(m_stream);
    // Nulling the stream makes the destructor's later Close a no-op.
    m_stream = nullptr;
    return result == 0;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count)
{
    if (!m_stream || !buffer)
        return 0;
    return std::fread(buffer, size, count, m_stream);
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count)
{
    if (!m_stream || !buffer)
        return 0;
    return std::fwrite(buffer, size, count, m_stream);
}

bool CxIOFile::Seek(int32_t offset, int origin)
{
    if (!m_stream)
        return false;
    return std::fseek(m_stream, offset, origin) == 0;
}

int32_t CxIOFile::Tell()
{
    if (!m_stream)
        return 0;
    return static_cast<int32_t>(std::ftell(m_stream));
}

int32_t CxIOFile::Size()
{
    if (!m_stream)
        return -1;
    // The position is saved and restored around the seek to the end, so reading continues where it
    // was.
    long position = std::ftell(m_stream);
    std::fseek(m_stream, 0, SEEK_END);
    long size = std::ftell(m_stream);
    std::fseek(m_stream, position, SEEK_SET);
    return static_cast<int32_t>(size);
}

bool CxIOFile::Flush()
{
    return m_stream && std::fflush(m_stream) == 0;
}

bool CxIOFile::Eof()
{
    return !m_stream || std::feof(m_stream) != 0;
}

int32_t CxIOFile::Error()
{
    if (!m_stream)
        return -1;
    return std::ferror(m_stream);
}

bool CxIOFile::PutC(unsigned char c)
{
    // fputc returns the byte written, which equals c on success, or EOF on failure.
    return m_stream && std::fputc(c, m_stream) == c;
}

int32_t CxIOFile::GetC()
{
    if (!m_stream)
        return -1;
    return std::getc(m_stream);
}

char* CxIOFile::GetS(char* buffer, int n)
{
    if (!m_stream || !buffer)
        return nullptr;
    return std::fgets(buffer, n, m_stream);
}

int32_t CxIOFile::Scanf(const char* format, void* output)
{
    if (!m_stream)
        return -1;
    return std::fscanf(m_stream, format, output);
}
