#pragma once
// The pages of a file that lie ahead of a long forward run of page reads (a long value's overflow
// pages, read one by one), read by a few helper threads a chunk at a time, several chunks in
// flight, while the thread that reads the run takes the pages it asks for out of the chunks: the
// reading of the file and the work done on each chunk (deciphering it) run beside that thread's
// own work on the pages.
// One thread owns an object and calls all of its functions. The helpers touch only the chunks
// handed to them, through the read function given to the object; a chunk that no helper has begun
// when its pages are asked for is read by the owning thread, beside the helpers' reads of other
// chunks. Once Stop returns, no helper reads for the object any more, so the owning thread may use
// the file otherwise again (or change or close it).
#include <cstdint>
#include <functional>
#include <memory>

class PageReadAhead {
public:
    // Reads `pages` whole pages from `offset` on into `bytes` and makes them ready to hand out
    // (deciphers them, for one); false when they cannot be read whole. Runs on the helpers and the
    // owning thread, for several chunks at once.
    using ReadPages = std::function<bool(unsigned char* bytes, int pages, std::int64_t offset)>;

    PageReadAhead(int pageSize, ReadPages read);
    ~PageReadAhead();
    PageReadAhead(const PageReadAhead&) = delete;
    PageReadAhead& operator=(const PageReadAhead&) = delete;

    // Reads ahead from `offset` (a page's) up to `end` (bytes; the pages that lie wholly before
    // it), in place of what was read ahead before. False, with nothing read ahead, when there is
    // nothing to read or no helper thread could be started or no room for the chunks.
    bool Start(std::int64_t offset, std::int64_t end);
    // Whether pages are being read ahead (from Start to Stop).
    bool Active() const { return m_active; }
    // Copies the page at `offset` into `out` and returns true, waiting for its chunk if need be.
    // The chunks wholly before the page are let go of and go on to read the pages after the last
    // chunk. False when the page lies outside the pages read ahead or its chunk could not be read
    // whole: the caller then stops the reading ahead and reads the page itself.
    bool Take(std::int64_t offset, unsigned char* out);
    // Ends the reading ahead and waits until no helper reads for this object.
    void Stop();

    struct Shared;

private:
    // The page at `offset` of the Ready chunk into `out`.
    void CopyPage(unsigned char* out, std::int64_t offset) const;

    std::shared_ptr<Shared> m_shared;
    bool m_active = false;
    // The Ready chunk of the last page taken, whose pages are taken without the helpers' lock:
    // it changes only when this thread lets go of it.
    const unsigned char* m_ready = nullptr;
    std::int64_t m_readyFrom = 0;
    std::int64_t m_readyTo = 0;
};
