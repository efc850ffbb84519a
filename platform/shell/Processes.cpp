#include "platform/shell/Processes.h"

#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace shell {
namespace {

std::mutex g_runnerMutex;
Runner g_runner;

} // namespace

int SpawnProcess(const SpawnRequest& request)
{
    if (request.argv.empty() || request.argv[0].empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& arg : request.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (request.newSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed)
        return -1;
    if (request.reap)
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return static_cast<int>(pid);
}

int Spawn(const SpawnRequest& request)
{
    Runner runner;
    {
        std::lock_guard lock(g_runnerMutex);
        runner = g_runner;
    }
    return runner ? runner(request) : SpawnProcess(request);
}

Runner SetRunner(Runner runner)
{
    std::lock_guard lock(g_runnerMutex);
    Runner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}

} // namespace shell
