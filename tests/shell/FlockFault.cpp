/*
 * Wraps flock so that, while a FlockFault lives, lock requests on one file are answered as a
 * lock-refusing file system would, and all other calls reach the real flock. The constructor
 * records that file in a global the wrapper reads; the destructor clears it. FlockTaken probes
 * from a forked child.
 */
#include "FlockFault.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct InjectedFlockFault {
    bool on = false;
    dev_t device = 0;
    ino_t inode = 0;
    shelltest::FlockFault::Kind kind = shelltest::FlockFault::Kind::Fails;
    int error = 0;
};
InjectedFlockFault g_flockFault;

bool IsFlockFaultFile(int fd)
{
    struct stat info {};
    // Matching by device and inode finds the file whatever path opened it; a failed fstat counts
    // as no match.
    return g_flockFault.on && ::fstat(fd, &info) == 0 && info.st_dev == g_flockFault.device && info.st_ino == g_flockFault.inode;
}

} // namespace

extern "C" int __real_flock(int fd, int operation);

extern "C" int __wrap_flock(int fd, int operation)
{
    if (!(operation & (LOCK_EX | LOCK_SH)) || !IsFlockFaultFile(fd))
        return __real_flock(fd, operation);
    if (g_flockFault.kind == shelltest::FlockFault::Kind::Fails) {
        errno = g_flockFault.error;
        return -1;
    }
    // For NeedsWriting, only an exclusive lock through a read-only descriptor is refused;
    // everything else gets the real flock.
    if ((operation & LOCK_EX) && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return __real_flock(fd, operation);
}

namespace shelltest {

FlockFault::FlockFault(const std::filesystem::path& path, Kind kind, int error)
{
    struct stat info {};
    // A path that cannot be stat'ed sets no fault.
    if (::stat(path.c_str(), &info) != 0)
        return;
    g_flockFault = InjectedFlockFault{true, info.st_dev, info.st_ino, kind, error};
}

FlockFault::~FlockFault() { g_flockFault = InjectedFlockFault{}; }

bool FlockTaken(const std::filesystem::path& path)
{
    // flock locks belong to an open file: a descriptor of this process's own would be refused
    // by this process's lock too, but closing it would drop the store's record locks.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // Exit status 0 only when a non-blocking shared lock is refused with EWOULDBLOCK, meaning
        // another open file holds it exclusively.
        _exit(fd >= 0 && __real_flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace shelltest
