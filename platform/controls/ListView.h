/*
 * Constants and plain records for talking to a list view control. A caller fills an LVITEM,
 * LVCOLUMN, LVFINDINFO or LVHITTESTINFO and sets its mask or flags from the matching LVIF_, LVCF_
 * or LVFI_ bits. It then passes the record's address with one of the LVM_ messages. Notifications
 * arrive as NMLISTVIEW or NMITEMACTIVATE, each beginning with an NMHDR.
 */
#pragma once
// List view messages, styles, records and notifications (class WC_LISTVIEW). Icon view lays
// items out in cells left to right, then down; report view shows a header and one row per item.
#include "platform/controls/CommCtrl.h"

// The four view types are values of the low two bits, not independent flags, so compare (style &
// LVS_TYPEMASK) with them. A plain bit test fails, e.g. LVS_LIST (0x3) also passes a test for
// LVS_REPORT (0x1).
constexpr DWORD LVS_ICON = 0x0;
constexpr DWORD LVS_REPORT = 0x1;
constexpr DWORD LVS_SMALLICON = 0x2;
constexpr DWORD LVS_LIST = 0x3;
constexpr DWORD LVS_TYPEMASK = 0x3;
constexpr DWORD LVS_SINGLESEL = 0x4;
constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
constexpr DWORD LVS_AUTOARRANGE = 0x100;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
// Extended styles reuse bit values of ordinary styles (LVS_EX_GRIDLINES equals LVS_REPORT), so
// they go through LVM_SETEXTENDEDLISTVIEWSTYLE rather than the window style.
constexpr DWORD LVS_EX_GRIDLINES = 0x1;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;

constexpr UINT LVM_GETIMAGELIST = 0x1002;
constexpr UINT LVM_SETIMAGELIST = 0x1003;
constexpr UINT LVM_GETITEMCOUNT = 0x1004;
constexpr UINT LVM_GETITEM = 0x1005;
constexpr UINT LVM_SETITEM = 0x1006;
constexpr UINT LVM_INSERTITEM = 0x1007;
constexpr UINT LVM_DELETEITEM = 0x1008;
constexpr UINT LVM_DELETEALLITEMS = 0x1009;
constexpr UINT LVM_GETNEXTITEM = 0x100C;
constexpr UINT LVM_FINDITEM = 0x100D;
constexpr UINT LVM_GETITEMRECT = 0x100E;
constexpr UINT LVM_HITTEST = 0x1012;
constexpr UINT LVM_ENSUREVISIBLE = 0x1013;
constexpr UINT LVM_REDRAWITEMS = 0x1015;
constexpr UINT LVM_GETCOLUMN = 0x1019;
constexpr UINT LVM_SETCOLUMN = 0x101A;
constexpr UINT LVM_INSERTCOLUMN = 0x101B;
constexpr UINT LVM_DELETECOLUMN = 0x101C;
constexpr UINT LVM_GETCOLUMNWIDTH = 0x101D;
constexpr UINT LVM_SETCOLUMNWIDTH = 0x101E;
constexpr UINT LVM_GETTOPINDEX = 0x1027;
constexpr UINT LVM_SETITEMSTATE = 0x102B;
constexpr UINT LVM_GETITEMSTATE = 0x102C;
constexpr UINT LVM_GETITEMTEXT = 0x102D;
constexpr UINT LVM_SETITEMTEXT = 0x102E;
constexpr UINT LVM_GETSELECTEDCOUNT = 0x1032;
constexpr UINT LVM_SETICONSPACING = 0x1035;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037;

constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;

// Only the LVITEM fields whose bit is set in mask are read or filled. For example, LVIF_TEXT |
// LVIF_STATE (0x9) covers pszText, cchTextMax, state and stateMask.
constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_IMAGE = 0x2;
constexpr UINT LVIF_PARAM = 0x4;
constexpr UINT LVIF_STATE = 0x8;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_FOCUSED = 0x1;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr UINT LVFI_PARAM = 0x1;
constexpr UINT LVFI_STRING = 0x2;
constexpr UINT LVFI_PARTIAL = 0x8;
constexpr UINT LVFI_WRAP = 0x20;
constexpr UINT LVCF_FMT = 0x1;
constexpr UINT LVCF_WIDTH = 0x2;
constexpr UINT LVCF_TEXT = 0x4;
constexpr UINT LVCF_SUBITEM = 0x8;
constexpr int LVCFMT_LEFT = 0x0;
constexpr int LVCFMT_RIGHT = 0x1;
constexpr int LVCFMT_CENTER = 0x2;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr UINT LVHT_NOWHERE = 0x1;
constexpr UINT LVHT_ONITEMICON = 0x2;
constexpr UINT LVHT_ONITEMLABEL = 0x4;
// 0xE contains both LVHT_ONITEMICON (0x2) and LVHT_ONITEMLABEL (0x4), so flags & LVHT_ONITEM is
// nonzero for a hit on either part.
constexpr UINT LVHT_ONITEM = 0xE;

// Notification codes are negative ints cast to UINT, so with a 32-bit UINT LVN_ITEMCHANGING is
// 0xFFFFFF9C; compare codes with these constants, not with small numbers.
constexpr UINT LVN_ITEMCHANGING = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_INSERTITEM = static_cast<UINT>(-102);
constexpr UINT LVN_DELETEITEM = static_cast<UINT>(-103);
constexpr UINT LVN_DELETEALLITEMS = static_cast<UINT>(-104);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);

struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    // Only the LVIS_ bits also set in stateMask are meant.
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

struct LVFINDINFO {
    UINT flags = 0;
    LPCSTR psz = nullptr;
    LPARAM lParam = 0;
    POINT pt;
    UINT vkDirection = 0;
};

struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    // Starts at -1, so a result that leaves it untouched reads as no item.
    int iItem = -1;
    int iSubItem = 0;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// Same fields in the same order as NMLISTVIEW with uKeyFlags appended, so the two layouts match up
// to lParam.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};
