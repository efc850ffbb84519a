/*
 * Implements a Win32-style menu, accelerator and menu-resource API on an in-process model. Each
 * menu and accelerator table is a heap object whose address is its handle, owned by a static map,
 * so a lookup fails for any handle not created here or already destroyed. Item edits go through
 * Locate, which resolves either a position in one menu or a command id anywhere in the submenu
 * tree, and reports the menu that holds the item and its index. System menus are built per window
 * from its style and linked both ways, so graying the close item reaches the window; menus of
 * destroyed windows are reclaimed on a later GetSystemMenu. Tracking is handed to the menu loop,
 * and the file also holds mnemonic folding and the modal enter hook.
 */
#include "platform/controls/Menus.h"

#include "platform/base/CString.h"
#include "platform/base/CodePage.h"
#include "platform/controls/MenuLoop.h"
#include "platform/controls/MenuModel.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <unordered_map>

using menus::detail::Find;
using menus::detail::Menu;
using menus::detail::MenuItem;

namespace {

// Owns every menu: erasing an entry frees the Menu, so a handle is valid exactly while it is a key
// here.
std::unordered_map<HMENU, std::unique_ptr<Menu>>& AllMenus()
{
    static std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    return menus;
}

HMENU NewMenu(bool popup)
{
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    // The handle is the Menu's own address, so it is unique among live menus without a counter.
    auto handle = reinterpret_cast<HMENU>(menu.get());
    AllMenus()[handle] = std::move(menu);
    return handle;
}

// Finds an item by position or (searching submenus) by command id.
MenuItem* Locate(HMENU handle, UINT item, UINT flags, Menu** owner = nullptr, int* position = nullptr)
{
    Menu* menu = Find(handle);
    if (!menu)
        return nullptr;
    // By position only this menu's own items count; an index past the end finds nothing.
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return nullptr;
        if (owner)
            *owner = menu;
        if (position)
            *position = static_cast<int>(item);
        return &menu->items[item];
    }
    // By command the search is depth-first in item order and enters a submenu before looking at
    // later items, so the first match in that order wins, and owner/position describe the submenu
    // that holds it. With [File -> (Open=101), Exit=101], command 101 finds Open at index 0 of
    // File. Popup items are never matched, since their id is a handle, and separators are skipped.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& entry = menu->items[i];
        if (HMENU sub = entry.Sub()) {
            if (MenuItem* found = Locate(sub, item, flags, owner, position))
                return found;
        } else if (entry.id == item && !(entry.flags & MF_SEPARATOR)) {
            if (owner)
                *owner = menu;
            if (position)
                *position = static_cast<int>(i);
            return &entry;
        }
    }
    return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MenuItem item;
    item.flags = flags & ~MF_BYPOSITION;  // MF_APPEND, MF_CHANGE, ... share bits with item flags
    item.id = idOrPopup;
    // An owner-drawn item keeps the text pointer's value as its data and no text; a separator
    // drops any text it was given.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (text && !(flags & MF_SEPARATOR))
        item.text = text;
    return item;
}

// Maps a window to its menu bar; SetMenu only records the handle here and does not take ownership
// of the menu.
std::unordered_map<HWND, HMENU>& WindowMenus()
{
    static std::unordered_map<HWND, HMENU> menus;
    return menus;
}

// System menus by window, and the way back from a menu to its window.
struct SystemMenus {
    std::unordered_map<HWND, HMENU> byWindow;
    std::unordered_map<HMENU, HWND> windowOf;

    // Called by DestroyMenu for every destroyed menu; it does nothing for menus that are not
    // system menus.
    void Forget(HMENU menu)
    {
        auto it = windowOf.find(menu);
        if (it == windowOf.end())
            return;
        byWindow.erase(it->second);
        windowOf.erase(it);
    }

    // Menus of windows that are gone are freed whenever another one is asked for.
    void Sweep()
    {
        // Handles are collected first because DestroyMenu calls Forget, which erases from byWindow
        // while it would be iterated.
        std::vector<HMENU> doomed;
        for (const auto& [hwnd, menu] : byWindow) {
            if (!::IsWindow(hwnd))
                doomed.push_back(menu);
        }
        for (HMENU menu : doomed)
            DestroyMenu(menu);  // forgets it too
    }
};

