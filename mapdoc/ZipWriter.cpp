/*
 * Builds a zip archive one entry at a time from memory, written into a file, into the caller's
 * memory block or into a vector the writer owns. A Create call picks the output. AddMemory writes
 * each entry's local header and data, then seeks back to rewrite the header, and keeps the entry's
 * record in m_entries. finish, reached through GetMemory or Close, appends the central directory
 * and end record once. Every byte passes through write, which tracks m_position and m_written; the
 * first failure stays in m_error, so later entries and finishing are refused.
 */
#include "mapdoc/ZipWriter.h"

#include "mapdoc/ZipTime.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <new>
#include <zlib.h>

namespace {

// Size of each slice fed to crc32 and to the storing write, and of deflate's output buffer; slices
// keep each count within zlib's uInt.
constexpr std::size_t kPiece = 16384;
constexpr int kDeflateLevel = 8;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionMadeBy = 0x0B17;   // host 11, zip format 2.3
// Bit 3 of the general-purpose flags; only the first local header of an entry carries it.
constexpr std::uint16_t kFlagDataDescriptor = 8;
constexpr std::uint16_t kLocalExtraLength = 17;    // "UT", 13 bytes: flags and three times
constexpr std::uint16_t kCentralExtraLength = 9;   // "UT", 5 bytes: flags and the modification time
constexpr std::uint32_t kMemoryEntryAttributes = 0x80000000;  // a regular file, no permission bits
constexpr std::uint64_t kMaxArchive = 0xFFFFFFFFu;  // offsets and sizes are 32 bits

// Collects one record with all integers little-endian so that a header goes out in a single write
// call: u32(0x04034B50) appends the bytes 50 4B 03 04.
class Record {
public:
    void u16(std::uint32_t v)
    {
        m_bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        m_bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void u8(unsigned v) { m_bytes.push_back(static_cast<unsigned char>(v)); }
    void text(const std::string& s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
    const unsigned char* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<unsigned char> m_bytes;
};

// Compares the tail of name with suffix byte by byte after tolower; a suffix longer than the name
// never matches.
bool endsWithNoCase(const std::string& name, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (name.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}

// Data that is compressed already is stored as it is.
bool isArchiveName(const std::string& name)
{
    // Matching is by name only and ignores case, so "Data.GZ" is stored while "data.gzip" is
    // deflated.
    for (const char* suffix : {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"}) {
        if (endsWithNoCase(name, suffix))
            return true;
    }
    return false;
}

} // namespace

ZipResult ZipWriter::checkPassword(const char* password) const
{
    // Encryption is not built: refuse a password rather than write the entries in the clear.
    if (password && *password)
        return zipresult::Args;
    // A writer already set up by CreateFile or CreateMemory cannot be set up again until Close
    // resets m_output to None.
    if (m_output != Output::None)
        return zipresult::NotSetUp;
    return zipresult::Ok;
}

ZipResult ZipWriter::CreateFile(const char* fileName, const char* password)
{
    const ZipResult checked = checkPassword(password);
    if (checked != zipresult::Ok)
        return checked;
    // A null name fails here as NoFile; the output stays None, so the writer can still be set up.
    if (!fileName || !m_file.CreateReplacing(fileName))
        return zipresult::NoFile;
    m_output = Output::File;
    return zipresult::Ok;
}

ZipResult ZipWriter::CreateMemory(void* address, unsigned size, const char* password)
{
    const ZipResult checked = checkPassword(password);
    if (checked != zipresult::Ok)
        return checked;
    if (size == 0)
        return zipresult::MemorySize;
    // With an address, the archive is written straight into the caller's block; without one, the
    // writer grows a vector of its own.
    if (address) {
        m_block = static_cast<unsigned char*>(address);
        m_blockSize = size;
        m_output = Output::CallersBlock;
        return zipresult::Ok;
    }
    try {
        // Reserves at most 1 MiB up front however large size is; in this mode size bounds only
        // that first reservation, and write grows the vector further.
        m_ownBlock.reserve(std::min<std::size_t>(size, 1u << 20));
    } catch (const std::bad_alloc&) {
        return zipresult::NoMemory;
    }
    m_output = Output::OwnBlock;
    return zipresult::Ok;
}

ZipResult ZipWriter::write(const void* bytes, std::size_t size)
{
    // The end is checked before anything is written, so a refused write leaves m_position and
    // m_written as they were; for example, 10 bytes at position 4294967290 end at 4294967300 and
    // fail as WriteFailed.
    const std::uint64_t end = m_position + size;
    if (end > kMaxArchive)
        return zipresult::WriteFailed;
    switch (m_output) {
    case Output::File:
        if (!m_file.Write(bytes, size))
            return zipresult::WriteFailed;
        break;
    case Output::CallersBlock:
        if (end >= m_blockSize)
            return zipresult::MemorySize;
        std::memcpy(m_block + m_position, bytes, size);
        break;
    case Output::OwnBlock:
        try {
            // Resizes only when writing past the current end, since a rewritten header lands
            // inside bytes already there.
            if (end > m_ownBlock.size())
                m_ownBlock.resize(static_cast<std::size_t>(end));
        } catch (const std::bad_alloc&) {
            return zipresult::NoMemory;
        }
        std::memcpy(m_ownBlock.data() + m_position, bytes, size);
        break;
    case Output::None:
        return zipresult::NotSetUp;
    }
    // m_written keeps the highest end reached, not the last one: while AddMemory rewrites a
    // header, m_position sits behind the data until the seek forward.
    m_position = end;
    m_written = std::max(m_written, end);
    return zipresult::Ok;
}

ZipResult ZipWriter::seekTo(std::uint64_t position)
{
    // In memory a seek only moves m_position; the bytes beyond it stay as they are.
    if (m_output == Output::File && !m_file.SeekTo(position))
        return zipresult::Seek;
    m_position = position;
    return zipresult::Ok;
}

ZipResult ZipWriter::writeLocalHeader(const Entry& entry, std::uint16_t flags)
{
    Record r;
    // A fixed 30-byte part (signature, version, flags, method, time, CRC, sizes, name and extra
    // lengths), then the name and an extra field that must total kLocalExtraLength: 2 tag + 2 size
    // + 1 flags + 12 for three times = 17.
    r.u32(0x04034B50);
    r.u16(kVersionNeeded);
    r.u16(flags);
    r.u16(entry.method);
    r.u32(entry.dosTime);  // time in the low half, date in the high half
    r.u32(entry.crc);
    r.u32(entry.compressedSize);
    r.u32(entry.uncompressedSize);
    r.u16(static_cast<std::uint32_t>(entry.name.size()));
    r.u16(kLocalExtraLength);
    r.text(entry.name);
    r.u16(0x5455);
    r.u16(13);
    // Flags 7 set the bits for the modification, access and creation times, matching the three
    // times that follow.
    r.u8(7);
    r.u32(entry.unixTime);  // modification
    r.u32(entry.unixTime);  // access
    r.u32(entry.unixTime);  // creation
    return write(r.data(), r.size());
}

ZipResult ZipWriter::writeStored(const unsigned char* data, std::size_t length, Entry& entry)
{
    // crc32 with a null buffer gives the starting value; the CRC is then carried across each slice
    // as it is written.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t done = 0; done < length; done += kPiece) {
        const std::size_t n = std::min(kPiece, length - done);
        crc = crc32(crc, data + done, static_cast<uInt>(n));
        const ZipResult written = write(data + done, n);
        if (written != zipresult::Ok)
            return written;
    }
    entry.crc = static_cast<std::uint32_t>(crc);
    // Stored data is its own compressed size; uncompressedSize was already set by the caller.
    entry.compressedSize = static_cast<std::uint32_t>(length);
    return zipresult::Ok;
}

ZipResult ZipWriter::writeDeflated(const unsigned char* data, std::size_t length, Entry& entry)
{
    z_stream stream{};
    // Negative window bits make zlib produce raw deflate data, with no zlib header or trailer,
    // which is what a zip entry holds.
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return zipresult::Flate;
    // Ender runs deflateEnd on every return after a successful init, including the failure returns
    // inside the loops.
    struct Ender {
        z_stream* s;
        ~Ender() { deflateEnd(s); }
    } ender{&stream};

    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char out[kPiece];
    std::uint64_t compressed = 0;
    std::size_t done = 0;
    // Each outer pass feeds up to kPiece input bytes and sends the last slice with Z_FINISH;
    // zero-length input still runs one pass with n = 0 and Z_FINISH.
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t n = std::min(kPiece, length - done);
        crc = crc32(crc, data + done, static_cast<uInt>(n));
        stream.next_in = const_cast<Bytef*>(data + done);
        stream.avail_in = static_cast<uInt>(n);
        done += n;
        flush = done == length ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means more output may be waiting, so deflate is called again with
        // the same flush until it leaves room.
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            const int rc = deflate(&stream, flush);
            if (rc == Z_STREAM_ERROR)
                return zipresult::Flate;
            const std::size_t produced = sizeof out - stream.avail_out;
            compressed += produced;
            if (produced > 0) {
                const ZipResult written = write(out, produced);
                if (written != zipresult::Ok)
                    return written;
            }
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    if (compressed > kMaxArchive)
        return zipresult::WriteFailed;
    entry.crc = static_cast<std::uint32_t>(crc);
    entry.compressedSize = static_cast<std::uint32_t>(compressed);
    return zipresult::Ok;
}

ZipResult ZipWriter::AddMemory(const char* name, const void* address, unsigned length)
{
    if (m_output == Output::None)
        return zipresult::NotSetUp;
    if (m_error != zipresult::Ok)
        return zipresult::FailedBefore;
    if (m_finished)
        return zipresult::Ended;

    Entry entry;
    entry.name = name ? name : "";
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    // Backslashes are turned into slashes before the checks, so maps\a.txt is stored as
    // maps/a.txt; names over 65535 bytes cannot fit the 16-bit length field.
    if (entry.name.empty() || entry.name.size() > 0xFFFF || !address || length == 0)
        return zipresult::Args;
    // Method 0 stores the data; method 8 deflates it.
    entry.method = isArchiveName(entry.name) ? 0 : 8;
    const std::time_t now = std::time(nullptr);
    // The same moment goes into the local-time DOS field and, cut to 32 bits, into the UTC
    // extended timestamp.
    entry.dosTime = ziptime::UnixToDos(now);
    entry.unixTime = static_cast<std::uint32_t>(now);
    entry.externalAttributes = kMemoryEntryAttributes;
    // The local header starts at the current position, and the central directory points back to
    // it.
    entry.offset = static_cast<std::uint32_t>(m_position);
    entry.uncompressedSize = length;

    // The first header announces a data descriptor; once the data is written the header
    // is written again with the real CRC and sizes, so no descriptor follows the data.
    const std::uint64_t start = m_position;
    ZipResult result = writeLocalHeader(entry, kFlagDataDescriptor);
    const unsigned char* data = static_cast<const unsigned char*>(address);
    if (result == zipresult::Ok)
        result = entry.method == 0 ? writeStored(data, length, entry) : writeDeflated(data, length, entry);
    // Taken before seeking back, so that after the rewrite the writer returns to just past the
    // data.
    const std::uint64_t end = m_position;
    if (result == zipresult::Ok)
        result = seekTo(start);
    if (result == zipresult::Ok)
        result = writeLocalHeader(entry, 0);
    if (result == zipresult::Ok)
        result = seekTo(end);
    // A failure at any step, even after part of the entry went out, is kept in m_error; the entry
    // is not listed, and later AddMemory and finish calls return an error.
    if (result != zipresult::Ok) {
        m_error = result;
        return result;
    }
    m_entries.push_back(std::move(entry));
    return zipresult::Ok;
}

ZipResult ZipWriter::finish()
{
    // finish runs only once: GetMemory followed by Close returns Ok the second time without
    // writing again.
    if (m_finished)
        return zipresult::Ok;
    if (m_error != zipresult::Ok)
        return m_error;
    // The end record counts entries in 16 bits, so 65536 entries or more make the archive fail.
    if (m_entries.size() > 0xFFFF) {
        m_error = zipresult::WriteFailed;
        return m_error;
    }
    const std::uint64_t directoryStart = m_position;
    Record r;
    for (const Entry& entry : m_entries) {
        r.u32(0x02014B50);
        r.u16(kVersionMadeBy);
        r.u16(kVersionNeeded);
        // Flags are 0 here, as in the rewritten local header, although the first local header had
        // bit 3 set.
        r.u16(0);  // flags
        r.u16(entry.method);
        r.u32(entry.dosTime);
        r.u32(entry.crc);
        r.u32(entry.compressedSize);
        r.u32(entry.uncompressedSize);
        r.u16(static_cast<std::uint32_t>(entry.name.size()));
        r.u16(kCentralExtraLength);
        r.u16(0);  // comment length
        r.u16(0);  // disk
        r.u16(0);  // internal attributes
        r.u32(entry.externalAttributes);
        r.u32(entry.offset);
        r.text(entry.name);
        // Central extra field of tag, size 5, flags 7 and only the modification time, 9 bytes in
        // all as kCentralExtraLength says; the flags still name all three times, as in the local
        // field.
        r.u16(0x5455);
        r.u16(5);
        r.u8(7);
        r.u32(entry.unixTime);
    }
    // Taken before the end record is appended, so it measures the central headers alone: 46 bytes
    // plus name plus 9 for each entry.
    const std::uint64_t directorySize = r.size();
    r.u32(0x06054B50);
    // Both disk numbers are 0 and the entry count appears twice, as for a single-disk archive; the
    // final u16 is an empty archive comment.
    r.u16(0);
    r.u16(0);
    r.u16(static_cast<std::uint32_t>(m_entries.size()));
    r.u16(static_cast<std::uint32_t>(m_entries.size()));
    r.u32(static_cast<std::uint32_t>(directorySize));
    r.u32(static_cast<std::uint32_t>(directoryStart));
    r.u16(0);
    const ZipResult result = write(r.data(), r.size());
    if (result != zipresult::Ok) {
        m_error = result;
        return result;
    }
    m_finished = true;
    return zipresult::Ok;
}

ZipResult ZipWriter::GetMemory(void** address, unsigned long* length)
{
    if (m_output == Output::None)
        return zipresult::NotSetUp;
    // Finishing here means no entries can follow GetMemory: AddMemory then returns Ended.
    const ZipResult finished = finish();
    if (finished != zipresult::Ok)
        return finished;
    // A file archive is finished here but neither committed nor closed; only Close does that.
    if (m_output == Output::File)
        return zipresult::NotInMemory;
    if (!address || !length)
        return zipresult::Args;
    *address = m_output == Output::OwnBlock ? static_cast<void*>(m_ownBlock.data()) : static_cast<void*>(m_block);
    *length = static_cast<unsigned long>(m_written);
    return zipresult::Ok;
}

ZipResult ZipWriter::Close()
{
    // Close finishes the archive if that has not happened yet, so the directory is written even
    // without GetMemory; the output is reset whatever the result.
    ZipResult result = m_output == Output::None ? zipresult::NotSetUp : finish();
    if (m_output == Output::File) {
        // A file that failed to finish is not committed.
        if (result == zipresult::Ok && !m_file.Commit())
            result = zipresult::WriteFailed;
        m_file.Close();  // throws the file away unless it was committed
    }
    // Frees the writer's own block, so a pointer from GetMemory into it is no longer valid; the
    // caller's block keeps what was written.
    m_ownBlock.clear();
    m_ownBlock.shrink_to_fit();
    m_output = Output::None;
    return result;
}
