// The menu loop.
//
//   Levels and layout ... Level, LayOut, HitItem
//   The loop ........... MenuLoop: Run, opening and closing levels, selection, notifications
//   Keyboard ........... OnKeyDown, OnKeyUp, OnCharacter (arrows, Enter, Esc, Alt/F10, mnemonics)
//   Mouse .............. OnMouseMove (hover delay, switching titles), OnButton
//   Windows ............ the popup and bar window procedures and their painting
//   Entry points ....... TrackPopup, TrackBarFromMouse, TrackBarFromKeyboard, menus:: queries
//
// One loop serves a popup menu and a frame's menu bar. In bar mode the loop starts either with a
// popup open under a title (a click) or with a title merely selected (Alt or F10 tapped), and the
// chain of open popups ("levels") grows and shrinks under it until a command is chosen or the
// menu is dismissed. Keys and mouse input of the whole thread go to the loop while it runs;
// everything else is dispatched as usual.
#include "platform/controls/MenuLoop.h"

#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/controls/MenuModel.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WindowInput.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using menus::detail::Find;
using menus::detail::Menu;
using menus::detail::MenuItem;

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kBarHeight = 22;
// How long the pointer rests on an item before its submenu opens, or before a submenu closes
// once the pointer has moved to another item of its parent.
constexpr UINT kShowDelay = 400;
constexpr UINT_PTR kHoverTimer = 0x4D48;
const char* const kPopupClass = "BrellixPopupMenu";
const char* const kBarClass = "BrellixMenuBar";

thread_local HMENU t_ownerDrawMenu = nullptr;

// ---- levels and layout -----------------------------------------------------------------------

struct Level {
    HMENU menu = nullptr;
    HWND popup = nullptr;
    int selected = -1;
    int parentItem = -1;  // the item of the level above, or the bar title, that opened it
    std::vector<RECT> rects;
};

int TextWidth(HDC dc, const std::string& text)
{
    SIZE extent{};
    ::GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return static_cast<int>(extent.cx);
}

SIZE LayOut(Level& level, HWND owner)
{
    Menu* menu = Find(level.menu);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    int width = 120;
    int y = 2;
    level.rects.clear();
    for (const MenuItem& item : menu->items) {
        int height = item.Separator() ? kSeparatorHeight : kItemHeight;
        if (item.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT measure;
            measure.CtlType = ODT_MENU;
            measure.itemID = static_cast<UINT>(item.id);
            measure.itemData = item.data;
            measure.itemHeight = static_cast<UINT>(kItemHeight);
            t_ownerDrawMenu = level.menu;
            ::SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
            t_ownerDrawMenu = nullptr;
            height = static_cast<int>(measure.itemHeight);
            width = std::max(width, static_cast<int>(measure.itemWidth) + 4);
        } else if (!item.text.empty()) {
            // check-mark column, label, a gap and the accelerator text, the submenu arrow
            std::string label = item.text;
            std::string accelerator;
            if (size_t tab = label.find('\t'); tab != std::string::npos) {
                accelerator = label.substr(tab + 1);
                label.resize(tab);
            }
            int needed = 22 + TextWidth(dc, classic::WithoutPrefix(label)) + 24;
            if (!accelerator.empty())
                needed += 24 + TextWidth(dc, accelerator);
            width = std::max(width, needed + 4);
        }
        level.rects.push_back(RECT{2, y, 0, y + height});
        y += height;
    }
    for (RECT& r : level.rects)
        r.right = width - 2;
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return SIZE{width, y + 2};
}

int HitItem(const Level& level, POINT client)
{
    for (size_t i = 0; i < level.rects.size(); ++i) {
        if (::PtInRect(&level.rects[i], client))
            return static_cast<int>(i);
    }
    return -1;
}

const MenuItem* ItemAt(HMENU handle, int index)
{
    Menu* menu = Find(handle);
    if (!menu || index < 0 || index >= static_cast<int>(menu->items.size()))
        return nullptr;
    return &menu->items[static_cast<size_t>(index)];
}

// An item that arrow keys stop on and that can be chosen.
bool Usable(const MenuItem* item)
{
    return item && !item->Separator() && item->Enabled();
}

