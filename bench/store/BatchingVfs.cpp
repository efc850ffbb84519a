#include "bench/store/BatchingVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace storebench {
namespace {

// The page size the store uses, and the longest run held back (64 KiB), as in the cipher VFS.
constexpr int kPageSize = 1024;
constexpr int kMaxPendingPages = 64;

struct BatchingFile {
    sqlite3_file base;  // must stay first: SQLite sees this struct as an sqlite3_file
    bool mainDb = false;
    sqlite3_file* real = nullptr;  // the default VFS's file, right after this struct
    std::unique_ptr<unsigned char[]> pending;
    int pendingPages = 0;
    sqlite3_int64 pendingOffset = 0;
};

constexpr int kRealOffset = static_cast<int>((sizeof(BatchingFile) + 15) & ~size_t(15));

sqlite3_vfs* RealVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
BatchingFile* AsBatching(sqlite3_file* file) { return reinterpret_cast<BatchingFile*>(file); }
const sqlite3_io_methods* RealMethods(BatchingFile* f) { return f->real->pMethods; }

// Writes the held-back run with one call.
int Flush(BatchingFile* f)
{
    if (f->pendingPages == 0) return SQLITE_OK;
    const int pages = f->pendingPages;
    f->pendingPages = 0;
    return RealMethods(f)->xWrite(f->real, f->pending.get(), pages * kPageSize, f->pendingOffset);
}

// Adds one whole page to the run, writing the run first when the page does not follow it and
// afterwards when it is full. The page is copied, as the cipher VFS copies it to encipher it.
int Queue(BatchingFile* f, const unsigned char* page, sqlite3_int64 offset)
{
    const bool follows = f->pendingPages > 0 && offset == f->pendingOffset + sqlite3_int64{f->pendingPages} * kPageSize;
    if (f->pendingPages > 0 && !follows) {
        const int rc = Flush(f);
        if (rc != SQLITE_OK) return rc;
    }
    if (!f->pending) {
        f->pending.reset(new (std::nothrow) unsigned char[size_t{kMaxPendingPages} * kPageSize]);
        if (!f->pending) return SQLITE_NOMEM;
    }
    if (f->pendingPages == 0) f->pendingOffset = offset;
    std::memcpy(f->pending.get() + size_t(f->pendingPages) * kPageSize, page, static_cast<size_t>(kPageSize));
    ++f->pendingPages;
    return f->pendingPages == kMaxPendingPages ? Flush(f) : SQLITE_OK;
}

int FileClose(sqlite3_file* file)
{
    BatchingFile* f = AsBatching(file);
    int rc = f->real->pMethods ? Flush(f) : SQLITE_OK;
    if (f->real->pMethods) {
        const int closed = f->real->pMethods->xClose(f->real);
        if (rc == SQLITE_OK) rc = closed;
    }
    f->~BatchingFile();
    file->pMethods = nullptr;
    return rc;
}

int FileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    BatchingFile* f = AsBatching(file);
    const int flushed = Flush(f);
    if (flushed != SQLITE_OK) return flushed;
    return RealMethods(f)->xRead(f->real, out, amount, offset);
}

int FileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    BatchingFile* f = AsBatching(file);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!f->mainDb || offset % kPageSize != 0 || amount % kPageSize != 0 || amount == 0) {
        const int flushed = Flush(f);
        if (flushed != SQLITE_OK) return flushed;
        return RealMethods(f)->xWrite(f->real, data, amount, offset);
    }
    for (int at = 0; at < amount; at += kPageSize) {
        const int rc = Queue(f, bytes + at, offset + at);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Every other call of the file writes the run first, as the cipher VFS's do.
int FileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    BatchingFile* f = AsBatching(file);
    const int flushed = Flush(f);
    return flushed != SQLITE_OK ? flushed : RealMethods(f)->xTruncate(f->real, size);
}

int FileSync(sqlite3_file* file, int flags)
{
    BatchingFile* f = AsBatching(file);
    const int flushed = Flush(f);
    return flushed != SQLITE_OK ? flushed : RealMethods(f)->xSync(f->real, flags);
}

int FileSizeOf(sqlite3_file* file, sqlite3_int64* size)
{
    BatchingFile* f = AsBatching(file);
    const int flushed = Flush(f);
    return flushed != SQLITE_OK ? flushed : RealMethods(f)->xFileSize(f->real, size);
}

int FileLock(sqlite3_file* file, int level)
{
    BatchingFile* f = AsBatching(file);
    const int flushed = Flush(f);
    return flushed != SQLITE_OK ? flushed : RealMethods(f)->xLock(f->real, level);
}

int FileUnlock(sqlite3_file* file, int level)
{
    BatchingFile* f = AsBatching(file);
    const int flushed = Flush(f);
    const int rc = RealMethods(f)->xUnlock(f->real, level);
    return flushed != SQLITE_OK ? flushed : rc;
}

