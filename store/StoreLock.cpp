#include "store/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace store {

namespace {

std::string LockFilePath(const std::string& storePath)
{
    char native[4096];
    Database::ConvertPath(native, sizeof native, storePath.c_str(), 0);
    return std::string(native) + ".lock";
}

int ReadHolder(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::atoi(text) : 0;
}

} // namespace

StoreLock::StoreLock(std::string storePath) : m_path(std::move(storePath)) {}

StoreLock::StoreLock(StoreLock&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_state(std::exchange(other.m_state, State::NotTaken)),
      m_holder(other.m_holder)
{
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_state = std::exchange(other.m_state, State::NotTaken);
        m_holder = other.m_holder;
    }
    return *this;
}

StoreLock::State StoreLock::Take(int waitMs)
{
    if (m_state == State::Held)
        return m_state;
    const std::string path = LockFilePath(m_path);
    // The lock file stays beside the store (removing it would let two programs lock two files
    // of one name); only its lock comes and goes.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_state = State::Unavailable;
        return m_state;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= until) {
            m_holder = ReadHolder(fd);
            ::close(fd);
            m_state = State::HeldElsewhere;
            return m_state;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, id.data(), id.size(), 0) < 0) {
        // The id is only for the message of a second program; the lock holds without it.
    }
    m_fd = fd;
    m_holder = 0;
    m_state = State::Held;
    return m_state;
}

void StoreLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::NotTaken;
}

} // namespace store
