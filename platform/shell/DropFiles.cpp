/*
 * Provides the shell's drop-file calls on top of a private HDROP__ that holds paths in code page
 * 936, a client point and an in-client flag. MakeDrop converts UTF-8 paths and allocates a drop.
 * DeliverDrop finds the nearest window that accepts files and posts WM_DROPFILES with the drop.
 * The receiver reads it with DragQueryFile and DragQueryPoint and frees it with DragFinish.
 * PathsFromUriList turns a list of file URIs into decoded paths, and ResolveShortcut resolves a
 * path with realpath.
 */
#include "platform/shell/DropFiles.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/window/WinUser.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

struct HDROP__ {
    std::vector<std::string> paths;  // code page 936
    POINT point;
    bool inClient = true;
};

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    const LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG_PTR(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    if (!drop)
        return 0;
    // 0xFFFFFFFF asks for the number of paths. A null buffer asks for one path's length in bytes,
    // without the terminator.
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size())
        return 0;
    const std::string& path = drop->paths[index];
    if (!buffer)
        return static_cast<UINT>(path.size());
    if (size == 0)
        return 0;
    // Cut on a character boundary: a lead byte (>= 0x81) starts a two-byte character.
    std::size_t take = 0;
    while (take < path.size()) {
        // A lead byte at the very end counts as one byte. With size 4 and a path of A, lead,
        // trail, B, A fits (1 ≤ 3) and the pair fits (3 ≤ 3), but B would need 4, so 3 bytes are
        // copied plus the terminator.
        const std::size_t step = static_cast<unsigned char>(path[take]) >= 0x81 && take + 1 < path.size() ? 2 : 1;
        if (take + step > size - 1)
            break;
        take += step;
    }
    std::memcpy(buffer, path.data(), take);
    buffer[take] = '\0';
    return static_cast<UINT>(take);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    if (!drop || !point)
        return FALSE;
    *point = drop->point;
    return drop->inClient ? TRUE : FALSE;
}

void DragFinish(HDROP drop) { delete drop; }

namespace shell {

HDROP MakeDrop(const std::vector<std::string>& utf8Paths, POINT client, bool inClient)
{
    auto drop = std::make_unique<HDROP__>();
    for (const std::string& path : utf8Paths)
        drop->paths.push_back(files::FromNativePath(path));
    drop->point = client;
    drop->inClient = inClient;
    return drop.release();
}

bool DeliverDrop(HWND target, const std::vector<std::string>& utf8Paths, POINT client)
{
    HWND receiver = target;
    // Climbs from target through its parents until one has WS_EX_ACCEPTFILES. A top-level window
    // without that style ends the search with false.
    while (receiver && !(GetWindowLongPtr(receiver, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
        if (!(GetWindowLongPtr(receiver, GWL_STYLE) & WS_CHILD))
            return false;
        receiver = GetParent(receiver);
    }
    if (!receiver)
        return false;
    // The point arrives relative to target and is converted to the receiver's client coordinates.
    MapWindowPoints(target, receiver, &client, 1);
    HDROP drop = MakeDrop(utf8Paths, client);
    if (!drop)
        return false;
    // If the post fails, no receiver will call DragFinish, so the drop is freed here. Once the
    // post succeeds, the receiver owns it.
    if (!PostMessage(receiver, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        DragFinish(drop);
        return false;
    }
    return true;
}

std::vector<std::string> PathsFromUriList(const std::string& uriList)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string::npos)
            end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.rfind("file://", 0) != 0)
            continue;
        std::size_t slash = line.find('/', 7);  // skip the host part
        if (slash == std::string::npos)
            continue;
        std::string path;
        for (std::size_t i = slash; i < line.size(); ++i) {
            // An escape needs two hex digits, so %20 becomes a space. A stray % or one too close
            // to the end of the line is kept as it is.
            if (line[i] == '%' && i + 2 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
                path += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                path += line[i];
            }
        }
        paths.push_back(path);
    }
    return paths;
}

std::string ResolveShortcut(const std::string& gbkPath)
{
    char resolved[PATH_MAX];
    // On failure, such as a path that does not exist, the input comes back unchanged.
    if (!realpath(files::NativePath(gbkPath).c_str(), resolved))
        return gbkPath;
    return files::FromNativePath(resolved);
}

} // namespace shell
