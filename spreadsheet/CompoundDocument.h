#pragma once
// Reader and writer of compound document files (the published layout: a 512-byte
// header, a sector allocation table, a directory of 128-byte entries and a mini stream
// for streams under 4096 bytes). Storages and streams are addressed by '\' paths.
// Every sector chain, count and size read from a file is checked against the file, so a
// damaged file gives a failure code, never a hang or a read outside the file.
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Whole-block access to a file through a standard file stream. Block 0 is the header,
// block n + 1 is sector n.
class BlockFile {
public:
    enum Mode { kRead = 1, kWrite = 2, kTruncate = 16 };

    ~BlockFile() { Close(); }
    bool Open(const std::u16string& name, int mode);
    bool Create(const std::u16string& name) { return Open(name, kRead | kWrite | kTruncate); }
    bool Close();
    bool IsOpen() const { return m_stream.is_open(); }
    bool ReadBlock(size_t index, BYTE* buffer);
    // Reads `count` consecutive blocks in one go.
    bool ReadBlocks(size_t index, size_t count, BYTE* buffer);
    bool WriteBlock(size_t index, const BYTE* buffer);
    // Writes `count` consecutive blocks in one go.
    bool WriteBlocks(size_t index, size_t count, const BYTE* buffer);
    bool InsertBlock(size_t index, const BYTE* buffer);
    bool SwapBlocks(size_t a, size_t b);
    bool MoveBlock(size_t from, size_t to);
    bool Flush();
    void SetBlockSize(size_t size);
    size_t GetBlockSize() const { return m_blockSize; }
    size_t GetBlockCount() const { return m_blockCount; }
    std::uint64_t GetFileSize() const { return m_fileSize; }

private:
    std::vector<char> m_name;  // the multibyte (code page 936) form, zero-terminated
    int m_mode = 0;
    std::fstream m_stream;
    size_t m_blockSize = 512;
    size_t m_blockCount = 0;
    std::uint64_t m_fileSize = 0;
};

struct CompoundHeader {
    CompoundHeader();
    void Serialise(BYTE* block) const;
    // False when the signature does not match.
    bool Parse(const BYTE* block);

    std::array<BYTE, 8> signature;
    std::array<BYTE, 16> classId{};
    WORD minorVersion = 0x003B;
    WORD majorVersion = 3;
    WORD byteOrder = 0xFFFE;
    WORD sectorShift = 9;
    DWORD miniSectorShift = 6;
    DWORD reserved = 0;
    DWORD directorySectors = 0;
    DWORD fatSectors = 1;
    int32_t firstDirectorySector = 1;
    DWORD transactionSignature = 0;
    DWORD miniStreamCutoff = 4096;
    int32_t firstMiniFatSector = -2;
    DWORD miniFatSectors = 0;
    int32_t firstDifatSector = -2;
    DWORD difatSectors = 0;
    std::array<int32_t, 109> difat;
    size_t sectorSize = 512;
    size_t miniSectorSize = 64;
};

struct DirectoryEntry {
    void Serialise(BYTE* out) const;
    void Parse(const BYTE* in);
    std::u16string Name() const;
    void SetName(const std::u16string& name);

    std::array<char16_t, 32> name{};
    WORD nameLength = 0;
    BYTE type = 1;  // 1 storage, 2 stream, 5 root
    BYTE colour = 1;
    int32_t left = -1;
    int32_t right = -1;
    int32_t child = -1;
    std::array<BYTE, 16> classId{};
    DWORD state = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    int32_t start = -2;
    DWORD size = 0;
};

struct EntryTreeNode {
    EntryTreeNode* parent = nullptr;
    DirectoryEntry* entry = nullptr;
    int32_t id = 0;
    std::vector<std::unique_ptr<EntryTreeNode>> children;  // ordered by id
};

class CompoundDocument {
public:
    // Result codes of the stream and storage operations.
    enum Result {
        kOk = 1,
        kEmptyName = -1,
        kNoStorage = -2,
        kNoStream = -4,
        kNameTooLong = -5,
        kNameExists = -6,
        kDamaged = -7,  // a stream whose sectors lie outside the file or loop
    };

