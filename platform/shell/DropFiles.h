#pragma once
// Files dropped on a window: the back end builds a drop (paths and the point) and posts
// WM_DROPFILES with it to the window under the pointer that accepts files (or its nearest
// accepting ancestor). The receiver reads it with DragQueryFile and frees it with DragFinish.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

BRELLIX_DECLARE_HANDLE(HDROP);

// Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFFFFFF: the number of files. With a null buffer: the path's length in bytes.
// Otherwise copies the path (code page 936, cut to size - 1 bytes on a character boundary)
// and returns the bytes copied.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the receiving window; TRUE when it lies in the
// client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

namespace shell {

// A drop of UTF-8 paths at `client` (client coordinates of `target`'s receiving window).
HDROP MakeDrop(const std::vector<std::string>& utf8Paths, POINT client, bool inClient = true);
// Finds the window that takes the drop (target or its nearest ancestor with
// WS_EX_ACCEPTFILES), converts the point to it and posts WM_DROPFILES. False when none
// accepts files or a path has no code page 936 form; the drop is freed then.
bool DeliverDrop(HWND target, const std::vector<std::string>& utf8Paths, POINT client);
// Paths of a text/uri-list (file: URIs only, percent-decoded, comments skipped).
std::vector<std::string> PathsFromUriList(const std::string& uriList);
// A shortcut's target: symbolic links are followed; anything else is itself (code page 936).
std::string ResolveShortcut(const std::string& gbkPath);

} // namespace shell
