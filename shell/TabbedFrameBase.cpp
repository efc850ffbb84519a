/*
 * Keeps a row of tabs, one per item view, over the MDI client area and keeps that row in step with
 * the MDI child frames. ItemTabStrip stores each tab's label and view, draws the tabs with a close
 * button at the right, and hit-tests clicks. Clicks go to TabbedFrameBase through OnStripSelect,
 * OnStripClose and OnStripDoubleClick. The frame activates a tab's child frame with WM_MDIACTIVATE
 * and hides every other frame in m_frames. RecalcLayout runs after the base layout and moves the
 * strip onto the top of the MDI client, pushing the client down by the strip's height.
 */
#include "shell/TabbedFrameBase.h"

#include "platform/base/CodePage.h"
#include "platform/controls/ClassicLook.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/MessageMap.h"

#include <algorithm>

namespace {

// Cuts `text` to at most `limit` bytes without splitting a double-byte character.
CString CutAtCharacter(const CString& text, int limit)
{
    if (text.GetLength() <= limit)
        return text;
    // Each byte at 0x81 or above that still has a byte after it counts as a two-byte character, so
    // it is kept or dropped whole. For example, with limit 3 and "a" followed by two such
    // characters (5 bytes), end goes 0→1→3 and then stops, because the next step would reach 5.
    int end = 0;
    while (end < text.GetLength()) {
        const int step = (static_cast<unsigned char>(text[end]) >= 0x81 && end + 1 < text.GetLength()) ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return text.Left(end);
}

// Pixel spacing used by ItemRect: the first tab starts at kTabGap, and each tab is its text width
// plus kTabPadding on both sides.
constexpr int kTabGap = 2;
constexpr int kTabPadding = 8;

} // namespace

BEGIN_MESSAGE_MAP(ItemTabStrip, CControlBar)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL ItemTabStrip::Create(TabbedFrameBase* frame, UINT id)
{
    m_frame = frame;
    return CreateBar(WS_CHILD | WS_VISIBLE | CBRS_TOP, frame, id);
}

int ItemTabStrip::InsertItem(int index, const CString& text, CWnd* view)
{
    // An index out of range appends the tab at the end instead of failing.
    if (index < 0 || index > GetItemCount())
        index = GetItemCount();
    m_tabs.insert(m_tabs.begin() + index, Tab{CutAtCharacter(text, kMaxLabelBytes), view});
    // Shifts the selection so it stays on the same tab when a tab is inserted at or before it;
    // with no selection (-1), it stays -1.
    if (m_current >= index)
        ++m_current;
    Invalidate();
    return index;
}

BOOL ItemTabStrip::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    m_tabs.erase(m_tabs.begin() + index);
    // When the current tab is deleted, the tab that moves into its place is selected, or the new
    // last tab if there is none; emptying the strip gives -1.
    if (m_current == index)
        m_current = std::min(index, GetItemCount() - 1);
    else if (m_current > index)
        --m_current;
    Invalidate();
    return TRUE;
}

void ItemTabStrip::SetCurSel(int index)
{
    // -1 is accepted and clears the selection.
    if (index < -1 || index >= GetItemCount())
        return;
    m_current = index;
    Invalidate();
}

CWnd* ItemTabStrip::GetItemData(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_tabs[static_cast<size_t>(index)].view : nullptr;
}

CString ItemTabStrip::GetItemText(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_tabs[static_cast<size_t>(index)].text : CString();
}

void ItemTabStrip::SetItemText(int index, const CString& text)
{
    if (index < 0 || index >= GetItemCount())
        return;
    m_tabs[static_cast<size_t>(index)].text = CutAtCharacter(text, kMaxLabelBytes);
    Invalidate();
}

void ItemTabStrip::SetHeight(int height)
{
    m_height = std::max(0, height);
    Invalidate();
}

CSize ItemTabStrip::CalcFixedLayout(BOOL, BOOL)
{
    // The height asked of the frame's layout is m_height, so a height of 0 lets the strip take no
    // room.
    return CSize(32767, m_height);
}

