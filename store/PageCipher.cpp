/*
 * Puts the page cipher behind SQLite's codec entry points. Attaching a key builds a page key and a
 * codec context, and installs that context on the database's file in the cipher VFS. From then on,
 * the VFS passes each page through PageCallback or EncipherPages. A key change swaps the context's
 * write key first, then lets VACUUM rewrite the store. The read key follows only when that
 * succeeds.
 */
#include "store/PageCipher.h"

#include "store/CipherVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

namespace storecipher {
namespace {

// Makes the key schedule once, from a zero chain. CipherPage resets the chain for each page, so
// this schedule can be reused for every page.
std::unique_ptr<CRijndael> KeyedCipher(const PageKey& key)
{
    auto cipher = std::make_unique<CRijndael>();
    const char zeroChain[16] = {};
    cipher->MakeKey(reinterpret_cast<const char*>(key.bytes), zeroChain, kPageKeyLength, 16);
    return cipher;
}

void CipherPage(CRijndael& cipher, unsigned char* page, bool encipher)
{
    // Without this reset, a page would chain on from the previous page's last block and could not
    // be deciphered on its own.
    cipher.ResetChain();
    char* bytes = reinterpret_cast<char*>(page);
    if (encipher)
        cipher.Encipher(bytes, bytes, kPageSize, CRijndael::CBC);
    else
        cipher.Decipher(bytes, bytes, kPageSize, CRijndael::CBC);
}

// Finds the file behind the database at this index by asking SQLite for its file pointer. Returns
// null when there is no connection, no database at that index, or the file control fails.
sqlite3_file* DatabaseFile(sqlite3* db, int databaseIndex)
{
    if (!db) return nullptr;
    const char* name = sqlite3_db_name(db, databaseIndex);
    if (!name) return nullptr;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, name, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) return nullptr;
    return file;
}

// Keys a fresh cipher for each call, so no context is needed. The page goes through zeroed
// thread-local buffers of 8192 bytes and is copied back over itself.
int CipherPageWith(unsigned char* page, int length, const PageKey& key, bool encipher)
{
    CRijndael cipher;
    const char zeroChain[16] = {};
    cipher.MakeKey(reinterpret_cast<const char*>(key.bytes), zeroChain, kPageKeyLength, 16);
    static thread_local char in[8192];
    static thread_local char out[8192];
    std::memset(in, 0, sizeof in);
    std::memcpy(in, page, static_cast<size_t>(length));
    if (encipher)
        cipher.Encipher(in, out, static_cast<size_t>(length), CRijndael::CBC);
    else
        cipher.Decipher(in, out, static_cast<size_t>(length), CRijndael::CBC);
    std::memcpy(page, out, static_cast<size_t>(length));
    return 0;
}

} // namespace

PageKey::~PageKey()
{
    // Writing through a volatile pointer keeps the compiler from dropping the wipe of a key that
    // is about to be freed.
    volatile unsigned char* p = bytes;
    for (size_t i = 0; i < sizeof bytes; ++i) p[i] = 0;
}

// Example: a 3-byte key gives its 3 bytes, then 13 filler bytes, then the closing 0. A key of 20
// bytes keeps only its first 16.
std::unique_ptr<PageKey> BuildPageKey(const void* key, int length)
{
    if (!key || length <= 0) return nullptr;
    std::unique_ptr<PageKey> pageKey(new (std::nothrow) PageKey);
    if (!pageKey) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(key);
    if (length >= kPageKeyLength) {
        std::memcpy(pageKey->bytes, bytes, kPageKeyLength);
    } else {
        // The key, then the filler byte up to 16 bytes.
        for (int i = 0; i < kPageKeyLength; ++i) pageKey->bytes[i] = i < length ? bytes[i] : kPageKeyFiller;
    }
    pageKey->bytes[kPageKeyLength] = 0;
    return pageKey;
}

std::shared_ptr<CodecContext> CreateOrResetContext(std::shared_ptr<CodecContext> context,
                                                   std::shared_ptr<PageKey> readKey,
                                                   std::shared_ptr<PageKey> writeKey)
{
    // An existing context keeps its keys and ciphers; the keys passed in are dropped.
    if (context) {
        std::memset(context->pageBuffer, 0, sizeof context->pageBuffer);
        return context;
    }
    context = std::make_shared<CodecContext>();
    context->readKey = std::move(readKey);
    context->writeKey = std::move(writeKey);
    if (context->readKey) context->readCipher = KeyedCipher(*context->readKey);
    if (context->writeKey) context->writeCipher = KeyedCipher(*context->writeKey);
    return context;
}

