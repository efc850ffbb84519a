#pragma once
// Starting other programs: always an argument vector through posix_spawn, never a shell
// command line. Tests replace the runner to see what would have been started.
#include <functional>
#include <string>
#include <vector>

namespace shell {

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] is looked up on PATH when it has no '/'
    bool newSession = false;        // detach from the caller's session (setsid)
    bool reap = false;              // nobody waits for it: a background thread collects its exit
};

// Returns the new process id, or -1 when it could not be started.
using Runner = std::function<int(const SpawnRequest&)>;

// The runner in effect; the default spawns real processes.
int Spawn(const SpawnRequest& request);
// Installs a runner (an empty one restores the default); returns the previous one.
Runner SetRunner(Runner runner);
// The default: posix_spawnp with the environment of this process, close-on-exec handles
// stay closed in the child.
int SpawnProcess(const SpawnRequest& request);

} // namespace shell
