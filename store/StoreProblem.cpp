#include "store/StoreProblem.h"

#include "platform/base/CodePage.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/PageCipher.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace store {
namespace {

std::string NativePath(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    std::string out(4 * length + 1, '\0');
    const int n = Database::ConvertPath(out.data(), static_cast<int>(out.size()), path, 0);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    // A folder removed while it is the current folder still answers, with no links left.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_nlink > 0;
}

// The first `size` bytes of the file, as they are on disk. Read through a connection of
// SQLite's own file system layer rather than a stream of our own: closing any
// descriptor of the file drops every POSIX lock this process holds on it, which are SQLite's
// locks of a transaction open elsewhere in the program, whereas SQLite keeps its descriptors
// open until those locks are released. The connection runs no statement, so it reads the
// bytes as they are on disk and takes no lock.
std::string FirstPages(const std::string& path, off_t size)
{
    std::string page;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods) {
            page.resize(static_cast<size_t>(size));
            if (file->pMethods->xRead(file, page.data(), static_cast<int>(page.size()), 0) != SQLITE_OK) page.clear();
        }
    }
    sqlite3_close(db);
    return page;
}

// How many pages after the first are looked at to tell a damaged first page from another key.
constexpr int kPagesLookedAt = 16;

std::unique_ptr<storecipher::PageKey> StoreKey()
{
    const CString password = StorePassword();
    return storecipher::BuildPageKey(password.GetString(), password.GetLength());
}

std::string Deciphered(std::string_view page, const storecipher::PageKey& key)
{
    std::string clear(page);
    storecipher::DecipherPage(reinterpret_cast<unsigned char*>(clear.data()), storecipher::kPageSize, key);
    return clear;
}

bool PageOneOpensWith(std::string_view page, const storecipher::PageKey& key)
{
    if (page.size() != static_cast<size_t>(storecipher::kPageSize)) return false;
    return std::memcmp(Deciphered(page, key).data(), "SQLite format 3", 16) == 0;
}

unsigned Number16(const std::string& page, size_t at)
{
    return static_cast<unsigned>(static_cast<unsigned char>(page[at])) << 8 | static_cast<unsigned char>(page[at + 1]);
}

// Whether a page (not the first) deciphers to the header of a table or index page: its kind,
// and a free block, cell count and cell area that lie inside the page. Another key's noise
// passes about once in a million pages.
bool LooksLikeTreePage(const std::string& clear)
{
    const unsigned kind = static_cast<unsigned char>(clear[0]);
    if (kind != 2 && kind != 5 && kind != 10 && kind != 13) return false;
    const unsigned header = kind == 2 || kind == 5 ? 12 : 8;
    const unsigned freeBlock = Number16(clear, 1);
    const unsigned cells = Number16(clear, 3);
    const unsigned cellArea = Number16(clear, 5);
    const unsigned fragments = static_cast<unsigned char>(clear[7]);
    const unsigned size = storecipher::kPageSize;
    if (freeBlock != 0 && (freeBlock < header || freeBlock + 4 > size)) return false;
    if (cellArea == 0 || cellArea > size || header + 2 * cells > cellArea) return false;
    return fragments <= 60;
}

// Whether the pages after the first decipher under the store key while the first does not:
// then the key is right and the first page is damaged.
bool LaterPagesOpenWith(std::string_view pages, const storecipher::PageKey& key)
{
    const size_t size = storecipher::kPageSize;
    for (size_t at = size; at + size <= pages.size(); at += size)
        if (LooksLikeTreePage(Deciphered(pages.substr(at, size), key))) return true;
    return false;
}

// Reads every page through the cipher, without writing anything.
bool PagesReadWhole(const std::string& path)
{
    const char* vfs = storecipher::RegisterCipherVfs();
    if (!vfs) return false;
    sqlite3* db = nullptr;
    bool whole = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, vfs) == SQLITE_OK) {
        const CString password = StorePassword();
        sqlite3_stmt* check = nullptr;
        if (storecipher::sqlite3_key(db, password.GetString(), password.GetLength()) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            whole = text && std::strcmp(text, "ok") == 0;
        }
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return whole;
}

} // namespace

