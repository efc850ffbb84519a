#pragma once
// The autosave files start-up offers for recovery, and the question that names their maps.
// Offered are the files in the data folder that no running program holds and that were written
// for this library, or for none that can be told apart from it: a file of an earlier version
// (it names no library) and one written for the store this one replaced at the same place (the
// library there is gone) come back as new maps, never as an item. Files of another library (in
// another folder, or a file copy of this one) are only looked at, their locks not taken, and
// left as they are for that library's own start. While the offer lives it holds the lock of every file it offers.
#include "mapdoc/AutosaveLock.h"
#include "platform/base/CString.h"

#include <filesystem>
#include <vector>

namespace shell {

class ShellLibrary;

class RecoveryOffer {
public:
    struct File {
        std::filesystem::path path;
        CString name;           // the map's name as the question shows it
        bool intoItem = false;  // goes back into its library item; else it opens as a new map
    };

    // Looks at the autosave files in `dataFolder` for `library`, in the order of their names.
    RecoveryOffer(const CString& dataFolder, const ShellLibrary& library);
    RecoveryOffer(const RecoveryOffer&) = delete;
    RecoveryOffer& operator=(const RecoveryOffer&) = delete;

    const std::vector<File>& Files() const { return m_files; }
    // The question: which maps there are to recover and what each answer does.
    CString Question() const;
    // The file `index` is dealt with: deleted when `gone`, else left for a later start; its
    // lock is let go.
    void Settle(size_t index, bool gone);

private:
    std::vector<File> m_files;
    std::vector<AutosaveLock> m_holds;  // beside m_files
};

} // namespace shell
