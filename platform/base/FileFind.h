#pragma once
// Attributes, folder listings and the current folder, under the names the program's code
// uses. Paths are the program's code-page text and reach the file system through
// files::NativePath; names a listing hands out come back through files::FromNativeName, so
// a name without a code-page form shows '?' yet still opens when joined to its folder.
#include "platform/base/WinTypes.h"

#include <cstdint>

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_NO_MORE_FILES = 18;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));


// FILE_ATTRIBUTE_* of a file or folder, INVALID_FILE_ATTRIBUTES when it is missing. A name
// starting with '.' is hidden; a file its owner may not write is read-only.
DWORD GetFileAttributes(LPCTSTR path);
// "folder\*.ext" style patterns: '*' and '?' in the last part, letters matched without case.
// The folder is read once, then handed out sorted by name; "." and ".." are left out.
// INVALID_HANDLE_VALUE (last error ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND) when nothing matches.
HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);
// Length without the zero; when `size` is too small, the size needed with the zero.
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCTSTR path);

namespace files {

// Seconds since 1970 (UTC) <-> 100-nanosecond units since 1601 (UTC).
FILETIME FileTimeFromUnix(std::int64_t seconds, long nanoseconds = 0);
std::int64_t UnixFromFileTime(const FILETIME& time);
// The wildcard match FindFirstFile uses ('*', '?', ASCII letters without case).
bool MatchesPattern(const char* name, const char* pattern);

} // namespace files
