/*
 * Wraps menu handles in CMenu objects through two lookups: a process-wide map of permanent
 * wrappers that Attach fills and Detach empties, and a per-thread map of temporary wrappers.
 * FromHandle creates the temporary ones for handles nobody attached, and they live until
 * DeleteTempMap. A temporary wrapper never destroys its menu when it dies. DispatchOwnerDraw finds
 * the permanent wrapper of the menu an owner-draw message is about and calls its MeasureItem or
 * DrawItem.
 */
#include "platform/mfc/CMenu.h"

#include "platform/mfc/CWnd.h"

#include <memory>
#include <unordered_map>

namespace {

std::unordered_map<HMENU, CMenu*>& Permanent()
{
    // Function-local static, so the map is built on first use and is shared by every thread.
    static std::unordered_map<HMENU, CMenu*> map;
    return map;
}

// One table per thread. Each entry owns its wrapper, so clearing or erasing an entry deletes that
// CMenu.
thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> t_temporary;

} // namespace

CMenu::~CMenu()
{
    if (m_hMenu && !m_temporary)
        DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    auto it = Permanent().find(menu);
    return it == Permanent().end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    if (CMenu* found = FromHandlePermanent(menu))
        return found;
    // operator[] inserts an empty slot the first time a handle is seen, and the check below fills
    // it. Later calls on this thread return the same wrapper.
    auto& slot = t_temporary[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
        slot->m_temporary = true;
    }
    return slot.get();
}

void CMenu::DeleteTempMap()
{
    t_temporary.clear();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu)
        return FALSE;
    // Drops any temporary wrapper for the same handle on this thread, so lookups now reach this
    // object. The dropped wrapper's destructor leaves the menu alone because it is marked
    // temporary.
    t_temporary.erase(menu);
    m_hMenu = menu;
    // If another CMenu attaches the same handle, it replaces this entry. Detach only erases an
    // entry that still points at itself.
    Permanent()[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    if (menu && FromHandlePermanent(menu) == this)
        Permanent().erase(menu);
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    // Detaching first takes the handle out of the permanent map before the menu itself goes. With
    // no handle the result is FALSE.
    HMENU menu = Detach();
    return menu ? ::DestroyMenu(menu) : FALSE;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    return FromHandle(::GetSubMenu(m_hMenu, position));
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // The first call, with a null buffer, only measures: it returns the length without the
    // terminator, e.g. 4 for "Open". The second call fills the buffer and is given room for the
    // terminator.
    int length = ::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    char* buffer = text.GetBufferSetLength(length);
    ::GetMenuString(m_hMenu, item, buffer, length + 1, flags);
    text.ReleaseBuffer(length);
    return length;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, const void* params)
{
    return ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner ? owner->m_hWnd : nullptr, params);
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CMenu::DispatchOwnerDraw(UINT message, LPARAM lParam)
{
    // For a menu item, DRAWITEMSTRUCT carries the menu handle in hwndItem.
    if (message == WM_DRAWITEM) {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlType != ODT_MENU)
            return FALSE;
        CMenu* menu = FromHandlePermanent(reinterpret_cast<HMENU>(draw->hwndItem));
        // FALSE leaves the message to the caller when no CMenu is attached to that menu.
        if (!menu)
            return FALSE;
        menu->DrawItem(draw);
        return TRUE;
    }
    // Any other message is taken as WM_MEASUREITEM. MEASUREITEMSTRUCT names no menu, so the menu
    // comes from menus::CurrentOwnerDrawMenu().
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure->CtlType != ODT_MENU)
        return FALSE;
    CMenu* menu = FromHandlePermanent(menus::CurrentOwnerDrawMenu());
    if (!menu)
        return FALSE;
    menu->MeasureItem(measure);
    return TRUE;
}