    CompoundDocument();
    ~CompoundDocument();
    CompoundDocument(const CompoundDocument&) = delete;
    CompoundDocument& operator=(const CompoundDocument&) = delete;

    bool Create(const std::u16string& name);
    bool CreateA(const char* name);
    // Why the last Open failed.
    enum class OpenFailure { None, NoFile, NotCompound, UnsupportedSectors, DamagedTables };

    bool Open(const std::u16string& name, int mode);
    bool OpenA(const char* name, int mode);
    OpenFailure LastOpenFailure() const { return m_openFailure; }
    bool Close();
    bool IsOpen() const { return m_file.IsOpen(); }

    int CreateStorage(const std::u16string& path);
    int CreateStream(const std::u16string& path);
    int CreateStream(const char* name);
    int WriteStream(const std::u16string& path, const BYTE* data, size_t size);
    int WriteStream(const std::u16string& path, const std::vector<BYTE>& data) { return WriteStream(path, data.data(), data.size()); }
    int WriteStreamA(const char* name, const std::vector<BYTE>& data, size_t size);
    int ReadStream(const std::u16string& path, std::vector<BYTE>& data);
    int ReadStreamA(const char* name, std::vector<BYTE>& data);
    int StreamSize(const std::u16string& path, size_t& size);
    int ChangeStorage(const std::u16string& path);
    EntryTreeNode* FindEntry(const std::u16string& path);

    const CompoundHeader& Header() const { return m_header; }
    const std::vector<int32_t>& Fat() const { return m_fat; }
    const std::vector<int32_t>& MiniFat() const { return m_miniFat; }
    const DirectoryEntry* Entry(size_t id) const { return id < m_entries.size() ? m_entries[id].get() : nullptr; }
    size_t EntryCount() const { return m_entries.size(); }

private:
    static constexpr int32_t kFree = -1;
    static constexpr int32_t kEnd = -2;
    static constexpr int32_t kFatSector = -3;
    static constexpr int32_t kDifatSector = -4;

    void SaveHeader();
    void SaveAllocationTables();
    void SaveDirectory();
    void SaveAll();
    bool LoadFat();
    bool LoadMiniFat();
    bool LoadDirectory();
    int32_t AllocateSector(bool big);
    void GrowFat();
    void GrowMiniFat();
    void WriteFilledBlock(int32_t sector, BYTE value);
    // The chain from `start` through the table; false when it leaves the table or loops.
    bool Chain(const std::vector<int32_t>& table, int32_t start, std::vector<int32_t>& chain, size_t limit) const;
    void Release(std::vector<int32_t>& table, const std::vector<int32_t>& sectors);
    int32_t WriteData(const BYTE* data, size_t size, int32_t start, bool big);
    int32_t WriteBig(const BYTE* data, size_t size, int32_t start);
    int32_t WriteSmall(const BYTE* data, size_t size, int32_t start);
    bool ReadBig(int32_t start, size_t size, std::vector<BYTE>& out);
    bool ReadMiniStream(std::vector<BYTE>& out);
    int AddEntry(const std::u16string& path, BYTE type);
    void SplitPath(const std::u16string& path, std::u16string& storage, std::u16string& name);
    EntryTreeNode* ChildNamed(EntryTreeNode* storage, const std::u16string& name) const;
    void Relink(EntryTreeNode* storage);
    void InsertNode(EntryTreeNode* parent, std::unique_ptr<EntryTreeNode> node);
    void Renumber(EntryTreeNode* node, int32_t from);

    std::vector<BYTE> m_block;
    BlockFile m_file;
    OpenFailure m_openFailure = OpenFailure::None;
    CompoundHeader m_header;
    std::vector<int32_t> m_fat;
    std::vector<int32_t> m_miniFat;
    std::vector<int32_t> m_fatSectorList;    // where FAT sector i lies (all of them)
    std::vector<int32_t> m_difatSectorList;  // the sectors that continue the list beyond 109
    std::vector<int32_t> m_miniFatSectorList;
    std::unique_ptr<EntryTreeNode> m_root;
    EntryTreeNode* m_current = nullptr;
    std::vector<std::unique_ptr<DirectoryEntry>> m_entries;
    size_t m_firstFree = 0;  // no free FAT entry lies below this index
};
