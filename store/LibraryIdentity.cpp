#include "store/LibraryIdentity.h"

#include "platform/base/FileSystem.h"
#include "store/Query.h"
#include "store/Transaction.h"

#include <sys/random.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace store {
namespace {

constexpr const char* kReadId = "select bvalue2 from binit where bid = ? and bvalue2 is not null and bvalue2 <> ''";

// Sixteen random bytes as 32 hex digits: no two libraries made anywhere share one.
std::string NewId()
{
    unsigned char bytes[16] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof bytes) {
        std::random_device device;
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char byte : bytes) {
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

// The row is written whole: a row of that number without a usable id (put in by hand) goes.
bool WriteNewId(Query& q)
{
    return q.execute("delete from binit where bid = ?", {LibraryIdentity::kRow}) &&
           q.execute("insert into binit(bid, bname, btype, bvalue2) values (?, 'library', 0, ?)",
                     {LibraryIdentity::kRow, NewId()});
}

// The store file's full path with every link resolved, as the program writes paths.
CString FullPath(const std::string& storePath)
{
    std::error_code error;
    const std::filesystem::path native(files::NativePath(storePath));
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(native, error), error);
    if (error || full.empty())
        full = std::filesystem::absolute(native, error).lexically_normal();
    return CString(files::FromNativePath(full.string()));
}

} // namespace

bool LibraryIdentity::EnsureId(Query& q)
{
    const std::string id = q.get_text(kReadId, {kRow});
    if (q.last_error() != 0)
        return false;
    return !id.empty() || WriteNewId(q);
}

bool LibraryIdentity::RenewId(Query& q)
{
    Transaction transaction(q);
    return transaction.Open() && WriteNewId(q) && transaction.Commit();
}

LibraryName LibraryIdentity::Read(Query& q, const std::string& storePath)
{
    LibraryName name;
    name.id = CString(q.get_text(kReadId, {kRow}));
    name.path = FullPath(storePath);
    return name;
}

} // namespace store
