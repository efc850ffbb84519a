#pragma once
// The sheet-tab bar left of the horizontal scroll bar: up to 64 labelled tabs drawn as
// trapezoids, a small scroll bar to move through them, a click selects a tab, and its right
// edge resizes the bar.
#include "grid/CUGPart.h"
#include "platform/base/CString.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CScrollBar.h"
#include "platform/mfc/CWnd.h"

constexpr int UG_MAX_TABS = 64;

class CUGTab : public CUGPart<CWnd> {
public:
    CUGTab();

    int AddTab(const char* label, long id);
    int DeleteTab(long id);
    int SetCurrentTab(long id);
    long GetTabId(int index) const;
    int GetTabCount() const { return m_tabCount; }
    CString GetTabLabel(int index) const;
    int GetCurrentTab() const { return m_currentTab; }
    int SetTabBarWidth(int width);
    int GetScrollOffset() const { return m_scrollOffset; }
    int GetMaxScrollOffset() const { return m_maxScrollOffset; }
    int GetTabWidth(int index) const { return index >= 0 && index < m_tabCount ? m_tabWidth[index] : 0; }
    int GetScrollWidth() const { return m_scrollWidth; }
    // The tab whose span (left edge to right edge + 2) holds x, or -1.
    int TabAt(int x) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void AdjustScrollBars();
    // The index of the tab with `id`, or -1.
    int IndexOf(long id) const;
    int LabelWidth(const char* label);

    CScrollBar m_scroll;
    CFont m_font;
    CString m_tabLabels[UG_MAX_TABS];
    int m_tabWidth[UG_MAX_TABS] = {};
    long m_tabIDs[UG_MAX_TABS] = {};
    COLORREF m_tabTextColors[UG_MAX_TABS] = {};
    COLORREF m_tabBackColors[UG_MAX_TABS] = {};
    COLORREF m_tabHTextColors[UG_MAX_TABS] = {};
    COLORREF m_tabHBackColors[UG_MAX_TABS] = {};
    int m_tabCount = 0;
    int m_scrollOffset = 0;
    int m_maxScrollOffset = 0;
    int m_currentTab = 0;
    int m_scrollWidth = 0;
    int m_resizeReady = 0;
    int m_resizeInProgress = 0;
};
