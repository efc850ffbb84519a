/*
 * Reads and writes a compound file, a FAT-based file system held in one file. BlockFile gives
 * block-indexed access to a file stream, with block 0 the header, so sector s lives at block s+1.
 * CompoundHeader and DirectoryEntry turn their fields to and from little-endian bytes.
 * CompoundDocument loads the FAT (found through the header's DIFAT slots and the DIFAT chain),
 * then the mini FAT and the directory, and builds a tree of EntryTreeNode from the directory
 * links. Every change to it is followed by SaveAll, which writes the header, the tables and the
 * directory again. Streams under the cutoff live in the mini stream, itself a big-sector chain
 * owned by the root entry, and longer ones have FAT chains of their own. Open or Create must come
 * first: without a root, the lookups return kNoStorage or kNoStream.
 */
#include "spreadsheet/CompoundDocument.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Only 512-byte sectors are handled, since Open refuses any other shift.
constexpr size_t kSector = 512;
// A directory entry takes 128 bytes, so four fit in a sector.
constexpr size_t kEntriesPerSector = 4;
// Sector ids are 32 bits wide, so one sector holds 128 of them.
constexpr size_t kIdsPerSector = 128;
// The header keeps 109 FAT sector numbers at offset 76: 76 + 4 * 109 = 512.
constexpr size_t kDifatSlots = 109;
// Each DIFAT sector holds 127 FAT sector numbers, and its last 4 bytes link to the next DIFAT
// sector.
constexpr size_t kIdsPerDifatSector = 127;

// Least significant byte first, as in every field of the format.
void Put16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put64(BYTE* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Get32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
// The low word comes first.
std::uint64_t Get64(const BYTE* p) { return Get32(p) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32); }

// Entries from id 1 on are kept sorted: shorter names first, then by code units.
bool SortsBeforeOrEqual(const std::u16string& a, const std::u16string& b)
{
    // For example, "ab" sorts before "abc", and names of equal length compare by code units.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a <= b;
}

std::u16string Widen(const char* name)
{
    // A null name gives an empty path.
    return name ? codepage::ToUtf16(name) : std::u16string();
}

} // namespace

// ---- BlockFile ----

bool BlockFile::Open(const std::u16string& name, int mode)
{
    // Close also resets the block size to 512 before every open.
    Close();
    const std::string narrow = codepage::FromUtf16(name);
    // m_name keeps the narrow name followed by a zero.
    m_name.assign(narrow.begin(), narrow.end());
    m_name.push_back('\0');
    std::ios::openmode flags = std::ios::binary;
    if (mode & kRead)
        flags |= std::ios::in;
    if (mode & kWrite)
        flags |= std::ios::out;
    if (mode & kTruncate)
        flags |= std::ios::trunc;
    // With neither the read nor the write bit set, nothing is opened, though the name set above
    // stays.
    if (!(mode & (kRead | kWrite)))
        return false;
    m_stream.open(files::NativePath(narrow), flags);
    if (!m_stream.is_open()) {
        // The fail state is cleared so that the stream can be opened again.
        m_stream.clear();
        return false;
    }
    m_mode = mode;
    if (mode & kRead) {
        // In read mode the size comes from the get position at the end; a write-only stream uses
        // the put position.
        m_stream.seekg(0, std::ios::end);
        m_fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(0, m_stream.tellg()));
    } else {
        m_stream.seekp(0, std::ios::end);
        m_fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(0, m_stream.tellp()));
    }
    // The count rounds up: a 1000-byte file has 2 blocks of 512.
    m_blockCount = static_cast<size_t>((m_fileSize + m_blockSize - 1) / m_blockSize);
    return true;
}

bool BlockFile::Close()
{
    if (m_stream.is_open())
        m_stream.close();
    m_stream.clear();
    m_name.clear();
    m_mode = 0;
    m_fileSize = 0;
    m_blockCount = 0;
    m_blockSize = 512;
    return !m_stream.is_open();
}

void BlockFile::SetBlockSize(size_t size)
{
    m_blockSize = size;
    // The count is worked out again for the new block size.
    m_blockCount = static_cast<size_t>((m_fileSize + m_blockSize - 1) / m_blockSize);
}

bool BlockFile::ReadBlocks(size_t index, size_t count, BYTE* buffer)
{
    // Writing the check as count > m_blockCount - index avoids overflow in index + count.
    if (!(m_mode & kRead) || count == 0 || index >= m_blockCount || count > m_blockCount - index)
        return false;
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(index * m_blockSize));
    const std::streamsize want = static_cast<std::streamsize>(count * m_blockSize);
    m_stream.read(reinterpret_cast<char*>(buffer), want);
    const std::streamsize got = m_stream.gcount();
    // A short read is accepted only when the range ends at the last block: in a 1000-byte file,
    // block 1 yields 488 bytes and 24 zeros.
    if (got < want) {
        // The last block of a file may be partial; the rest reads as zero.
        std::memset(buffer + got, 0, static_cast<size_t>(want - got));
        m_stream.clear();
        return index + count == m_blockCount;
    }
    return !m_stream.fail();
}

bool BlockFile::ReadBlock(size_t index, BYTE* buffer)
{
    return ReadBlocks(index, 1, buffer);
}

bool BlockFile::WriteBlocks(size_t index, size_t count, const BYTE* buffer)
{
    if (!(m_mode & kWrite) || count == 0)
        return false;
    m_stream.clear();
    m_stream.seekp(static_cast<std::streamoff>(index * m_blockSize));
    m_stream.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(count * m_blockSize));
    // Writing past the end extends the count, and the size becomes a whole number of blocks.
    if (index + count > m_blockCount) {
        m_blockCount = index + count;
        m_fileSize = static_cast<std::uint64_t>(m_blockCount) * m_blockSize;
    }
    return !m_stream.fail();
}

