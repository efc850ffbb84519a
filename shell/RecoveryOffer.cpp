#include "shell/RecoveryOffer.h"

#include "mapdoc/AutosaveSummary.h"
#include "platform/base/CodePage.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/ShellLibrary.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <system_error>

namespace shell {
namespace {

// The question names this many maps; the rest are counted.
constexpr size_t kNamedMaps = 10;

// The autosave files in the data folder, sorted by name, taken before any is opened (opening
// one writes a new autosave file into the same folder).
std::vector<std::filesystem::path> AutosaveFiles(const CString& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const std::filesystem::path root(codepage::GbkToUtf8(folder.view()));
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".txx" && it->is_regular_file(error))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

enum class Belongs { Here, Nowhere, Elsewhere };

// Whose file `summary` is: this library's; no library's that is there to be told (an earlier
// version's file, or one of the library this store replaced at its place); or another's.
Belongs BelongsTo(const AutosaveSummary& summary, const LibraryName& library)
{
    if (!summary.library.Known())
        return Belongs::Nowhere;
    if (summary.library == library)
        return Belongs::Here;
    return library.Known() && summary.library.path == library.path ? Belongs::Nowhere : Belongs::Elsewhere;
}

} // namespace

RecoveryOffer::RecoveryOffer(const CString& dataFolder, const ShellLibrary& library)
{
    const LibraryName& here = library.Name();
    std::set<int> itemsTaken;
    for (const std::filesystem::path& path : AutosaveFiles(dataFolder)) {
        // Another library's file is only looked at: not even its lock is taken.
        const AutosaveSummary summary = AutosaveSummary::Read(path.string());
        const Belongs belongs = BelongsTo(summary, here);
        if (belongs == Belongs::Elsewhere)
            continue;
        // A file another running program holds is its open map's, or one it is recovering.
        AutosaveLock hold;
        if (!hold.Take(path.string()))
            continue;
        File file{path, summary.topic, false};
        // It goes back into its item as CMainFrame::OnRecoveredMap takes it: a map of this
        // library whose row is there, and which no file before it takes.
        if (belongs == Belongs::Here && summary.itemId > 0 && ItemKindOfId(summary.itemId) == ItemKind::Map &&
            !itemsTaken.count(summary.itemId)) {
            const ItemDate row = library.ReadMapDate(summary.itemId);
            if (row.found) {
                file.intoItem = true;
                file.name = row.name;
                itemsTaken.insert(summary.itemId);
            }
        }
        if (file.name.IsEmpty())
            file.name = MapChildFrame::DefaultName();
        m_files.push_back(std::move(file));
        m_holds.push_back(std::move(hold));
    }
}

CString RecoveryOffer::Question() const
{
    CString text = Gbk("发现可以恢复的临时文件:\n");
    for (size_t i = 0; i < m_files.size() && i < kNamedMaps; ++i) {
        text += Gbk("    “") + m_files[i].name + Gbk("”");
        if (!m_files[i].intoItem)
            text += Gbk(" (作为新的导图)");
        text += "\n";
    }
    if (m_files.size() > kNamedMaps) {
        CString more;
        more.Format(Gbk("    ……共 %d 个\n").GetString(), static_cast<int>(m_files.size()));
        text += more;
    }
    return text + Gbk("选择[是]进行恢复, 选择[否]会删除这些临时文件, 选择[取消]留待以后处理!");
}

void RecoveryOffer::Settle(size_t index, bool gone)
{
    if (index >= m_files.size())
        return;
    std::error_code error;
    if (gone)
        std::filesystem::remove(m_files[index].path, error);
    m_holds[index].Release(gone);
}

} // namespace shell
