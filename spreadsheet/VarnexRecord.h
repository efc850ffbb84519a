#pragma once
// BIFF8 record framing: the base record (4-byte header, body, CONTINUE records), the
// little-endian field accessors, the two string field types that records embed, and the
// field exchange through which a record describes its body once for reading and writing.
// Every read is bounded by the bytes the caller says are available: a record that does
// not fit reads as 0 bytes consumed, and fields beyond a short body read as zero.
#include "platform/base/WinTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Varnex {

constexpr WORD kContinueCode = 0x003C;
constexpr DWORD kMaxBody = 8224;  // the largest body a record or a CONTINUE may carry

// Raised by the stream readers when a workbook stream is malformed.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- little-endian fields ----

// value = the `width` bytes at `offset`, least significant first (width 0: the value's
// own width; a negative width does nothing). Bytes beyond the end read as zero.
template <typename T>
void GetLE(const BYTE* bytes, size_t size, T& value, size_t offset, int width = 0)
{
    static_assert(std::is_integral_v<T>, "doubles are read with GetDouble");
    if (width < 0)
        return;
    using U = std::make_unsigned_t<T>;
    const int n = width == 0 ? static_cast<int>(sizeof(T)) : width;
    U bits = 0;
    for (int i = n - 1; i >= 0; --i) {
        const size_t at = offset + static_cast<size_t>(i);
        bits = static_cast<U>((bits << 8) | (at < size ? bytes[at] : 0));
    }
    value = static_cast<T>(bits);
}

template <typename T>
void GetLE(const std::vector<BYTE>& data, T& value, size_t offset, int width = 0)
{
    GetLE(data.data(), data.size(), value, offset, width);
}

// Stores the `width` low bytes of value at `offset` (bytes beyond the end are dropped).
template <typename T>
void PutLE(BYTE* bytes, size_t size, T value, size_t offset, int width = 0)
{
    if (width < 0)
        return;
    using U = std::make_unsigned_t<T>;
    const int n = width == 0 ? static_cast<int>(sizeof(T)) : width;
    U bits = static_cast<U>(value);
    for (int i = 0; i < n; ++i) {
        const size_t at = offset + static_cast<size_t>(i);
        if (at < size)
            bytes[at] = static_cast<BYTE>(bits & 0xFF);
        bits = static_cast<U>(sizeof(U) > 1 ? bits >> 8 : 0);
    }
}

template <typename T>
void PutLE(std::vector<BYTE>& data, T value, size_t offset, int width = 0)
{
    PutLE(data.data(), data.size(), value, offset, width);
}

inline WORD ReadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline void WriteU16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
double GetDouble(const std::vector<BYTE>& data, size_t offset);
void PutDouble(std::vector<BYTE>& data, double value, size_t offset);

// The record code at p, or -1 when fewer than 4 bytes (a whole header) are available.
int PeekCode(const BYTE* p, size_t available);

// ---- the base record ----

class Record {
public:
    Record() = default;
    virtual ~Record() = default;
    Record(const Record&) = default;
    Record& operator=(const Record&) = default;
    Record(Record&&) noexcept = default;
    Record& operator=(Record&&) noexcept = default;

    // Parses the record at p (its header) and every CONTINUE record behind it; returns
    // the bytes consumed, 0 when the record does not fit in `available`.
    virtual size_t Read(const BYTE* p, size_t available);
    // Writes the record (and its CONTINUE records) at p, which holds RecordSize() bytes.
    virtual size_t Write(BYTE* p);
    virtual DWORD DataSize() { return dataSize; }
    virtual DWORD RecordSize() { return recordSize; }

    // Record size of a body written in fixed 8224-byte pieces.
    // One header for every started piece of 8224 bytes; an empty body still has one.
    static DWORD ChunkedSize(DWORD bodySize)
    {
        const DWORD pieces = bodySize == 0 ? 1 : (bodySize + kMaxBody - 1) / kMaxBody;
        return bodySize + 4 * pieces;
    }

    WORD code = 0;
    std::vector<BYTE> data;
    DWORD dataSize = 0;
    DWORD recordSize = 4;
    std::vector<DWORD> continueOffsets;

protected:
    // Sizes the body to DataSize() bytes, all zero, for a subclass Write.
    void PrepareBody();
};

// ---- strings ----

// A string with an 8-bit character count (FONT and BOUNDSHEET names).
class ByteCountString {
public:
    ByteCountString() = default;
    ByteCountString& operator=(const std::string& narrow);
    ByteCountString& operator=(const std::u16string& wide);

    size_t Read(const BYTE* p, size_t available);
    size_t Write(BYTE* p) const;
    size_t Size() const;
    size_t CharacterCount() const { return (flags & 1) ? wide.size() : narrow.size(); }
    // The text as UTF-16: 8-bit characters are the low bytes of UTF-16 code units.
    std::u16string Text() const;

    std::u16string wide;
    std::string narrow;
    BYTE flags = 0;
};

// A string with a 16-bit character count (FORMAT, STYLE and the shared string table).
class WordCountString {
public:
    WordCountString() = default;
    WordCountString& operator=(const std::u16string& text);
    // An 8-bit string (each byte one character).
    void SetNarrow(const std::string& bytes);

