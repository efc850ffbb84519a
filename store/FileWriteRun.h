#pragma once
// Writes of a file that follow one another, each starting where the one before ended, held back
// in one buffer and written with one call: SQLite writes a rollback journal record as three
// writes (the page number, the page image, its checksum), a call each, one record after another.
// A write that does not follow the run, or does not fit beside it, has the run written first;
// the owner has it written whenever the file is read, synced, sized, truncated, locked or
// closed, and before any write of a file whose contents the held writes must reach the disk
// before (a store's pages after the journal records that can restore them).
// One thread owns an object and calls all of its functions.
#include <cstdint>
#include <functional>
#include <memory>

class FileWriteRun {
public:
    // Writes `length` bytes at `offset`. Returns an SQLite result code.
    using WriteBytes = std::function<int(const unsigned char* bytes, int length, std::int64_t offset)>;

    // Runs of up to `capacity` bytes, written through `write`.
    FileWriteRun(int capacity, WriteBytes write);
    FileWriteRun(const FileWriteRun&) = delete;
    FileWriteRun& operator=(const FileWriteRun&) = delete;

    // The place of `length` bytes to be written at `offset`, at the end of the run, for the
    // caller to fill now: the run is written first when they do not follow it or do not fit
    // beside it. Null when they are longer than a run holds or no buffer can be had (the caller
    // then writes them itself, the run written first), or when writing the run failed (`rc`
    // says why; SQLITE_OK otherwise).
    unsigned char* Place(int length, std::int64_t offset, int& rc);
    // Writes the run held back, if any; the run is let go of whether or not the write succeeds.
    int Flush();

private:
    int m_capacity;
    WriteBytes m_write;
    std::unique_ptr<unsigned char[]> m_bytes;  // made at the first write
    int m_length = 0;
    std::int64_t m_offset = 0;
};