bool BlockFile::WriteBlock(size_t index, const BYTE* buffer)
{
    return WriteBlocks(index, 1, buffer);
}

bool BlockFile::Flush()
{
    if (!m_stream.is_open())
        return false;
    m_stream.flush();
    return !m_stream.fail();
}

bool BlockFile::SwapBlocks(size_t a, size_t b)
{
    std::vector<BYTE> first(m_blockSize);
    std::vector<BYTE> second(m_blockSize);
    // Both blocks are read before either is written, and the chain stops at the first step that
    // fails.
    return ReadBlock(a, first.data()) && ReadBlock(b, second.data()) && WriteBlock(a, second.data()) &&
           WriteBlock(b, first.data());
}

// The block travels by swaps with its neighbours, so every block in between shifts by one; the
// cost grows with the distance.
bool BlockFile::MoveBlock(size_t from, size_t to)
{
    while (from < to) {
        if (!SwapBlocks(from, from + 1))
            return false;
        ++from;
    }
    while (from > to) {
        if (!SwapBlocks(from, from - 1))
            return false;
        --from;
    }
    return true;
}

bool BlockFile::InsertBlock(size_t index, const BYTE* buffer)
{
    // At or past the end there is nothing to shift.
    if (index >= m_blockCount)
        return WriteBlock(index, buffer);
    const size_t last = m_blockCount;
    // The block is written at the end and then moved down, which shifts blocks index through
    // last-1 up by one.
    return WriteBlock(last, buffer) && MoveBlock(last, index);
}

// ---- header and entries ----

CompoundHeader::CompoundHeader() : signature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}
{
    // Only slot 0 is used, naming sector 0, where Create puts the first FAT sector.
    difat.fill(-1);
    difat[0] = 0;
}

void CompoundHeader::Serialise(BYTE* b) const
{
    // The whole sector is zeroed first so that bytes no field covers are written as 0.
    std::memset(b, 0, kSector);
    std::memcpy(b, signature.data(), 8);
    std::memcpy(b + 8, classId.data(), 16);
    Put16(b + 24, minorVersion);
    Put16(b + 26, majorVersion);
    Put16(b + 28, byteOrder);
    Put16(b + 30, sectorShift);
    Put32(b + 32, miniSectorShift);
    Put32(b + 36, reserved);
    Put32(b + 40, directorySectors);
    Put32(b + 44, fatSectors);
    Put32(b + 48, static_cast<DWORD>(firstDirectorySector));
    Put32(b + 52, transactionSignature);
    Put32(b + 56, miniStreamCutoff);
    Put32(b + 60, static_cast<DWORD>(firstMiniFatSector));
    Put32(b + 64, miniFatSectors);
    Put32(b + 68, static_cast<DWORD>(firstDifatSector));
    Put32(b + 72, difatSectors);
    for (size_t i = 0; i < kDifatSlots; ++i)
        Put32(b + 76 + 4 * i, static_cast<DWORD>(difat[i]));
}

bool CompoundHeader::Parse(const BYTE* b)
{
    // The signature is checked against a freshly built header before any field is taken.
    if (std::memcmp(b, CompoundHeader().signature.data(), 8) != 0)
        return false;
    std::memcpy(signature.data(), b, 8);
    std::memcpy(classId.data(), b + 8, 16);
    minorVersion = Get16(b + 24);
    majorVersion = Get16(b + 26);
    byteOrder = Get16(b + 28);
    sectorShift = Get16(b + 30);
    miniSectorShift = Get32(b + 32);
    reserved = Get32(b + 36);
    directorySectors = Get32(b + 40);
    fatSectors = Get32(b + 44);
    firstDirectorySector = static_cast<int32_t>(Get32(b + 48));
    transactionSignature = Get32(b + 52);
    miniStreamCutoff = Get32(b + 56);
    firstMiniFatSector = static_cast<int32_t>(Get32(b + 60));
    miniFatSectors = Get32(b + 64);
    firstDifatSector = static_cast<int32_t>(Get32(b + 68));
    difatSectors = Get32(b + 72);
    for (size_t i = 0; i < kDifatSlots; ++i)
        difat[i] = static_cast<int32_t>(Get32(b + 76 + 4 * i));
    // A shift of 16 or more yields 0, though Open goes on only with shifts 9 and 6.
    sectorSize = sectorShift < 16 ? size_t{1} << sectorShift : 0;
    miniSectorSize = miniSectorShift < 16 ? size_t{1} << miniSectorShift : 0;
    return true;
}

void DirectoryEntry::Serialise(BYTE* out) const
{
    // The name's 32 UTF-16 units fill bytes 0 to 63, and the fields follow at fixed offsets.
    std::memset(out, 0, 128);
    for (size_t i = 0; i < 32; ++i)
        Put16(out + 2 * i, name[i]);
    Put16(out + 64, nameLength);
    out[66] = type;
    out[67] = colour;
    Put32(out + 68, static_cast<DWORD>(left));
    Put32(out + 72, static_cast<DWORD>(right));
    Put32(out + 76, static_cast<DWORD>(child));
    std::memcpy(out + 80, classId.data(), 16);
    Put32(out + 96, state);
    Put64(out + 100, created);
    Put64(out + 108, modified);
    Put32(out + 116, static_cast<DWORD>(start));
    Put32(out + 120, size);
}

void DirectoryEntry::Parse(const BYTE* in)
{
    for (size_t i = 0; i < 32; ++i)
        name[i] = static_cast<char16_t>(Get16(in + 2 * i));
    nameLength = Get16(in + 64);
    type = in[66];
    colour = in[67];
    left = static_cast<int32_t>(Get32(in + 68));
    right = static_cast<int32_t>(Get32(in + 72));
    child = static_cast<int32_t>(Get32(in + 76));
    std::memcpy(classId.data(), in + 80, 16);
    state = Get32(in + 96);
    created = Get64(in + 100);
    modified = Get64(in + 108);
    start = static_cast<int32_t>(Get32(in + 116));
    size = Get32(in + 120);
}