std::vector<RECT> BarLayout(HWND bar)
{
    std::vector<RECT> rects;
    Menu* menu = Find(::GetMenu(::GetParent(bar)));
    if (!menu)
        return rects;
    HDC dc = ::GetDC(bar);
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    int x = 2;
    for (const MenuItem& item : menu->items) {
        int width = TextWidth(dc, classic::WithoutPrefix(item.text)) + 16;
        rects.push_back(RECT{x, 1, x + width, kBarHeight - 1});
        x += width;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(bar, dc);
    return rects;
}

// ---- the loop --------------------------------------------------------------------------------

window::input::Button ButtonOf(UINT pressMessage)
{
    switch (pressMessage) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: return window::input::Button::Right;
    case WM_MBUTTONDOWN:
    case WM_NCMBUTTONDOWN: return window::input::Button::Middle;
    default: return window::input::Button::Left;
    }
}

class MenuLoop;
thread_local std::vector<MenuLoop*> t_loops;

class MenuLoop {
public:
    MenuLoop(HWND owner, UINT flags, HWND bar) : m_owner(owner), m_flags(flags), m_bar(bar)
    {
        m_notify = !(flags & TPM_NONOTIFY);
        if (bar)
            m_barMenu = ::GetMenu(::GetParent(bar));
    }

    // Enters the loop, lets `start` open the first level or select the first title, and runs
    // until a command is chosen or the menu is dismissed. Returns the chosen command (0: none).
    UINT Run(const std::function<void(MenuLoop&)>& start);

    // Selects title `title` of the bar without opening it.
    void SelectTitle(int title);
    // Opens the popup of title `title` (a title without popup is chosen as a command).
    void ActivateTitle(int title, bool fromKeyboard);
    // Opens `menu` as the first level at screen point (x, y), aligned by the TPM_ flags.
    void OpenFirstLevel(HMENU menu, int x, int y);
    int FirstUsableTitle() const;
    int TitleWithMnemonic(const std::string& key) const;
    void SetKeyboard() { m_keyboard = true; }

    const std::vector<Level>& Levels() const { return m_levels; }
    HWND Bar() const { return m_bar; }
    HWND Owner() const { return m_owner; }
    int BarItem() const { return m_barItem; }
    bool Keyboard() const { return m_keyboard; }
    void End() { m_done = true; }

private:
    void Notify(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (m_notify && ::IsWindow(m_owner))
            ::SendMessage(m_owner, message, wParam, lParam);
    }
    void Handle(MSG& msg);

    // levels
    void OpenLevel(HMENU menu, int x, int y, int parentItem, bool selectFirst, UINT align);
    void OpenSubmenu(size_t level, int item, bool selectFirst);
    void CloseFrom(size_t level);
    void Select(size_t level, int item, bool byMouse);
    void Step(size_t level, int direction);
    void Choose(size_t level, int item, bool fromKeyboard);
    void MoveTitle(int direction, bool open);
    void Settle(size_t level);
    void Repaint(size_t level) { ::InvalidateRect(m_levels[level].popup, nullptr, TRUE); }
    void RepaintBar()
    {
        if (m_bar)
            ::InvalidateRect(m_bar, nullptr, TRUE);
    }

    // input
    void OnKeyDown(MSG& msg);
    void OnKeyUp(UINT vk);
    void OnCharacter(UINT character, bool system);
    bool PopupMnemonic(size_t level, const std::string& key);
    void OnMouseMove(POINT screen);
    void OnButton(POINT screen, UINT message);
    int LevelAt(POINT screen) const;
    int TitleAt(POINT screen) const;

    HWND m_owner = nullptr;
    UINT m_flags = 0;
    bool m_notify = true;
    HWND m_bar = nullptr;
    HMENU m_barMenu = nullptr;
    int m_barItem = -1;
    bool m_keyboard = false;  // mnemonics are underlined once the keyboard drives the menu
    std::vector<Level> m_levels;
    UINT m_menuKey = 0;  // Alt or F10 went down inside the loop: its release ends the loop
    UINT m_chosen = 0;
    bool m_done = false;
    // The button message being handled, and a press that ended the loop and is to go on to
    // where it points once the loop is over.
    UINT m_pressMessage = 0;
    struct Press {
        POINT screen;
        window::input::Button button;
    };
    std::optional<Press> m_replay;
    void Replay(const Press& press);
};

