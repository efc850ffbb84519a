/*
 * Keeps a text of up to 15 bytes inside the object's 16 bytes, and a longer one in a heap block
 * whose first size_t holds its capacity, followed by the characters and a terminator. The last
 * byte tells the two apart: 0xFF marks a block, and any other value is the room left in place.
 * Size, Data and Capacity decode this layout, while SetSize and Grow write the mark and the
 * length. Assign and Append do the storing for every public setter, picking in-place room, reused
 * room or a new block by length.
 */
#include "spreadsheet/COXQuickString.h"

#include <algorithm>
#include <bit>
#include <new>
#include <strings.h>

namespace {
// Space and the bytes 9 to 13 (tab through carriage return) are the ones TrimLeft and TrimRight
// cut.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The length and the mark of a text in a block share one word, the mark in its last byte.
static_assert(std::endian::native == std::endian::little, "the mark is the length word's last byte");
} // namespace

void COXQuickString::MakeEmpty()
{
    std::memset(m_bytes, 0, sizeof m_bytes);
    // A room-left value of 15 means length 0, and the zeroed bytes already end the text.
    m_bytes[kInPlace] = kInPlace;
}

std::size_t COXQuickString::Size() const
{
    // In place, the last byte holds 15 less the length, so a 12 there reads as 3 bytes.
    if (!InBlock())
        return kInPlace - m_bytes[kInPlace];
    std::uint64_t word = 0;
    // Bytes 8 to 15 form one little-endian word: the low 56 bits are the length and the top byte
    // is the mark, which the mask drops.
    std::memcpy(&word, m_bytes + 8, sizeof word);
    return static_cast<std::size_t>(word & kLengthMask);
}

const char* COXQuickString::Data() const
{
    if (!InBlock())
        return reinterpret_cast<const char*>(m_bytes);
    const char* data = nullptr;
    // In a block, the first 8 bytes hold the address of the characters.
    std::memcpy(&data, m_bytes, sizeof data);
    return data;
}

std::size_t COXQuickString::Capacity() const
{
    if (!InBlock())
        return kInPlace;
    std::size_t capacity = 0;
    // The capacity sits in the size_t just before the characters, at the start of the block that
    // Grow or Append took.
    std::memcpy(&capacity, Data() - sizeof capacity, sizeof capacity);
    return capacity;
}

void COXQuickString::Release()
{
    if (InBlock())
        ::operator delete(const_cast<char*>(Data()) - sizeof(std::size_t));
}

void COXQuickString::SetSize(std::size_t size)
{
    if (InBlock()) {
        // Putting the mark in the top byte keeps InBlock true, with the length stored below it.
        const std::uint64_t word = static_cast<std::uint64_t>(size) | (std::uint64_t{kInBlock} << 56);
        std::memcpy(m_bytes + 8, &word, sizeof word);
        Data()[size] = '\0';
        return;
    }
    // A length of 15 needs no write here: the room-left byte written next is 0 and ends the text.
    if (size < kInPlace)
        m_bytes[size] = 0;
    m_bytes[kInPlace] = static_cast<unsigned char>(kInPlace - size);  // 0, the terminator, at 15
}

void COXQuickString::Grow(std::size_t capacity)
{
    const std::size_t size = Size();
    // The request covers one size_t for the capacity, the characters, and one byte for the
    // terminator.
    auto* block = static_cast<char*>(::operator new(sizeof(std::size_t) + capacity + 1));
    std::memcpy(block, &capacity, sizeof capacity);
    char* data = block + sizeof(std::size_t);
    // The old text is copied before Release, because Data still points at the old room.
    std::memcpy(data, Data(), size);
    Release();
    std::memcpy(m_bytes, &data, sizeof data);
    m_bytes[kInPlace] = kInBlock;
    // SetSize stores the length and mark word into the new layout and writes the terminator into
    // the new block.
    SetSize(size);
}

void COXQuickString::Assign(const char* text, std::size_t n)
{
    if (n <= kInPlace && InBlock()) {
        // A short text goes back in place; it may lie in the block being let go.
        char copy[kInPlace];
        std::memcpy(copy, text, n);
        Release();
        MakeEmpty();
        std::memcpy(m_bytes, copy, n);
        SetSize(n);
        return;
    }
    // In place the capacity is 15, so a new block is taken only for a text longer than the present
    // room; otherwise the room is reused.
    if (n > Capacity()) {
        SetSize(0);  // nothing of the old text is kept: the new block is filled from the text
        Grow(n);
    }
    // memmove is used because the text may overlap this string's own bytes.
    std::memmove(Data(), text, n);
    SetSize(n);
}

