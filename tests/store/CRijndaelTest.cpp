/*
 * Checks the Rijndael cipher class and the page cipher built on it against known answers, the
 * openssl command run through RunTool, and a slow byte-by-byte reference. The Encipher and
 * Decipher helpers key a fresh CRijndael for every call, so each result starts from the given
 * chain and no state carries between calls. The parameterized fixture runs the shared tests once
 * with AES instructions allowed and once with them forbidden. The unparameterized tests cover 24-
 * and 32-byte blocks, round counts, error texts, and the page cipher's keys, single pages, write
 * callback and batches.
 */
#include "StoreTestSupport.h"
#include "store/CRijndael.h"
#include "store/PageCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace storetest;

namespace {

// Copies the bytes into a string so that cipher outputs can be compared with == and sliced with
// substr.
std::string Bytes(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

// A new cipher per call starts its chain at `chain`, so two calls with the same arguments give the
// same bytes. The output has the input's length and the mode passes straight through.
std::string Encipher(const std::string& key, const std::string& chain, const std::string& data, int mode,
                     int blockLength = 16)
{
    CRijndael cipher;
    cipher.MakeKey(key.data(), chain.data(), static_cast<int>(key.size()), blockLength);
    std::string out(data.size(), '\0');
    cipher.Encipher(data.data(), out.data(), data.size(), mode);
    return out;
}

// Mirrors Encipher with a fresh cipher, so deciphering also starts from `chain` rather than from
// where an earlier call left off.
std::string Decipher(const std::string& key, const std::string& chain, const std::string& data, int mode,
                     int blockLength = 16)
{
    CRijndael cipher;
    cipher.MakeKey(key.data(), chain.data(), static_cast<int>(key.size()), blockLength);
    std::string out(data.size(), '\0');
    cipher.Decipher(data.data(), out.data(), data.size(), mode);
    return out;
}

// A byte-by-byte Rijndael written straight from the algorithm's definition (state as rows
// and columns, SubBytes by computing the inverse in GF(2^8)), to check the table-driven
// cipher on 24 and 32-byte blocks, for which no published vectors are at hand.
struct SlowRijndael {
    // Shift-and-add multiplication in GF(2^8): when the high bit falls out of `a`, the product is
    // reduced by 0x1b. For example, Mul(0x80, 2) shifts 0x80 to 0x00, xors in 0x1b, and returns
    // 0x1b.
    static unsigned char Mul(unsigned char a, unsigned char b)
    {
        unsigned char r = 0;
        for (int i = 0; i < 8; ++i) {
            if (b & 1) r ^= a;
            const bool hi = a & 0x80;
            a = static_cast<unsigned char>(a << 1);
            if (hi) a ^= 0x1b;
            b >>= 1;
        }
        return r;
    }
    // Finds the inverse by trying every nonzero byte until the product is 1. Zero stops the loop
    // at once and keeps inverse 0, so Sub(0) is 0x63. Each output bit then xors inverse bits i,
    // i+4, i+5, i+6 and i+7 (mod 8) into the constant 0x63.
    static unsigned char Sub(unsigned char x)
    {
        unsigned char inv = 0;
        for (int c = 1; c < 256 && x; ++c)
            if (Mul(x, static_cast<unsigned char>(c)) == 1) inv = static_cast<unsigned char>(c);
        unsigned char s = 0x63;
        for (int i = 0; i < 8; ++i) {
            const int bit = ((inv >> i) ^ (inv >> ((i + 4) % 8)) ^ (inv >> ((i + 5) % 8)) ^ (inv >> ((i + 6) % 8)) ^
                             (inv >> ((i + 7) % 8))) & 1;
            s ^= static_cast<unsigned char>(bit << i);
        }
        return s;
    }
    // The key holds nk words and the block nb words; rounds are the larger of the two plus 6. Key
    // expansion yields nb*(nr+1) words. For example, a 24-byte key with a 32-byte block gives
    // nk=6, nb=8, nr=14 and 120 words.
    static std::string Encipher(const std::string& key, const std::string& block)
    {
        const int nk = static_cast<int>(key.size()) / 4, nb = static_cast<int>(block.size()) / 4;
        const int nr = std::max(nk, nb) + 6;
        std::vector<std::vector<unsigned char>> w;  // words of 4 bytes
        for (int i = 0; i < nk; ++i) w.push_back({(unsigned char)key[4 * i], (unsigned char)key[4 * i + 1],
                                                  (unsigned char)key[4 * i + 2], (unsigned char)key[4 * i + 3]});
        unsigned char rcon = 1;
        for (int i = nk; i < nb * (nr + 1); ++i) {
            std::vector<unsigned char> t = w[static_cast<size_t>(i - 1)];
            // The word at each multiple of nk is rotated by one byte, substituted and xored with
            // rcon. Rcon then doubles in GF(2^8), giving 1, 2, 4 and so on.
            if (i % nk == 0) {
                t = {Sub(t[1]), Sub(t[2]), Sub(t[3]), Sub(t[0])};
                t[0] ^= rcon;
                rcon = Mul(rcon, 2);
            } else if (nk > 6 && i % nk == 4) {
                for (auto& b : t) b = Sub(b);
            }
            for (int j = 0; j < 4; ++j) t[static_cast<size_t>(j)] ^= w[static_cast<size_t>(i - nk)][static_cast<size_t>(j)];
            w.push_back(t);
        }
        // The state is addressed as s[row][column]. Input byte 4c+r lands in row r, column c, so
        // the bytes fill the state column by column.
        std::vector<std::vector<unsigned char>> s(4, std::vector<unsigned char>(static_cast<size_t>(nb)));
        for (int c = 0; c < nb; ++c)
            for (int r = 0; r < 4; ++r) s[r][c] = static_cast<unsigned char>(block[static_cast<size_t>(4 * c + r)]);
        auto addKey = [&](int round) {
            for (int c = 0; c < nb; ++c)
                for (int r = 0; r < 4; ++r) s[r][c] ^= w[static_cast<size_t>(round * nb + c)][static_cast<size_t>(r)];
        };
        // Rows shift by 0, 1, 2, 3 for 4- and 6-word blocks, but by 0, 1, 3, 4 for 8-word blocks.
        const int shift[4] = {0, 1, nb == 8 ? 3 : 2, nb == 8 ? 4 : 3};
        addKey(0);
        for (int round = 1; round <= nr; ++round) {
            for (auto& row : s)
                for (auto& b : row) b = Sub(b);
            // Row r is rotated left by shift[r]: new column c takes old column (c + shift) mod nb.
            for (int r = 1; r < 4; ++r) {
                std::vector<unsigned char> row(static_cast<size_t>(nb));
                for (int c = 0; c < nb; ++c) row[c] = s[r][(c + shift[r]) % nb];
                s[r] = row;
            }
            // The last round skips the column mixing, so both ciphers must agree on this case too.
            if (round != nr) {
                // Each column is multiplied by the fixed matrix whose rows are the coefficients 2,
                // 3, 1, 1 rotated one step per row.
                for (int c = 0; c < nb; ++c) {
                    const unsigned char a0 = s[0][c], a1 = s[1][c], a2 = s[2][c], a3 = s[3][c];
                    s[0][c] = Mul(a0, 2) ^ Mul(a1, 3) ^ a2 ^ a3;
                    s[1][c] = a0 ^ Mul(a1, 2) ^ Mul(a2, 3) ^ a3;
                    s[2][c] = a0 ^ a1 ^ Mul(a2, 2) ^ Mul(a3, 3);
                    s[3][c] = Mul(a0, 3) ^ a1 ^ a2 ^ Mul(a3, 2);
                }
            }
            addKey(round);
        }
        // The state is read out column by column, the same order in which it was filled.
        std::string out(block.size(), '\0');
        for (int c = 0; c < nb; ++c)
            for (int r = 0; r < 4; ++r) out[static_cast<size_t>(4 * c + r)] = static_cast<char>(s[r][c]);
        return out;
    }
};

// The tests below run twice: on the processor's AES instructions (where it has them) and
// on the table-driven cipher.
class CRijndaelPaths : public ::testing::TestWithParam<bool> {
protected:
    // The flag is set before any key is made, since MakeKey on the probe is where the path is
    // chosen. The instructions are expected only when the test allows them and the processor
    // reports AES support.
    void SetUp() override
    {
        CRijndael::AllowAesInstructions(GetParam());
        CRijndael probe;
        const char key[16] = {};
        probe.MakeKey(key, nullptr, 16, 16);
        const bool hardware = __builtin_cpu_supports("aes");
        EXPECT_EQ(probe.UsesAesInstructions(), GetParam() && hardware);
    }
    // Allows the instructions again so that later tests, including the unparameterized ones, start
    // from the same setting.
    void TearDown() override { CRijndael::AllowAesInstructions(true); }
};

// Names the two runs so a failure shows which path broke.
INSTANTIATE_TEST_SUITE_P(Paths, CRijndaelPaths, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? std::string("Instructions") : std::string("Tables"); });

} // namespace

