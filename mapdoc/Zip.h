#pragma once
// Zip archives through handles: create an archive in a file or in memory and add entries
// to it; open an archive in a file or in memory, find an entry and extract it to memory.
// Every operation returns a result code (0 for success) and keeps it as the last result
// of its side (reading or writing), per thread.
#include "platform/base/WinTypes.h"

#include <cstdint>

using ZipResult = DWORD;

namespace zipresult {
constexpr ZipResult Ok = 0;
constexpr ZipResult NoFile = 0x200;          // opening or creating a file failed
constexpr ZipResult NoMemory = 0x300;        // the memory for an archive in memory was not granted
constexpr ZipResult WriteFailed = 0x400;
constexpr ZipResult NotFound = 0x500;        // no entry of that name
constexpr ZipResult More = 0x600;            // the buffer is full and more data remains
constexpr ZipResult Corrupt = 0x700;         // the entry's record is damaged (or declares too much)
constexpr ZipResult ReadFailed = 0x800;
constexpr ZipResult Password = 0x1000;       // wrong or missing password
constexpr ZipResult Args = 0x10000;          // null handle, index out of range, empty block, ...
constexpr ZipResult NotInMemory = 0x20000;
constexpr ZipResult MemorySize = 0x30000;    // the caller's block is too small
constexpr ZipResult FailedBefore = 0x40000;  // an earlier write of this archive failed
constexpr ZipResult Ended = 0x50000;         // the archive is finished already
constexpr ZipResult WrongKind = 0x80000;     // a reading handle given to a writing operation or back
constexpr ZipResult NotSetUp = 0x1000000;    // set up already, or no output
constexpr ZipResult Seek = 0x2000000;        // the output or input cannot seek
constexpr ZipResult Changed = 0x4000000;     // the entry's method or size changed while written
constexpr ZipResult Flate = 0x5000000;       // inflate or deflate failed, or the data is damaged
} // namespace zipresult

// Windows file attribute bits, as the entry record gives them.
namespace zipattr {
constexpr DWORD ReadOnly = 0x01;
constexpr DWORD Hidden = 0x02;
constexpr DWORD System = 0x04;
constexpr DWORD Directory = 0x10;
constexpr DWORD Archive = 0x20;
} // namespace zipattr

// An entry of an archive opened for reading. Times are Windows file times (100 ns steps
// since 1601-01-01 UTC).
struct ZipEntry {
    int index = -1;
    char name[MAX_PATH] = {};
    DWORD attr = 0;
    ULONGLONG atime = 0;
    ULONGLONG ctime = 0;
    ULONGLONG mtime = 0;
    LONG comp_size = 0;
    LONG unc_size = 0;
};

struct ZipHandle;

// Reading. The memory block stays the caller's and must live until the handle is closed.
ZipHandle* OpenZipFile(const char* fileName, const char* password);
ZipHandle* OpenZipMemory(const void* address, unsigned length, const char* password);
// Index -1 gives, in entry.index, the number of entries.
ZipResult GetZipItem(ZipHandle* handle, int index, ZipEntry* entry);
ZipResult FindZipItem(ZipHandle* handle, const char* name, bool ignoreCase, int* index, ZipEntry* entry);
// Extracts up to `size` bytes of the entry; More when data remains (call again for it).
ZipResult UnzipItemToMemory(ZipHandle* handle, int index, void* buffer, unsigned size);
ZipResult CloseZipU(ZipHandle* handle);

// Writing. CreateZipMemory without an address grows its own block as needed (`size` is
// the first allocation); with an address it writes into the caller's block of `size` bytes.
// A file archive replaces the file named only when it is closed successfully.
ZipHandle* CreateZipFile(const char* fileName, const char* password);
ZipHandle* CreateZipMemory(void* address, unsigned size, const char* password);
ZipResult ZipAddMemory(ZipHandle* handle, const char* name, const void* address, unsigned length);
// Finishes the archive and gives its bytes; they live until the handle is closed.
ZipResult ZipGetMemory(ZipHandle* handle, void** address, unsigned long* length);
bool IsZipHandleZ(ZipHandle* handle);
ZipResult CloseZipZ(ZipHandle* handle);

ZipResult GetLastZipResultU();
ZipResult GetLastZipResultZ();

// Entries whose declared uncompressed size passes this cap are refused as damaged
// (Corrupt) before anyone allocates room for them. Default 256 MB.
void SetZipMaxEntrySize(std::uint32_t bytes);
std::uint32_t GetZipMaxEntrySize();
