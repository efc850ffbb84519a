#include "platform/controls/Menus.h"

#include "platform/base/CodePage.h"
#include "platform/controls/ClassicLook.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;  // the command id, or the submenu handle
    std::string text;
    ULONG_PTR data = 0;  // what an owner-drawn item was given instead of text
    HMENU Sub() const { return (flags & MF_POPUP) ? reinterpret_cast<HMENU>(id) : nullptr; }
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = false;
    int defaultItem = -1;
};

std::unordered_map<HMENU, std::unique_ptr<Menu>>& AllMenus()
{
    static std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    return menus;
}

Menu* Find(HMENU menu)
{
    auto it = AllMenus().find(menu);
    return it == AllMenus().end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup)
{
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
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
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return nullptr;
        if (owner)
            *owner = menu;
        if (position)
            *position = static_cast<int>(item);
        return &menu->items[item];
    }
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
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (text && !(flags & MF_SEPARATOR))
        item.text = text;
    return item;
}

std::unordered_map<HWND, HMENU>& WindowMenus()
{
    static std::unordered_map<HWND, HMENU> menus;
    return menus;
}

std::map<UINT, std::vector<MenuSpec>>& MenuResources()
{
    static std::map<UINT, std::vector<MenuSpec>> resources;
    return resources;
}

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
    static modal::EnterHook hook;
    return hook;
}

// ---- popup tracking --------------------------------------------------------------------------

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
const char* kPopupClass = "BrellixPopupMenu";
const char* kBarClass = "BrellixMenuBar";

struct Tracking {
    HMENU menu = nullptr;
    HWND popup = nullptr;
    HWND owner = nullptr;
    int selected = -1;
    std::vector<RECT> rects;
};
thread_local std::vector<Tracking*> t_tracking;
thread_local HMENU t_ownerDrawMenu = nullptr;

void Layout(Tracking& t, SIZE& size)
{
    Menu* menu = Find(t.menu);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    int width = 120;
    int y = 2;
    t.rects.clear();
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        int height = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        if (item.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT measure;
            measure.CtlType = ODT_MENU;
            measure.itemID = static_cast<UINT>(item.id);
            measure.itemData = item.data;
            measure.itemHeight = static_cast<UINT>(kItemHeight);
            t_ownerDrawMenu = t.menu;
            ::SendMessage(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
            t_ownerDrawMenu = nullptr;
            height = static_cast<int>(measure.itemHeight);
            width = std::max(width, static_cast<int>(measure.itemWidth) + 4);
        } else if (!item.text.empty()) {
            SIZE extent{};
            ::GetTextExtentPoint(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent);
            width = std::max(width, static_cast<int>(extent.cx) + 48);
        }
        t.rects.push_back(RECT{2, y, 0, y + height});
        y += height;
    }
    for (RECT& r : t.rects)
        r.right = width - 2;
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    size = SIZE{width, y + 2};
}