UINT MenuLoop::Run(const std::function<void(MenuLoop&)>& start)
{
    controls::RegisterClasses();
    t_loops.push_back(this);
    Notify(WM_ENTERMENULOOP, m_bar ? FALSE : TRUE, 0);
    if (m_bar) {
        Notify(WM_INITMENU, reinterpret_cast<WPARAM>(m_barMenu), 0);
        ::SetCapture(m_bar);
    }
    start(*this);
    if (m_bar ? m_barItem < 0 : m_levels.empty())
        m_done = true;  // nothing could be opened or selected (a greyed title, an empty menu)
    MSG msg;
    const bool owned = ::IsWindow(m_owner);
    while (!m_done) {
        if (owned && !::IsWindow(m_owner))
            break;  // the owner went away while the menu was open
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        Handle(msg);
    }
    CloseFrom(0);
    if (m_bar && ::GetCapture() == m_bar)
        ::ReleaseCapture();
    t_loops.erase(std::find(t_loops.begin(), t_loops.end(), this));
    RepaintBar();
    Notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Notify(WM_EXITMENULOOP, m_bar ? FALSE : TRUE, 0);
    if (m_replay)
        Replay(*m_replay);
    return m_chosen;
}

void MenuLoop::Replay(const Press& press)
{
    HWND under = ::WindowFromPoint(press.screen);
    HWND top = under ? ::GetAncestor(under, GA_ROOT) : nullptr;
    RECT frame;
    if (!top || !::GetWindowRect(top, &frame))
        return;
    const POINT point{press.screen.x - frame.left, press.screen.y - frame.top};
    // The button may have come up already, its release spent on the menu: the click is given
    // whole then, so that no window is left waiting for a release.
    const int key = press.button == window::input::Button::Left    ? VK_LBUTTON
                    : press.button == window::input::Button::Right ? VK_RBUTTON
                                                                   : VK_MBUTTON;
    const bool released = (::GetAsyncKeyState(key) & 0x8000) == 0;
    window::input::MouseButton(top, point, press.button, true);
    if (released)
        window::input::MouseButton(top, point, press.button, false);
}

void MenuLoop::Handle(MSG& msg)
{
    auto screenPoint = [&msg] {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        bool nonClient = msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK;
        if (!nonClient)
            ::ClientToScreen(msg.hwnd, &p);
        return p;
    };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDown(msg);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyUp(static_cast<UINT>(msg.wParam & 0xff));
        return;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_IME_CHAR:
        OnCharacter(static_cast<UINT>(msg.wParam & 0xffff), msg.message == WM_SYSCHAR);
        return;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        OnMouseMove(screenPoint());
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        m_pressMessage = msg.message;
        OnButton(screenPoint(), msg.message);
        return;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        m_pressMessage = msg.message;
        OnButton(screenPoint(), WM_LBUTTONDOWN);
        return;
    case WM_MOUSEWHEEL:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK:
        return;
    case WM_TIMER:
        if (msg.wParam == kHoverTimer) {
            for (size_t i = 0; i < m_levels.size(); ++i) {
                if (m_levels[i].popup == msg.hwnd) {
                    ::KillTimer(msg.hwnd, kHoverTimer);
                    Settle(i);
                    return;
                }
            }
        }
        ::DispatchMessage(&msg);
        return;
    default:
        ::DispatchMessage(&msg);
    }
}

// ---- levels ----

