#pragma once
// One store is used by one running program at a time. The program holds the lock of its store
// from before it first reads the store until it ends; the system lets go of it when the program
// ends or dies, so a program that crashed never keeps the store from the next start. A second
// program on the same store finds the lock held and stays off the store.
//
// The lock is two flock locks, taken together:
// - on the store file itself, through a descriptor of its own: every path that reaches the file
//   (a hard link or a symbolic link in another folder) meets it. flock locks do not touch the
//   POSIX record locks SQLite takes on the same file; but closing any descriptor of the file
//   drops the POSIX locks this process holds on it, so that descriptor is opened and closed only
//   while no transaction of this program is open (at start-up, after the program itself replaced
//   the file, and at the end).
// - on "<store>.lock" beside the path the program was started with: it holds the store while
//   there is no store file to lock (a first start, a backup about to be restored).
// Only a lock that another program holds keeps this one off the store. A file system may refuse
// a lock for other reasons (a network file system without locks, or one that carries flock out
// as a record lock): a file whose lock is refused so is used without it, and the lock file
// beside the store guards the store alone.
// When the program itself replaces the file at the store's path (a restored backup, a damaged
// store put aside, a cloud copy renamed over it), the lock moves to the file now there (Follow);
// a file about to be renamed over the store is locked before the rename (Claim).
#include "store/Database.h"

#include <string>

namespace store {

class StoreLock {
public:
    enum class State {
        NotTaken,       // not asked yet, or let go
        Held,           // this program holds it
        HeldElsewhere,  // another program holds it
        Unavailable,    // neither the store nor a lock file beside it can be opened: nothing to hold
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
    // After this program replaced the file at the store's path: the lock moves to the file now
    // there (kept when it is the one held or claimed). False, keeping what was held, when another
    // program holds that file.
    bool Follow();
    // Locks `nativePath`, a file about to be renamed over the store, so that it is held from the
    // moment it becomes the store; the following Follow keeps it in place of the old file, or
    // lets it go when the rename did not happen. False when it cannot be locked.
    bool Claim(const std::string& nativePath);
    void Release();
    State Current() const { return m_state; }
    // The process id of the program that holds the lock (0 when unknown), after HeldElsewhere
    // or a failed Follow.
    int HolderId() const { return m_holder; }

private:
    std::string m_path;   // the store's path, code page 936
    int m_sideFd = -1;    // "<store>.lock" beside the path
    int m_fileFd = -1;    // the store file (none while there is no store file)
    int m_claimFd = -1;   // a file about to become the store
    State m_state = State::NotTaken;
    int m_holder = 0;
};

} // namespace store