TEST_P(CRijndaelPaths, Fips197KnownAnswers)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        // Appendix B, and Appendix C.1, C.2, C.3.
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        const std::string key = Bytes(FromHex(c.key));
        const std::string plain = Bytes(FromHex(c.plain));
        // ECB uses no chain, so a zero chain of one block only fills the argument.
        const std::string chain(16, '\0');
        const std::string out = Encipher(key, chain, plain, CRijndael::ECB);
        EXPECT_EQ(Hex(out.data(), out.size()), c.cipher) << c.key;
        EXPECT_EQ(Decipher(key, chain, out, CRijndael::ECB), plain) << c.key;
    }
}

// Random keys, chains and data come from distinct seeds. Every length is a multiple of 16, since
// the cipher throws on other lengths and openssl runs with -nopad.
TEST_P(CRijndaelPaths, MatchesOpensslInEveryModeAndKeyLength)
{
    struct Case {
        int keyLength;
        int mode;
        const char* name;
        size_t length;
    };
    const Case cases[] = {
        {16, CRijndael::ECB, "-aes-128-ecb", 64},   {16, CRijndael::CBC, "-aes-128-cbc", 1024}, {16, CRijndael::CBC, "-aes-128-cbc", 208},
        {16, CRijndael::CFB, "-aes-128-cfb", 160},  {24, CRijndael::ECB, "-aes-192-ecb", 48},
        {24, CRijndael::CBC, "-aes-192-cbc", 512},  {24, CRijndael::CFB, "-aes-192-cfb", 96},
        {32, CRijndael::ECB, "-aes-256-ecb", 32},   {32, CRijndael::CBC, "-aes-256-cbc", 2048},
        {32, CRijndael::CFB, "-aes-256-cfb", 4096},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        const std::string key = Bytes(RandomBytes(static_cast<size_t>(c.keyLength), seed++));
        const std::string chain = Bytes(RandomBytes(16, seed++));
        const std::string data = Bytes(RandomBytes(c.length, seed++));
        std::vector<std::string> argv = {"openssl", "enc", c.name, "-nopad", "-K", Hex(key.data(), key.size())};
        // ECB takes no IV, so openssl gets -iv only for the chained modes.
        if (c.mode != CRijndael::ECB) {
            argv.push_back("-iv");
            argv.push_back(Hex(chain.data(), chain.size()));
        }
        // ASSERT stops the test if openssl did not run cleanly, so a missing tool fails rather
        // than compares against empty output.
        const ToolResult expected = RunTool(argv, data);
        ASSERT_EQ(expected.status, 0) << c.name;
        const std::string ours = Encipher(key, chain, data, c.mode);
        EXPECT_EQ(Hex(ours.data(), ours.size()), Hex(expected.out.data(), expected.out.size())) << c.name;
        EXPECT_EQ(Decipher(key, chain, ours, c.mode), data) << c.name;
    }
}

