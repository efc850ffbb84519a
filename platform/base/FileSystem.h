#pragma once
// Files and folders. The program names files by code page 936 paths, with '\' or '/'
// as separators; the file system here wants UTF-8 with '/'. NativePath converts.
#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

BOOL PathFileExists(LPCTSTR path);
BOOL DeleteFile(LPCTSTR path);
BOOL MoveFile(LPCTSTR from, LPCTSTR to);  // fails when `to` exists
BOOL MoveFileEx(LPCTSTR from, LPCTSTR to, DWORD flags);
BOOL CreateDirectory(LPCTSTR path, void* securityAttributes);

namespace files {

// Code page 936 path with either separator -> UTF-8 path for the file system.
std::string NativePath(std::string_view gbkPath);
std::optional<std::string> ReadAll(const std::string& nativePath);
// Writes to a temporary file in the same folder and renames it over the target, so a
// failed write never destroys the old file. `mode` is the new file's permission bits.
bool WriteAtomically(const std::string& nativePath, std::string_view bytes, unsigned mode = 0644);
// Creates the folder and its missing parents with the given permission bits.
bool MakeFolders(const std::string& nativePath, unsigned mode = 0755);
// $XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or ~/.local/share (UTF-8).
std::string ConfigHome();
std::string DataHome();

} // namespace files
