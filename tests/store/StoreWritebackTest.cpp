// The write-out of a store's written pages started ahead of the commit: the descriptor is taken
// only where it names the file the default VFS opened, and once enough bytes were written their
// pages leave the system's dirty ones without any sync.
#include "store/StoreWriteback.h"

#include "StoreTestSupport.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A file opened and closed through the default VFS, as a store's main file is.
class RealFile {
public:
    explicit RealFile(const std::string& path) : m_vfs(sqlite3_vfs_find(nullptr)), m_bytes(m_vfs->szOsFile)
    {
        int out = 0;
        m_open = m_vfs->xOpen(m_vfs, path.c_str(), File(),
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB, &out) == SQLITE_OK;
    }
    ~RealFile()
    {
        if (m_open) File()->pMethods->xClose(File());
    }
    RealFile(const RealFile&) = delete;
    RealFile& operator=(const RealFile&) = delete;

    bool Open() const { return m_open; }
    sqlite3_vfs* Vfs() const { return m_vfs; }
    sqlite3_file* File() { return reinterpret_cast<sqlite3_file*>(m_bytes.data()); }

private:
    sqlite3_vfs* m_vfs;
    std::vector<std::max_align_t> m_bytes;
    bool m_open = false;
};

class StoreWritebackTest : public storetest::StoreFolderTest {};

TEST_F(StoreWritebackTest, TakesTheDescriptorOnlyOfTheFileOpened)
{
    const std::string path = folder_ + "/store.db";
    const std::string other = folder_ + "/other.db";
    RealFile file(path);
    RealFile otherFile(other);
    ASSERT_TRUE(file.Open() && otherFile.Open());
    sqlite3_vfs renamed = *file.Vfs();
    renamed.zName = "another";
    struct Case {
        const char* what;
        const sqlite3_vfs* vfs;
        std::string path;
        bool attached;
    };
    const Case cases[] = {
        {"the file's own name", file.Vfs(), path, true},
        {"another file's name", file.Vfs(), other, false},
        {"a name no file has", file.Vfs(), folder_ + "/none.db", false},
        {"a VFS of another kind", &renamed, path, false},
    };
    for (const Case& c : cases) {
        StoreWriteback writeback;
        writeback.Attach(c.vfs, file.File(), c.path.c_str());
        EXPECT_EQ(writeback.Attached(), c.attached) << c.what;
    }
}

// How many of the file's cached pages are dirty, or -1 where the system cannot tell.
long long DirtyPages(int fd)
{
#ifdef SYS_cachestat
    const long number = SYS_cachestat;
#else
    const long number = 451;
#endif
    struct Range {
        std::uint64_t offset;
        std::uint64_t length;
    } range{0, 0};
    struct Stat {
        std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    if (syscall(number, fd, &range, &stat, 0) != 0) return -1;
    return static_cast<long long>(stat.dirty);
}

TEST_F(StoreWritebackTest, PagesWrittenPastTheMarkLeaveTheDirtyOnesWithoutASync)
{
    const std::string path = folder_ + "/store.db";
    RealFile file(path);
    ASSERT_TRUE(file.Open());
    StoreWriteback writeback;
    writeback.Attach(file.Vfs(), file.File(), path.c_str());
    ASSERT_TRUE(writeback.Attached());
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* held) {
        ::close(*held);
        delete held;
    });
    // In blocks of a store's longest run of pages: the default VFS writes at most 128 KB a call.
    const std::vector<unsigned char> block(64 * 1024, 0x5a);
    const std::int64_t blocks = StoreWriteback::kStartBytes / static_cast<std::int64_t>(block.size());
    for (std::int64_t i = 0; i < blocks; ++i) {
        const std::int64_t at = i * static_cast<std::int64_t>(block.size());
        ASSERT_EQ(file.File()->pMethods->xWrite(file.File(), block.data(), static_cast<int>(block.size()), at),
                  SQLITE_OK);
        writeback.Written(at, static_cast<std::int64_t>(block.size()));
    }
    if (DirtyPages(fd) < 0) GTEST_SKIP() << "the system tells no file's dirty pages";
    // The disk takes its time; the system's own write-out of these pages would come only after
    // half a minute or more, and no sync is made here.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (DirtyPages(fd) > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DirtyPages(fd), 0);
}

} // namespace
