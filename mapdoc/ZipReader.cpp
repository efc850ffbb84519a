#include "mapdoc/ZipReader.h"

#include "mapdoc/ZipTime.h"
#include "platform/base/LibrarySymbols.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <vector>

// The fuzzers build this file on their own and link minizip directly; the program's build
// names the file of the copy it was built against.
#ifndef BRELLIX_MINIZIP_LIBRARY
#define BRELLIX_MINIZIP_LIBRARY "libminizip.so.1"
#endif

namespace {

// minizip, opened the first time an archive is read instead of at every start (one object less
// for the dynamic loader to map and relocate before the first window), and kept open for the
// life of the process. When it cannot be opened or lacks a function, no archive opens.
struct Minizip {
    decltype(&unzOpen2_64) open = nullptr;
    decltype(&unzGetGlobalInfo64) globalInfo = nullptr;
    decltype(&unzGoToFirstFile) firstFile = nullptr;
    decltype(&unzGoToNextFile) nextFile = nullptr;
    decltype(&unzGetCurrentFileInfo64) fileInfo = nullptr;
    decltype(&unzLocateFile) locateFile = nullptr;
    decltype(&unzGetFilePos) filePos = nullptr;
    decltype(&unzOpenCurrentFile) openEntry = nullptr;
    decltype(&unzOpenCurrentFilePassword) openEntryWithPassword = nullptr;
    decltype(&unzReadCurrentFile) readEntry = nullptr;
    decltype(&unzeof) entryEnded = nullptr;
    decltype(&unzCloseCurrentFile) closeEntry = nullptr;
    decltype(&unzClose) close = nullptr;
    bool usable = false;

    static const Minizip& Get()
    {
        static const Minizip library(BRELLIX_MINIZIP_LIBRARY);
        return library;
    }

    explicit Minizip(const char* soname)
    {
        void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        bool found = librarysymbols::LookUp(library, "unzOpen2_64", open);
        found = librarysymbols::LookUp(library, "unzGetGlobalInfo64", globalInfo) && found;
        found = librarysymbols::LookUp(library, "unzGoToFirstFile", firstFile) && found;
        found = librarysymbols::LookUp(library, "unzGoToNextFile", nextFile) && found;
        found = librarysymbols::LookUp(library, "unzGetCurrentFileInfo64", fileInfo) && found;
        found = librarysymbols::LookUp(library, "unzLocateFile", locateFile) && found;
        found = librarysymbols::LookUp(library, "unzGetFilePos", filePos) && found;
        found = librarysymbols::LookUp(library, "unzOpenCurrentFile", openEntry) && found;
        found = librarysymbols::LookUp(library, "unzOpenCurrentFilePassword", openEntryWithPassword) && found;
        found = librarysymbols::LookUp(library, "unzReadCurrentFile", readEntry) && found;
        found = librarysymbols::LookUp(library, "unzeof", entryEnded) && found;
        found = librarysymbols::LookUp(library, "unzCloseCurrentFile", closeEntry) && found;
        found = librarysymbols::LookUp(library, "unzClose", close) && found;
        usable = found;
    }
};

// Only reached with an archive open, which needs the library usable.
const Minizip& Unz()
{
    return Minizip::Get();
}

constexpr uLong kMaxExtraField = 0xFFFF;
constexpr std::uint16_t kExtendedTimestamp = 0x5455;  // "UT"
// Deflate gives at most 258 bytes for two bits of data; a little slack covers the
// block headers of very short streams.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1024;

// True when the data an entry declares can fit in what the archive holds: its packed
// bytes lie inside the archive, a stored entry unpacks to no more than it packs to, and
// a deflated one to no more than deflate can give. Callers allocate room for the
// declared size, so a record that lies is refused before that.
bool plausibleSizes(const unz_file_info64& info, std::uint64_t archiveBytes)
{
    if (info.compressed_size > archiveBytes)
        return false;
    if (info.compression_method == 0)
        return info.uncompressed_size <= info.compressed_size;
    return info.uncompressed_size <= info.compressed_size * kMaxDeflateRatio + kDeflateSlack;
}

bool startsWithAny(const char* p, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (std::strncmp(p, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

// Removes drive prefixes, leading separators and everything up to the last step into a
// parent folder ("\..\" and its mixed forms), so a stored name cannot climb out of the
// folder it is extracted into.
const char* cleanName(const char* name)
{
    const char* p = name;
    for (;;) {
        if (p[0] != '\0' && p[1] == ':') {
            p += 2;
            continue;
        }
        if (*p == '\\' || *p == '/') {
            ++p;
            continue;
        }
        break;
    }
    for (const char* q = p; *q; ++q) {
        if (startsWithAny(q, {"\\..\\", "\\../", "/../", "/..\\"}))
            p = q + 4;
    }
    return p;
}

DWORD attributesOf(const unz_file_info64& info)
{
    const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xFF;
    const DWORD external = static_cast<DWORD>(info.external_fa);
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        return external & (zipattr::ReadOnly | zipattr::Hidden | zipattr::System | zipattr::Directory |
                           zipattr::Archive);
    }
    DWORD attributes = zipattr::Archive;
    if (external & 0x40000000)
        attributes |= zipattr::Directory;
    if (!(external & 0x00800000))
        attributes |= zipattr::ReadOnly;
    return attributes;
}

std::uint32_t readLe32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Replaces the times that an extended-timestamp field carries. Only bytes inside the
// field are read; a time that its flags announce but that is missing keeps its old value.
void applyExtendedTimestamp(const unsigned char* extra, std::size_t length, ZipEntry& entry)
{
    std::size_t pos = 0;
    while (pos + 4 <= length) {
        const std::uint16_t id = static_cast<std::uint16_t>(extra[pos] | (extra[pos + 1] << 8));
        const std::size_t size = static_cast<std::size_t>(extra[pos + 2] | (extra[pos + 3] << 8));
        const unsigned char* data = extra + pos + 4;
        const std::size_t available = std::min(size, length - pos - 4);
        pos += 4 + size;
        if (id != kExtendedTimestamp || available < 1)
            continue;
        const unsigned flags = data[0];
        std::size_t at = 1;
        ULONGLONG* targets[3] = {&entry.mtime, &entry.atime, &entry.ctime};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(flags & (1u << bit)))
                continue;
            if (at + 4 > available)
                break;
            *targets[bit] = ziptime::UnixToFileTime(static_cast<std::int32_t>(readLe32(data + at)));
            at += 4;
        }
    }
}

} // namespace

