/*
 * Keeps the installed back end and the thread that installed it in atomics. IsHostThread holds
 * only while a host is installed and the given thread is that thread.
 */
#include "platform/window/Internals.h"

#include "platform/base/Threads.h"

#include <atomic>

namespace window {
namespace {

std::atomic<Host*> g_host{nullptr};
std::atomic<DWORD> g_hostThread{0};

} // namespace

void InstallHost(Host* host)
{
    g_hostThread.store(host ? GetCurrentThreadId() : 0);
    g_host.store(host);
}

Host* CurrentHost()
{
    return g_host.load();
}

namespace detail {

bool IsHostThread(DWORD threadId)
{
    return g_host.load() && g_hostThread.load() == threadId;
}

} // namespace detail
} // namespace window
