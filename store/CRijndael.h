#pragma once
// The Rijndael block cipher with 16, 24 or 32-byte keys and blocks. With a 16-byte block
// it is AES as FIPS-197 defines it (AES-128/192/256 by key length). Buffers are handled in
// ECB, CBC or CFB mode; the chain block carries over from one buffer call to the next.
// Every failure throws std::runtime_error with a short text.
#include <cstddef>
#include <cstdint>

class CRijndael {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };
    static constexpr int MaxRounds = 14;
    static constexpr int MaxBlockWords = 8;

    CRijndael() = default;
    virtual ~CRijndael();

    CRijndael(const CRijndael&) = delete;
    CRijndael& operator=(const CRijndael&) = delete;

    // Expands `key` into the round keys and sets the initial chain block (`blockLength`
    // bytes). Throws "Empty key", "Incorrect key length" or "Incorrect block length".
    void MakeKey(const char* key, const char* chain, int keyLength = 16, int blockLength = 16);

    // One block of the configured length; throw "Object not Initialized" before MakeKey.
    void EncipherBlock(const char* in, char* out);
    void DecipherBlock(const char* in, char* out);

    // `length` bytes, a non-zero multiple of the block length, in the given mode (CBC 1,
    // CFB 2, anything else ECB). `in` and `out` may be the same buffer.
    void Encipher(const char* in, char* out, size_t length, int mode = ECB);
    void Decipher(const char* in, char* out, size_t length, int mode = ECB);

    // `count` buffers of `length` bytes each, laid end to end, each enciphered in CBC mode from
    // the chain block given to MakeKey: the bytes of `count` calls of ResetChain and Encipher.
    // With the AES instructions, several buffers' chains run side by side. The chain block is
    // left as the last buffer's. `in` and `out` may be the same buffer.
    void EncipherChainsCbc(const char* in, char* out, size_t length, size_t count);

    // `count` buffers of `length` bytes each, laid end to end, each deciphered in CBC mode from
    // the chain block given to MakeKey: the bytes of `count` calls of ResetChain and Decipher.
    // The object's chain block is left as it is, so several threads may call this at once.
    // `in` and `out` may be the same buffer.
    void DecipherChainsCbc(const char* in, char* out, size_t length, size_t count) const;

    // Restores the chain block given to MakeKey.
    void ResetChain();

    // 16-byte blocks use the processor's AES instructions when it has them (same results,
    // several times faster); false makes new keys use the table-driven path only.
    static void AllowAesInstructions(bool allow);
    bool UsesAesInstructions() const { return m_hardware; }

    int GetKeyLength() const { return m_keyLength; }
    int GetBlockLength() const { return m_blockLength; }
    int GetRounds() const { return m_rounds; }

private:
    void Block(bool encipher, const char* in, char* out) const;
    void Buffer(bool encipher, const char* in, char* out, size_t length, int mode);
    void DecipherCbc(char* chain, const char* in, char* out, size_t length) const;
    void RequireInitialized() const;
    void CheckLength(size_t length) const;
    void ChainXor(char* block, const char* chain) const;

    bool m_initialized = false;
    bool m_hardware = false;
    int m_keyLength = 0;
    int m_blockLength = 0;
    int m_rounds = 0;
    // Round keys as big-endian column words, [round][column].
    std::uint32_t m_encKeys[MaxRounds + 1][MaxBlockWords] = {};
    std::uint32_t m_decKeys[MaxRounds + 1][MaxBlockWords] = {};
    // The same round keys as bytes in block order, for the AES instructions.
    alignas(16) std::uint8_t m_encKeyBytes[MaxRounds + 1][16] = {};
    alignas(16) std::uint8_t m_decKeyBytes[MaxRounds + 1][16] = {};
    char m_initialChain[4 * MaxBlockWords] = {};
    char m_chain[4 * MaxBlockWords] = {};
};