void MenuLoop::OpenLevel(HMENU menu, int x, int y, int parentItem, bool selectFirst, UINT align)
{
    Notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(static_cast<WORD>(std::max(parentItem, 0)), 0));
    if (!Find(menu) || m_done)
        return;  // the owner destroyed it while preparing it
    Level level;
    level.menu = menu;
    level.parentItem = parentItem;
    SIZE size = LayOut(level, m_owner);
    if (align & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (align & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (align & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (align & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    // Popups stay on the screen: a submenu that would leave it on the right opens to the left
    // of its parent, a context menu near the bottom opens upwards, anything else is pushed in.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    if (x + size.cx > screenWidth) {
        if (m_levels.empty()) {
            x = screenWidth - size.cx;
        } else {
            RECT parent;
            ::GetWindowRect(m_levels.back().popup, &parent);
            x = static_cast<int>(parent.left) - size.cx + 3;
        }
    }
    if (y + size.cy > screenHeight)
        y = m_levels.empty() && !m_bar && y - size.cy >= 0 ? y - size.cy : screenHeight - size.cy;
    x = std::max(0, x);
    y = std::max(0, y);
    level.popup = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP, x,
                                   y, size.cx, size.cy, m_owner, nullptr, nullptr, nullptr);
    m_levels.push_back(std::move(level));
    size_t index = m_levels.size() - 1;
    if (!m_bar && index == 0)
        ::SetCapture(m_levels[0].popup);
    if (selectFirst)
        Step(index, 1);
    ::ShowWindow(m_levels[index].popup, SW_SHOWNA);
    ::UpdateWindow(m_levels[index].popup);
    RepaintBar();
    modal::NotifyEnter(m_levels[index].popup);
}

void MenuLoop::OpenFirstLevel(HMENU menu, int x, int y)
{
    OpenLevel(menu, x, y, -1, false, m_flags);
}

void MenuLoop::OpenSubmenu(size_t level, int item, bool selectFirst)
{
    const MenuItem* entry = ItemAt(m_levels[level].menu, item);
    if (!Usable(entry) || !entry->Sub())
        return;
    ::KillTimer(m_levels[level].popup, kHoverTimer);
    Select(level, item, !selectFirst);
    if (m_levels.size() > level + 1) {
        if (m_levels[level + 1].parentItem == item) {
            if (selectFirst && m_levels[level + 1].selected < 0)
                Step(level + 1, 1);
            return;
        }
        CloseFrom(level + 1);
    }
    const RECT& r = m_levels[level].rects[static_cast<size_t>(item)];
    POINT corner{r.right, r.top - 2};
    ::ClientToScreen(m_levels[level].popup, &corner);
    OpenLevel(entry->Sub(), corner.x, corner.y, item, selectFirst, 0);
}

void MenuLoop::CloseFrom(size_t level)
{
    while (m_levels.size() > level) {
        HWND popup = m_levels.back().popup;
        m_levels.pop_back();
        ::KillTimer(popup, kHoverTimer);
        ::DestroyWindow(popup);
    }
    if (level == 0)
        RepaintBar();
}

void MenuLoop::Select(size_t level, int item, bool byMouse)
{
    Level& l = m_levels[level];
    if (l.selected == item)
        return;
    l.selected = item;
    Repaint(level);
    const MenuItem* entry = ItemAt(l.menu, item);
    if (!entry)
        return;
    UINT flags = (entry->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_OWNERDRAW)) | MF_HILITE |
                 (byMouse ? MF_MOUSESELECT : 0);
    UINT id = entry->Sub() ? static_cast<UINT>(item) : static_cast<UINT>(entry->id);
    Notify(WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(flags)), reinterpret_cast<LPARAM>(l.menu));
}

// Moves the selection of `level` to the next usable item in `direction`, wrapping around.
void MenuLoop::Step(size_t level, int direction)
{
    Menu* menu = Find(m_levels[level].menu);
    int count = menu ? static_cast<int>(menu->items.size()) : 0;
    int at = m_levels[level].selected;
    for (int tries = 0; tries < count; ++tries) {
        at = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
        if (Usable(&menu->items[static_cast<size_t>(at)])) {
            Select(level, at, false);
            return;
        }
    }
}

void MenuLoop::Choose(size_t level, int item, bool fromKeyboard)
{
    const MenuItem* entry = ItemAt(m_levels[level].menu, item);
    if (!Usable(entry))
        return;
    if (entry->Sub()) {
        OpenSubmenu(level, item, fromKeyboard);
        return;
    }
    m_chosen = static_cast<UINT>(entry->id);
    m_done = true;
}

// The pointer rested `kShowDelay` on the selection of `level`: a submenu of another item
// closes, the selected item's submenu opens.
void MenuLoop::Settle(size_t level)
{
    int selected = m_levels[level].selected;
    if (m_levels.size() > level + 1 && m_levels[level + 1].parentItem != selected)
        CloseFrom(level + 1);
    const MenuItem* entry = ItemAt(m_levels[level].menu, selected);
    if (m_levels.size() == level + 1 && Usable(entry) && entry->Sub())
        OpenSubmenu(level, selected, false);
}

// ---- the bar ----

int MenuLoop::FirstUsableTitle() const
{
    Menu* menu = Find(m_barMenu);
    for (size_t i = 0; menu && i < menu->items.size(); ++i) {
        if (Usable(&menu->items[i]))
            return static_cast<int>(i);
    }
    return -1;
}

