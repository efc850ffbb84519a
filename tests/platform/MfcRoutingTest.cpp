// Command routing through views, child frames, the main frame and the application; update
// handlers; message-map dispatch and reflection.
#include "MfcTestSupport.h"

#include "platform/mfc/CButton.h"
#include "platform/mfc/CComboBox.h"
#include "platform/mfc/CListBox.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CMenu.h"

using namespace mfctest;

namespace {

// The ids are consecutive so each ON_COMMAND_RANGE covers a prefix of them: the child up to
// ID_CHILD_UP, the frame up to ID_FRAME_UP, the application up to ID_APP_ONLY. A command stops at
// the first target on the route whose map matches, so the trail shows which level took it.
constexpr UINT ID_ALL = 40001;        // every target handles it
constexpr UINT ID_CHILD_UP = 40002;   // child frame, main frame, application
constexpr UINT ID_FRAME_UP = 40003;   // main frame and application
constexpr UINT ID_APP_ONLY = 40004;   // application only
// Outside every range and with no update handler, so posting it records nothing and its menu item
// is greyed.
constexpr UINT ID_NOBODY = 40005;
constexpr UINT ID_DISABLED = 40006;   // the view's update handler disables it
constexpr UINT ID_CHECKED = 40007;    // the frame's update handler checks it

class RoutingApp : public CWinApp {
public:
    void OnAny(UINT id) { Trail().push_back("app " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RoutingApp, CWinApp)
    ON_COMMAND_RANGE(ID_ALL, ID_APP_ONLY, &RoutingApp::OnAny)
END_MESSAGE_MAP()

class RoutingView : public CWnd {
    DECLARE_DYNCREATE(RoutingView)
public:
    void OnAll() { Trail().push_back("view"); }
    void OnCommandMaybe() { Trail().push_back("view disabled"); }
    // Greys the item even though OnCommandMaybe is mapped to the same id, so the menu test's
    // MF_GRAYED for ID_DISABLED comes from this handler. No test posts ID_DISABLED.
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RoutingView, CWnd)
BEGIN_MESSAGE_MAP(RoutingView, CWnd)
    ON_COMMAND(ID_ALL, &RoutingView::OnAll)
    ON_COMMAND(ID_DISABLED, &RoutingView::OnCommandMaybe)
    ON_UPDATE_COMMAND_UI(ID_DISABLED, &RoutingView::OnUpdateDisabled)
END_MESSAGE_MAP()

class RoutingChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(RoutingChild)
public:
    // Creates one RoutingView per child, setting only the view class in the context. The
    // view-lookup test shows that this view gets AFX_IDW_PANE_FIRST and becomes the child's active
    // view, which puts it ahead of the child on the route.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override
    {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(RoutingView);
        return CreateView(&context) != nullptr;
    }
    void OnChild(UINT id) { Trail().push_back("child " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RoutingChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(RoutingChild, CMDIChildWnd)
    ON_COMMAND_RANGE(ID_ALL, ID_CHILD_UP, &RoutingChild::OnChild)
END_MESSAGE_MAP()

class RoutingFrame : public CMDIFrameWnd {
public:
    void OnFrame(UINT id) { Trail().push_back("frame " + std::to_string(id)); }
    void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
    void OnChecked() {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RoutingFrame, CMDIFrameWnd)
    ON_COMMAND_RANGE(ID_ALL, ID_FRAME_UP, &RoutingFrame::OnFrame)
    ON_COMMAND(ID_CHECKED, &RoutingFrame::OnChecked)
    ON_UPDATE_COMMAND_UI(ID_CHECKED, &RoutingFrame::OnUpdateChecked)
END_MESSAGE_MAP()

class Routing : public MfcTest {
protected:
    // The order matters: menu resource 700 must exist before LoadFrame(700), and m_pMainWnd is set
    // before any command is routed. The final RunUntilIdle lets creation and activation settle, so
    // the child is the active MDI child when a test starts.
    void SetUp() override
    {
        MfcTest::SetUp();
        RegisterMenuResource(700, {{"Edit", 0, 0,
                                    {{"All", ID_ALL}, {"Nobody", ID_NOBODY}, {"Disabled", ID_DISABLED},
                                     {"Checked", ID_CHECKED}}}});
        frame = new RoutingFrame;
        ASSERT_TRUE(frame->LoadFrame(700));
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        // dynamic_cast yields null for any other kind of frame, and the next assertion catches
        // that. Nothing is registered under 701 here, so this child leaves the frame's own menu on
        // the bar.
        child = dynamic_cast<RoutingChild*>(frame->CreateNewChild(RUNTIME_CLASS(RoutingChild), 701));
        ASSERT_NE(child, nullptr);
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        // IsWindow covers a SetUp that stopped before the frame had a window, and a test that
        // already destroyed it.
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        MfcTest::TearDown();
    }
    RoutingApp app;
    RoutingFrame* frame = nullptr;
    RoutingChild* child = nullptr;
};

// Each case posts one id to the main frame and expects only the first target on the route to
// record it. For ID_FRAME_UP (40003), the view has no entry and the child's range ends at 40002.
// The frame's range covers it, so the trail is "frame 40003" and the application is never reached.
TEST_F(Routing, CommandsReachTheViewThenChildThenFrameThenApplication)
{
    struct Case {
        UINT id;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {ID_ALL, {"view"}},
        {ID_CHILD_UP, {"child 40002"}},
        {ID_FRAME_UP, {"frame 40003"}},
        {ID_APP_ONLY, {"app 40004"}},
        {ID_NOBODY, {}},
    };
    for (const Case& c : cases) {
        Trail().clear();
        // Menus and accelerators post their commands to the main frame.
        frame->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.id), 0), 0);
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.expected) << c.id;
    }
}

TEST_F(Routing, ViewIsFoundThroughTheActiveChild)
{
    ASSERT_EQ(frame->MDIGetActive(), child);
    CWnd* view = child->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    EXPECT_EQ(frame->GetActiveFrame(), child);
    EXPECT_EQ(view->GetParentFrame(), child);
    EXPECT_EQ(view->GetTopLevelFrame(), frame);
}

TEST_F(Routing, UpdateHandlersDecideItemStatesWhenAMenuOpens)
{
    CMenu* bar = frame->GetMenu();
    ASSERT_NE(bar, nullptr);
    CMenu* popup = bar->GetSubMenu(0);
    // The frame runs an update pass over the popup's items along the command route before
    // SendMessage returns. ID_ALL has a command handler but no update handler, so it stays
    // enabled. ID_NOBODY has neither, so it is greyed.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), 0);
    struct Case {
        UINT id;
        UINT grayed;
        UINT checked;
    };
    const Case cases[] = {
        {ID_ALL, 0, 0},             // handled: enabled
        {ID_NOBODY, MF_GRAYED, 0},  // no handler anywhere: greyed
        {ID_DISABLED, MF_GRAYED, 0},
        {ID_CHECKED, 0, MF_CHECKED},
    };
    for (const Case& c : cases) {
        UINT state = popup->GetMenuState(c.id, MF_BYCOMMAND);
        EXPECT_EQ(state & MF_GRAYED, c.grayed) << c.id;
        EXPECT_EQ(state & MF_CHECKED, c.checked) << c.id;
    }
}

TEST_F(Routing, ActiveChildMenuReplacesTheFramesUntilTheChildCloses)
{
    // Registered before the second child is created, so that child brings a menu of its own onto
    // the frame's bar.
    RegisterMenuResource(702, {{"Child menu", 0, 0, {{"X", 1}}}});
    HMENU frameMenu = frame->m_hMenuDefault;
    auto* second = frame->CreateNewChild(RUNTIME_CLASS(RoutingChild), 702);
    ASSERT_NE(second, nullptr);
    backend.RunUntilIdle();
    EXPECT_EQ(frame->MDIGetActive(), second);
    EXPECT_EQ(::GetMenu(frame->m_hWnd), second->m_hMenuShared);
    // Activation passes back to the first child, and RunUntilIdle lets that settle before the menu
    // is compared.
    second->MDIDestroy();
    backend.RunUntilIdle();
    EXPECT_EQ(frame->MDIGetActive(), child);
    EXPECT_EQ(::GetMenu(frame->m_hWnd), frameMenu);  // the first child has no menu of its own
}

// ---- maps: standard messages, registered messages, reflection --------------------------------

UINT g_registered = RegisterWindowMessage("MfcTestRegistered");

// ON_CONTROL_REFLECT_EX hands the button its own BN_CLICKED before the parent's map is consulted.
// The result of OnClickedHere decides whether the parent sees the click as well.
class ReflectingButton : public CButton {
public:
    BOOL OnClickedHere()
    {
        Trail().push_back("button");
        return passOn ? FALSE : TRUE;  // _EX: FALSE lets the parent see it too
    }
    bool passOn = false;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReflectingButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &ReflectingButton::OnClickedHere)
END_MESSAGE_MAP()

class MapWindow : public CWnd {
public:
    // After MoveWindow to 300 by 120 on this borderless popup, the recorded client size reads
    // "size 300x120".
    void OnSize(UINT, int cx, int cy) { Trail().push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    LRESULT OnRegistered(WPARAM wParam, LPARAM) { Trail().push_back("registered " + std::to_string(wParam)); return 7; }
    // Doubles lParam, so 21 gives 42. It writes no trail entry.
    LRESULT OnUser(WPARAM, LPARAM lParam) { return lParam * 2; }
    // Control id 77 is the id of the reflection test's button. This handler runs only when the
    // button's handler returns FALSE.
    void OnButton() { Trail().push_back("parent"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MapWindow, CWnd)
    ON_WM_SIZE()
    ON_REGISTERED_MESSAGE(g_registered, &MapWindow::OnRegistered)
    ON_MESSAGE(WM_USER + 5, &MapWindow::OnUser)
    ON_BN_CLICKED(77, &MapWindow::OnButton)
END_MESSAGE_MAP()

TEST_F(MfcTest, MapsDispatchStandardRegisteredAndPlainMessages)
{
    MapWindow wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "map", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    Trail().clear();
    wnd.MoveWindow(0, 0, 300, 120);
    EXPECT_EQ(wnd.SendMessage(g_registered, 3, 0), 7);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 0, 21), 42);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 6, 0, 21), 0);  // not in the map: the default procedure
    EXPECT_EQ(Trail(), (std::vector<std::string>{"size 300x120", "registered 3"}));
    // CreateEx attaches wnd permanently, so the permanent lookup finds this same object.
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
}

TEST_F(MfcTest, ReflectedNotificationsReachTheControlFirst)
{
    struct Case {
        bool passOn;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, {"button"}},
        {true, {"button", "parent"}},
    };
    for (const Case& c : cases) {
        // A new parent and button on each pass, so one case's passOn and messages cannot reach the
        // next.
        MapWindow parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
        ReflectingButton button;
        button.passOn = c.passOn;
        ASSERT_TRUE(button.Create("OK", WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 90, 40}, &parent, 77));
        // Drained before the clear so that messages from creating the button stay out of the
        // trail.
        backend.RunUntilIdle();
        Trail().clear();
        backend.Click(button.m_hWnd, {20, 10});
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.expected) << c.passOn;
    }
}

