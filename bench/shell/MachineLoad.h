#pragma once
// A smaller or busier machine for benchmarks that start the program from outside: a set of cores
// the program (and the load beside it) is limited to, and work that competes with it there while
// it runs: threads that only compute (a build's compilers) and a writer that keeps the disk busy
// (a build's linker, another program's saves), each written and synced in turn.
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace shellbench {

// The cores named by a list such as "0,1" or "0-3,6"; empty (no limit) for an empty list.
// Sets `valid` false when the list names no core or is not such a list.
inline std::vector<int> CoreList(const std::string& text, bool& valid)
{
    std::vector<int> cores;
    valid = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(at, end - at);
        int first = -1, last = -1;
        char extra = 0;
        const int read = std::sscanf(part.c_str(), "%d-%d%c", &first, &last, &extra);
        if (read == 1)
            last = first;
        if ((read != 1 && read != 2) || first < 0 || last < first || last >= CPU_SETSIZE) {
            valid = false;
            return {};
        }
        for (int core = first; core <= last; ++core)
            cores.push_back(core);
        at = end + 1;
    }
    return cores;
}

// The affinity mask of `cores`; every core when the list is empty.
inline cpu_set_t CoreMask(const std::vector<int>& cores)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (cores.empty()) {
        sched_getaffinity(0, sizeof mask, &mask);
        return mask;
    }
    for (const int core : cores)
        CPU_SET(core, &mask);
    return mask;
}

// While it lives, this thread runs on `cores` only; then on what it ran on before. A process
// started meanwhile inherits the limit, from its first instruction on (every thread it starts too).
class CoresLimit {
public:
    explicit CoresLimit(const std::vector<int>& cores)
    {
        sched_getaffinity(0, sizeof m_before, &m_before);
        const cpu_set_t mask = CoreMask(cores);
        m_limited = !cores.empty() && sched_setaffinity(0, sizeof mask, &mask) == 0;
    }
    ~CoresLimit()
    {
        if (m_limited)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    CoresLimit(const CoresLimit&) = delete;
    CoresLimit& operator=(const CoresLimit&) = delete;

private:
    cpu_set_t m_before{};
    bool m_limited = false;
};

// What competes with the program: `busyThreads` threads that compute without end and, with
// `diskWriter`, one that writes 4 MB blocks into a file in `folder` and syncs each (the file
// starts again past 256 MB), all on `cores`. Running from construction to destruction.
class MachineLoad {
public:
    MachineLoad(const std::vector<int>& cores, int busyThreads, bool diskWriter, const std::filesystem::path& folder)
        : m_mask(CoreMask(cores))
    {
        for (int i = 0; i < busyThreads; ++i)
            m_threads.emplace_back([this] { Compute(); });
        if (diskWriter)
            m_threads.emplace_back([this, file = folder / "disk-writer.bin"] { Write(file); });
    }
    ~MachineLoad()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;

private:
    void Pin() const { sched_setaffinity(0, sizeof m_mask, &m_mask); }

    void Compute() const
    {
        Pin();
        // Arithmetic the compiler cannot leave out, on registers only: the CPU and nothing else.
        volatile unsigned sink = 0;
        unsigned x = 1;
        while (!m_stop.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 100000; ++i)
                x = x * 1664525u + 1013904223u;
            sink = x;
        }
        (void)sink;
    }

    void Write(const std::filesystem::path& file) const
    {
        Pin();
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        constexpr size_t kBlock = 4 << 20;
        constexpr off_t kMostBytes = off_t{256} << 20;
        const std::vector<char> block(kBlock, 'x');
        off_t written = 0;
        while (!m_stop.load(std::memory_order_relaxed)) {
            if (written >= kMostBytes) {
                written = 0;
                if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
                    break;
            }
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                break;
            ::fdatasync(fd);
            written += static_cast<off_t>(block.size());
        }
        ::close(fd);
        std::filesystem::remove(file);
    }

    cpu_set_t m_mask;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace shellbench
