#pragma once
// Whole-page writes of a file that follow one another, held back and written with one call: a
// page that follows the run (the next place, written the same way) joins it, and so does one
// right before it while the run goes down the file (SQLite hands out the free pages it reuses
// from the last of a list down, and writes them in that order when its cache is full); the run
// is written when it is full, before a page that joins it neither way, and whenever the owner
// asks (before the file is read, synced, sized, locked or closed, so nobody sees the file without
// the run). One call for many pages is much cheaper than a call per page, and lets the owner
// work on the pages side by side (encipher them) just before they go out.
// One thread owns an object and calls all of its functions.
#include <cstdint>
#include <functional>
#include <memory>

class PageWriteRun {
public:
    // Writes `pages` whole pages laid end to end in `bytes` at `offset`, all of them added with
    // `tag`; it may change the bytes (encipher them in place). Returns an SQLite result code.
    using WritePages = std::function<int(unsigned char* bytes, int pages, std::int64_t offset, int tag)>;

    // Runs of up to `maxPages` pages of `pageSize` bytes, written through `write`.
    PageWriteRun(int pageSize, int maxPages, WritePages write);
    PageWriteRun(const PageWriteRun&) = delete;
    PageWriteRun& operator=(const PageWriteRun&) = delete;

    // Adds a copy of one whole page to be written at `offset` with `tag` (how the owner writes
    // it: under which key, for one), writing the run first when the page does not join it and
    // afterwards when it is full. The result of a write, or SQLITE_NOMEM when there is no room
    // for the run.
    int Add(const unsigned char* page, std::int64_t offset, int tag);
    // Writes the run held back, if any; the run is let go of whether or not the write succeeds.
    int Flush();

private:
    bool Follows(std::int64_t offset, int tag) const;
    bool Precedes(std::int64_t offset, int tag) const;
    unsigned char* Slot(int slot) const { return m_bytes.get() + size_t(slot) * size_t(m_pageSize); }

    int m_pageSize;
    int m_maxPages;
    WritePages m_write;
    std::unique_ptr<unsigned char[]> m_bytes;  // made at the first page
    int m_pages = 0;
    std::int64_t m_offset = 0;  // where the run's first page (the lowest in the file) goes
    int m_first = 0;            // its place in m_bytes: 0, or further on for a run going down
    int m_tag = 0;
};
