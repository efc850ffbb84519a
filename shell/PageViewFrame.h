#pragma once
// A single-instance tool page whose view comes from the pages (shortcut keys, calendar, summary,
// locate, options and recent items): the frame holds the view, creates it as its pane and
// passes the view's calls on the main frame through. Its tab goes when the frame goes.
#include "pages/CChildView2.h"
#include "pages/CChildView3.h"
#include "pages/CChildView4.h"
#include "pages/CChildView5.h"
#include "pages/CChildView8.h"
#include "pages/CChildView9.h"
#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "shell/ItemChildFrame.h"

class PageViewFrame : public ItemChildFrame, public pages::PageHost {
    DECLARE_DYNAMIC(PageViewFrame)
public:
    shell::ItemKind Kind() const override { return shell::ItemKind::ToolPage; }

    // pages::PageHost
    void SetViewBeingCreated(CWnd* view) override;
    void MarkTabModified(CWnd*) override {}
    void SaveItemAs(int) override {}
    void HideSideBars() override;
    void RecalcMainLayout() override;
    void HideTabBarIfSingle() override {}  // the frame releases its tab when it goes
    void ActivateTab(CWnd* view) override;
    void RemoveTab(CWnd*) override {}
    void SetStatusText(const CString& text) override;
    void ReloadSavedSearches() override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// The locate page.
class LocatePageFrame : public PageViewFrame {
    DECLARE_DYNCREATE(LocatePageFrame)
public:
    CWnd* GetView() override { return &m_view; }
    CChildView5& LocateView() { return m_view; }

private:
    CChildView5 m_view;
};

// The options page.
class OptionsPageFrame : public PageViewFrame {
    DECLARE_DYNCREATE(OptionsPageFrame)
public:
    CWnd* GetView() override { return &m_view; }
    CChildView8& OptionsView() { return m_view; }

private:
    CChildView8 m_view;
};

// The shortcut keys page.
class ShortcutPageFrame : public PageViewFrame {
    DECLARE_DYNCREATE(ShortcutPageFrame)
public:
    CWnd* GetView() override { return &m_view; }
    CChildView2& ShortcutView() { return m_view; }

private:
    CChildView2 m_view;
};

// The calendar page.
class CalendarPageFrame : public PageViewFrame {
    DECLARE_DYNCREATE(CalendarPageFrame)
public:
    CWnd* GetView() override { return &m_view; }
    CChildView3& CalendarView() { return m_view; }

private:
    CChildView3 m_view;
};

// The summary page.
class SummaryPageFrame : public PageViewFrame {
    DECLARE_DYNCREATE(SummaryPageFrame)
public:
    CWnd* GetView() override { return &m_view; }
    CChildView4& SummaryView() { return m_view; }

private:
    CChildView4 m_view;
};

// The recent-items page.
class RecentPageFrame : public PageViewFrame {
    DECLARE_DYNCREATE(RecentPageFrame)
public:
    CWnd* GetView() override { return &m_view; }
    CChildView9& RecentView() { return m_view; }

private:
    CChildView9 m_view;
};
