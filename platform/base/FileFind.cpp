/*
 * Folder listings, attribute queries and the current folder, built on POSIX calls. FindFirstFile
 * reads the whole folder at once: it turns each system name into code-page text, keeps those that
 * match the pattern, takes a stat of each one, sorts them and returns a heap-allocated FindState
 * as the handle. FindNextFile hands out the stored entries in turn, and FindClose deletes the
 * state, so every handle that FindFirstFile returns needs exactly one FindClose. Unix times are
 * converted into 100-nanosecond FILETIME units.
 */
#include "platform/base/FileFind.h"

#include "platform/base/CString.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LastError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The gap between the two epochs in seconds; FileTimeFromUnix(0) gives 116444736000000000 units,
// which is low word 0xD53E8000 and high word 0x019DB1DE.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

// One listed entry: the name the program is given, and the stat taken while FindFirstFile read the
// folder. Later FindNextFile calls report that snapshot, not the file's current state.
struct Found {
    std::string name;  // code-page text
    struct stat st;
};

// The object a find handle points to; `next` is the index of the entry the next FindNextFile fills
// in.
struct FindState {
    std::vector<Found> entries;
    std::size_t next = 0;
};

DWORD AttributesOf(const std::string& name, const struct stat& st)
{
    // FILE_ATTRIBUTE_NORMAL is returned only when no other bit applies, so a writable plain file
    // never carries it together with another flag.
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// The byte offset just past the last separator, walking whole code-page characters (a
// trail byte may be 0x5C, the backslash).
std::size_t NameStart(const char* path)
{
    std::size_t start = 0;
    for (std::size_t i = 0; path[i];) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // Skipping both bytes of a GBK character keeps a trail byte of 0x5C from counting as a
        // separator. In "data\*.txt" the result is 5, where "*.txt" starts.
        if (IsGbkLeadByte(c) && path[i + 1]) {
            i += 2;
            continue;
        }
        if (c == '\\' || c == '/')
            start = i + 1;
        ++i;
    }
    return start;
}

void Fill(const Found& found, WIN32_FIND_DATA* data)
{
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = AttributesOf(found.name, found.st);
    data->ftCreationTime = files::FileTimeFromUnix(found.st.st_ctim.tv_sec, found.st.st_ctim.tv_nsec);
    data->ftLastAccessTime = files::FileTimeFromUnix(found.st.st_atim.tv_sec, found.st.st_atim.tv_nsec);
    data->ftLastWriteTime = files::FileTimeFromUnix(found.st.st_mtim.tv_sec, found.st.st_mtim.tv_nsec);
    // Folders report a size of zero. For a 5 GiB file (0x140000000) the high word is 1 and the low
    // word is 0x40000000.
    const auto size = S_ISDIR(found.st.st_mode) ? 0ULL : static_cast<unsigned long long>(found.st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // This fits cFileName because FindFirstFile drops names of MAX_PATH bytes or more.
    std::memcpy(data->cFileName, found.name.c_str(), found.name.size() + 1);
}

// Case-insensitive for ASCII letters; a GBK character is compared whole and matched by '?'
// as one character.
bool Match(const unsigned char* name, const unsigned char* pattern)
{
    while (*pattern) {
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            if (!*pattern)
                return true;
            // Tries each remaining suffix, shortest match first. Stepping over both bytes of a GBK
            // character keeps a '*' from resuming halfway through one. For example, "*.txt"
            // against "a.TXT" fails at "a.TXT" and matches at ".TXT".
            for (const unsigned char* rest = name;; ++rest) {
                if (Match(rest, pattern))
                    return true;
                if (!*rest)
                    return false;
                if (IsGbkLeadByte(*rest) && rest[1])
                    ++rest;
            }
        }
        if (!*name)
            return false;
        const std::size_t nameWidth = IsGbkLeadByte(*name) && name[1] ? 2 : 1;
        if (*pattern == '?') {
            name += nameWidth;
            ++pattern;
            continue;
        }
        const std::size_t patternWidth = IsGbkLeadByte(*pattern) && pattern[1] ? 2 : 1;
        // A double-byte character never matches a single byte, even when the first bytes are
        // equal.
        if (nameWidth != patternWidth)
            return false;
        if (nameWidth == 2) {
            if (name[0] != pattern[0] || name[1] != pattern[1])
                return false;
        } else if (std::tolower(*name) != std::tolower(*pattern)) {
            return false;
        }
        name += nameWidth;
        pattern += patternWidth;
    }
    // The pattern is used up, so the match succeeds only if the name is used up too.
    return !*name;
}

} // namespace

