#pragma once
// Loading the program's resources (platform/base/Resources.h) by id or name: icons, cursors and
// bitmaps as handles, and any resource as a block of bytes. Every call answers null or 0 for a
// missing resource, a resource of another type, or another module; none of them throws.
//
// A null instance means the program's own module, except that LoadIcon and LoadImage with a null
// instance also know the system's message-box icons (IDI_*) and cursors (IDC_*).
#include "platform/gdi/Icons.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

// LoadImage flags.
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
// Replaces the colour-table entry of the first pixel by the window colour: it only concerns
// pictures with a colour table, which the program's pictures never have, so it changes nothing.
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;       // icons and cursors: a zero size means the system size
constexpr UINT LR_CREATEDIBSECTION = 0x2000;  // bitmaps: a bottom-up DIB section instead of a device bitmap
constexpr UINT LR_SHARED = 0x8000;            // icons and cursors: one handle per resource and size

// IMAGE_ICON and IMAGE_CURSOR: width and height 0 mean the picture's own size, or the system
// icon (cursor) size with LR_DEFAULTSIZE; the picture registered closest to the size asked for
// is drawn or scaled to it. IMAGE_BITMAP: 0 means the picture's own size; any other size
// stretches it. A DIB section is 24-bit when the picture is opaque and 32-bit (with its alpha)
// otherwise. Release bitmaps with DeleteObject, unshared icons with DestroyIcon.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);      // shared, at the system icon size
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);  // a device bitmap at the picture's own size

// A resource as bytes. Data resources give their block; pictures of type "PNG" (and icons and
// cursors) give PNG bytes, drawn ones encoded at their natural size; bitmaps give a packed DIB
// (BITMAPINFOHEADER and bottom-up bits, 24- or 32-bit). The block lives as long as the program.
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL block);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL block);  // resources stay loaded for the program's life: always FALSE

// Registers icon `id` from 32-bit pixels (0xAARRGGBB, straight alpha, top row first).
void RegisterIconResource(UINT id, int width, int height, std::vector<std::uint32_t> argb);
