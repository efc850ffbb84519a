#pragma once
// The common controls: image lists, tree view, list view, toolbar, tooltip, progress bar and
// the animation control's stand-in, at the window-message level. Texts are code page 936.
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
constexpr const char* TOOLBARCLASSNAME = "ToolbarWindow32";

// ---- common notifications
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_RDBLCLK = static_cast<UINT>(-6);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);

// ---- styles shared by the bar controls (toolbar, status bar, rebar)
constexpr DWORD CCS_TOP = 0x1;
constexpr DWORD CCS_NOMOVEY = 0x2;
constexpr DWORD CCS_BOTTOM = 0x3;
constexpr DWORD CCS_NORESIZE = 0x4;        // TB_AUTOSIZE leaves the window's size alone
constexpr DWORD CCS_NOPARENTALIGN = 0x8;   // ... and its place
constexpr DWORD CCS_NODIVIDER = 0x40;      // no etched line along the top
constexpr DWORD CCS_VERT = 0x80;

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

// ---- toolbar (class TOOLBARCLASSNAME)
// Window styles.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;     // the toolbar makes a tooltip and asks its parent for texts
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;     // buttons that do not fit go to the next row
constexpr DWORD TBSTYLE_FLAT = 0x0800;         // frames only under the pointer, etched separators
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
// Extended styles (TB_SETEXTENDEDSTYLE).
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x1;  // drop-down buttons get a separate arrow part
// Button styles (TBBUTTON::fsStyle).
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;       // iBitmap is the width (0: the default)
constexpr BYTE TBSTYLE_CHECK = 0x02;     // a click toggles TBSTATE_CHECKED
constexpr BYTE TBSTYLE_GROUP = 0x04;     // with TBSTYLE_CHECK: one checked in a run of them
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;  // sends TBN_DROPDOWN
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;
constexpr BYTE TBSTYLE_NOPREFIX = 0x20;
constexpr BYTE BTNS_BUTTON = TBSTYLE_BUTTON;
constexpr BYTE BTNS_SEP = TBSTYLE_SEP;
constexpr BYTE BTNS_CHECK = TBSTYLE_CHECK;
constexpr BYTE BTNS_GROUP = TBSTYLE_GROUP;
constexpr BYTE BTNS_CHECKGROUP = TBSTYLE_CHECKGROUP;
constexpr BYTE BTNS_DROPDOWN = TBSTYLE_DROPDOWN;
constexpr BYTE BTNS_AUTOSIZE = TBSTYLE_AUTOSIZE;
constexpr BYTE BTNS_NOPREFIX = TBSTYLE_NOPREFIX;
// Button states (TBBUTTON::fsState).
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;  // the next button starts a new row
constexpr BYTE TBSTATE_ELLIPSES = 0x40;
constexpr BYTE TBSTATE_MARKED = 0x80;

