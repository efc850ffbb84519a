#pragma once
// Small owned byte string of the XML library. Empty means no text at all or a text that
// starts with a zero byte. It has no virtual destructor: nothing derives from it, and every
// name and text of a parsed tree holds one, so the table pointer would be paid per object.
// For the same reason it takes 16 bytes: texts of up to 15 bytes (element and attribute
// names, most values) are kept in place, longer ones in a block of their own. A parsed
// document holds millions of them, and each byte of fresh memory costs time to fault in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class COXQuickString {
public:
    COXQuickString() { MakeEmpty(); }
    explicit COXQuickString(const char* text)
    {
        MakeEmpty();
        SetString(text);
    }
    ~COXQuickString() { Release(); }
    COXQuickString(const COXQuickString& other)
    {
        MakeEmpty();
        Assign(other.Data(), other.Size());
    }
    COXQuickString& operator=(const COXQuickString& other)
    {
        if (this != &other)
            Assign(other.Data(), other.Size());
        return *this;
    }
    COXQuickString(COXQuickString&& other) noexcept
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.MakeEmpty();
    }
    COXQuickString& operator=(COXQuickString&& other) noexcept
    {
        if (this != &other) {
            Release();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.MakeEmpty();
        }
        return *this;
    }

    void SetString(const char* text);
    void SetString(std::string_view text) { Assign(text.data(), text.size()); }
    void SetString(const std::string& text) { Assign(text.data(), text.size()); }
    // Gives the text away, leaving this string empty.
    std::string Take() &&;
    // The first n bytes of text; empty for n below 1.
    void SetSubstring(const char* text, int n);
    void Append(char ch) { Append(&ch, 1); }
    void AppendString(const char* text);
    void AppendN(const char* text, int n);
    // A new capacity: shorter cuts the text, longer keeps it, 0 empties.
    void Truncate(int capacity);
    // 1 when equal; 0 when this string is empty or text is null. caseSensitive 0 compares
    // letters without regard to case.
    int Compare(const char* text, int caseSensitive) const;
    bool IsEmpty() const { return Size() == 0 || Data()[0] == '\0'; }
    const char* GetString() const { return IsEmpty() ? "" : Data(); }
    // The whole text, zero bytes within it included.
    std::string_view View() const { return {Data(), Size()}; }
    int GetLength() const { return static_cast<int>(IsEmpty() ? 0 : Size()); }
    void TrimRight();
    void TrimLeft();
    void Trim();
    // The n-th field (from 0) of the text split at the separator byte.
    COXQuickString GetField(int n, char separator) const;

private:
    // In place: the bytes, and in the last byte the room left (15 less the length), which is
    // the terminator of a text of 15 bytes. In a block: the block's characters' address in the
    // first 8 bytes, the length in the next 7 and kInBlock in the last; the block starts with
    // its capacity.
    static constexpr std::size_t kInPlace = 15;
    static constexpr unsigned char kInBlock = 0xFF;
    static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << 56) - 1;

    bool InBlock() const { return m_bytes[kInPlace] == kInBlock; }
    std::size_t Size() const;
    const char* Data() const;
    char* Data() { return const_cast<char*>(static_cast<const COXQuickString*>(this)->Data()); }
    std::size_t Capacity() const;
    void MakeEmpty();
    void Release();
    // Sets the length (within the capacity) and writes the terminator behind it.
    void SetSize(std::size_t size);
    // Moves the text into a block of at least `capacity` bytes (plus the terminator).
    void Grow(std::size_t capacity);
    void Assign(const char* text, std::size_t n);
    void Append(const char* text, std::size_t n);

    alignas(8) unsigned char m_bytes[16];
};