namespace files {

FILETIME FileTimeFromUnix(std::int64_t seconds, long nanoseconds)
{
    // Nanoseconds are cut to whole 100 ns units: 250 ns becomes 2.
    const std::uint64_t units =
        static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * 10000000ULL + static_cast<std::uint64_t>(nanoseconds / 100);
    return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

std::int64_t UnixFromFileTime(const FILETIME& time)
{
    const std::uint64_t units = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // The units below one second are dropped, so the round trip keeps whole seconds only.
    return static_cast<std::int64_t>(units / 10000000ULL) - kSecondsFrom1601To1970;
}

bool MatchesPattern(const char* name, const char* pattern)
{
    if (!name || !pattern)
        return false;
    // Match would need a literal dot here, so without this shortcut "README" would not match
    // "*.*".
    if (std::strcmp(pattern, "*.*") == 0)
        return true;  // every name, with or without a dot
    return Match(reinterpret_cast<const unsigned char*>(name), reinterpret_cast<const unsigned char*>(pattern));
}

} // namespace files

DWORD GetFileAttributes(LPCTSTR path)
{
    struct stat st {};
    if (!path || ::stat(files::NativePath(path).c_str(), &st) != 0) {
        // ENOTDIR means a folder part of the path is a file, so the path, not the file, is
        // reported as missing.
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Only the last part of the path decides whether the name counts as hidden.
    return AttributesOf(path + NameStart(path), st);
}

HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::size_t cut = NameStart(pattern);
    const std::string folder(pattern, cut);  // keeps its separator
    const char* namePattern = pattern + cut;
    // A bare pattern such as "*.ini" lists the current folder. `folder` keeps its trailing
    // separator so FromNativeName can join names to it.
    const std::string nativeFolder = files::NativePath(folder.empty() ? std::string_view(".") : std::string_view(folder));
    DIR* dir = ::opendir(nativeFolder.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> natives;
    while (const dirent* entry = ::readdir(dir)) {
        std::string native = entry->d_name;
        if (native != "." && native != "..")
            natives.push_back(std::move(native));
    }
    // Sorting by system name first decides which of two names that render alike is kept: the one
    // that sorts first.
    std::sort(natives.begin(), natives.end());
    auto state = std::make_unique<FindState>();
    std::set<std::string> handedOut;
    for (const std::string& native : natives) {
        // Two names that read the same in code-page text: only the first (by system name) is
        // handed out, so the name the program gets always opens the same file.
        const std::string shown = codepage::Utf8ToGbk(native);
        // A name of MAX_PATH bytes or more would not fit in cFileName, so it is skipped.
        if (shown.size() >= MAX_PATH || !files::MatchesPattern(shown.c_str(), namePattern) ||
            !handedOut.insert(shown).second)
            continue;
        Found found{files::FromNativeName(folder, native), {}};
        if (::fstatat(::dirfd(dir), native.c_str(), &found.st, 0) != 0)
            continue;  // gone since it was listed, or a dangling link
        state->entries.push_back(std::move(found));
    }
    ::closedir(dir);
    if (state->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The entries are sorted again by code-page name, which can order differently from the system
    // names.
    std::sort(state->entries.begin(), state->entries.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    Fill(state->entries[0], data);
    state->next = 1;
    // The caller now owns the state, and FindClose is what frees it.
    return state.release();
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data)
{
    if (!find || find == INVALID_HANDLE_VALUE || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* state = static_cast<FindState*>(find);
    // Once every entry has been handed out, each further call fails with ERROR_NO_MORE_FILES.
    if (state->next >= state->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(state->entries[state->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    if (!find || find == INVALID_HANDLE_VALUE)
        return FALSE;
    delete static_cast<FindState*>(find);
    return TRUE;
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer)
{
    char native[PATH_MAX];
    if (!::getcwd(native, sizeof native))
        return 0;
    const std::string path = files::FromNativePath(native);
    // With "/home" (5 bytes), a size of 5 returns 6 and copies nothing, while a size of 6 copies
    // the path and returns 5. FromNativePath also remembers a lossy folder so that NativePath can
    // resolve it later.
    if (!buffer || size <= path.size())
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

BOOL SetCurrentDirectory(LPCTSTR path)
{
    // Every chdir failure is reported as ERROR_PATH_NOT_FOUND, whatever the cause.
    if (!path || ::chdir(files::NativePath(path).c_str()) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
