#pragma once
// Named mutexes shared between processes of this user, kept as lock files in the runtime
// folder: "<name>.lock" locked with flock. The lock goes when its holder exits or dies.
#include "platform/base/Threads.h"

// A second CreateMutex of a name that another handle (in this or another process) already
// holds or has open sets ERROR_ALREADY_EXISTS and still returns a handle. With
// `initialOwner` the caller holds it when no one else does. Null (ERROR_ACCESS_DENIED) when
// the lock file cannot be opened. An unnamed mutex is local to the process.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

namespace shell {
// The lock file used for a mutex name (UTF-8); characters other than letters, digits,
// '-', '_' and '.' become '_', so a name never leaves the folder.
std::string MutexLockPath(const char* name);
} // namespace shell