ZipReader::~ZipReader()
{
    Close();
}

ZipResult ZipReader::OpenFile(const char* fileName, const char* password)
{
    if (m_zip)
        return zipresult::NotSetUp;
    const ZipResult result = m_input.OpenFile(fileName);
    return result != zipresult::Ok ? result : openDirectory(password);
}

ZipResult ZipReader::OpenMemory(const void* address, unsigned length, const char* password)
{
    if (m_zip)
        return zipresult::NotSetUp;
    const ZipResult result = m_input.OpenMemory(address, length);
    return result != zipresult::Ok ? result : openDirectory(password);
}

ZipResult ZipReader::openDirectory(const char* password)
{
    m_hasPassword = password != nullptr;
    m_password = password ? password : "";
    if (!Unz().usable) {
        m_input.Close();
        return zipresult::NoFile;
    }
    zlib_filefunc64_def functions = ZipInput::FileFunctions();
    m_zip = Unz().open(&m_input, &functions);
    if (!m_zip) {
        m_input.Close();
        return zipresult::NoFile;
    }
    unz_global_info64 global{};
    if (Unz().globalInfo(m_zip, &global) != UNZ_OK || global.number_entry > 0x7FFFFFFF) {
        Close();
        return zipresult::NoFile;
    }
    m_entryCount = static_cast<int>(global.number_entry);
    m_position = Unz().firstFile(m_zip) == UNZ_OK ? 0 : -1;
    return zipresult::Ok;
}

ZipResult ZipReader::moveTo(int index)
{
    if (index < 0 || index >= m_entryCount)
        return zipresult::Args;
    if (m_position < 0 || index < m_position) {
        if (Unz().firstFile(m_zip) != UNZ_OK) {
            m_position = -1;
            return zipresult::Corrupt;
        }
        m_position = 0;
    }
    while (m_position < index) {
        if (Unz().nextFile(m_zip) != UNZ_OK) {
            m_position = -1;
            return zipresult::Corrupt;
        }
        ++m_position;
    }
    return zipresult::Ok;
}

ZipResult ZipReader::fillEntry(int index, ZipEntry& entry)
{
    entry = ZipEntry{};
    const ZipResult moved = moveTo(index);
    if (moved != zipresult::Ok)
        return moved;

    unz_file_info64 info{};
    char stored[MAX_PATH] = {};
    std::vector<unsigned char> extra(kMaxExtraField);
    if (Unz().fileInfo(m_zip, &info, stored, sizeof stored - 1, extra.data(), kMaxExtraField, nullptr, 0) !=
        UNZ_OK)
        return zipresult::Corrupt;
    if (info.uncompressed_size > GetZipMaxEntrySize() || info.compressed_size > 0xFFFFFFFFu)
        return zipresult::Corrupt;
    if (!plausibleSizes(info, m_input.Size()))
        return zipresult::Corrupt;

    entry.index = index;
    const char* name = cleanName(stored);
    std::memcpy(entry.name, name, std::min(std::strlen(name), sizeof entry.name - 1));
    entry.attr = attributesOf(info);
    const ULONGLONG dosTime = ziptime::DosToFileTime(static_cast<std::uint32_t>(info.dosDate));
    entry.atime = entry.ctime = entry.mtime = dosTime;
    applyExtendedTimestamp(extra.data(), std::min<std::size_t>(info.size_file_extra, kMaxExtraField), entry);
    entry.comp_size = static_cast<LONG>(static_cast<std::uint32_t>(info.compressed_size));
    entry.unc_size = static_cast<LONG>(static_cast<std::uint32_t>(info.uncompressed_size));
    return zipresult::Ok;
}