std::u16string DirectoryEntry::Name() const
{
    // The length is in bytes and counts the terminator: "Root Entry" is stored as 22, which
    // becomes 11 units and then 10.
    size_t n = std::min<size_t>(nameLength / 2, 32);
    if (n > 0)
        --n;  // the length counts the terminator
    std::u16string text(name.data(), n);
    // The name is also cut at the first zero unit, whatever the stored length says.
    const size_t zero = text.find(u'\0');
    return zero == std::u16string::npos ? text : text.substr(0, zero);
}

void DirectoryEntry::SetName(const std::u16string& text)
{
    name.fill(0);
    // At most 31 units are kept so that a zero unit always follows, and nameLength counts it: 10
    // units give 22.
    const size_t n = std::min<size_t>(text.size(), 31);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), name.begin());
    nameLength = static_cast<WORD>(n * 2 + 2);
}

// ---- opening, creating, closing ----

CompoundDocument::CompoundDocument() : m_block(kSector, 0) {}

CompoundDocument::~CompoundDocument()
{
    Close();
}

bool CompoundDocument::Close()
{
    // The header is kept, but tables, lists, entries and the tree all go; m_current is cleared
    // because it pointed into the tree.
    m_fat.clear();
    m_miniFat.clear();
    m_fatSectorList.clear();
    m_difatSectorList.clear();
    m_miniFatSectorList.clear();
    m_root.reset();
    m_current = nullptr;
    m_entries.clear();
    m_firstFree = 0;
    if (m_file.IsOpen())
        m_file.Close();
    return true;
}

bool CompoundDocument::Create(const std::u16string& name)
{
    Close();
    if (!m_file.Create(name))
        return false;
    m_header = CompoundHeader();
    m_block.assign(kSector, 0);
    // Sector 0 holds this FAT itself, and sector 1 is marked as a one-sector chain, so
    // AllocateSector does not hand either out.
    m_fat.assign(kIdsPerSector, kFree);
    m_fat[0] = kFatSector;
    m_fat[1] = kEnd;
    m_fatSectorList = {0};
    auto root = std::make_unique<DirectoryEntry>();
    root->SetName(u"Root Entry");
    // Type 5 marks the root, and LoadDirectory accepts no other type for entry 0.
    root->type = 5;
    m_entries.push_back(std::move(root));
    m_root = std::make_unique<EntryTreeNode>();
    m_root->entry = m_entries[0].get();
    m_current = m_root.get();
    // SaveAll writes the header, the FAT and the directory so that the new file can be opened.
    SaveAll();
    return m_file.Flush();
}

bool CompoundDocument::CreateA(const char* name)
{
    return Create(Widen(name));
}

bool CompoundDocument::OpenA(const char* name, int mode)
{
    return Open(Widen(name), mode);
}

bool CompoundDocument::Open(const std::u16string& name, int mode)
{
    Close();
    // Close runs before the reason is stored, so the reason stays set after the failed open.
    auto fail = [this](OpenFailure why) {
        Close();
        m_openFailure = why;
        return false;
    };
    if (!m_file.Open(name, mode))
        return fail(OpenFailure::NoFile);
    m_block.assign(kSector, 0);
    // Block 0 is the header, read at the default block size of 512.
    if (!m_file.ReadBlock(0, m_block.data()) || !m_header.Parse(m_block.data()))
        return fail(OpenFailure::NotCompound);
    // Only 512-byte sectors with 64-byte mini sectors are read; anything else is refused
    // rather than trusted.
    if (m_header.sectorShift != 9 || m_header.miniSectorShift != 6 || m_header.miniStreamCutoff == 0)
        return fail(OpenFailure::UnsupportedSectors);
    // The shift was checked to be 9, so the block size stays 512 and block counts match sector
    // counts plus the header.
    m_file.SetBlockSize(m_header.sectorSize);
    // The FAT comes first, since both the mini FAT and the directory are read through its chains.
    if (!LoadFat() || !LoadMiniFat() || !LoadDirectory())
        return fail(OpenFailure::DamagedTables);
    m_openFailure = OpenFailure::None;
    return true;
}

bool CompoundDocument::LoadFat()
{
    // Sectors are the blocks after the header.
    const size_t sectors = m_file.GetBlockCount() > 0 ? m_file.GetBlockCount() - 1 : 0;
    // More FAT sectors than the file has sectors means damage.
    if (m_header.fatSectors > sectors)
        return false;
    auto valid = [&](int32_t s) { return s >= 0 && static_cast<size_t>(s) < sectors; };
    m_fatSectorList.clear();
    // The first up to 109 FAT sector numbers come from the header.
    for (size_t i = 0; i < std::min<size_t>(m_header.fatSectors, kDifatSlots); ++i) {
        if (!valid(m_header.difat[i]))
            return false;
        m_fatSectorList.push_back(m_header.difat[i]);
    }
    // The list goes on in DIFAT sectors: 127 sector numbers and a link each.
    int32_t next = m_header.firstDifatSector;
    std::vector<BYTE> block(kSector);
    size_t visited = 0;
    while (m_fatSectorList.size() < m_header.fatSectors) {
        // Counting visits bounds the walk: a DIFAT chain that loops is stopped after as many steps
        // as the file has sectors.
        if (!valid(next) || ++visited > sectors || !m_file.ReadBlock(static_cast<size_t>(next) + 1, block.data()))
            return false;
        m_difatSectorList.push_back(next);
        for (size_t i = 0; i < kIdsPerDifatSector && m_fatSectorList.size() < m_header.fatSectors; ++i) {
            const int32_t s = static_cast<int32_t>(Get32(block.data() + 4 * i));
            if (!valid(s))
                return false;
            m_fatSectorList.push_back(s);
        }
        // The link is the sector's last 4 bytes, at offset 508.
        next = static_cast<int32_t>(Get32(block.data() + 4 * kIdsPerDifatSector));
    }
    // Each FAT sector adds 128 entries, and m_fat[s] is the sector that follows sector s.
    m_fat.assign(m_fatSectorList.size() * kIdsPerSector, kFree);
    for (size_t i = 0; i < m_fatSectorList.size(); ++i) {
        if (!m_file.ReadBlock(static_cast<size_t>(m_fatSectorList[i]) + 1, block.data()))
            return false;
        for (size_t k = 0; k < kIdsPerSector; ++k)
            m_fat[i * kIdsPerSector + k] = static_cast<int32_t>(Get32(block.data() + 4 * k));
    }
    m_firstFree = 0;
    return true;
}