// Enciphering 32 bytes and then 64 must equal one 96-byte call, which shows the object keeps its
// chain between calls. ResetChain must bring back the chain given to MakeKey, or deciphering from
// the start would fail.
TEST_P(CRijndaelPaths, ChainCarriesOverBetweenCalls)
{
    const std::string key = Bytes(RandomBytes(16, 7));
    const std::string chain = Bytes(RandomBytes(16, 8));
    const std::string data = Bytes(RandomBytes(96, 9));
    for (int mode : {CRijndael::CBC, CRijndael::CFB}) {
        CRijndael cipher;
        cipher.MakeKey(key.data(), chain.data(), 16, 16);
        std::string out(96, '\0');
        cipher.Encipher(data.data(), out.data(), 32, mode);
        cipher.Encipher(data.data() + 32, out.data() + 32, 64, mode);
        EXPECT_EQ(out, Encipher(key, chain, data, mode)) << mode;
        cipher.ResetChain();
        std::string back(96, '\0');
        cipher.Decipher(out.data(), back.data(), 96, mode);
        EXPECT_EQ(back, data) << mode;
    }
}

TEST_P(CRijndaelPaths, SideBySideChainsGiveEachBuffersOwnBytes)
{
    // Counts around the groups the instructions take at once (8 and 4), lengths of a page and
    // of a few blocks, in place and into another buffer: each buffer is what it gives alone.
    const std::string key = Bytes(RandomBytes(16, 21));
    const std::string chain = Bytes(RandomBytes(16, 22));
    // EncipherChainsCbc treats `count` buffers of `length` bytes as separate CBC chains, each
    // starting from the key's chain. The expected bytes are built slice by slice with fresh
    // ciphers.
    for (size_t length : {size_t{1024}, size_t{48}}) {
        for (size_t count : {1, 3, 4, 7, 8, 9, 12, 13, 16, 21}) {
            const std::string data = Bytes(RandomBytes(length * count, static_cast<unsigned>(count * 31 + length)));
            std::string expected;
            for (size_t i = 0; i < count; ++i) expected += Encipher(key, chain, data.substr(i * length, length), CRijndael::CBC);
            CRijndael cipher;
            cipher.MakeKey(key.data(), chain.data(), 16, 16);
            std::string out(data.size(), '\0');
            cipher.EncipherChainsCbc(data.data(), out.data(), length, count);
            EXPECT_EQ(Hex(out.data(), out.size()), Hex(expected.data(), expected.size())) << count << " x " << length;
            std::string inPlace = data;
            cipher.EncipherChainsCbc(inPlace.data(), inPlace.data(), length, count);
            EXPECT_EQ(inPlace, out) << count << " x " << length;
            // The chain is left as after the last buffer, as the calls one by one leave it.
            std::string next(16, '\0');
            // One more block enciphered after the batch must continue the last buffer's chain.
            // Enciphering the last buffer plus that block from the start chain and dropping the
            // first `length` bytes gives it; with length 48 that is bytes 48 to 63.
            cipher.Encipher(data.data(), next.data(), 16, CRijndael::CBC);
            std::string follow = data.substr((count - 1) * length, length) + data.substr(0, 16);
            follow = Encipher(key, chain, follow, CRijndael::CBC);
            EXPECT_EQ(next, follow.substr(length)) << count << " x " << length;
        }
    }
}

