#pragma once
// The common controls: image lists, tree view, list view, tooltip, progress bar and the
// animation control's stand-in, at the window-message level. Texts are code page 936.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WinUser.h"

// Registers the window classes below (once per process; later calls do nothing).
void InitCommonControls();

constexpr const char* WC_TREEVIEW = "SysTreeView32";
constexpr const char* WC_LISTVIEW = "SysListView32";
constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";
constexpr const char* PROGRESS_CLASS = "msctls_progress32";
constexpr const char* ANIMATE_CLASS = "SysAnimate32";

// ---- common notifications
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);

// ---- image lists
constexpr UINT ILC_MASK = 0x1;
constexpr UINT ILC_COLOR24 = 0x18;
constexpr UINT ILC_COLOR32 = 0x20;
constexpr UINT ILD_NORMAL = 0x0;
constexpr UINT ILD_TRANSPARENT = 0x1;
constexpr UINT ILD_BLEND25 = 0x2;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x4;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x10;
constexpr DWORD ILS_NORMAL = 0x0;
constexpr DWORD ILS_SATURATE = 0x4;  // drawn grey: the disabled look
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);  // new images are transparent
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// A bitmap as many images as it is wide; `mask` (1 bpp, white = transparent) may be null.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Pixels of the key colour become transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF key);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1 removes all
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);
// An icon, scaled to the list's size, with its alpha. Index -1 appends. Returns the image's
// index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Transparent pixels are always left alone (ILD_NORMAL draws the background colour only when
// one is set with ImageList_SetBkColor). ILD_SELECTED/ILD_FOCUS blend with the highlight colour.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);

struct IMAGELISTDRAWPARAMS {
    DWORD cbSize = sizeof(IMAGELISTDRAWPARAMS);
    HIMAGELIST himl = nullptr;
    int i = 0;
    HDC hdcDst = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;  // 0: the whole image
    int cy = 0;
    int xBitmap = 0;
    int yBitmap = 0;
    COLORREF rgbBk = CLR_DEFAULT;
    COLORREF rgbFg = CLR_DEFAULT;
    UINT fStyle = ILD_NORMAL;
    DWORD dwRop = 0;
    DWORD fState = ILS_NORMAL;
    DWORD Frame = 0;
    COLORREF crEffect = 0;
};
BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* params);

// Drag images: a small window above everything that follows the pointer. Positions are
// relative to the lock window's window rectangle (screen coordinates when it is null).
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragLeave(HWND lock);
BOOL ImageList_DragShowNolock(BOOL show);
void ImageList_EndDrag();

namespace controls {
// The pixels of one image as 0xAARRGGBB with alpha 0 for transparent (for tests and painting).
bool ImageListPixel(HIMAGELIST list, int index, int x, int y, uint32_t& argb);
// The drag window (null when no drag image is shown).
HWND DragImageWindow();
} // namespace controls