// An owner-drawn list or combo box whose entries are 21 pixels high and painted green.
template <typename Control>
class GreenEntries : public Control {
public:
    // Counting the calls shows that the control itself answered the measure request, rather than
    // the parent.
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override
    {
        measure->itemHeight = 21;
        ++measured;
    }
    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
        HBRUSH green = CreateSolidBrush(RGB(10, 200, 30));
        FillRect(draw->hDC, &draw->rcItem, green);
        DeleteObject(green);
        ++drawn;
    }
    int measured = 0;
    int drawn = 0;
};

TEST_F(MfcTest, OwnerDrawnListAndComboEntriesAreMeasuredAndDrawnByTheControl)
{
    MapWindow parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    GreenEntries<CListBox> list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT{10, 10, 140, 150}, &parent, 81));
    list.AddString("one");
    GreenEntries<CComboBox> combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             RECT{150, 10, 290, 150}, &parent, 82));
    combo.AddString("one");
    combo.SetCurSel(0);
    // RDW_ALLCHILDREN with RDW_UPDATENOW paints the parent and both controls at once, which runs
    // the DrawItem overrides.
    parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    backend.RunUntilIdle();

    struct Case {
        const char* name;
        CWnd& control;
        int measured;
        int drawn;
    };
    // The counters are copied here, after the pumping, so the cases hold the final counts.
    const Case cases[] = {{"list box", list, list.measured, list.drawn},
                          {"combo box", combo, combo.measured, combo.drawn}};
    for (const Case& c : cases) {
        EXPECT_GT(c.measured, 0) << c.name;
        EXPECT_GT(c.drawn, 0) << c.name;
        // Client point (8,8) lies in the list box's first entry, which is 21 pixels high, and in
        // the combo's selection field showing entry 0, so both should show the green fill.
        EXPECT_EQ(PixelAt(c.control.m_hWnd, 8, 8), RGB(10, 200, 30)) << c.name;
    }
}