StoreProblem DiagnoseStore(const char* path, bool deep)
{
    const std::string native = NativePath(path);
    if (native.empty()) return StoreProblem::MissingFolder;
    const std::string folder = FolderOf(native);
    if (!IsFolder(folder)) return StoreProblem::MissingFolder;
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        // A new store is made in the folder, with its journal beside it.
        return ::access(folder.c_str(), W_OK) == 0 ? StoreProblem::None : StoreProblem::ReadOnly;
    }
    if (S_ISDIR(info.st_mode)) return StoreProblem::FolderInTheWay;
    if (!S_ISREG(info.st_mode)) return StoreProblem::NotAStore;
    // A file with nothing in it where the store is: whatever the library held is gone from it,
    // and it is not a new store to be filled.
    if (info.st_size == 0) return StoreProblem::Damaged;
    const std::string pages =
        FirstPages(native, std::min<off_t>(info.st_size, off_t{kPagesLookedAt + 1} * storecipher::kPageSize));
    if (pages.size() < static_cast<size_t>(storecipher::kPageSize)) return StoreProblem::NotAStore;
    const std::string_view first = std::string_view(pages).substr(0, storecipher::kPageSize);
    // A database in clear, or a file that is not made of whole pages, is no store.
    if (std::memcmp(first.data(), "SQLite format 3", 16) == 0) return StoreProblem::NotAStore;
    const auto key = StoreKey();
    if (!key) return StoreProblem::WrongKey;
    if (!PageOneOpensWith(first, *key)) {
        if (LaterPagesOpenWith(pages, *key)) return StoreProblem::Damaged;
        return info.st_size % storecipher::kPageSize == 0 ? StoreProblem::WrongKey : StoreProblem::NotAStore;
    }
    if (info.st_size % storecipher::kPageSize != 0) return StoreProblem::Damaged;
    if (deep && !PagesReadWhole(native)) return StoreProblem::Damaged;
    if (::access(native.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0) return StoreProblem::ReadOnly;
    return StoreProblem::None;
}

CString StoreProblemText(StoreProblem problem)
{
    switch (problem) {
    case StoreProblem::None: return CString();
    case StoreProblem::WrongKey: return Gbk("资料库文件无法用当前的密码打开, 请检查设置中的资料库密码.");
    case StoreProblem::Damaged: return Gbk("资料库文件已损坏, 请从备份中恢复.");
    case StoreProblem::NotAStore: return Gbk("这个文件不是资料库文件.");
    case StoreProblem::ReadOnly: return Gbk("资料库文件或它所在的文件夹是只读的, 所做的修改无法保存.");
    case StoreProblem::FolderInTheWay: return Gbk("资料库文件的位置上是一个同名的文件夹, 资料库无法打开.");
    case StoreProblem::MissingFolder: return Gbk("资料库所在的文件夹不存在.");
    case StoreProblem::NoSpace: return Gbk("磁盘已满, 资料库无法写入.");
    case StoreProblem::InUse: return Gbk("资料库正被另一个正在运行的程序使用.");
    }
    return CString();
}

CString StoreWriteFailureText(int resultCode)
{
    switch (resultCode & 0xFF) {  // the primary code: extended codes share its reason
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Gbk("资料库正被另一个程序使用, 请稍后再试.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return StoreProblemText(StoreProblem::ReadOnly);
    case SQLITE_FULL: return StoreProblemText(StoreProblem::NoSpace);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StoreProblemText(StoreProblem::Damaged);
    default: return Gbk("资料库拒绝了这次修改.");
    }
}

namespace {

// The program (id and name) other than this one that holds a lock of the kind asked for on the
// file, as the system lists it; empty when none is listed.
std::string LockHolder(const std::string& path, bool writeLock)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::string();
    char inode[64];
    std::snprintf(inode, sizeof inode, ":%llu ", static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: POSIX  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (!(fields >> number >> kind >> mode >> access)) continue;
        if (access == "->") continue;  // a waiter
        if (!(fields >> pid >> where)) continue;
        if ((access == "WRITE") != writeLock) continue;
        if ((where + " ").find(inode) == std::string::npos) continue;
        if (pid == std::to_string(::getpid())) continue;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        return name.empty() ? pid : pid + " " + name;
    }
    return std::string();
}

} // namespace

CString StoreLockHeldText(bool writeLock, const char* path)
{
    CString text = writeLock ? Gbk("另一个程序正在写资料库 (它持有资料库的写锁)") : Gbk("另一个程序正在读资料库 (它持有资料库的读锁)");
    const std::string holder = LockHolder(NativePath(path), writeLock);
    if (!holder.empty()) text += Gbk(", 进程 ") + CString(holder);
    return text + Gbk(", 请稍后再试.");
}

} // namespace store
