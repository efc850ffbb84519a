/*
 * WinHelp adds each help request to one process-wide queue guarded by a mutex. Requests copies the
 * queue out oldest first, and ClearRequests empties it.
 */
#include "platform/window/Help.h"

#include <deque>
#include <mutex>

namespace {

constexpr size_t kKept = 64;

struct Recorded {
    std::mutex mutex;
    std::deque<help::Request> requests;
};

Recorded& All()
{
    static Recorded recorded;
    return recorded;
}

} // namespace

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data)
{
    Recorded& all = All();
    std::lock_guard lock(all.mutex);
    all.requests.push_back(help::Request{hwnd, helpFile ? helpFile : "", command, data});
    // Once the queue passes kKept entries the oldest one goes, so at most 64 are held.
    if (all.requests.size() > kKept)
        all.requests.pop_front();
    return TRUE;
}

namespace help {

std::vector<Request> Requests()
{
    Recorded& all = All();
    std::lock_guard lock(all.mutex);
    return {all.requests.begin(), all.requests.end()};
}

void ClearRequests()
{
    Recorded& all = All();
    std::lock_guard lock(all.mutex);
    all.requests.clear();
}

} // namespace help
