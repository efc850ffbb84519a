#include "docking/CTrueColorToolBar.h"

#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ResourceLoading.h"
#include "platform/mfc/MessageMap.h"

IMPLEMENT_DYNAMIC(CTrueColorToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CTrueColorToolBar, CToolBar)
    ON_NOTIFY_REFLECT(TBN_DROPDOWN, &CTrueColorToolBar::OnToolbarDropDown)
END_MESSAGE_MAP()

BOOL CTrueColorToolBar::LoadTrueColorToolBar(int buttonWidth, UINT normalId, UINT hotId, UINT disabledId)
{
    if (!SetTrueColorImageList(TB_SETIMAGELIST, normalId, buttonWidth))
        return FALSE;
    if (hotId && !SetTrueColorImageList(TB_SETHOTIMAGELIST, hotId, buttonWidth))
        return FALSE;
    if (disabledId && !SetTrueColorImageList(TB_SETDISABLEDIMAGELIST, disabledId, buttonWidth))
        return FALSE;
    return TRUE;
}

bool CTrueColorToolBar::KeyColourOf(HBITMAP dib, COLORREF& key)
{
    DIBSECTION section{};
    if (!dib || ::GetObject(dib, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel < 24)
        return false;
    const auto* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
    key = RGB(bits[2], bits[1], bits[0]);
    return true;
}

BOOL CTrueColorToolBar::SetTrueColorImageList(UINT message, UINT bitmapId, int buttonWidth)
{
    if (buttonWidth <= 0 || !m_hWnd)
        return FALSE;
    auto* bitmap = static_cast<HBITMAP>(::LoadImage(nullptr, MAKEINTRESOURCE(bitmapId), IMAGE_BITMAP, 0, 0,
                                                    LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
    if (!bitmap)
        return FALSE;
    BITMAP info{};
    COLORREF key = 0;
    const bool readable = ::GetObject(bitmap, sizeof(info), &info) != 0 && KeyColourOf(bitmap, key);
    const int count = readable ? info.bmWidth / buttonWidth : 0;
    const int slot = message == TB_SETHOTIMAGELIST ? 1 : message == TB_SETDISABLEDIMAGELIST ? 2 : 0;
    CImageList& list = m_lists[slot];
    bool ok = readable && count > 0 && list.Create(buttonWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, count, 0);
    if (ok) {
        CBitmap strip;
        strip.Attach(bitmap);
        ok = list.Add(&strip, key) >= 0;
        strip.Detach();
    }
    ::DeleteObject(bitmap);
    if (!ok) {
        list.DeleteImageList();
        return FALSE;
    }
    SendMessage(message, 0, reinterpret_cast<LPARAM>(list.GetSafeHandle()));
    Invalidate();
    return TRUE;
}

void CTrueColorToolBar::AddDropDownButton(CWnd* parent, UINT buttonId, UINT menuId)
{
    if (!m_bDropDown) {
        GetToolBarCtrl().SetExtendedStyle(GetToolBarCtrl().GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
        m_bDropDown = true;
    }
    const int index = CommandToIndex(buttonId);
    if (index >= 0)
        SetButtonStyle(index, GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    m_lstDropDownButton.push_back(stDropDownInfo{buttonId, menuId, parent});
}

void CTrueColorToolBar::OnToolbarDropDown(NMHDR* header, LRESULT* result)
{
    *result = TBDDRET_DEFAULT;
    const auto* note = reinterpret_cast<const NMTOOLBAR*>(header);
    for (const stDropDownInfo& info : m_lstDropDownButton) {
        if (info.uButtonID != static_cast<UINT>(note->iItem))
            continue;
        HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(info.uMenuID));
        if (!menu)
            return;
        RECT r{};
        SendMessage(TB_GETRECT, static_cast<WPARAM>(note->iItem), reinterpret_cast<LPARAM>(&r));
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.right));
        if (HMENU popup = ::GetSubMenu(menu, 0)) {
            HWND owner = info.pParent ? info.pParent->GetSafeHwnd() : ::GetParent(m_hWnd);
            ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_VERTICAL, r.left, r.bottom, 0, owner, &r);
        }
        ::DestroyMenu(menu);
        return;
    }
}
