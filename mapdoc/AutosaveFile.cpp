#include "mapdoc/AutosaveFile.h"

#include "platform/base/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <set>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

// Numbers handed out in this process, so two maps opened in the same second differ.
std::mutex g_numbersLock;
std::set<long long> g_numbers;

long long ReserveNumber(long long wanted)
{
    std::lock_guard<std::mutex> lock(g_numbersLock);
    while (g_numbers.count(wanted))
        ++wanted;
    g_numbers.insert(wanted);
    return wanted;
}

void ReleaseNumber(long long number)
{
    std::lock_guard<std::mutex> lock(g_numbersLock);
    g_numbers.erase(number);
}

// Writes all of `bytes` to `fd`.
bool WriteAll(int fd, std::string_view bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `text` to `fd` with each "\n" as CR LF, a piece at a time through `piece`.
bool WriteWithCrLf(int fd, std::string_view text, std::string& piece)
{
    constexpr size_t kPiece = size_t{1} << 20;
    for (size_t at = 0; at < text.size();) {
        const std::string_view part = text.substr(at, kPiece);
        at += part.size();
        piece.clear();
        for (size_t from = 0; from < part.size();) {
            const size_t newline = part.find('\n', from);
            if (newline == std::string_view::npos) {
                piece.append(part.substr(from));
                break;
            }
            piece.append(part.substr(from, newline - from));
            piece.append("\r\n");
            from = newline + 1;
        }
        if (!WriteAll(fd, piece))
            return false;
    }
    return true;
}

// `text` with the inset's pieces at their place, each "\n" as CR LF.
bool WriteWithInset(int fd, const ChunkedText& text, const AutosaveFile::Inset& inset, std::string& piece)
{
    const size_t at = std::min(inset.at, text.size());
    size_t done = 0;
    const auto insetHere = [&] {
        for (const auto& part : inset.pieces)
            if (part && !WriteWithCrLf(fd, *part, piece))
                return false;
        return true;
    };
    bool inserted = false;
    for (const ChunkedText::Piece& part : text.Pieces()) {
        const std::string_view bytes = part.view();
        if (!inserted && at < done + bytes.size()) {
            const size_t before = at - done;
            if (!WriteWithCrLf(fd, bytes.substr(0, before), piece) || !insetHere() ||
                !WriteWithCrLf(fd, bytes.substr(before), piece))
                return false;
            inserted = true;
        } else if (!WriteWithCrLf(fd, bytes, piece)) {
            return false;
        }
        done += bytes.size();
    }
    return inserted || insetHere();
}

// The private file a write goes to first: the file's own path with this suffix and six more
// letters or digits after it (mkostemp's).
constexpr std::string_view kWriteSuffix = ".XXXXXX";

// The autosave file whose unfinished write `name` is ("f1.txx" for "f1.txx.Ab3dE9"); empty for
// any other name.
std::string WrittenFileOf(const std::string& name)
{
    const size_t letters = kWriteSuffix.size() - 1;
    if (name.size() <= kWriteSuffix.size() || name[name.size() - kWriteSuffix.size()] != '.')
        return std::string();
    const std::string file = name.substr(0, name.size() - kWriteSuffix.size());
    const bool suffix = std::all_of(name.end() - static_cast<std::ptrdiff_t>(letters), name.end(),
                                    [](unsigned char c) { return std::isalnum(c) != 0; });
    if (!suffix || file.size() <= 4 || file.compare(file.size() - 4, 4, ".txx") != 0)
        return std::string();
    return file;
}

// Replaces the file whole: the bytes go to a private file beside it, which then takes the file's
// place. No fsync: the autosave file is a recovery aid written after every edit, and waiting for
// the disk each time would make typing wait on it; the file's name never stands for a
// half-written file, and saving the map into the library stays durable.
// The two files change places, so the file written before is kept under the private name as
// `spare`, and the next write goes over it: a large map's file of a hundred megabytes is
// rewritten where it lies rather than dropped after every edit, which would have the system
// give back, and on some disks discard, all its blocks and take fresh ones. Without a spare (the
// first write, or a system that cannot swap two names) a new private file is made and renamed over
// the file.
bool ReplaceFile(const std::string& path, const ChunkedText& text, const AutosaveFile::Inset& inset, std::string& piece,
                 std::string& spare)
{
    std::string temp = std::exchange(spare, std::string());
    int fd = temp.empty() ? -1 : ::open(temp.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        temp = path + std::string(kWriteSuffix);
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && WriteWithInset(fd, text, inset, piece);
    // A spare that held a longer text ends where this one does.
    const off_t end = ok ? ::lseek(fd, 0, SEEK_CUR) : -1;
    ok = ok && end >= 0 && ::ftruncate(fd, end) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        spare = std::move(temp);
        return true;
    }
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

CString NameOf(long long number)
{
    CString name;
    name.Format("\\f%d.txx", static_cast<std::int32_t>(static_cast<std::uint32_t>(number)));
    return name;
}

} // namespace

AutosaveFile::AutosaveFile()
{
    m_number = ReserveNumber(static_cast<long long>(std::time(nullptr)) & 0xffffffffLL);
    m_name = NameOf(m_number);
}

AutosaveFile::~AutosaveFile()
{
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_writer.join();  // the last text handed over is written first
    }
    RemoveSpare();
    ReleaseNumber(m_number);
}

