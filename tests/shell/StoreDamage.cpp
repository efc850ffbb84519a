/*
 * Reads the whole store file, deciphers it page by page with the key built from the store's
 * password, and on the first page whose clear text holds the needle tries each nonzero XOR change
 * of one enciphered byte until one fits. It then writes the changed file over the store.
 */
#include "StoreDamage.h"

#include "store/Database.h"
#include "store/PageCipher.h"

#include <fstream>
#include <iterator>

namespace storedamage {

int DamagePageHolding(const std::string& needle, bool atLink)
{
    std::ifstream in(store::kStoreFileName, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const CString password = store::StorePassword();
    const auto key = storecipher::BuildPageKey(password.GetString(), password.GetLength());
    const size_t size = storecipher::kPageSize;
    // Nothing is read when no key is built, and a trailing partial page is skipped.
    for (size_t page = 0; key && (page + 1) * size <= file.size(); ++page) {
        std::string clear = file.substr(page * size, size);
        storecipher::DecipherPage(reinterpret_cast<unsigned char*>(clear.data()), static_cast<int>(size), *key);
        const size_t at = clear.find(needle);
        if (at == std::string::npos)
            continue;
        // With atLink the changed byte is byte 2 of the page. Otherwise it is three past the
        // needle's start: a needle at 37 gives byte 40, inside the block 32..47.
        const size_t where = page * size + (atLink ? 2 : at + 3);
        const size_t block = atLink ? 0 : (at + 3) / 16 * 16;
        for (int change = 1; change < 256; ++change) {
            std::string tried = file;
            tried[where] = static_cast<char>(tried[where] ^ change);
            std::string noise = tried.substr(page * size, size);
            storecipher::DecipherPage(reinterpret_cast<unsigned char*>(noise.data()), static_cast<int>(size), *key);
            // Only a change whose deciphered block holds a zero byte is written.
            if (!atLink && noise.substr(block, 16).find('\0') == std::string::npos)
                continue;
            std::ofstream(store::kStoreFileName, std::ios::binary | std::ios::trunc) << tried;
            return static_cast<int>(page + 1);
        }
        // Only the first page holding the needle is tried. When no change fits, the result is 0.
        return 0;
    }
    return 0;
}

} // namespace storedamage
