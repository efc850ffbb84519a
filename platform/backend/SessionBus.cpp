/*
 * Decides, from environment values alone and without connecting, whether the session bus can be
 * reached. Find gathers this process's values and appends the helper folder to PATH, then hands
 * them to From. From marks the bus known when an address is set or the runtime folder holds a
 * socket named bus. Otherwise the bus counts as reachable only when a display is set and the
 * helper is executable somewhere on the search path.
 */
#include "platform/backend/SessionBus.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace gtkbackend {
namespace {

constexpr const char* kHelper = "dbus-launch";
// The bus library runs the helper from the folder it was built for, whatever PATH says.
constexpr const char* kHelperFolder = "/usr/bin";

bool IsSocket(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool HelperIn(const std::string& searchPath)
{
    std::string::size_type begin = 0;
    // The "<=" also tries the empty entry after a trailing colon: "a:" checks a, then the current
    // folder.
    while (begin <= searchPath.size()) {
        std::string::size_type end = searchPath.find(':', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string folder = searchPath.substr(begin, end - begin);
        // An empty entry is the current folder, as the shell reads PATH.
        const std::string file = (folder.empty() ? std::string(".") : folder) + "/" + kHelper;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

} // namespace

SessionBus SessionBus::Find()
{
    const char* path = std::getenv("PATH");
    std::string searchPath = path ? path : "";
    // PATH "/bin" becomes "/bin:/usr/bin"; an unset PATH gives just "/usr/bin", with no leading
    // colon.
    searchPath += std::string(searchPath.empty() ? "" : ":") + kHelperFolder;
    return From(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"), std::getenv("DISPLAY"),
                searchPath);
}

SessionBus SessionBus::From(const char* address, const char* runtimeFolder, const char* display,
                            const std::string& searchPath)
{
    SessionBus bus;
    bus.m_known = (address && *address) || (runtimeFolder && *runtimeFolder && IsSocket(std::string(runtimeFolder) + "/bus"));
    // Set only when the bus is not already known.
    bus.m_helper = !bus.m_known && display && *display && HelperIn(searchPath);
    return bus;
}

} // namespace gtkbackend