int MenuLoop::TitleWithMnemonic(const std::string& key) const
{
    Menu* menu = Find(m_barMenu);
    for (size_t i = 0; menu && !key.empty() && i < menu->items.size(); ++i) {
        if (Usable(&menu->items[i]) && menus::detail::Mnemonic(menu->items[i].text) == key)
            return static_cast<int>(i);
    }
    return -1;
}

void MenuLoop::SelectTitle(int title)
{
    const MenuItem* entry = ItemAt(m_barMenu, title);
    if (!entry)
        return;
    m_barItem = title;
    RepaintBar();
    UINT flags = (entry->flags & (MF_GRAYED | MF_DISABLED | MF_POPUP)) | MF_HILITE;
    UINT id = entry->Sub() ? static_cast<UINT>(title) : static_cast<UINT>(entry->id);
    Notify(WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(flags)), reinterpret_cast<LPARAM>(m_barMenu));
}

void MenuLoop::ActivateTitle(int title, bool fromKeyboard)
{
    const MenuItem* entry = ItemAt(m_barMenu, title);
    if (!Usable(entry))
        return;
    CloseFrom(0);
    SelectTitle(title);
    HMENU sub = entry->Sub();
    if (!sub) {
        m_chosen = static_cast<UINT>(entry->id);  // a command right on the bar
        m_done = true;
        return;
    }
    std::vector<RECT> rects = BarLayout(m_bar);
    if (title >= static_cast<int>(rects.size()))
        return;
    POINT corner{rects[static_cast<size_t>(title)].left, rects[static_cast<size_t>(title)].bottom};
    ::ClientToScreen(m_bar, &corner);
    OpenLevel(sub, corner.x, corner.y, title, fromKeyboard, 0);
}

// Left and Right on the bar, or past the edge of the first popup: the neighbouring title.
void MenuLoop::MoveTitle(int direction, bool open)
{
    Menu* menu = Find(m_barMenu);
    int count = menu ? static_cast<int>(menu->items.size()) : 0;
    int at = m_barItem;
    for (int tries = 0; tries < count; ++tries) {
        at = (at + direction + count) % count;
        if (!Usable(&menu->items[static_cast<size_t>(at)]))
            continue;
        const MenuItem& title = menu->items[static_cast<size_t>(at)];
        if (open && title.Sub())
            ActivateTitle(at, true);
        else {
            CloseFrom(0);
            SelectTitle(at);
        }
        return;
    }
}

// ---- keyboard ----

void MenuLoop::OnKeyDown(MSG& msg)
{
    UINT vk = static_cast<UINT>(msg.wParam & 0xff);
    if (!m_keyboard) {
        m_keyboard = true;
        RepaintBar();
        for (size_t i = 0; i < m_levels.size(); ++i)
            Repaint(i);
    }
    if (vk == VK_MENU || vk == VK_F10) {
        if (!(msg.lParam & (LPARAM{1} << 30)))
            m_menuKey = vk;
        return;
    }
    if (vk == VK_SHIFT || vk == VK_CONTROL)
        return;
    m_menuKey = 0;
    if (m_levels.empty()) {
        // Only a title is selected (bar mode).
        switch (vk) {
        case VK_LEFT: MoveTitle(-1, false); return;
        case VK_RIGHT: MoveTitle(1, false); return;
        case VK_DOWN:
        case VK_UP:
        case VK_RETURN: ActivateTitle(m_barItem, true); return;
        case VK_ESCAPE: m_done = true; return;
        default: ::TranslateMessage(&msg); return;
        }
    }
    size_t deepest = m_levels.size() - 1;
    Level& level = m_levels[deepest];
    const MenuItem* selected = ItemAt(level.menu, level.selected);
    switch (vk) {
    case VK_DOWN:
    case VK_UP:
        ::KillTimer(level.popup, kHoverTimer);
        Step(deepest, vk == VK_DOWN ? 1 : -1);
        return;
    case VK_HOME:
    case VK_END:
        ::KillTimer(level.popup, kHoverTimer);
        level.selected = -1;  // Step starts from the first or last item
        Step(deepest, vk == VK_HOME ? 1 : -1);
        return;
    case VK_RIGHT:
        if (Usable(selected) && selected->Sub())
            OpenSubmenu(deepest, level.selected, true);
        else if (m_bar)
            MoveTitle(1, true);
        return;
    case VK_LEFT:
        if (deepest > 0)
            CloseFrom(deepest);
        else if (m_bar)
            MoveTitle(-1, true);
        return;
    case VK_RETURN:
        Choose(deepest, level.selected, true);
        return;
    case VK_ESCAPE:
        if (deepest > 0 || m_bar)
            CloseFrom(deepest);  // on the bar the title stays selected
        else
            m_done = true;
        return;
    default:
        ::TranslateMessage(&msg);
        return;
    }
}

