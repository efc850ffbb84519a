/*
 * Keeps a tab strip in step with the MDI children. Each tab's item data holds a view window
 * pointer, and ViewOfTab turns a tab index back into that view. Adding, choosing or cycling tabs
 * goes through ActivateTabByIndex and ActivateFrameOf, which sends WM_MDIACTIVATE for the view's
 * parent frame, and the derived class then hears of it through OnTabActivate. Removing a tab also
 * drops the frame's entries from the parallel m_frames and m_itemIds lists.
 */
#include "docking/CTabMDIFrameWnd.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CTabMDIFrameWnd, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CTabMDIFrameWnd, CMDIFrameWnd)
    ON_NOTIFY(NM_CLICK, kTabStripId, &CTabMDIFrameWnd::OnTabClick)
    ON_NOTIFY(NM_DBLCLK, kTabStripId, &CTabMDIFrameWnd::OnTabDblClk)
    ON_NOTIFY(TabNotifySelChanged, kTabStripId, &CTabMDIFrameWnd::OnTabSelChange)
END_MESSAGE_MAP()

CTabMDIFrameWnd::~CTabMDIFrameWnd()
{
    if (m_tabCtrl.GetSafeHwnd())
        m_tabCtrl.DestroyWindow();
}

CWnd* CTabMDIFrameWnd::ViewOfTab(int index) const
{
    DWORD_PTR data = 0;
    // GetItemData answers a negative value for an index the strip does not hold, so an
    // out-of-range index yields null.
    if (m_tabCtrl.GetItemData(index, data) < 0)
        return nullptr;
    return reinterpret_cast<CWnd*>(data);
}

void CTabMDIFrameWnd::ActivateFrameOf(CWnd* view)
{
    // Without an MDI client there is nowhere to send WM_MDIACTIVATE; a view with no parent frame
    // is ignored the same way.
    if (!view || !m_hWndMDIClient)
        return;
    CFrameWnd* frame = view->GetParentFrame();
    if (frame)
        ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetSafeHwnd()), 0);
}

BOOL CTabMDIFrameWnd::AddTab(CString title, CWnd* view, CString)
{
    const int index = m_tabCtrl.InsertItem(m_tabCtrl.GetItemCount(), title.GetString(), reinterpret_cast<DWORD_PTR>(view));
    if (index < 0)
        return FALSE;
    m_tabCtrl.SetCurSel(index);
    ActivateFrameOf(view);
    OnTabActivate(view, 1);
    return TRUE;
}

int CTabMDIFrameWnd::FindTab(CWnd* view) const
{
    for (int i = 0; i < m_tabCtrl.GetItemCount(); ++i) {
        if (ViewOfTab(i) == view)
            return i;
    }
    return -1;
}

BOOL CTabMDIFrameWnd::ActivateTabByIndex(int index)
{
    if (index < 0 || index >= m_tabCtrl.GetItemCount())
        return FALSE;
    if (m_tabCtrl.GetCurSel() != index)
        m_tabCtrl.SetCurSel(index);
    ActivateFrameOf(ViewOfTab(index));
    return TRUE;
}

BOOL CTabMDIFrameWnd::ActivateTab(CWnd* view)
{
    const int index = FindTab(view);
    if (index < 0)
        return FALSE;
    if (index == m_tabCtrl.GetCurSel())
        return TRUE;
    m_tabCtrl.SetCurSel(index);
    ActivateTabByIndex(index);
    return TRUE;
}

BOOL CTabMDIFrameWnd::RemoveTab(CWnd* view)
{
    const int index = FindTab(view);
    if (index < 0)
        return FALSE;
    m_tabCtrl.DeleteItem(index);
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    RemoveFrameEntries(dynamic_cast<CMDIChildWnd*>(frame));
    return TRUE;
}

void CTabMDIFrameWnd::RemoveFrameEntries(CMDIChildWnd* frame)
{
    // Walking from the end means an erase leaves the indices still to visit unchanged, so every
    // entry for the frame goes, duplicates included. An id is dropped only where m_itemIds reaches
    // that far.
    for (std::size_t i = m_frames.size(); i-- > 0;) {
        if (m_frames[i] != frame)
            continue;
        m_frames.erase(m_frames.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < m_itemIds.size())
            m_itemIds.erase(m_itemIds.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CTabMDIFrameWnd::RecalcLayout(BOOL notify)
{
    // Counted before the base lays out, so a change shows that the base docked the strip itself
    // and its band must not be taken a second time.
    const UINT docked = m_tabCtrl.GetDockCount();
    CMDIFrameWnd::RecalcLayout(notify);
    // The base lays out the control bars and gives the rest to the MDI client; unless it docked
    // the strip too, the strip takes its side of that rest (WM_SIZEPARENT) and the client keeps
    // what is left. The strip's own visibility counts, not the frame's: a frame laid out before
    // it is first shown (maximised at start-up, with a recovered map's tab) keeps that layout.
    if (!m_tabCtrl.GetSafeHwnd() || !m_hWndMDIClient || !(m_tabCtrl.GetStyle() & WS_VISIBLE) ||
        m_tabCtrl.GetDockCount() != docked)
        return;
    // The rect starts as the MDI client's current area in frame client coordinates; the strip's
    // WM_SIZEPARENT handler takes its band off it.
    AFX_SIZEPARENTPARAMS layout;
    ::GetWindowRect(m_hWndMDIClient, &layout.rect);
    ScreenToClient(&layout.rect);
    m_tabCtrl.SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    const RECT& r = layout.rect;
    ::MoveWindow(m_hWndMDIClient, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CTabMDIFrameWnd::ActivateNextChild(bool previous)
{
    const int count = m_tabCtrl.GetSafeHwnd() ? m_tabCtrl.GetItemCount() : 0;
    if (count < 2) {
        CMDIFrameWnd::ActivateNextChild(previous);
        return;
    }
    // With no current tab (-1), counting starts at 0. Worked: with 3 tabs and current 0, next
    // gives (0+1)%3 = 1 and previous gives (0+2)%3 = 2, so adding count-1 steps back without going
    // negative.
    const int current = std::max(0, m_tabCtrl.GetCurSel());
    const int next = (current + (previous ? count - 1 : 1)) % count;
    if (!ActivateTabByIndex(next))
        return;
    OnTabActivate(ViewOfTab(next), 0);
}

void CTabMDIFrameWnd::OnTabClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* note = reinterpret_cast<const CustomTabNotify*>(header);
    // Only a hit on the strip's close button counts, and the child closed is the active one rather
    // than a tab taken from the notification.
    if (note->item != TabHitClose)
        return;
    if (CMDIChildWnd* active = MDIGetActive())
        active->PostMessage(WM_CLOSE);
}

void CTabMDIFrameWnd::OnTabDblClk(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* note = reinterpret_cast<const CustomTabNotify*>(header);
    CWnd* view = ViewOfTab(note->item);
    if (!view)
        return;
    if (CFrameWnd* frame = view->GetParentFrame())
        frame->PostMessage(WM_CLOSE);
}

void CTabMDIFrameWnd::OnTabSelChange(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* note = reinterpret_cast<const CustomTabNotify*>(header);
    // A bad index from the notification stops here, before OnTabActivate could be handed a null
    // view.
    if (!ActivateTabByIndex(note->item))
        return;
    OnTabActivate(ViewOfTab(note->item), 0);
}