int FileCheckReservedLock(sqlite3_file* file, int* out)
{
    BatchingFile* f = AsBatching(file);
    return RealMethods(f)->xCheckReservedLock(f->real, out);
}

int FileControl(sqlite3_file* file, int op, void* arg)
{
    BatchingFile* f = AsBatching(file);
    const int flushed = Flush(f);
    if (flushed != SQLITE_OK) return flushed;
    // No memory-mapped reads, as on the enciphered store.
    if (op == SQLITE_FCNTL_MMAP_SIZE) {
        if (arg) *static_cast<sqlite3_int64*>(arg) = 0;
        return SQLITE_OK;
    }
    return RealMethods(f)->xFileControl(f->real, op, arg);
}

int FileSectorSize(sqlite3_file* file) { return RealMethods(AsBatching(file))->xSectorSize(AsBatching(file)->real); }

int FileDeviceCharacteristics(sqlite3_file* file)
{
    return RealMethods(AsBatching(file))->xDeviceCharacteristics(AsBatching(file)->real);
}

// Version 1, as the cipher VFS: no shared memory (so no write-ahead log), no memory-mapped pages.
const sqlite3_io_methods kMethods = {
    1,
    FileClose,
    FileRead,
    FileWrite,
    FileTruncate,
    FileSync,
    FileSizeOf,
    FileLock,
    FileUnlock,
    FileCheckReservedLock,
    FileControl,
    FileSectorSize,
    FileDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int VfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    file->pMethods = nullptr;
    if (flags & SQLITE_OPEN_WAL) return SQLITE_CANTOPEN;
    auto* f = new (file) BatchingFile{};
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
    f->real->pMethods = nullptr;
    sqlite3_vfs* real = RealVfs(vfs);
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~BatchingFile();
        return rc;
    }
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

int VfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return RealVfs(vfs)->xDelete(RealVfs(vfs), name, syncDir); }
int VfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return RealVfs(vfs)->xAccess(RealVfs(vfs), name, flags, out);
}
int VfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return RealVfs(vfs)->xFullPathname(RealVfs(vfs), name, size, out);
}
void* VfsDlOpen(sqlite3_vfs* vfs, const char* name) { return RealVfs(vfs)->xDlOpen(RealVfs(vfs), name); }
void VfsDlError(sqlite3_vfs* vfs, int size, char* out) { RealVfs(vfs)->xDlError(RealVfs(vfs), size, out); }
void (*VfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return RealVfs(vfs)->xDlSym(RealVfs(vfs), handle, symbol);
}
void VfsDlClose(sqlite3_vfs* vfs, void* handle) { RealVfs(vfs)->xDlClose(RealVfs(vfs), handle); }
int VfsRandomness(sqlite3_vfs* vfs, int size, char* out) { return RealVfs(vfs)->xRandomness(RealVfs(vfs), size, out); }
int VfsSleep(sqlite3_vfs* vfs, int micro) { return RealVfs(vfs)->xSleep(RealVfs(vfs), micro); }
int VfsCurrentTime(sqlite3_vfs* vfs, double* out) { return RealVfs(vfs)->xCurrentTime(RealVfs(vfs), out); }
int VfsGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return RealVfs(vfs)->xGetLastError ? RealVfs(vfs)->xGetLastError(RealVfs(vfs), size, out) : 0;
}
int VfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    sqlite3_vfs* real = RealVfs(vfs);
    if (real->iVersion >= 2 && real->xCurrentTimeInt64) return real->xCurrentTimeInt64(real, out);
    double day = 0;
    const int rc = real->xCurrentTime(real, &day);
    *out = static_cast<sqlite3_int64>(day * 86400000.0);
    return rc;
}

sqlite3_vfs g_vfs;

} // namespace

const char* RegisterBatchingVfs()
{
    static int result = SQLITE_ERROR;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        if (!real) return;
        g_vfs = sqlite3_vfs{};
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = kRealOffset + real->szOsFile;
        g_vfs.mxPathname = real->mxPathname;
        g_vfs.zName = kBatchingVfsName;
        g_vfs.pAppData = real;
        g_vfs.xOpen = VfsOpen;
        g_vfs.xDelete = VfsDelete;
        g_vfs.xAccess = VfsAccess;
        g_vfs.xFullPathname = VfsFullPathname;
        g_vfs.xDlOpen = VfsDlOpen;
        g_vfs.xDlError = VfsDlError;
        g_vfs.xDlSym = VfsDlSym;
        g_vfs.xDlClose = VfsDlClose;
        g_vfs.xRandomness = VfsRandomness;
        g_vfs.xSleep = VfsSleep;
        g_vfs.xCurrentTime = VfsCurrentTime;
        g_vfs.xGetLastError = VfsGetLastError;
        g_vfs.xCurrentTimeInt64 = VfsCurrentTimeInt64;
        result = sqlite3_vfs_register(&g_vfs, 0);
    });
    return result == SQLITE_OK ? kBatchingVfsName : nullptr;
}

} // namespace storebench
