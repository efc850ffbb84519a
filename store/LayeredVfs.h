#pragma once
// A VFS registered over SQLite's default one that opens files its own way and leaves every other
// call (deleting, looking up and naming files, randomness, the clock, ...) to the default VFS.
// Each file of it is the layer's own part, then the default VFS's file right after it
// (RealFile), which the layer's open function opens through the default VFS (Real).
#include <cstddef>
#include <mutex>

#include <sqlite3.h>

class LayeredVfs {
public:
    using OpenFile = int (*)(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags);

    // A VFS named `name` (a string that outlives it) whose files hold `layerSize` bytes of the
    // layer's own before the default VFS's file, opened by `open`.
    LayeredVfs(const char* name, size_t layerSize, OpenFile open);
    LayeredVfs(const LayeredVfs&) = delete;
    LayeredVfs& operator=(const LayeredVfs&) = delete;

    // Registers the VFS once, not as the default; thread-safe. Returns its name, or null when
    // registration failed.
    const char* Register();

    // The default VFS under a VFS of this class.
    static sqlite3_vfs* Real(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
    // The default VFS's file within a file of a layer whose own part holds `layerSize` bytes.
    static sqlite3_file* RealFile(sqlite3_file* file, size_t layerSize)
    {
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + RealOffset(layerSize));
    }

    // Opens `real`, the default VFS's file within a layer's file, through the default VFS under
    // `vfs`; a failed open leaves it closed. Returns the default VFS's result.
    static int OpenReal(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* real, int flags, int* outFlags);

    // The io methods of a layer's files, whose own part holds `LayerSize` bytes: the layer's own
    // calls as named, the sector size and device characteristics of the default VFS's file, and
    // version 1: no shared memory (so no write-ahead log) and no memory-mapped pages.
    template <size_t LayerSize>
    static constexpr sqlite3_io_methods Methods(
        decltype(sqlite3_io_methods::xClose) close, decltype(sqlite3_io_methods::xRead) read,
        decltype(sqlite3_io_methods::xWrite) write, decltype(sqlite3_io_methods::xTruncate) truncate,
        decltype(sqlite3_io_methods::xSync) sync, decltype(sqlite3_io_methods::xFileSize) fileSize,
        decltype(sqlite3_io_methods::xLock) lock, decltype(sqlite3_io_methods::xUnlock) unlock,
        decltype(sqlite3_io_methods::xCheckReservedLock) checkReservedLock,
        decltype(sqlite3_io_methods::xFileControl) fileControl)
    {
        return sqlite3_io_methods{1, close, read, write, truncate, sync, fileSize, lock, unlock, checkReservedLock,
                                  fileControl, SectorSize<LayerSize>, DeviceCharacteristics<LayerSize>,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    }

    // Calls of a layer's file that go straight to the default VFS's file, for the layer's io
    // methods; `LayerSize` is the size of the layer's own part.
    template <size_t LayerSize>
    static int SectorSize(sqlite3_file* file)
    {
        sqlite3_file* real = RealFile(file, LayerSize);
        return real->pMethods->xSectorSize(real);
    }
    template <size_t LayerSize>
    static int DeviceCharacteristics(sqlite3_file* file)
    {
        sqlite3_file* real = RealFile(file, LayerSize);
        return real->pMethods->xDeviceCharacteristics(real);
    }
    // The file control of a layer that maps no pages into memory (whose reads and writes must go
    // through the layer): asked for a mapping size, it answers none; every other request goes to
    // the default VFS's file `real`.
    static int ControlUnmapped(sqlite3_file* real, int op, void* arg);

private:
    // The layer's own part rounded up to 16 bytes, so the default VFS's file is aligned for it.
    static constexpr size_t RealOffset(size_t layerSize) { return (layerSize + 15) & ~size_t(15); }

    const char* m_name;
    size_t m_layerSize;
    OpenFile m_open;
    sqlite3_vfs m_vfs{};
    std::once_flag m_once;
    int m_result = SQLITE_ERROR;
};
