#pragma once
// The open, save and folder dialogs. The back end asks the user (GTK's chooser); without
// one, answers come from a script that tests fill, and every request is kept for them to
// inspect. The current folder of the process never changes.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_EXPLORER = 0x80000;

constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpstrFilter = nullptr;       // "desc\0patterns\0...\0\0"
    LPSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;             // 1-based, in and out
    LPSTR lpstrFile = nullptr;          // in: the default name; out: the result
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCSTR lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    LPCSTR lpTemplateName = nullptr;
};
using LPOPENFILENAME = OPENFILENAME*;

// TRUE for OK. With several files chosen (OFN_ALLOWMULTISELECT) the buffer holds the folder,
// then each name, each ended by a zero, and one more zero at the end; with one, its full
// path. A save without an extension gets lpstrDefExt. FALSE with CommDlgExtendedError 0 for
// Cancel, FNERR_BUFFERTOOSMALL when the result does not fit (the first two bytes then hold
// the size needed), FNERR_INVALIDFILENAME for a name with no code page 936 form.
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
DWORD CommDlgExtendedError();

namespace shell {

// Sets what CommDlgExtendedError reports on this thread (for the other common dialogs).
void SetCommDlgError(DWORD code);

enum class FileDialogKind { Open, Save, Folder };

struct FileFilter {
    std::string description;  // code page 936
    std::string patterns;     // "*.a;*.b"
};

// What a dialog asks (paths UTF-8, texts code page 936).
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    HWND owner = nullptr;
    std::string title;
    std::string initialFolder;
    std::string defaultName;
    std::vector<FileFilter> filters;
    int filterIndex = 1;  // 1-based
    bool multiple = false;
    bool overwritePrompt = false;
    std::string defaultExtension;        // saves: added to a chosen name without one
    std::vector<std::string> shortcuts;  // folder dialogs: folders offered besides the tree
};

struct FileDialogAnswer {
    bool ok = false;
    std::vector<std::string> paths;  // UTF-8 full paths
    int filterIndex = 0;             // 0 keeps the request's
    // When the user answered (GetTickCount64): a dialog may take a while after the last key or
    // click before it hands the answer back. 0: when it was handed back.
    ULONGLONG answeredAt = 0;
};

// Asks the user. The default host plays the script below.
class FileDialogHost {
public:
    virtual ~FileDialogHost() = default;
    virtual FileDialogAnswer Ask(const FileDialogRequest& request) = 0;
};

FileDialogHost* SetFileDialogHost(FileDialogHost* host);  // null: the script; returns the previous

// The headless script: answers in order; an empty script cancels.
void ScriptFileDialog(FileDialogAnswer answer);
void ClearFileDialogScript();
const std::vector<FileDialogRequest>& FileDialogRequests();

// When the user answered the last open or save dialog this thread ran (GetTickCount64), so
// that a wait that follows the answer is timed from the answer.
ULONGLONG LastFileDialogAnswerTime();

// "desc|patterns|desc|patterns||" (the framework's form) or the zero-separated form.
std::vector<FileFilter> ParseFilters(const char* filter, bool barSeparated);

// Lets the user choose a folder. `validate` runs on OK: when it returns false the dialog is
// asked again (the host shows it anew), until Cancel or a valid folder. Code page 936.
bool ChooseFolder(HWND owner, const std::string& title, const std::string& initialFolder,
                  const std::vector<std::string>& history, std::string& chosen,
                  const std::function<bool(const std::string&)>& validate = nullptr);

} // namespace shell
