/*
 * Starts programs through posix_spawn, or through a runner a test has installed, and wraps each
 * started program as a kernel object that Windows-style callers can wait on, query and kill.
 * CreateProcess turns the application name and arguments into a SpawnRequest. Start then hands it
 * to the installed runner or to SpawnProcess, and one ProcessObject is registered under both
 * returned handles. For a real process, a detached thread blocks until the program ends and then
 * reaps it under the object's lock. Terminate takes that same lock, so it never signals a recycled
 * pid. Bytes meant for standard input go through a pipe that a thread of its own writes.
 */
#include "platform/shell/Processes.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LastError.h"
#include "platform/base/OwnEnvironment.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>


namespace shell {
namespace {

// Guards g_runner. Start copies the runner under this lock and calls the copy outside it, so
// SetRunner may swap runners while a spawn is running.
std::mutex g_runnerMutex;
// Empty by default, which makes Start fall back to SpawnProcess.
Runner g_runner;

// Writes the input into the pipe from a thread of its own, so a program that reads slowly (or
// never) does not hold up the caller. A reader that has gone makes the write fail with EPIPE;
// the signal that comes with it is blocked on this thread and taken before it ends.
void FeedInput(int fd, std::string bytes)
{
    // Creating the thread can throw std::system_error. The write end is then closed at once, so
    // the program sees end of input instead of a pipe nobody writes.
    try {
        std::thread([fd, bytes = std::move(bytes)] {
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
                // An interrupted write is retried. Any other error, or a write of zero bytes,
                // gives up on the rest of the input.
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    break;
                done += static_cast<std::size_t>(written);
            }
            ::close(fd);
            // A zero timespec makes sigtimedwait poll: it returns at once whether or not a SIGPIPE
            // is pending.
            const timespec noWait{};
            sigtimedwait(&pipeSignal, nullptr, &noWait);
        }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

// posix_spawn's attributes and file actions, released on every path.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

// Pairs the runner's answer with whether an installed runner gave it, so CreateProcess knows
// whether to watch a real process or build one that has already ended.
struct Launch {
    Spawned spawned;
    bool pretend = false;  // a runner installed by a test answered
};

// Calls the copied runner without holding the lock, so a runner that itself calls SetRunner does
// not block on g_runnerMutex.
Launch Start(const SpawnRequest& request)
{
    Runner runner;
    {
        std::lock_guard lock(g_runnerMutex);
        runner = g_runner;
    }
    if (runner)
        return {runner(request), true};
    return {SpawnProcess(request), false};
}

} // namespace

// Builds null-terminated argv and envp arrays that point into strings living until posix_spawn
// returns. On failure the result keeps pid -1, and error holds the errno value that was returned.
Spawned SpawnProcess(const SpawnRequest& request)
{
    Spawned result;
    // An empty vector or an empty program name is refused as ENOENT before any pipe exists. For
    // example, argv {""} gives pid -1 with error ENOENT.
    if (request.argv.empty() || request.argv[0].empty()) {
        result.error = ENOENT;
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& arg : request.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    // The program starts with default signal handling and nothing blocked, whatever this
    // thread has set up.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (request.newSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&setup.attributes, flags);

    int input[2] = {-1, -1};
    if (request.input) {
        // Both ends are close-on-exec. The read end reaches the program only through the dup2 onto
        // standard input, and that copy does not carry the flag.
        if (pipe2(input, O_CLOEXEC) != 0) {
            result.error = errno;
            return result;
        }
        posix_spawn_file_actions_adddup2(&setup.actions, input[0], STDIN_FILENO);
    }
    if (!request.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingFolder.c_str());
    // Every descriptor above standard error is closed in the child, including the pipe's write
    // end, so only descriptors 0 to 2 pass on.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    // The environment the program was given, without what it set for its own libraries.
    const std::vector<std::string> environment = ownenv::ForChildren();
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    // searchPath picks posix_spawnp, which looks argv[0] up on PATH when it has no '/'.
    // posix_spawn takes argv[0] as a path.
    const int failed = request.searchPath
                           ? posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data())
                           : posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
    // The read end belongs to the child now. The parent's copy is closed whether or not the spawn
    // worked, so the program sees end of input once the writer closes its end.
    if (input[0] >= 0)
        ::close(input[0]);
    // posix_spawn returns the errno value rather than setting errno.
    if (failed) {
        if (input[1] >= 0)
            ::close(input[1]);
        result.error = failed;
        return result;
    }
    // Input is fed only after a successful spawn, so no writer thread starts for a program that
    // never ran.
    if (request.input)
        FeedInput(input[1], *request.input);
    // A detached thread collects the exit so the ended child does not stay a zombie. Its status is
    // dropped.
    if (request.reap)
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    result.pid = static_cast<int>(pid);
    return result;
}

// Goes through Start, so an installed runner answers here too. The error and the exit code are
// dropped, and -1 means failure.
int Spawn(const SpawnRequest& request)
{
    return Start(request).spawned.pid;
}

// Swaps under the lock. A spawn already past Start's copy still uses the runner it took.
Runner SetRunner(Runner runner)
{
    std::lock_guard lock(g_runnerMutex);
    Runner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}

// readlink writes no terminator and returns a byte count, so the buffer is cut to that length. A
// failure gives an empty string.
std::string ExecutableOfThisProcess()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

// Rebuilds one line from the NUL-separated values in /proc/self/cmdline, passing each through
// files::FromNativePath before quoting.
std::string CommandLineOfThisProcess()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string line;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const std::string value = files::FromNativePath(raw.substr(start, end - start));
        if (!line.empty())
            line += ' ';
        // A value with no blank, tab or double quote goes in bare. Any other value, including the
        // empty one, goes in double quotes, with a backslash before each inner quote. For example,
        // say "hi" becomes "say \"hi\"".
        if (!value.empty() && value.find_first_of(" \t\"") == std::string::npos) {
            line += value;
        } else {
            line += '"';
            for (char c : value) {
                if (c == '"')
                    line += '\\';
                line += c;
            }
            line += '"';
        }
        // The file ends each value with a NUL, so stepping past the last NUL reaches raw.size()
        // and no empty value follows.
        start = end + 1;
    }
    return line;
}

} // namespace shell

