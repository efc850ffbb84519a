/*
 * CMenu forwards each menu call to the matching Win32 function on m_hMenu. Attach and Detach tie
 * the handle to this object so FromHandle and owner-draw routing can find it. CreateMenu,
 * CreatePopupMenu and LoadMenu all go through Attach, so each fails on an object that already
 * holds a menu, or when the system returns no handle. Copying is deleted because two objects
 * holding one handle would both destroy it.
 */
#pragma once
// The framework's menu object over a menu handle, with owner-drawn items routed to
// MeasureItem/DrawItem of the CMenu attached to the menu.
#include "platform/base/CString.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/CObject.h"

class CWnd;

class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Public so Win32 calls can take it directly; setting it by hand skips the handle maps.
    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // Never null for a non-null handle. It returns the attached wrapper if there is one, else a
    // temporary one owned by this thread until DeleteTempMap.
    static CMenu* FromHandle(HMENU menu);
    // Finds attached wrappers only; null for any other handle.
    static CMenu* FromHandlePermanent(HMENU menu);
    static void DeleteTempMap();
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(UINT id) { return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(id))); }
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::InsertMenu(m_hMenu, position, flags, id, text); }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::ModifyMenu(m_hMenu, position, flags, id, text); }
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    // ::GetMenuItemCount returns -1 on error, and this cast turns that into the largest UINT.
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    // For an item that opens a submenu, ::GetMenuItemID gives (UINT)-1 rather than an id.
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    // The returned wrapper may be temporary, so it must not be kept past DeleteTempMap.
    CMenu* GetSubMenu(int position) const;
    UINT EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
    UINT CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE) { return ::SetMenuDefaultItem(m_hMenu, item, byPosition); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);
    BOOL TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, const void* params = nullptr);

    // Owner-drawn items of this menu.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

    // Gives WM_MEASUREITEM/WM_DRAWITEM of a menu item to the CMenu of the menu being drawn.
    static BOOL DispatchOwnerDraw(UINT message, LPARAM lParam);

private:
    // Set only by FromHandle. A wrapper with this flag never destroys its menu.
    bool m_temporary = false;
};
