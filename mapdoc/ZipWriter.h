#pragma once
// Writes one archive: a local header, the data (deflated at level 8, or stored) and a
// rewritten local header with the real CRC-32 and sizes per entry; then the central
// directory and the end record. Every entry carries an extended-timestamp field.
#include "mapdoc/FileHandle.h"
#include "mapdoc/Zip.h"

#include <cstdint>
#include <string>
#include <vector>

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter() = default;
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    ZipResult CreateFile(const char* fileName, const char* password);
    ZipResult CreateMemory(void* address, unsigned size, const char* password);

    ZipResult AddMemory(const char* name, const void* address, unsigned length);
    ZipResult GetMemory(void** address, unsigned long* length);
    ZipResult Close();

private:
    enum class Output { None, File, CallersBlock, OwnBlock };

    struct Entry {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t dosTime = 0;
        std::uint32_t unixTime = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        std::uint32_t externalAttributes = 0;
        std::uint32_t offset = 0;
    };

    ZipResult checkPassword(const char* password) const;
    // Writes at the current position; fails without writing anything when it cannot.
    ZipResult write(const void* bytes, std::size_t size);
    ZipResult seekTo(std::uint64_t position);
    ZipResult writeLocalHeader(const Entry& entry, std::uint16_t flags);
    ZipResult writeStored(const unsigned char* data, std::size_t length, Entry& entry);
    ZipResult writeDeflated(const unsigned char* data, std::size_t length, Entry& entry);
    ZipResult finish();

    Output m_output = Output::None;
    FileHandle m_file;
    unsigned char* m_block = nullptr;       // the caller's block
    std::size_t m_blockSize = 0;
    std::vector<unsigned char> m_ownBlock;  // grows as the archive does
    std::uint64_t m_position = 0;           // where the next byte goes
    std::uint64_t m_written = 0;            // bytes of archive so far
    ZipResult m_error = zipresult::Ok;      // the first failure; later entries are refused
    bool m_finished = false;
    std::vector<Entry> m_entries;
};
