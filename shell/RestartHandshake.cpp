#include "shell/RestartHandshake.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/base/Threads.h"
#include "platform/shell/NamedMutex.h"
#include "platform/shell/Processes.h"

#include <filesystem>
#include <sys/stat.h>

namespace shell {

namespace {

HANDLE g_restartMutex = nullptr;

bool HeldElsewhere() { return GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_ACCESS_DENIED; }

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
    const std::string exe = ExecutableOfThisProcess();
    ProcessArguments arguments{CString(codepage::Utf8ToGbk(exe)), CString(kRestartFlag)};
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
