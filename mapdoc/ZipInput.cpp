/*
 * Serves minizip's reads of an archive from either a named file or a caller's memory block, chosen
 * by OpenFile or OpenMemory. FileFunctions adapts this object to minizip's callback table, with
 * the ZipInput itself passed as the stream. Read, Tell and Seek dispatch on the kind: a block is
 * copied from m_position, and a file goes through FileHandle. Close returns the object to the
 * unopened kind, on which reads give nothing, Tell gives 0 and Seek fails.
 */
#include "mapdoc/ZipInput.h"

#include <cstring>

ZipResult ZipInput::OpenFile(const char* fileName)
{
    if (!fileName || !m_file.OpenForReading(fileName))
        return zipresult::NoFile;
    // The size is measured once, by seeking to the end, and Seek later checks its targets against
    // it; the rewind puts reading back at the start.
    if (!m_file.SeekToEnd())
        return zipresult::NoFile;
    m_fileSize = static_cast<std::uint64_t>(m_file.Tell());
    m_file.SeekTo(0);
    m_kind = Kind::File;
    return zipresult::Ok;
}

ZipResult ZipInput::OpenMemory(const void* address, std::size_t length)
{
    if (!address || length == 0)
        return zipresult::Args;
    m_block = static_cast<const unsigned char*>(address);
    m_length = length;
    m_position = 0;
    m_kind = Kind::Memory;
    return zipresult::Ok;
}

// minizip reads its record fields a byte at a time and takes a read that ends early for a
// byte of unknown value unless the error flag is up, so every short read raises the flag.
std::size_t ZipInput::Read(void* buffer, std::size_t size)
{
    // For example, asking for 4 bytes with 3 left in the block returns 3 and raises the flag; a
    // full read lowers it again.
    const std::size_t n = readSome(buffer, size);
    m_failed = n < size;
    return n;
}

std::size_t ZipInput::readSome(void* buffer, std::size_t size)
{
    if (m_kind == Kind::Memory) {
        // Keeps the subtraction from wrapping if the position ever stood past the end.
        const std::size_t available = m_position < m_length ? m_length - m_position : 0;
        const std::size_t n = size < available ? size : available;
        if (n > 0)
            std::memcpy(buffer, m_block + m_position, n);
        m_position += n;
        return n;
    }
    if (m_kind != Kind::File)
        return 0;
    std::size_t done = 0;
    // A file may return fewer bytes than asked for, so reading continues until the request is met,
    // an error (negative) occurs or the end (zero) is reached.
    while (done < size) {
        const std::ptrdiff_t n = m_file.Read(static_cast<char*>(buffer) + done, size - done);
        if (n < 0)
            break;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t ZipInput::Tell() const
{
    if (m_kind == Kind::Memory)
        return m_position;
    // An unopened input or a failed query reports position 0.
    const std::int64_t position = m_kind == Kind::File ? m_file.Tell() : -1;
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

// Returns 0 on success and nonzero on failure.
int ZipInput::Seek(std::int64_t offset, int origin)
{
    if (m_kind == Kind::None)
        return 29;
    const std::uint64_t size = m_kind == Kind::Memory ? m_length : m_fileSize;
    std::int64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = static_cast<std::int64_t>(Tell());
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = static_cast<std::int64_t>(size);
        break;
    default:
        return 19;
    }
    const std::int64_t target = base + offset;
    // A target at exactly the end is allowed; beyond it, or before the start, is refused without
    // moving. For example, with a 100-byte block, SEEK_END with offset -22 lands on 78.
    if (target < 0 || static_cast<std::uint64_t>(target) > size)
        return -1;
    if (m_kind == Kind::Memory) {
        m_position = static_cast<std::size_t>(target);
        return 0;
    }
    return m_file.SeekTo(static_cast<std::uint64_t>(target)) ? 0 : -1;
}

void ZipInput::Close()
{
    m_file.Close();
    m_kind = Kind::None;
    m_block = nullptr;
    m_length = 0;
    m_position = 0;
}

namespace {

// minizip hands back as the "path" the pointer given to unzOpen2_64, which is this ZipInput, so it
// serves as the stream directly.
voidpf ZCALLBACK openInput(voidpf, const void* input, int)
{
    return const_cast<void*>(input);
}

uLong ZCALLBACK readInput(voidpf, voidpf stream, void* buffer, uLong size)
{
    return static_cast<uLong>(static_cast<ZipInput*>(stream)->Read(buffer, size));
}

// The input is read-only, so any write reports that no bytes were taken.
uLong ZCALLBACK writeInput(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK tellInput(voidpf, voidpf stream)
{
    return static_cast<ZipInput*>(stream)->Tell();
}

long ZCALLBACK seekInput(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    // minizip passes negative steps of SEEK_CUR as the unsigned value of the same bits.
    return static_cast<ZipInput*>(stream)->Seek(static_cast<std::int64_t>(offset), origin);
}

int ZCALLBACK closeInput(voidpf, voidpf)
{
    return 0;  // the reader closes its input itself
}

// Reports the flag raised by Read, so minizip sees every short read as an error.
int ZCALLBACK errorInput(voidpf, voidpf stream)
{
    return static_cast<ZipInput*>(stream)->Failed() ? 1 : 0;
}

} // namespace

zlib_filefunc64_def ZipInput::FileFunctions()
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openInput;
    functions.zread_file = readInput;
    functions.zwrite_file = writeInput;
    functions.ztell64_file = tellInput;
    functions.zseek64_file = seekInput;
    functions.zclose_file = closeInput;
    functions.zerror_file = errorInput;
    functions.opaque = nullptr;
    return functions;
}
