#include "store/StoreWriteback.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// The default VFS on this system keeps a file's descriptor right after its io methods, its VFS
// and its lock record. Read there, the number is only used when it names the file opened.
int DescriptorKeptAt(const sqlite3_file* real)
{
    struct UnixFileHead {
        const sqlite3_io_methods* methods;
        sqlite3_vfs* vfs;
        void* inode;
        int fd;
    };
    UnixFileHead head{};
    std::memcpy(&head, real, sizeof head);
    return head.fd;
}

bool SameFile(int fd, const char* path)
{
    struct stat open {};
    struct stat named {};
    if (fd < 0 || fstat(fd, &open) != 0 || stat(path, &named) != 0) return false;
    return S_ISREG(open.st_mode) && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

void StoreWriteback::Attach(const sqlite3_vfs* realVfs, const sqlite3_file* real, const char* path)
{
    m_fd = -1;
    if (!realVfs || !realVfs->zName || std::strcmp(realVfs->zName, "unix") != 0 || !path) return;
    const int fd = DescriptorKeptAt(real);
    if (SameFile(fd, path)) m_fd = fd;
}

void StoreWriteback::Written(std::int64_t offset, std::int64_t bytes)
{
    if (m_fd < 0 || bytes <= 0) return;
    m_from = m_bytes == 0 ? offset : std::min(m_from, offset);
    m_to = m_bytes == 0 ? offset + bytes : std::max(m_to, offset + bytes);
    m_bytes += bytes;
    if (m_bytes < kStartBytes) return;
    // Only a start: the call returns once the pages are on their way, and a failure here is
    // found by the commit's sync, which writes and waits for every page as before.
    sync_file_range(m_fd, m_from, m_to - m_from, SYNC_FILE_RANGE_WRITE);
    m_bytes = 0;
}
