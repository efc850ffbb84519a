#pragma once
// The animation control's stand-in (class ANIMATE_CLASS): instead of a video clip it plays a
// strip of frames from an image list registered under the clip's resource id, or, for an id
// with no strip, a built-in busy indicator of eight frames.
#include "platform/controls/CommCtrl.h"

constexpr DWORD ACS_CENTER = 0x1;
constexpr DWORD ACS_TRANSPARENT = 0x2;
constexpr DWORD ACS_AUTOPLAY = 0x4;
constexpr UINT ACM_OPEN = 0x464;  // lParam: the clip's resource id (MAKEINTRESOURCE), null closes
constexpr UINT ACM_PLAY = 0x465;  // wParam: repeats (-1 for ever); lParam: MAKELPARAM(from, to), to -1 = last
constexpr UINT ACM_STOP = 0x466;
constexpr WORD ACN_START = 1;     // WM_COMMAND codes to the parent
constexpr WORD ACN_STOP = 2;

namespace controls {
// Frames for a clip id: each image of the list is one frame, shown `frameMs` long. The list
// stays the caller's; a null list forgets the id (clips already open keep playing it).
void RegisterAnimationStrip(int resourceId, HIMAGELIST frames, int frameMs);
} // namespace controls