bool CompoundDocument::LoadMiniFat()
{
    m_miniFat.clear();
    m_miniFatSectorList.clear();
    // A file without a mini FAT is valid and leaves both lists empty.
    if (m_header.miniFatSectors == 0 || m_header.firstMiniFatSector < 0)
        return true;
    // The chain may be no longer than the header's mini FAT sector count.
    if (!Chain(m_fat, m_header.firstMiniFatSector, m_miniFatSectorList, m_header.miniFatSectors))
        return false;
    std::vector<BYTE> block(kSector);
    for (int32_t s : m_miniFatSectorList) {
        if (!m_file.ReadBlock(static_cast<size_t>(s) + 1, block.data()))
            return false;
        for (size_t k = 0; k < kIdsPerSector; ++k)
            m_miniFat.push_back(static_cast<int32_t>(Get32(block.data() + 4 * k)));
    }
    return true;
}

bool CompoundDocument::LoadDirectory()
{
    std::vector<int32_t> chain;
    // The directory chain may span at most every sector the FAT covers, and an empty one is
    // damage.
    if (!Chain(m_fat, m_header.firstDirectorySector, chain, m_fat.size()) || chain.empty())
        return false;
    std::vector<BYTE> block(kSector);
    for (int32_t s : chain) {
        if (!m_file.ReadBlock(static_cast<size_t>(s) + 1, block.data()))
            return false;
        for (size_t i = 0; i < kEntriesPerSector; ++i) {
            // Unused slots are kept too, so that every entry keeps its id.
            auto entry = std::make_unique<DirectoryEntry>();
            entry->Parse(block.data() + 128 * i);
            m_entries.push_back(std::move(entry));
        }
    }
    // Unused slots at the end are dropped, but entry 0 always stays.
    while (m_entries.size() > 1 && m_entries.back()->type == 0)
        m_entries.pop_back();
    if (m_entries.empty() || m_entries[0]->type != 5)
        return false;
    m_root = std::make_unique<EntryTreeNode>();
    m_root->entry = m_entries[0].get();
    m_current = m_root.get();
    // The tree is built without recursion; every id is visited at most once.
    std::vector<bool> visited(m_entries.size(), false);
    visited[0] = true;
    std::vector<EntryTreeNode*> storages{m_root.get()};
    for (size_t k = 0; k < storages.size(); ++k) {
        EntryTreeNode* parent = storages[k];
        // A storage's children are found by following its child link and then every left and right
        // link, taken from a stack.
        std::vector<int32_t> pending{parent->entry->child};
        while (!pending.empty()) {
            const int32_t id = pending.back();
            pending.pop_back();
            if (id < 0 || static_cast<size_t>(id) >= m_entries.size() || visited[static_cast<size_t>(id)])
                continue;
            visited[static_cast<size_t>(id)] = true;
            DirectoryEntry* entry = m_entries[static_cast<size_t>(id)].get();
            // Only storages (1) and streams (2) become nodes, and the links of other entries are
            // not followed.
            if (entry->type != 1 && entry->type != 2)
                continue;
            pending.push_back(entry->left);
            pending.push_back(entry->right);
            auto node = std::make_unique<EntryTreeNode>();
            node->parent = parent;
            node->entry = entry;
            node->id = id;
            EntryTreeNode* raw = node.get();
            // InsertNode keeps the children of a storage in id order.
            InsertNode(parent, std::move(node));
            // Only storages are queued, so the outer loop reaches each of them in turn as the list
            // grows.
            if (entry->type == 1)
                storages.push_back(raw);
        }
        // The loaded links of this storage are then replaced by the shape Relink gives its
        // children.
        Relink(parent);
    }
    return true;
}

// Follows table from start until kEnd; the walk fails on an id out of range or a chain longer than
// limit or the table, which stops loops.
bool CompoundDocument::Chain(const std::vector<int32_t>& table, int32_t start, std::vector<int32_t>& chain,
                             size_t limit) const
{
    chain.clear();
    int32_t s = start;
    while (s != kEnd) {
        if (s < 0 || static_cast<size_t>(s) >= table.size() || chain.size() >= limit || chain.size() >= table.size())
            return false;
        chain.push_back(s);
        s = table[static_cast<size_t>(s)];
    }
    return true;
}

// ---- writing the tables ----

void CompoundDocument::SaveAll()
{
    // The header goes out both first and last, and the second write carries the table and
    // directory sectors counted after they grew.
    SaveHeader();
    SaveAllocationTables();
    SaveDirectory();
    SaveHeader();  // the directory may have grown the tables
    m_file.Flush();
}