RECT ItemTabStrip::ItemRect(int index) const
{
    // Widths depend on the text of every earlier tab, so each call measures tabs 0..index with the
    // default font. For example, labels 40 and 30 px wide give tab 0 at x 2–58 and tab 1 at
    // 60–106. Without a window, or with a bad index, the result is an empty rect.
    RECT r{0, 0, 0, 0};
    if (!m_hWnd || index < 0 || index >= GetItemCount())
        return r;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
    int x = kTabGap;
    for (int i = 0; i <= index; ++i) {
        const CString& text = m_tabs[static_cast<size_t>(i)].text;
        SIZE extent{0, 0};
        ::GetTextExtentPoint32(dc, text, text.GetLength(), &extent);
        const int width = static_cast<int>(extent.cx) + 2 * kTabPadding;
        if (i == index)
            r = RECT{x, 2, x + width, m_height};
        x += width + kTabGap;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return r;
}

RECT ItemTabStrip::CloseButtonRect() const
{
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    // The close button is kCloseButtonWidth wide at the right edge, inset 2 px from the top, right
    // and bottom.
    return RECT{client.right - kCloseButtonWidth, 2, client.right - 2, client.bottom - 2};
}

int ItemTabStrip::HitTest(CPoint point) const
{
    // The close button is tested first so it wins over a tab under it; -5 means the close button
    // and -1 means nothing was hit.
    const RECT close = CloseButtonRect();
    if (::PtInRect(&close, point))
        return -5;
    for (int i = 0; i < GetItemCount(); ++i) {
        const RECT r = ItemRect(i);
        if (::PtInRect(&r, point))
            return i;
    }
    return -1;
}

void ItemTabStrip::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    classic::Fill(dc.m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
    // At height 0 only the background is filled, and no tabs or close button are drawn.
    if (m_height == 0)
        return;
    classic::EtchedLine(dc.m_hDC, 0, client.bottom - 2, client.right, false);
    HGDIOBJ old = ::SelectObject(dc.m_hDC, controls::DefaultFont());
    ::SetBkMode(dc.m_hDC, TRANSPARENT);
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT r = ItemRect(i);
        const bool current = i == m_current;
        // The current tab is filled with the window colour and given a full raised edge; other
        // tabs get a thinner edge starting 2 px lower.
        if (current) {
            classic::Fill(dc.m_hDC, r, ::GetSysColor(COLOR_WINDOW));
            ::DrawEdge(dc.m_hDC, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        } else {
            RECT inner = r;
            inner.top += 2;
            ::DrawEdge(dc.m_hDC, &inner, BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_RIGHT);
        }
        ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_BTNTEXT));
        const CString& text = m_tabs[static_cast<size_t>(i)].text;
        ::DrawText(dc.m_hDC, text, text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT close = CloseButtonRect();
    ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawText(dc.m_hDC, "x", 1, &close, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc.m_hDC, old);
}

void ItemTabStrip::OnLButtonDown(UINT, CPoint point)
{
    // A click on the tab that is already current does nothing.
    const int hit = HitTest(point);
    if (!m_frame)
        return;
    if (hit == -5)
        m_frame->OnStripClose();
    else if (hit >= 0 && hit != m_current)
        m_frame->OnStripSelect(hit);
}

void ItemTabStrip::OnLButtonDblClk(UINT, CPoint point)
{
    // A double-click on any tab, current or not, asks the frame to close that tab's child frame.
    const int hit = HitTest(point);
    if (m_frame && hit >= 0)
        m_frame->OnStripDoubleClick(hit);
}

IMPLEMENT_DYNAMIC(TabbedFrameBase, CMDIFrameWnd)

// ---- the frame -------------------------------------------------------------------------------

BOOL TabbedFrameBase::AddTab(CString title, CWnd* view, CString)
{
    // Appends and selects the new tab. OnTabActivate gets 1 here, while a click on the strip
    // passes 0.
    const int index = m_wndTab.InsertItem(m_wndTab.GetItemCount(), title, view);
    if (index < 0)
        return FALSE;
    m_wndTab.SetCurSel(index);
    ActivateFrameOf(view);
    OnTabActivate(view, 1);
    return TRUE;
}

void TabbedFrameBase::ActivateFrameOf(CWnd* view)
{
    // A view with no parent frame leaves the active child and every window's visibility as they
    // are.
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame)
        return;
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
    // Only the current tab's child is shown; the others wait hidden behind it.
    for (CMDIChildWnd* other : m_frames) {
        if (other != frame && other->m_hWnd && other->IsWindowVisible())
            other->ShowWindow(SW_HIDE);
    }
    ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

int TabbedFrameBase::FindTab(CWnd* view) const
{
    for (int i = 0; i < m_wndTab.GetItemCount(); ++i) {
        if (m_wndTab.GetItemData(i) == view)
            return i;
    }
    return -1;
}

BOOL TabbedFrameBase::ActivateTabByIndex(int index)
{
    if (index < 0 || index >= m_wndTab.GetItemCount())
        return FALSE;
    if (m_wndTab.GetCurSel() != index)
        m_wndTab.SetCurSel(index);
    CWnd* view = m_wndTab.GetItemData(index);
    ActivateFrameOf(view);
    return TRUE;
}

BOOL TabbedFrameBase::ActivateTab(CWnd* view)
{
    const int index = FindTab(view);
    if (index < 0)
        return FALSE;
    // A tab that is already current returns TRUE without re-activating its frame.
    if (index == m_wndTab.GetCurSel())
        return TRUE;
    m_wndTab.SetCurSel(index);
    // The selection is already set, so the GetCurSel check in ActivateTabByIndex skips setting it
    // again and only the frame is activated.
    return ActivateTabByIndex(index);
}

BOOL TabbedFrameBase::RemoveTab(CWnd* view)
{
    const int index = FindTab(view);
    if (index < 0)
        return FALSE;
    m_wndTab.DeleteItem(index);
    RemoveFrameEntries(view ? dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()) : nullptr);
    return TRUE;
}