// The object is first advanced by 32 deciphered bytes. DecipherChainsCbc is then called through a
// const reference, and the next block must still continue the earlier chain as if the batch had
// not run.
TEST_P(CRijndaelPaths, ChainsDecipheredSideBySideGiveEachBuffersOwnBytesAndKeepTheChain)
{
    const std::string key = Bytes(RandomBytes(16, 23));
    const std::string chain = Bytes(RandomBytes(16, 24));
    for (size_t length : {size_t{1024}, size_t{48}}) {
        for (size_t count : {1, 3, 4, 9}) {
            const std::string data = Bytes(RandomBytes(length * count, static_cast<unsigned>(count * 37 + length)));
            std::string expected;
            for (size_t i = 0; i < count; ++i) expected += Decipher(key, chain, data.substr(i * length, length), CRijndael::CBC);
            CRijndael cipher;
            cipher.MakeKey(key.data(), chain.data(), 16, 16);
            // A chain under way before: it goes on as if the buffers had not been deciphered.
            std::string first(32, '\0');
            cipher.Decipher(data.data(), first.data(), 32, CRijndael::CBC);
            std::string out(data.size(), '\0');
            const CRijndael& shared = cipher;
            shared.DecipherChainsCbc(data.data(), out.data(), length, count);
            EXPECT_EQ(Hex(out.data(), out.size()), Hex(expected.data(), expected.size())) << count << " x " << length;
            std::string inPlace = data;
            shared.DecipherChainsCbc(inPlace.data(), inPlace.data(), length, count);
            EXPECT_EQ(inPlace, out) << count << " x " << length;
            std::string next(16, '\0');
            cipher.Decipher(data.data() + 32, next.data(), 16, CRijndael::CBC);
            // Deciphering the first 48 bytes from the start chain gives, from offset 32, the block
            // the object should produce for data at offset 32.
            EXPECT_EQ(next, Decipher(key, chain, data.substr(0, 48), CRijndael::CBC).substr(32)) << count << " x " << length;
        }
    }
}

