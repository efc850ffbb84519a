#include "store/PageReadAhead.h"

#include "platform/base/ShareOut.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace {

// 128 KiB chunks of 1 KiB pages, up to eight in flight: a chunk is read and deciphered in about
// the time the reading thread takes to copy out a chunk's pages, and the helpers (at most three)
// always find a chunk to read, however late they wake. A run starts with two chunks and gains one
// with each chunk taken, so a run that ends soon has little read in vain.
constexpr int kChunkPages = 128;
constexpr int kChunks = 8;
constexpr int kFirstChunks = 2;
constexpr unsigned kMostHelpers = 3;

enum class ChunkState {
    Unused,   // given no pages (past the end, or stopped)
    Queued,   // waiting for a helper
    Reading,  // a helper reads it (only that helper touches its bytes)
    Ready,    // read whole
    Failed,   // could not be read whole
};

} // namespace

struct PageReadAhead::Shared {
    struct Chunk {
        std::unique_ptr<unsigned char[]> bytes;
        std::int64_t offset = 0;
        int pages = 0;
        ChunkState state = ChunkState::Unused;
    };

    Shared(int size, ReadPages function) : pageSize(size), read(std::move(function)) {}

    const int pageSize;
    const ReadPages read;
    // Under the helpers' lock, but for the bytes of a chunk, which the helper that reads it owns
    // until it is Ready or Failed, and the owning thread afterwards.
    // The chunks read ahead, in the order of their pages, from `front` on (round the array);
    // the others are Unused.
    Chunk chunks[kChunks];
    int front = 0;           // the chunk with the first pages read ahead
    int count = 0;           // how many chunks are read ahead
    std::int64_t next = 0;   // the first page no chunk was given yet
    std::int64_t end = 0;
    int busy = 0;            // chunks Queued or Reading
};

namespace {

struct Job {
    std::shared_ptr<PageReadAhead::Shared> shared;
    int chunk = 0;
};

// The helper threads, started once and kept until the process ends, and the chunks queued for
// them. One lock guards the queue and every object's chunk states.
class Helpers {
public:
    static Helpers& Get()
    {
        // Never destroyed: the helpers wait for work until the process ends.
        static Helpers* helpers = new Helpers();
        return *helpers;
    }

    std::mutex mutex;
    std::condition_variable done;  // a chunk was read (or failed)

    // Starts the helpers once; false when none could be started. Under `mutex`.
    bool Started()
    {
        m_started = StartHelperThreads(m_started, kMostHelpers, [this] { Serve(); });
        return m_started > 0;
    }

    // Gives the chunk after the last one read ahead the pages from shared.next on and queues it;
    // false at the end. Under `mutex`.
    bool PostNext(const std::shared_ptr<PageReadAhead::Shared>& shared)
    {
        if (shared->count >= kChunks)
            return false;
        const std::int64_t pages = std::min<std::int64_t>(kChunkPages, (shared->end - shared->next) / shared->pageSize);
        if (pages <= 0)
            return false;
        const int chunk = (shared->front + shared->count) % kChunks;
        PageReadAhead::Shared::Chunk& c = shared->chunks[chunk];
        ++shared->count;
        c.offset = shared->next;
        c.pages = static_cast<int>(pages);
        c.state = ChunkState::Queued;
        shared->next += pages * shared->pageSize;
        ++shared->busy;
        m_queue.push_back(Job{shared, chunk});
        m_queued = m_queue.size();
        m_work.notify_one();
        return true;
    }

    // Reads the chunk of `job`, whose job is out of the queue, with `lock` (on `mutex`) let go
    // meanwhile.
    void Read(const Job& job, std::unique_lock<std::mutex>& lock)
    {
        PageReadAhead::Shared::Chunk& c = job.shared->chunks[job.chunk];
        c.state = ChunkState::Reading;
        unsigned char* bytes = c.bytes.get();
        const int pages = c.pages;
        const std::int64_t offset = c.offset;
        lock.unlock();
        const bool read = job.shared->read(bytes, pages, offset);
        lock.lock();
        c.state = read ? ChunkState::Ready : ChunkState::Failed;
        --job.shared->busy;
        done.notify_all();
    }

    // Takes the job of `chunk` of `shared` out of the queue; false when it is not there (a
    // helper has begun it). Under `mutex`.
    bool Unqueue(const PageReadAhead::Shared* shared, int chunk)
    {
        const auto job = std::find_if(m_queue.begin(), m_queue.end(), [&](const Job& queued) {
            return queued.shared.get() == shared && queued.chunk == chunk;
        });
        if (job == m_queue.end())
            return false;
        m_queue.erase(job);
        m_queued = m_queue.size();
        return true;
    }

    // Takes the queued chunks of `shared` back. Under `mutex`.
    void Withdraw(const PageReadAhead::Shared* shared)
    {
        std::erase_if(m_queue, [&](const Job& job) {
            if (job.shared.get() != shared)
                return false;
            job.shared->chunks[job.chunk].state = ChunkState::Unused;
            --job.shared->busy;
            return true;
        });
        m_queued = m_queue.size();
    }

private:
    Helpers() = default;