void AutosaveFile::SetFolder(const CString& folder)
{
    if (folder == m_folder)
        return;
    Delete();
    m_folder = folder;
}

CString AutosaveFile::Path() const
{
    if (m_folder.IsEmpty())
        return CString();
    return m_folder + m_name;
}

bool AutosaveFile::Claim()
{
    const std::string folder = files::NativePath(m_folder.view());
    if (!files::MakeFolders(folder, 0700) || ::chmod(folder.c_str(), 0700) != 0)
        return false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The lock first: a file is never there, even for a moment, without its holder.
        const std::string path = files::NativePath(Path().view());
        if (m_hold.Take(path)) {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                m_claimed = true;
                return true;
            }
            const int error = errno;
            m_hold.Release(false);
            if (error != EEXIST)
                return false;
        }
        // A file of another map, of another running program or of an earlier run: move on to the
        // next free number.
        long long next = ReserveNumber(m_number + 1);
        ReleaseNumber(m_number);
        m_number = next;
        m_name = NameOf(m_number);
    }
    return false;
}

bool AutosaveFile::Write(ChunkedText text, Inset inset)
{
    if (!Ready())
        return false;
    Hand(Job{std::string(), std::move(text), std::move(inset)});
    return true;
}

bool AutosaveFile::Ready() { return !m_folder.IsEmpty() && (m_claimed || Claim()); }

// Queues `job` for the writer in place of one not yet started.
void AutosaveFile::Hand(Job job)
{
    job.path = files::NativePath(Path().view());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_job = std::move(job);
        if (!m_writer.joinable())
            m_writer = std::thread(&AutosaveFile::WriterLoop, this);
    }
    m_wake.notify_one();
}

void AutosaveFile::WriterLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_job || m_stop; });
        if (!m_job)
            return;  // stopping, with nothing left to write
        Job job = std::move(*m_job);
        m_job.reset();
        m_writing = true;
        std::string spare = std::exchange(m_spare, std::string());
        lock.unlock();

        ReplaceFile(job.path, job.text, job.inset, m_bytes, spare);
        // The pieces are let go here, not under the lock.
        job = Job{};

        lock.lock();
        m_spare = std::move(spare);
        m_writing = false;
        m_idle.notify_all();
    }
}

void AutosaveFile::Delete()
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_job.reset();
        m_idle.wait(lock, [this] { return !m_writing; });
    }
    RemoveSpare();
    if (!m_claimed)
        return;
    ::unlink(files::NativePath(Path().view()).c_str());
    m_hold.Release(true);
    m_claimed = false;
}

void AutosaveFile::RemoveSpare()
{
    std::string spare;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        spare = std::exchange(m_spare, std::string());
    }
    if (!spare.empty())
        ::unlink(spare.c_str());
}

void AutosaveFile::RemoveUnfinishedWrites(const CString& folder)
{
    std::error_code error;
    const std::filesystem::path root(files::NativePath(folder.view()));
    std::vector<std::filesystem::path> unfinished;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (!WrittenFileOf(it->path().filename().string()).empty() && it->is_regular_file(error))
            unfinished.push_back(it->path());
    for (const std::filesystem::path& write : unfinished) {
        // A map that is open holds its file's lock while it writes: its write is not ours to end.
        const std::filesystem::path file = root / WrittenFileOf(write.filename().string());
        AutosaveLock hold;
        if (!hold.Take(file.string()))
            continue;
        std::filesystem::remove(write, error);
        // The lock file stays while the map's own file is there to be offered for recovery.
        hold.Release(!std::filesystem::exists(file, error));
    }
}