SystemMenus& TheSystemMenus()
{
    static SystemMenus menus;
    return menus;
}

HMENU MakeSystemMenu(HWND hwnd)
{
    // The items reflect style and maximized state at creation only; GetSystemMenu then returns
    // this cached menu unchanged.
    const auto style = static_cast<DWORD>(::GetWindowLongPtr(hwnd, GWL_STYLE));
    const bool zoomed = ::IsZoomed(hwnd) != FALSE;
    HMENU menu = CreatePopupMenu();
    // Captions are UTF-8 literals converted to GBK, the code page Mnemonic expects.
    auto add = [menu](UINT id, const char* utf8, bool enabled) {
        const std::string text = codepage::Utf8ToGbk(utf8);
        AppendMenu(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, text.c_str());
    };
    // Restore is enabled only while maximized, Move, Size and Maximize only while not; Close
    // follows window::CloseEnabled.
    if (style & WS_MAXIMIZEBOX)
        add(SC_RESTORE, "还原(&R)", zoomed);
    add(SC_MOVE, "移动(&M)", !zoomed);
    if (style & WS_THICKFRAME)
        add(SC_SIZE, "大小(&S)", !zoomed);
    if (style & WS_MINIMIZEBOX)
        add(SC_MINIMIZE, "最小化(&N)", true);
    if (style & WS_MAXIMIZEBOX)
        add(SC_MAXIMIZE, "最大化(&X)", !zoomed);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(SC_CLOSE, "关闭(&C)\tAlt+F4", window::CloseEnabled(hwnd));
    return menu;
}

// A change to the close item of a system menu reaches its window.
void CloseItemChanged(HMENU handle, UINT item, UINT flags)
{
    SystemMenus& all = TheSystemMenus();
    // Only menus created through GetSystemMenu pass this check; for any other menu nothing
    // happens.
    auto it = all.windowOf.find(handle);
    if (it == all.windowOf.end())
        return;
    const MenuItem* entry = Locate(handle, item, flags & MF_BYPOSITION);
    // Reads the item after the change, so the window gets the new grayed/disabled state of the
    // SC_CLOSE item.
    if (entry && entry->id == SC_CLOSE)
        window::SetCloseEnabled(it->second, !(entry->flags & (MF_GRAYED | MF_DISABLED)));
}

// Ready-made specs by resource id; an id sits in this map or in DescribedLater, never both,
// because each RegisterMenuResource overload erases the other.
std::map<UINT, std::vector<MenuSpec>>& MenuResources()
{
    static std::map<UINT, std::vector<MenuSpec>> resources;
    return resources;
}

// Menus registered with a function that describes them, not yet loaded.
std::map<UINT, std::function<std::vector<MenuSpec>()>>& DescribedLater()
{
    static std::map<UINT, std::function<std::vector<MenuSpec>()>> pending;
    return pending;
}

// Wrapped so that, like menus, a table's handle is its heap address.
struct AccelTable {
    std::vector<ACCEL> entries;
};
std::map<UINT, std::vector<ACCEL>>& AccelResources()
{
    static std::map<UINT, std::vector<ACCEL>> resources;
    return resources;
}
std::unordered_map<HACCEL, std::unique_ptr<AccelTable>>& AllAccels()
{
    static std::unordered_map<HACCEL, std::unique_ptr<AccelTable>> tables;
    return tables;
}

modal::EnterHook& Hook()
{
    // The single enter hook for the process, empty until SetEnterHook.
    static modal::EnterHook hook;
    return hook;
}

// Recursive: a spec with children becomes a submenu, filled completely before being appended as a
// popup; id 0 with empty text is a separator; anything else is a string item with the spec's flags
// added.
void AppendSpec(HMENU menu, const MenuSpec& spec)
{
    std::string text = codepage::Utf8ToGbk(spec.text);
    if (!spec.items.empty()) {
        HMENU sub = CreatePopupMenu();
        for (const MenuSpec& child : spec.items)
            AppendSpec(sub, child);
        AppendMenu(menu, MF_POPUP | spec.flags, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (spec.id == 0 && spec.text.empty()) {
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
        AppendMenu(menu, MF_STRING | spec.flags, spec.id, text.c_str());
    }
}

} // namespace

// ---- the menu API ----------------------------------------------------------------------------

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU handle)
{
    Menu* menu = Find(handle);
    if (!menu)
        return FALSE;
    // Submenu handles are copied out before erase, because erase frees the Menu and its items; the
    // submenus are then destroyed too. A second call on the same handle returns FALSE.
    std::vector<HMENU> subs;
    for (const MenuItem& item : menu->items) {
        if (HMENU sub = item.Sub())
            subs.push_back(sub);
    }
    AllMenus().erase(handle);
    TheSystemMenus().Forget(handle);
    for (HMENU sub : subs)
        DestroyMenu(sub);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return Find(menu) != nullptr;
}

