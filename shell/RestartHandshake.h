#pragma once
// The restart handshake between an ending instance and the one it starts: the ending instance
// holds the named restart mutex (a lock file) until it exits; the new one, started with
// "--Restart", waits for it before it makes any window or opens the store, so the two never
// use the store at the same time. Also the creation of the data folder.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <string>

namespace shell {

constexpr const char* kRestartMutexName = "YOUR_RESTART-MUTEX_NAME";
constexpr const char* kRestartFlag = "--Restart";

// TRUE when the command line holds "--Restart" anywhere (case-sensitive, also inside a word).
BOOL IsRestartRequested(const std::string& commandLine);
// Blocks until no other process holds the restart mutex; returns at once when none does.
int WaitForPreviousInstance();
// Gives up and closes the restart mutex this instance holds (none: nothing happens).
BOOL ReleaseRestartMutex();
// Takes the restart mutex and starts this program again with "--Restart". Nonzero when the
// new instance was started (the caller then closes the main window); 0 when it could not be
// started, or when another process held the mutex (after waiting for it).
BOOL RestartApplication();

// Creates every missing level of `path` (code page 936), the new folders private to the user
// (0700). Failures are ignored; TRUE when the folder exists afterwards.
BOOL CreateDirectoryPath(const CString& path);

} // namespace shell