    void Serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (m_queue.empty()) {
                // During a run the next chunk comes within tens of microseconds: a helper that
                // looks out for it a while finds it at once, where one woken up from sleep (its
                // core halted, on a virtual machine) would come late.
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
                while (m_queued == 0 && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                lock.lock();
                if (m_queue.empty())
                    m_work.wait(lock);
                continue;
            }
            const Job job = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued = m_queue.size();
            Read(job, lock);
        }
    }

    std::condition_variable m_work;
    std::deque<Job> m_queue;
    std::atomic<std::size_t> m_queued{0};  // the queue's length, for helpers looking out for work
    unsigned m_started = 0;
};

} // namespace

PageReadAhead::PageReadAhead(int pageSize, ReadPages read)
    : m_shared(std::make_shared<Shared>(pageSize, std::move(read)))
{
}

PageReadAhead::~PageReadAhead() { Stop(); }

bool PageReadAhead::Start(std::int64_t offset, std::int64_t end)
{
    Stop();
    Shared& s = *m_shared;
    if (end - offset < s.pageSize)
        return false;
    for (Shared::Chunk& c : s.chunks) {
        if (!c.bytes)
            c.bytes.reset(new (std::nothrow) unsigned char[static_cast<size_t>(kChunkPages) * s.pageSize]);
        if (!c.bytes)
            return false;
    }
    Helpers& helpers = Helpers::Get();
    const std::lock_guard<std::mutex> lock(helpers.mutex);
    if (!helpers.Started())
        return false;
    s.front = 0;
    s.count = 0;
    s.next = offset;
    s.end = end;
    for (int i = 0; i < kFirstChunks; ++i)
        helpers.PostNext(m_shared);
    m_active = true;
    return true;
}

bool PageReadAhead::Take(std::int64_t offset, unsigned char* out)
{
    if (!m_active)
        return false;
    Shared& s = *m_shared;
    if (m_ready && offset >= m_readyFrom && offset < m_readyTo) {
        CopyPage(out, offset);
        return true;
    }
    m_ready = nullptr;
    Helpers& helpers = Helpers::Get();
    std::unique_lock<std::mutex> lock(helpers.mutex);
    const auto finished = [](const Shared::Chunk& c) {
        return c.state != ChunkState::Queued && c.state != ChunkState::Reading;
    };
    // Every chunk but the last one before the end holds kChunkPages pages.
    const Shared::Chunk& first = s.chunks[s.front];
    if (s.count == 0 || offset < first.offset)
        return false;
    const std::int64_t skip = (offset - first.offset) / (std::int64_t{kChunkPages} * s.pageSize);
    if (skip >= s.count)
        return false;
    const auto index = static_cast<int>((s.front + skip) % kChunks);
    Shared::Chunk& c = s.chunks[index];
    if (offset >= c.offset + std::int64_t{c.pages} * s.pageSize)
        return false;
    for (std::int64_t i = 0; i < skip; ++i) {
        Shared::Chunk& passed = s.chunks[s.front];
        helpers.done.wait(lock, [&] { return finished(passed); });
        passed.state = ChunkState::Unused;
        s.front = (s.front + 1) % kChunks;
        --s.count;
        if (helpers.PostNext(m_shared))
            helpers.PostNext(m_shared);
    }
    // A chunk that no helper has begun (they are busy, or wait for a core) is read here rather
    // than waited for.
    if (c.state == ChunkState::Queued && helpers.Unqueue(&s, index))
        helpers.Read(Job{m_shared, index}, lock);
    helpers.done.wait(lock, [&] { return finished(c); });
    if (c.state != ChunkState::Ready)
        return false;
    m_ready = c.bytes.get();
    m_readyFrom = c.offset;
    m_readyTo = c.offset + std::int64_t{c.pages} * s.pageSize;
    lock.unlock();
    CopyPage(out, offset);
    return true;
}

void PageReadAhead::CopyPage(unsigned char* out, std::int64_t offset) const
{
    const unsigned char* page = m_ready + (offset - m_readyFrom);
    const auto size = static_cast<std::int64_t>(m_shared->pageSize);
    // The chunk was written on a helper's core: the page after the next one is fetched into this
    // core's cache while SQLite works on this one.
    if (offset + 3 * size <= m_readyTo) {
        for (std::int64_t line = 0; line < size; line += 64)
            __builtin_prefetch(page + 2 * size + line);
    }
    std::memcpy(out, page, static_cast<size_t>(size));
}

void PageReadAhead::Stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_ready = nullptr;
    Helpers& helpers = Helpers::Get();
    std::unique_lock<std::mutex> lock(helpers.mutex);
    helpers.Withdraw(m_shared.get());
    helpers.done.wait(lock, [&] { return m_shared->busy == 0; });
    for (Shared::Chunk& c : m_shared->chunks)
        c.state = ChunkState::Unused;
    m_shared->count = 0;
}