void TabbedFrameBase::RemoveFrameEntries(CMDIChildWnd* frame)
{
    // Walks backwards so erasing does not skip the next entry. m_frames and m_itemIds are erased
    // at the same index to keep them aligned.
    for (size_t i = m_frames.size(); i-- > 0;) {
        if (m_frames[i] == frame) {
            m_frames.erase(m_frames.begin() + static_cast<std::ptrdiff_t>(i));
            m_itemIds.erase(m_itemIds.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TabbedFrameBase::OnStripSelect(int index)
{
    if (!ActivateTabByIndex(index))
        return;
    OnTabActivate(m_wndTab.GetItemData(index), 0);
}

void TabbedFrameBase::OnStripClose()
{
    // Closes whichever MDI child is active. WM_CLOSE is posted so the close runs after the click
    // handler returns.
    if (CMDIChildWnd* child = MDIGetActive())
        child->PostMessage(WM_CLOSE);
}

void TabbedFrameBase::OnStripDoubleClick(int index)
{
    CWnd* view = m_wndTab.GetItemData(index);
    // Also posted, so the strip and its tab list are not changed while the double-click is still
    // being handled.
    if (view && view->GetParentFrame())
        view->GetParentFrame()->PostMessage(WM_CLOSE);
}

void TabbedFrameBase::RecalcLayout(BOOL notify)
{
    // The base layout places the docked bars first. The MDI client's rect after that is what the
    // strip splits: the strip takes the top `height`, and the client takes the rest, never less
    // than 0.
    CMDIFrameWnd::RecalcLayout(notify);
    if (!m_hWnd || !m_wndTab.m_hWnd || !m_hWndMDIClient)
        return;
    RECT area;
    ::GetWindowRect(m_hWndMDIClient, &area);
    ScreenToClient(&area);
    const int height = m_wndTab.Height();
    m_wndTab.MoveWindow(area.left, area.top, area.right - area.left, height);
    ::MoveWindow(m_hWndMDIClient, area.left, area.top + height, area.right - area.left,
                 std::max(0L, static_cast<long>(area.bottom - area.top - height)), TRUE);
}