void MenuLoop::OnKeyUp(UINT vk)
{
    if (vk == m_menuKey && vk != 0)
        m_done = true;  // Alt or F10 tapped again leaves the menu
    if (vk == VK_MENU || vk == VK_F10)
        m_menuKey = 0;
}

void MenuLoop::OnCharacter(UINT character, bool system)
{
    std::string key = menus::detail::MnemonicOfCharacter(character);
    if (key.empty() || key == " ")
        return;
    if (!m_levels.empty()) {
        if (PopupMnemonic(m_levels.size() - 1, key) || !system)
            return;
    }
    if (!m_bar)
        return;
    int title = TitleWithMnemonic(key);
    if (title >= 0)
        ActivateTitle(title, true);
}

// A letter in an open popup: the one item with that mnemonic is chosen (or its submenu
// opened); several items sharing it are selected in turn.
bool MenuLoop::PopupMnemonic(size_t level, const std::string& key)
{
    Menu* menu = Find(m_levels[level].menu);
    std::vector<int> matches;
    for (size_t i = 0; menu && i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (Usable(&item) && !(item.flags & MF_OWNERDRAW) && menus::detail::Mnemonic(item.text) == key)
            matches.push_back(static_cast<int>(i));
    }
    if (matches.empty())
        return false;
    if (matches.size() == 1) {
        Choose(level, matches.front(), true);
        return true;
    }
    int selected = m_levels[level].selected;
    auto next = std::upper_bound(matches.begin(), matches.end(), selected);
    Select(level, next == matches.end() ? matches.front() : *next, false);
    return true;
}

// ---- mouse ----

int MenuLoop::LevelAt(POINT screen) const
{
    for (size_t i = m_levels.size(); i-- > 0;) {
        RECT r;
        ::GetWindowRect(m_levels[i].popup, &r);
        if (::PtInRect(&r, screen))
            return static_cast<int>(i);
    }
    return -1;
}

int MenuLoop::TitleAt(POINT screen) const
{
    if (!m_bar)
        return -1;
    POINT p = screen;
    ::ScreenToClient(m_bar, &p);
    RECT client;
    ::GetClientRect(m_bar, &client);
    if (!::PtInRect(&client, p))
        return -1;
    std::vector<RECT> rects = BarLayout(m_bar);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (::PtInRect(&rects[i], p))
            return static_cast<int>(i);
    }
    return -1;
}

void MenuLoop::OnMouseMove(POINT screen)
{
    int at = LevelAt(screen);
    if (at < 0) {
        int title = TitleAt(screen);
        if (title < 0 || title == m_barItem || !Usable(ItemAt(m_barMenu, title)))
            return;
        if (m_levels.empty())
            SelectTitle(title);  // a title selected from the keyboard follows the pointer
        else
            ActivateTitle(title, false);  // with a popup open, the pointed title's opens at once
        return;
    }
    auto level = static_cast<size_t>(at);
    // The pointer in a submenu keeps the chain above it selected.
    for (size_t k = level; k-- > 0;) {
        ::KillTimer(m_levels[k].popup, kHoverTimer);
        Select(k, m_levels[k + 1].parentItem, true);
    }
    POINT client = screen;
    ::ScreenToClient(m_levels[level].popup, &client);
    int item = HitItem(m_levels[level], client);
    const MenuItem* entry = ItemAt(m_levels[level].menu, item);
    if (!entry || entry->Separator())
        return;
    HWND popup = m_levels[level].popup;
    if (item == m_levels[level].selected) {
        if (m_levels.size() > level + 1 && m_levels[level + 1].parentItem == item)
            ::KillTimer(popup, kHoverTimer);  // back on the item whose submenu is open: it stays
        return;
    }
    Select(level, item, true);
    bool opens = Usable(entry) && entry->Sub();
    bool closes = m_levels.size() > level + 1;
    if (opens || closes)
        ::SetTimer(popup, kHoverTimer, kShowDelay, nullptr);
    else
        ::KillTimer(popup, kHoverTimer);
}