void CompoundDocument::SaveHeader()
{
    // The header's counts and first sectors are taken from the in-memory lists, never the other
    // way round.
    m_header.fatSectors = static_cast<DWORD>(m_fatSectorList.size());
    m_header.difat.fill(-1);
    // The first 109 FAT sectors are named in the header, and the rest go in DIFAT sectors written
    // by SaveAllocationTables.
    for (size_t i = 0; i < std::min(kDifatSlots, m_fatSectorList.size()); ++i)
        m_header.difat[i] = m_fatSectorList[i];
    m_header.firstDifatSector = m_difatSectorList.empty() ? kEnd : m_difatSectorList[0];
    m_header.difatSectors = static_cast<DWORD>(m_difatSectorList.size());
    m_header.miniFatSectors = static_cast<DWORD>(m_miniFatSectorList.size());
    m_header.firstMiniFatSector = m_miniFatSectorList.empty() ? kEnd : m_miniFatSectorList[0];
    std::vector<BYTE> block(kSector);
    m_header.Serialise(block.data());
    m_file.WriteBlock(0, block.data());
}

void CompoundDocument::SaveAllocationTables()
{
    std::vector<BYTE> block(kSector);
    // Ids past the end of the table are written as kFree, so a table shorter than its sectors
    // still fills them.
    auto writeIds = [&](const std::vector<int32_t>& table, size_t first, int32_t sector) {
        for (size_t k = 0; k < kIdsPerSector; ++k) {
            const size_t i = first + k;
            Put32(block.data() + 4 * k, static_cast<DWORD>(i < table.size() ? table[i] : kFree));
        }
        m_file.WriteBlock(static_cast<size_t>(sector) + 1, block.data());
    };
    for (size_t i = 0; i < m_fatSectorList.size(); ++i)
        writeIds(m_fat, i * kIdsPerSector, m_fatSectorList[i]);
    for (size_t d = 0; d < m_difatSectorList.size(); ++d) {
        for (size_t k = 0; k < kIdsPerDifatSector; ++k) {
            // DIFAT sector d holds list entries from 109 + 127 * d on: sector 0 holds entries 109
            // to 235.
            const size_t i = kDifatSlots + d * kIdsPerDifatSector + k;
            Put32(block.data() + 4 * k, static_cast<DWORD>(i < m_fatSectorList.size() ? m_fatSectorList[i] : kFree));
        }
        // Each DIFAT sector links to the next one, and the last links to kEnd.
        const int32_t next = d + 1 < m_difatSectorList.size() ? m_difatSectorList[d + 1] : kEnd;
        Put32(block.data() + 4 * kIdsPerDifatSector, static_cast<DWORD>(next));
        m_file.WriteBlock(static_cast<size_t>(m_difatSectorList[d]) + 1, block.data());
    }
    for (size_t j = 0; j < m_miniFatSectorList.size(); ++j)
        writeIds(m_miniFat, j * kIdsPerSector, m_miniFatSectorList[j]);
}

void CompoundDocument::SaveDirectory()
{
    // The sector count rounds up: 5 entries take 2 sectors.
    const size_t sectors = (m_entries.size() + kEntriesPerSector - 1) / kEntriesPerSector;
    std::vector<BYTE> bytes(sectors * kSector, 0);
    // Unused slots stay as zero bytes.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->type != 0)
            m_entries[i]->Serialise(bytes.data() + 128 * i);
    // WriteBig reuses the directory's chain and may allocate sectors, which can grow the FAT.
    m_header.firstDirectorySector = WriteBig(bytes.data(), bytes.size(), m_header.firstDirectorySector);
    // The allocation tables changed when the directory grew: write them again.
    SaveAllocationTables();
}

// ---- sectors ----

void CompoundDocument::WriteFilledBlock(int32_t sector, BYTE value)
{
    std::vector<BYTE> block(kSector, value);
    m_file.WriteBlock(static_cast<size_t>(sector) + 1, block.data());
}

void CompoundDocument::GrowFat()
{
    // The new FAT sector takes the index right after every sector the FAT covers; when
    // the 109 header slots are used up, a DIFAT sector goes right behind it.
    const size_t covered = m_fat.size();
    // The list is full when it holds 109 + 127 per DIFAT sector: with 109 FAT sectors and no DIFAT
    // sector, the next FAT sector needs one.
    const bool needDifat = m_fatSectorList.size() >= kDifatSlots + kIdsPerDifatSector * m_difatSectorList.size();
    // Example: with 128 entries covered, the new FAT sector is sector 128, and it covers itself as
    // the FAT grows to 256 entries.
    const auto fatSector = static_cast<int32_t>(covered);
    m_fat.resize(covered + kIdsPerSector, kFree);
    m_fat[covered] = kFatSector;
    // The sector is written now so that the file reaches it, and SaveAllocationTables later writes
    // its ids.
    WriteFilledBlock(fatSector, 0xFF);
    if (needDifat) {
        // The DIFAT sector takes the next index, which falls within the range the new FAT sector
        // covers.
        const auto difatSector = static_cast<int32_t>(covered + 1);
        m_fat[covered + 1] = kDifatSector;
        WriteFilledBlock(difatSector, 0xFF);
        m_difatSectorList.push_back(difatSector);
    }
    m_fatSectorList.push_back(fatSector);
}

void CompoundDocument::GrowMiniFat()
{
    // Mini FAT sectors are big sectors taken from the FAT.
    const int32_t sector = AllocateSector(true);
    WriteFilledBlock(sector, 0xFF);
    if (!m_miniFatSectorList.empty())
        m_fat[static_cast<size_t>(m_miniFatSectorList.back())] = sector;  // mini FAT sectors form a FAT chain
    m_miniFatSectorList.push_back(sector);
    // Each new sector adds room for 128 mini sector ids.
    m_miniFat.resize(m_miniFat.size() + kIdsPerSector, kFree);
}

int32_t CompoundDocument::AllocateSector(bool big)
{
    std::vector<int32_t>& table = big ? m_fat : m_miniFat;
    for (;;) {
        // The big table is searched from m_firstFree on, the mini table from 0.
        size_t i = big ? m_firstFree : 0;
        while (i < table.size() && table[i] != kFree)
            ++i;
        if (i < table.size()) {
            // The found sector is marked as the end of a chain, and callers link it in.
            table[i] = kEnd;
            if (big)
                m_firstFree = i + 1;
            return static_cast<int32_t>(i);
        }
        // The table had no free entry, so it grows by a sector and the search repeats.
        if (big)
            GrowFat();
        else
            GrowMiniFat();
    }
}

