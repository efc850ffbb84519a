#pragma once
// The numbers the application shell shares with the windows around it: command ids of its
// menus, toolbar and accelerators, its private window messages and their codes, the ranges of
// item ids, and the resource ids of its menus, dialogs and pictures.
#include "platform/base/WinTypes.h"
#include "store/CTextDataBaseCore.h"

namespace shell {

// ---- item ids: one number space for everything that can have a tab --------------------------
constexpr int kFirstDocumentId = CTextDataBaseCore::kFirstDocumentSid;
constexpr int kFirstTableId = CTextDataBaseCore::kFirstTableSid;
constexpr int kFirstToolPageId = CTextDataBaseCore::kLastTableSid + 1;
constexpr int kBuiltInTemplateFloor = 90000000;  // template ids above it are built in

enum class ItemKind { Map, Document, Table, ToolPage };

// The kind of an open item by its id: below 10,000,000 a map, below 15,000,000 a document,
// below 20,000,000 a table, else a tool page. Used for every decision by id, so the
// boundaries are the same everywhere.
constexpr ItemKind ItemKindOfId(int id)
{
    if (id < kFirstDocumentId)
        return ItemKind::Map;
    if (id < kFirstTableId)
        return ItemKind::Document;
    if (id < kFirstToolPageId)
        return ItemKind::Table;
    return ItemKind::ToolPage;
}

// Fixed ids of the single-instance tool pages.
constexpr int kShortcutKeysPageId = 82989988;
constexpr int kCalendarPageId = 88991222;
constexpr int kSummaryPageId = 82829868;
constexpr int kLocatePageId = 25910888;
constexpr int kRecentPageId = 28222288;
constexpr int kOptionsPageId = 21123399;

// ---- commands -------------------------------------------------------------------------------
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEW_DOCUMENT = 32912;
constexpr UINT ID_NEW_TABLE = 32919;
constexpr UINT ID_SHOW_SHORTCUTS = 32788;
constexpr UINT ID_SHOW_CALENDAR = 32878;
constexpr UINT ID_SHOW_SUMMARY = 32911;
constexpr UINT ID_SHOW_LOCATE = 32893;
constexpr UINT ID_SHOW_RECENT = 32879;
constexpr UINT ID_SHOW_OPTIONS = 32920;
constexpr UINT ID_ITEM_SAVE = 32789;
constexpr UINT ID_ITEM_SAVE_AS = 32806;
constexpr UINT ID_EDIT_UNDO = 32774;
constexpr UINT ID_EDIT_REDO = 32775;
constexpr UINT ID_VIEW_LEFT_BAR = 32786;
constexpr UINT ID_VIEW_TOOLBAR = 32897;
constexpr UINT ID_VIEW_STATUS_BAR = 32898;
// The second toolbar.
constexpr UINT ID_INSERT_CHILD = 10000;
constexpr UINT ID_INSERT_PARENT = 10001;
constexpr UINT ID_INSERT_UPPER_SIBLING = 10002;
constexpr UINT ID_INSERT_LOWER_SIBLING = 10003;
constexpr UINT ID_PLACE_FREE_NODE = 10004;
constexpr UINT ID_PLACE_IMAGE = 10005;
constexpr UINT ID_STICKY_MODE = 32871;
constexpr UINT ID_TRAY_NORMAL = 32875;
constexpr UINT ID_TRAY_STICKY = 32876;
constexpr UINT ID_TRAY_EXIT = 32877;
constexpr UINT ID_LOAD_SAMPLES = 32884;
constexpr UINT ID_DELETE_SAMPLES = 32886;
constexpr UINT ID_DELETE_ALL_DATA = 32889;
constexpr UINT ID_IMPORT_CUSTOM_ICONS = 32885;
constexpr UINT ID_CLEAR_CUSTOM_ICONS = 32896;
constexpr UINT ID_IMPORT_SHARED_IMAGES = 32909;
constexpr UINT ID_CLEAR_SHARED_IMAGES = 32910;
constexpr UINT ID_SAVE_AS_TEMPLATE = 32918;
constexpr UINT ID_CLOUD_BACKUP = 32928;
constexpr UINT ID_CLOUD_RESTORE = 32929;
// Accepted and ignored (no menu item).
constexpr UINT kIgnoredCommands[] = {32771, 32772, 32781, 32872, 32873, 32874, 32887, 32888};

// ---- private messages -----------------------------------------------------------------------
constexpr UINT WM_FRAME_REQUEST = 0x5B1;
constexpr UINT WM_FORWARD_TO_VIEW = 0x5B2;
constexpr UINT WM_MODE_REQUEST = 0x5B6;
// Posted by start-up once the main window is shown: the floating window follows it.
constexpr UINT WM_SHOW_FLOAT_WINDOW = 0x5B7;
constexpr UINT WM_BAR_NOTIFY = 0x8C1;
constexpr UINT WM_TREE_ITEM_MOVED = 0x406;
constexpr UINT WM_TREE_ITEM_DELETED = 0x407;
constexpr UINT WM_TREE_RENAMED = 0x409;
constexpr UINT WM_TREE_FOLDER_ADDED = 0x40A;
constexpr UINT WM_OPEN_ITEM = 0x40B;
constexpr UINT WM_TRAY_CALLBACK = 0x800A;

// WM_FRAME_REQUEST codes.
constexpr WPARAM kRequestOpenItem = 1;
constexpr WPARAM kRequestTagSearch = 2;
constexpr WPARAM kRequestWatchSearch = 3;
constexpr WPARAM kRequestDay = 4;
constexpr WPARAM kRequestCalendarDate = 5;
constexpr WPARAM kRequestTemplate = 7;
constexpr WPARAM kRequestSavedSearch = 8;
// Posted as a tab closes: once no large map is open, the memory the heap kept for its blocks goes back.
constexpr WPARAM kRequestGiveBackMemory = 9;

// WM_BAR_NOTIFY codes.
constexpr WPARAM kBarSelection = 2;
constexpr WPARAM kBarListFavourites = 3;
constexpr WPARAM kBarDeleteFavourite = 4;
constexpr WPARAM kBarInsertChildText = 5;
constexpr WPARAM kBarInsertSiblingText = 6;
constexpr WPARAM kBarInsertImage = 7;

constexpr WPARAM kForwardAttachmentMark = 41;

// ---- resources ------------------------------------------------------------------------------
constexpr UINT IDR_MAINFRAME = 128;   // main menu, accelerators, toolbar, icon
constexpr UINT IDR_MAPFRAME = 129;    // the map frame's menu
constexpr UINT IDR_DOCUMENT = 288;    // the document frame's menu
constexpr UINT IDR_TABLE = 289;       // the table frame's menu
constexpr UINT IDD_PASSWORD = 233;
constexpr UINT IDD_SAVE_AS = 290;
constexpr UINT IDD_ABOUT = 100;
constexpr UINT IDC_NAME_EDIT = 1000;
constexpr int IDC_ABOUT_ICON = 1001;   // the about box's program icon
constexpr int IDC_ABOUT_MAKER = 1002;  // the about box's maker line

// Control ids of the main frame's parts (the tab strip is 100, from the tabbed frame base).
constexpr UINT kToolBarId = 0xE800;
constexpr UINT kStatusBarId = 0xE801;
constexpr UINT kReBarId = 0xE804;
// The toolbar's true-colour pictures and the menu of its drop-down button.
constexpr UINT IDB_TOOLBAR_NORMAL = 227;
constexpr UINT IDB_TOOLBAR_DISABLED = 228;
constexpr UINT IDB_TOOLBAR_HOT = 239;
constexpr UINT IDR_TOOLBAR_DROPDOWN = 269;
constexpr int kTabStripHeight = 22;

} // namespace shell
