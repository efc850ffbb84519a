/*
 * Turns a shell drop into a list of paths. Each path is resolved through shell::ResolveShortcut,
 * checked against the drop mode's flags and extension, then either inserted as the top row or
 * handed to the mode's callback. OnCreate registers the window for drops, so WM_DROPFILES only
 * arrives after creation succeeds. OnDropFiles collects every path and releases the drop handle
 * before any path is processed.
 */
#include "controls/CFileDropListCtrl.h"

#include "platform/base/FileSystem.h"
#include "platform/shell/DropFiles.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Adding 32 maps 'A' to 'Z' onto 'a' to 'z'; every other byte passes unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Equal without regard to the case of ASCII letters; the bytes of double-byte characters are
// compared as they stand.
bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        // A byte of 0x81 or more is taken as a lead byte and compared together with the next byte
        // exactly, with no case folding. If such a byte is the last one, it falls through to the
        // ASCII compare.
        if (c >= 0x81 && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// The extension of the path's last part, from its last dot, with the dot; empty without one.
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name. So "dir.v2/readme" gives an empty
    // string, while "a/b.tar.gz" gives ".gz".
    if (dot == std::string::npos || dot < start) return {};
    return path.substr(dot);
}

} // namespace

BEGIN_MESSAGE_MAP(CFileDropListCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_MESSAGE(WM_DROPFILES, &CFileDropListCtrl::OnDropFiles)
END_MESSAGE_MAP()

int CFileDropListCtrl::OnCreate(LPCREATESTRUCT)
{
    // Default() lets the list view create itself first; drops are registered only when that
    // creation succeeds.
    if (Default() == -1) return -1;
    ::DragAcceptFiles(GetSafeHwnd(), TRUE);
    return 0;
}

bool CFileDropListCtrl::SetDropMode(const DropListMode& mode)
{
    // Refusing here leaves m_mode unchanged, so this setter never stores the callback flag
    // together with an empty callback.
    if ((mode.mode & DropListMode::kCallback) && !mode.callback) return false;
    m_mode = mode;
    return true;
}

int CFileDropListCtrl::InsertPathname(const CString& path)
{
    if (!(m_mode.mode & DropListMode::kDuplicates)) {
        LVFINDINFO find;
        find.flags = LVFI_STRING;
        find.psz = path.GetString();
        // A start index of -1 searches from the first row.
        if (FindItem(&find, -1) >= 0) return -1;
    }
    // Index 0 puts the new path above every existing row. The result is the inserted index, or -1
    // when the insertion fails.
    return InsertItem(0, path.GetString());
}

UINT CFileDropListCtrl::AcceptedType(const CString& path) const
{
    std::error_code error;
    const auto status = std::filesystem::status(files::NativePath(path.GetString()), error);
    // A path whose status cannot be read, such as one that no longer exists, is refused.
    if (error) return 0;
    if (std::filesystem::is_directory(status)) return (m_mode.mode & DropListMode::kFolders) ? DropListMode::kFolder : 0;
    // Anything that is neither a folder nor a regular file is refused, even when kFiles is set.
    if (!std::filesystem::is_regular_file(status) || !(m_mode.mode & DropListMode::kFiles)) return 0;
    if ((m_mode.mode & DropListMode::kFilter) && !SameNoCase(ExtensionOf(path.GetString()), m_mode.filter.GetString()))
        return 0;
    return DropListMode::kFile;
}

int CFileDropListCtrl::TakePaths(const std::vector<CString>& paths)
{
    int accepted = 0;
    for (const CString& dropped : paths) {
        // A link stands for its target; anything that cannot be resolved stays as dropped.
        const std::string resolved = shell::ResolveShortcut(dropped.GetString());
        const CString path(resolved.empty() ? dropped : CString(resolved.c_str()));
        const UINT type = AcceptedType(path);
        if (!type) continue;
        // The count rises before insertion, so a path that InsertPathname then refuses as a
        // duplicate still counts as accepted.
        ++accepted;
        if ((m_mode.mode & DropListMode::kCallback) && m_mode.callback)
            m_mode.callback(this, path, type);
        else
            InsertPathname(path);
    }
    return accepted;
}

LRESULT CFileDropListCtrl::OnDropFiles(WPARAM wParam, LPARAM)
{
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    std::vector<CString> paths;
    // Passing index 0xFFFFFFFF asks for the number of dropped paths instead of a name.
    const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // No fixed limit: the buffer takes the whole path, however long.
        const UINT length = ::DragQueryFile(drop, i, nullptr, 0);
        std::string buffer(static_cast<size_t>(length) + 1, '\0');
        const UINT copied = ::DragQueryFile(drop, i, buffer.data(), length + 1);
        // The copied count excludes the terminator, so this resize drops it. A zero result leaves
        // the buffer empty, and that path is skipped.
        buffer.resize(copied);
        if (!buffer.empty()) paths.emplace_back(buffer.c_str());
    }
    ::DragFinish(drop);
    TakePaths(paths);
    return 0;
}
