/*
 * Reads and writes BIFF8 records and their strings over raw byte buffers. Record::Read joins a
 * record's CONTINUE bodies into one body and keeps the offsets where each began. Record::Write
 * splits the body again, at those offsets or in 8224-byte pieces. FieldRecord runs both directions
 * through one Fields walk, and WordCountString::ReadPieces uses the kept offsets to find where a
 * string's characters resume.
 */
#include "spreadsheet/VarnexRecord.h"

#include <algorithm>

namespace Varnex {

// GetLE reads the 8 bytes, so bytes past the vector's end read as zero instead of being read past
// it.
double GetDouble(const std::vector<BYTE>& data, size_t offset)
{
    std::uint64_t bits = 0;
    GetLE(data, bits, offset, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutDouble(std::vector<BYTE>& data, double value, size_t offset)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutLE(data, bits, offset, 8);
}

int PeekCode(const BYTE* p, size_t available)
{
    // Requiring a whole header lets Record::Read take the length behind the code without a further
    // check.
    if (p == nullptr || available < 4)
        return -1;
    return ReadU16(p);
}

// ---- Record ----

size_t Record::Read(const BYTE* p, size_t available)
{
    if (p == nullptr || available < 4)
        return 0;
    const WORD length = ReadU16(p + 2);
    // The length is a WORD, so 4 + length cannot overflow; a header with length 100 needs 104
    // available bytes.
    if (4u + length > available)
        return 0;
    code = ReadU16(p);
    data.assign(p + 4, p + 4 + length);
    dataSize = length;
    recordSize = 4u + length;
    continueOffsets.clear();
    // Each CONTINUE body is appended and its start within the joined body kept: a 100-byte body
    // followed by a 50-byte CONTINUE gives offsets {100}, dataSize 150 and recordSize 158.
    while (PeekCode(p + recordSize, available - recordSize) == kContinueCode) {
        const WORD n = ReadU16(p + recordSize + 2);
        if (static_cast<size_t>(recordSize) + 4 + n > available)
            return 0;  // a CONTINUE that runs past the end: the record does not fit
        continueOffsets.push_back(dataSize);
        data.insert(data.end(), p + recordSize + 4, p + recordSize + 4 + n);
        dataSize += n;
        recordSize += n + 4u;
    }
    return recordSize;
}

void Record::PrepareBody()
{
    const DWORD size = DataSize();
    data.assign(size, 0);
    dataSize = size;
}

size_t Record::Write(BYTE* p)
{
    size_t at = 0;
    auto piece = [&](WORD pieceCode, const BYTE* body, size_t n) {
        WriteU16(p + at, pieceCode);
        WriteU16(p + at + 2, static_cast<WORD>(n));
        if (n > 0)
            std::memcpy(p + at + 4, body, n);
        at += 4 + n;
    };
    const size_t total = data.size();
    // A body that was read with CONTINUE records is split again where it was split before; an
    // offset past the body's end is clamped to it, and the last piece is written even when it is
    // empty.
    if (!continueOffsets.empty()) {
        size_t start = 0;
        WORD pieceCode = code;
        for (DWORD offset : continueOffsets) {
            const size_t end = std::min<size_t>(offset, total);
            piece(pieceCode, data.data() + start, end - start);
            start = end;
            pieceCode = kContinueCode;
        }
        piece(kContinueCode, data.data() + start, total - start);
        return at;
    }
    // Otherwise the body goes out in 8224-byte pieces, as ChunkedSize counts them: 10000 bytes
    // give pieces of 8224 and 1776, 10008 bytes in all, and an empty body still gets its header.
    size_t start = 0;
    WORD pieceCode = code;
    while (total - start > kMaxBody) {
        piece(pieceCode, data.data() + start, kMaxBody);
        start += kMaxBody;
        pieceCode = kContinueCode;
    }
    piece(pieceCode, data.data() + start, total - start);
    return at;
}

// ---- FieldExchange and FieldRecord ----

void FieldExchange::operator()(std::vector<BYTE>& bytes, size_t offset)
{
    // Reading takes every byte from offset to the body's end; writing copies the vector's own
    // bytes into the body.
    bytes.resize(Count(bytes.size(), offset, 1));
    if (bytes.empty())
        return;
    if (m_out != nullptr)
        std::memcpy(m_out + offset, bytes.data(), bytes.size());
    else
        std::memcpy(bytes.data(), m_in + offset, bytes.size());
}

void FieldExchange::operator()(ByteCountString& text, size_t offset)
{
    if (m_out != nullptr)
        text.Write(m_out + offset);
    else if (offset < m_size)
        text.Read(m_in + offset, m_size - offset);
    else
        text = std::string();
}

void FieldExchange::operator()(WordCountString& text, size_t offset)
{
    if (m_out != nullptr) {
        text.Write(m_out + offset);
        return;
    }
    // Resetting first leaves no characters, runs or width of an earlier string; Read turns the
    // 0xFF width mark into 8-bit when fewer than 3 bytes are left.
    text = WordCountString();
    if (offset < m_size)
        text.Read(m_in + offset, m_size - offset);
}

size_t FieldRecord::Read(const BYTE* p, size_t available)
{
    // Record::Read has already joined the CONTINUE bodies, so Fields reads the whole joined body;
    // a record that does not fit leaves the fields untouched.
    const size_t n = Record::Read(p, available);
    if (n == 0)
        return 0;
    FieldExchange body = FieldExchange::Reading(data.data(), data.size());
    Fields(body);
    return n;
}

size_t FieldRecord::Write(BYTE* p)
{
    // Clearing the offsets makes Record::Write split in fixed 8224-byte pieces, which is what
    // ChunkedSize counts for recordSize; PrepareBody zeroes the body first, so any byte Fields
    // does not write stays zero.
    continueOffsets.clear();
    PrepareBody();
    FieldExchange body = FieldExchange::Writing(data.data(), data.size());
    Fields(body);
    recordSize = ChunkedSize(dataSize);
    return Record::Write(p);
}

// ---- BOF ----

BOF::BOF(WORD substreamType) : FieldRecord(0x0809), type(substreamType)
{
    dataSize = 16;
    recordSize = 20;
}

void BOF::Fields(FieldExchange& body)
{
    // Four WORDs at 0 to 6 and two DWORDs at 8 and 12 fill the 16-byte body.
    body(version, 0);
    body(type, 2);
    body(build, 4);
    body(year, 6);
    body(history, 8);
    body(lowestVersion, 12);
}

// ---- ByteCountString ----

ByteCountString& ByteCountString::operator=(const std::string& text)
{
    flags = 0;
    // The count is a single byte, so the text is cut to 255 characters; bit 0 of flags marks the
    // 16-bit form.
    narrow = text.substr(0, 255);
    wide.clear();
    return *this;
}

ByteCountString& ByteCountString::operator=(const std::u16string& text)
{
    flags = 1;
    wide = text.substr(0, 255);
    narrow.clear();
    return *this;
}

size_t ByteCountString::Read(const BYTE* p, size_t available)
{
    narrow.clear();
    wide.clear();
    if (available < 2) {
        flags = 0;
        return available;
    }
    size_t count = p[0];
    flags = p[1];
    const size_t unit = (flags & 1) ? 2 : 1;
    // The count is cut to whole characters inside the buffer: a 16-bit count of 10 with 12 bytes
    // available keeps 5 characters and returns 12.
    count = std::min(count, (available - 2) / unit);
    if (flags & 1) {
        for (size_t i = 0; i < count; ++i)
            wide.push_back(static_cast<char16_t>(ReadU16(p + 2 + 2 * i)));
    } else {
        narrow.assign(reinterpret_cast<const char*>(p + 2), count);
    }
    return 2 + unit * count;
}

size_t ByteCountString::Write(BYTE* p) const
{
    const size_t count = CharacterCount();
    p[0] = static_cast<BYTE>(count);
    p[1] = flags;
    if (flags & 1) {
        for (size_t i = 0; i < count; ++i)
            WriteU16(p + 2 + 2 * i, wide[i]);
        return 2 + 2 * count;
    }
    std::memcpy(p + 2, narrow.data(), count);
    return 2 + count;
}

size_t ByteCountString::Size() const
{
    return (flags & 1) ? 2 * wide.size() + 2 : narrow.size() + 2;
}

std::u16string ByteCountString::Text() const
{
    if (flags & 1)
        return wide;
    std::u16string text;
    for (char c : narrow)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

// ---- WordCountString ----

WordCountString& WordCountString::operator=(const std::u16string& text)
{
    // Assigned text is always stored as 16-bit, with no runs or phonetic data, so Write writes all
    // of it.
    flags = 1;
    runCount = 0;
    phoneticSize = 0;
    narrow.clear();
    wide = text;
    return *this;
}

void WordCountString::SetNarrow(const std::string& bytes)
{
    flags = 0;
    runCount = 0;
    phoneticSize = 0;
    wide.clear();
    narrow = bytes;
}

size_t WordCountString::Read(const BYTE* p, size_t available)
{
    narrow.clear();
    wide.clear();
    runCount = 0;
    phoneticSize = 0;
    if (available < 3) {
        if (flags == 0xFF)
            flags = 0;
        return available;
    }
    const WORD count = ReadU16(p);
    flags = p[2];
    size_t head = 3;
    // Bit 3 adds a 2-byte run count and bit 2 a 4-byte phonetic size to the head; GetLE keeps both
    // reads inside `available`.
    if (flags & 8) {
        std::uint16_t runs = 0;
        GetLE(p, available, runs, head);
        runCount = static_cast<int16_t>(runs);
        head += 2;
    }
    if (flags & 4) {
        GetLE(p, available, phoneticSize, head);
        head += 4;
    }
    if (count == 0)
        return 3;
    // ContinueRead starts at the flags byte, skips the head extras and counts the runs and
    // phonetic data behind the characters: a count of 3, flags 8, 2 runs and 8-bit characters give
    // 2 + (3 + 3 + 8) = 16 bytes.
    const size_t consumed = ContinueRead(p + 2, available - 2, count);
    return std::min(available, 2 + consumed);
}

void WordCountString::AppendCharacters(const BYTE* p, size_t n, bool pieceWide)
{
    // A string with no width yet takes the width of the first characters it receives.
    if (flags == 0xFF)
        flags = pieceWide ? 1 : 0;
    if (pieceWide && !(flags & 1)) {
        // 16-bit characters arrive for an 8-bit string: the string becomes 16-bit.
        for (char c : narrow)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        narrow.clear();
        flags |= 1;
    }
    if (flags & 1) {
        for (size_t i = 0; i < n; ++i)
            wide.push_back(pieceWide ? static_cast<char16_t>(ReadU16(p + 2 * i)) : static_cast<char16_t>(p[i]));
    } else {
        narrow.append(reinterpret_cast<const char*>(p), n);
    }
}

size_t WordCountString::ContinueRead(const BYTE* p, size_t available, size_t n)
{
    if (n == 0 || available == 0)
        return 0;
    if (flags == 0xFF)
        flags = p[0];
    const bool pieceWide = (p[0] & 1) != 0;
    // This piece's width comes from its own flags byte; the bytes skipped after that byte are the
    // head extras that the run count and phonetic size call for.
    size_t skip = runCount != 0 ? 3 : 1;
    if (phoneticSize != 0)
        skip += 4;
    if (skip > available)
        return available;
    const size_t unit = pieceWide ? 2 : 1;
    n = std::min(n, (available - skip) / unit);
    AppendCharacters(p + skip, n, pieceWide);
    size_t consumed = skip + unit * n;
    consumed += 4 * static_cast<size_t>(static_cast<WORD>(runCount)) + phoneticSize;
    return std::min(consumed, available);
}

size_t WordCountString::ReadPieces(const BYTE* body, size_t size, const std::vector<DWORD>& pieces, size_t at)
{
    // Every field is reset, and a body with no room for the 3-byte head yields an empty string and
    // the whole size as consumed.
    narrow.clear();
    wide.clear();
    runCount = 0;
    phoneticSize = 0;
    flags = 0;
    if (at + 3 > size)
        return size;
    size_t count = ReadU16(body + at);
    const BYTE head = body[at + 2];
    at += 3;
    WORD runs = 0;
    if (head & 8) {
        GetLE(body, size, runs, at);
        at += 2;
    }
    if (head & 4) {
        GetLE(body, size, phoneticSize, at);
        at += 4;
    }
    runCount = static_cast<int16_t>(runs);
    flags = head & 1;
    bool pieceWide = (head & 1) != 0;
    // `pieces` must be ascending, as the offsets kept by Record::Read are; pieceEnd gives the next
    // piece start after offset, or the body's end.
    auto startsPiece = [&pieces](size_t offset) { return std::binary_search(pieces.begin(), pieces.end(), offset); };
    auto pieceEnd = [&pieces, size](size_t offset) {
        const auto next = std::upper_bound(pieces.begin(), pieces.end(), offset);
        return next == pieces.end() ? size : std::min<size_t>(*next, size);
    };
    // With 10 8-bit characters of which 4 fit before a piece boundary, 4 are taken, the boundary's
    // flags byte is skipped, and 6 are read at that byte's width.
    while (count > 0 && at < size) {
        if (startsPiece(at)) {
            // The characters go on in this piece, which starts with their flags byte (also when
            // the head filled the piece before to its end).
            pieceWide = (body[at] & 1) != 0;
            ++at;
            continue;
        }
        const size_t end = pieceEnd(at);
        const size_t unit = pieceWide ? 2 : 1;
        const size_t n = std::min(count, (end - at) / unit);
        if (n == 0) {
            at = end;  // half a 16-bit character before a piece's end: it is no character
            continue;
        }
        AppendCharacters(body + at, n, pieceWide);
        at += n * unit;
        count -= n;
    }
    // The formatting runs (4 bytes each) and the extended data follow the characters.
    const size_t tail = 4 * size_t{runs} + size_t{phoneticSize};
    // When the runs and phonetic data would run past the body, the whole body counts as read.
    return tail > size - std::min(at, size) ? size : at + tail;
}

size_t WordCountString::Write(BYTE* p)
{
    // A string never given a width (flags 0xFF) is written as 8-bit; the flags become 0 or 1 and
    // no runs or phonetic data are written, so the bytes written equal Size().
    if (flags != 0xFF && (flags & 1)) {
        flags = 1;
        const size_t count = wide.size();
        WriteU16(p, static_cast<WORD>(count));
        p[2] = 1;
        for (size_t i = 0; i < count; ++i)
            WriteU16(p + 3 + 2 * i, wide[i]);
        return 3 + 2 * count;
    }
    flags = 0;
    WriteU16(p, static_cast<WORD>(narrow.size()));
    p[2] = 0;
    std::memcpy(p + 3, narrow.data(), narrow.size());
    return 3 + narrow.size();
}

std::u16string WordCountString::Text() const
{
    if (IsWide())
        return wide;
    std::u16string text;
    text.reserve(narrow.size());
    for (char c : narrow)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

} // namespace Varnex
