/*
 * Hands a URL, mail address or path to xdg-open as one argument, in a new session, with a detached
 * thread reaping it, and turns the outcome into ShellExecute's small-number results.
 */
#include "platform/shell/ShellExecute.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/shell/Processes.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

HINSTANCE Result(std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

// The scheme is two or more letters, digits, '+', '-' or '.' before the first colon. "mailto:x" is
// a URL; "C:\a" is not, since its scheme would be one letter.
bool IsUrl(const std::string& target)
{
    const std::size_t colon = target.find(':');
    if (colon == std::string::npos || colon < 2)  // "C:" style drive letters are paths
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

} // namespace

HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int)
{
    if (operation && *operation && std::strcmp(operation, "open") != 0)
        return Result(SE_ERR_NOASSOC);
    if (!file || !*file)
        return Result(SE_ERR_FNF);
    // A URL only changes encoding; anything else is converted as a path.
    const std::string target = IsUrl(file) ? codepage::GbkToUtf8(file) : files::NativePath(file);
    // A target starting with '-' would read as an option of the handler.
    const std::string argument = target[0] == '-' ? "./" + target : target;
    shell::SpawnRequest request;
    request.argv = {"xdg-open", argument};
    request.newSession = true;
    request.reap = true;
    // Success is any value above 32, here 42. Any spawn failure is reported as no association.
    return Result(shell::Spawn(request) > 0 ? 42 : SE_ERR_NOASSOC);
}