ZipResult ZipReader::Get(int index, ZipEntry& entry)
{
    if (!m_zip)
        return zipresult::NotSetUp;
    if (index == -1) {
        entry = ZipEntry{};
        entry.index = m_entryCount;
        return zipresult::Ok;
    }
    if (index < -1 || index >= m_entryCount)
        return zipresult::Args;
    closeEntry();
    const ZipResult result = fillEntry(index, entry);
    if (result != zipresult::Ok) {
        entry = ZipEntry{};
        entry.index = -1;
    }
    return result;
}

ZipResult ZipReader::Find(const char* name, bool ignoreCase, int& index, ZipEntry& entry)
{
    index = -1;
    entry = ZipEntry{};
    entry.index = -1;
    if (!m_zip)
        return zipresult::NotSetUp;
    if (!name)
        return zipresult::Args;
    closeEntry();
    if (Unz().locateFile(m_zip, name, ignoreCase ? 2 : 1) != UNZ_OK) {
        m_position = -1;
        return zipresult::NotFound;
    }
    unz_file_pos position{};
    if (Unz().filePos(m_zip, &position) != UNZ_OK || position.num_of_file >= static_cast<uLong>(m_entryCount)) {
        m_position = -1;
        return zipresult::Corrupt;
    }
    m_position = static_cast<int>(position.num_of_file);
    const ZipResult result = fillEntry(m_position, entry);
    if (result != zipresult::Ok) {
        entry = ZipEntry{};
        entry.index = -1;
        return result;
    }
    index = entry.index;
    return zipresult::Ok;
}

ZipResult ZipReader::openEntry(int index)
{
    ZipEntry entry;
    const ZipResult filled = fillEntry(index, entry);  // also checks the declared size
    if (filled != zipresult::Ok)
        return filled;
    unz_file_info64 info{};
    if (Unz().fileInfo(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return zipresult::Corrupt;
    m_currentEncrypted = (info.flag & 1) != 0;
    if (m_currentEncrypted && !m_hasPassword)
        return zipresult::Password;
    const int opened = m_hasPassword ? Unz().openEntryWithPassword(m_zip, m_password.c_str()) : Unz().openEntry(m_zip);
    if (opened != UNZ_OK)
        return m_currentEncrypted ? zipresult::Password : zipresult::Flate;
    m_current = index;
    return zipresult::Ok;
}

void ZipReader::closeEntry()
{
    if (m_current >= 0)
        Unz().closeEntry(m_zip);
    m_current = -1;
}

ZipResult ZipReader::UnzipToMemory(int index, void* buffer, unsigned size)
{
    if (!m_zip)
        return zipresult::NotSetUp;
    if (index != m_current) {
        closeEntry();
        if (index < 0 || index >= m_entryCount)
            return zipresult::Args;
        const ZipResult opened = openEntry(index);
        if (opened != zipresult::Ok)
            return opened;
    }
    if (!buffer && size > 0)
        return zipresult::Args;

    const ZipResult failure = m_currentEncrypted ? zipresult::Password : zipresult::Flate;
    unsigned total = 0;
    while (total < size) {
        const unsigned piece = std::min(size - total, 1u << 30);
        const int n = Unz().readEntry(m_zip, static_cast<char*>(buffer) + total, piece);
        if (n < 0) {
            closeEntry();
            return failure;
        }
        if (n == 0)
            break;
        total += static_cast<unsigned>(n);
    }
    const bool ended = Unz().entryEnded(m_zip) == 1;
    if (!ended && total == size && size > 0)
        return zipresult::More;
    m_current = -1;
    const int closed = Unz().closeEntry(m_zip);  // checks the CRC of a completely read entry
    if (!ended || closed != UNZ_OK)
        return failure;  // the data ended before its declared size, or does not match its CRC
    return zipresult::Ok;
}

ZipResult ZipReader::Close()
{
    closeEntry();
    if (m_zip)
        Unz().close(m_zip);
    m_zip = nullptr;
    m_input.Close();
    m_entryCount = 0;
    m_position = -1;
    return zipresult::Ok;
}
