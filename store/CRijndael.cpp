/*
 * Enciphers and deciphers with the Rijndael block cipher, using 16, 24 or 32-byte keys and blocks.
 * The S-box, its inverse and the combined round tables are built at compile time from GF(2^8)
 * arithmetic. MakeKey expands the key into enciphering round keys and the equivalent-inverse
 * deciphering keys, and it picks the AES-instruction path for 16-byte blocks when the processor
 * and the global switch allow it. Block sends one block to that path, to the unrolled Block16 or
 * to BlockGeneral. Buffer applies CBC, CFB or block-by-block processing and keeps the chain in
 * m_chain across calls, while the Chains methods run many equal-length buffers, each one starting
 * from the initial chain. MakeKey must run first; every other entry point throws until it has.
 */
#include "store/CRijndael.h"

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
// Defined only when compiling for x86-64, and it gates every hardware path below; a processor
// check at run time is still needed before those paths are used.
#define BRELLIX_AES_INSTRUCTIONS 1
#endif

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr u8 XTime(u8 a) { return static_cast<u8>((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

// Shift-and-add multiplication: for each set bit of b, the matching doubling of a is xored in. So
// Mul(s, 2) is XTime(s) and Mul(s, 3) is s ^ XTime(s).
constexpr u8 Mul(u8 a, u8 b)
{
    u8 result = 0;
    while (b) {
        if (b & 1) result ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return result;
}

// Only evaluated at compile time inside MakeTables, so the 254 multiplications per byte cost
// nothing at run time.
constexpr u8 Inverse(u8 a)
{
    // a^254 is the multiplicative inverse (0 maps to 0).
    u8 result = 1;
    for (int i = 0; i < 254; ++i) result = Mul(result, a);
    return a ? result : 0;
}

constexpr u8 RotateByte(u8 b, int n) { return static_cast<u8>((b << n) | (b >> (8 - n))); }

// n must lie in 1..31, because n = 0 would shift by 32, which is undefined; this is why MakeTables
// guards its rotate with r ? ... : e.
constexpr u32 RotateRight(u32 w, int n) { return (w >> n) | (w << (32 - n)); }

// enc[r] and dec[r] fold the byte substitution and the column mix into one lookup for a byte in
// row r.
struct Tables {
    std::array<u8, 256> sbox{};
    std::array<u8, 256> inverseSbox{};
    std::array<std::array<u32, 256>, 4> enc{};
    std::array<std::array<u32, 256>, 4> dec{};
};

// The first loop builds the S-box as the field inverse followed by the affine step. For x = 0 the
// inverse is 0, so every rotation is 0 and s = 0x63. The second loop must stay separate because it
// reads inverseSbox, which is complete only after the first loop has finished.
constexpr Tables MakeTables()
{
    Tables t;
    for (int x = 0; x < 256; ++x) {
        const u8 b = Inverse(static_cast<u8>(x));
        const u8 s = static_cast<u8>(b ^ RotateByte(b, 1) ^ RotateByte(b, 2) ^ RotateByte(b, 3) ^ RotateByte(b, 4) ^ 0x63);
        t.sbox[static_cast<size_t>(x)] = s;
        // The S-box is a permutation, so every inverseSbox slot gets written exactly once.
        t.inverseSbox[s] = static_cast<u8>(x);
    }
    for (int x = 0; x < 256; ++x) {
        const u8 s = t.sbox[static_cast<size_t>(x)];
        const u8 si = t.inverseSbox[static_cast<size_t>(x)];
        // One column of MixColumns (2 1 1 3) and of InvMixColumns (e 9 d b), row 0 in the top byte.
        const u32 e = (u32(Mul(s, 2)) << 24) | (u32(s) << 16) | (u32(s) << 8) | u32(Mul(s, 3));
        // Deciphering tables are keyed by the inverse S-box value, so each dec entry folds inverse
        // substitution and InvMixColumns together.
        const u32 d = (u32(Mul(si, 0x0e)) << 24) | (u32(Mul(si, 0x09)) << 16) | (u32(Mul(si, 0x0d)) << 8) |
                      u32(Mul(si, 0x0b));
        for (int r = 0; r < 4; ++r) {
            // Each enc[r] is enc[0] rotated right by 8r bits, which moves the column product so
            // that it starts at row r.
            t.enc[static_cast<size_t>(r)][static_cast<size_t>(x)] = r ? RotateRight(e, 8 * r) : e;
            t.dec[static_cast<size_t>(r)][static_cast<size_t>(x)] = r ? RotateRight(d, 8 * r) : d;
        }
    }
    return t;
}

constexpr Tables kTables = MakeTables();
constexpr const auto& S = kTables.sbox;
constexpr const auto& Si = kTables.inverseSbox;
constexpr const auto& Td0 = kTables.dec[0];
constexpr const auto& Td1 = kTables.dec[1];
constexpr const auto& Td2 = kTables.dec[2];
constexpr const auto& Td3 = kTables.dec[3];

// Big-endian, so byte 0 of a column lands in the top byte, matching the row-0-on-top layout of the
// tables.
inline u32 Load(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

inline void Store(u8* p, u32 w)
{
    p[0] = static_cast<u8>(w >> 24);
    p[1] = static_cast<u8>(w >> 16);
    p[2] = static_cast<u8>(w >> 8);
    p[3] = static_cast<u8>(w);
}

inline u8 B0(u32 w) { return static_cast<u8>(w >> 24); }
inline u8 B1(u32 w) { return static_cast<u8>(w >> 16); }
inline u8 B2(u32 w) { return static_cast<u8>(w >> 8); }
inline u8 B3(u32 w) { return static_cast<u8>(w); }

inline u32 SubWord(u32 w) { return (u32(S[B0(w)]) << 24) | (u32(S[B1(w)]) << 16) | (u32(S[B2(w)]) << 8) | u32(S[B3(w)]); }

// Td entries include the inverse S-box, so feeding them S[x] cancels the substitution. The result
// is InvMixColumns alone, applied to a round key word.
inline u32 InvMixColumn(u32 w) { return Td0[S[B0(w)]] ^ Td1[S[B1(w)]] ^ Td2[S[B2(w)]] ^ Td3[S[B3(w)]]; }

// Row shift offsets of rows 1, 2 and 3 by the number of columns in a block.
struct Shifts {
    int c1, c2, c3;
};

// Eight columns shift rows 1, 2 and 3 by 1, 3 and 4; four or six columns shift them by 1, 2 and 3.
constexpr Shifts ShiftsFor(int columns) { return columns == 8 ? Shifts{1, 3, 4} : Shifts{1, 2, 3}; }

using RoundKeys = const u32 (*)[CRijndael::MaxBlockWords];

// The table-driven rounds of one direction, enciphering (Forward) or deciphering: a column of
// the next state from byte 0 of one column and bytes 1, 2 and 3 of three others, in a middle
// round (Mix) and in the last one, which only substitutes the bytes (Last).
template <bool Forward>
struct Rounds {
    static constexpr const auto& T = Forward ? kTables.enc : kTables.dec;
    static constexpr const auto& Box = Forward ? S : Si;

    // Each argument gives one row's byte, and the four table words are xored with the round key,
    // making one full middle round for one output column.
    static u32 Mix(u32 a, u32 b, u32 c, u32 d, u32 key)
    {
        return T[0][B0(a)] ^ T[1][B1(b)] ^ T[2][B2(c)] ^ T[3][B3(d)] ^ key;
    }
    // The last round has no column mix: it only substitutes the four bytes, packs them in row
    // order and adds the key.
    static u32 Last(u32 a, u32 b, u32 c, u32 d, u32 key)
    {
        return ((u32(Box[B0(a)]) << 24) | (u32(Box[B1(b)]) << 16) | (u32(Box[B2(c)]) << 8) | u32(Box[B3(d)])) ^ key;
    }
};

// A 16-byte block: four columns, rows shifted by 1, 2 and 3. Deciphering mixes each column
// with the columns before it where enciphering takes those after it: with columns 1 and 3
// trading places (`c1`, `c3`) it is the same walk over the state.
template <bool Forward>
void Block16(RoundKeys k, int rounds, const u8* in, u8* out)
{
    using R = Rounds<Forward>;
    constexpr int c1 = Forward ? 1 : 3, c3 = Forward ? 3 : 1;
    // Round 0 is a plain key addition. When deciphering, c1 is 3, so u1 is loaded from column 3
    // and the same Mix pattern takes the neighbours from the other side.
    u32 u0 = Load(in) ^ k[0][0], u1 = Load(in + 4 * c1) ^ k[0][c1], u2 = Load(in + 8) ^ k[0][2],
        u3 = Load(in + 4 * c3) ^ k[0][c3];
    // rounds - 1 middle rounds, then the last one; with a 16-byte key and block that is 9 plus 1.
    for (int r = 1; r < rounds; ++r) {
        const u32 t0 = R::Mix(u0, u1, u2, u3, k[r][0]);
        const u32 t1 = R::Mix(u1, u2, u3, u0, k[r][c1]);
        const u32 t2 = R::Mix(u2, u3, u0, u1, k[r][2]);
        const u32 t3 = R::Mix(u3, u0, u1, u2, k[r][c3]);
        // All four new columns are computed from the old ones before any of them is overwritten,
        // since each reads three other columns.
        u0 = t0, u1 = t1, u2 = t2, u3 = t3;
    }
    const u32* last = k[rounds];
    Store(out, R::Last(u0, u1, u2, u3, last[0]));
    Store(out + 4 * c1, R::Last(u1, u2, u3, u0, last[c1]));
    Store(out + 8, R::Last(u2, u3, u0, u1, last[2]));
    Store(out + 4 * c3, R::Last(u3, u0, u1, u2, last[c3]));
}

// A block of `nb` columns (4, 6 or 8): a column takes bytes 1, 2 and 3 from the columns `a`,
// `b` and `c` along, the rows' shifts, which deciphering undoes by taking them from the other side.
template <bool Forward>
void BlockGeneral(RoundKeys k, int rounds, int nb, const u8* in, u8* out)
{
    using R = Rounds<Forward>;
    const Shifts sh = ShiftsFor(nb);
    // Deciphering takes the offsets from the other side: with nb = 6, enciphering uses 1, 2, 3 and
    // deciphering 5, 4, 3; with nb = 8 they are 1, 3, 4 and 7, 5, 4.
    const int a = Forward ? sh.c1 : nb - sh.c1, b = Forward ? sh.c2 : nb - sh.c2, c = Forward ? sh.c3 : nb - sh.c3;
    u32 s[CRijndael::MaxBlockWords], t[CRijndael::MaxBlockWords];
    for (int j = 0; j < nb; ++j) s[j] = Load(in + 4 * j) ^ k[0][j];
    for (int r = 1; r < rounds; ++r) {
        for (int j = 0; j < nb; ++j)
            t[j] = R::Mix(s[j], s[(j + a) % nb], s[(j + b) % nb], s[(j + c) % nb], k[r][j]);
        // t is copied back whole only after every column is done, because each column of t reads
        // old columns of s.
        std::memcpy(s, t, sizeof(u32) * static_cast<size_t>(nb));
    }
    for (int j = 0; j < nb; ++j)
        Store(out + 4 * j, R::Last(s[j], s[(j + a) % nb], s[(j + b) % nb], s[(j + c) % nb], k[rounds][j]));
}

// Read only by MakeKey, so a change affects keys made afterwards, not keys already made.
std::atomic<bool> g_allowHardware{true};

bool ProcessorHasAes()
{
#ifdef BRELLIX_AES_INSTRUCTIONS
    // Checked once and cached in a function-local static; both AES and SSE2 support are required.
    static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return has;
#else
    return false;
#endif
}

#ifdef BRELLIX_AES_INSTRUCTIONS
using Keys = const u8 (*)[16];

__attribute__((target("aes,sse2"))) inline __m128i LoadKey(Keys keys, int round)
{
    // _mm_load_si128 is an aligned load, so every 16-byte row of round-key bytes must sit on a
    // 16-byte boundary.
    return _mm_load_si128(reinterpret_cast<const __m128i*>(keys[round]));
}

__attribute__((target("aes,sse2"))) inline __m128i HardwareEncipher(__m128i block, Keys keys, int rounds)
{
    block = _mm_xor_si128(block, LoadKey(keys, 0));
    for (int r = 1; r < rounds; ++r) block = _mm_aesenc_si128(block, LoadKey(keys, r));
    return _mm_aesenclast_si128(block, LoadKey(keys, rounds));
}

// _mm_aesdec expects the equivalent-inverse round keys, which is why MakeKey applies InvMixColumn
// to the middle decipher keys.
__attribute__((target("aes,sse2"))) inline __m128i HardwareDecipher(__m128i block, Keys keys, int rounds)
{
    block = _mm_xor_si128(block, LoadKey(keys, 0));
    for (int r = 1; r < rounds; ++r) block = _mm_aesdec_si128(block, LoadKey(keys, r));
    return _mm_aesdeclast_si128(block, LoadKey(keys, rounds));
}

__attribute__((target("aes,sse2"))) void HardwareBlock(Keys keys, int rounds, bool encipher, const u8* in, u8* out)
{
    // Input and output go through unaligned loads and stores, so caller buffers need no alignment.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i result = encipher ? HardwareEncipher(block, keys, rounds) : HardwareDecipher(block, keys, rounds);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}

// CBC enciphering is serial: each plain block is xored with the previous cipher block before
// enciphering. The last cipher block is written back to chain, so the next call continues the same
// chain.
__attribute__((target("aes,sse2"))) void HardwareCbcEncipher(Keys keys, int rounds, u8* chain, const u8* in, u8* out,
                                                            size_t length)
{
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    for (size_t at = 0; at < length; at += 16) {
        c = _mm_xor_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
        c = HardwareEncipher(c, keys, rounds);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), c);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), c);
}

// CBC deciphering has no chain between the block ciphers, so four blocks go at once.
__attribute__((target("aes,sse2"))) void HardwareCbcDecipher(Keys keys, int rounds, u8* chain, const u8* in, u8* out,
                                                            size_t length)
{
    __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    size_t at = 0;
    // Four blocks at a time while at least 64 bytes remain; the loop below finishes the rest one
    // block at a time.
    for (; at + 64 <= length; at += 64) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16));
        const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 32));
        const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 48));
        const __m128i k0 = LoadKey(keys, 0);
        __m128i b0 = _mm_xor_si128(c0, k0), b1 = _mm_xor_si128(c1, k0), b2 = _mm_xor_si128(c2, k0),
                b3 = _mm_xor_si128(c3, k0);
        for (int r = 1; r < rounds; ++r) {
            const __m128i k = LoadKey(keys, r);
            b0 = _mm_aesdec_si128(b0, k);
            b1 = _mm_aesdec_si128(b1, k);
            b2 = _mm_aesdec_si128(b2, k);
            b3 = _mm_aesdec_si128(b3, k);
        }
        const __m128i last = LoadKey(keys, rounds);
        // Each deciphered block is xored with the cipher block before it. The first uses the
        // incoming chain and the others use c0, c1 and c2.
        b0 = _mm_xor_si128(_mm_aesdeclast_si128(b0, last), previous);
        b1 = _mm_xor_si128(_mm_aesdeclast_si128(b1, last), c0);
        b2 = _mm_xor_si128(_mm_aesdeclast_si128(b2, last), c1);
        b3 = _mm_xor_si128(_mm_aesdeclast_si128(b3, last), c2);
        // All four cipher blocks are already held in registers, so the stores cannot spoil input
        // that is still needed when out equals in.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), b0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 16), b1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 32), b2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 48), b3);
        // c3 is the last cipher block of this group, so it chains into the next group or into the
        // tail loop.
        previous = c3;
    }
    for (; at < length; at += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_xor_si128(HardwareDecipher(c, keys, rounds), previous));
        previous = c;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), previous);
}

