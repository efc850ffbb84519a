/*
 * Declares what a caller needs to drive the rebar: its class name, the window and band style bits,
 * the band info mask bits, the RB_ messages, the notification codes and the structures passed with
 * them. A caller fills a REBARBANDINFO, names in fMask the fields it set or wants back, and sends
 * it with RB_INSERTBAND, RB_SETBANDINFO or RB_GETBANDINFO; only the named fields are read or
 * filled. Notifications arrive at the parent as WM_NOTIFY, with NMREBARCHEVRON for a chevron
 * click. RegisterReBar has to run before a window of REBARCLASSNAME is created.
 */
#pragma once
// The rebar control ("ReBarWindow32"): bands in rows, each with a gripper, a title and a child
// window; a band narrower than its child's ideal width shows a chevron, and a click on it tells
// the parent (RBN_CHEVRONPUSHED) so that it can offer what is hidden.
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

constexpr const char* REBARCLASSNAME = "ReBarWindow32";

constexpr DWORD RBS_VARHEIGHT = 0x0200;
constexpr DWORD RBS_BANDBORDERS = 0x0400;
constexpr DWORD RBS_FIXEDORDER = 0x0800;
constexpr DWORD RBS_AUTOSIZE = 0x2000;

constexpr UINT RBBS_BREAK = 0x0001;
constexpr UINT RBBS_FIXEDSIZE = 0x0002;
constexpr UINT RBBS_CHILDEDGE = 0x0004;
constexpr UINT RBBS_HIDDEN = 0x0008;
constexpr UINT RBBS_NOVERT = 0x0010;
constexpr UINT RBBS_FIXEDBMP = 0x0020;
constexpr UINT RBBS_VARIABLEHEIGHT = 0x0040;
constexpr UINT RBBS_GRIPPERALWAYS = 0x0080;
constexpr UINT RBBS_NOGRIPPER = 0x0100;
constexpr UINT RBBS_USECHEVRON = 0x0200;
constexpr UINT RBBS_HIDETITLE = 0x0400;

// Mask bits for fMask; each names the REBARBANDINFO fields that a set or get uses.
constexpr UINT RBBIM_STYLE = 0x0001;
constexpr UINT RBBIM_COLORS = 0x0002;
constexpr UINT RBBIM_TEXT = 0x0004;
constexpr UINT RBBIM_IMAGE = 0x0008;
constexpr UINT RBBIM_CHILD = 0x0010;
constexpr UINT RBBIM_CHILDSIZE = 0x0020;
constexpr UINT RBBIM_SIZE = 0x0040;
constexpr UINT RBBIM_BACKGROUND = 0x0080;
constexpr UINT RBBIM_ID = 0x0100;
constexpr UINT RBBIM_IDEALSIZE = 0x0200;
constexpr UINT RBBIM_LPARAM = 0x0400;
constexpr UINT RBBIM_HEADERSIZE = 0x0800;

// For most band messages wParam is the band index; all of them lie in WM_USER to WM_USER + 0x7F,
// the range the window procedure passes on.
constexpr UINT RB_INSERTBAND = WM_USER + 1;
constexpr UINT RB_DELETEBAND = WM_USER + 2;
constexpr UINT RB_GETBARINFO = WM_USER + 3;
constexpr UINT RB_SETBARINFO = WM_USER + 4;
constexpr UINT RB_SETBANDINFO = WM_USER + 6;
constexpr UINT RB_GETRECT = WM_USER + 9;
constexpr UINT RB_GETBANDCOUNT = WM_USER + 12;
constexpr UINT RB_GETROWCOUNT = WM_USER + 13;
constexpr UINT RB_GETROWHEIGHT = WM_USER + 14;
constexpr UINT RB_IDTOINDEX = WM_USER + 16;
constexpr UINT RB_GETBARHEIGHT = WM_USER + 27;
constexpr UINT RB_GETBANDINFO = WM_USER + 29;
constexpr UINT RB_MINIMIZEBAND = WM_USER + 30;
constexpr UINT RB_MAXIMIZEBAND = WM_USER + 31;
constexpr UINT RB_SHOWBAND = WM_USER + 35;

// Notification codes count down from RBN_FIRST.
constexpr UINT RBN_FIRST = static_cast<UINT>(-831);
constexpr UINT RBN_HEIGHTCHANGE = RBN_FIRST - 0;
constexpr UINT RBN_CHEVRONPUSHED = RBN_FIRST - 10;

// cbSize starts at the structure's own size; when text is fetched, lpText and cch describe the
// caller's buffer.
struct REBARBANDINFO {
    UINT cbSize = sizeof(REBARBANDINFO);
    UINT fMask = 0;
    UINT fStyle = 0;
    COLORREF clrFore = 0;
    COLORREF clrBack = 0;
    LPSTR lpText = nullptr;
    UINT cch = 0;
    int iImage = 0;
    HWND hwndChild = nullptr;
    UINT cxMinChild = 0;
    UINT cyMinChild = 0;
    UINT cx = 0;
    HBITMAP hbmBack = nullptr;
    UINT wID = 0;
    UINT cyChild = 0;
    UINT cyMaxChild = 0;
    UINT cyIntegral = 0;
    UINT cxIdeal = 0;
    LPARAM lParam = 0;
    UINT cxHeader = 0;
};
using REBARBANDINFOA = REBARBANDINFO;

struct REBARINFO {
    UINT cbSize = sizeof(REBARINFO);
    UINT fMask = 0;
    void* himl = nullptr;
};

// Sent with RBN_CHEVRONPUSHED; rc is the chevron's rect in the rebar's client coordinates.
struct NMREBARCHEVRON {
    NMHDR hdr;
    UINT uBand = 0;
    UINT wID = 0;
    LPARAM lParam = 0;
    RECT rc{};
    LPARAM lParamNM = 0;
};

namespace controls {
// Registers the rebar window class; it is called once before any rebar is created.
void RegisterReBar();
} // namespace controls
