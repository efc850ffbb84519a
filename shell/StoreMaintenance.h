#pragma once
// The store work of the maintenance commands, on the library store as a whole: the sample
// items copied in from a sample store and taken out again, every item deleted, and shared
// images (the custom symbols are the right bar's, CMyBarRight; a map's node-search rows are
// written with the map, CTextDataBase::SaveMap). Each operation opens its own connection and
// runs its statements on it; every value travels as a bound parameter, and an operation that
// writes several rows writes all of them or none.
#include "platform/base/CString.h"

#include <string>
#include <vector>

namespace shell {

// The sample store's file name.
constexpr const char* kSampleFileName = "sample.qvs";

// How a sample load ended.
enum class SampleLoad {
    Loaded,     // the sample items are in the library
    Missing,    // no sample store
    Unreadable, // not a store under the library's key (damaged, or enciphered under another)
    Empty,      // a store without sample items
    Failed,     // the library refused the rows (nothing of them stays)
};

class StoreMaintenance {
public:
    explicit StoreMaintenance(std::string storePath = "Vidadara.mapx");

    // The sample store to load: "sample.qvs" in the current folder, else the one installed
    // beside the program; the current folder's name when neither exists. UTF-8.
    static std::string FindSampleStore();

    // Takes the sample items (asample = 1) and their node-search rows out of the library.
    bool DeleteSamples() const;
    // Takes out the old samples, then copies the sample items of the store at `samplePath`
    // (UTF-8) and their node-search rows in, in one transaction. A sample whose id a user's
    // item already has is left out, so no row is ever there twice. `loaded` gets the number
    // of items copied.
    SampleLoad LoadSamples(const std::string& samplePath, int* loaded = nullptr) const;
    // Deletes every item below the default folder and the node-search rows left without
    // their item, in one transaction.
    bool DeleteAllData() const;

    // Shared images: each picture file (.jpg, .bmp, .png, .gif, by its ending) stored under
    // the next id of the ysid counter, in its own type; other files are skipped. The count
    // stored, -1 when the store refused them (nothing of them stays).
    int ImportSharedImages(const std::vector<std::string>& imagePaths) const;
    bool ClearSharedImages() const;

private:
    std::string m_path;
};

} // namespace shell
