/*
 * Keeps up to UG_MAX_TABS tabs in parallel fixed arrays (label, width, id and four colours)
 * indexed by position. An add appends an entry, and a delete shifts the later entries down. Tabs
 * are laid out left to right, starting after the scroll bar's width and shifted left by
 * m_scrollOffset. AdjustScrollBars bounds that offset by how far the summed tab widths exceed the
 * client width. Painting, TabAt and the click handler all repeat the same width sum. WindowProc
 * routes the messages: a press near the right edge starts resizing the bar, and a press elsewhere
 * selects a tab and reports its id to the grid.
 */
#include "grid/CUGTab.h"

#include "grid/CUGCtrl.h"
#include "grid/CurrentCellHelp.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

CUGTab::CUGTab()
{
    LOGFONT lf;
    lf.lfHeight = 14;
    lf.lfWeight = 500;
    std::strcpy(lf.lfFaceName, "Arial");
    m_font.CreateFontIndirect(&lf);
    // Room for the two-arrow scroll bar created on WM_CREATE; the tabs start after it.
    m_scrollWidth = 2 * ::GetSystemMetrics(SM_CXHSCROLL);
}

int CUGTab::LabelWidth(const char* label)
{
    // The text is measured on a screen DC, so AddTab works before the tab window exists. The font
    // is selected, then restored, and the DC is released.
    HDC screen = ::GetDC(nullptr);
    CDC* dc = CDC::FromHandle(screen);
    CFont* old = dc->SelectObject(&m_font);
    const CSize size = dc->GetTextExtent(label, static_cast<int>(std::strlen(label)));
    dc->SelectObject(old);
    ::ReleaseDC(nullptr, screen);
    return size.cx;
}

void CUGTab::AdjustScrollBars()
{
    RECT client{0, 0, 0, 0};
    // Before the window exists the client width stays 0, so the whole tab width counts as
    // overflow.
    if (m_hWnd)
        GetClientRect(&client);
    long long sum = 0;
    for (int i = 0; i < m_tabCount; ++i)
        sum += m_tabWidth[i];
    // For example, a scroll width of 32, a client of 200 and tabs summing to 250 give 82, so the
    // maximum becomes 102. When the result is 0 or less, every tab fits and the maximum is 0. The
    // current offset is then cut to the new maximum.
    const long long offset = m_scrollWidth - (client.right - client.left) + sum;
    m_maxScrollOffset = offset > 0 ? static_cast<int>(offset + 20) : 0;
    m_scrollOffset = std::min(m_scrollOffset, m_maxScrollOffset);
}

int CUGTab::AddTab(const char* label, long id)
{
    // Returns 1 when 64 tabs already exist and 0 on success. A null label is stored as empty.
    if (m_tabCount >= UG_MAX_TABS)
        return 1;
    const int i = m_tabCount++;
    m_tabLabels[i] = label ? label : "";
    // Ten pixels beyond the label, matching the text start at left+10 in Paint.
    m_tabWidth[i] = LabelWidth(m_tabLabels[i]) + 10;
    m_tabIDs[i] = id;
    m_tabTextColors[i] = ::GetSysColor(COLOR_WINDOWTEXT);
    m_tabBackColors[i] = ::GetSysColor(COLOR_BTNFACE);
    // The colours for the current tab; the others take system colours.
    m_tabHTextColors[i] = RGB(0, 0, 0);
    m_tabHBackColors[i] = RGB(255, 255, 255);
    AdjustScrollBars();
    if (m_hWnd)
        Invalidate();
    return 0;
}

int CUGTab::DeleteTab(long id)
{
    const int index = IndexOf(id);
    if (index < 0)
        return 1;
    // Later entries move down one, so indexes stay packed from 0 to m_tabCount-1.
    for (int i = index; i < m_tabCount - 1; ++i) {
        m_tabLabels[i] = m_tabLabels[i + 1];
        m_tabWidth[i] = m_tabWidth[i + 1];
        m_tabIDs[i] = m_tabIDs[i + 1];
        m_tabTextColors[i] = m_tabTextColors[i + 1];
        m_tabBackColors[i] = m_tabBackColors[i + 1];
        m_tabHTextColors[i] = m_tabHTextColors[i + 1];
        m_tabHBackColors[i] = m_tabHBackColors[i + 1];
    }
    --m_tabCount;
    AdjustScrollBars();
    // Removing the current tab makes the first tab current and scrolls it into view. With no tabs
    // left m_currentTab stays 0. Removing an earlier tab lowers the index, so it still names the
    // same tab.
    if (index == m_currentTab) {
        m_currentTab = 0;
        if (m_tabCount > 0)
            SetCurrentTab(m_tabIDs[0]);
    } else if (index < m_currentTab) {
        --m_currentTab;
    }
    if (m_hWnd)
        Invalidate();
    return 0;
}

