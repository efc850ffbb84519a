/*
 * Replaces the global allocation and release operators with malloc and free wrappers so that one
 * armed allocation can be made to throw. Arming raises a generation counter, and each thread
 * records the generation current at its first allocation, so only threads whose first allocation
 * comes after the arming can match. The first matching allocation at or above the size threshold
 * clears the armed flag and signals any waiter.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Arming moves the generation on: a thread takes the generation current at its first allocation.
std::atomic<unsigned> g_generation{0};
std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_least{0};
std::mutex g_lock;
std::condition_variable g_failedSignal;
bool g_failed = false;

void* Allocate(std::size_t size)
{
    // A thread_local is initialised once, at the thread's first allocation, which fixes that
    // thread's generation.
    thread_local const unsigned born = g_generation.load();
    // The exchange comes last, so when two threads pass the other checks at once only one sees
    // true and fails.
    if (g_armed.load() && size >= g_least.load() && born == g_generation.load() && g_armed.exchange(false)) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_failed = true;
        }
        g_failedSignal.notify_all();
        throw std::bad_alloc();
    }
    // Asking for one byte when the size is zero means a zero-size new gets a block instead of a
    // possibly null malloc result that would throw.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void FailingAllocation::FailNextOnNewThread(std::size_t least)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_failed = false;
    }
    g_least = least;
    ++g_generation;
    g_armed = true;
}

void FailingAllocation::WaitForFailure()
{
    std::unique_lock<std::mutex> lock(g_lock);
    g_failedSignal.wait(lock, [] { return g_failed; });
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
