/*
 * Wraps one POSIX file descriptor and keeps the errno of the last failure in m_error.
 * OpenForReading opens the file itself and refuses folders. CreateReplacing writes to a mkstemp
 * file beside the target, and only Commit fsyncs it and renames it over the target. Close, which
 * the destructor also calls, unlinks an uncommitted temporary file.
 */
#include "mapdoc/FileHandle.h"

#include "platform/base/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

FileHandle::~FileHandle()
{
    Close();
}

bool FileHandle::OpenForReading(const std::string& path)
{
    Close();
    m_fd = ::open(files::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    m_error = m_fd < 0 ? errno : 0;
    struct stat info {};
    // A folder opens read-only without error, so it is closed here and reported as EISDIR.
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        Close();
        m_error = EISDIR;
    }
    return m_fd >= 0;
}

bool FileHandle::CreateReplacing(const std::string& path)
{
    Close();
    m_target = files::NativePath(path);
    // An empty path, or one ending in a separator, names no file, so it is refused before any
    // temporary file is made.
    if (m_target.empty() || m_target.back() == '/') {
        m_error = EISDIR;
        return false;
    }
    // mkstemp fills in the six X's; the file sits in the target's folder, so the later rename
    // stays on one file system.
    std::string pattern = m_target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    // A replaced file keeps its permissions; a new one gets the usual 0644.
    struct stat old {};
    ::fchmod(m_fd, ::stat(m_target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    m_temporary = name.data();
    m_error = 0;
    return true;
}

std::ptrdiff_t FileHandle::Read(void* buffer, std::size_t size)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            m_error = errno;
            return -1;
        }
    }
}

bool FileHandle::Write(const void* bytes, std::size_t size)
{
    if (m_fd < 0)
        return false;
    const char* p = static_cast<const char*>(bytes);
    // A short write carries on from where it stopped, and a write that returns zero counts as EIO.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileHandle::SeekTo(std::uint64_t position)
{
    if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return false;
    return true;
}

bool FileHandle::SeekToEnd()
{
    return m_fd >= 0 && ::lseek(m_fd, 0, SEEK_END) >= 0;
}

std::int64_t FileHandle::Tell() const
{
    return m_fd < 0 ? -1 : static_cast<std::int64_t>(::lseek(m_fd, 0, SEEK_CUR));
}

bool FileHandle::Commit()
{
    if (m_fd < 0)
        return false;
    // Opened for reading, so there is no temporary file to rename.
    if (m_temporary.empty()) {
        Close();
        return true;
    }
    // The data reaches the disk before the rename makes it the target; on any failure the old
    // target stays and the temporary file is removed.
    bool ok = ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (ok)
        ok = ::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        m_error = errno;
        ::unlink(m_temporary.c_str());
    }
    m_temporary.clear();
    return ok;
}

void FileHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}
