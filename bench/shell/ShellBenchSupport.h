#pragma once
// What the shell's benchmarks share: a scratch folder that stands in for the user's data,
// configuration and runtime folders, and questions answered with their first button, so that
// nothing waits for a person.
#include "store/StoreMessageBox.h"

#include <cstdlib>
#include <filesystem>

namespace shellbench {

// Makes `name` (emptied first) under the current folder the current folder and the user's
// data, configuration and runtime folders; returns its full path.
inline std::filesystem::path EnterScratchFolder(const char* name)
{
    const auto folder = std::filesystem::absolute(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::current_path(folder);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    return folder;
}

class FirstButton : public store::MessageBoxHost {
public:
    int XMessageBox(void*, const CString&, const CString&, UINT, const store::MessageBoxParams&) override
    {
        return store::kCustomButton1;
    }
};

} // namespace shellbench
