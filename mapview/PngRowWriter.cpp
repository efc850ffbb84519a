#include "mapview/PngRowWriter.h"

#include "platform/base/FileSystem.h"
#include "platform/base/SystemInfo.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// A piece is started once this many bytes of rows wait (about 2 MiB); at most this many pieces
// are compressed at once.
constexpr std::size_t kPieceBytes = std::size_t{2} << 20;

std::size_t MostRunning()
{
    const int cores = UsableProcessorCount();
    return std::clamp<std::size_t>(static_cast<std::size_t>(cores), 2, 4);
}

void PutBigEndian(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// One piece of the stream: the rows as PNG lines (a filter byte, then RGB), raw deflate of them,
// ended by a sync flush (a byte boundary and no final block) or, for the last piece, by the final
// block. Fast settings, and no filter: a map is mostly runs of background, which stay runs of
// equal bytes.
PngRowWriter::Piece Compress(std::vector<std::uint32_t> pixels, int width, bool last)
{
    PngRowWriter::Piece piece;
    const std::size_t rows = width > 0 ? pixels.size() / static_cast<std::size_t>(width) : 0;
    const std::size_t lineBytes = 1 + static_cast<std::size_t>(width) * 3;
    std::unique_ptr<std::uint8_t[]> lines(new std::uint8_t[rows * lineBytes]);
    std::uint8_t* out = lines.get();
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint32_t* src = pixels.data() + y * static_cast<std::size_t>(width);
        *out++ = 0;
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = static_cast<std::uint8_t>(src[x] >> 16);
            out[1] = static_cast<std::uint8_t>(src[x] >> 8);
            out[2] = static_cast<std::uint8_t>(src[x]);
        }
    }
    pixels = std::vector<std::uint32_t>();
    piece.length = rows * lineBytes;
    piece.adler = static_cast<std::uint32_t>(adler32(1, lines.get(), static_cast<uInt>(piece.length)));
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK)
        return piece;
    z.next_in = lines.get();
    z.avail_in = static_cast<uInt>(piece.length);
    // Room for what a map usually compresses to; more is added while the output fills it.
    std::size_t used = 0;
    piece.bytes.resize(piece.length / 16 + 4096);
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(piece.bytes.data() + used);
        z.avail_out = static_cast<uInt>(piece.bytes.size() - used);
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        used = piece.bytes.size() - z.avail_out;
        if (result == Z_STREAM_ERROR)
            break;
        // Done when the final block is out, or when everything is flushed with room to spare.
        if (last ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0)) {
            piece.ok = true;
            break;
        }
        piece.bytes.resize(piece.bytes.size() * 2);
    }
    piece.bytes.resize(used);
    deflateEnd(&z);
    return piece;
}

} // namespace

PngRowWriter::~PngRowWriter()
{
    Abandon();
}

bool PngRowWriter::Open(const CString& path, int width, int height)
{
    Abandon();
    m_failed = false;
    m_headerWritten = false;
    m_rowsIn = 0;
    m_adler = 1;
    m_pending.clear();
    if (width <= 0 || height <= 0 || path.IsEmpty())
        return false;
    m_width = width;
    m_height = height;
    m_target = files::NativePath(path.view());
    m_temp = m_target + ".XXXXXX";
    const int fd = mkstemp(m_temp.data());
    if (fd < 0) {
        m_temp.clear();
        return false;
    }
    fchmod(fd, 0644);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        close(fd);
        unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header += '\x08';  // 8 bits a channel
    header += '\x02';  // RGB
    header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
    m_failed = std::fwrite(signature, 1, 8, m_file) != 8 || !WriteChunk("IHDR", header);
    return !m_failed;
}

bool PngRowWriter::Write(const std::uint32_t* pixels, int rows)
{
    if (!m_file || m_failed || rows < 0 || rows > m_height - m_rowsIn) {
        m_failed = true;
        return false;
    }
    // The rows are only copied here; the worker that compresses them turns them into PNG lines.
    const std::size_t width = static_cast<std::size_t>(m_width);
    for (int y = 0; y < rows;) {
        const std::size_t room = kPieceBytes / 4 / width + 1;
        const std::size_t have = m_pending.size() / width;
        const int take = static_cast<int>(std::min<std::size_t>(room > have ? room - have : 1, rows - y));
        const std::uint32_t* from = pixels + static_cast<std::size_t>(y) * width;
        if (m_pending.empty())
            m_pending.reserve(room * width);
        m_pending.insert(m_pending.end(), from, from + static_cast<std::size_t>(take) * width);
        y += take;
        m_rowsIn += take;
        if (m_pending.size() * 4 >= kPieceBytes && m_rowsIn < m_height && !Flush(false))
            return false;
    }
    return true;
}

bool PngRowWriter::Flush(bool last)
{
    while (m_running.size() >= MostRunning())
        if (!TakeOldest())
            return false;
    std::vector<std::uint32_t> rows;
    rows.swap(m_pending);
    m_running.push_back(std::async(std::launch::async, Compress, std::move(rows), m_width, last));
    return true;
}

bool PngRowWriter::TakeOldest()
{
    Piece piece = m_running.front().get();
    m_running.pop_front();
    if (!piece.ok || m_failed) {
        m_failed = true;
        return false;
    }
    m_adler = static_cast<std::uint32_t>(adler32_combine(m_adler, piece.adler, static_cast<z_off_t>(piece.length)));
    if (!m_headerWritten) {
        // The zlib header (deflate with a 32 KiB window, fastest level) in a chunk of its own.
        m_headerWritten = true;
        if (!WriteChunk("IDAT", std::string("\x78\x01", 2)))
            m_failed = true;
    }
    if (m_failed || !WriteChunk("IDAT", piece.bytes))
        m_failed = true;
    return !m_failed;
}

bool PngRowWriter::WriteChunk(const char type[4], const std::string& data)
{
    if (!m_file)
        return false;
    std::string head;
    PutBigEndian(head, static_cast<std::uint32_t>(data.size()));
    head.append(type, 4);
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type), 4));
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    std::string tail;
    PutBigEndian(tail, crc);
    return std::fwrite(head.data(), 1, head.size(), m_file) == head.size() &&
           std::fwrite(data.data(), 1, data.size(), m_file) == data.size() &&
           std::fwrite(tail.data(), 1, tail.size(), m_file) == tail.size();
}

bool PngRowWriter::Close()
{
    if (!m_file)
        return false;
    if (!m_failed && m_rowsIn == m_height && Flush(true)) {
        while (!m_running.empty() && TakeOldest()) {
        }
    } else {
        m_failed = true;
    }
    if (!m_failed) {
        std::string trailer;
        PutBigEndian(trailer, m_adler);
        m_failed = !WriteChunk("IDAT", trailer) || !WriteChunk("IEND", std::string());
    }
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (m_failed || !closed || std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        unlink(m_temp.c_str());
        m_temp.clear();
        m_failed = true;
        return false;
    }
    m_temp.clear();
    return true;
}

void PngRowWriter::Abandon()
{
    for (auto& piece : m_running)
        piece.wait();
    m_running.clear();
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}