int CUGTab::SetCurrentTab(long id)
{
    const int index = IndexOf(id);
    if (index < 0)
        return 1;
    m_currentTab = index;
    // The tab's left edge within the strip, less a 5-pixel margin, floored at 0.
    int x = -5;
    for (int i = 0; i < index; ++i)
        x += m_tabWidth[i];
    x = std::max(0, x);
    const int barWidth = m_GI ? m_GI->m_tabWidth : 0;
    const int w = m_tabWidth[index];
    // Scrolls only as far as needed to show the tab. With a bar width of 200, w=40, an offset of 0
    // and x=150: 150 > 200-90 = 110, so the offset becomes 90-200+150 = 40.
    if (x < m_scrollOffset)
        m_scrollOffset = x;
    else if (x > barWidth - (2 * w + 10) + m_scrollOffset)
        m_scrollOffset = 2 * w + 10 - barWidth + x;
    // AdjustScrollBars keeps the maximum at 0 or above, so the clamp bounds are ordered.
    m_scrollOffset = std::clamp(m_scrollOffset, 0, m_maxScrollOffset);
    if (m_hWnd)
        Invalidate();
    return 0;
}

int CUGTab::IndexOf(long id) const
{
    for (int i = 0; i < m_tabCount; ++i) {
        if (m_tabIDs[i] == id)
            return i;
    }
    return -1;
}

long CUGTab::GetTabId(int index) const { return index >= 0 && index < m_tabCount ? m_tabIDs[index] : -1; }

CString CUGTab::GetTabLabel(int index) const
{
    return index >= 0 && index < m_tabCount ? m_tabLabels[index] : CString();
}

int CUGTab::SetTabBarWidth(int width)
{
    // Returns 1 with no sheet record. The width is floored at 40 pixels. The grid re-lays out its
    // parts before the scroll limit is recomputed.
    if (!m_GI)
        return 1;
    m_GI->m_tabWidth = std::max(40, width);
    if (m_ctrl)
        m_ctrl->AdjustComponentSizes();
    AdjustScrollBars();
    return 0;
}

int CUGTab::TabAt(int x) const
{
    // A tab answers from its left edge to 2 pixels past its right, so a point on that overlap goes
    // to the earlier tab. For example, with a scroll width of 32 and tab 0 at 50 wide, x=83 still
    // gives tab 0.
    int left = m_scrollWidth - m_scrollOffset;
    for (int i = 0; i < m_tabCount; ++i) {
        const int right = left + m_tabWidth[i];
        if (x >= left && x <= right + 2)
            return i;
        left = right;
    }
    return -1;
}

void CUGTab::Paint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    const int top = 0;
    const int bottom = client.bottom;
    auto drawTab = [&](int i, int left, bool current) {
        const int right = left + m_tabWidth[i];
        // Trapezoid: its top runs from left to right+9 and its bottom from left+7 to right+2. The
        // slopes overlap the neighbouring tabs.
        POINT shape[4] = {{left, top}, {left + 7, bottom - 1}, {right + 2, bottom - 1}, {right + 9, top}};
        CBrush fill;
        fill.CreateSolidBrush(current ? m_tabHBackColors[i] : m_tabBackColors[i]);
        CPen outline;
        outline.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        CBrush* oldBrush = dc.SelectObject(&fill);
        CPen* oldPen = dc.SelectObject(&outline);
        dc.Polygon(shape, 4);
        if (current) {
            // The current tab joins the sheet above it: its top edge takes its own colour,
            // and the bevel lines finish its slopes.
            CPen joint;
            joint.CreatePen(PS_SOLID, 1, m_tabHBackColors[i]);
            dc.SelectObject(&joint);
            dc.MoveTo(left + 1, top);
            dc.LineTo(right + 9, top);
            CPen shadow;
            shadow.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
            dc.SelectObject(&shadow);
            dc.MoveTo(left + 8, bottom - 2);
            dc.LineTo(right + 2, bottom - 2);
            dc.SelectObject(&outline);
        }
        // The pen and brush are restored before the local GDI objects go out of scope.
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        dc.SetTextColor(current ? m_tabHTextColors[i] : m_tabTextColors[i]);
        dc.TextOut(left + 10, top + 1, m_tabLabels[i]);
    };
    int left = m_scrollWidth - m_scrollOffset;
    int currentLeft = left;
    // Other tabs are drawn in order. The current tab's left edge is only remembered, so it can be
    // drawn last, over its neighbours' overlapping slopes.
    for (int i = 0; i < m_tabCount; ++i) {
        if (i == m_currentTab)
            currentLeft = left;
        else
            drawTab(i, left, false);
        left += m_tabWidth[i];
    }
    // Guards against an index outside the tabs, as when none exist.
    if (m_currentTab >= 0 && m_currentTab < m_tabCount)
        drawTab(m_currentTab, currentLeft, true);
    dc.SelectObject(oldFont);
}