// Messages. wParam "id" is a command id, "index" a position among the buttons.
constexpr UINT TB_ENABLEBUTTON = 0x401;      // id, MAKELONG(enable, 0) -> TRUE when found
constexpr UINT TB_CHECKBUTTON = 0x402;       // id, MAKELONG(check, 0)
constexpr UINT TB_PRESSBUTTON = 0x403;       // id, MAKELONG(press, 0)
constexpr UINT TB_HIDEBUTTON = 0x404;        // id, MAKELONG(hide, 0)
constexpr UINT TB_ISBUTTONENABLED = 0x409;   // id -> nonzero when enabled
constexpr UINT TB_ISBUTTONCHECKED = 0x40A;
constexpr UINT TB_ISBUTTONPRESSED = 0x40B;
constexpr UINT TB_ISBUTTONHIDDEN = 0x40C;
constexpr UINT TB_SETSTATE = 0x411;          // id, MAKELONG(state, 0)
constexpr UINT TB_GETSTATE = 0x412;          // id -> state, -1 when not found
constexpr UINT TB_ADDBUTTONSA = 0x414;       // count, TBBUTTON array
constexpr UINT TB_INSERTBUTTONA = 0x415;     // index, TBBUTTON*
constexpr UINT TB_DELETEBUTTON = 0x416;      // index
constexpr UINT TB_GETBUTTON = 0x417;         // index, TBBUTTON* out
constexpr UINT TB_BUTTONCOUNT = 0x418;
constexpr UINT TB_COMMANDTOINDEX = 0x419;    // id -> index, -1 when not found
constexpr UINT TB_GETITEMRECT = 0x41D;       // index, RECT* out (client coordinates)
constexpr UINT TB_BUTTONSTRUCTSIZE = 0x41E;  // sizeof(TBBUTTON)
constexpr UINT TB_SETBUTTONSIZE = 0x41F;     // 0, MAKELONG(cx, cy)
constexpr UINT TB_SETBITMAPSIZE = 0x420;     // 0, MAKELONG(cx, cy)
constexpr UINT TB_AUTOSIZE = 0x421;
constexpr UINT TB_GETTOOLTIPS = 0x423;
constexpr UINT TB_SETPARENT = 0x425;         // HWND -> the previous one
constexpr UINT TB_SETROWS = 0x427;           // MAKEWPARAM(rows, larger), RECT* out: the buttons' bounds
constexpr UINT TB_GETROWS = 0x428;
constexpr UINT TB_GETBITMAP = 0x42C;         // id -> image index
constexpr UINT TB_SETIMAGELIST = 0x430;      // 0, HIMAGELIST -> the previous list (the caller owns lists)
constexpr UINT TB_GETIMAGELIST = 0x431;
constexpr UINT TB_GETRECT = 0x433;           // id, RECT* out -> TRUE when found
constexpr UINT TB_SETHOTIMAGELIST = 0x434;
constexpr UINT TB_GETHOTIMAGELIST = 0x435;
constexpr UINT TB_SETDISABLEDIMAGELIST = 0x436;
constexpr UINT TB_GETDISABLEDIMAGELIST = 0x437;
constexpr UINT TB_GETBUTTONSIZE = 0x43A;     // -> MAKELONG(cx, cy)
constexpr UINT TB_GETBUTTONINFOA = 0x441;    // id (or index with TBIF_BYINDEX), TBBUTTONINFO* -> index or -1
constexpr UINT TB_SETBUTTONINFOA = 0x442;
constexpr UINT TB_HITTEST = 0x445;           // 0, POINT* -> button index, else -1 - the separator's or nearest button's
constexpr UINT TB_GETHOTITEM = 0x447;
constexpr UINT TB_GETMAXSIZE = 0x453;        // 0, SIZE* out: the extent of every visible button
constexpr UINT TB_SETEXTENDEDSTYLE = 0x454;  // 0, style -> the previous one
constexpr UINT TB_GETEXTENDEDSTYLE = 0x455;
constexpr UINT TB_GETPADDING = 0x456;        // -> MAKELONG(cx, cy): button size less picture size
constexpr UINT TB_SETPADDING = 0x457;
constexpr UINT TB_ADDBUTTONS = TB_ADDBUTTONSA;
constexpr UINT TB_INSERTBUTTON = TB_INSERTBUTTONA;
constexpr UINT TB_GETBUTTONINFO = TB_GETBUTTONINFOA;
constexpr UINT TB_SETBUTTONINFO = TB_SETBUTTONINFOA;

// Notifications (WM_NOTIFY to the parent).
constexpr UINT TBN_FIRST = static_cast<UINT>(-700);
constexpr UINT TBN_DROPDOWN = TBN_FIRST - 10;      // NMTOOLBAR; the answer is one of TBDDRET_
constexpr LRESULT TBDDRET_DEFAULT = 0;
constexpr LRESULT TBDDRET_NODEFAULT = 1;
constexpr LRESULT TBDDRET_TREATPRESSED = 2;         // a whole-button drop-down then acts as a click

struct TBBUTTON {
    int iBitmap = 0;
    int idCommand = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    BYTE bReserved[6] = {};
    DWORD_PTR dwData = 0;
    INT_PTR iString = 0;
};
using LPTBBUTTON = TBBUTTON*;

constexpr DWORD TBIF_IMAGE = 0x1;
constexpr DWORD TBIF_TEXT = 0x2;
constexpr DWORD TBIF_STATE = 0x4;
constexpr DWORD TBIF_STYLE = 0x8;
constexpr DWORD TBIF_LPARAM = 0x10;
constexpr DWORD TBIF_COMMAND = 0x20;
constexpr DWORD TBIF_SIZE = 0x40;
constexpr DWORD TBIF_BYINDEX = 0x80000000;

struct TBBUTTONINFO {
    UINT cbSize = sizeof(TBBUTTONINFO);
    DWORD dwMask = 0;
    int idCommand = 0;
    int iImage = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    WORD cx = 0;
    DWORD_PTR lParam = 0;
    LPSTR pszText = nullptr;  // buttons carry no text here
    int cchText = 0;
};

struct NMTOOLBAR {
    NMHDR hdr;
    int iItem = 0;  // the button's command id
    TBBUTTON tbButton;
    int cchText = 0;
    LPSTR pszText = nullptr;
    RECT rcButton{};  // client coordinates of the toolbar
};
using LPNMTOOLBAR = NMTOOLBAR*;

namespace controls {
// The pixels of one image as 0xAARRGGBB with alpha 0 for transparent (for tests and painting).
bool ImageListPixel(HIMAGELIST list, int index, int x, int y, uint32_t& argb);
// The drag window (null when no drag image is shown).
HWND DragImageWindow();
} // namespace controls