BOOL AppendMenu(HMENU handle, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Menu* menu = Find(handle);
    if (!menu)
        return FALSE;
    menu->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU handle, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Menu* owner = Find(handle);
    if (!owner)
        return FALSE;
    // A position of -1, or one that Locate cannot find, appends at the end of this menu; otherwise
    // the new item goes before the found one, in whichever menu holds it, which for a command id
    // may be a submenu.
    int at = static_cast<int>(owner->items.size());
    if (position != static_cast<UINT>(-1)) {
        Menu* found = nullptr;
        int index = -1;
        if (Locate(handle, position, flags & MF_BYPOSITION, &found, &index)) {
            owner = found;
            at = index;
        }
    }
    owner->items.insert(owner->items.begin() + at, MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU handle, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    // The whole item is replaced, flags included; the submenu of a replaced popup item is not
    // destroyed here.
    MenuItem* item = Locate(handle, position, flags & MF_BYPOSITION);
    if (!item)
        return FALSE;
    *item = MakeItem(flags, idOrPopup, text);
    return TRUE;
}

// Shared by DeleteMenu, which also destroys the item's submenu, and RemoveMenu, which leaves it
// alive for the caller.
static BOOL Take(HMENU handle, UINT position, UINT flags, bool destroy)
{
    Menu* owner = nullptr;
    int index = -1;
    MenuItem* item = Locate(handle, position, flags & MF_BYPOSITION, &owner, &index);
    if (!item)
        return FALSE;
    // Read before erase, which invalidates the item pointer.
    HMENU sub = item->Sub();
    owner->items.erase(owner->items.begin() + index);
    if (destroy && sub)
        DestroyMenu(sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    return Take(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    return Take(menu, position, flags, false);
}

int GetMenuItemCount(HMENU handle)
{
    Menu* menu = Find(handle);
    // Unknown handles give -1, an empty menu 0.
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position)
{
    Menu* menu = Find(handle);
    if (!menu || position < 0 || position >= static_cast<int>(menu->items.size()))
        return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<size_t>(position)];
    // A popup item gives -1 and a separator 0; any other item gives its command id.
    if (item.Sub())
        return static_cast<UINT>(-1);
    return (item.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(item.id);
}

HMENU GetSubMenu(HMENU handle, int position)
{
    Menu* menu = Find(handle);
    if (!menu || position < 0 || position >= static_cast<int>(menu->items.size()))
        return nullptr;
    return menu->items[static_cast<size_t>(position)].Sub();
}

UINT EnableMenuItem(HMENU handle, UINT item, UINT flags)
{
    MenuItem* entry = Locate(handle, item, flags & MF_BYPOSITION);
    if (!entry)
        return static_cast<UINT>(-1);
    // Only the grayed/disabled bits of flags are applied. The previous bits are returned, or -1
    // when the item is missing.
    UINT previous = entry->flags & (MF_GRAYED | MF_DISABLED);
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    CloseItemChanged(handle, item, flags);
    return previous;
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT flags)
{
    MenuItem* entry = Locate(handle, item, flags & MF_BYPOSITION);
    if (!entry)
        return static_cast<DWORD>(-1);
    DWORD previous = entry->flags & MF_CHECKED;
    entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags)
{
    MenuItem* entry = Locate(handle, item, flags & MF_BYPOSITION);
    if (!entry)
        return static_cast<UINT>(-1);
    if (HMENU sub = entry->Sub())
        return (entry->flags & 0xFF) | (static_cast<UINT>(GetMenuItemCount(sub)) << 8);
    return entry->flags;
}

int GetMenuString(HMENU handle, UINT item, LPSTR buffer, int size, UINT flags)
{
    MenuItem* entry = Locate(handle, item, flags & MF_BYPOSITION);
    if (!entry)
        return 0;
    // Lengths are in bytes, so a double-byte character counts as two.
    int length = static_cast<int>(entry->text.size());
    if (!buffer || size <= 0)
        return length;
    // Truncates to size - 1 bytes plus the terminator: "Open" with size 3 copies "Op" and returns
    // 2.
    int copied = std::min(length, size - 1);
    std::copy_n(entry->text.data(), copied, buffer);
    buffer[copied] = '\0';
    return copied;
}

BOOL SetMenuDefaultItem(HMENU handle, UINT item, UINT byPosition)
{
    Menu* owner = nullptr;
    int index = -1;
    // -1 clears the default and returns TRUE even for an unknown handle.
    if (item == static_cast<UINT>(-1)) {
        if (Menu* menu = Find(handle))
            menu->defaultItem = -1;
        return TRUE;
    }
    if (!Locate(handle, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index))
        return FALSE;
    // The index is stored on the menu that holds the item, which after a command lookup may be a
    // submenu.
    owner->defaultItem = index;
    return TRUE;
}

ULONG_PTR GetMenuItemData(HMENU handle, UINT position)
{
    // By position only; 0 means either no such item or an item without data.
    MenuItem* entry = Locate(handle, position, MF_BYPOSITION);
    return entry ? entry->data : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    if (!::IsWindow(hwnd))
        return FALSE;
    // A null menu removes the window's entry; either way the window's menu bar children are
    // repainted.
    if (menu)
        WindowMenus()[hwnd] = menu;
    else
        WindowMenus().erase(hwnd);
    DrawMenuBar(hwnd);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    auto it = WindowMenus().find(hwnd);
    // An entry for a window that no longer exists reads as no menu.
    return it == WindowMenus().end() || !::IsWindow(hwnd) ? nullptr : it->second;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    SystemMenus& all = TheSystemMenus();
    // Sweeping first frees the menus of destroyed windows before this lookup.
    all.Sweep();
    if (!::IsWindow(hwnd))
        return nullptr;
    auto it = all.byWindow.find(hwnd);
    // Revert destroys the cached menu, whose Forget drops both links, and re-enables closing; the
    // next call builds a fresh menu.
    if (revert) {
        if (it != all.byWindow.end())
            DestroyMenu(it->second);
        window::SetCloseEnabled(hwnd, true);
        return nullptr;
    }
    if (it != all.byWindow.end())
        return it->second;
    HMENU menu = MakeSystemMenu(hwnd);
    all.byWindow[hwnd] = menu;
    all.windowOf[menu] = hwnd;
    return menu;
}

BOOL DrawMenuBar(HWND hwnd)
{
    // Only direct children that are menu bar windows are invalidated; the result is always TRUE.
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (menus::detail::IsMenuBar(child))
            ::InvalidateRect(child, nullptr, TRUE);
    }
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    // Blocks in the menu loop until it ends; 0 means dismissed.
    UINT chosen = menus::detail::TrackPopup(menu, flags, x, y, owner);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Without TPM_RETURNCMD, a choice is posted as WM_COMMAND with high word 0, and TRUE is
    // returned even when dismissed.
    if (chosen)
        ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*)
{
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

void RegisterMenuResource(UINT id, std::vector<MenuSpec> bar)
{
    DescribedLater().erase(id);
    MenuResources()[id] = std::move(bar);
}

void RegisterMenuResource(UINT id, std::function<std::vector<MenuSpec>()> describe)
{
    MenuResources().erase(id);
    DescribedLater()[id] = std::move(describe);
}

HMENU LoadMenu(HINSTANCE, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
    // The describing function runs once: it is moved out and erased before being called, and its
    // result is stored as a ready resource for later loads. An empty function yields a bar with no
    // items.
    if (auto later = DescribedLater().find(id); later != DescribedLater().end()) {
        std::function<std::vector<MenuSpec>()> describe = std::move(later->second);
        DescribedLater().erase(later);
        MenuResources()[id] = describe ? describe() : std::vector<MenuSpec>{};
    }
    auto it = MenuResources().find(id);
    if (it == MenuResources().end())
        return nullptr;
    // Each load builds a new menu tree that belongs to the caller.
    HMENU menu = CreateMenu();
    for (const MenuSpec& spec : it->second)
        AppendSpec(menu, spec);
    return menu;
}

// ---- accelerators ----------------------------------------------------------------------------

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    auto table = std::make_unique<AccelTable>();
    // A negative count is taken as zero; the entries are copied into the table.
    table->entries.assign(entries, entries + std::max(count, 0));
    auto handle = reinterpret_cast<HACCEL>(table.get());
    AllAccels()[handle] = std::move(table);
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    // Erasing frees the table; an unknown handle gives FALSE.
    return AllAccels().erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count)
{
    auto it = AllAccels().find(table);
    if (it == AllAccels().end())
        return 0;
    const std::vector<ACCEL>& held = it->second->entries;
    // A null buffer asks for the entry count; otherwise at most count entries are copied.
    if (!entries)
        return static_cast<int>(held.size());
    const int copied = std::min(std::max(count, 0), static_cast<int>(held.size()));
    std::copy_n(held.begin(), copied, entries);
    return copied;
}

void RegisterAcceleratorResource(UINT id, std::vector<ACCEL> entries)
{
    AccelResources()[id] = std::move(entries);
}

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto it = AccelResources().find(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)));
    if (it == AccelResources().end())
        return nullptr;
    return CreateAcceleratorTable(it->second.data(), static_cast<int>(it->second.size()));
}

