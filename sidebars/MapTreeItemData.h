#pragma once
// What a library tree item carries: the sinfo row id and the row's kind. The pair is packed
// into the item's data word itself (nothing to allocate or free); a data word of 0 means the
// item has no record yet (a new folder the owner has not answered) and reads as a folder.
#include "platform/base/WinTypes.h"

// Kinds of library rows (sinfo.stree).
constexpr int kKindFolder = 0;
constexpr int kKindDefaultFolder = 1;
constexpr int kKindRoot = 3;
constexpr int kKindMap = 9;

// Private messages of the library side bars to their owner (the main frame).
constexpr UINT WM_TREE_ITEM_MOVED = 0x406;
constexpr UINT WM_TREE_ITEM_DELETED = 0x407;
constexpr UINT WM_TREE_LABEL_EDIT = 0x408;
constexpr UINT WM_TREE_RENAMED = 0x409;
constexpr UINT WM_TREE_FOLDER_ADDED = 0x40A;
constexpr UINT WM_OPEN_ITEM = 0x40B;
// The folder tree to its owner before it deletes an item with its subtree (wParam the item):
// the owner deletes the rows of the whole subtree at once and answers non-zero when it could
// not, so that the tree keeps every item; 0 (also an owner that does not know the message)
// lets the delete go on with the item-by-item WM_TREE_ITEM_DELETED announcements.
constexpr UINT WM_TREE_DELETE_ROWS = 0x40C;
// The second folder tree to its pane: wParam 0 with the new selection's data word, wParam 1 to
// ask for a refresh.
constexpr UINT WM_TREE_SELECTED = 0x5B4;
// The main frame's request message and the codes the library pane sends with it.
constexpr UINT WM_FRAME_REQUEST = 0x5B1;
constexpr WPARAM kFrameRequestOpenItem = 1;
constexpr WPARAM kFrameRequestTagSearch = 2;

struct MapTreeItemData {
    int sid = 0;
    int kind = kKindFolder;
    bool present = false;  // false: the item has no record yet

    static LPARAM Pack(int sid, int kind);
    static MapTreeItemData Unpack(LPARAM data);
};
