#pragma once
// The lock that says an autosave file is in use: a map that writes the file holds it while the
// map is open, and a program that recovers or deletes the file at start-up holds it while it
// does. The lock is the system's (flock on "<file>.lock" beside the file), so it goes when its
// holder ends or dies: a file whose lock nobody holds was left by a program that is gone, and is
// the only kind another program may recover or delete.
#include <string>

class AutosaveLock {
public:
    AutosaveLock() = default;
    ~AutosaveLock() { Release(false); }
    AutosaveLock(AutosaveLock&& other) noexcept;
    AutosaveLock& operator=(AutosaveLock&& other) noexcept;
    AutosaveLock(const AutosaveLock&) = delete;
    AutosaveLock& operator=(const AutosaveLock&) = delete;

    // Takes the lock of the autosave file at `path` (native) without waiting; false when another
    // holder (in this or another program) has it, or its lock file cannot be made.
    bool Take(const std::string& path);
    // Lets go; with `removeLockFile` the lock file goes too (its autosave file is gone).
    void Release(bool removeLockFile);
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_lockPath;
};
