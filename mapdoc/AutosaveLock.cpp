#include "mapdoc/AutosaveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

AutosaveLock::AutosaveLock(AutosaveLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_lockPath(std::move(other.m_lockPath))
{
}

AutosaveLock& AutosaveLock::operator=(AutosaveLock&& other) noexcept
{
    if (this != &other) {
        Release(false);
        m_fd = std::exchange(other.m_fd, -1);
        m_lockPath = std::move(other.m_lockPath);
    }
    return *this;
}

bool AutosaveLock::Take(const std::string& path)
{
    Release(false);
    const std::string lockPath = path + ".lock";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The holder before us may have removed the lock file between our open and our lock: the
        // lock counts only on the file that is there under its name.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            m_fd = fd;
            m_lockPath = lockPath;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void AutosaveLock::Release(bool removeLockFile)
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no one takes the lock of a file that is going.
    if (removeLockFile)
        ::unlink(m_lockPath.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}
