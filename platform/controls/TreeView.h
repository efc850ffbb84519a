/*
 * Declares the tree view's style bits, message numbers, navigation, expand, field, state and
 * hit-test codes, the special insert handles, notification codes and the item records they travel
 * in. A caller describes an item in a TVITEM, wraps it in a TVINSERTSTRUCT with its parent and
 * position, and passes it with a TVM_ message. Notifications come back in records that start with
 * an NMHDR.
 */
#pragma once
// Tree view messages, styles, records and notifications (class WC_TREEVIEW).
#include "platform/controls/CommCtrl.h"

// Style bits are single flags, so any mix can be ORed together, for example HASBUTTONS|HASLINES
// gives 0x3.
constexpr DWORD TVS_HASBUTTONS = 0x1;
constexpr DWORD TVS_HASLINES = 0x2;
constexpr DWORD TVS_LINESATROOT = 0x4;
constexpr DWORD TVS_EDITLABELS = 0x8;  // may be switched on and off while the tree lives
constexpr DWORD TVS_DISABLEDRAGDROP = 0x10;
constexpr DWORD TVS_SHOWSELALWAYS = 0x20;
constexpr DWORD TVS_CHECKBOXES = 0x100;

// Message numbers count up from a base of 0x1100.
constexpr UINT TVM_INSERTITEM = 0x1100;
constexpr UINT TVM_DELETEITEM = 0x1101;
constexpr UINT TVM_EXPAND = 0x1102;
constexpr UINT TVM_GETITEMRECT = 0x1104;
constexpr UINT TVM_GETCOUNT = 0x1105;
constexpr UINT TVM_GETINDENT = 0x1106;
constexpr UINT TVM_SETINDENT = 0x1107;
constexpr UINT TVM_GETIMAGELIST = 0x1108;
constexpr UINT TVM_SETIMAGELIST = 0x1109;
constexpr UINT TVM_GETNEXTITEM = 0x110A;
constexpr UINT TVM_SELECTITEM = 0x110B;
constexpr UINT TVM_GETITEM = 0x110C;
constexpr UINT TVM_SETITEM = 0x110D;
constexpr UINT TVM_EDITLABEL = 0x110E;
constexpr UINT TVM_GETEDITCONTROL = 0x110F;
constexpr UINT TVM_GETVISIBLECOUNT = 0x1110;
constexpr UINT TVM_HITTEST = 0x1111;
constexpr UINT TVM_CREATEDRAGIMAGE = 0x1112;
constexpr UINT TVM_ENSUREVISIBLE = 0x1114;
constexpr UINT TVM_ENDEDITLABELNOW = 0x1116;
constexpr UINT TVM_SETITEMHEIGHT = 0x111B;
constexpr UINT TVM_GETITEMHEIGHT = 0x111C;
constexpr UINT TVM_GETITEMSTATE = 0x1127;

// These navigation codes select which relative of an item TVM_GETNEXTITEM returns.
constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_FIRSTVISIBLE = 0x5;
constexpr UINT TVGN_NEXTVISIBLE = 0x6;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x7;
constexpr UINT TVGN_DROPHILITE = 0x8;
constexpr UINT TVGN_CARET = 0x9;
constexpr UINT TVGN_LASTVISIBLE = 0xA;

constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;

// Mask bits that name which TVITEM fields hold data.
constexpr UINT TVIF_TEXT = 0x1;
constexpr UINT TVIF_IMAGE = 0x2;
constexpr UINT TVIF_PARAM = 0x4;
constexpr UINT TVIF_STATE = 0x8;
constexpr UINT TVIF_HANDLE = 0x10;
constexpr UINT TVIF_SELECTEDIMAGE = 0x20;
constexpr UINT TVIF_CHILDREN = 0x40;

// Item state flags; only the bits also set in stateMask take effect.
constexpr UINT TVIS_SELECTED = 0x2;
constexpr UINT TVIS_CUT = 0x4;
constexpr UINT TVIS_DROPHILITED = 0x8;
constexpr UINT TVIS_BOLD = 0x10;
constexpr UINT TVIS_EXPANDED = 0x20;
constexpr UINT TVIS_EXPANDEDONCE = 0x40;
// Bits 12 to 15 hold a state image index, so the index can range from 0 to 15.
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// Shifts the index into the state image bits, so index 2 gives 0x2000.
inline UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

// These three handles are built from the negative values -0x10000, -0xFFFF and -0xFFFE. They name
// the root and the first and last positions in hParent or hInsertAfter, not real items.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0xFFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0xFFFE));

constexpr UINT TVHT_NOWHERE = 0x1;
constexpr UINT TVHT_ONITEMICON = 0x2;
constexpr UINT TVHT_ONITEMLABEL = 0x4;
constexpr UINT TVHT_ONITEMINDENT = 0x8;
constexpr UINT TVHT_ONITEMBUTTON = 0x10;
constexpr UINT TVHT_ONITEMRIGHT = 0x20;
constexpr UINT TVHT_ONITEMSTATEICON = 0x40;
// Combines the icon, label and state-icon parts: 0x2|0x4|0x40 = 0x46.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x100;
constexpr UINT TVHT_BELOW = 0x200;
constexpr UINT TVHT_TORIGHT = 0x400;
constexpr UINT TVHT_TOLEFT = 0x800;

constexpr UINT TVC_UNKNOWN = 0x0;
constexpr UINT TVC_BYMOUSE = 0x1;
constexpr UINT TVC_BYKEYBOARD = 0x2;

// Notification codes are negative numbers cast to unsigned, so -401 wraps to a large value that is
// compared against the NMHDR code.
constexpr UINT TVN_SELCHANGING = static_cast<UINT>(-401);
constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
constexpr UINT TVN_ITEMEXPANDING = static_cast<UINT>(-405);
constexpr UINT TVN_ITEMEXPANDED = static_cast<UINT>(-406);
constexpr UINT TVN_BEGINDRAG = static_cast<UINT>(-407);
constexpr UINT TVN_BEGINRDRAG = static_cast<UINT>(-408);
constexpr UINT TVN_DELETEITEM = static_cast<UINT>(-409);
constexpr UINT TVN_BEGINLABELEDIT = static_cast<UINT>(-410);
constexpr UINT TVN_ENDLABELEDIT = static_cast<UINT>(-411);
constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);

struct TVITEM {
    // Holds TVIF_ bits that say which of the fields below hold data.
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    // Gives the size of the pszText buffer when text is read back.
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
using LPTVITEM = TVITEM*;

struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    // Takes an existing sibling or TVI_FIRST or TVI_LAST.
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};

struct NMTREEVIEW {
    NMHDR hdr;
    // Holds a TVC_ value for selection changes, or a TVE_ value for expand notifications.
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;

struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};

struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};

struct TVHITTESTINFO {
    // Set pt before the hit test; flags and hItem carry the result back.
    POINT pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

// TVM_GETITEMRECT: *(HTREEITEM*)rect names the item on the way in; wParam TRUE gives the
// label's rectangle, FALSE the whole row.
