#pragma once
// Backup of the library store to a cloud storage service and its restore, through the
// external command-line tool that speaks to the service. The tool is a program named in the
// application profile ([Cloud] Tool; by default "vaporlink" beside the program), never one
// found in the current folder. It is started with an argument vector, one value per argument,
// so no setting can change what runs; the account password reaches it on its standard input
// ("-P -"), never on a command line that other users can read.
//
// The tool works in a private staging folder beside the store, on the file "thinking.mapx"
// there: a backup copies the store into it for the tool to upload; a restore has the tool
// download it, and the store is replaced by it only when it opens as a store under the
// library's key. Anything else leaves the store as it was.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"

#include <functional>
#include <string>
#include <vector>

namespace shell {

class ShellLibrary;

// The four cloud settings the commands use (ainit columns, code page 936).
struct CloudSettings {
    CString name;       // cloudname: the service
    CString user;       // clouduser
    CString password;   // cloudpassword
    CString parameter;  // cloudparameter: the remote folder
};

enum class CloudAction { Backup, Restore };

// The only service the tool speaks to.
constexpr const char* kCloudService = "SUGARSYNC";
// The file the tool uploads or downloads, in its working folder.
constexpr const char* kCloudFileName = "thinking.mapx";

// The settings as the library keeps them now.
CloudSettings ReadCloudSettings(const ShellLibrary& library);

// The tool's file: the profile's [Cloud] Tool when set, else "vaporlink" in the program's
// own folder. UTF-8.
std::string CloudToolPath();
// True when `path` names a regular file this user may run.
bool IsUsableTool(const std::string& path);

// The arguments after the tool's name: -N service -U user -P - -D folder -A UPLOAD|DOWNLOAD
// -F thinking.mapx, each value one argument exactly as set.
std::vector<CString> CloudToolArguments(CloudAction action, const CloudSettings& settings);

// How a transfer ended.
enum class CloudResult {
    Done,          // the tool exited with 0 (and a restore's file replaced the store)
    ToolFailed,    // the tool could not be started or exited with another code
    Cancelled,     // the user stopped the wait; the tool was ended
    BadDownload,   // a restore's file is no store under the library's key: the store is kept
    StoreUnusable, // the store could not be copied for a backup, or not replaced
};

// One run of the tool. The caller's wait decides when to give up: `poll` is called about every
// 20 ms while the tool runs and returns false to stop the wait (the tool is then ended).
class CloudTransfer {
public:
    CloudTransfer(std::string storePath, std::string toolPath);
    ~CloudTransfer();
    CloudTransfer(const CloudTransfer&) = delete;
    CloudTransfer& operator=(const CloudTransfer&) = delete;

    CloudResult Run(CloudAction action, const CloudSettings& settings, const std::function<bool()>& poll);
    // Called with a restore's downloaded file (UTF-8 path) just before it is renamed over the
    // store, so that the store's lock can be taken on it first (store::StoreLock::Claim).
    void SetClaim(std::function<bool(const std::string&)> claim) { m_claim = std::move(claim); }
    // The tool's exit code of the last run; -1 when it was not started.
    int ExitCode() const { return m_exitCode; }

private:
    bool MakeStaging();
    void RemoveStaging();
    int RunTool(CloudAction action, const CloudSettings& settings, const std::function<bool()>& poll, bool* cancelled);

    std::string m_storePath;
    std::string m_toolPath;
    std::string m_staging;  // UTF-8; empty when none
    int m_exitCode = -1;
    std::function<bool(const std::string&)> m_claim;
};

} // namespace shell
