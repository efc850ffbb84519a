// The program's entry point: it opens (or creates) the library store in the current folder,
// then starts the windows. Until the shell has a main frame, one empty window stands in.
#include "platform/backend/Application.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdio>

namespace {

// Counts the library rows the store hands over; the side bar shows them later.
class ConsoleLibrary : public CTextDataBaseCore {
public:
    int items = 0;

    void InsertTreeItem(int, int, const CString&, int, int) override { ++items; }
};

} // namespace

int main()
{
    const bool existed = PathFileExists(store::kStoreFileName);
    ConsoleLibrary library;
    library.OpenDatabase();
    if (library.items == 0) {
        std::fprintf(stderr, "brellix: could not open the library store %s in this folder\n", store::kStoreFileName);
        return 1;
    }
    std::printf("brellix: %s the library store %s in this folder (%d library items)\n",
                existed ? "opened" : "created", store::kStoreFileName, library.items);
    std::fflush(stdout);
    return backend::RunApplicationWindow("Brellix");
}