void CompoundDocument::Release(std::vector<int32_t>& table, const std::vector<int32_t>& sectors)
{
    for (int32_t s : sectors) {
        table[static_cast<size_t>(s)] = kFree;
        // Only the FAT keeps a first-free hint, and freeing a sector below it moves it down.
        if (&table == &m_fat)
            m_firstFree = std::min(m_firstFree, static_cast<size_t>(s));
    }
}

int32_t CompoundDocument::WriteData(const BYTE* data, size_t size, int32_t start, bool big)
{
    return big ? WriteBig(data, size, start) : WriteSmall(data, size, start);
}

int32_t CompoundDocument::WriteBig(const BYTE* data, size_t size, int32_t start)
{
    // The stream's present chain is reused where it is long enough.
    std::vector<int32_t> chain;
    if (!Chain(m_fat, start, chain, m_fat.size()))
        chain.clear();  // a damaged chain is not reused
    // The count rounds up: 1000 bytes take 2 sectors.
    const size_t needed = (size + kSector - 1) / kSector;
    if (chain.size() > needed) {
        std::vector<int32_t> surplus(chain.begin() + static_cast<std::ptrdiff_t>(needed), chain.end());
        chain.resize(needed);
        Release(m_fat, surplus);
        // The shortened chain must end at its new last sector.
        if (!chain.empty())
            m_fat[static_cast<size_t>(chain.back())] = kEnd;
    }
    // Without a chain to reuse, a new one starts at the first sector allocated.
    if (chain.empty())
        start = kEnd;
    while (chain.size() < needed) {
        const int32_t sector = AllocateSector(true);
        if (start == kEnd)
            start = sector;
        else
            m_fat[static_cast<size_t>(chain.back())] = sector;
        chain.push_back(sector);
    }
    // Whole sectors go out in runs of consecutive sectors; the last one is padded.
    const size_t whole = size / kSector;
    for (size_t i = 0; i < whole;) {
        size_t run = 1;
        // A chain of 4, 5, 6, 9 gives one write of 3 sectors and one of 1.
        while (i + run < whole && chain[i + run] == chain[i + run - 1] + 1)
            ++run;
        m_file.WriteBlocks(static_cast<size_t>(chain[i]) + 1, run, data + i * kSector);
        i += run;
    }
    if (whole < needed) {
        std::vector<BYTE> block(kSector, 0);
        std::memcpy(block.data(), data + whole * kSector, size - whole * kSector);
        m_file.WriteBlock(static_cast<size_t>(chain[whole]) + 1, block.data());
    }
    // A zero-length stream holds no sector and starts at kEnd.
    return needed == 0 ? kEnd : start;
}

bool CompoundDocument::ReadBig(int32_t start, size_t size, std::vector<BYTE>& out)
{
    out.clear();
    if (size == 0)
        return true;
    std::vector<int32_t> chain;
    const size_t needed = (size + kSector - 1) / kSector;
    // A chain shorter than the size needs means damage, while a longer one is accepted.
    if (!Chain(m_fat, start, chain, m_fat.size()) || chain.size() < needed)
        return false;
    const size_t sectors = m_file.GetBlockCount() > 0 ? m_file.GetBlockCount() - 1 : 0;
    out.reserve(needed * kSector);
    AdviseHugePages(out);
    out.resize(needed * kSector);
    // Consecutive sectors are read in one go.
    for (size_t i = 0; i < needed;) {
        size_t run = 1;
        while (i + run < needed && chain[i + run] == chain[i + run - 1] + 1)
            ++run;
        // Each run's first sector is checked here, and ReadBlocks checks the rest of the run
        // against the block count.
        if (static_cast<size_t>(chain[i]) >= sectors ||
            !m_file.ReadBlocks(static_cast<size_t>(chain[i]) + 1, run, out.data() + i * kSector)) {
            out.clear();
            return false;
        }
        i += run;
    }
    // The buffer is cut from whole sectors to the exact size.
    out.resize(size);
    return true;
}

bool CompoundDocument::ReadMiniStream(std::vector<BYTE>& out)
{
    // The mini stream is the root entry's own big-sector stream, its length kept in root.size.
    DirectoryEntry& root = *m_entries[0];
    return ReadBig(root.start, root.size, out);
}

int32_t CompoundDocument::WriteSmall(const BYTE* data, size_t size, int32_t start)
{
    DirectoryEntry& root = *m_entries[0];
    std::vector<int32_t> chain;
    if (!Chain(m_miniFat, start, chain, m_miniFat.size()))
        chain.clear();
    // For example, with 64-byte mini sectors, 100 bytes take 2 of them.
    const size_t mini = m_header.miniSectorSize;
    const size_t needed = (size + mini - 1) / mini;
    if (chain.size() > needed) {
        std::vector<int32_t> surplus(chain.begin() + static_cast<std::ptrdiff_t>(needed), chain.end());
        chain.resize(needed);
        Release(m_miniFat, surplus);
        if (!chain.empty())
            m_miniFat[static_cast<size_t>(chain.back())] = kEnd;
    }
    if (chain.empty())
        start = kEnd;
    // A stream with nothing to write holds no mini sector.
    if (needed == 0)
        return kEnd;
    // A first mini stream is one zeroed sector, with room for 8 mini sectors of 64 bytes.
    if (root.start == kEnd) {
        const int32_t sector = AllocateSector(true);
        WriteFilledBlock(sector, 0);
        root.start = sector;
        root.size = kSector;
    }
    std::vector<BYTE> stream;
    // An unreadable mini stream is replaced by zeros of its recorded length.
    if (!ReadMiniStream(stream))
        stream.assign(root.size, 0);
    while (chain.size() < needed) {
        const int32_t sector = AllocateSector(false);
        if (start == kEnd)
            start = sector;
        else
            m_miniFat[static_cast<size_t>(chain.back())] = sector;
        chain.push_back(sector);
    }
    // The stream must reach one past the highest mini sector in use: if entries up to 9 are used,
    // it is 640 bytes.
    size_t highest = 0;
    for (size_t i = 0; i < m_miniFat.size(); ++i)
        if (m_miniFat[i] != kFree)
            highest = i + 1;
    // The buffer is grown to take newly allocated mini sectors, then cut to root.size below.
    stream.resize(std::max(stream.size(), highest * mini), 0);
    root.size = static_cast<DWORD>(highest * mini);
    for (size_t piece = 0; piece < needed; ++piece) {
        // The last piece may be partial: 100 bytes go as 64 and then 36.
        const size_t n = std::min(mini, size - piece * mini);
        std::memcpy(stream.data() + static_cast<size_t>(chain[piece]) * mini, data + piece * mini, n);
    }
    stream.resize(root.size);
    // The whole mini stream is rewritten through WriteBig, which reuses the root's chain.
    root.start = WriteBig(stream.data(), stream.size(), root.start);
    return start;
}

