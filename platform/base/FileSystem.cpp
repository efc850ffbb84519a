#include "platform/base/FileSystem.h"

#include "platform/base/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

std::string NativePath(std::string_view gbkPath)
{
    std::string path = codepage::GbkToUtf8(gbkPath);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::optional<std::string> ReadAll(const std::string& nativePath)
{
    int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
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
