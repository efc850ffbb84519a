/*
 * Maps three folder ids to the home, config and data folders, creating them on request, and picks
 * a writable runtime folder.
 */
#include "platform/shell/ShellFolders.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Home()
{
    const char* home = std::getenv("HOME");
    // Without HOME, /tmp stands in.
    return home && *home ? home : "/tmp";
}

bool FolderFor(int csidl, std::string& utf8)
{
    // The create flag is masked off before matching, so CSIDL_APPDATA | CSIDL_FLAG_CREATE resolves
    // like CSIDL_APPDATA.
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL: utf8 = Home(); return true;
    case CSIDL_APPDATA: utf8 = files::ConfigHome(); return true;
    case CSIDL_LOCAL_APPDATA: utf8 = files::DataHome(); return true;
    default: return false;
    }
}

} // namespace

BOOL SHGetSpecialFolderPath(HWND, LPSTR path, int csidl, BOOL create)
{
    std::string utf8;
    if (!path || !FolderFor(csidl, utf8))
        return FALSE;
    // Either the argument or the flag in csidl asks for creation, and folders are made owner-only
    // (0700).
    if ((create || (csidl & CSIDL_FLAG_CREATE)) && !files::MakeFolders(utf8, 0700))
        return FALSE;
    const std::string gbk = files::FromNativePath(utf8);
    // The path and its terminator must fit in MAX_PATH; a longer path fails rather than being cut.
    if (gbk.size() + 1 > MAX_PATH)
        return FALSE;
    std::memcpy(path, gbk.c_str(), gbk.size() + 1);
    return TRUE;
}

namespace shell {

// XDG_RUNTIME_DIR is used only when it is set, non-empty, and writable and searchable by this
// process. Otherwise the data home is made with 0700 and returned, even if making it failed.
std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && access(runtime, W_OK | X_OK) == 0)
        return runtime;
    std::string data = files::DataHome();
    files::MakeFolders(data, 0700);
    return data;
}

} // namespace shell
