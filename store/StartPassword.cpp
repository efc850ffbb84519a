/*
 * Hashes and checks the start password with salted PBKDF2-HMAC-SHA256 from a crypto library loaded
 * on first use. HashStartPassword draws a random salt, derives a 32-byte hash through Derive, and
 * writes the rounds, salt and hash after the prefix. CheckStartPassword splits that text at its
 * two dollar signs, decodes it, derives again from the entered text and compares in constant time.
 * If the library fails, hashing gives empty text and checking gives no match.
 */
#include "store/StartPassword.h"

#include "platform/base/LibrarySymbols.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace store {

namespace {

constexpr const char* kPrefix = "$pbkdf2-sha256$";
constexpr int kRounds = 60000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Two lowercase hex digits per byte, high nibble first: 16 salt bytes give 32 characters.
std::string Hex(const unsigned char* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Fails on empty or odd-length text and on any pair that strtol does not read in full.
bool Unhex(const std::string& text, std::vector<unsigned char>& out)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        const long value = std::strtol(pair, &end, 16);
        if (end != pair + 2)
            return false;
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

// The crypto library, opened the first time a password is hashed: most starts have no start
// password, and the library is the largest the program would otherwise load (and relocate)
// before its first window. Null members when it cannot be opened.
struct CryptoLibrary {
    decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&RAND_bytes) randomBytes = nullptr;

    bool Usable() const { return pbkdf2 && sha256 && randomBytes; }
};

// The library is opened once, on the first call. If it fails to open or lacks a symbol, the result
// stays unusable for the rest of the run.
const CryptoLibrary& Crypto()
{
    static const CryptoLibrary crypto = [] {
        CryptoLibrary out;
        // Kept open for the life of the process.
        void* library = dlopen(BRELLIX_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return out;
        librarysymbols::LookUp(library, "PKCS5_PBKDF2_HMAC", out.pbkdf2);
        librarysymbols::LookUp(library, "EVP_sha256", out.sha256);
        librarysymbols::LookUp(library, "RAND_bytes", out.randomBytes);
        return out;
    }();
    return crypto;
}

bool Derive(const CString& password, const std::vector<unsigned char>& salt, int rounds, std::vector<unsigned char>& out)
{
    // out is sized before the library check, so a failed derivation leaves 32 zero bytes rather
    // than an earlier hash.
    out.assign(kHashBytes, 0);
    const CryptoLibrary& crypto = Crypto();
    if (!crypto.Usable())
        return false;
    return crypto.pbkdf2(password.GetString(), password.GetLength(), salt.data(), static_cast<int>(salt.size()),
                         rounds, crypto.sha256(), kHashBytes, out.data()) == 1;
}

// Every byte is looked at whatever the earlier ones were, so the time taken tells nothing of
// where two texts of one length differ.
bool ConstantTimeEqual(const void* a, size_t aLength, const void* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    const auto* x = static_cast<const volatile unsigned char*>(a);
    const auto* y = static_cast<const volatile unsigned char*>(b);
    unsigned char difference = 0;
    for (size_t i = 0; i < aLength; ++i)
        difference = static_cast<unsigned char>(difference | (x[i] ^ y[i]));
    return difference == 0;
}

} // namespace

// Empty text when the library is missing or gives no random bytes.
CString HashStartPassword(const CString& password)
{
    std::vector<unsigned char> salt(kSaltBytes);
    const CryptoLibrary& crypto = Crypto();
    if (!crypto.Usable() || crypto.randomBytes(salt.data(), kSaltBytes) != 1)
        return CString();
    std::vector<unsigned char> hash;
    if (!Derive(password, salt, kRounds, hash))
        return CString();
    return CString(std::string(kPrefix) + std::to_string(kRounds) + "$" + Hex(salt.data(), salt.size()) + "$" +
                   Hex(hash.data(), hash.size()));
}

bool IsHashedPassword(const CString& stored) { return stored.str().rfind(kPrefix, 0) == 0; }

bool CheckStartPassword(const CString& stored, const CString& entered)
{
    // A plain stored value is compared as bytes with the entered text, lengths included.
    if (!IsHashedPassword(stored))
        return ConstantTimeEqual(stored.GetString(), stored.GetLength(), entered.GetString(), entered.GetLength());
    // For the text after the prefix, "60000$<salt>$<hash>" puts first after the rounds and second
    // after the salt.
    const std::string rest = stored.str().substr(std::string(kPrefix).size());
    const size_t first = rest.find('$');
    const size_t second = first == std::string::npos ? first : rest.find('$', first + 1);
    if (second == std::string::npos)
        return false;
    // atoi gives 0 for non-digits, which the range check turns into no match, as it does for any
    // count outside 1 to 10,000,000.
    const int rounds = std::atoi(rest.substr(0, first).c_str());
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    if (rounds < 1 || rounds > 10000000 || !Unhex(rest.substr(first + 1, second - first - 1), salt) ||
        !Unhex(rest.substr(second + 1), expected))
        return false;
    std::vector<unsigned char> actual;
    if (!Derive(entered, salt, rounds, actual))
        return false;
    // A stored hash that is not 32 bytes long never matches, because the lengths differ.
    return ConstantTimeEqual(actual.data(), actual.size(), expected.data(), expected.size());
}

void WipeText(CString& text)
{
    if (text.IsEmpty())
        return;
    char* bytes = text.GetBuffer();
    explicit_bzero(bytes, static_cast<size_t>(text.GetLength()));  // not optimised away
    // The length is set to 0 after the wipe, so the text reads as empty.
    text.ReleaseBuffer(0);
}

} // namespace store
