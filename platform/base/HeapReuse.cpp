#include "platform/base/HeapReuse.h"

#include "platform/base/AlignedMapping.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// How many heaps the C library has made so far: its own and one per group of threads. Every
// heap ever made stays, in use by a thread or free for the next thread that starts.
int HeapCount()
{
    char* report = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&report, &size);
    if (!out)
        return 0;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (std::string_view rest(report, size); !rest.empty();) {
        const size_t at = rest.find("<heap nr=");
        if (at == std::string_view::npos)
            break;
        ++count;
        rest.remove_prefix(at + 1);
    }
    std::free(report);
    return count;
}

// Threads that each take a heap of their own, the way any new thread does (a free one first),
// hold a block of it until told to let go, and then free the block. A block of this size
// freed makes the C library look at the top of its heap and give back the free part past its
// trim threshold: the only way to reach the top of a heap other than the program's own.
class HeapTakers {
public:
    HeapTakers() = default;
    HeapTakers(const HeapTakers&) = delete;
    HeapTakers& operator=(const HeapTakers&) = delete;
    ~HeapTakers() { LetGo(); }

    // Starts one more taker and waits until it holds its block; false when the system would
    // start no more threads.
    bool TakeOneMore()
    {
        try {
            m_takers.emplace_back([this] { Hold(); });
        } catch (const std::system_error&) {
            return false;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding == m_takers.size(); });
        return true;
    }

    // Tells every taker to free its block, and waits until all have ended.
    void LetGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
        for (std::thread& taker : m_takers)
            taker.join();
        m_takers.clear();
    }

private:
    static constexpr size_t kBlock = 256 * 1024;

    void Hold()
    {
        void* block = std::malloc(kBlock);
        if (block)
            std::memset(block, 0, 1);  // used, so that the taking is not left out
        std::unique_lock lock(m_mutex);
        ++m_holding;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
        lock.unlock();
        std::free(block);
    }

    std::vector<std::thread> m_takers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_holding = 0;
    bool m_letGo = false;
};

// Gives back the free tops of the heaps that belong to threads. The trim of the program's own
// heap does not reach them, and with the trim threshold kept above their largest size they
// never give their top back themselves: a thread that printed a large map's text and ended
// leaves its heap's pages held, free, until another thread takes that heap. Takers are started
// until one of them has to make a heap of its own (no free heap is left) or as many as there
// are heaps hold one, with the threshold lowered while they let go.
void GiveBackThreadHeapTops()
{
    const int heaps = HeapCount();
    if (heaps < 2)
        return;
    HeapTakers takers;
    for (int started = 0; started < heaps - 1; ++started) {
        if (!takers.TakeOneMore() || HeapCount() > heaps)
            break;
    }
    mallopt(M_TRIM_THRESHOLD, 0);
    takers.LetGo();
    mallopt(M_TRIM_THRESHOLD, HeapReuse::kKeptTop);
}

} // namespace

void HeapReuse::KeepFreedBlocks()
{
    // Setting either value ends the library's own adjustment of both, which raises the mapping
    // threshold to a freed block's size but keeps only twice that at the top of the heap: the
    // store's page cache freed beside a save's record comes to more, and is given back.
    mallopt(M_MMAP_THRESHOLD, kMostHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

void HeapReuse::GiveBackFreedBlocks()
{
    // Unlike the trim of a free heap top, this also gives back whole free pages inside the heap,
    // which a large map's freed nodes and texts leave among the blocks still in use.
    malloc_trim(0);
    if (!kAddressSanitized)
        GiveBackThreadHeapTops();
}