// CBC enciphering of `Lanes` buffers of `length` bytes laid end to end, each from `chain`.
// Each buffer's chain is serial, but the chains are independent: every round runs over all
// lanes before the next, so the AES unit works on several blocks at once instead of waiting
// for one. The result of each buffer is what HardwareCbcEncipher gives for it alone.
template <int Lanes>
__attribute__((target("aes,sse2"))) void HardwareCbcEncipherLanes(Keys keys, int rounds, u8* chain, const u8* in,
                                                                 u8* out, size_t length)
{
    __m128i c[Lanes];
    const __m128i start = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
    for (int l = 0; l < Lanes; ++l) c[l] = start;
    const __m128i first = LoadKey(keys, 0);
    const __m128i last = LoadKey(keys, rounds);
    for (size_t at = 0; at < length; at += 16) {
        for (int l = 0; l < Lanes; ++l) {
            // Lane l reads its data at l * length, so the caller lays the buffers end to end.
            const __m128i plain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + l * length + at));
            // The chain, the plain block and the round-0 key are combined in one step before the
            // middle rounds.
            c[l] = _mm_xor_si128(_mm_xor_si128(c[l], plain), first);
        }
        for (int r = 1; r < rounds; ++r) {
            const __m128i k = LoadKey(keys, r);
            for (int l = 0; l < Lanes; ++l) c[l] = _mm_aesenc_si128(c[l], k);
        }
        for (int l = 0; l < Lanes; ++l) {
            c[l] = _mm_aesenclast_si128(c[l], last);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + l * length + at), c[l]);
        }
    }
    // Only the last lane's chain is stored; EncipherChainsCbc resets m_chain before each group, so
    // the other lanes' chains are not needed.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), c[Lanes - 1]);
}
#endif

} // namespace

