// The tabbed MDI frame: one tab per child, the parallel id and frame lists, activation through
// the MDI client, and closing children from the strip.
#include "TabTestSupport.h"

#include "docking/CTabMDIFrameWnd.h"
#include "platform/mfc/CWinApp.h"

using namespace tabtest;

namespace {

// Each TestChild that receives WM_CLOSE appends "close <title>" here, in order, and tests compare
// the result to exact strings such as "close 二". The vector is a function-local static that lives
// across tests, so SetUp clears it.
std::vector<std::string>& Trail()
{
    static std::vector<std::string> trail;
    return trail;
}

class TestFrame;
// Lets a TestView reach the frame from its destroy handler. SetUp sets it before the frame is
// created. TearDown resets it to null only after destroying the frame, so views destroyed with the
// frame still remove their tabs and any later one skips RemoveTab.
TestFrame* g_frame = nullptr;

// A view that removes its tab when its window goes, as the program's views do.
class TestView : public CWnd {
    DECLARE_DYNCREATE(TestView)
public:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class TestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(TestChild)
public:
    // Builds the child's view as a TestView through CreateView. A null view makes this return
    // FALSE, which fails the child's creation.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override
    {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(TestView);
        return CreateView(&context) != nullptr;
    }
    // Logs the title before the default handling closes the child. Closing destroys the view, and
    // the view's OnDestroy then removes the tab, so one close updates both the trail and the
    // strip.
    void OnClose()
    {
        CString title;
        GetWindowText(title);
        Trail().push_back(std::string("close ") + title.GetString());
        CMDIChildWnd::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(TestChild, CMDIChildWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

class TestFrame : public CTabMDIFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    // Records each call as (view, isNew). AddTab reports isNew 1, a click in the strip reports 0,
    // and ActivateTab adds no entry at all.
    void OnTabActivate(CWnd* view, int isNew) override
    {
        activations.push_back({view, isNew});
    }
    int OnCreate(LPCREATESTRUCT cs)
    {
        // The base OnCreate runs first so the frame and its MDI client exist before the strip is
        // made.
        if (CTabMDIFrameWnd::OnCreate(cs) == -1)
            return -1;
        // The strip is a 22-pixel-high child of the frame under kTabStripId. A failed Create
        // returns -1, which fails the frame's creation.
        return m_tabCtrl.Create(WS_CHILD | WS_VISIBLE | 0x708, CRect(0, 0, 0, 22), this, kTabStripId) ? 0 : -1;
    }
    // Exposes the frame's protected strip and lists so tests can inspect them and push entries
    // into them directly.
    CCustomTabCtrl& Strip() { return m_tabCtrl; }
    std::vector<int>& Ids() { return m_itemIds; }
    std::vector<CMDIChildWnd*>& Frames() { return m_frames; }
    std::vector<std::pair<CWnd*, int>> activations;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestFrame, CTabMDIFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CTabMDIFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(TestView, CWnd)
BEGIN_MESSAGE_MAP(TestView, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()
void TestView::OnDestroy()
{
    // g_frame is null once TearDown has run, so a view destroyed after that does not call into a
    // freed frame.
    if (g_frame)
        g_frame->RemoveTab(this);
    CWnd::OnDestroy();
}

// The MDI client's activations, recorded on their way in.
WNDPROC g_clientProc = nullptr;
std::vector<HWND> g_activated;
// Subclass procedure for the MDI client. It logs the wParam of every WM_MDIACTIVATE, the child
// being activated, and then forwards every message to the saved procedure, so the client behaves
// as before.
LRESULT RecordingClient(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MDIACTIVATE)
        g_activated.push_back(reinterpret_cast<HWND>(wParam));
    return CallWindowProc(g_clientProc, hwnd, message, wParam, lParam);
}

class TabFrame : public TabTest {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        Trail().clear();
        g_activated.clear();
        // g_frame is set before Create so views made during creation can already find the frame.
        frame = new TestFrame;
        g_frame = frame;
        ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        // Positions the strip and the MDI client before any test measures them.
        frame->RecalcLayout();
        // Subclassing happens only after Create, because m_hWndMDIClient exists only then.
        // Activations made during creation are therefore not recorded. SetWindowLongPtr returns
        // the previous procedure, which RecordingClient forwards to.
        g_clientProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(frame->m_hWndMDIClient, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingClient)));
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        // Destroys the frame only if its window still exists.
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        g_frame = nullptr;
        backend.RunUntilIdle();
        TabTest::TearDown();
    }
    // Opens a child titled `title` for item `id` the way the main frame does: list entries
    // first, then the tab.
    CWnd* Open(const char* title, int id)
    {
        auto* child = dynamic_cast<TestChild*>(frame->CreateNewChild(RUNTIME_CLASS(TestChild), 0));
        EXPECT_NE(child, nullptr);
        child->SetWindowText(title);
        // Ids and Frames are parallel lists: entry i of one belongs to entry i of the other. The
        // close tests rely on this when they check Ids after a child goes.
        frame->Ids().push_back(id);
        frame->Frames().push_back(child);
        CWnd* view = child->GetActiveView();
        EXPECT_TRUE(frame->AddTab(G(title).c_str(), view, ""));
        backend.RunUntilIdle();
        return view;
    }
    CPoint TabCentre(int index)
    {
        // Aims at the centre of the tab's label rectangle as laid out, a point that hits that tab.
        const CRect r = frame->Strip().GetItem(index)->m_rectLabel;
        return r.CenterPoint();
    }
    void ClickStrip(CPoint p)
    {
        // Advancing the clock a second before each click keeps consecutive ClickStrip calls from
        // being read as a double click. The double-click tests click twice without advancing.
        backend.AdvanceClock(1000);
        backend.Click(frame->Strip().GetSafeHwnd(), p);
        backend.RunUntilIdle();
    }

