#pragma once
// Command, control and resource ids of the document and tool windows.
#include "platform/base/WinTypes.h"

namespace pages {

// Commands of the document and table menus (288, 289).
constexpr UINT ID_DOC_SAVE = 32789;
constexpr UINT ID_DOC_SAVE_AS = 32806;
constexpr UINT ID_DOC_PRINT = 32808;
constexpr UINT ID_DOC_IMPORT_RTF = 32934;
constexpr UINT ID_DOC_EXPORT_RTF = 32936;
constexpr UINT ID_TABLE_IMPORT = 32935;
constexpr UINT ID_TABLE_EXPORT = 32937;
constexpr UINT ID_DOC_UNDO = 32774;
constexpr UINT ID_DOC_REDO = 32775;
constexpr UINT ID_DOC_CUT = 32778;
constexpr UINT ID_DOC_COPY = 32776;
constexpr UINT ID_DOC_PASTE = 32777;
constexpr UINT ID_DOC_DELETE = 32782;
constexpr UINT ID_DOC_SELECT_ALL = 32938;
constexpr UINT ID_DOC_CLEAR_ALL = 32940;
constexpr UINT ID_DOC_DATE = 32953;
constexpr UINT ID_DOC_ENLARGE = 32835;
constexpr UINT ID_DOC_SHRINK = 32836;
constexpr UINT ID_DOC_RED = 32916;
constexpr UINT ID_DOC_BLACK = 32917;
// Commands of the table menu (289) besides the shared ones.
constexpr UINT ID_TABLE_SELECT_ALL = 32941;
constexpr UINT ID_TABLE_CLEAR_ALL = 32829;
constexpr UINT ID_TABLE_YELLOW = 32943;
constexpr UINT ID_TABLE_WHITE = 32944;
constexpr UINT ID_TABLE_SUM = 32954;
constexpr UINT ID_TABLE_MOSAIC = 32822;

// Save kinds of the main frame; each is also the library list its items are stored in.
constexpr int kSaveMap = 0;
constexpr int kSaveDocument = 1;
constexpr int kSaveTable = 2;
constexpr int kSaveAsOffset = 10;

// Controls.
constexpr UINT kDocumentEditId = 1232;
constexpr UINT kTableGridId = 2343;

// Items of the document's style menu.
constexpr UINT kStyleBold = 1;
constexpr UINT kStyleUnderline = 2;
constexpr UINT kStyleStrike = 3;
constexpr UINT kStyleLink = 4;
constexpr UINT kStyleBullet = 5;

// Menus of the child kinds.
constexpr UINT IDR_PAGE_MENU = 128;
constexpr UINT IDR_DOCUMENT_MENU = 288;
constexpr UINT IDR_TABLE_MENU = 289;

// Item ids: new documents and tables are the counter plus these; tool pages have fixed ids.
constexpr int kDocumentIdBase = 10000000;
constexpr int kTableIdBase = 15000000;

// The request to the main window to open a library item (wParam 0, lParam the item's row id).
constexpr UINT WM_OPEN_ITEM = 0x40B;

// The locate page: its button, the button's menu and that menu's only command.
constexpr UINT kLocateButtonId = 891;
constexpr UINT IDR_LOCATOR_MENU = 250;
constexpr UINT ID_LOCATE_SAVE = 32899;

// The options page's in-cell editor.
constexpr UINT kOptionsEditId = 320001;

} // namespace pages
