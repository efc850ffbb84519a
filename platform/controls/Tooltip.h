#pragma once
// Tooltip messages, styles and records (class TOOLTIPS_CLASS). A tool is a rectangle of a
// window (or a whole window with TTF_IDISHWND); the tip shows after the hover delay once
// mouse messages relayed to the control (TTM_RELAYEVENT, or TTF_SUBCLASS) rest on a tool.
// A tool's text is given, or a string id with a non-null hinst (looked up in the string
// table), or LPSTR_TEXTCALLBACK: then the tool's window is asked with TTN_GETDISPINFO each
// time the tip is about to show.
#include "platform/controls/CommCtrl.h"

#include <string>

constexpr DWORD TTS_ALWAYSTIP = 0x1;
constexpr DWORD TTS_NOPREFIX = 0x2;
constexpr UINT TTF_IDISHWND = 0x1;
constexpr UINT TTF_CENTERTIP = 0x2;
constexpr UINT TTF_SUBCLASS = 0x10;
constexpr UINT TTF_DI_SETITEM = 0x8000;  // set by the answer to TTN_GETDISPINFO: keep the text
constexpr UINT TTM_ACTIVATE = 0x401;
constexpr UINT TTM_SETDELAYTIME = 0x403;
constexpr UINT TTM_ADDTOOL = 0x404;
constexpr UINT TTM_DELTOOL = 0x405;
constexpr UINT TTM_NEWTOOLRECT = 0x406;
constexpr UINT TTM_RELAYEVENT = 0x407;
constexpr UINT TTM_GETTOOLINFO = 0x408;
constexpr UINT TTM_GETTEXT = 0x40B;
constexpr UINT TTM_UPDATETIPTEXT = 0x40C;
constexpr UINT TTM_GETTOOLCOUNT = 0x40D;
// The tool whose tip shows now (lParam: a TOOLINFO filled as TTM_GETTOOLINFO fills it, its text
// the one the tip shows, or null); FALSE while no tip shows.
constexpr UINT TTM_GETCURRENTTOOL = 0x40F;
constexpr UINT TTM_SETMAXTIPWIDTH = 0x418;
constexpr UINT TTM_POP = 0x41C;
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_GETDISPINFOA = TTN_FIRST;
constexpr UINT TTN_GETDISPINFO = TTN_GETDISPINFOA;
constexpr UINT TTN_NEEDTEXTA = TTN_GETDISPINFOA;
constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTA;
constexpr UINT TTN_SHOW = static_cast<UINT>(-521);
constexpr UINT TTN_POP = static_cast<UINT>(-522);

struct TOOLINFO {
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect;
    HINSTANCE hinst = nullptr;
    LPSTR lpszText = nullptr;
    LPARAM lParam = 0;
};

inline const LPSTR LPSTR_TEXTCALLBACK = reinterpret_cast<LPSTR>(static_cast<INT_PTR>(-1));

// What TTN_GETDISPINFO asks: the owner either writes into szText, points lpszText at a string
// that outlives the call, or sets hinst and lpszText = MAKEINTRESOURCE(string id).
struct NMTTDISPINFO {
    NMHDR hdr;
    LPSTR lpszText = nullptr;
    char szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using LPNMTTDISPINFO = NMTTDISPINFO*;
using NMTTDISPINFOA = NMTTDISPINFO;
using TOOLTIPTEXT = NMTTDISPINFO;
using TOOLTIPTEXTA = NMTTDISPINFO;