    CWinApp app;
    TestFrame* frame = nullptr;
};

// After conversion to frame client coordinates, the strip spans the full width at the top, 22
// pixels high. The MDI client starts at 22 and reaches the bottom of the client area.
TEST_F(TabFrame, StripDocksAboveTheMdiClient)
{
    CRect strip, client, area;
    frame->GetClientRect(&area);
    frame->Strip().GetWindowRect(&strip);
    ::GetWindowRect(frame->m_hWndMDIClient, &client);
    frame->ScreenToClient(&strip);
    frame->ScreenToClient(&client);
    EXPECT_EQ(strip, CRect(0, 0, area.Width(), 22));
    EXPECT_EQ(client.top, 22);
    EXPECT_EQ(client.bottom, area.bottom);
    EXPECT_TRUE(RUNTIME_CLASS(TestFrame)->IsDerivedFrom(RUNTIME_CLASS(CTabMDIFrameWnd)));
}

// RecalcLayout reads the strip's current height. A height of 0 gives the client top 0, and setting
// the height back to 22 moves the client top back to 22.
TEST_F(TabFrame, ACollapsedStripLeavesTheWholeAreaToTheClient)
{
    frame->Strip().SetWindowPos(nullptr, 0, 0, 640, 0, SWP_NOMOVE | SWP_NOZORDER);
    frame->RecalcLayout();
    CRect client;
    ::GetWindowRect(frame->m_hWndMDIClient, &client);
    frame->ScreenToClient(&client);
    EXPECT_EQ(client.top, 0);
    frame->Strip().SetWindowPos(nullptr, 0, 0, 640, 22, SWP_NOMOVE | SWP_NOZORDER);
    frame->RecalcLayout();
    ::GetWindowRect(frame->m_hWndMDIClient, &client);
    frame->ScreenToClient(&client);
    EXPECT_EQ(client.top, 22);
}

// With no tabs, lookups return -1 and operations return FALSE. This holds for null, for a window
// never added, and for indexes 0 and -1.
TEST_F(TabFrame, EmptyStripFindsNothingAndRemovesNothing)
{
    CWnd stranger;
    EXPECT_EQ(frame->FindTab(&stranger), -1);
    EXPECT_EQ(frame->FindTab(nullptr), -1);
    EXPECT_FALSE(frame->RemoveTab(&stranger));
    EXPECT_FALSE(frame->ActivateTab(&stranger));
    EXPECT_FALSE(frame->ActivateTabByIndex(0));
    EXPECT_FALSE(frame->ActivateTabByIndex(-1));
}

// Each AddTab selects the new tab (index 1 after two tabs), calls OnTabActivate with isNew 1 and
// sends WM_MDIACTIVATE for the view's parent frame.
TEST_F(TabFrame, AddTabActivatesTheChildAndTellsTheDerivedFrame)
{
    CWnd* first = Open("一", 5);
    CWnd* second = Open("二", 10000001);
    ASSERT_EQ(frame->Strip().GetItemCount(), 2);
    EXPECT_EQ(frame->Strip().GetCurSel(), 1);
    EXPECT_EQ(frame->FindTab(first), 0);
    EXPECT_EQ(frame->FindTab(second), 1);
    CString label;
    frame->Strip().GetItemText(1, label);
    EXPECT_EQ(std::string(label.GetString()), G("二"));
    EXPECT_EQ(frame->activations, (std::vector<std::pair<CWnd*, int>>{{first, 1}, {second, 1}}));
    ASSERT_FALSE(g_activated.empty());
    EXPECT_EQ(g_activated.back(), second->GetParentFrame()->GetSafeHwnd());
    EXPECT_EQ(frame->MDIGetActive(), second->GetParentFrame());
    EXPECT_TRUE(Notes().empty());  // the frame is the strip's parent, not the test window

    // A tab for no view: still a tab, nothing to activate.
    g_activated.clear();
    // A null view still gets a tab and an OnTabActivate call, but no WM_MDIACTIVATE is sent.
    EXPECT_TRUE(frame->AddTab("none", nullptr, ""));
    EXPECT_TRUE(g_activated.empty());
    EXPECT_EQ(frame->activations.back(), (std::pair<CWnd*, int>{nullptr, 1}));
}

// Activating the tab that is already current returns TRUE and sends nothing. Switching to the
// first tab sends exactly one WM_MDIACTIVATE. Index 2 with two tabs is out of range and returns
// FALSE.
TEST_F(TabFrame, ActivatingTheCurrentTabSendsNothing)
{
    CWnd* first = Open("一", 1);
    CWnd* second = Open("二", 2);
    frame->activations.clear();
    g_activated.clear();
    EXPECT_TRUE(frame->ActivateTab(second));
    EXPECT_TRUE(g_activated.empty());
    EXPECT_TRUE(frame->ActivateTab(first));
    EXPECT_EQ(frame->Strip().GetCurSel(), 0);
    EXPECT_EQ(g_activated, std::vector<HWND>{first->GetParentFrame()->GetSafeHwnd()});
    EXPECT_EQ(frame->MDIGetActive(), first->GetParentFrame());
    EXPECT_TRUE(frame->activations.empty());  // activating never calls OnTabActivate
    EXPECT_TRUE(frame->ActivateTabByIndex(1));
    EXPECT_EQ(frame->MDIGetActive(), second->GetParentFrame());
    EXPECT_FALSE(frame->ActivateTabByIndex(2));
}

// Clicking tab 0's label selects it, activates its child and reports isNew 0. The point (500, 10)
// lies past both tabs, so clicking there changes nothing.
TEST_F(TabFrame, ChoosingATabInTheStripActivatesItsChild)
{
    CWnd* first = Open("一", 1);
    Open("二", 2);
    frame->activations.clear();
    ClickStrip(TabCentre(0));
    EXPECT_EQ(frame->Strip().GetCurSel(), 0);
    EXPECT_EQ(frame->MDIGetActive(), first->GetParentFrame());
    EXPECT_EQ(frame->activations, (std::vector<std::pair<CWnd*, int>>{{first, 0}}));
    // Clicking the current tab again, or nowhere, changes nothing.
    frame->activations.clear();
    ClickStrip(TabCentre(0));
    ClickStrip(CPoint(500, 10));
    EXPECT_TRUE(frame->activations.empty());
    EXPECT_TRUE(Trail().empty());
    EXPECT_EQ(frame->Strip().GetItemCount(), 2);
}

// With "二" selected by a click, the close button closes only that child. Its id 2 and its frame
// leave the lists, and the tab goes through TestView::OnDestroy. "三" then moves to index 1 and
// holds the selection.
TEST_F(TabFrame, CloseButtonClosesTheActiveChildAndItsTabGoes)
{
    Open("一", 1);
    Open("二", 2);
    Open("三", 3);
    ClickStrip(TabCentre(1));
    const CRect close = frame->Strip().GetButtonRect(TabButtonClose);
    ClickStrip(close.CenterPoint());
    EXPECT_EQ(Trail(), std::vector<std::string>{"close 二"});
    EXPECT_EQ(frame->Strip().GetItemCount(), 2);
    EXPECT_EQ(frame->Ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(frame->Frames().size(), 2u);
    EXPECT_EQ(frame->Strip().GetCurSel(), 1);  // the next tab took the selection
}

// Steps run in order from "三", the last tab opened, as the active tab. Ctrl+Tab wraps from 2 to 0,
// Ctrl+F6 moves 0 to 1, Ctrl+Shift+Tab moves 1 to 0, and Ctrl+Shift+F6 wraps from 0 to 2. Plain
// Tab leaves 2 active. Ctrl+F4 then closes "三".
TEST_F(TabFrame, ControlKeysGoAlongTheStripAndCloseTheActiveTab)
{
    CWnd* views[] = {Open("一", 1), Open("二", 2), Open("三", 3)};
    struct Step {
        const char* name;
        UINT key;
        UINT modifiers;
        int current;  // the tab current afterwards (-1: which one takes over is the strip's affair)
        int tabs;
    };
    const Step steps[] = {
        {"Ctrl+Tab from the last goes round to the first", VK_TAB, headless::kControl, 0, 3},
        {"Ctrl+F6 goes to the next", VK_F6, headless::kControl, 1, 3},
        {"Ctrl+Shift+Tab goes back", VK_TAB, headless::kControl | headless::kShift, 0, 3},
        {"Ctrl+Shift+F6 from the first goes round to the last", VK_F6, headless::kControl | headless::kShift, 2, 3},
        {"Tab alone is the view's", VK_TAB, 0, 2, 3},
        {"Ctrl+F4 closes the active tab", VK_F4, headless::kControl, -1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        frame->activations.clear();
        CMDIChildWnd* active = frame->MDIGetActive();
        ASSERT_NE(active, nullptr);
        // Each key is pressed with the active view focused, so it arrives the way a user's
        // keystroke would.
        active->GetActiveView()->SetFocus();
        backend.RunUntilIdle();
        backend.PressKey(s.key, s.modifiers);
        backend.RunUntilIdle();
        EXPECT_EQ(frame->Strip().GetItemCount(), s.tabs);
        if (s.current < 0)
            continue;
        EXPECT_EQ(frame->Strip().GetCurSel(), s.current);
        EXPECT_EQ(frame->MDIGetActive(), views[s.current]->GetParentFrame());
    }
    EXPECT_EQ(Trail(), std::vector<std::string>{"close 三"});
    EXPECT_EQ(frame->Ids(), (std::vector<int>{1, 2}));
}

// Two clicks at the same point with no clock advance form a double click on tab 0. It closes "一"
// even though "二" is the active child.
TEST_F(TabFrame, DoubleClickClosesThatTabsChild)
{
    Open("一", 1);
    Open("二", 2);
    const CPoint p = TabCentre(0);
    backend.AdvanceClock(1000);
    backend.Click(frame->Strip().GetSafeHwnd(), p);
    backend.Click(frame->Strip().GetSafeHwnd(), p);
    backend.RunUntilIdle();
    EXPECT_EQ(Trail(), std::vector<std::string>{"close 一"});
    EXPECT_EQ(frame->Ids(), std::vector<int>{2});
    EXPECT_EQ(frame->Strip().GetItemCount(), 1);
}

// A double click on a tab with no view closes nothing and leaves both tabs.
TEST_F(TabFrame, DoubleClickOnATabWithoutAViewDoesNothing)
{
    Open("一", 1);
    frame->AddTab("none", nullptr, "");
    const CPoint p = TabCentre(1);
    backend.AdvanceClock(1000);
    backend.Click(frame->Strip().GetSafeHwnd(), p);
    backend.Click(frame->Strip().GetSafeHwnd(), p);
    backend.RunUntilIdle();
    EXPECT_TRUE(Trail().empty());
    EXPECT_EQ(frame->Strip().GetItemCount(), 2);
}

// The only tab has no view, so there is no child to close and the tab stays.
TEST_F(TabFrame, CloseButtonWithNoChildDoesNothing)
{
    frame->AddTab("none", nullptr, "");
    ClickStrip(frame->Strip().GetButtonRect(TabButtonClose).CenterPoint());
    EXPECT_TRUE(Trail().empty());
    EXPECT_EQ(frame->Strip().GetItemCount(), 1);
}

// A second entry (id 7) is added for the same child frame. RemoveTab drops every entry whose frame
// matches, so the ids go from {1, 2, 7} to {2}. Afterwards the view is unknown, so a second
// RemoveTab returns FALSE.
TEST_F(TabFrame, RemovingAFrameListedTwiceRemovesBothEntries)
{
    CWnd* view = Open("一", 1);
    Open("二", 2);
    auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
    frame->Ids().push_back(7);
    frame->Frames().push_back(child);
    EXPECT_EQ(frame->Ids(), (std::vector<int>{1, 2, 7}));
    EXPECT_TRUE(frame->RemoveTab(view));
    EXPECT_EQ(frame->Ids(), std::vector<int>{2});
    ASSERT_EQ(frame->Frames().size(), 1u);
    EXPECT_NE(frame->Frames()[0], child);
    EXPECT_EQ(frame->FindTab(view), -1);
    EXPECT_FALSE(frame->RemoveTab(view));
}

} // namespace
