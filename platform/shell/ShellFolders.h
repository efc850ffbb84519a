#pragma once
// Special folders and the runtime folder, from the XDG base-directory variables.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <string>

constexpr int CSIDL_PERSONAL = 5;       // documents: $HOME
constexpr int CSIDL_APPDATA = 26;       // $XDG_CONFIG_HOME or ~/.config
constexpr int CSIDL_LOCAL_APPDATA = 28; // $XDG_DATA_HOME or ~/.local/share
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// Writes the folder (code page 936, at most MAX_PATH bytes with the terminator) to `path`.
// With `create`, a missing folder is made with mode 0700. FALSE for an unknown id, a path
// that does not fit, or a folder that could not be made.
BOOL SHGetSpecialFolderPath(HWND owner, LPSTR path, int csidl, BOOL create);

namespace shell {
// $XDG_RUNTIME_DIR when set and usable, otherwise the local application data folder (UTF-8).
std::string RuntimeFolder();
} // namespace shell
