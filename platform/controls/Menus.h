#pragma once
// Menus: item lists held by the layer, popup tracking as a modal loop, the menu bar a frame
// shows, menus and accelerator tables described in code and loaded by id.
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

#include <functional>
#include <string>
#include <vector>

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a submenu
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps a submenu
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);            // -1 for a submenu
HMENU GetSubMenu(HMENU menu, int position);
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);  // previous state, or -1
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
ULONG_PTR GetMenuItemData(HMENU menu, UINT position);  // the data of an owner-drawn item

// The menu a top-level window (a frame) shows in its bar.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);

// A window's system menu, made on first use from the window's style: move, size, minimise,
// maximise or restore as the style allows, and close (Alt+F4). Greying its close item (with
// EnableMenuItem) stops the window being closed by Alt+F4 or the desktop's close box, and greys
// that box. `revert` drops the window's copy (and returns null).
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows the popup at screen point (x, y) and runs a modal loop until an item is chosen or the
// menu is dismissed. Keys: arrows (greyed items are skipped), Enter, Esc, mnemonic letters; the
// mouse: a click on an item chooses it, resting on a submenu item opens it after the menu show
// delay, a click elsewhere dismisses. The owner hears WM_ENTERMENULOOP, WM_INITMENUPOPUP before
// each popup opens, WM_MENUSELECT and WM_EXITMENULOOP (none of them with TPM_NONOTIFY). With
// TPM_RETURNCMD the chosen id is returned (0 = none); otherwise it is posted to the owner as
// WM_COMMAND and TRUE is returned.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void* params);
// Dismisses the menu that is being tracked on this thread (FALSE when none).
BOOL EndMenu();

// ---- described in code ----
struct MenuSpec {
    MenuSpec(std::string text = {}, UINT id = 0, UINT flags = 0, std::vector<MenuSpec> items = {})
        : text(std::move(text)), id(id), flags(flags), items(std::move(items))
    {
    }
    std::string text;  // UTF-8; empty with id 0 is a separator
    UINT id = 0;
    UINT flags = 0;
    std::vector<MenuSpec> items;  // a non-empty list makes a submenu
};
void RegisterMenuResource(UINT id, std::vector<MenuSpec> bar);
// The same with the description made by `describe` when the menu is first loaded: a program
// registers every menu at start but builds only the descriptions it shows.
void RegisterMenuResource(UINT id, std::function<std::vector<MenuSpec>()> describe);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);  // a menu bar built from the description

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries of `table` into `entries` and returns how many were copied; with
// no buffer, returns how many entries the table holds (0 for an unknown table).
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
void RegisterAcceleratorResource(UINT id, std::vector<ACCEL> entries);
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// Turns a key message matching the table into WM_COMMAND (HIWORD 1) sent to `hwnd`.
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);

namespace menus {

// A frame's menu bar is entered from the keyboard through DefWindowProc: Alt or F10 tapped
// alone selects the first title, Alt with a letter opens the title with that mnemonic (both as
// WM_SYSCOMMAND SC_KEYMENU). Left and Right move between titles, Down or Enter opens one, Esc
// closes a popup and then leaves the bar. Mnemonics are underlined once the keyboard drives
// the menu; a menu opened and used with the mouse shows none.

// The deepest open popup window of the innermost menu loop (null when none).
HWND TrackingWindow();
// The menus open in the innermost menu loop, outermost first.
std::vector<HMENU> OpenMenus();
// The window the innermost menu loop reports to and sends its command to (null when none).
HWND TrackingOwner();
// The selected item of the deepest open popup (-1: none).
int SelectedItem();
// The selected title of a menu bar while its menu loop runs (-1: none).
int SelectedTitle(HWND bar);
// How long the pointer rests on an item before its submenu opens (ms).
int MenuShowDelay();
// The menu whose owner-drawn item is being measured or drawn.
HMENU CurrentOwnerDrawMenu();
// Where item `position` of the open popup lies, in the popup's client coordinates.
RECT PopupItemRect(int position);
// Where title `position` of a frame's menu bar lies, in the bar's client coordinates.
RECT BarItemRect(HWND bar, int position);
// Creates the bar window that shows GetMenu(frame), as child `id` of the frame.
HWND CreateMenuBar(HWND frame, UINT id);
int MenuBarHeight();

} // namespace menus

namespace modal {

// Called each time a modal loop (a dialog or a popup menu) has shown its window and is about
// to wait for input; tests script their keys and clicks here.
using EnterHook = std::function<void(HWND)>;
void SetEnterHook(EnterHook hook);
void NotifyEnter(HWND hwnd);

} // namespace modal