    // Reads a whole string (count, flags, extras, characters, runs, phonetic data).
    size_t Read(const BYTE* p, size_t available);
    // Appends n characters of a piece that starts at a flags byte p[0].
    size_t ContinueRead(const BYTE* p, size_t available, size_t n);
    // Reads the whole string at `at` of a record body that runs over CONTINUE records, whose
    // bytes begin at the offsets `pieces` (ascending) of `body`, and returns the offset behind
    // it. The head, the formatting runs and the extended (phonetic) data run on over a piece's
    // end as they stand; characters that go on in a new piece are preceded there by a flags
    // byte of their own, which gives their width from there on.
    size_t ReadPieces(const BYTE* body, size_t size, const std::vector<DWORD>& pieces, size_t at);
    size_t Write(BYTE* p);
    size_t CharacterBytes() const { return (flags & 1) ? 2 * wide.size() : narrow.size(); }
    size_t Size() const { return 3 + CharacterBytes(); }
    size_t CharacterCount() const { return (flags & 1) ? wide.size() : narrow.size(); }
    bool IsWide() const { return flags != 0xFF && (flags & 1); }
    std::u16string Text() const;
    // Appends characters of the given width; an 8-bit string that receives 16-bit
    // characters becomes a 16-bit string (its bytes widened), so nothing is lost.
    void AppendCharacters(const BYTE* p, size_t n, bool pieceWide);

    std::u16string wide;
    std::string narrow;
    BYTE flags = 0xFF;
    int16_t runCount = 0;
    DWORD phoneticSize = 0;
};

// ---- records described by their fields ----

// One walk over the fields of a record body, in one direction: reading them from the body
// or writing them into it. A record describes its body once (FieldRecord::Fields) and both
// directions follow that description, so a field is read from where it is written.
// Reading is bounded by the body: fields beyond its end read as zero. Writing relies on
// the body having the size the record reports.
class FieldExchange {
public:
    static FieldExchange Reading(const BYTE* body, size_t size) { return FieldExchange(body, nullptr, size); }
    static FieldExchange Writing(BYTE* body, size_t size) { return FieldExchange(body, body, size); }

    bool IsReading() const { return m_out == nullptr; }
    size_t Size() const { return m_size; }

    // An integer (little-endian, its own width) or a double (its 8 bytes) at `offset`.
    template <typename T>
    void operator()(T& value, size_t offset)
    {
        if constexpr (std::is_floating_point_v<T>) {
            static_assert(sizeof(T) == sizeof(std::uint64_t), "doubles are 8 bytes");
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            (*this)(bits, offset);
            std::memcpy(&value, &bits, sizeof bits);
        } else if (m_out != nullptr) {
            PutLE(m_out, m_size, value, offset);
        } else {
            GetLE(m_in, m_size, value, offset);
        }
    }

    // A fixed number of values, one after another from `offset`.
    template <typename T, size_t N>
    void operator()(std::array<T, N>& values, size_t offset)
    {
        for (size_t i = 0; i < N; ++i)
            (*this)(values[i], offset + i * sizeof(T));
    }

    // Values one after another from `offset` to the end of the body: reading takes as many
    // whole values as the body holds there.
    template <typename T>
    void operator()(std::vector<T>& values, size_t offset)
    {
        values.resize(Count(values.size(), offset, sizeof(T)));
        for (size_t i = 0; i < values.size(); ++i)
            (*this)(values[i], offset + i * sizeof(T));
    }
    void operator()(std::vector<BYTE>& bytes, size_t offset);

    // A string from `offset`; reading a string that lies beyond the body gives an empty one.
    void operator()(ByteCountString& text, size_t offset);
    void operator()(WordCountString& text, size_t offset);

    // The number of items of `stride` bytes from `offset` on: the `count` there are when
    // writing, as many as the body holds when reading.
    size_t Count(size_t count, size_t offset, size_t stride) const
    {
        if (!IsReading())
            return count;
        return m_size > offset ? (m_size - offset) / stride : 0;
    }

private:
    FieldExchange(const BYTE* in, BYTE* out, size_t size) : m_in(in), m_out(out), m_size(size) {}

    const BYTE* m_in;
    BYTE* m_out;  // null when reading
    size_t m_size;
};

// A record whose body is described once, by Fields(): Read parses the record and reads the
// fields from its body, Write lays out a body of BodySize() bytes and writes the fields
// into it. The sizes it reports (DataSize, RecordSize) are those of what Write writes.
class FieldRecord : public Record {
public:
    size_t Read(const BYTE* p, size_t available) override;
    size_t Write(BYTE* p) override;
    DWORD DataSize() override { return dataSize = BodySize(); }
    DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }

    // Reads or writes every field of the body.
    virtual void Fields(FieldExchange& body) = 0;

protected:
    explicit FieldRecord(WORD recordCode) { code = recordCode; }
    // The size of the body that Write lays out.
    virtual DWORD BodySize() const = 0;
};

// A record whose body has the same size whatever it holds.
template <DWORD Size>
class FixedRecord : public FieldRecord {
protected:
    explicit FixedRecord(WORD recordCode) : FieldRecord(recordCode)
    {
        dataSize = Size;
        recordSize = Size + 4;
    }
    DWORD BodySize() const override { return Size; }
};

// ---- BOF and EOF ----

class BOF : public FieldRecord {
public:
    BOF(WORD type = 0x0005);
    void Fields(FieldExchange& body) override;

    WORD version = 0x0600;
    WORD type = 0x0005;
    WORD build = 0x19A0;
    WORD year = 0x07CD;
    DWORD history = 0xC0C9;
    DWORD lowestVersion = 0x0306;

protected:
    // A BOF keeps the body size it was read with (16 bytes when made here).
    DWORD BodySize() const override { return dataSize; }
};

class VarnexEOF : public Record {
public:
    VarnexEOF() { code = 0x000A; }
};

} // namespace Varnex