LRESULT CUGTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_CREATE: {
        // Default creation runs first, so the window exists as the parent of the scroll bar (id
        // 100).
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        RECT r{0, 0, m_scrollWidth, ::GetSystemMetrics(SM_CYHSCROLL)};
        m_scroll.Create(SBS_HORZ | WS_VISIBLE, r, this, 100);
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (m_scroll.m_hWnd)
            m_scroll.MoveWindow(0, 0, m_scrollWidth, HIWORD(lParam));
        AdjustScrollBars();
        return result;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased; Paint fills the whole client itself.
        return 1;
    case WM_HSCROLL:
        // The arrows step 5 pixels. The right arrow only steps while that stays below the maximum.
        // Other scroll actions change nothing but still repaint.
        if (LOWORD(wParam) == SB_LINELEFT && m_scrollOffset >= 1)
            m_scrollOffset = std::max(0, m_scrollOffset - 5);
        else if (LOWORD(wParam) == SB_LINERIGHT && m_scrollOffset < m_maxScrollOffset - 5)
            m_scrollOffset += 5;
        Invalidate();
        return 0;
    case WM_MOUSEMOVE: {
        RECT client;
        GetClientRect(&client);
        // While resizing, the pointer's client x becomes the bar width; SetTabBarWidth floors it
        // at 40.
        if (m_resizeInProgress) {
            SetTabBarWidth(point.x);
            return 0;
        }
        // Within 7 pixels of the right edge, a press resizes instead of selecting.
        m_resizeReady = point.x > client.right - 7 ? 1 : 0;
        ::SetCursor(::LoadCursor(nullptr, m_resizeReady ? IDC_SIZEWE : IDC_ARROW));
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (m_resizeReady) {
            m_resizeInProgress = 1;
            SetCapture();
            return 0;
        }
        // Selection sets m_currentTab directly and scrolls by its own rule. If left-5 falls under
        // the scroll bar, the offset shrinks until it clears it. If right+19 passes the client's
        // right, the offset grows, up to the maximum. For example, a scroll width of 32 and
        // left=30 lower the offset by 7.
        const int index = TabAt(point.x);
        if (index >= 0 && m_ctrl) {
            m_currentTab = index;
            RECT client;
            GetClientRect(&client);
            int left = m_scrollWidth - m_scrollOffset;
            for (int i = 0; i < index; ++i)
                left += m_tabWidth[i];
            const int right = left + m_tabWidth[index];
            if (left - 5 < m_scrollWidth)
                m_scrollOffset = std::max(0, m_scrollOffset - (m_scrollWidth - (left - 5)));
            else if (right + 19 > client.right)
                m_scrollOffset = std::min(m_maxScrollOffset, m_scrollOffset + (right + 19 - static_cast<int>(client.right)));
            Invalidate();
            // The grid hears the tab's id, not its index.
            m_ctrl->OnTabSelected(static_cast<int>(m_tabIDs[index]));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONUP:
        if (m_resizeInProgress) {
            m_resizeInProgress = 0;
            ::ReleaseCapture();
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (m_ctrl && m_GI && m_GI->m_enableMenu) {
            POINT screen = point;
            ClientToScreen(&screen);
            // The menu gets the tab under the pointer, or -1, and a screen-coordinate point. This
            // happens only when the sheet enables menus.
            m_ctrl->StartMenu(TabAt(point.x), 0, &screen, UG_TAB);
        }
        return 0;
    case WM_HELP:
    case WM_HELPHITTEST:
        // With a grid attached, help goes to the shared current-cell help. Otherwise WM_HELP takes
        // the default path and WM_HELPHITTEST answers 0.
        if (m_ctrl && m_GI)
            return AnswerCurrentCellHelp(*m_ctrl, *m_GI, UG_TAB, message);
        return message == WM_HELP ? CWnd::WindowProc(message, wParam, lParam) : 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
