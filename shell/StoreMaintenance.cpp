#include "shell/StoreMaintenance.h"

#include "imaging/CxImage.h"
#include "platform/base/CodePage.h"
#include "platform/shell/Processes.h"
#include "store/CTextDataBaseCore.h"
#include "store/CipherVfs.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Transaction.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>

namespace shell {

namespace {

// The sample store stays attached to one connection only while it is read.
class AttachedSample {
public:
    AttachedSample(Query& query, const std::string& path) : m_query(query)
    {
        // The sample store is enciphered under the library's own key; it is bound, never
        // written into the statement's text.
        const CString key = store::StorePassword();
        storecipher::OpenKeyScope scope(key.GetString(), key.GetLength());
        m_attached = query.execute("attach ? as source", {path});
    }
    ~AttachedSample()
    {
        if (m_attached)
            m_query.execute("detach source");
    }
    AttachedSample(const AttachedSample&) = delete;
    AttachedSample& operator=(const AttachedSample&) = delete;
    bool Attached() const { return m_attached; }

private:
    Query& m_query;
    bool m_attached = false;
};

// The image type of a picture file by the last four characters of its name: .JPG 3, .BMP 1,
// .PNG 4, .GIF 2; 0 for any other.
int PictureType(const std::string& path)
{
    if (path.size() < 4)
        return 0;
    std::string ending = path.substr(path.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ending == ".JPG")
        return 3;
    if (ending == ".BMP")
        return 1;
    if (ending == ".PNG")
        return 4;
    if (ending == ".GIF")
        return 2;
    return 0;
}

// A picture file decoded and encoded again in its own type; empty when it is not one.
std::string ReencodedPicture(const std::string& path, int type)
{
    CxImage picture;
    if (!picture.Load(codepage::Utf8ToGbk(path).c_str(), static_cast<DWORD>(type)) || !picture.IsValid())
        return {};
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (!picture.EncodeToBuffer(buffer, size, static_cast<DWORD>(type)) || !buffer)
        return {};
    std::string bytes(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    CxImage::FreeMemory(buffer);
    return bytes;
}

SqlBlob Blob(const std::string& bytes) { return SqlBlob{bytes.data(), static_cast<int>(bytes.size())}; }

// Deletes the library rows that `condition` picks, inside the caller's transaction, with their
// maps' node-search rows (a search would still lead to maps that are gone) and node pages
// (their pictures and files would stay in the store for ever). The ids are read while the rows
// still say which they are. Rows of maps open but never saved have no library row: they stay.
bool DeleteItems(Query& q, const char* condition)
{
    std::vector<int> sids;
    q.get_result((std::string("select sid from sinfo where ") + condition).c_str());
    while (q.next_row())
        sids.push_back(q.column_int(0));
    const bool read = q.last_error() == 0;
    q.release_result();
    return read && q.execute((std::string("delete from sinfo where ") + condition).c_str()) &&
           CTextDataBaseCore::DeleteMapRows(q, sids);
}

} // namespace

StoreMaintenance::StoreMaintenance(std::string storePath) : m_path(std::move(storePath)) {}

std::string StoreMaintenance::FindSampleStore()
{
    std::error_code error;
    if (std::filesystem::is_regular_file(kSampleFileName, error))
        return kSampleFileName;
    const std::filesystem::path beside =
        std::filesystem::path(ExecutableOfThisProcess()).parent_path() / kSampleFileName;
    if (std::filesystem::is_regular_file(beside, error))
        return beside.string();
    return kSampleFileName;
}

bool StoreMaintenance::DeleteSamples() const
{
    Database db(m_path.c_str());
    Query q(db);
    Transaction transaction(q);
    return transaction.Open() && DeleteItems(q, "asample = 1") && transaction.Commit();
}

SampleLoad StoreMaintenance::LoadSamples(const std::string& samplePath, int* loaded) const
{
    if (loaded)
        *loaded = 0;
    DeleteSamples();
    std::error_code error;
    if (!std::filesystem::is_regular_file(samplePath, error))
        return SampleLoad::Missing;
    Database db(m_path.c_str());
    Query q(db);
    AttachedSample sample(q, samplePath);
    if (!sample.Attached())
        return SampleLoad::Unreadable;
    const int available = q.get_int("select count(*) from source.sinfo where asample = 1");
    if (q.last_error() != 0)
        return SampleLoad::Unreadable;
    if (available == 0)
        return SampleLoad::Empty;
    Transaction transaction(q);
    if (!transaction.Open())
        return SampleLoad::Failed;
    // Samples whose ids the library already gives to the user's items stay out, and so do
    // their node-search rows.
    const bool copied =
        q.execute("insert into sinfo select * from source.sinfo where asample = 1 "
                  "and sid not in ( select sid from main.sinfo )") &&
        q.execute("insert into snode select * from source.snode where sid in "
                  "( select sid from main.sinfo where asample = 1 )");
    const int count = copied ? q.get_int("select count(*) from main.sinfo where asample = 1") : 0;
    if (!copied || !transaction.Commit())
        return SampleLoad::Failed;
    if (loaded)
        *loaded = count;
    return SampleLoad::Loaded;
}

bool StoreMaintenance::DeleteAllData() const
{
    Database db(m_path.c_str());
    Query q(db);
    Transaction transaction(q);
    return transaction.Open() && DeleteItems(q, "sid > 1") && transaction.Commit();
}

int StoreMaintenance::ImportSharedImages(const std::vector<std::string>& imagePaths) const
{
    Database db(m_path.c_str());
    Query q(db);
    Transaction transaction(q);
    if (!transaction.Open())
        return -1;
    int next = q.get_int("select max(yid) from ysid");
    if (q.last_error() != 0)
        return -1;
    int stored = 0;
    for (const std::string& path : imagePaths) {
        const int type = PictureType(path);
        if (type == 0)
            continue;
        const std::string bytes = ReencodedPicture(path, type);
        if (bytes.empty())
            continue;
        ++next;
        if (!q.execute("insert into yicon ( bid, btype, binfo) values (?, ?, ?)", {next, type, Blob(bytes)}))
            return -1;
        ++stored;
    }
    if (!q.execute("update ysid set yid = ?", {next}))
        return -1;
    return transaction.Commit() ? stored : -1;
}

bool StoreMaintenance::ClearSharedImages() const
{
    Database db(m_path.c_str());
    Query q(db);
    return q.execute("delete from yicon");
}

} // namespace shell
