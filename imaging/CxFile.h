#pragma once
// The byte stream every codec reads and writes through, so one decoder serves a stdio
// file and a block of memory alike.
#include "platform/base/WinTypes.h"

#include <cstddef>

class CxFile {
public:
    virtual ~CxFile() = default;

    virtual bool Close() = 0;
    // Returns the number of whole items read or written.
    virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
    // origin: 0 start, 1 current position, 2 end.
    virtual bool Seek(int32_t offset, int origin) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual int32_t Error() = 0;
    virtual bool PutC(unsigned char c)
    {
        return Write(&c, 1, 1) == 1;
    }
    virtual int32_t GetC() = 0;
    virtual char* GetS(char* buffer, int n) = 0;
    virtual int32_t Scanf(const char* format, void* output) = 0;
};
