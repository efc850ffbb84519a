#include "store/CipherVfs.h"

#include "store/LayeredVfs.h"
#include "store/PageReadAhead.h"
#include "store/FileWriteRun.h"
#include "store/PageWriteRun.h"
#include "store/StoreWriteback.h"

#include <sqlite3.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace storecipher {
namespace {

enum class FileKind {
    MainDb,       // the store: page cipher
    MainJournal,  // its rollback journal: page images enciphered
    Temp,         // private temporary files: stream cipher under the process key
    Plain,        // super-journals, which hold only file names
};

// The longest run of page writes held back: 64 KiB.
constexpr int kMaxPendingPages = 64;
// The longest run of journal writes held back: about 126 records of 1 KiB pages.
constexpr int kJournalRunBytes = 128 * 1024;

struct CipherFile;
int WriteStoreRun(CipherFile* f, unsigned char* pages, int count, sqlite3_int64 offset, int op);
int WriteJournalRun(CipherFile* f, const unsigned char* bytes, int length, sqlite3_int64 offset);

struct CipherFile {
    sqlite3_file base;  // must stay first: SQLite sees this struct as an sqlite3_file
    FileKind kind = FileKind::Plain;
    sqlite3_file* real = nullptr;  // the default VFS's file, right after this struct
    std::shared_ptr<CodecContext> context;
    std::unique_ptr<CRijndael> streamCipher;  // Temp files
    unsigned char nonce[8] = {};
    // The store's page writes that follow one another, up or down the file (tagged with their page
    // operation), held in clear until the run is full, another write does not join it, or the
    // file is read, synced, sized, locked or closed: then they are enciphered side by side and
    // written with one call (see WriteStoreRun).
    PageWriteRun pending{kPageSize, kMaxPendingPages,
                         [this](unsigned char* pages, int count, std::int64_t offset, int op) {
                             return WriteStoreRun(this, pages, count, offset, op);
                         }};
    // The rollback journal's writes that follow one another (its records, each written by SQLite
    // as three calls), held back and written with one call (see WriteJournal).
    FileWriteRun journalRun{kJournalRunBytes, [this](const unsigned char* bytes, int length, std::int64_t offset) {
                                return WriteJournalRun(this, bytes, length, offset);
                            }};
    // A store's open rollback journal, whose held-back writes go out before any write, size
    // change, lock or unlock of the store (the journal records that restore a page reach the file
    // before the page is changed there, or another connection may look at it), and the journal's
    // store.
    CipherFile* journal = nullptr;
    CipherFile* store = nullptr;
    // The store's pages that follow a run of page reads, read with one call and deciphered
    // before SQLite asks for them (see ReadAhead). Kept only while this file holds a lock that
    // keeps other connections from writing, and dropped at any write, size change or key change.
    std::unique_ptr<unsigned char[]> ahead;
    sqlite3_int64 aheadOffset = 0;
    int aheadPages = 0;
    sqlite3_int64 lastRead = -1;  // the offset of the last page read, for telling runs
    int runPages = 0;             // how many pages to read ahead next in the run
    // A run that goes on past the longest read ahead: its pages read and deciphered by helper
    // threads (see StreamPages). While it is active, nothing but its own reads touches the file
    // underneath: every other call of this file stops it first (Settle).
    std::unique_ptr<PageReadAhead> stream;
    int lockLevel = SQLITE_LOCK_NONE;
    // The store's written pages sent to the disk ahead of the commit's sync.
    StoreWriteback writeback;
    // Set once SQLite asked for a write-ahead log of this store: with one, a connection keeps
    // its shared lock while others commit, so nothing is read ahead any more.
    bool logAsked = false;
};

// Pages read ahead at the start of a run of page reads, and at most (64 KiB).
constexpr int kFirstAheadPages = 8;
constexpr int kMaxAheadPages = 64;

// The key for store files opened by this thread without one (see OpenKeyScope).
thread_local std::shared_ptr<CodecContext> t_openKey;

thread_local int t_lastWriteErrno = 0;

CipherFile* AsCipher(sqlite3_file* file) { return reinterpret_cast<CipherFile*>(file); }
const sqlite3_io_methods* RealMethods(CipherFile* f) { return f->real->pMethods; }

// The key of the temporary files: random, made once per process, never stored.
const unsigned char* ProcessKey()
{
    static unsigned char key[16];
    static std::once_flag once;
    std::call_once(once, [] {
        size_t got = 0;
        while (got < sizeof key) {
            const ssize_t n = getrandom(key + got, sizeof key - got, 0);
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (errno != EINTR) {
                // No getrandom: SQLite's own source, which reads the system's random device.
                sqlite3_randomness(static_cast<int>(sizeof key - got), key + got);
                got = sizeof key;
            }
        }
    });
    return key;
}

// XORs bytes [offset, offset + length) of a temporary file with AES-128 in counter mode:
// keystream block i is E(nonce || i).
void ApplyStream(CipherFile* f, unsigned char* data, size_t length, sqlite3_int64 offset)
{
    size_t done = 0;
    while (done < length) {
        const sqlite3_uint64 position = static_cast<sqlite3_uint64>(offset) + done;
        const sqlite3_uint64 index = position / 16;
        const size_t skip = static_cast<size_t>(position % 16);
        unsigned char counter[16];
        std::memcpy(counter, f->nonce, 8);
        for (int i = 0; i < 8; ++i) counter[8 + i] = static_cast<unsigned char>(index >> (56 - 8 * i));
        unsigned char stream[16];
        f->streamCipher->EncipherBlock(reinterpret_cast<const char*>(counter), reinterpret_cast<char*>(stream));
        const size_t n = std::min(length - done, 16 - skip);
        for (size_t i = 0; i < n; ++i) data[done + i] ^= stream[skip + i];
        done += n;
    }
}

bool IsJournalPageImage(int amount, sqlite3_int64 offset)
{
    // A journal record is a 4-byte page number, the page and a 4-byte checksum, and records
    // start at multiples of 8 after the header (whose chunks start at multiples of 8 too).
    // So page images, and only they, are whole pages at an offset of 4 modulo 8.
    return amount >= kPageSize && amount % kPageSize == 0 && offset % 8 == 4;
}

sqlite3_int64 FileSize(CipherFile* f)
{
    sqlite3_int64 size = 0;
    if (RealMethods(f)->xFileSize(f->real, &size) != SQLITE_OK) return 0;
    return size;
}

// Writes the held-back journal writes of a store, if it has a journal open.
int FlushJournalOf(CipherFile* store) { return store->journal ? store->journal->journalRun.Flush() : SQLITE_OK; }

// Writes a held-back run of store pages: enciphered side by side (each page on its own chain,
// so the bytes are those of one write per page) and handed to the file in one call. SQLite
// writes store pages only under its exclusive lock and syncs or unlocks the file before another
// connection may read it, and every call of this file that looks at its bytes or its size writes
// the run first, so nobody sees the file without it. A failed write reports its error to the call
// that wrote the run (the sync of a commit, for one).
int WriteStoreRun(CipherFile* f, unsigned char* pages, int count, sqlite3_int64 offset, int op)
{
    const int journalled = FlushJournalOf(f);
    if (journalled != SQLITE_OK) return journalled;
    EncipherPages(f->context.get(), pages, count, op);
    errno = 0;
    const int rc = RealMethods(f)->xWrite(f->real, pages, count * kPageSize, offset);
    if (rc != SQLITE_OK) {
        t_lastWriteErrno = errno;
        return rc;
    }
    f->writeback.Written(offset, sqlite3_int64{count} * kPageSize);
    return rc;
}

int WriteJournalRun(CipherFile* f, const unsigned char* bytes, int length, sqlite3_int64 offset)
{
    errno = 0;
    const int rc = RealMethods(f)->xWrite(f->real, bytes, length, offset);
    if (rc != SQLITE_OK) t_lastWriteErrno = errno;
    return rc;
}

// The held-back writes of the file: a store's run of pages, a journal's run of records.
int FlushPending(CipherFile* f) { return f->kind == FileKind::MainJournal ? f->journalRun.Flush() : f->pending.Flush(); }

// Reads and deciphers whole pages of the store into `out` (`amount` bytes at `offset`,
// both page-aligned). Pages wholly or partly beyond the end of the file read as zeros.
int ReadStorePages(CipherFile* f, unsigned char* out, int amount, sqlite3_int64 offset)
{
    const int rc = RealMethods(f)->xRead(f->real, out, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    sqlite3_int64 valid = amount;
    if (rc == SQLITE_IOERR_SHORT_READ) valid = std::max<sqlite3_int64>(0, FileSize(f) - offset);
    for (int at = 0; at < amount; at += kPageSize) {
        if (at + kPageSize <= valid)
            PageCallback(f->context.get(), out + at, 0, kPageRead);
        else
            std::memset(out + at, 0, static_cast<size_t>(kPageSize));
    }
    return valid >= amount ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}

void DropReadAhead(CipherFile* f)
{
    if (f->stream) f->stream->Stop();
    f->aheadPages = 0;
    f->lastRead = -1;
    f->runPages = 0;
}

// Before a call that touches the file underneath: the helpers stop reading it, and the held-back
// run of page writes goes out.
int Settle(CipherFile* f)
{
    if (f->stream) f->stream->Stop();
    return FlushPending(f);
}

// A chunk of store pages read and deciphered for the stream, on a helper thread or SQLite's, beside
// the reads of other chunks. Only the file's own read (SQLite's reads of a file at several places
// at once do not disturb one another) and the read key are used, which nothing changes while the
// stream is active.
bool ReadChunk(CipherFile* f, unsigned char* bytes, int pages, sqlite3_int64 offset)
{
    if (RealMethods(f)->xRead(f->real, bytes, pages * kPageSize, offset) != SQLITE_OK) return false;
    const CodecContext* context = f->context.get();
    if (context && context->readCipher)
        context->readCipher->DecipherChainsCbc(reinterpret_cast<const char*>(bytes), reinterpret_cast<char*>(bytes),
                                               kPageSize, static_cast<size_t>(pages));
    return true;
}

// The page at `offset` from a stream of pages read ahead from it up to `fileSize` by the helpers;
// false, with no stream, when one cannot be started or its first chunk cannot be read.
bool StreamPages(CipherFile* f, unsigned char* out, sqlite3_int64 offset, sqlite3_int64 fileSize)
{
    if (!f->stream) {
        try {
            f->stream = std::make_unique<PageReadAhead>(
                kPageSize, [f](unsigned char* bytes, int pages, std::int64_t at) { return ReadChunk(f, bytes, pages, at); });
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (f->stream->Start(offset, fileSize) && f->stream->Take(offset, out)) return true;
    f->stream->Stop();
    return false;
}

// One page of the store for SQLite, which reads a long value's overflow pages (and a table's
// leaves) one by one, mostly one after the other. A page read right after the one before it
// starts or continues a run: the pages that follow it are read with one call, deciphered and
// kept, the run reading further ahead each time up to 64 KiB, so a walk over many pages costs
// a call and a copy per page instead of a call per page. A run that goes on past the longest read
// ahead (a long value's overflow pages) is read further by helper threads, several chunks ahead
// of SQLite, which then only copies its pages. Pages are read ahead only while this file holds at
// least a shared lock: until it lets go of it no other connection may write the store, and every
// write, size change or key change of its own drops them.
int ReadOnePage(CipherFile* f, unsigned char* out, sqlite3_int64 offset)
{
    const sqlite3_int64 last = f->lastRead;
    f->lastRead = offset;
    if (f->stream && f->stream->Active()) {
        if (f->stream->Take(offset, out)) return SQLITE_OK;
        f->stream->Stop();
    }
    if (f->aheadPages > 0 && offset >= f->aheadOffset &&
        offset < f->aheadOffset + sqlite3_int64{f->aheadPages} * kPageSize) {
        std::memcpy(out, f->ahead.get() + (offset - f->aheadOffset), static_cast<size_t>(kPageSize));
        return SQLITE_OK;
    }
    f->aheadPages = 0;
    const bool forward = offset == last + kPageSize;
    const bool backward = offset == last - kPageSize;
    const bool longRun = forward && f->runPages == kMaxAheadPages;
    f->runPages = forward || backward ? std::min(kMaxAheadPages, std::max(kFirstAheadPages, f->runPages * 2)) : 0;
    const bool mayReadAhead = f->runPages > 0 && f->lockLevel >= SQLITE_LOCK_SHARED && !f->logAsked;
    const sqlite3_int64 fileSize = mayReadAhead ? FileSize(f) : 0;
    if (mayReadAhead && longRun && StreamPages(f, out, offset, fileSize)) return SQLITE_OK;
    // A run that goes down the file reads the pages before this one, up to it.
    const sqlite3_int64 first =
        backward ? std::max<sqlite3_int64>(0, offset - sqlite3_int64{f->runPages - 1} * kPageSize) : offset;
    const auto pages = static_cast<int>(
        std::min<sqlite3_int64>(backward ? (offset - first) / kPageSize + 1 : f->runPages, (fileSize - first) / kPageSize));
    if (pages < 2 || offset >= first + sqlite3_int64{pages} * kPageSize) return ReadStorePages(f, out, kPageSize, offset);
    if (!f->ahead) {
        f->ahead.reset(new (std::nothrow) unsigned char[size_t{kMaxAheadPages} * kPageSize]);
        if (!f->ahead) return ReadStorePages(f, out, kPageSize, offset);
    }
    const int rc = ReadStorePages(f, f->ahead.get(), pages * kPageSize, first);
    if (rc != SQLITE_OK) return ReadStorePages(f, out, kPageSize, offset);
    f->aheadOffset = first;
    f->aheadPages = pages;
    std::memcpy(out, f->ahead.get() + (offset - first), static_cast<size_t>(kPageSize));
    return SQLITE_OK;
}

// Walks the store's pages that bytes [offset, offset + amount) touch, each read whole and
// deciphered into a page buffer (one past the end of the file reads as zeros), and hands it to
// `use(page, pageStart, skip, n, done)`: the range's `n` bytes at `done` are the page's at `skip`.
// Returns the first error of a read or of `use`, else SQLITE_IOERR_SHORT_READ when a page was
// short, else SQLITE_OK.
template <typename Use>
int ForEachTouchedPage(CipherFile* f, sqlite3_int64 offset, int amount, Use use)
{
    int result = SQLITE_OK;
    unsigned char page[kPageSize];
    for (int done = 0; done < amount;) {
        const sqlite3_int64 position = offset + done;
        const sqlite3_int64 pageStart = position - position % kPageSize;
        const int skip = static_cast<int>(position - pageStart);
        const int n = std::min(amount - done, kPageSize - skip);
        const int rc = ReadStorePages(f, page, kPageSize, pageStart);
        if (rc == SQLITE_IOERR_SHORT_READ)
            result = SQLITE_IOERR_SHORT_READ;
        else if (rc != SQLITE_OK)
            return rc;
        const int used = use(page, pageStart, skip, n, done);
        if (used != SQLITE_OK) return used;
        done += n;
    }
    return result;
}

int ReadMainDb(CipherFile* f, unsigned char* out, int amount, sqlite3_int64 offset)
{
    const int flushed = FlushPending(f);
    if (flushed != SQLITE_OK) return flushed;
    if (!f->context) {
        std::memset(out, 0, static_cast<size_t>(amount));
        return SQLITE_IOERR_SHORT_READ;
    }
    if (offset % kPageSize == 0 && amount == kPageSize) return ReadOnePage(f, out, offset);
    if (f->stream) f->stream->Stop();
    if (offset % kPageSize == 0 && amount % kPageSize == 0) return ReadStorePages(f, out, amount, offset);
    // A slice of pages (the header of page 1, for instance): read each page whole.
    return ForEachTouchedPage(f, offset, amount, [&](unsigned char* page, sqlite3_int64, int skip, int n, int done) {
        std::memcpy(out + done, page + skip, static_cast<size_t>(n));
        return SQLITE_OK;
    });
}

int WriteMainDb(CipherFile* f, const unsigned char* data, int amount, sqlite3_int64 offset)
{
    if (!f->context || !f->context->writeKey) return SQLITE_IOERR_WRITE;
    DropReadAhead(f);
    // Pages that a failed key change restores from the journal are old pages: they keep the
    // old (read) key, as journal pages do.
    const int op = f->context->changingKey && f->context->rollingBack ? kPageWriteJournal : kPageWriteStore;
    if (offset % kPageSize == 0 && amount % kPageSize == 0) {
        for (int at = 0; at < amount; at += kPageSize) {
            const int rc = f->pending.Add(data + at, offset + at, op);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }
    // A write that is not made of whole pages: read each page, change it, write it whole.
    int flushed = FlushPending(f);
    if (flushed == SQLITE_OK) flushed = FlushJournalOf(f);
    if (flushed != SQLITE_OK) return flushed;
    const int rc =
        ForEachTouchedPage(f, offset, amount, [&](unsigned char* page, sqlite3_int64 pageStart, int skip, int n, int done) {
            std::memcpy(page + skip, data + done, static_cast<size_t>(n));
            const void* copy = PageCallback(f->context.get(), page, 0, op);
            return RealMethods(f)->xWrite(f->real, copy, kPageSize, pageStart);
        });
    // Pages past the end of the file read as zeros and are written whole: not a failure here.
    return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_OK : rc;
}

// True when page 1 of the store deciphers to an SQLite header, or the store has no page 1 yet.
bool KeyOpensStore(CipherFile* mainFile)
{
    if (Settle(mainFile) != SQLITE_OK) return false;
    unsigned char page[kPageSize];
    const int rc = ReadStorePages(mainFile, page, kPageSize, 0);
    if (rc == SQLITE_IOERR_SHORT_READ) return FileSize(mainFile) < kPageSize;
    return rc == SQLITE_OK && std::memcmp(page, "SQLite format 3", 16) == 0;
}

int ReadJournal(CipherFile* f, unsigned char* out, int amount, sqlite3_int64 offset)
{
    const int flushed = FlushPending(f);
    if (flushed != SQLITE_OK) return flushed;
    const int rc = RealMethods(f)->xRead(f->real, out, amount, offset);
    if (!IsJournalPageImage(amount, offset)) return rc;
    if (rc == SQLITE_IOERR_SHORT_READ) {
        // A record cut short by a crash: SQLite stops the playback here.
        std::memset(out, 0, static_cast<size_t>(amount));
        return rc;
    }
    if (rc != SQLITE_OK) return rc;
    for (int at = 0; at < amount; at += kPageSize) PageCallback(f->context.get(), out + at, 0, kPageRead);
    if (f->context->changingKey) f->context->rollingBack = true;
    return SQLITE_OK;
}

// The journal's writes are held back while each follows the one before (SQLite appends record
// after record, each as three writes), and written with one call: when the run is full, before a
// write elsewhere in the journal, whenever the journal is read, synced, sized, truncated or
// closed, and before its store's file is written, truncated, locked or unlocked. Page images are
// enciphered as they join the run.
int WriteJournal(CipherFile* f, const unsigned char* data, int amount, sqlite3_int64 offset)
{
    // A 512-byte page image (a store made elsewhere with that page size) cannot be enciphered
    // as the journal's readers expect: refuse it rather than write it in clear.
    if (amount == kPageSize / 2 && offset % 8 == 4) return SQLITE_IOERR_WRITE;
    const bool image = IsJournalPageImage(amount, offset);
    int rc = SQLITE_OK;
    if (unsigned char* at = f->journalRun.Place(amount, offset, rc)) {
        if (!image) {
            std::memcpy(at, data, static_cast<size_t>(amount));
            return SQLITE_OK;
        }
        for (int done = 0; done < amount; done += kPageSize) {
            const void* copy =
                PageCallback(f->context.get(), const_cast<unsigned char*>(data + done), 0, kPageWriteJournal);
            std::memcpy(at + done, copy, static_cast<size_t>(kPageSize));
        }
        return SQLITE_OK;
    }
    if (rc != SQLITE_OK) return rc;
    // Longer than a run: written at once, after the run.
    rc = f->journalRun.Flush();
    if (rc != SQLITE_OK) return rc;
    if (!image) return RealMethods(f)->xWrite(f->real, data, amount, offset);
    for (int at = 0; at < amount; at += kPageSize) {
        const void* copy = PageCallback(f->context.get(), const_cast<unsigned char*>(data + at), 0, kPageWriteJournal);
        rc = RealMethods(f)->xWrite(f->real, copy, kPageSize, offset + at);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int ReadTemp(CipherFile* f, unsigned char* out, int amount, sqlite3_int64 offset)
{
    const int rc = RealMethods(f)->xRead(f->real, out, amount, offset);
    if (rc == SQLITE_OK) {
        ApplyStream(f, out, static_cast<size_t>(amount), offset);
    } else if (rc == SQLITE_IOERR_SHORT_READ) {
        const sqlite3_int64 valid = std::clamp<sqlite3_int64>(FileSize(f) - offset, 0, amount);
        ApplyStream(f, out, static_cast<size_t>(valid), offset);
    }
    return rc;
}

int WriteTemp(CipherFile* f, const unsigned char* data, int amount, sqlite3_int64 offset)
{
    unsigned char chunk[4096];
    int done = 0;
    while (done < amount) {
        const int n = std::min<int>(amount - done, sizeof chunk);
        std::memcpy(chunk, data + done, static_cast<size_t>(n));
        ApplyStream(f, chunk, static_cast<size_t>(n), offset + done);
        const int rc = RealMethods(f)->xWrite(f->real, chunk, n, offset + done);
        if (rc != SQLITE_OK) return rc;
        done += n;
    }
    return SQLITE_OK;
}

// sqlite3_io_methods ---------------------------------------------------------------------

int FileClose(sqlite3_file* file)
{
    CipherFile* f = AsCipher(file);
    DropReadAhead(f);
    int rc = f->real->pMethods ? FlushPending(f) : SQLITE_OK;
    if (f->store && f->store->journal == f) f->store->journal = nullptr;
    if (f->journal && f->journal->store == f) f->journal->store = nullptr;
    if (f->real->pMethods) {
        const int closed = f->real->pMethods->xClose(f->real);
        if (rc == SQLITE_OK) rc = closed;
    }
    f->~CipherFile();
    file->pMethods = nullptr;
    return rc;
}

int FileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    CipherFile* f = AsCipher(file);
    auto* bytes = static_cast<unsigned char*>(out);
    switch (f->kind) {
    case FileKind::MainDb: return ReadMainDb(f, bytes, amount, offset);
    case FileKind::MainJournal: return ReadJournal(f, bytes, amount, offset);
    case FileKind::Temp: return ReadTemp(f, bytes, amount, offset);
    case FileKind::Plain: break;
    }
    return RealMethods(f)->xRead(f->real, out, amount, offset);
}

int WriteAny(CipherFile* f, const void* data, int amount, sqlite3_int64 offset)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    switch (f->kind) {
    case FileKind::MainDb: return WriteMainDb(f, bytes, amount, offset);
    case FileKind::MainJournal: return WriteJournal(f, bytes, amount, offset);
    case FileKind::Temp: return WriteTemp(f, bytes, amount, offset);
    case FileKind::Plain: break;
    }
    return RealMethods(f)->xWrite(f->real, data, amount, offset);
}

int FileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    errno = 0;
    const int rc = WriteAny(AsCipher(file), data, amount, offset);
    // Taken now: by the time SQLite asks for the cause, other calls have set errno again.
    if (rc != SQLITE_OK) t_lastWriteErrno = errno;
    return rc;
}

int FileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    CipherFile* f = AsCipher(file);
    if (f->kind == FileKind::MainDb && !f->context) return SQLITE_IOERR_TRUNCATE;
    DropReadAhead(f);
    int flushed = FlushPending(f);
    if (flushed == SQLITE_OK && f->kind == FileKind::MainDb) flushed = FlushJournalOf(f);
    if (flushed != SQLITE_OK) return flushed;
    return RealMethods(f)->xTruncate(f->real, size);
}

int FileSync(sqlite3_file* file, int flags)
{
    CipherFile* f = AsCipher(file);
    const int flushed = Settle(f);
    if (flushed != SQLITE_OK) return flushed;
    return RealMethods(f)->xSync(f->real, flags);
}

int FileSizeOf(sqlite3_file* file, sqlite3_int64* size)
{
    CipherFile* f = AsCipher(file);
    const int flushed = Settle(f);
    if (flushed != SQLITE_OK) return flushed;
    return RealMethods(f)->xFileSize(f->real, size);
}

// Before the store's lock changes: its held-back run of pages goes out, and its journal's run of
// records, so that whoever takes the lock next (another connection, or one that finds the journal
// hot after a crash) finds every record SQLite wrote before the call.
int SettleLocked(CipherFile* f)
{
    const int flushed = Settle(f);
    if (flushed != SQLITE_OK || f->kind != FileKind::MainDb) return flushed;
    return FlushJournalOf(f);
}

int FileLock(sqlite3_file* file, int level)
{
    CipherFile* f = AsCipher(file);
    const int flushed = SettleLocked(f);
    if (flushed != SQLITE_OK) return flushed;
    const int rc = RealMethods(f)->xLock(f->real, level);
    if (rc == SQLITE_OK) f->lockLevel = std::max(f->lockLevel, level);
    return rc;
}

int FileUnlock(sqlite3_file* file, int level)
{
    // The runs reach the files before another connection may read them, and pages read ahead
    // go: once the lock is let go, another connection may write the store.
    CipherFile* f = AsCipher(file);
    const int flushed = SettleLocked(f);
    DropReadAhead(f);
    f->lockLevel = std::min(f->lockLevel, level);
    const int rc = RealMethods(f)->xUnlock(f->real, level);
    return flushed != SQLITE_OK ? flushed : rc;
}

int FileCheckReservedLock(sqlite3_file* file, int* out)
{
    CipherFile* f = AsCipher(file);
    if (f->stream) f->stream->Stop();
    return RealMethods(f)->xCheckReservedLock(f->real, out);
}

int FileControl(sqlite3_file* file, int op, void* arg)
{
    CipherFile* f = AsCipher(file);
    // SQLite syncs a commit through this call too (even where it leaves out the sync itself),
    // and others look at the file: the held-back run goes first.
    const int flushed = Settle(f);
    if (flushed != SQLITE_OK) return flushed;
    // Memory-mapped reads would bypass the cipher.
    return LayeredVfs::ControlUnmapped(f->real, op, arg);
}

const sqlite3_io_methods kMethods =
    LayeredVfs::Methods<sizeof(CipherFile)>(FileClose, FileRead, FileWrite, FileTruncate, FileSync, FileSizeOf, FileLock,
                                       FileUnlock, FileCheckReservedLock, FileControl);

// sqlite3_vfs ----------------------------------------------------------------------------

int VfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    file->pMethods = nullptr;
    FileKind kind = FileKind::Temp;
    std::shared_ptr<CodecContext> context;
    if (flags & SQLITE_OPEN_WAL) {
        // No write-ahead log (this VFS has no shared memory; SQLite asks for one only in
        // exclusive locking mode), and the store it was asked for reads nothing ahead from now on.
        sqlite3_file* mainFile = name ? sqlite3_database_file_object(name) : nullptr;
        if (mainFile && mainFile->pMethods == &kMethods) {
            AsCipher(mainFile)->logAsked = true;
            DropReadAhead(AsCipher(mainFile));
        }
        return SQLITE_CANTOPEN;
    }
    if (flags & SQLITE_OPEN_MAIN_DB) {
        kind = FileKind::MainDb;
        context = t_openKey;
    } else if (flags & SQLITE_OPEN_MAIN_JOURNAL) {
        kind = FileKind::MainJournal;
        sqlite3_file* mainFile = name ? sqlite3_database_file_object(name) : nullptr;
        context = mainFile ? FileContext(mainFile) : nullptr;
        // Never journal an unkeyed store, and never roll a hot journal back with a key the
        // store was not written with: that would write garbage pages over the store.
        if (!context || !KeyOpensStore(AsCipher(mainFile))) return SQLITE_CANTOPEN;
    } else if (flags & SQLITE_OPEN_SUPER_JOURNAL) {
        kind = FileKind::Plain;
    }

    auto* f = new (file) CipherFile{};
    f->kind = kind;
    f->context = std::move(context);
    f->real = LayeredVfs::RealFile(file, sizeof(CipherFile));
    if (kind == FileKind::Temp) {
        f->streamCipher = std::make_unique<CRijndael>();
        f->streamCipher->MakeKey(reinterpret_cast<const char*>(ProcessKey()), nullptr, 16, 16);
        sqlite3_randomness(sizeof f->nonce, f->nonce);
    }
    const int rc = LayeredVfs::OpenReal(vfs, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        f->~CipherFile();
        return rc;
    }
    file->pMethods = &kMethods;
    if (kind == FileKind::MainDb) f->writeback.Attach(LayeredVfs::Real(vfs), f->real, name);
    if (kind == FileKind::MainJournal) {
        CipherFile* store = AsCipher(sqlite3_database_file_object(name));
        store->journal = f;
        f->store = store;
    }
    return SQLITE_OK;
}

} // namespace

const char* RegisterCipherVfs()
{
    static LayeredVfs vfs(kVfsName, sizeof(CipherFile), VfsOpen);
    return vfs.Register();
}

OpenKeyScope::OpenKeyScope(const void* key, int length)
{
    std::shared_ptr<PageKey> pageKey = BuildPageKey(key, length);
    if (pageKey) t_openKey = CreateOrResetContext(nullptr, pageKey, pageKey);
}

OpenKeyScope::~OpenKeyScope() { t_openKey.reset(); }

std::shared_ptr<CodecContext> FileContext(sqlite3_file* file)
{
    if (!file || file->pMethods != &kMethods) return nullptr;
    CipherFile* f = AsCipher(file);
    return f->kind == FileKind::MainDb ? f->context : nullptr;
}

bool InstallFileContext(sqlite3_file* file, std::shared_ptr<CodecContext> context)
{
    if (!file || file->pMethods != &kMethods) return false;
    CipherFile* f = AsCipher(file);
    if (f->kind != FileKind::MainDb) return false;
    // Pages held back go out under the key they were written with; pages read ahead were
    // deciphered with the old one.
    if (Settle(f) != SQLITE_OK) return false;
    DropReadAhead(f);
    f->context = std::move(context);
    return true;
}

int TakeLastWriteErrno()
{
    const int cause = t_lastWriteErrno;
    t_lastWriteErrno = 0;
    return cause;
}

} // namespace storecipher
