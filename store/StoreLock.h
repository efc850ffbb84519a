#pragma once
// One store is used by one running program at a time. The program holds the lock of its store
// (flock on "<store>.lock" beside it, holding the program's process id) from before it first
// reads the store until it ends; the system lets go of it when the program ends or dies, so a
// program that crashed never keeps the store from the next start. A second program on the same
// store finds the lock held and stays off the store.
#include "store/Database.h"

#include <string>

namespace store {

class StoreLock {
public:
    enum class State {
        NotTaken,       // not asked yet, or let go
        Held,           // this program holds it
        HeldElsewhere,  // another program holds it
        Unavailable,    // the lock file cannot be made (a read-only folder, say): nothing to hold
    };

    explicit StoreLock(std::string storePath = kStoreFileName);
    ~StoreLock() { Release(); }
    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Takes the lock; while another program holds it, tries again for up to `waitMs` (a restarted
    // program waits for its predecessor to let go).
    State Take(int waitMs = 0);
    void Release();
    State Current() const { return m_state; }
    // The process id the holder wrote into the lock file (0 when unknown), after HeldElsewhere.
    int HolderId() const { return m_holder; }

private:
    std::string m_path;  // the store's path, code page 936
    int m_fd = -1;
    State m_state = State::NotTaken;
    int m_holder = 0;
};

} // namespace store