void* PageCallback(CodecContext* context, void* data, unsigned /*pageNumber*/, int op)
{
    if (!context) return data;
    auto* page = static_cast<unsigned char*>(data);
    // Codes 0, 2 and 3 decipher in place with the read cipher. Other codes not listed pass the
    // page through untouched.
    switch (op) {
    case 0:
    case 2:
    case 3:
        if (context->readCipher) CipherPage(*context->readCipher, page, false);
        return data;
    case 6:
    case 7: {
        CRijndael* cipher = op == 6 ? context->writeCipher.get() : context->readCipher.get();
        if (!cipher) return data;
        // The enciphered copy is returned instead of the page, so the cached page stays clear
        // text. The copy is valid only until the next write on this context.
        unsigned char* copy = context->pageBuffer + 8;
        std::memcpy(copy, page, kPageSize);
        CipherPage(*cipher, copy, true);
        return copy;
    }
    default:
        return data;
    }
}

void EncipherPages(CodecContext* context, unsigned char* pages, int count, int op)
{
    if (!context || count <= 0 || (op != kPageWriteStore && op != kPageWriteJournal))
        return;
    // Picks the same key as PageCallback: the write key for the store, the read key for a journal.
    CRijndael* cipher = op == kPageWriteStore ? context->writeCipher.get() : context->readCipher.get();
    if (!cipher)
        return;
    char* bytes = reinterpret_cast<char*>(pages);
    cipher->EncipherChainsCbc(bytes, bytes, kPageSize, static_cast<size_t>(count));
}

int EncipherPage(unsigned char* page, int length, const PageKey& key) { return CipherPageWith(page, length, key, true); }

int DecipherPage(unsigned char* page, int length, const PageKey& key) { return CipherPageWith(page, length, key, false); }

int sqlite3CodecAttach(sqlite3* db, int databaseIndex, const void* key, int length)
{
    // An empty key on the main database leaves it unkeyed, which counts as success. Any other
    // database fails.
    if (!key || length <= 0) return databaseIndex == 0 ? SQLITE_OK : SQLITE_ERROR;
    std::shared_ptr<PageKey> pageKey = BuildPageKey(key, length);
    if (!pageKey) return SQLITE_ERROR;
    // The same key reads and writes until a key change splits them.
    auto context = CreateOrResetContext(nullptr, pageKey, pageKey);
    if (!InstallFileContext(DatabaseFile(db, databaseIndex), std::move(context))) return SQLITE_ERROR;
    return SQLITE_OK;
}

int sqlite3_key(sqlite3* db, const void* key, int length) { return sqlite3CodecAttach(db, 0, key, length); }

void sqlite3CodecGetKey(sqlite3* /*db*/, int /*databaseIndex*/, void** key, int* length)
{
    // Always reports no key, so the key never leaves the context.
    if (key) *key = nullptr;
    if (length) *length = 0;
}

int sqlite3_rekey(sqlite3* db, const void* key, int length)
{
    std::shared_ptr<PageKey> newKey = BuildPageKey(key, length);
    std::shared_ptr<CodecContext> context = FileContext(DatabaseFile(db, 0));
    // An unkeyed store with no new key has nothing to change.
    if (!context) return newKey ? SQLITE_ERROR : SQLITE_OK;
    // A store is never turned back into clear text.
    if (!newKey) return SQLITE_ERROR;

    context->writeKey = newKey;
    context->writeCipher = KeyedCipher(*newKey);
    // VACUUM rewrites every page. With cache spilling off no page reaches the file before
    // the commit, so every page is still read with the old key while the new one writes.
    context->changingKey = true;
    context->rollingBack = false;
    int rc = sqlite3_exec(db, "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);
    // VACUUM runs only once spilling is off; otherwise pages could reach the file under the new
    // key in the middle of the change.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    context->changingKey = false;
    context->rollingBack = false;
    // Spilling is turned back on whatever the outcome.
    sqlite3_exec(db, "PRAGMA cache_spill=ON", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        context->readKey = newKey;
        context->readCipher = KeyedCipher(*newKey);
    } else {
        // On failure, the write key goes back to the read key, so both keys match the pages
        // already on disk.
        context->writeKey = context->readKey;
        context->writeCipher = KeyedCipher(*context->readKey);
    }
    return rc;
}

} // namespace storecipher