// ---- the directory tree ----

void CompoundDocument::InsertNode(EntryTreeNode* parent, std::unique_ptr<EntryTreeNode> node)
{
    auto& children = parent->children;
    // A node goes before the first child with a larger id, so the children stay in id order.
    auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->id > node->id; });
    children.insert(at, std::move(node));
}

void CompoundDocument::Relink(EntryTreeNode* storage)
{
    auto& children = storage->children;
    const size_t n = children.size();
    if (n == 0) {
        storage->entry->child = -1;
        return;
    }
    const size_t m = n / 2;
    storage->entry->child = children[m]->id;
    for (size_t i = 0; i < n; ++i) {
        DirectoryEntry* e = children[i]->entry;
        e->left = -1;
        e->right = -1;
        if (i >= 1 && i <= m)
            e->left = children[i - 1]->id;
        if (i >= m && i + 1 < n)
            e->right = children[i + 1]->id;
    }
}

void CompoundDocument::Renumber(EntryTreeNode* node, int32_t from)
{
    // Every node with an id from `from` on moves up one, except the root, which stays 0.
    if (node->id >= from && node != m_root.get())
        ++node->id;
    for (auto& child : node->children)
        Renumber(child.get(), from);
}

EntryTreeNode* CompoundDocument::ChildNamed(EntryTreeNode* storage, const std::u16string& name) const
{
    if (storage == nullptr)
        return nullptr;
    // The format compares entry names without regard to case.
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    auto same = [&](const std::u16string& a) {
        if (a.size() != name.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (fold(a[i]) != fold(name[i]))
                return false;
        }
        return true;
    };
    for (auto& child : storage->children)
        if (same(child->entry->Name()))
            return child.get();
    return nullptr;
}

void CompoundDocument::SplitPath(const std::u16string& path, std::u16string& storage, std::u16string& name)
{
    storage.clear();
    name = path;
    // A leading backslash also moves m_current to the root, which callers restore.
    if (!path.empty() && path[0] == u'\\')
        m_current = m_root.get();
    // "a\\b\\c" splits into storage "a\\b" and name "c", and "\\x" into an empty storage and "x".
    const size_t last = path.rfind(u'\\');
    if (last == std::u16string::npos)
        return;
    if (last == 0) {
        name = path.substr(1);
        return;
    }
    storage = path.substr(0, last);
    name = path.substr(last + 1);
}

int CompoundDocument::ChangeStorage(const std::u16string& path)
{
    if (!m_root)
        return kNoStorage;
    if (path == u".")
        return kOk;
    if (path == u"..") {
        if (m_current && m_current->parent)
            m_current = m_current->parent;
        return kOk;
    }
    if (path == u"\\") {
        m_current = m_root.get();
        return kOk;
    }
    // m_current changes only when the whole path resolves; on failure it is put back.
    EntryTreeNode* saved = m_current;
    EntryTreeNode* at = (!path.empty() && path[0] == u'\\') ? m_root.get() : m_current;
    size_t pos = (!path.empty() && path[0] == u'\\') ? 1 : 0;
    // Using <= lets the last part be read, and empty parts from doubled backslashes are skipped.
    while (pos <= path.size()) {
        size_t end = path.find(u'\\', pos);
        if (end == std::u16string::npos)
            end = path.size();
        const std::u16string part = path.substr(pos, end - pos);
        if (!part.empty() && part != u".") {
            if (part == u"..")
                at = at->parent ? at->parent : at;
            else
                at = ChildNamed(at, part);
            // A stream cannot be a step of a storage path.
            if (at == nullptr || at->entry->type == 2) {
                m_current = saved;
                return kNoStorage;
            }
        }
        pos = end + 1;
    }
    m_current = at;
    return kOk;
}

EntryTreeNode* CompoundDocument::FindEntry(const std::u16string& path)
{
    if (!m_root)
        return nullptr;
    EntryTreeNode* saved = m_current;
    std::u16string storage;
    std::u16string name;
    SplitPath(path, storage, name);
    EntryTreeNode* found = nullptr;
    if (storage.empty() || ChangeStorage(storage) == kOk)
        found = ChildNamed(m_current, name);
    // m_current is restored, which undoes any move made by SplitPath or ChangeStorage.
    m_current = saved;
    return found;
}