int TranslateAccelerator(HWND hwnd, HACCEL handle, LPMSG msg)
{
    auto it = AllAccels().find(handle);
    if (it == AllAccels().end() || !msg)
        return 0;
    // Only key-down and character messages can match.
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!key && !character)
        return 0;
    bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (::GetKeyState(VK_MENU) & 0x8000) != 0;
    for (const ACCEL& entry : it->second->entries) {
        // A virtual-key entry matches WM_KEYDOWN/WM_SYSKEYDOWN with wParam as the key code and
        // needs Shift, Ctrl and Alt exactly as in its flags; a character entry matches
        // WM_CHAR/WM_SYSCHAR and ignores modifiers. The first match sends WM_COMMAND synchronously
        // with high word 1 and returns 1.
        bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
        if (virtualKey != key || entry.key != msg->wParam)
            continue;
        if (virtualKey && (((entry.fVirt & FSHIFT) != 0) != shift || ((entry.fVirt & FCONTROL) != 0) != control ||
                           ((entry.fVirt & FALT) != 0) != alt))
            continue;
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// ---- the menu model ------------------------------------------------------------------------

namespace menus::detail {

Menu* Find(HMENU menu)
{
    auto it = AllMenus().find(menu);
    return it == AllMenus().end() ? nullptr : it->second.get();
}

namespace {

// Only a one-byte key is lower-cased; a double-byte pair is returned as is.
std::string Folded(std::string key)
{
    if (key.size() == 1)
        key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    return key;
}

} // namespace

std::string Mnemonic(const std::string& text)
{
    // The loop stops one byte short, so a trailing '&' gives no mnemonic. "文件(&F)" skips both
    // double-byte characters and '(' and returns "f".
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (IsGbkLeadByte(byte)) {
            ++i;  // a double-byte character never holds '&'
            continue;
        }
        if (byte != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;  // "&&" shows one '&'
            continue;
        }
        // Two bytes are taken only when both are present; a lone lead byte at the end is taken as
        // one byte.
        bool wide = IsGbkLeadByte(static_cast<unsigned char>(text[i + 1])) && i + 2 < text.size();
        return Folded(text.substr(i + 1, wide ? 2 : 1));
    }
    return {};
}

std::string MnemonicOfCharacter(UINT character)
{
    // A value above 0xff is read as a double-byte pair, high byte first as in caption text, and is
    // not folded.
    if (character > 0xff) {
        std::string pair{static_cast<char>((character >> 8) & 0xff), static_cast<char>(character & 0xff)};
        return pair;
    }
    // Control characters and DEL have no mnemonic.
    if (character < 0x20 || character == 0x7f)
        return {};
    return Folded(std::string(1, static_cast<char>(character)));
}

} // namespace menus::detail

namespace modal {

void SetEnterHook(EnterHook hook)
{
    // An empty hook turns notification off.
    Hook() = std::move(hook);
}

void NotifyEnter(HWND hwnd)
{
    EnterHook hook = Hook();  // a copy: the hook may replace itself while it runs
    if (hook)
        hook(hwnd);
}

} // namespace modal
