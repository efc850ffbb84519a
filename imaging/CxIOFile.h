#pragma once
// CxFile over a stdio stream. The wrapper closes only a stream it opened itself.
#include "imaging/CxFile.h"

#include <cstdio>

class CxIOFile : public CxFile {
public:
    explicit CxIOFile(FILE* stream = nullptr);
    ~CxIOFile() override;
    CxIOFile(const CxIOFile&) = delete;
    CxIOFile& operator=(const CxIOFile&) = delete;

    // path is a code page 936 path as the program holds it.
    bool Open(const char* path, const char* mode);

    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(int32_t offset, int origin) override;
    int32_t Tell() override;
    int32_t Size() override;
    bool Flush() override;
    bool Eof() override;
    int32_t Error() override;
    bool PutC(unsigned char c) override;
    int32_t GetC() override;
    char* GetS(char* buffer, int n) override;
    int32_t Scanf(const char* format, void* output) override;

private:
    FILE* m_stream;
    bool m_closeStream;
};
