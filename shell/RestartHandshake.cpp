#include "shell/RestartHandshake.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/base/Threads.h"
#include "platform/shell/NamedMutex.h"
#include "platform/shell/Processes.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

HANDLE g_restartMutex = nullptr;

bool HeldElsewhere() { return GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_ACCESS_DENIED; }

// The program to start again: the file at the path this program was started from (the running
// program, or a newer build put in its place since, which the system then lists as "<path>
// (deleted)"); when nothing can be run there any more, the running program's own file, which
// the system keeps for as long as a process runs it.
std::string ProgramToRestart()
{
    std::string path = ExecutableOfThisProcess();
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    struct stat info {};
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0)
        return path;
    return "/proc/self/exe";
}

void WaitAndLetGo(HANDLE mutex)
{
    WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

} // namespace

BOOL IsRestartRequested(const std::string& commandLine)
{
    return commandLine.find(kRestartFlag) != std::string::npos ? TRUE : FALSE;
}

int WaitForPreviousInstance()
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, kRestartMutexName);
    if (!mutex)
        return 1;  // the lock file cannot be opened: there is nothing to wait on
    if (!HeldElsewhere()) {
        CloseHandle(mutex);
        return 1;
    }
    WaitAndLetGo(mutex);
    return 1;
}

BOOL ReleaseRestartMutex()
{
    if (!g_restartMutex)
        return FALSE;
    ReleaseMutex(g_restartMutex);
    CloseHandle(g_restartMutex);
    g_restartMutex = nullptr;
    return TRUE;
}

BOOL RestartApplication()
{
    if (g_restartMutex)
        return FALSE;  // a successor is already being started
    HANDLE mutex = CreateMutex(nullptr, TRUE, kRestartMutexName);
    if (!mutex)
        return FALSE;
    if (HeldElsewhere()) {
        WaitAndLetGo(mutex);
        return FALSE;
    }
    g_restartMutex = mutex;
    ProcessArguments arguments{CString(codepage::Utf8ToGbk(ProgramToRestart())), CString(kRestartFlag)};
    STARTUPINFO startup;
    PROCESS_INFORMATION information;
    if (!CreateProcess(nullptr, arguments, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &information))
        return FALSE;  // the mutex stays held until this instance exits
    CloseHandle(information.hProcess);
    CloseHandle(information.hThread);
    return TRUE;
}

BOOL CreateDirectoryPath(const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    const std::filesystem::path folder(codepage::GbkToUtf8(path.view()));
    std::filesystem::path walked;
    for (const std::filesystem::path& part : folder) {
        walked /= part;
        if (part.empty() || part == "/")
            continue;
        if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST)
            return FALSE;
    }
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? TRUE : FALSE;
}

} // namespace shell
