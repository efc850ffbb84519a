#pragma once
// The store's page cipher: every 1024-byte page of a store file is enciphered on its own
// with AES-128 in CBC mode from a zero chain under a 16-byte page key built from the store
// password. The codec functions keep the names of SQLite's codec interface but live in
// this namespace; the cipher itself sits in the VFS of store/CipherVfs.h, which calls the
// page callback below around every page it reads or writes.
#include "store/CRijndael.h"

#include <memory>

struct sqlite3;

namespace storecipher {

constexpr int kPageSize = 1024;
constexpr int kPageKeyLength = 16;
// Pads passwords shorter than 16 bytes to a page key. A format constant: changing it
// makes every existing store unreadable.
constexpr unsigned char kPageKeyFiller = 0xA5;

// Page operation codes of the page callback.
enum PageOp {
    kPageRead = 3,          // a page read from the store or from a journal: decipher in place
    kPageWriteStore = 6,    // a page about to be written to the store: encipher a copy, write key
    kPageWriteJournal = 7,  // a page about to be written to a journal: encipher a copy, read key
};

// A page key: 16 bytes in a 17-byte block whose last byte is 0. Wiped when freed.
struct PageKey {
    unsigned char bytes[kPageKeyLength + 1] = {};
    ~PageKey();
};

// The first 16 bytes of the key, or a shorter key repeated with the filler byte after it
// up to 16 bytes; none for a null key, a length of 0 or a failed allocation.
std::unique_ptr<PageKey> BuildPageKey(const void* key, int length);

// The codec context of one keyed database: its keys and a scratch page.
struct CodecContext {
    std::shared_ptr<PageKey> readKey;   // deciphers pages read, enciphers journal pages
    std::shared_ptr<PageKey> writeKey;  // enciphers pages written to the store
    int pageSize = kPageSize;
    unsigned char pageBuffer[kPageSize + 8] = {};  // an enciphered copy is built at byte 8
    // Key schedules of the keys above, made once; every page starts again from a zero chain.
    std::unique_ptr<CRijndael> readCipher;
    std::unique_ptr<CRijndael> writeCipher;
    // During a key change: set once a journal page has been read back, that is once SQLite
    // rolls the change back; from then on pages go to the store under the read key again.
    bool changingKey = false;
    bool rollingBack = false;
};

// Creates a context with the given keys, or zeroes the page buffer of an existing one
// (then its keys are left as they are). Returns none when a cipher cannot be keyed.
std::shared_ptr<CodecContext> CreateOrResetContext(std::shared_ptr<CodecContext> context,
                                                   std::shared_ptr<PageKey> readKey,
                                                   std::shared_ptr<PageKey> writeKey);

// Called around every page: returns the bytes to use (the page itself, deciphered in place,
// or an enciphered copy in the context's page buffer). The page number is not used.
void* PageCallback(CodecContext* context, void* data, unsigned pageNumber, int op);

// Enciphers `count` whole pages laid end to end, in place, for a write with `op` (a write
// code above): each page's bytes are what PageCallback gives for it alone. Pages go through
// the cipher side by side, which is several times quicker than one by one. Without a context
// or a key for `op` the pages stay as they are, as PageCallback leaves them.
void EncipherPages(CodecContext* context, unsigned char* pages, int count, int op);

// In place, `length` a multiple of 16 up to 8192; return 0.
int EncipherPage(unsigned char* page, int length, const PageKey& key);
int DecipherPage(unsigned char* page, int length, const PageKey& key);

// The codec interface. All return SQLite result codes.
int sqlite3_key(sqlite3* db, const void* key, int length);
int sqlite3_rekey(sqlite3* db, const void* key, int length);
int sqlite3CodecAttach(sqlite3* db, int databaseIndex, const void* key, int length);
void sqlite3CodecGetKey(sqlite3* db, int databaseIndex, void** key, int* length);

} // namespace storecipher