int HitItem(const Tracking& t, POINT p)
{
    for (size_t i = 0; i < t.rects.size(); ++i) {
        const RECT& r = t.rects[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

bool Selectable(const MenuItem& item)
{
    return !(item.flags & MF_SEPARATOR);
}

void PaintPopup(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    Tracking* t = nullptr;
    for (Tracking* candidate : t_tracking) {
        if (candidate->popup == hwnd)
            t = candidate;
    }
    RECT client;
    ::GetClientRect(hwnd, &client);
    classic::RaisedPanel(dc, client, ::GetSysColor(COLOR_MENU));
    if (t) {
        Menu* menu = Find(t->menu);
        HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
        for (size_t i = 0; i < menu->items.size() && i < t->rects.size(); ++i) {
            const MenuItem& item = menu->items[i];
            bool selected = static_cast<int>(i) == t->selected;
            if (item.flags & MF_OWNERDRAW) {
                DRAWITEMSTRUCT draw;
                draw.CtlType = ODT_MENU;
                draw.itemID = static_cast<UINT>(item.id);
                draw.itemAction = ODA_DRAWENTIRE;
                draw.itemState = (selected ? ODS_SELECTED : 0) | ((item.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                                 ((item.flags & MF_DISABLED) ? ODS_DISABLED : 0) |
                                 ((item.flags & MF_CHECKED) ? ODS_CHECKED : 0);
                draw.hwndItem = reinterpret_cast<HWND>(t->menu);
                draw.hDC = dc;
                draw.rcItem = t->rects[i];
                draw.itemData = item.data;
                t_ownerDrawMenu = t->menu;
                ::SendMessage(t->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
                t_ownerDrawMenu = nullptr;
                continue;
            }
            classic::MenuItem(dc, t->rects[i], item.text.c_str(), item.flags, selected,
                              static_cast<int>(i) == menu->defaultItem);
        }
        ::SelectObject(dc, old);
    }
    ::EndPaint(hwnd, &ps);
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintPopup(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void MoveSelection(Tracking& t, int step)
{
    Menu* menu = Find(t.menu);
    int count = static_cast<int>(menu->items.size());
    if (count == 0)
        return;
    int at = t.selected;
    for (int tries = 0; tries < count; ++tries) {
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        if (Selectable(menu->items[static_cast<size_t>(at)])) {
            t.selected = at;
            break;
        }
    }
    ::InvalidateRect(t.popup, nullptr, TRUE);
}

UINT Track(HMENU handle, UINT flags, int x, int y, HWND owner);

// Chooses item `index`: a command returns its id, a submenu is tracked beside it.
bool Choose(Tracking& t, int index, UINT flags, UINT& chosen)
{
    Menu* menu = Find(t.menu);
    if (index < 0 || index >= static_cast<int>(menu->items.size()))
        return false;
    const MenuItem& item = menu->items[static_cast<size_t>(index)];
    if (!Selectable(item) || (item.flags & (MF_GRAYED | MF_DISABLED)))
        return false;
    if (HMENU sub = item.Sub()) {
        POINT corner{t.rects[static_cast<size_t>(index)].right, t.rects[static_cast<size_t>(index)].top};
        ::ClientToScreen(t.popup, &corner);
        chosen = Track(sub, flags, corner.x, corner.y, t.owner);
        if (chosen == 0) {
            ::SetCapture(t.popup);
            return false;
        }
        return true;
    }
    chosen = static_cast<UINT>(item.id);
    return true;
}

UINT Track(HMENU handle, UINT flags, int x, int y, HWND owner)
{
    controls::RegisterClasses();
    if (!Find(handle))
        return 0;
    if (!(flags & TPM_NONOTIFY))
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), 0);
    Tracking t;
    t.menu = handle;
    t.owner = owner;
    SIZE size{};
    Layout(t, size);
    if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    t.popup = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, "",
                               WS_POPUP, x, y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    t_tracking.push_back(&t);
    ::ShowWindow(t.popup, SW_SHOWNA);
    ::UpdateWindow(t.popup);
    ::SetCapture(t.popup);
    modal::NotifyEnter(t.popup);

    UINT chosen = 0;
    bool done = false;
    bool rightButton = (flags & TPM_RIGHTBUTTON) != 0;
    MSG msg;
    while (!done) {
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (msg.wParam == VK_DOWN)
                MoveSelection(t, 1);
            else if (msg.wParam == VK_UP)
                MoveSelection(t, -1);
            else if (msg.wParam == VK_RETURN || msg.wParam == VK_RIGHT)
                done = Choose(t, t.selected, flags, chosen);
            else if (msg.wParam == VK_ESCAPE || msg.wParam == VK_LEFT || msg.wParam == VK_MENU)
                done = true;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_IME_CHAR:
            break;
        case WM_MOUSEMOVE:
            if (msg.hwnd == t.popup) {
                int hit = HitItem(t, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
                if (hit != t.selected && hit >= 0) {
                    t.selected = hit;
                    ::InvalidateRect(t.popup, nullptr, TRUE);
                }
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.hwnd != t.popup) {
                ::ClientToScreen(msg.hwnd, &p);
                ::ScreenToClient(t.popup, &p);
            }
            int hit = HitItem(t, p);
            bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN;
            bool usable = msg.message == WM_LBUTTONUP || (rightButton && msg.message == WM_RBUTTONUP);
            if (hit < 0 && down)
                done = true;  // a press outside dismisses
            else if (hit >= 0 && usable)
                done = Choose(t, hit, flags, chosen);
            break;
        }
        default:
            ::DispatchMessage(&msg);
        }
    }
    t_tracking.pop_back();
    if (::GetCapture() == t.popup)
        ::ReleaseCapture();
    ::DestroyWindow(t.popup);
    return chosen;
}

// ---- the menu bar ----------------------------------------------------------------------------

struct BarState {
    int hot = -1;
};
std::unordered_map<HWND, BarState>& Bars()
{
    static std::unordered_map<HWND, BarState> bars;
    return bars;
}

std::vector<RECT> BarLayout(HWND bar)
{
    std::vector<RECT> rects;
    Menu* menu = Find(GetMenu(::GetParent(bar)));
    if (!menu)
        return rects;
    HDC dc = ::GetDC(bar);
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    int x = 2;
    for (const MenuItem& item : menu->items) {
        SIZE extent{};
        std::string label = classic::WithoutPrefix(item.text);
        ::GetTextExtentPoint(dc, label.c_str(), static_cast<int>(label.size()), &extent);
        rects.push_back(RECT{x, 1, x + static_cast<int>(extent.cx) + 16, menus::MenuBarHeight() - 1});
        x = rects.back().right;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(bar, dc);
    return rects;
}

void OpenBarItem(HWND bar, int index)
{
    HWND frame = ::GetParent(bar);
    HMENU menu = GetMenu(frame);
    std::vector<RECT> rects = BarLayout(bar);
    if (index < 0 || index >= static_cast<int>(rects.size()))
        return;
    HMENU sub = GetSubMenu(menu, index);
    Bars()[bar].hot = index;
    ::InvalidateRect(bar, nullptr, TRUE);
    ::UpdateWindow(bar);
    UINT chosen = 0;
    if (sub) {
        ::SendMessage(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        POINT corner{rects[static_cast<size_t>(index)].left, rects[static_cast<size_t>(index)].bottom};
        ::ClientToScreen(bar, &corner);
        chosen = Track(sub, TPM_LEFTALIGN | TPM_RETURNCMD, corner.x, corner.y, frame);
    } else {
        chosen = GetMenuItemID(menu, index);
    }
    Bars()[bar].hot = -1;
    ::InvalidateRect(bar, nullptr, TRUE);
    if (chosen)
        ::PostMessage(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
}

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client;
        ::GetClientRect(hwnd, &client);
        classic::Fill(dc, client, ::GetSysColor(COLOR_MENU));
        Menu* menu = Find(GetMenu(::GetParent(hwnd)));
        std::vector<RECT> rects = BarLayout(hwnd);
        HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
        for (size_t i = 0; menu && i < rects.size(); ++i) {
            classic::MenuBarTitle(dc, rects[i], menu->items[i].text.c_str(), menu->items[i].flags,
                                  Bars()[hwnd].hot == static_cast<int>(i));
        }
        ::SelectObject(dc, old);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        std::vector<RECT> rects = BarLayout(hwnd);
        for (size_t i = 0; i < rects.size(); ++i) {
            if (::PtInRect(&rects[i], p)) {
                OpenBarItem(hwnd, static_cast<int>(i));
                break;
            }
        }
        return 0;
    }
    case WM_NCDESTROY:
        Bars().erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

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
    std::vector<HMENU> subs;
    for (const MenuItem& item : menu->items) {
        if (HMENU sub = item.Sub())
            subs.push_back(sub);
    }
    AllMenus().erase(handle);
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
    MenuItem* item = Locate(handle, position, flags & MF_BYPOSITION);
    if (!item)
        return FALSE;
    *item = MakeItem(flags, idOrPopup, text);
    return TRUE;
}

static BOOL Take(HMENU handle, UINT position, UINT flags, bool destroy)
{
    Menu* owner = nullptr;
    int index = -1;
    MenuItem* item = Locate(handle, position, flags & MF_BYPOSITION, &owner, &index);
    if (!item)
        return FALSE;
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
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position)
{
    Menu* menu = Find(handle);
    if (!menu || position < 0 || position >= static_cast<int>(menu->items.size()))
        return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<size_t>(position)];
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
    UINT previous = entry->flags & (MF_GRAYED | MF_DISABLED);
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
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
    int length = static_cast<int>(entry->text.size());
    if (!buffer || size <= 0)
        return length;
    int copied = std::min(length, size - 1);
    std::copy_n(entry->text.data(), copied, buffer);
    buffer[copied] = '\0';
    return copied;
}

BOOL SetMenuDefaultItem(HMENU handle, UINT item, UINT byPosition)
{
    Menu* owner = nullptr;
    int index = -1;
    if (item == static_cast<UINT>(-1)) {
        if (Menu* menu = Find(handle))
            menu->defaultItem = -1;
        return TRUE;
    }
    if (!Locate(handle, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index))
        return FALSE;
    owner->defaultItem = index;
    return TRUE;
}

ULONG_PTR GetMenuItemData(HMENU handle, UINT position)
{
    MenuItem* entry = Locate(handle, position, MF_BYPOSITION);
    return entry ? entry->data : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    if (!::IsWindow(hwnd))
        return FALSE;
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
    return it == WindowMenus().end() || !::IsWindow(hwnd) ? nullptr : it->second;
}

BOOL DrawMenuBar(HWND hwnd)
{
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        ::GetClassName(child, name, sizeof name);
        if (std::string(name) == kBarClass)
            ::InvalidateRect(child, nullptr, TRUE);
    }
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    UINT chosen = Track(menu, flags, x, y, owner);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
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
    MenuResources()[id] = std::move(bar);
}

HMENU LoadMenu(HINSTANCE, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto it = MenuResources().find(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)));
    if (it == MenuResources().end())
        return nullptr;
    HMENU menu = CreateMenu();
    for (const MenuSpec& spec : it->second)
        AppendSpec(menu, spec);
    return menu;
}

// ---- accelerators ----------------------------------------------------------------------------

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    auto table = std::make_unique<AccelTable>();
    table->entries.assign(entries, entries + std::max(count, 0));
    auto handle = reinterpret_cast<HACCEL>(table.get());
    AllAccels()[handle] = std::move(table);
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    return AllAccels().erase(table) ? TRUE : FALSE;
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
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!key && !character)
        return 0;
    bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (::GetKeyState(VK_MENU) & 0x8000) != 0;
    for (const ACCEL& entry : it->second->entries) {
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

// ---- framework hooks -------------------------------------------------------------------------

namespace menus {

HWND TrackingWindow()
{
    return t_tracking.empty() ? nullptr : t_tracking.back()->popup;
}

HMENU CurrentOwnerDrawMenu()
{
    return t_ownerDrawMenu;
}

RECT PopupItemRect(int position)
{
    if (t_tracking.empty() || position < 0 || position >= static_cast<int>(t_tracking.back()->rects.size()))
        return RECT{};
    return t_tracking.back()->rects[static_cast<size_t>(position)];
}

RECT BarItemRect(HWND bar, int position)
{
    std::vector<RECT> rects = BarLayout(bar);
    if (position < 0 || position >= static_cast<int>(rects.size()))
        return RECT{};
    return rects[static_cast<size_t>(position)];
}

HWND CreateMenuBar(HWND frame, UINT id)
{
    controls::RegisterClasses();
    RECT client;
    ::GetClientRect(frame, &client);
    return ::CreateWindowEx(0, kBarClass, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, MenuBarHeight(), frame,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

int MenuBarHeight()
{
    return 22;
}

} // namespace menus

namespace modal {

void SetEnterHook(EnterHook hook)
{
    Hook() = std::move(hook);
}

void NotifyEnter(HWND hwnd)
{
    EnterHook hook = Hook();  // a copy: the hook may replace itself while it runs
    if (hook)
        hook(hwnd);
}

} // namespace modal

namespace controls::detail {

void RegisterMenuClasses()
{
    WNDCLASS popup;
    popup.style = CS_SAVEBITS | CS_DROPSHADOW;
    popup.lpfnWndProc = &PopupProc;
    popup.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    popup.lpszClassName = kPopupClass;
    ::RegisterClass(&popup);
    WNDCLASS bar;
    bar.lpfnWndProc = &BarProc;
    bar.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    bar.lpszClassName = kBarClass;
    ::RegisterClass(&bar);
}

} // namespace controls::detail