void COXQuickString::Append(const char* text, std::size_t n)
{
    const std::size_t size = Size();
    if (size + n > Capacity()) {
        // The text may lie in the room being let go: it is copied before the old block goes.
        const std::size_t capacity = std::max(size + n, 2 * Capacity());
        auto* block = static_cast<char*>(::operator new(sizeof(std::size_t) + capacity + 1));
        std::memcpy(block, &capacity, sizeof capacity);
        char* data = block + sizeof(std::size_t);
        std::memcpy(data, Data(), size);
        std::memcpy(data + size, text, n);
        Release();
        std::memcpy(m_bytes, &data, sizeof data);
        m_bytes[kInPlace] = kInBlock;
    } else {
        // The new text fits, so it is copied behind the old one; memmove allows the overlap.
        std::memmove(Data() + size, text, n);
    }
    SetSize(size + n);
}

void COXQuickString::SetString(const char* text)
{
    // A null text empties the string but keeps any block it has.
    if (text == nullptr)
        SetSize(0);
    else
        Assign(text, std::strlen(text));
}

std::string COXQuickString::Take() &&
{
    std::string text(Data(), Size());
    // Release is followed by MakeEmpty so that the destructor frees nothing a second time.
    Release();
    MakeEmpty();
    return text;
}

void COXQuickString::SetSubstring(const char* text, int n)
{
    if (text == nullptr || n < 1) {
        SetSize(0);
        return;
    }
    // strnlen stops at the first zero byte, so the length taken is at most n.
    Assign(text, strnlen(text, static_cast<std::size_t>(n)));
}

void COXQuickString::AppendString(const char* text)
{
    if (text != nullptr)
        Append(text, std::strlen(text));
}

void COXQuickString::AppendN(const char* text, int n)
{
    if (text == nullptr || n < 1)
        return;
    Append(text, strnlen(text, static_cast<std::size_t>(n)));
}

void COXQuickString::Truncate(int capacity)
{
    if (capacity <= 0) {
        SetSize(0);
        return;
    }
    const auto wanted = static_cast<std::size_t>(capacity);
    // A capacity between the length and the present room changes nothing.
    if (wanted < Size())
        SetSize(wanted);
    else if (wanted > Capacity())
        Grow(wanted);
}

int COXQuickString::Compare(const char* text, int caseSensitive) const
{
    if (IsEmpty() || text == nullptr)
        return 0;
    if (caseSensitive)
        return std::strcmp(Data(), text) == 0 ? 1 : 0;
    return strcasecmp(Data(), text) == 0 ? 1 : 0;
}

void COXQuickString::TrimRight()
{
    std::size_t end = Size();
    while (end > 0 && IsBlank(static_cast<unsigned char>(Data()[end - 1])))
        --end;
    SetSize(end);
}

void COXQuickString::TrimLeft()
{
    const std::size_t size = Size();
    std::size_t start = 0;
    while (start < size && IsBlank(static_cast<unsigned char>(Data()[start])))
        ++start;
    if (start == 0)
        return;
    // The source and the target overlap, hence memmove.
    std::memmove(Data(), Data() + start, size - start);
    SetSize(size - start);
}

void COXQuickString::Trim()
{
    // Trimming the right end first leaves fewer bytes for TrimLeft to move.
    TrimRight();
    TrimLeft();
}

COXQuickString COXQuickString::GetField(int n, char separator) const
{
    COXQuickString field;
    if (n < 0 || IsEmpty())
        return field;
    const std::string_view text = View();
    std::size_t start = 0;
    // Each pass skips one separator: for "a,b,c" with n 1 the field starts at byte 2.
    for (int i = 0; i < n; ++i) {
        const std::size_t next = text.find(separator, start);
        if (next == std::string_view::npos)
            return field;  // a missing field is empty
        start = next + 1;
    }
    const std::size_t end = text.find(separator, start);
    // Thus "a,b," gives an empty field for n 1, while "a,b,c" gives "b" (its separator is at 3,
    // the length is 5).
    if (end != std::string_view::npos && end + 1 == text.size())
        return field;  // a field ended by the text's last byte reads as empty
    // With no separator after start, the field runs to the end of the text.
    field.SetString(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    return field;
}
