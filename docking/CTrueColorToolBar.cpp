/*
 * Builds true-colour image lists for a toolbar from bitmap resources of 24 bits or more per pixel,
 * and adds drop-down menus to buttons. LoadTrueColorToolBar makes the normal list at once through
 * SetTrueColorImageList and queues the hot and disabled lists in m_pending. WindowProc makes a
 * queued list the first time an incoming message needs it, before the control handles that
 * message. The three lists stay in m_lists for the bar's lifetime because the control holds only
 * their handles. Drop-down entries are looked up by command id when TBN_DROPDOWN is reflected
 * back.
 */
#include "docking/CTrueColorToolBar.h"

#include "platform/base/Resources.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ResourceLoading.h"
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/ToolBarResources.h"

#include <algorithm>
#include <utility>

IMPLEMENT_DYNAMIC(CTrueColorToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CTrueColorToolBar, CToolBar)
    ON_NOTIFY_REFLECT(TBN_DROPDOWN, &CTrueColorToolBar::OnToolbarDropDown)
END_MESSAGE_MAP()

BOOL CTrueColorToolBar::LoadTrueColorToolBar(int buttonWidth, UINT normalId, UINT hotId, UINT disabledId)
{
    // A reload starts from an empty queue, so lists queued by an earlier call are not made over
    // the new ones.
    m_pending.clear();
    m_normalMade = SetTrueColorImageList(TB_SETIMAGELIST, normalId, buttonWidth);
    if (!m_normalMade)
        return FALSE;
    // Drawing a strip's pictures takes longer than anything else the bar does before the window
    // is first shown; the hot and disabled strips wait until they are needed. A strip that is
    // not there at all fails here, as when it was loaded at once.
    const std::pair<UINT, UINT> later[] = {{TB_SETHOTIMAGELIST, hotId}, {TB_SETDISABLEDIMAGELIST, disabledId}};
    for (const auto& [message, id] : later) {
        if (!id)
            continue;
        // Only the resource's presence is checked here; its pictures are read when the list is
        // made. A missing bitmap empties the queue, so neither deferred list is made afterwards.
        if (!resources::Find(nullptr, RT_BITMAP, resources::Name(id))) {
            m_pending.clear();
            return FALSE;
        }
        m_pending.push_back(PendingList{message, id, buttonWidth});
    }
    return TRUE;
}

BOOL CTrueColorToolBar::LoadToolBarInTrueColor(UINT toolBarId, int buttonWidth, UINT normalId, UINT hotId,
                                               UINT disabledId)
{
    ToolBarResource resource;
    if (!m_hWnd || !FindToolBarResource(toolBarId, resource))
        return FALSE;
    SetSizes(SIZE{resource.imageSize.cx + 7, resource.imageSize.cy + 7}, resource.imageSize);
    if (!SetButtons(resource.commands.data(), static_cast<int>(resource.commands.size())))
        return FALSE;
    // A missing hot or disabled bitmap leaves the normal pictures shown, as they are.
    if (LoadTrueColorToolBar(buttonWidth, normalId, hotId, disabledId) || m_normalMade)
        return TRUE;
    // Reached only when the normal list could not be made; the resource's own strip is shown
    // instead.
    return LoadToolBar(toolBarId);
}

bool CTrueColorToolBar::PicturesPending(bool hot) const
{
    const UINT message = hot ? TB_SETHOTIMAGELIST : TB_SETDISABLEDIMAGELIST;
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [message](const PendingList& list) { return list.message == message; });
}

void CTrueColorToolBar::MakePending(UINT message)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->message != message)
            continue;
        const PendingList list = *it;
        // Copied out before the erase, since the iterator is invalid afterwards; only the first
        // entry for the message is made.
        m_pending.erase(it);
        SetTrueColorImageList(list.message, list.bitmapId, list.buttonWidth);
        return;
    }
}

LRESULT CTrueColorToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Each case runs before the base handler, so the paint, mouse move or TB_GET*IMAGELIST the
    // control is about to handle already finds its list in place.
    if (!m_pending.empty()) {
        switch (message) {
        case WM_PAINT:
        case WM_PRINTCLIENT:
        case TB_GETDISABLEDIMAGELIST: MakePending(TB_SETDISABLEDIMAGELIST); break;
        case WM_MOUSEMOVE:
        case TB_GETHOTIMAGELIST: MakePending(TB_SETHOTIMAGELIST); break;
        case TB_SETHOTIMAGELIST:
        case TB_SETDISABLEDIMAGELIST:
            // A list set from outside replaces the one still to be made.
            std::erase_if(m_pending, [message](const PendingList& list) { return list.message == message; });
            break;
        default: break;
        }
    }
    return CToolBar::WindowProc(message, wParam, lParam);
}

bool CTrueColorToolBar::KeyColourOf(HBITMAP dib, COLORREF& key)
{
    DIBSECTION section{};
    if (!dib || ::GetObject(dib, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel < 24)
        return false;
    const auto* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
    // Pixel bytes are stored blue, green, red, hence the reversed order into RGB.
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
    // Worked: a strip 160 pixels wide with buttonWidth 16 gives 10 pictures; a strip narrower than
    // one button gives 0 and the load fails.
    const int count = readable ? info.bmWidth / buttonWidth : 0;
    // The slot follows the message: hot 1, disabled 2, and anything else, such as TB_SETIMAGELIST,
    // 0.
    const int slot = message == TB_SETHOTIMAGELIST ? 1 : message == TB_SETDISABLEDIMAGELIST ? 2 : 0;
    CImageList& list = m_lists[slot];
    bool ok = readable && count > 0 && list.Create(buttonWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, count, 0);
    if (ok) {
        CBitmap strip;
        // The wrapper only borrows the handle for Add and is detached before it leaves scope, so
        // the single DeleteObject below frees the DIB on every path.
        strip.Attach(bitmap);
        ok = list.Add(&strip, key) >= 0;
        strip.Detach();
    }
    ::DeleteObject(bitmap);
    if (!ok) {
        // On failure the slot's list is dropped, so the control is never handed a half-built list.
        list.DeleteImageList();
        return FALSE;
    }
    SendMessage(message, 0, reinterpret_cast<LPARAM>(list.GetSafeHandle()));
    Invalidate();
    return TRUE;
}

void CTrueColorToolBar::AddDropDownButton(CWnd* parent, UINT buttonId, UINT menuId)
{
    // The extended style that draws the arrows is set once per bar.
    if (!m_bDropDown) {
        GetToolBarCtrl().SetExtendedStyle(GetToolBarCtrl().GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
        m_bDropDown = true;
    }
    const int index = CommandToIndex(buttonId);
    // An id with no button yet still gets its entry, but no arrow style.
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
        // TB_GETRECT gives client coordinates; both corners go to screen coordinates for
        // TrackPopupMenu.
        SendMessage(TB_GETRECT, static_cast<WPARAM>(note->iItem), reinterpret_cast<LPARAM>(&r));
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.right));
        // The menu opens at the button's bottom-left corner. The loaded menu is destroyed after
        // TrackPopupMenu returns, so each drop-down loads it afresh.
        if (HMENU popup = ::GetSubMenu(menu, 0)) {
            // With no parent given, the toolbar's parent window receives the menu's commands.
            HWND owner = info.pParent ? info.pParent->GetSafeHwnd() : ::GetParent(m_hWnd);
            ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_VERTICAL, r.left, r.bottom, 0, owner, &r);
        }
        ::DestroyMenu(menu);
        return;
    }
}
