#include "bench/store/BatchingVfs.h"

#include "store/LayeredVfs.h"
#include "store/PageWriteRun.h"

#include <sqlite3.h>

#include <new>

namespace storebench {
namespace {

// The page size the store uses, and the longest run held back (64 KiB), as in the cipher VFS.
constexpr int kPageSize = 1024;
constexpr int kMaxPendingPages = 64;

struct BatchingFile;
int WriteRun(BatchingFile* f, unsigned char* pages, int count, sqlite3_int64 offset);

struct BatchingFile {
    sqlite3_file base;  // must stay first: SQLite sees this struct as an sqlite3_file
    bool mainDb = false;
    sqlite3_file* real = nullptr;  // the default VFS's file, right after this struct
    // The main database's page writes, joined into runs as the cipher VFS joins them (which
    // copies each page too, to encipher it) and written as they are.
    PageWriteRun pending{kPageSize, kMaxPendingPages, [this](unsigned char* pages, int count, std::int64_t offset, int) {
                             return WriteRun(this, pages, count, offset);
                         }};
};

BatchingFile* AsBatching(sqlite3_file* file) { return reinterpret_cast<BatchingFile*>(file); }
const sqlite3_io_methods* RealMethods(BatchingFile* f) { return f->real->pMethods; }

int WriteRun(BatchingFile* f, unsigned char* pages, int count, sqlite3_int64 offset)
{
    return RealMethods(f)->xWrite(f->real, pages, count * kPageSize, offset);
}

int Flush(BatchingFile* f) { return f->pending.Flush(); }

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
        const int rc = f->pending.Add(bytes + at, offset + at, 0);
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
    return LayeredVfs::ControlUnmapped(f->real, op, arg);
}

// As the cipher VFS's: no shared memory (so no write-ahead log), no memory-mapped pages.
const sqlite3_io_methods kMethods =
    LayeredVfs::Methods<sizeof(BatchingFile)>(FileClose, FileRead, FileWrite, FileTruncate, FileSync, FileSizeOf, FileLock,
                                       FileUnlock, FileCheckReservedLock, FileControl);

int VfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    file->pMethods = nullptr;
    if (flags & SQLITE_OPEN_WAL) return SQLITE_CANTOPEN;
    auto* f = new (file) BatchingFile{};
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->real = LayeredVfs::RealFile(file, sizeof(BatchingFile));
    const int rc = LayeredVfs::OpenReal(vfs, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        f->~BatchingFile();
        return rc;
    }
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

} // namespace

const char* RegisterBatchingVfs()
{
    static LayeredVfs vfs(kBatchingVfsName, sizeof(BatchingFile), VfsOpen);
    return vfs.Register();
}

} // namespace storebench
