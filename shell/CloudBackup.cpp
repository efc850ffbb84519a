/*
 * Carries out cloud backup and restore through an external tool. The settings are read from the
 * library's ainit row. The tool path comes from the profile or from the program's own folder, and
 * the settings become an argument vector. CloudTransfer::Run makes a staging folder beside the
 * store, copies the store into it for a backup, and runs the tool there, giving it the password on
 * standard input and polling the caller. For a restore, the download replaces the store only if it
 * opens as one. The staging folder is removed at the end of every run and by the destructor.
 */
#include "shell/CloudBackup.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/Threads.h"
#include "platform/shell/Processes.h"
#include "shell/ShellLibrary.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreGeneration.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr const char* kToolName = "vaporlink";
constexpr DWORD kPollMs = 20;

CString GbkOf(const std::string& utf8) { return CString(codepage::Utf8ToGbk(utf8)); }

// True when the file at `path` (UTF-8) opens as a store under the library's key.
bool OpensAsStore(const std::string& path)
{
    std::error_code error;
    // A missing, non-regular or zero-length file is rejected before any Database is opened on it.
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0)
        return false;
    Database db(files::FromNativePath(path).c_str());
    Query q(db);
    // A store needs both tables: an error on either query, including one from a file that does not
    // open under the key, rejects it.
    q.get_int("select count(*) from sinfo");
    if (q.last_error() != 0)
        return false;
    q.get_int("select count(*) from ainit");
    return q.last_error() == 0;
}

} // namespace

CloudSettings ReadCloudSettings(const ShellLibrary& library)
{
    CloudSettings settings;
    settings.name = library.ReadSettingString("select cloudname from ainit");
    settings.user = library.ReadSettingString("select clouduser from ainit");
    settings.password = library.ReadSettingString("select cloudpassword from ainit");
    settings.parameter = library.ReadSettingString("select cloudparameter from ainit");
    return settings;
}

std::string CloudToolPath()
{
    // A non-empty profile value wins. Otherwise the path is built from the executable's location,
    // never from the current folder.
    const CString configured = profile::GetString("Cloud", "Tool", "");
    if (!configured.IsEmpty())
        return files::NativePath(configured.view());
    return (std::filesystem::path(ExecutableOfThisProcess()).parent_path() / kToolName).string();
}

bool IsUsableTool(const std::string& path)
{
    struct stat info {};
    // An empty path, a path that cannot be stat'ed or one that is not a regular file fails before
    // the execute-permission check.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::vector<CString> CloudToolArguments(CloudAction action, const CloudSettings& settings)
{
    // "-P" with "-" makes the tool read the password from its input. Every other value is a single
    // element, so spaces in a setting never split it.
    return {"-N", settings.name,      "-U", settings.user,
            "-P", "-",                "-D", settings.parameter,
            "-A", action == CloudAction::Backup ? "UPLOAD" : "DOWNLOAD",
            "-F", kCloudFileName};
}

CloudTransfer::CloudTransfer(std::string storePath, std::string toolPath)
    : m_storePath(std::move(storePath)), m_toolPath(std::move(toolPath))
{
}

CloudTransfer::~CloudTransfer() { RemoveStaging(); }

bool CloudTransfer::MakeStaging()
{
    // Any folder left from an earlier run is removed first, so a second Run does not leave the old
    // one behind.
    RemoveStaging();
    // A relative store path such as "store.mapx" has an empty parent_path, so the path is made
    // absolute first; otherwise the pattern would fall into the current folder.
    std::filesystem::path folder = std::filesystem::absolute(m_storePath).parent_path();
    std::string pattern = (folder / ".cloud-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. When it fails, m_staging stays empty and RemoveStaging
    // does nothing.
    if (!::mkdtemp(pattern.data()))
        return false;  // mkdtemp makes it private to the user (0700)
    m_staging = pattern;
    return true;
}

void CloudTransfer::RemoveStaging()
{
    if (m_staging.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(m_staging, error);
    m_staging.clear();
}

int CloudTransfer::RunTool(CloudAction action, const CloudSettings& settings, const std::function<bool()>& poll,
                           bool* cancelled)
{
    *cancelled = false;
    ProcessArguments arguments;
    for (const CString& value : CloudToolArguments(action, settings))
        arguments.push_back(value);
    // The password plus a newline is handed to the child as the bytes of its standard input.
    const std::string password = settings.password.str() + "\n";
    STARTUPINFO startup;
    startup.lpInput = password.c_str();
    startup.cbInput = static_cast<DWORD>(password.size());
    PROCESS_INFORMATION information;
    const CString tool = GbkOf(m_toolPath);
    const CString folder = GbkOf(m_staging);
    // A tool that cannot be started yields -1, which Run reports as ToolFailed because it is
    // nonzero.
    if (!CreateProcess(tool.GetString(), arguments, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                       folder.GetString(), &startup, &information))
        return -1;
    // The tool is waited on in 20 ms steps. When poll returns false, the tool is ended with code 1
    // and waited for, so the staging folder is free to remove.
    while (WaitForSingleObject(information.hProcess, kPollMs) == WAIT_TIMEOUT) {
        if (poll && !poll()) {
            TerminateProcess(information.hProcess, 1);
            WaitForSingleObject(information.hProcess, INFINITE);
            *cancelled = true;
            break;
        }
    }
    // The code starts at 1 so that a failed GetExitCodeProcess still counts as failure; both
    // handles are closed whatever the result.
    DWORD code = 1;
    GetExitCodeProcess(information.hProcess, &code);
    CloseHandle(information.hProcess);
    CloseHandle(information.hThread);
    return static_cast<int>(code);
}

CloudResult CloudTransfer::Run(CloudAction action, const CloudSettings& settings, const std::function<bool()>& poll)
{
    m_exitCode = -1;
    if (!MakeStaging())
        return CloudResult::StoreUnusable;
    const std::filesystem::path file = std::filesystem::path(m_staging) / kCloudFileName;
    std::error_code error;
    if (action == CloudAction::Backup &&
        !std::filesystem::copy_file(m_storePath, file, std::filesystem::copy_options::overwrite_existing, error)) {
        RemoveStaging();
        return CloudResult::StoreUnusable;
    }
    bool cancelled = false;
    m_exitCode = RunTool(action, settings, poll, &cancelled);
    CloudResult result = CloudResult::Done;
    // A cancel outranks the exit code, and the download is checked only after a restore exits with
    // 0; a backup that exits with 0 is Done.
    if (cancelled)
        result = CloudResult::Cancelled;
    else if (m_exitCode != 0)
        result = CloudResult::ToolFailed;
    else if (action == CloudAction::Restore) {
        if (!OpensAsStore(file.string())) {
            result = CloudResult::BadDownload;
        } else {
            // A file that cannot be locked here is locked once it is the store (Follow).
            if (m_claim)
                m_claim(file.string());
            // The store generation advances only when the rename over the store succeeded.
            std::filesystem::rename(file, m_storePath, error);
            if (error)
                result = CloudResult::StoreUnusable;
            else
                store::StoreGeneration::Advance();
        }
    }
    // The folder goes whatever the result. After a successful restore the file has already moved
    // out of it.
    RemoveStaging();
    return result;
}

} // namespace shell
