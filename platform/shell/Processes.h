#pragma once
// Starting other programs: always an argument vector through posix_spawn, never a shell
// command line. Tests replace the runner to see what would have been started.
//
// CreateProcess keeps the shape the program's code calls, except that the command line is an
// argument vector: one value per argument, passed to the new program exactly as given.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"
#include "platform/base/Threads.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct SpawnRequest {
    std::vector<std::string> argv;  // UTF-8; argv[0] names the program
    bool searchPath = true;         // look argv[0] up on PATH when it has no '/'
    bool newSession = false;        // detach from the caller's session (setsid)
    bool reap = false;              // nobody waits for it: a background thread collects its exit
    std::string workingFolder;      // UTF-8; empty: the caller's
    std::optional<std::string> input;  // fed to the program's standard input, which is then closed
};

// What a runner reports: the process id, -1 when the program could not be started (with
// `error` saying why, an errno value). A runner that only pretends may also give the exit
// code its pretend process ends with at once; without one it ends with 0.
struct Spawned {
    Spawned(int processId = -1) : pid(processId) {}
    Spawned(int processId, int code) : pid(processId), exitCode(code) {}
    int pid = -1;
    std::optional<int> exitCode;
    int error = 0;
};

using Runner = std::function<Spawned(const SpawnRequest&)>;

// The runner in effect; the default spawns real processes. Returns the process id or -1.
int Spawn(const SpawnRequest& request);
// Installs a runner (an empty one restores the default); returns the previous one.
Runner SetRunner(Runner runner);
// The default: posix_spawn(p) with the environment of this process. The program inherits no
// descriptor beyond standard input, output and error.
Spawned SpawnProcess(const SpawnRequest& request);

// The command line of this process (code page 936) as one string with the values quoted
// where needed, and the program's own file (UTF-8), from /proc/self.
std::string CommandLineOfThisProcess();
std::string ExecutableOfThisProcess();

} // namespace shell

constexpr DWORD DETACHED_PROCESS = 0x8;

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    // An addition of this layer: bytes written to the new program's standard input, which is
    // then closed. Secrets travel this way instead of on the command line, where any user of
    // the machine can read them.
    const char* lpInput = nullptr;
    DWORD cbInput = 0;
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The command line as values, code page 936. No shell ever reads it: a value with blanks,
// quotes or shell characters reaches the program as one unchanged argument (in UTF-8).
using ProcessArguments = std::vector<CString>;

// Starts a program. With an application name, that file is started (relative names are taken
// from the current folder, never looked up on PATH) and receives `arguments` after its own
// name. Without one, arguments[0] names the program, looked up on PATH when it holds no
// separator, and the rest are its arguments. Paths may use '\' or '/'. DETACHED_PROCESS starts
// it in a session of its own. Both handles of `information` name the new process: waiting on
// either ends with it; close both. FALSE with GetLastError when it could not be started
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT, ...). Handles are never
// inherited; the environment and security arguments are ignored.
BOOL CreateProcess(LPCSTR applicationName, const ProcessArguments& arguments, LPSECURITY_ATTRIBUTES processSecurity,
                   LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                   LPCSTR currentDirectory, LPSTARTUPINFO startupInfo, LPPROCESS_INFORMATION information);

// STILL_ACTIVE while the process runs; then its exit status, 128 + the signal's number when a
// signal ended it, or the code given to TerminateProcess.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Kills the process (SIGKILL); its exit code becomes `exitCode`. FALSE when it had already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetCurrentProcessId();

// The program's own file, code page 936 (any module handle names the program itself). Returns
// the length copied; when the buffer is too small, the path is cut, the size is returned and
// the last error is ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);
// This process's command line, code page 936: the program and its arguments, values with
// blanks or quotes in double quotes.
LPSTR GetCommandLine();
