#include "store/StoreLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace store {

namespace {

std::string NativeStorePath(const std::string& storePath)
{
    char native[4096];
    Database::ConvertPath(native, sizeof native, storePath.c_str(), 0);
    return native;
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    bool operator==(const FileIdentity& other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

FileIdentity IdentityOf(int fd)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, true};
}

FileIdentity IdentityAt(const std::string& nativePath)
{
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, true};
}

int OpenForLock(const std::string& nativePath, bool create)
{
    if (create)
        return ::open(nativePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Where flock is carried out as a record lock (NFS), an exclusive lock needs a descriptor
    // open for writing; a store the user may only read is opened for reading and locked where
    // the file system allows it.
    const int fd = ::open(nativePath.c_str(), O_RDWR | O_CLOEXEC);
    return fd >= 0 ? fd : ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
}

// Takes the lock of the file of `fd` unless another program holds it; false only then. A lock
// that the file system refuses for another reason (EBADF, ENOLCK, EOPNOTSUPP, ... on some network
// file systems) holds nothing against this program: the lock file beside the store is the guard
// there. No descriptor (no file to lock) is nothing to wait for either.
bool TryLock(int fd)
{
    if (fd < 0)
        return true;
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The process that holds a flock lock on the file of `fd`, as the system lists its locks
// ("1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"); 0 when it is not listed.
int HolderOf(int fd)
{
    const FileIdentity file = IdentityOf(fd);
    if (!file.known)
        return 0;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, where;
        fields >> number >> kind;
        if (kind == "->")
            continue;  // a process waiting for the lock, not its holder
        fields >> advisory >> mode >> pid >> where;
        if (kind != "FLOCK")
            continue;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &devMajor, &devMinor, &inode) != 3)
            continue;
        if (devMajor == major(file.device) && devMinor == minor(file.device) && inode == file.inode)
            return std::atoi(pid.c_str());
    }
    return 0;
}

} // namespace

StoreLock::StoreLock(std::string storePath) : m_path(std::move(storePath)) {}

StoreLock::StoreLock(StoreLock&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_sideFd(std::exchange(other.m_sideFd, -1)),
      m_fileFd(std::exchange(other.m_fileFd, -1)),
      m_claimFd(std::exchange(other.m_claimFd, -1)),
      m_state(std::exchange(other.m_state, State::NotTaken)),
      m_holder(other.m_holder)
{
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_path = std::move(other.m_path);
        m_sideFd = std::exchange(other.m_sideFd, -1);
        m_fileFd = std::exchange(other.m_fileFd, -1);
        m_claimFd = std::exchange(other.m_claimFd, -1);
        m_state = std::exchange(other.m_state, State::NotTaken);
        m_holder = other.m_holder;
    }
    return *this;
}

StoreLock::State StoreLock::Take(int waitMs)
{
    if (m_state == State::Held)
        return m_state;
    const std::string store = NativeStorePath(m_path);
    // The lock file stays beside the store (removing it would let two programs lock two files
    // of one name); only its lock comes and goes.
    int side = OpenForLock(store + ".lock", true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int file = -1;
        if (TryLock(side)) {
            // Opened afresh on every try: a predecessor may still replace the file as it ends.
            file = OpenForLock(store, false);
            if (side < 0 && file < 0) {
                m_state = State::Unavailable;
                return m_state;
            }
            if (TryLock(file)) {
                m_sideFd = side;
                m_fileFd = file;
                m_holder = 0;
                m_state = State::Held;
                return m_state;
            }
            m_holder = HolderOf(file);
            // Nothing of this program's own is open on the store yet, so closing this
            // descriptor drops no lock SQLite holds.
            CloseFd(file);
            if (side >= 0)
                ::flock(side, LOCK_UN);
        } else {
            m_holder = HolderOf(side);
        }
        if (std::chrono::steady_clock::now() >= until) {
            CloseFd(side);
            m_state = State::HeldElsewhere;
            return m_state;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool StoreLock::Follow()
{
    if (m_state != State::Held)
        return false;
    const std::string store = NativeStorePath(m_path);
    const FileIdentity now = IdentityAt(store);
    if (now == IdentityOf(m_fileFd)) {
        CloseFd(m_claimFd);
        return true;
    }
    if (now == IdentityOf(m_claimFd)) {
        CloseFd(m_fileFd);  // the file that was the store; this program no longer uses it
        m_fileFd = std::exchange(m_claimFd, -1);
        return true;
    }
    CloseFd(m_claimFd);
    if (!now.known) {
        // No store file now (it was put aside): the lock beside the path holds the place.
        CloseFd(m_fileFd);
        return true;
    }
    int file = OpenForLock(store, false);
    if (file < 0)
        return true;  // gone again in between: nothing to hold but the place
    if (!TryLock(file)) {
        m_holder = HolderOf(file);
        CloseFd(file);
        return false;
    }
    CloseFd(m_fileFd);
    m_fileFd = file;
    return true;
}

bool StoreLock::Claim(const std::string& nativePath)
{
    CloseFd(m_claimFd);
    int file = OpenForLock(nativePath, false);
    if (file < 0)
        return false;
    if (!TryLock(file)) {
        CloseFd(file);
        return false;
    }
    m_claimFd = file;
    return true;
}

void StoreLock::Release()
{
    CloseFd(m_claimFd);
    CloseFd(m_fileFd);
    CloseFd(m_sideFd);
    m_state = State::NotTaken;
}

} // namespace store
