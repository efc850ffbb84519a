#pragma once
// CxFile over a growable block of memory. Pictures travel between the store, the
// clipboard, the exports and CxImage this way. The stream frees only a block it
// allocated itself; a caller's block is read (and written in place) but never freed,
// detached or grown.
#include "imaging/CxFile.h"

class CxMemFile : public CxFile {
public:
    explicit CxMemFile(BYTE* buffer = nullptr, DWORD size = 0);
    ~CxMemFile() override;
    CxMemFile(const CxMemFile&) = delete;
    CxMemFile& operator=(const CxMemFile&) = delete;

    // Starts an empty owned block; false when a block is already attached.
    bool Open();
    // With detach the stream gives up the block; the caller frees it with free().
    BYTE* GetBuffer(bool detach = true);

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

    // Bytes available in the block (for the growth rule: whole 64 KB steps).
    int32_t Capacity() const { return m_capacity; }

private:
    bool Alloc(int64_t requested);
    void ZeroGapBeforePosition();

    BYTE* m_block;
    int32_t m_length;
    bool m_ownsBlock;
    int32_t m_position;
    int32_t m_capacity;
};