namespace {

// A started program as a kernel object: signalled when it has ended. A thread of its own waits
// for a real process and collects its exit; a pretend one (from a test's runner) has ended at once.
class ProcessObject : public kernel::Object {
public:
    // Made already ended, so Wait returns at once and ExitCode gives the runner's code. No thread
    // is started, and Terminate refuses it.
    static std::shared_ptr<ProcessObject> Pretend(int pid, DWORD exitCode)
    {
        auto object = std::shared_ptr<ProcessObject>(new ProcessObject(pid, false));
        object->m_ended = true;
        object->m_exitCode = exitCode;
        return object;
    }

    // The thread holds its own shared_ptr, so the object lives until Collect has run even after
    // every handle is closed.
    static std::shared_ptr<ProcessObject> Watch(int pid)
    {
        auto object = std::shared_ptr<ProcessObject>(new ProcessObject(pid, true));
        std::thread([object] { object->Collect(); }).detach();
        return object;
    }

    // INFINITE waits with no limit. Otherwise the result says whether the process ended within
    // that many milliseconds; the predicate keeps spurious wakeups from counting.
    bool Wait(DWORD milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        auto ended = [&] { return m_ended; };
        if (milliseconds == INFINITE) {
            m_changed.wait(lock, ended);
            return true;
        }
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
    }

    DWORD ExitCode()
    {
        std::lock_guard lock(m_mutex);
        return m_ended ? m_exitCode : STILL_ACTIVE;
    }

    // The process is reaped only under the lock, so while it has not ended here its id cannot
    // have been handed to another process.
    bool Terminate(DWORD exitCode)
    {
        std::lock_guard lock(m_mutex);
        // A pretend process, or one already reaped, is not killed; TerminateProcess reports this
        // as access denied.
        if (m_ended || !m_real)
            return false;
        if (::kill(m_pid, SIGKILL) != 0)
            return false;
        // Set while holding the lock that Collect needs before reaping, so Collect reports this
        // code instead of 128 plus SIGKILL.
        m_terminatedWith = exitCode;
        return true;
    }

private:
    ProcessObject(int pid, bool real) : m_pid(pid), m_real(real) {}