TEST_F(MfcTest, SubclassedWindowKeepsItsOriginalProcedureForDefaults)
{
    HWND parent = Parent();
    HWND edit = Control(parent, "EDIT", "abc", WS_BORDER, {10, 10, 200, 34}, 5);
    CWnd wrapper;
    // Once subclassed, FromHandle maps the edit to wrapper, while messages that wrapper does not
    // handle still go to the edit's own procedure.
    ASSERT_TRUE(wrapper.SubclassWindow(edit));
    EXPECT_EQ(CWnd::FromHandle(edit), &wrapper);
    CString text;
    wrapper.GetWindowText(text);
    EXPECT_EQ(text, "abc");  // WM_GETTEXT reached the edit's own procedure
    EXPECT_EQ(wrapper.UnsubclassWindow(), edit);
    // UnsubclassWindow returns the handle and removes the permanent mapping.
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    // Destroying the parent takes the edit with it.
    DestroyWindow(parent);
}

TEST_F(MfcTest, StatusBarTakesTheBottomAndTheViewTheRest)
{
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300}));
    CStatusBar status;
    ASSERT_TRUE(status.Create(frame));
    // Two panes, both with id 0; only pane 0 gets text.
    UINT indicators[] = {0, 0};
    status.SetIndicators(indicators, 2);
    status.SetPaneText(0, "ready");
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, frame, AFX_IDW_PANE_FIRST));
    // RecalcLayout puts the status bar at the bottom and gives the child with AFX_IDW_PANE_FIRST
    // the rest of the client area.
    frame->RecalcLayout();
    RECT client, bar, pane;
    frame->GetClientRect(&client);
    status.GetWindowRect(&bar);
    // Window rectangles come in screen coordinates, so they are converted to compare them with the
    // client rectangle.
    frame->ScreenToClient(&bar);
    view.GetWindowRect(&pane);
    frame->ScreenToClient(&pane);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(pane.top, client.top);
    EXPECT_EQ(pane.bottom, bar.top);
    EXPECT_EQ(pane.right, client.right);
    EXPECT_EQ(status.GetPaneText(0), "ready");
    view.DestroyWindow();
    status.DestroyWindow();
    frame->DestroyWindow();
}

} // namespace
