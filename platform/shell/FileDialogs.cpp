/*
 * Turns the Win32 open and save calls into FileDialogRequest values and hands each one to the
 * installed FileDialogHost, or to a queue of scripted answers when no host is set. It then writes
 * the chosen paths back into the caller's OPENFILENAME. One mutex guards the host pointer, the
 * script queue and the list that every request is appended to, but the host itself runs after that
 * lock is dropped. The last error and the answer time are kept per thread, so CommDlgExtendedError
 * and LastFileDialogAnswerTime describe the calling thread's last dialog. ChooseFolder takes the
 * same path and repeats its request until the caller's check accepts a folder.
 */
#include "platform/shell/FileDialogs.h"

#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace shell {
namespace {

class ScriptHost : public FileDialogHost {
public:
    // Answers are used first in, first out. Once the queue is empty, each further request gets a
    // default answer whose ok is false, so it reads as Cancel.
    FileDialogAnswer Ask(const FileDialogRequest&) override
    {
        if (answers.empty())
            return {};
        FileDialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<FileDialogAnswer> answers;
};

std::mutex g_dialogMutex;
ScriptHost g_script;
FileDialogHost* g_host = nullptr;
std::vector<FileDialogRequest> g_requests;
thread_local DWORD t_dialogError = 0;
thread_local ULONGLONG t_answeredAt = 0;

// The request is recorded and the host is picked while the lock is held, but the host is called
// after the lock is released. A slow host therefore does not block ScriptFileDialog,
// SetFileDialogHost or other dialogs in the meantime.
FileDialogAnswer Ask(const FileDialogRequest& request)
{
    FileDialogHost* host;
    {
        std::lock_guard lock(g_dialogMutex);
        g_requests.push_back(request);
        host = g_host ? g_host : &g_script;
    }
    return host->Ask(request);
}

std::string Utf8(const char* gbk) { return gbk ? codepage::GbkToUtf8(gbk) : std::string(); }


// Index just past the last '/' or '\\', or 0 for a bare name: "/a/b.txt" gives 3.
std::size_t NameStart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Index just past the last dot of the file name, or 0 when the name has no dot. A dot in a folder
// name does not count, so "a.b/c" gives 0 while "/x/c.txt" gives 5.
std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot < NameStart(path) ? 0 : dot + 1;
}

BOOL RunFileDialog(LPOPENFILENAME ofn, FileDialogKind kind)
{
    t_dialogError = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_dialogError = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    FileDialogRequest request;
    request.kind = kind;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    if (ofn->lpstrInitialDir)
        request.initialFolder = files::NativePath(ofn->lpstrInitialDir);
    // The incoming buffer is read as a zero-ended code page 936 string and converted. The title is
    // passed as is, so it stays in code page 936.
    request.defaultName = Utf8(ofn->lpstrFile);
    request.filters = ParseFilters(ofn->lpstrFilter, false);
    // A filter index of 0 means the first filter.
    request.filterIndex = ofn->nFilterIndex ? static_cast<int>(ofn->nFilterIndex) : 1;
    request.multiple = kind == FileDialogKind::Open && (ofn->Flags & OFN_ALLOWMULTISELECT);
    request.overwritePrompt = kind == FileDialogKind::Save && (ofn->Flags & OFN_OVERWRITEPROMPT);
    if (kind == FileDialogKind::Save && ofn->lpstrDefExt)
        request.defaultExtension = Utf8(ofn->lpstrDefExt);

    FileDialogAnswer answer = Ask(request);
    // This is stamped before the Cancel check, so a cancelled dialog also updates
    // LastFileDialogAnswerTime.
    t_answeredAt = answer.answeredAt ? answer.answeredAt : ::GetTickCount64();
    if (!answer.ok || answer.paths.empty())
        return FALSE;
    // A host that returns several paths for a single-choice dialog is cut to the first path.
    if (!request.multiple)
        answer.paths.resize(1);

    std::vector<std::string> gbk(answer.paths.size());
    for (std::size_t i = 0; i < answer.paths.size(); ++i)
        gbk[i] = files::FromNativePath(answer.paths[i]);
    // Only the first path of a save gets the default extension, and only when its name has no dot:
    // "/home/report" with lpstrDefExt "txt" becomes "/home/report.txt".
    if (kind == FileDialogKind::Save && !ExtensionStart(gbk[0]) && ofn->lpstrDefExt && *ofn->lpstrDefExt)
        gbk[0] += std::string(".") + ofn->lpstrDefExt;

    std::string result;
    if (gbk.size() == 1) {
        result = gbk[0];
        result.push_back('\0');
    } else {
        // Every chosen file sits in one folder: the chooser selects within one folder.
        const std::size_t cut = NameStart(gbk[0]);
        // The folder loses its trailing separator unless it is the root: "/a/x.txt" gives "/a",
        // while "/x.txt" keeps "/".
        result = gbk[0].substr(0, cut > 1 ? cut - 1 : cut);
        result.push_back('\0');
        for (const std::string& path : gbk) {
            result += path.substr(NameStart(path));
            result.push_back('\0');
        }
    }
    // This zero ends the list, so a single path is followed by two zeros.
    result.push_back('\0');
    if (result.size() > ofn->nMaxFile) {
        t_dialogError = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 2) {
            // The size needed counts both trailing zeros and is capped at 0xFFFF. It is copied as
            // a raw WORD in machine byte order over the first two bytes, so it is written only
            // when the buffer has room for those two bytes.
            const WORD needed = static_cast<WORD>(std::min<std::size_t>(result.size(), 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, result.data(), result.size());
    // With several files, the offset points just past the folder's zero, at the first name: folder
    // "/a" gives 3. The extension offset is then 0.
    ofn->nFileOffset = static_cast<WORD>(gbk.size() == 1 ? NameStart(gbk[0]) : std::strlen(ofn->lpstrFile) + 1);
    ofn->nFileExtension = static_cast<WORD>(gbk.size() == 1 ? ExtensionStart(gbk[0]) : 0);
    // A host answer of 0 leaves the caller's filter index unchanged.
    if (answer.filterIndex > 0)
        ofn->nFilterIndex = static_cast<DWORD>(answer.filterIndex);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // The file title is the first path's name, cut to nMaxFileTitle - 1 bytes so that its
        // ending zero fits.
        const std::string title = gbk[0].substr(NameStart(gbk[0])).substr(0, ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    }
    return TRUE;
}

} // namespace

// Both forms yield descriptions and patterns taken in pairs, and a trailing description with no
// patterns is dropped. "Text|*.txt|All|*.*||" gives two filters, and the zero-separated form stops
// at its empty string. A null filter gives none.
std::vector<FileFilter> ParseFilters(const char* filter, bool barSeparated)
{
    std::vector<std::string> parts;
    if (!filter)
        return {};
    if (barSeparated) {
        std::string part;
        for (const char* p = filter; *p; ++p) {
            if (*p == '|') {
                if (part.empty())
                    break;  // "||" ends the list
                parts.push_back(part);
                part.clear();
            } else {
                part += *p;
            }
        }
        if (!part.empty())
            parts.push_back(part);
    } else {
        for (const char* p = filter; *p; p += std::strlen(p) + 1)
            parts.emplace_back(p);
    }
    std::vector<FileFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

void SetCommDlgError(DWORD code) { t_dialogError = code; }

FileDialogHost* SetFileDialogHost(FileDialogHost* host)
{
    std::lock_guard lock(g_dialogMutex);
    FileDialogHost* previous = g_host;
    g_host = host;
    return previous;
}

void ScriptFileDialog(FileDialogAnswer answer)
{
    std::lock_guard lock(g_dialogMutex);
    g_script.answers.push_back(std::move(answer));
}

ULONGLONG LastFileDialogAnswerTime() { return t_answeredAt; }

void ClearFileDialogScript()
{
    std::lock_guard lock(g_dialogMutex);
    g_script.answers.clear();
    g_requests.clear();
}

const std::vector<FileDialogRequest>& FileDialogRequests() { return g_requests; }

// Each round goes through Ask, so every repeat is recorded as another request. A rejected folder
// becomes the next initial folder, so the repeated dialog opens there.
bool ChooseFolder(HWND owner, const std::string& title, const std::string& initialFolder,
                  const std::vector<std::string>& history, std::string& chosen,
                  const std::function<bool(const std::string&)>& validate)
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Folder;
    request.owner = owner;
    request.title = title;
    request.initialFolder = files::NativePath(initialFolder);
    for (const std::string& entry : history)
        request.shortcuts.push_back(files::NativePath(entry));
    for (;;) {
        FileDialogAnswer answer = Ask(request);
        if (!answer.ok || answer.paths.empty())
            return false;
        const std::string gbk = files::FromNativePath(answer.paths[0]);
        if (validate && !validate(gbk)) {
            request.initialFolder = answer.paths[0];
            continue;
        }
        chosen = gbk;
        return true;
    }
}

} // namespace shell

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return shell::RunFileDialog(ofn, shell::FileDialogKind::Open); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return shell::RunFileDialog(ofn, shell::FileDialogKind::Save); }
// Reports only the calling thread's value.
DWORD CommDlgExtendedError() { return shell::t_dialogError; }