// For each block length and key length, ECB is compared with the slow reference. CBC and CFB over
// three blocks are checked only by round trip, with a zero chain one block long.
TEST(CRijndael, LargeBlocksMatchTheDefinition)
{
    unsigned seed = 20;
    for (int blockLength : {24, 32}) {
        for (int keyLength : {16, 24, 32}) {
            const std::string key = Bytes(RandomBytes(static_cast<size_t>(keyLength), seed++));
            const std::string block = Bytes(RandomBytes(static_cast<size_t>(blockLength), seed++));
            const std::string chain(static_cast<size_t>(blockLength), '\0');
            const std::string ours = Encipher(key, chain, block, CRijndael::ECB, blockLength);
            EXPECT_EQ(Hex(ours.data(), ours.size()), Hex(SlowRijndael::Encipher(key, block).data(), ours.size()))
                << blockLength << "/" << keyLength;
            EXPECT_EQ(Decipher(key, chain, ours, CRijndael::ECB, blockLength), block);
            const std::string data = Bytes(RandomBytes(static_cast<size_t>(blockLength) * 3, seed++));
            for (int mode : {CRijndael::CBC, CRijndael::CFB})
                EXPECT_EQ(Decipher(key, chain, Encipher(key, chain, data, mode, blockLength), mode, blockLength), data);
        }
    }
    // The slow reference agrees with FIPS-197 as well, so the comparison above means something.
    EXPECT_EQ(Hex(SlowRijndael::Encipher(Bytes(FromHex("000102030405060708090a0b0c0d0e0f")),
                                         Bytes(FromHex("00112233445566778899aabbccddeeff")))
                      .data(),
                  16),
              "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(CRijndael, RoundsFollowKeyAndBlockLength)
{
    // Rows are key lengths 16, 24, 32 and columns block lengths, giving the larger word count plus
    // 6. For example, a 24-byte key with a 16-byte block gives 6 + 6 = 12.
    const int expected[3][3] = {{10, 12, 14}, {12, 12, 14}, {14, 14, 14}};
    const char key[32] = {};
    const char chain[32] = {};
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 3; ++b) {
            CRijndael cipher;
            cipher.MakeKey(key, chain, 16 + 8 * k, 16 + 8 * b);
            EXPECT_EQ(cipher.GetRounds(), expected[k][b]);
        }
}

TEST(CRijndael, FailuresThrowTheirTexts)
{
    const char key[32] = {};
    char buffer[64] = {};
    // Returns the exception text, or "no exception" when the action returns, so a missing throw
    // fails with a readable value.
    auto message = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no exception";
    };
    CRijndael fresh;
    // A cipher never keyed throws on any use.
    EXPECT_EQ(message([&] { fresh.Encipher(buffer, buffer, 16); }), "Object not Initialized");
    EXPECT_EQ(message([&] { fresh.DecipherBlock(buffer, buffer); }), "Object not Initialized");
    EXPECT_EQ(message([&] { fresh.MakeKey(nullptr, nullptr, 16, 16); }), "Empty key");
    // Key and block lengths of 20 fall outside 16, 24 and 32.
    EXPECT_EQ(message([&] { fresh.MakeKey(key, nullptr, 20, 16); }), "Incorrect key length");
    EXPECT_EQ(message([&] { fresh.MakeKey(key, nullptr, 16, 20); }), "Incorrect block length");
    CRijndael keyed;
    keyed.MakeKey(key, nullptr, 16, 16);
    // A length of 0 is rejected as well, not treated as an empty no-op.
    EXPECT_EQ(message([&] { keyed.Encipher(buffer, buffer, 0); }), "Data not multiple of Block Size");
    EXPECT_EQ(message([&] { keyed.Decipher(buffer, buffer, 17, CRijndael::CBC); }), "Data not multiple of Block Size");
}