void MenuLoop::OnButton(POINT screen, UINT message)
{
    bool down = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
                message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN;
    bool chooses = message == WM_LBUTTONUP || (!m_bar && (m_flags & TPM_RIGHTBUTTON) && message == WM_RBUTTONUP);
    int at = LevelAt(screen);
    if (at >= 0) {
        auto level = static_cast<size_t>(at);
        POINT client = screen;
        ::ScreenToClient(m_levels[level].popup, &client);
        int item = HitItem(m_levels[level], client);
        if (chooses && item >= 0)
            Choose(level, item, false);  // a submenu opens at once
        return;
    }
    int title = TitleAt(screen);
    if (title >= 0) {
        if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK)
            return;
        if (title == m_barItem && !m_levels.empty())
            m_done = true;  // a press on the open title closes the menu
        else
            ActivateTitle(title, false);
        return;
    }
    if (!down)
        return;
    m_done = true;  // a press anywhere else dismisses
    // With no popup open (Esc closed it, or Alt only selected a title) the menu looks closed
    // already: the press is not spent on dismissing it but goes on to where it points.
    if (m_bar && m_levels.empty())
        m_replay = Press{screen, ButtonOf(m_pressMessage)};
}

// ---- windows ---------------------------------------------------------------------------------

const Level* LevelOfPopup(HWND popup, const MenuLoop** owner)
{
    for (const MenuLoop* loop : t_loops) {
        for (const Level& level : loop->Levels()) {
            if (level.popup == popup) {
                *owner = loop;
                return &level;
            }
        }
    }
    return nullptr;
}

const MenuLoop* LoopOfBar(HWND bar)
{
    for (const MenuLoop* loop : t_loops) {
        if (loop->Bar() == bar)
            return loop;
    }
    return nullptr;
}

void PaintPopup(HWND hwnd, HDC dc)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    classic::RaisedPanel(dc, client, ::GetSysColor(COLOR_MENU));
    const MenuLoop* loop = nullptr;
    const Level* level = LevelOfPopup(hwnd, &loop);
    Menu* menu = level ? Find(level->menu) : nullptr;
    if (!menu)
        return;
    HWND owner = loop->Owner();
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    for (size_t i = 0; i < menu->items.size() && i < level->rects.size(); ++i) {
        const MenuItem& item = menu->items[i];
        bool selected = static_cast<int>(i) == level->selected;
        if (item.flags & MF_OWNERDRAW) {
            DRAWITEMSTRUCT draw;
            draw.CtlType = ODT_MENU;
            draw.itemID = static_cast<UINT>(item.id);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = (selected ? ODS_SELECTED : 0) | ((item.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                             ((item.flags & MF_DISABLED) ? ODS_DISABLED : 0) |
                             ((item.flags & MF_CHECKED) ? ODS_CHECKED : 0);
            draw.hwndItem = reinterpret_cast<HWND>(level->menu);
            draw.hDC = dc;
            draw.rcItem = level->rects[i];
            draw.itemData = item.data;
            t_ownerDrawMenu = level->menu;
            ::SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
            t_ownerDrawMenu = nullptr;
            continue;
        }
        classic::MenuItem(dc, level->rects[i], item.text.c_str(), item.flags, selected,
                          static_cast<int>(i) == menu->defaultItem, loop->Keyboard());
    }
    ::SelectObject(dc, old);
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        return controls::detail::PaintWith(hwnd, [&](HDC dc) { PaintPopup(hwnd, dc); });
    case WM_ERASEBKGND:
        return TRUE;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void PaintBar(HWND hwnd, HDC dc)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    classic::Fill(dc, client, ::GetSysColor(COLOR_MENU));
    Menu* menu = Find(::GetMenu(::GetParent(hwnd)));
    if (!menu)
        return;
    const MenuLoop* loop = LoopOfBar(hwnd);
    std::vector<RECT> rects = BarLayout(hwnd);
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    for (size_t i = 0; i < rects.size(); ++i) {
        auto state = classic::TitleState::Plain;
        if (loop && loop->BarItem() == static_cast<int>(i))
            state = loop->Levels().empty() ? classic::TitleState::Selected : classic::TitleState::Open;
        classic::MenuBarTitle(dc, rects[i], menu->items[i].text.c_str(), menu->items[i].flags, state,
                              loop && loop->Keyboard());
    }
    ::SelectObject(dc, old);
}

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        return controls::detail::PaintWith(hwnd, [&](HDC dc) { PaintBar(hwnd, dc); });
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        std::vector<RECT> rects = BarLayout(hwnd);
        for (size_t i = 0; i < rects.size(); ++i) {
            if (::PtInRect(&rects[i], p)) {
                menus::detail::TrackBarFromMouse(hwnd, static_cast<int>(i));
                break;
            }
        }
        return 0;
    }
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