int CompoundDocument::AddEntry(const std::u16string& path, BYTE type)
{
    if (!m_root)
        return kNoStorage;
    std::u16string storage;
    std::u16string name;
    SplitPath(path, storage, name);
    // A missing storage is made by a recursive call and then entered.
    if (!storage.empty() && ChangeStorage(storage) != kOk) {
        const int created = AddEntry(storage, 1);
        if (created != kOk)
            return created;
        if (ChangeStorage(storage) != kOk)
            return kNoStorage;
    }
    if (name.empty())
        return kEmptyName;
    // 32 units or more are refused, since SetName keeps at most 31.
    if (name.size() >= 32)
        return kNameTooLong;
    if (ChildNamed(m_current, name))
        return kNameExists;
    auto entry = std::make_unique<DirectoryEntry>();
    entry->SetName(name);
    entry->type = type;
    // The entry goes before the first used entry whose name sorts after or equal to it, or at the
    // end; id 0 stays the root.
    size_t position = m_entries.size();
    for (size_t i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i]->type != 0 && SortsBeforeOrEqual(name, m_entries[i]->Name())) {
            position = i;
            break;
        }
    }
    const auto from = static_cast<int32_t>(position);
    if (position < m_entries.size()) {
        // Inserting at position shifts ids: tree ids and every link from `from` on move up one, so
        // an old 3 becomes 4.
        Renumber(m_root.get(), from);
        for (auto& e : m_entries) {
            for (int32_t* link : {&e->left, &e->right, &e->child})
                if (*link != -1 && *link >= from)
                    ++*link;
        }
    }
    DirectoryEntry* raw = entry.get();
    // The entry's index in m_entries stays equal to its id.
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    auto node = std::make_unique<EntryTreeNode>();
    node->parent = m_current;
    node->entry = raw;
    node->id = from;
    InsertNode(m_current, std::move(node));
    // Only the storage that gained a child is relinked, because the other links were already
    // shifted.
    Relink(m_current);
    return kOk;
}

int CompoundDocument::CreateStorage(const std::u16string& path)
{
    // m_current is restored whatever AddEntry did, and the file is written only on success.
    EntryTreeNode* saved = m_current;
    const int result = AddEntry(path, 1);
    m_current = saved;
    if (result == kOk)
        SaveAll();
    return result;
}

int CompoundDocument::CreateStream(const std::u16string& path)
{
    EntryTreeNode* saved = m_current;
    const int result = AddEntry(path, 2);
    m_current = saved;
    if (result == kOk)
        SaveAll();
    return result;
}

int CompoundDocument::CreateStream(const char* name)
{
    return CreateStream(Widen(name));
}

// ---- streams ----

int CompoundDocument::WriteStream(const std::u16string& path, const BYTE* data, size_t size)
{
    EntryTreeNode* node = FindEntry(path);
    if (node == nullptr || node->entry->type != 2)
        return kNoStream;
    DirectoryEntry& e = *node->entry;
    const size_t cutoff = m_header.miniStreamCutoff;
    // The cutoff decides which table holds a stream, judged by the old size against the new size.
    const bool wasBig = e.size >= cutoff;
    const bool isBig = size >= cutoff;
    int32_t start = e.start;
    // When a stream crosses the cutoff, its chain in the other table is freed and the write starts
    // afresh.
    if (wasBig && !isBig) {
        std::vector<int32_t> chain;
        if (Chain(m_fat, start, chain, m_fat.size()))
            Release(m_fat, chain);
        start = kEnd;
    } else if (!wasBig && isBig) {
        std::vector<int32_t> chain;
        if (Chain(m_miniFat, start, chain, m_miniFat.size()))
            Release(m_miniFat, chain);
        start = kEnd;
    }
    // On the same side as before, WriteData reuses the stream's chain.
    e.start = WriteData(data, size, start, isBig);
    e.size = static_cast<DWORD>(size);
    // Every write ends with the header, the tables and the directory saved.
    SaveAll();
    return kOk;
}

int CompoundDocument::WriteStreamA(const char* name, const std::vector<BYTE>& data, size_t size)
{
    // The size is clamped to the vector's length.
    return WriteStream(Widen(name), data.data(), std::min(size, data.size()));
}

int CompoundDocument::StreamSize(const std::u16string& path, size_t& size)
{
    EntryTreeNode* node = FindEntry(path);
    if (node == nullptr || node->entry->type != 2)
        return kNoStream;
    size = node->entry->size;
    return kOk;
}

int CompoundDocument::ReadStream(const std::u16string& path, std::vector<BYTE>& data)
{
    data.clear();
    if (!m_root)
        return kNoStream;
    // The path "\\" reads the mini stream itself.
    if (path == u"\\")
        return ReadMiniStream(data) ? kOk : kDamaged;
    EntryTreeNode* node = FindEntry(path);
    if (node == nullptr || node->entry->type != 2)
        return kNoStream;
    const DirectoryEntry& e = *node->entry;
    if (e.size >= m_header.miniStreamCutoff)
        return ReadBig(e.start, e.size, data) ? kOk : kDamaged;
    std::vector<BYTE> stream;
    std::vector<int32_t> chain;
    const size_t mini = m_header.miniSectorSize;
    const size_t needed = (e.size + mini - 1) / mini;
    // The mini stream must be read whole, since small streams are cut out of it.
    if (!ReadMiniStream(stream) || !Chain(m_miniFat, e.start, chain, m_miniFat.size()) || chain.size() < needed)
        return kDamaged;
    data.resize(e.size);
    for (size_t piece = 0; piece < needed; ++piece) {
        const size_t offset = static_cast<size_t>(chain[piece]) * mini;
        // The last piece may be partial, as in WriteSmall.
        const size_t n = std::min(mini, e.size - piece * mini);
        // Each piece must lie within the mini stream, or the stream is taken as damaged.
        if (offset + n > stream.size()) {
            data.clear();
            return kDamaged;
        }
        std::memcpy(data.data() + piece * mini, stream.data() + offset, n);
    }
    return kOk;
}

int CompoundDocument::ReadStreamA(const char* name, std::vector<BYTE>& data)
{
    return ReadStream(Widen(name), data);
}
