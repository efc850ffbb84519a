#include "imaging/CxIOFile.h"

#include "platform/base/FileSystem.h"

CxIOFile::CxIOFile(FILE* stream) : m_fp(stream), m_bCloseFile(stream == nullptr) {}

CxIOFile::~CxIOFile()
{
    Close();
}

bool CxIOFile::Open(const char* path, const char* mode)
{
    if (m_fp || !path || !mode)
        return false;
    m_fp = std::fopen(files::NativePath(path).c_str(), mode);
    if (!m_fp)
        return false;
    m_bCloseFile = true;
    return true;
}

bool CxIOFile::Close()
{
    if (!m_fp || !m_bCloseFile)
        return true;
    int result = std::fclose(m_fp);
    m_fp = nullptr;
    return result == 0;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count)
{
    if (!m_fp || !buffer)
        return 0;
    return std::fread(buffer, size, count, m_fp);
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count)
{
    if (!m_fp || !buffer)
        return 0;
    return std::fwrite(buffer, size, count, m_fp);
}

bool CxIOFile::Seek(int32_t offset, int origin)
{
    if (!m_fp)
        return false;
    return std::fseek(m_fp, offset, origin) == 0;
}

int32_t CxIOFile::Tell()
{
    if (!m_fp)
        return 0;
    return static_cast<int32_t>(std::ftell(m_fp));
}

int32_t CxIOFile::Size()
{
    if (!m_fp)
        return -1;
    long position = std::ftell(m_fp);
    std::fseek(m_fp, 0, SEEK_END);
    long size = std::ftell(m_fp);
    std::fseek(m_fp, position, SEEK_SET);
    return static_cast<int32_t>(size);
}

bool CxIOFile::Flush()
{
    return m_fp && std::fflush(m_fp) == 0;
}

bool CxIOFile::Eof()
{
    return !m_fp || std::feof(m_fp) != 0;
}

int32_t CxIOFile::Error()
{
    if (!m_fp)
        return -1;
    return std::ferror(m_fp);
}

bool CxIOFile::PutC(unsigned char c)
{
    return m_fp && std::fputc(c, m_fp) == c;
}

int32_t CxIOFile::GetC()
{
    if (!m_fp)
        return -1;
    return std::getc(m_fp);
}

char* CxIOFile::GetS(char* buffer, int n)
{
    if (!m_fp || !buffer)
        return nullptr;
    return std::fgets(buffer, n, m_fp);
}

int32_t CxIOFile::Scanf(const char* format, void* output)
{
    if (!m_fp)
        return -1;
    return std::fscanf(m_fp, format, output);
}