TEST(PageCipher, PageKeysAndPages)
{
    // A long key gives its first 16 bytes, a short one is filled with the filler byte.
    const auto longKey = storecipher::BuildPageKey("abcdefghijklmnopqrst", 20);
    ASSERT_TRUE(longKey);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(longKey->bytes), 16), "abcdefghijklmnop");
    // The key buffer has at least a 17th byte, which stays zero after a long key.
    EXPECT_EQ(longKey->bytes[16], 0);
    const auto storeKey = storecipher::BuildPageKey("quelmoth", 8);
    ASSERT_TRUE(storeKey);
    EXPECT_EQ(Hex(storeKey->bytes, 16), DefaultPageKeyHex());
    // A zero length or a null key gives no page key.
    EXPECT_FALSE(storecipher::BuildPageKey("x", 0));
    EXPECT_FALSE(storecipher::BuildPageKey(nullptr, 8));

    // A zero page enciphers to AES-128-CBC of zeros from a zero chain under the page key.
    std::vector<unsigned char> zero(1024, 0);
    storecipher::EncipherPage(zero.data(), 1024, *storeKey);
    const ToolResult expected = RunTool({"openssl", "enc", "-aes-128-cbc", "-nopad", "-iv",
                                         "00000000000000000000000000000000", "-K", DefaultPageKeyHex()},
                                        std::string(1024, '\0'));
    ASSERT_EQ(expected.status, 0);
    EXPECT_EQ(Hex(zero.data(), 1024), Hex(expected.out.data(), expected.out.size()));

    // Round trip; equal pages give equal bytes whatever their page number.
    std::vector<unsigned char> page = RandomBytes(1024, 99);
    const std::vector<unsigned char> original = page;
    storecipher::EncipherPage(page.data(), 1024, *storeKey);
    EXPECT_NE(page, original);
    // Like the other calls, BuildPageKey with the same key text gives the same bytes as storeKey.
    // The context receives it in both key positions here.
    auto shared = std::shared_ptr<storecipher::PageKey>(storecipher::BuildPageKey("quelmoth", 8));
    auto ctx = storecipher::CreateOrResetContext(nullptr, shared, shared);
    std::vector<unsigned char> copyA = original, copyB = original;
    // The callback returns a pointer to enciphered bytes and leaves its input in clear. Pages 2
    // and 77, one a store write and one a journal write, both match the single-page result, so the
    // page number plays no part.
    const auto* a = static_cast<unsigned char*>(storecipher::PageCallback(ctx.get(), copyA.data(), 2, storecipher::kPageWriteStore));
    EXPECT_EQ(std::vector<unsigned char>(a, a + 1024), page);
    const auto* b = static_cast<unsigned char*>(storecipher::PageCallback(ctx.get(), copyB.data(), 77, storecipher::kPageWriteJournal));
    EXPECT_EQ(std::vector<unsigned char>(b, b + 1024), page);
    EXPECT_EQ(copyA, original);  // the page itself stays in clear
    storecipher::DecipherPage(page.data(), 1024, *storeKey);
    EXPECT_EQ(page, original);

    // Several pages at once: each as openssl enciphers it alone from a zero chain, under the
    // write key for the store and the read key for journals.
    auto other = std::shared_ptr<storecipher::PageKey>(storecipher::BuildPageKey("another key", 11));
    // The second key passed is used for journal writes and the third for store writes, as the
    // keyHex choice below checks.
    auto changing = storecipher::CreateOrResetContext(nullptr, shared, other);
    for (int op : {storecipher::kPageWriteStore, storecipher::kPageWriteJournal}) {
        std::vector<unsigned char> pages = RandomBytes(11 * 1024, 5 + static_cast<unsigned>(op));
        const std::string clear(pages.begin(), pages.end());
        // Eleven pages are enciphered in place, each with its own zero chain, so each must match
        // openssl run on that page alone.
        storecipher::EncipherPages(changing.get(), pages.data(), 11, op);
        const std::string keyHex =
            Hex((op == storecipher::kPageWriteStore ? other : shared)->bytes, 16);
        for (int i = 0; i < 11; ++i) {
            const ToolResult alone = RunTool({"openssl", "enc", "-aes-128-cbc", "-nopad", "-iv",
                                              "00000000000000000000000000000000", "-K", keyHex},
                                             clear.substr(static_cast<size_t>(i) * 1024, 1024));
            ASSERT_EQ(alone.status, 0);
            EXPECT_EQ(Hex(pages.data() + i * 1024, 1024), Hex(alone.out.data(), alone.out.size())) << op << " page " << i;
        }
    }
    // No context, or a code that is not a write: the pages stay in clear.
    std::vector<unsigned char> untouched = original;
    // A null context, and a read code on a real context, must both leave the page unchanged.
    storecipher::EncipherPages(nullptr, untouched.data(), 1, storecipher::kPageWriteStore);
    storecipher::EncipherPages(ctx.get(), untouched.data(), 1, storecipher::kPageRead);
    EXPECT_EQ(untouched, original);
}
