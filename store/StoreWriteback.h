#pragma once
// Starts the disk's write-out of a store's written pages while a large transaction goes on, so
// that its commit's sync waits for little more than the last pages. A save of a large map writes
// well over a hundred MB to the store before its commit; left to the commit's sync, every byte
// of it is first sent to the disk there, and the user waits for all of it at once. Only the
// sending starts early: nothing is synced or reordered (the system may write dirty pages at any
// time anyway), and the commit syncs as before.
//
// The write-out goes through the descriptor of the default VFS's open file, borrowed (never
// closed here: closing any descriptor of a file drops the process's locks on it). It is taken
// where that VFS keeps it, and used only once it is proved to be the store's own open file:
// otherwise (another default VFS, a file it cannot tell) the pages go out at the sync as before.
#include <sqlite3.h>

#include <cstdint>

class StoreWriteback {
public:
    // Once this many bytes were written since the last start, the write-out starts again.
    static constexpr std::int64_t kStartBytes = std::int64_t{8} * 1024 * 1024;

    StoreWriteback() = default;
    StoreWriteback(const StoreWriteback&) = delete;
    StoreWriteback& operator=(const StoreWriteback&) = delete;

    // Looks for the descriptor of `real`, the default VFS's file just opened as `path`.
    void Attach(const sqlite3_vfs* realVfs, const sqlite3_file* real, const char* path);
    // `bytes` were written at `offset`: starts their write-out once enough have come together.
    void Written(std::int64_t offset, std::int64_t bytes);
    // Whether a descriptor was found (the write-out is started at all).
    bool Attached() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::int64_t m_bytes = 0;  // written since the last start
    std::int64_t m_from = 0;   // the range they lie in
    std::int64_t m_to = 0;
};
