#pragma once
// A VFS layered over SQLite's default one that keeps store files enciphered on disk:
// - the main database file: every 1024-byte block is a page enciphered whole (the page
//   callback of store/PageCipher.h, the file's codec context); without a context the file
//   reads as zeros and refuses writes, so an unkeyed connection never touches a store in clear;
// - its rollback journal: page images are enciphered with the read key, the journal header,
//   page numbers and checksums stay as SQLite writes them, so a hot journal rolls back
//   through any connection keyed the same way; a journal of an unkeyed database is refused;
// - statement journals, temporary databases and sort files: enciphered as a stream under a
//   key that lives only in this process (those files are deleted when they close);
// - write-ahead logs and memory-mapped I/O are not offered;
// - store pages that SQLite reads one after another (a long value's overflow pages, up or down
//   the file) are read ahead in runs of up to 64 KiB and kept deciphered only while the file
//   holds a lock that keeps other connections from writing it.
#include "store/PageCipher.h"

#include <memory>

struct sqlite3_file;

namespace storecipher {

constexpr const char* kVfsName = "brellix-cipher";

// Registers the VFS once; thread-safe. Returns its name, or null when registration failed.
const char* RegisterCipherVfs();

// The codec context of a main database file of this VFS, or none.
std::shared_ptr<CodecContext> FileContext(sqlite3_file* file);

// Installs (or, with none, removes) the codec context of a main database file of this VFS.
// False when the file does not belong to this VFS or is not a main database.
bool InstallFileContext(sqlite3_file* file, std::shared_ptr<CodecContext> context);

// While alive, store files that this thread opens (an ATTACH of another store, for one) are
// keyed with `key` from the start, as SQLite reads a database's header when it opens it.
class OpenKeyScope {
public:
    OpenKeyScope(const void* key, int length);
    ~OpenKeyScope();
    OpenKeyScope(const OpenKeyScope&) = delete;
    OpenKeyScope& operator=(const OpenKeyScope&) = delete;
};

// The errno of the last write of the store's files that failed on this thread (0 when none has
// since the last call): why the write failed (no room, no permission), which SQLite's own
// report of the error may have lost. Taken once.
int TakeLastWriteErrno();

} // namespace storecipher
