/*
 * Builds a VFS that hands every call except opening to the VFS that was default when it was
 * registered, kept in its pAppData. Register fills in the sqlite3_vfs once. Each file it asks
 * SQLite to allocate is the layer's part, rounded up to 16 bytes, followed by the default VFS's
 * file. OpenReal and ControlUnmapped are helpers that a layer's own open and file-control
 * functions call on that inner file.
 */
#include "store/LayeredVfs.h"

#include "store/SqliteHeap.h"

namespace {

sqlite3_vfs* RealOf(sqlite3_vfs* vfs) { return LayeredVfs::Real(vfs); }

int VfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return RealOf(vfs)->xDelete(RealOf(vfs), name, syncDir); }

int VfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return RealOf(vfs)->xAccess(RealOf(vfs), name, flags, out);
}

int VfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return RealOf(vfs)->xFullPathname(RealOf(vfs), name, size, out);
}

void* VfsDlOpen(sqlite3_vfs* vfs, const char* name) { return RealOf(vfs)->xDlOpen(RealOf(vfs), name); }
void VfsDlError(sqlite3_vfs* vfs, int size, char* out) { RealOf(vfs)->xDlError(RealOf(vfs), size, out); }
void (*VfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return RealOf(vfs)->xDlSym(RealOf(vfs), handle, symbol);
}
void VfsDlClose(sqlite3_vfs* vfs, void* handle) { RealOf(vfs)->xDlClose(RealOf(vfs), handle); }
int VfsRandomness(sqlite3_vfs* vfs, int size, char* out) { return RealOf(vfs)->xRandomness(RealOf(vfs), size, out); }
int VfsSleep(sqlite3_vfs* vfs, int micro) { return RealOf(vfs)->xSleep(RealOf(vfs), micro); }
int VfsCurrentTime(sqlite3_vfs* vfs, double* out) { return RealOf(vfs)->xCurrentTime(RealOf(vfs), out); }
int VfsGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    // xGetLastError may be absent from the default VFS; then no error text is written and 0 is
    // returned.
    return RealOf(vfs)->xGetLastError ? RealOf(vfs)->xGetLastError(RealOf(vfs), size, out) : 0;
}

// The clock in milliseconds, from the older call where the default VFS lacks the newer one.
int VfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    sqlite3_vfs* real = RealOf(vfs);
    // The xCurrentTimeInt64 field exists only from version 2 of the struct, so the version is
    // checked before the pointer is read.
    if (real->iVersion >= 2 && real->xCurrentTimeInt64) return real->xCurrentTimeInt64(real, out);
    double day = 0;
    const int rc = real->xCurrentTime(real, &day);
    *out = static_cast<sqlite3_int64>(day * 86400000.0);
    return rc;
}

} // namespace

LayeredVfs::LayeredVfs(const char* name, size_t layerSize, OpenFile open)
    : m_name(name), m_layerSize(layerSize), m_open(open)
{
}

int LayeredVfs::OpenReal(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* real, int flags, int* outFlags)
{
    // Cleared first, so that a pMethods set after a failed open shows the default VFS left
    // something that must be closed.
    real->pMethods = nullptr;
    sqlite3_vfs* under = Real(vfs);
    const int rc = under->xOpen(under, name, real, flags, outFlags);
    if (rc != SQLITE_OK && real->pMethods) real->pMethods->xClose(real);
    return rc;
}

int LayeredVfs::ControlUnmapped(sqlite3_file* real, int op, void* arg)
{
    if (op == SQLITE_FCNTL_MMAP_SIZE) {
        // A mapping size of 0 keeps SQLite from mapping pages, so every read and write goes
        // through the layer.
        if (arg) *static_cast<sqlite3_int64*>(arg) = 0;
        return SQLITE_OK;
    }
    return real->pMethods->xFileControl(real, op, arg);
}

const char* LayeredVfs::Register()
{
    std::call_once(m_once, [this] {
        // SQLite takes its memory functions only before it is first used.
        SqliteHeap::Install();
        sqlite3_initialize();
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // With no default VFS, m_result stays SQLITE_ERROR, and since call_once has run, every
        // later Register call returns null.
        if (!real) return;
        m_vfs = sqlite3_vfs{};
        m_vfs.iVersion = 2;
        // For example, a layer part of 40 bytes rounds up to 48, and the default VFS's file size
        // is added to that.
        m_vfs.szOsFile = static_cast<int>(RealOffset(m_layerSize)) + real->szOsFile;
        m_vfs.mxPathname = real->mxPathname;
        m_vfs.zName = m_name;
        m_vfs.pAppData = real;
        m_vfs.xOpen = m_open;
        m_vfs.xDelete = VfsDelete;
        m_vfs.xAccess = VfsAccess;
        m_vfs.xFullPathname = VfsFullPathname;
        m_vfs.xDlOpen = VfsDlOpen;
        m_vfs.xDlError = VfsDlError;
        m_vfs.xDlSym = VfsDlSym;
        m_vfs.xDlClose = VfsDlClose;
        m_vfs.xRandomness = VfsRandomness;
        m_vfs.xSleep = VfsSleep;
        m_vfs.xCurrentTime = VfsCurrentTime;
        m_vfs.xGetLastError = VfsGetLastError;
        m_vfs.xCurrentTimeInt64 = VfsCurrentTimeInt64;
        // 0 registers it without making it the default.
        m_result = sqlite3_vfs_register(&m_vfs, 0);
    });
    return m_result == SQLITE_OK ? m_name : nullptr;
}