    // First waits with WNOWAIT, which leaves the child a zombie so its pid stays taken, then reaps
    // it under the lock. Terminate, holding that same lock, never signals a pid that another
    // process has taken.
    void Collect()
    {
        siginfo_t info{};
        // Retried only on EINTR. Any other failure falls through to waitpid.
        while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        std::lock_guard lock(m_mutex);
        int status = 0;
        pid_t reaped = -1;
        do {
            reaped = waitpid(m_pid, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        // A normal exit gives the status byte. A signal gives the code passed to Terminate if
        // there was one, else 128 plus the signal's number: SIGTERM (15) gives 143. If waitpid
        // failed, the code stays 0.
        if (reaped == m_pid && WIFEXITED(status))
            m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else if (reaped == m_pid && WIFSIGNALED(status))
            m_exitCode = m_terminatedWith ? *m_terminatedWith : 128 + static_cast<DWORD>(WTERMSIG(status));
        // Set on every path, so waiters are released even when no status could be read.
        m_ended = true;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_pid;
    const bool m_real;
    bool m_ended = false;
    DWORD m_exitCode = 0;
    std::optional<DWORD> m_terminatedWith;
};

// Maps a spawn errno to a Windows error. 0, which a runner reporting failure without an error
// leaves, counts as file not found.
DWORD ErrorOf(int error)
{
    switch (error) {
    case 0:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

// With an application name, that name becomes argv[0] as a native path, PATH is not searched, and
// every argument follows it. Otherwise arguments[0] is the program and the rest follow. Only the
// program name goes through NativePath; the other values are converted from GBK to UTF-8.
shell::SpawnRequest RequestFor(LPCSTR applicationName, const ProcessArguments& arguments)
{
    shell::SpawnRequest request;
    auto first = arguments.begin();
    if (applicationName && *applicationName) {
        request.argv.push_back(files::NativePath(applicationName));
        request.searchPath = false;
    } else if (first != arguments.end()) {
        request.argv.push_back(files::NativePath(first->view()));
        ++first;
    }
    for (auto it = first; it != arguments.end(); ++it)
        request.argv.push_back(codepage::GbkToUtf8(it->view()));
    return request;
}

} // namespace

BOOL CreateProcess(LPCSTR applicationName, const ProcessArguments& arguments, LPSECURITY_ATTRIBUTES,
                   LPSECURITY_ATTRIBUTES, BOOL, DWORD creationFlags, LPVOID, LPCSTR currentDirectory,
                   LPSTARTUPINFO startupInfo, LPPROCESS_INFORMATION information)
{
    shell::SpawnRequest request = RequestFor(applicationName, arguments);
    // Refuses a call with nowhere to store the handles, or with no program to start.
    if (!information || request.argv.empty() || request.argv[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    request.newSession = (creationFlags & DETACHED_PROCESS) != 0;
    if (currentDirectory && *currentDirectory)
        request.workingFolder = files::NativePath(currentDirectory);
    if (startupInfo && startupInfo->lpInput)
        request.input = std::string(startupInfo->lpInput, startupInfo->cbInput);

    const shell::Launch launch = shell::Start(request);
    const shell::Spawned& spawned = launch.spawned;
    if (spawned.pid <= 0) {
        SetLastError(ErrorOf(spawned.error));
        return FALSE;
    }
    std::shared_ptr<ProcessObject> process;
    try {
        // A pretend launch that gave no exit code ends with 0.
        process = launch.pretend ? ProcessObject::Pretend(spawned.pid, static_cast<DWORD>(spawned.exitCode.value_or(0)))
                                 : ProcessObject::Watch(spawned.pid);
    } catch (const std::system_error&) {
        // No thread to wait for it: it runs on unwatched, and the caller hears of a failure.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Both handles register the same object, so either one can be waited on, queried or killed.
    // Each needs its own close.
    information->hProcess = kernel::Register(process);
    information->hThread = kernel::Register(process);
    information->dwProcessId = static_cast<DWORD>(spawned.pid);
    // The program has no separate thread id here, so the pid fills both fields.
    information->dwThreadId = static_cast<DWORD>(spawned.pid);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    // A handle to another kind of object fails the cast and is reported as an invalid handle, as
    // is a null output pointer.
    auto object = std::dynamic_pointer_cast<ProcessObject>(kernel::Find(process));
    if (!object || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    auto object = std::dynamic_pointer_cast<ProcessObject>(kernel::Find(process));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->Terminate(exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

// The module handle is ignored. A 10-byte path with size 11 copies all 10 bytes and the NUL and
// returns 10. With size 10 it copies 9 bytes and a NUL, returns 10 and sets
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE, LPSTR buffer, DWORD size)
{
    const std::string path = files::FromNativePath(shell::ExecutableOfThisProcess());
    if (!buffer || size == 0 || path.empty()) {
        SetLastError(path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

LPSTR GetCommandLine()
{
    // Built once, on the first call, as a function-local static. Every call returns the same
    // buffer.
    static std::string line = shell::CommandLineOfThisProcess();
    return line.data();
}
