#pragma once
// The flock calls of this test program go through a wrapper (the program is linked with
// --wrap=flock), which answers for one file as a file system that refuses the lock would,
// while a FlockFault lives. A forked process inherits the fault.
#include <filesystem>

namespace shelltest {

class FlockFault {
public:
    enum class Kind {
        // An exclusive lock through a descriptor not open for writing fails with EBADF, as NFS
        // carries flock out as a record lock.
        NeedsWriting,
        // Every lock fails with the given error.
        Fails,
    };

    // The fault for the file at `path` (the file itself, whatever path reaches it).
    FlockFault(const std::filesystem::path& path, Kind kind, int error = 0);
    ~FlockFault();
    FlockFault(const FlockFault&) = delete;
    FlockFault& operator=(const FlockFault&) = delete;
};

// Whether some process holds an exclusive flock lock on the file at `path`.
bool FlockTaken(const std::filesystem::path& path);

} // namespace shelltest
