/*
 * Implements process-shared mutexes as per-name lock files locked with flock, plus unnamed mutexes
 * that live only in this process. CreateMutex opens the lock file, counts the open in a
 * process-wide table and probes the lock to decide whether the name already existed. It then
 * registers a NamedMutexObject as a kernel handle. That object tracks its owning thread and
 * recursion depth under a private mutex; it takes the file lock on the first acquire and drops it
 * on the last release.
 */
#include "platform/shell/NamedMutex.h"

#include "platform/base/LastError.h"
#include "platform/shell/ShellFolders.h"

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// Every open name in this process, so a second open in the same process is seen as well
// (flock locks belong to open files, and a second open file of ours would not conflict).
std::mutex g_namesMutex;
// Maps each path to the number of live objects for it in this process; an entry is erased when its
// count falls to 0.
std::map<std::string, int> g_openNames;

class NamedMutexObject : public kernel::Object {
public:
    NamedMutexObject(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    ~NamedMutexObject() override
    {
        if (m_fd >= 0)
            close(m_fd);  // drops the lock as well
        if (m_path.empty())
            return;
        std::lock_guard lock(g_namesMutex);
        if (--g_openNames[m_path] == 0)
            g_openNames.erase(m_path);
    }

    // Recursive for the owning thread: each extra acquire raises the depth and needs its own
    // Release. Another thread fails while the depth is above 0 without touching the file;
    // otherwise the non-blocking flock decides. An unnamed mutex has fd -1 and relies only on the
    // depth.
    bool TryLock()
    {
        std::lock_guard lock(m_mutex);
        if (m_owner == std::this_thread::get_id()) {
            ++m_depth;
            return true;
        }
        if (m_depth > 0)
            return false;
        if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            return false;
        m_owner = std::this_thread::get_id();
        m_depth = 1;
        return true;
    }

    // Polls TryLock every 5 ms until the deadline passes. INFINITE never times out, and 0 makes
    // exactly one attempt.
    bool Wait(DWORD milliseconds) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (TryLock())
                return true;
            if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Only the owning thread may release, and the file lock is dropped when the depth returns to
    // 0.
    bool Release()
    {
        std::lock_guard lock(m_mutex);
        if (m_depth == 0 || m_owner != std::this_thread::get_id())
            return false;
        if (--m_depth == 0) {
            m_owner = {};
            if (m_fd >= 0)
                flock(m_fd, LOCK_UN);
        }
        return true;
    }

private:
    std::string m_path;
    int m_fd;
    std::mutex m_mutex;
    std::thread::id m_owner;
    int m_depth = 0;
};

// Returns null for unknown handles and for handles of any other object kind, which ReleaseMutex
// reports as ERROR_INVALID_HANDLE.
std::shared_ptr<NamedMutexObject> Lookup(HANDLE handle)
{
    return std::dynamic_pointer_cast<NamedMutexObject>(kernel::Find(handle));
}

} // namespace

namespace shell {

// Each byte is mapped on its own: "Global\\App 1" becomes "Global_App_1.lock", and a multibyte
// UTF-8 character turns into several underscores. Names such as "a b" and "a/b" therefore share
// one file.
std::string MutexLockPath(const char* name)
{
    std::string file;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        file += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_';
    }
    return RuntimeFolder() + "/" + file + ".lock";
}

} // namespace shell

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    SetLastError(ERROR_SUCCESS);
    std::shared_ptr<NamedMutexObject> object;
    bool existed = false;
    if (!name || !*name) {
        object = std::make_shared<NamedMutexObject>(std::string(), -1);
    } else {
        const std::string path = shell::MutexLockPath(name);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        {
            std::lock_guard lock(g_namesMutex);
            // A count above 0 before this open means another handle in this process has the name
            // open.
            existed = g_openNames[path]++ > 0;
        }
        // Another process holding it shows as a lock we cannot take.
        if (!existed && flock(fd, LOCK_EX | LOCK_NB) != 0)
            existed = true;
        else if (!existed)
            flock(fd, LOCK_UN);
        object = std::make_shared<NamedMutexObject>(path, fd);
    }
    // A caller that gets ERROR_ALREADY_EXISTS receives a handle but not ownership, even when
    // initialOwner is set.
    if (initialOwner && !existed)
        object->TryLock();
    HANDLE handle = kernel::Register(object);
    if (existed)
        SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    std::shared_ptr<NamedMutexObject> object = Lookup(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
