// A minimal zip archive of one deflated entry, made and read in memory with zlib.
#include "mapdoc/AttachmentPacking.h"

#include <cstdint>
#include <strings.h>
#include <zlib.h>

namespace {

constexpr char kEntryName[] = "f16.dat";
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;

void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

uint32_t Get16(std::string_view in, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(in[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(in[at + 1])) << 8;
}

uint32_t Get32(std::string_view in, size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

std::optional<std::string> Deflate(std::string_view data)
{
    z_stream z{};
    if (deflateInit2(&z, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::optional<std::string> Inflate(std::string_view data, size_t size)
{
    std::string out(size, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    bool ok = (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && size == 0)) && z.total_out == size;
    inflateEnd(&z);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> PackAttachment(std::string_view text)
{
    // Entries are limited to 4 GB without the 64-bit extensions.
    if (text.size() >= 0xffffffffu)
        return std::nullopt;
    auto packed = Deflate(text);
    if (!packed || packed->size() >= 0xffffffffu)
        return std::nullopt;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    const uint32_t nameLength = sizeof kEntryName - 1;

    std::string zip;
    zip.reserve(packed->size() + 128);
    Put32(zip, kLocalSignature);
    Put16(zip, 20);  // version needed
    Put16(zip, 0);   // flags
    Put16(zip, 8);   // deflated
    Put16(zip, 0);   // time
    Put16(zip, 0x21);  // date: 1980-01-01
    Put32(zip, crc);
    Put32(zip, static_cast<uint32_t>(packed->size()));
    Put32(zip, static_cast<uint32_t>(text.size()));
    Put16(zip, nameLength);
    Put16(zip, 0);
    zip += kEntryName;
    zip += *packed;

    const uint32_t central = static_cast<uint32_t>(zip.size());
    Put32(zip, kCentralSignature);
    Put16(zip, 20);
    Put16(zip, 20);
    Put16(zip, 0);
    Put16(zip, 8);
    Put16(zip, 0);
    Put16(zip, 0x21);
    Put32(zip, crc);
    Put32(zip, static_cast<uint32_t>(packed->size()));
    Put32(zip, static_cast<uint32_t>(text.size()));
    Put16(zip, nameLength);
    Put16(zip, 0);  // extra
    Put16(zip, 0);  // comment
    Put16(zip, 0);  // disk
    Put16(zip, 0);  // internal attributes
    Put32(zip, 0);  // external attributes
    Put32(zip, 0);  // local header offset
    zip += kEntryName;
    const uint32_t centralSize = static_cast<uint32_t>(zip.size()) - central;

    Put32(zip, kEndSignature);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, centralSize);
    Put32(zip, central);
    Put16(zip, 0);
    return zip;
}

std::optional<std::string> UnpackAttachment(std::string_view zip)
{
    // The end record sits in the last 22 bytes plus at most a 64 KB comment.
    if (zip.size() < 22)
        return std::nullopt;
    size_t end = std::string_view::npos;
    const size_t lowest = zip.size() > 22 + 0xffff ? zip.size() - 22 - 0xffff : 0;
    for (size_t at = zip.size() - 22;; --at) {
        if (Get32(zip, at) == kEndSignature) {
            end = at;
            break;
        }
        if (at == lowest)
            break;
    }
    if (end == std::string_view::npos)
        return std::nullopt;
    const uint32_t entries = Get16(zip, end + 10);
    size_t at = Get32(zip, end + 16);
    for (uint32_t i = 0; i < entries; ++i) {
        if (at + 46 > zip.size() || Get32(zip, at) != kCentralSignature)
            return std::nullopt;
        const uint32_t method = Get16(zip, at + 10);
        const uint32_t packedSize = Get32(zip, at + 20);
        const uint32_t size = Get32(zip, at + 24);
        const uint32_t nameLength = Get16(zip, at + 28);
        const size_t skip = 46 + nameLength + Get16(zip, at + 30) + Get16(zip, at + 32);
        const size_t local = Get32(zip, at + 42);
        if (at + 46 + nameLength > zip.size())
            return std::nullopt;
        const std::string name(zip.substr(at + 46, nameLength));
        at += skip;
        if (strcasecmp(name.c_str(), kEntryName) != 0)
            continue;
        if (local + 30 > zip.size() || Get32(zip, local) != kLocalSignature)
            return std::nullopt;
        const size_t data = local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
        if (data > zip.size() || packedSize > zip.size() - data)
            return std::nullopt;
        std::string_view body = zip.substr(data, packedSize);
        if (method == 0)
            return size == packedSize ? std::optional<std::string>(std::string(body)) : std::nullopt;
        if (method != 8)
            return std::nullopt;
        // An entry that claims to inflate to far more than deflate can give is damaged.
        if (size / 1032 > packedSize + 1)
            return std::nullopt;
        return Inflate(body, size);
    }
    return std::nullopt;
}
