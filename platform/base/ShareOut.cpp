/*
 * Splits numbered pieces of work among threads through one shared atomic counter. Each thread, the
 * caller included, draws the next number until it passes `count`, so whichever thread is free
 * takes the next piece. StartHelperThreads instead starts detached threads for a long-lived pool,
 * capped below the core count.
 */
#include "platform/base/ShareOut.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void ShareOut(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job)
{
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Each increment hands out a distinct number, and a thread stops at its first number not
        // below `count`, so every piece runs once.
        for (std::size_t piece = next++; piece < count; piece = next++)
            job(piece);
    };
    // The caller works too, so one helper fewer is started: threads 4 with count 10 gives 3
    // helpers, count 2 gives 1, count 0 gives 0, and threads 0 counts as 1.
    const std::size_t helpersWanted = std::min<std::size_t>(std::max(threads, 1u), count) - (count > 0 ? 1 : 0);
    std::vector<std::thread> helpers;
    for (std::size_t i = 0; i < helpersWanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the others do the rest
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

unsigned StartHelperThreads(unsigned started, unsigned most, const std::function<void()>& serve)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = std::min(most, cores > 1 ? cores - 1 : 1u);
    for (; started < wanted; ++started) {
        try {
            std::thread(serve).detach();
        } catch (const std::system_error&) {
            break;
        }
    }
    return started;
}