HWND FindBar(HWND top)
{
    for (HWND child = ::GetWindow(top, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (menus::detail::IsMenuBar(child) && ::IsWindowVisible(child))
            return child;
    }
    return nullptr;
}

void PostChoice(HWND frame, UINT chosen)
{
    if (chosen)
        ::PostMessage(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
}

void KeyMenu(HWND top, UINT character)
{
    menus::detail::TrackBarFromKeyboard(top, character);
}

} // namespace

// ---- entry points ----------------------------------------------------------------------------

namespace menus::detail {

UINT TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    if (!Find(menu))
        return 0;
    MenuLoop loop(owner, flags, nullptr);
    return loop.Run([menu, x, y](MenuLoop& l) { l.OpenFirstLevel(menu, x, y); });
}

void TrackBarFromMouse(HWND bar, int title)
{
    HWND frame = ::GetParent(bar);
    if (!Find(::GetMenu(frame)))
        return;
    MenuLoop loop(frame, 0, bar);
    PostChoice(frame, loop.Run([title](MenuLoop& l) { l.ActivateTitle(title, false); }));
}

void TrackBarFromKeyboard(HWND top, UINT character)
{
    HWND bar = FindBar(top);
    if (!bar || !Find(::GetMenu(top)) || !t_loops.empty())
        return;
    std::string key = MnemonicOfCharacter(character);
    if (key == " ")
        return;  // Alt+Space asks for the window menu, which the layer's frames do not have
    MenuLoop loop(top, 0, bar);
    int title = key.empty() ? loop.FirstUsableTitle() : loop.TitleWithMnemonic(key);
    if (title < 0)
        return;  // no title has that mnemonic: the key does nothing
    loop.SetKeyboard();
    UINT chosen = loop.Run([title, &key](MenuLoop& l) {
        if (key.empty())
            l.SelectTitle(title);
        else
            l.ActivateTitle(title, true);
    });
    PostChoice(top, chosen);
}

bool IsMenuBar(HWND hwnd)
{
    char name[32] = {};
    ::GetClassName(hwnd, name, sizeof name);
    return std::string(name) == kBarClass;
}

bool EndLoop()
{
    if (t_loops.empty())
        return false;
    t_loops.back()->End();
    ::PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the loop if it waits
    return true;
}

} // namespace menus::detail

namespace menus {

HWND TrackingWindow()
{
    if (t_loops.empty() || t_loops.back()->Levels().empty())
        return nullptr;
    return t_loops.back()->Levels().back().popup;
}

HWND TrackingOwner()
{
    return t_loops.empty() ? nullptr : t_loops.back()->Owner();
}

std::vector<HMENU> OpenMenus()
{
    std::vector<HMENU> open;
    if (!t_loops.empty()) {
        for (const Level& level : t_loops.back()->Levels())
            open.push_back(level.menu);
    }
    return open;
}

int SelectedTitle(HWND bar)
{
    const MenuLoop* loop = LoopOfBar(bar);
    return loop ? loop->BarItem() : -1;
}

int SelectedItem()
{
    if (t_loops.empty() || t_loops.back()->Levels().empty())
        return -1;
    return t_loops.back()->Levels().back().selected;
}

HMENU CurrentOwnerDrawMenu()
{
    return t_ownerDrawMenu;
}

RECT PopupItemRect(int position)
{
    if (t_loops.empty() || t_loops.back()->Levels().empty())
        return RECT{};
    const Level& level = t_loops.back()->Levels().back();
    if (position < 0 || position >= static_cast<int>(level.rects.size()))
        return RECT{};
    return level.rects[static_cast<size_t>(position)];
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
    return kBarHeight;
}

int MenuShowDelay()
{
    return static_cast<int>(kShowDelay);
}

} // namespace menus

BOOL EndMenu()
{
    return menus::detail::EndLoop() ? TRUE : FALSE;
}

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
    window::SetKeyMenuHandler(&KeyMenu);
}

} // namespace controls::detail
