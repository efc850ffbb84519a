#include "platform/base/FileSystem.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// Lossy renderings (as UTF-8 with '/' separators, so '?' stands where a character was lost)
// mapped to the system paths they came from. Every key holds a '?'.
struct LossyPaths {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> originals;
};

LossyPaths& Lossy()
{
    static LossyPaths paths;
    return paths;
}

std::string SlashSeparated(std::string_view gbkPath)
{
    std::string path = codepage::GbkToUtf8(gbkPath);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::vector<std::size_t> Slashes(std::string_view path)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/')
            at.push_back(i);
    }
    return at;
}

// Remembers the path and each of its lossy folders, so the folder of a remembered file
// resolves too ("/home/j?rg/.config/a.ini" makes "/home/j?rg" known).
void Remember(const std::string& rendering, std::string_view original)
{
    LossyPaths& lossy = Lossy();
    std::lock_guard lock(lossy.mutex);
    lossy.originals.insert_or_assign(rendering, std::string(original));
    const std::vector<std::size_t> shown = Slashes(rendering);
    const std::vector<std::size_t> native = Slashes(original);
    if (shown.size() != native.size())
        return;  // a backslash inside a system name: only the whole path is known
    for (std::size_t i = 0; i < shown.size(); ++i) {
        std::string_view folder = std::string_view(rendering).substr(0, shown[i]);
        std::string_view nativeFolder = original.substr(0, native[i]);
        if (folder != nativeFolder)
            lossy.originals.insert_or_assign(std::string(folder), std::string(nativeFolder));
    }
}

} // namespace

std::string NativePath(std::string_view gbkPath)
{
    std::string path = SlashSeparated(gbkPath);
    const std::size_t firstLoss = path.find('?');
    if (firstLoss == std::string::npos)
        return path;
    LossyPaths& lossy = Lossy();
    std::lock_guard lock(lossy.mutex);
    if (lossy.originals.empty())
        return path;
    for (std::size_t length = path.size(); length > firstLoss; --length) {
        auto it = lossy.originals.find(std::string_view(path).substr(0, length));
        if (it != lossy.originals.end())
            return it->second + path.substr(length);
    }
    return path;
}

std::string FromNativePath(std::string_view nativePath)
{
    std::string gbk = codepage::Utf8ToGbk(nativePath);
    const std::string rendering = SlashSeparated(gbk);
    if (rendering != nativePath)
        Remember(rendering, nativePath);
    return gbk;
}

std::string FromNativeName(std::string_view gbkFolder, std::string_view nativeName)
{
    std::string gbkName = codepage::Utf8ToGbk(nativeName);
    if (codepage::GbkToUtf8(gbkName) == nativeName)
        return gbkName;
    std::string folder = NativePath(gbkFolder);
    std::string rendering = SlashSeparated(gbkFolder);
    if (!rendering.empty() && rendering.back() != '/') {
        rendering += '/';
        folder += '/';
    }
    Remember(rendering + SlashSeparated(gbkName), folder + std::string(nativeName));
    return gbkName;
}

bool HasExactForm(std::string_view nativePath)
{
    return codepage::GbkToUtf8(codepage::Utf8ToGbk(nativePath)) == nativePath;
}

std::optional<std::string> ReadAll(const std::string& nativePath)
{
    int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string out;
    // A regular file's size is known: the text is allocated once and read straight into, instead
    // of growing by copies (a file of some hundred megabytes was copied over and over again).
    // A large one lies in huge pages: its fresh small pages cost more than the read itself.
    struct stat info {};
    size_t known = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        known = static_cast<size_t>(info.st_size);
    if (known > 0) {
        out.reserve(known);
        if (known >= 2 * kHugePageBytes)
            AdviseHugePages(out);
        out.resize(known);
    }
    size_t filled = 0;
    char buffer[65536];
    for (;;) {
        // Into the text while it has room; a file that grew goes on through the buffer.
        const bool inPlace = filled < out.size();
        char* into = inPlace ? out.data() + filled : buffer;
        const size_t room = inPlace ? out.size() - filled : sizeof buffer;
        const ssize_t n = ::read(fd, into, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (!inPlace)
            out.append(buffer, static_cast<size_t>(n));
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank since its size was taken ends where the read ended.
    out.resize(filled);
    return out;
}

bool WriteAtomically(const std::string& nativePath, std::string_view bytes, unsigned mode)
{
    std::random_device rd;
    std::string temp = nativePath + ".tmp" + std::to_string(rd() & 0xffffff) + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), nativePath.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool MakeFolders(const std::string& nativePath, unsigned mode)
{
    if (nativePath.empty())
        return false;
    for (size_t pos = 1; pos <= nativePath.size(); ++pos) {
        if (pos != nativePath.size() && nativePath[pos] != '/')
            continue;
        std::string part = nativePath.substr(0, pos);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static std::string homeOr(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + fallback;
}

std::string ConfigHome() { return homeOr("XDG_CONFIG_HOME", "/.config"); }
std::string DataHome() { return homeOr("XDG_DATA_HOME", "/.local/share"); }

} // namespace files

BOOL PathFileExists(LPCTSTR path)
{
    if (!path)
        return FALSE;
    return ::access(files::NativePath(path).c_str(), F_OK) == 0 ? TRUE : FALSE;
}

BOOL DeleteFile(LPCTSTR path)
{
    if (!path)
        return FALSE;
    return ::unlink(files::NativePath(path).c_str()) == 0 ? TRUE : FALSE;
}

BOOL MoveFile(LPCTSTR from, LPCTSTR to)
{
    return MoveFileEx(from, to, 0);
}

BOOL MoveFileEx(LPCTSTR from, LPCTSTR to, DWORD flags)
{
    if (!from || !to)
        return FALSE;
    std::string source = files::NativePath(from);
    std::string target = files::NativePath(to);
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
        // link + unlink refuses an existing target without a window in which it could appear.
        if (::link(source.c_str(), target.c_str()) != 0)
            return FALSE;
        ::unlink(source.c_str());
        return TRUE;
    }
    return ::rename(source.c_str(), target.c_str()) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectory(LPCTSTR path, void*)
{
    if (!path)
        return FALSE;
    return ::mkdir(files::NativePath(path).c_str(), 0755) == 0 ? TRUE : FALSE;
}
