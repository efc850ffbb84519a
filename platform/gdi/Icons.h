#pragma once
// Icons and cursors as handles. An icon or a program cursor is 32-bit pixels with straight
// alpha, plus a hot spot for a cursor; the system's message-box icons are drawn by code into
// such pixels. The system cursors are small numbers (IDC_ARROW, ...) that the back end shows
// as the desktop's own cursors: they have no pixels here.
// Loading by resource id lives in platform/gdi/ResourceLoading.h.
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Pictures.h"

#include <cstdint>
#include <optional>
#include <vector>

inline const LPCSTR IDI_APPLICATION = reinterpret_cast<LPCSTR>(32512);
inline const LPCSTR IDI_HAND = reinterpret_cast<LPCSTR>(32513);
inline const LPCSTR IDI_ERROR = IDI_HAND;
inline const LPCSTR IDI_QUESTION = reinterpret_cast<LPCSTR>(32514);
inline const LPCSTR IDI_EXCLAMATION = reinterpret_cast<LPCSTR>(32515);
inline const LPCSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCSTR IDI_ASTERISK = reinterpret_cast<LPCSTR>(32516);
inline const LPCSTR IDI_INFORMATION = IDI_ASTERISK;

// DrawIconEx flags.
constexpr UINT DI_MASK = 1;     // only the mask, with AND: the opaque part turns black
constexpr UINT DI_IMAGE = 2;    // only the colours, copied without transparency
constexpr UINT DI_NORMAL = 3;   // the icon blended by its alpha
constexpr UINT DI_COMPAT = 4;
constexpr UINT DI_DEFAULTSIZE = 8;  // a zero width or height means the system icon size, not the icon's own

struct ICONINFO {
    BOOL fIcon = TRUE;  // FALSE for a cursor
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;   // monochrome, 1 where the icon is transparent; the caller deletes it
    HBITMAP hbmColor = nullptr;  // 32-bit colours with the alpha channel; the caller deletes it
};
using PICONINFO = ICONINFO*;

BOOL DrawIcon(HDC dc, int x, int y, HICON icon);  // at the system icon size, like DrawIconEx with DI_DEFAULTSIZE
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags);
// Frees an icon or cursor made by LoadImage without LR_SHARED; shared
// ones (LoadIcon, LoadCursor, LR_SHARED) and system cursors stay and the call still succeeds.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
BOOL GetIconInfo(HICON icon, PICONINFO info);
SIZE IconSize(HICON icon);                  // {0, 0} for a system cursor or a stale handle

namespace resources {

// A pixel picture of an icon or a program cursor.
struct IconImage {
    Pixels pixels;
    POINT hotSpot{0, 0};
    bool cursor = false;
};

// The picture behind a handle; nullopt for a system cursor or a handle that is not an icon.
std::optional<IconImage> ImageOf(HICON icon);
// A new handle for a picture. A shared one is never freed by DestroyIcon.
HICON NewIcon(Pixels pixels, POINT hotSpot, bool cursor, bool shared);
// The numbers of the system cursors (IDC_ARROW 32512, IDC_IBEAM 32513, ...).
bool IsSystemCursorId(UINT_PTR id);
// The system's message-box icons (IDI_APPLICATION 32512 .. IDI_ASTERISK 32516) drawn at a size.
bool IsSystemIconId(UINT_PTR id);
Source SystemIconPicture(UINT id);

} // namespace resources
