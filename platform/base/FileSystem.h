#pragma once
// Files and folders. The program names files by code page 936 paths, with '\' or '/'
// as separators; the file system here wants UTF-8 with '/'.
//
// Paths cross between the two in exactly two functions. FromNativePath turns a path the
// system hands over (a dialog's answer, a dropped file, a folder listing, the home and
// config folders) into the program's code-page text; a character that code page 936 lacks
// becomes '?', which is what the program shows and stores. Such a lossy rendering is
// remembered together with its original. NativePath, which every file call goes through,
// turns a code-page path back: the longest remembered rendering that starts the path is
// replaced by its original, so "/home/j?rg/.config/x.ini" built on the remembered home
// folder "/home/jörg" opens the right file. When two originals render the same, the one
// handed over last wins.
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
// A path from the system (UTF-8, or any bytes) -> the program's code-page text, remembering
// the original when the text loses characters.
std::string FromNativePath(std::string_view nativePath);
// The same for a name inside a folder the program already names: the folder's code-page
// path plus the entry's system name. Remembers the joined path when the name is lossy.
std::string FromNativeName(std::string_view gbkFolder, std::string_view nativeName);
// True when the system path has an exact code-page form (nothing would be remembered).
bool HasExactForm(std::string_view nativePath);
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
