#pragma once
// Where an archive being read comes from: a file named by the caller, or a memory block.
// Reads never pass the end of the block; minizip reads through FileFunctions().
#include "mapdoc/FileHandle.h"
#include "mapdoc/Zip.h"

#include <cstddef>
#include <cstdint>
#include <ioapi.h>

class ZipInput {
public:
    ZipResult OpenFile(const char* fileName);
    ZipResult OpenMemory(const void* address, std::size_t length);

    std::size_t Read(void* buffer, std::size_t size);
    std::uint64_t Tell() const;
    // Bytes of the whole archive (file or block).
    std::uint64_t Size() const { return m_kind == Kind::File ? m_fileSize : m_length; }
    // origin: ZLIB_FILEFUNC_SEEK_SET, _CUR or _END. 0 on success.
    int Seek(std::int64_t offset, int origin);
    // True when the last read gave fewer bytes than asked for.
    bool Failed() const { return m_failed; }
    void Close();

    // The I/O table for unzOpen2_64, whose "path" is this object.
    static zlib_filefunc64_def FileFunctions();

private:
    enum class Kind { None, File, Memory };

    std::size_t readSome(void* buffer, std::size_t size);

    Kind m_kind = Kind::None;
    FileHandle m_file;
    std::uint64_t m_fileSize = 0;
    const unsigned char* m_block = nullptr;
    std::size_t m_length = 0;
    std::size_t m_position = 0;
    bool m_failed = false;
};