void CRijndael::AllowAesInstructions(bool allow) { g_allowHardware = allow; }

// Volatile writes keep the compiler from dropping the zeroing of memory that is about to be freed.
CRijndael::~CRijndael()
{
    // Round keys are secrets: wipe them on the way out.
    volatile char* p = reinterpret_cast<volatile char*>(m_encKeys);
    for (size_t i = 0; i < sizeof m_encKeys; ++i) p[i] = 0;
    p = reinterpret_cast<volatile char*>(m_decKeys);
    for (size_t i = 0; i < sizeof m_decKeys; ++i) p[i] = 0;
    p = reinterpret_cast<volatile char*>(m_encKeyBytes);
    for (size_t i = 0; i < sizeof m_encKeyBytes; ++i) p[i] = 0;
    p = reinterpret_cast<volatile char*>(m_decKeyBytes);
    for (size_t i = 0; i < sizeof m_decKeyBytes; ++i) p[i] = 0;
}

// key must hold keyLength bytes. chain, when not null, must hold blockLength bytes; otherwise the
// initial chain is all zero bytes.
void CRijndael::MakeKey(const char* key, const char* chain, int keyLength, int blockLength)
{
    if (!key) throw std::runtime_error("Empty key");
    if (keyLength != 16 && keyLength != 24 && keyLength != 32) throw std::runtime_error("Incorrect key length");
    if (blockLength != 16 && blockLength != 24 && blockLength != 32) throw std::runtime_error("Incorrect block length");

    m_keyLength = keyLength;
    m_blockLength = blockLength;
    std::memset(m_initialChain, 0, sizeof m_initialChain);
    if (chain) std::memcpy(m_initialChain, chain, static_cast<size_t>(blockLength));
    std::memcpy(m_chain, m_initialChain, sizeof m_chain);

    const int nk = keyLength / 4;
    const int nb = blockLength / 4;
    // The round count is the larger of key and block words plus 6: a 16-byte key and block give 10
    // rounds, a 24-byte key gives 12, and a 32-byte key or block gives 14.
    m_rounds = (nk > nb ? nk : nb) + 6;

    u32 w[MaxBlockWords * (MaxRounds + 1)] = {};
    // total is the number of expanded key words needed, one per column per round key; a 16-byte
    // key and block give 4 * 11 = 44.
    const int total = nb * (m_rounds + 1);
    const auto* k = reinterpret_cast<const u8*>(key);
    for (int i = 0; i < nk; ++i) w[i] = Load(k + 4 * i);
    u8 rcon = 1;
    for (int i = nk; i < total; ++i) {
        u32 temp = w[i - 1];
        if (i % nk == 0) {
            // At the start of each key-length stride the word is rotated left by one byte,
            // substituted and xored with rcon. rcon doubles in the field each time: 1, 2, 4, and
            // so on up to 0x80, then 0x1b.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (u32(rcon) << 24);
            rcon = XTime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }

    for (int r = 0; r <= m_rounds; ++r)
        for (int j = 0; j < nb; ++j) m_encKeys[r][j] = w[r * nb + j];
    // Round keys of the equivalent inverse cipher: reversed, with InvMixColumns applied
    // to every round key but the first and the last.
    for (int r = 0; r <= m_rounds; ++r) {
        for (int j = 0; j < nb; ++j) {
            const u32 word = m_encKeys[m_rounds - r][j];
            // Decipher keys run in reverse order. The first and last keys stay as they are because
            // the rounds that use them have no column mix.
            m_decKeys[r][j] = (r == 0 || r == m_rounds) ? word : InvMixColumn(word);
        }
    }
    // Hardware is used only for 16-byte blocks, the one size the AES instructions handle.
    m_hardware = blockLength == 16 && g_allowHardware && ProcessorHasAes();
    if (m_hardware) {
        for (int r = 0; r <= m_rounds; ++r)
            for (int j = 0; j < 4; ++j) {
                Store(m_encKeyBytes[r] + 4 * j, m_encKeys[r][j]);
                Store(m_decKeyBytes[r] + 4 * j, m_decKeys[r][j]);
            }
    }
    m_initialized = true;
}

void CRijndael::RequireInitialized() const
{
    if (!m_initialized) throw std::runtime_error("Object not Initialized");
}

void CRijndael::CheckLength(size_t length) const
{
    // A zero length is rejected too; for example, 40 bytes with 16-byte blocks throws.
    if (length == 0 || length % static_cast<size_t>(m_blockLength) != 0)
        throw std::runtime_error("Data not multiple of Block Size");
}

void CRijndael::ResetChain() { std::memcpy(m_chain, m_initialChain, sizeof m_chain); }

void CRijndael::ChainXor(char* block, const char* chain) const
{
    for (int i = 0; i < m_blockLength; ++i) block[i] = static_cast<char>(block[i] ^ chain[i]);
}

// One block either way: the direction picks the round keys.
void CRijndael::Block(bool encipher, const char* in, char* out) const
{
    RequireInitialized();
    const auto* src = reinterpret_cast<const u8*>(in);
    auto* dst = reinterpret_cast<u8*>(out);
#ifdef BRELLIX_AES_INSTRUCTIONS
    // The hardware path takes the byte copies of the round keys that MakeKey filled only when
    // m_hardware is set.
    if (m_hardware) return HardwareBlock(encipher ? m_encKeyBytes : m_decKeyBytes, m_rounds, encipher, src, dst);
#endif
    const auto& keys = encipher ? m_encKeys : m_decKeys;
    if (m_blockLength == 16)
        encipher ? Block16<true>(keys, m_rounds, src, dst) : Block16<false>(keys, m_rounds, src, dst);
    else if (encipher)
        BlockGeneral<true>(keys, m_rounds, m_blockLength / 4, src, dst);
    else
        BlockGeneral<false>(keys, m_rounds, m_blockLength / 4, src, dst);
}

void CRijndael::EncipherBlock(const char* in, char* out) { Block(true, in, out); }

void CRijndael::DecipherBlock(const char* in, char* out) { Block(false, in, out); }

void CRijndael::Encipher(const char* in, char* out, size_t length, int mode) { Buffer(true, in, out, length, mode); }

void CRijndael::Decipher(const char* in, char* out, size_t length, int mode) { Buffer(false, in, out, length, mode); }

// A buffer either way. CFB enciphers the chain in both directions and chains the cipher text:
// the output when enciphering, the input when deciphering.
void CRijndael::Buffer(bool encipher, const char* in, char* out, size_t length, int mode)
{
    RequireInitialized();
    CheckLength(length);
    // CBC deciphering goes to DecipherCbc, with m_chain carried across calls.
    if (mode == CBC && !encipher) {
        DecipherCbc(m_chain, in, out, length);
        return;
    }
#ifdef BRELLIX_AES_INSTRUCTIONS
    // Only CBC enciphering has a hardware buffer routine here; CFB and block-by-block processing
    // use Block for each block.
    if (m_hardware && mode == CBC) {
        HardwareCbcEncipher(m_encKeyBytes, m_rounds, reinterpret_cast<u8*>(m_chain), reinterpret_cast<const u8*>(in),
                            reinterpret_cast<u8*>(out), length);
        return;
    }
#endif
    const size_t b = static_cast<size_t>(m_blockLength);
    char block[4 * MaxBlockWords];
    for (size_t off = 0; off < length; off += b) {
        char* result = out + off;
        // The input block is copied first, so out may equal in and CFB deciphering still chains on
        // the original cipher text.
        std::memcpy(block, in + off, b);
        if (mode == CFB) {
            Block(true, m_chain, result);
            ChainXor(result, block);
            std::memcpy(m_chain, encipher ? result : block, b);
        } else if (mode == CBC) {
            // Software CBC: the chain is xored with the plain block, enciphered in place into
            // result, and result becomes the next chain.
            ChainXor(m_chain, block);
            Block(true, m_chain, result);
            std::memcpy(m_chain, result, b);
        } else {
            // Any other mode value handles each block on its own, with no chaining.
            Block(encipher, block, result);
        }
    }
}

// One buffer deciphered in CBC mode from `chain`, which is left as the buffer's last block.
void CRijndael::DecipherCbc(char* chain, const char* in, char* out, size_t length) const
{
#ifdef BRELLIX_AES_INSTRUCTIONS
    if (m_hardware) {
        HardwareCbcDecipher(m_decKeyBytes, m_rounds, reinterpret_cast<u8*>(chain), reinterpret_cast<const u8*>(in),
                            reinterpret_cast<u8*>(out), length);
        return;
    }
#endif
    const size_t b = static_cast<size_t>(m_blockLength);
    char block[4 * MaxBlockWords];
    for (size_t off = 0; off < length; off += b) {
        // The cipher block is saved before out is written, so in-place deciphering can still chain
        // on it.
        std::memcpy(block, in + off, b);
        Block(false, block, out + off);
        ChainXor(out + off, chain);
        std::memcpy(chain, block, b);
    }
}

// Deciphers count buffers of length bytes laid end to end, each starting from the initial chain.
// It uses a local chain, so m_chain is left untouched.
void CRijndael::DecipherChainsCbc(const char* in, char* out, size_t length, size_t count) const
{
    RequireInitialized();
    CheckLength(length);
    for (size_t done = 0; done < count; ++done) {
        char chain[4 * MaxBlockWords];
        std::memcpy(chain, m_initialChain, sizeof chain);
        DecipherCbc(chain, in + done * length, out + done * length, length);
    }
}

// On hardware, groups of eight buffers and then four run through the lane routine, and the rest go
// one by one through Encipher. For example, count 13 is handled as 8, then 4, then 1. Afterwards
// m_chain holds the chain of the last buffer handled.
void CRijndael::EncipherChainsCbc(const char* in, char* out, size_t length, size_t count)
{
    RequireInitialized();
    CheckLength(length);
    size_t done = 0;
#ifdef BRELLIX_AES_INSTRUCTIONS
    if (m_hardware) {
        auto* chain = reinterpret_cast<u8*>(m_chain);
        const auto* from = reinterpret_cast<const u8*>(in);
        auto* to = reinterpret_cast<u8*>(out);
        for (; count - done >= 8; done += 8) {
            // Each group's buffers must start from the initial chain, not from where the previous
            // group ended.
            std::memcpy(m_chain, m_initialChain, sizeof m_chain);
            HardwareCbcEncipherLanes<8>(m_encKeyBytes, m_rounds, chain, from + done * length, to + done * length, length);
        }
        for (; count - done >= 4; done += 4) {
            std::memcpy(m_chain, m_initialChain, sizeof m_chain);
            HardwareCbcEncipherLanes<4>(m_encKeyBytes, m_rounds, chain, from + done * length, to + done * length, length);
        }
    }
#endif
    for (; done < count; ++done) {
        ResetChain();
        Encipher(in + done * length, out + done * length, length, CBC);
    }
}
