// The menu bar driven from the keyboard (Alt, F10, mnemonics, arrows, Enter, Esc), submenus
// opened and closed by resting the pointer, the notifications around the menu loop, and a
// screenshot of a keyboard-opened menu with its submenu.
#include "MfcTestSupport.h"

#include "platform/gdi/Surface.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CMenu.h"
#include "platform/window/WindowHost.h"

#include <map>

using namespace mfctest;

namespace {

// IDs 32001 to 32022 sit inside KeysFrame's ON_COMMAND_RANGE of 32000 to 33000, so choosing any of
// them puts "command <id>" on the trail; ID_COPY at 60200 lies outside that range.
constexpr UINT ID_NEW = 32001;
constexpr UINT ID_OPEN = 32002;
constexpr UINT ID_RECENT_A = 32003;
constexpr UINT ID_RECENT_B = 32004;
constexpr UINT ID_SAVE = 32005;
constexpr UINT ID_UNDO = 32010;
constexpr UINT ID_COPY = 60200;  // no handler: greyed by its update
constexpr UINT ID_PASTE = 32012;
constexpr UINT ID_ZOOM_IN = 32020;
constexpr UINT ID_ZOOM_OUT = 32021;
constexpr UINT ID_STATUS = 32022;
// Menu resource id: SetUp registers the menu under it and LoadFrame loads the frame's menu from
// the same id.
constexpr UINT kResource = 140;

// Decimal text of a command id, so choosing Open records "command 32002".
std::string Name(UINT id)
{
    return std::to_string(id);
}

class KeysView : public CWnd {
    DECLARE_DYNCREATE(KeysView)
public:
    // One flag shared by every KeysView, since the view is created by the framework from its
    // runtime class; SetUp sets it back to false so one test cannot leave it on for the next.
    static bool& KeepsAltLetters()
    {
        static bool keeps = false;
        return keeps;
    }
    // A view may use Alt with a letter itself; the menu then never hears of it.
    void OnSysChar(UINT ch, UINT, UINT)
    {
        // When set, Alt+letter stops here and is recorded by its character, e.g. "view alt+f" for
        // Alt+F as the tests expect; default processing is never reached, so no menu opens.
        if (KeepsAltLetters()) {
            Trail().push_back(std::string("view alt+") + static_cast<char>(ch));
            return;
        }
        // Passing the character on to default processing is what lets Alt+letter reach the frame's
        // menu bar.
        Default();
    }
    // Paints the whole client area with the window colour and returns TRUE so the background
    // counts as erased; the screenshots then show a plain view.
    BOOL OnEraseBkgnd(CDC* dc)
    {
        RECT client;
        GetClientRect(&client);
        FillRect(dc->m_hDC, &client, GetSysColorBrush(COLOR_WINDOW));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(KeysView, CWnd)
BEGIN_MESSAGE_MAP(KeysView, CWnd)
    ON_WM_SYSCHAR()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class KeysFrame : public CFrameWnd {
public:
    // Readable names for menu handles, filled by SetUp once the frame's menu is loaded; Observe
    // and the WM_MENUSELECT and WM_INITMENUPOPUP trail entries use them.
    std::map<HMENU, std::string> names;
    // Off by default, so that only the notification test sees loop notices, popup inits and the
    // status update on the trail; the other tests see commands and close alone.
    bool recordNotices = false;

    // Unknown handles print "?" rather than failing, so an unexpected popup still shows up in a
    // state or trail mismatch.
    std::string MenuName(HMENU menu) const
    {
        auto it = names.find(menu);
        return it == names.end() ? "?" : it->second;
    }
    void OnCommandAny(UINT id) { Trail().push_back("command " + Name(id)); }
    // Checks the Status bar item on every update; the check stays on the bar's menu, which the
    // notification test reads after the loop.
    void OnUpdateStatus(CCmdUI* ui)
    {
        ui->SetCheck(1);
        if (recordNotices)
            Trail().push_back("update status");
    }
    // Records before calling the base, so "init popup" comes before any update entries the base's
    // handling produces, as in "init popup View 2" then "update status"; index is the popup's
    // position in its parent.
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL system)
    {
        if (recordNotices)
            Trail().push_back("init popup " + MenuName(popup->m_hMenu) + " " + std::to_string(index));
        // The base runs the command update handlers for the popup's items, as the trail shows with
        // "update status" right after the init entry; skipping it would leave Copy enabled and
        // Status bar unchecked.
        CFrameWnd::OnInitMenuPopup(popup, index, system);
    }
    // Only records and does not call the base, so Alt+F4 leaves the frame alive and later cases in
    // the same test still run against it.
    void OnClose() { Trail().push_back("close"); }
    // One formatter for the four loop notifications; each adapter below passes its own message id,
    // since ON_MESSAGE handlers receive only wParam and lParam. Always returns 0.
    LRESULT OnNotice(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (!recordNotices)
            return 0;
        switch (message) {
        // wParam is 0 when the loop belongs to the menu bar rather than to TrackPopupMenu, hence
        // "enter loop 0" in the keyboard test.
        case WM_ENTERMENULOOP: Trail().push_back("enter loop " + std::to_string(wParam)); break;
        case WM_EXITMENULOOP: Trail().push_back("exit loop " + std::to_string(wParam)); break;
        case WM_INITMENU: Trail().push_back("init menu"); break;
        case WM_MENUSELECT:
            // HIWORD 0xFFFF with a null menu is the form sent when the menu closes. Otherwise
            // LOWORD is a position for items that open a popup and a command id for the rest, e.g.
            // the View title gives "select Bar 2 popup" and Zoom out gives "select Zoom 32021".
            if (HIWORD(wParam) == 0xFFFF && !lParam)
                Trail().push_back("select closed");
            else
                Trail().push_back("select " + MenuName(reinterpret_cast<HMENU>(lParam)) + " " +
                                  std::to_string(LOWORD(wParam)) + ((HIWORD(wParam) & MF_POPUP) ? " popup" : ""));
            break;
        default: break;
        }
        return 0;
    }
    LRESULT OnEnterLoop(WPARAM w, LPARAM l) { return OnNotice(WM_ENTERMENULOOP, w, l); }
    LRESULT OnExitLoop(WPARAM w, LPARAM l) { return OnNotice(WM_EXITMENULOOP, w, l); }
    LRESULT OnInitMenu(WPARAM w, LPARAM l) { return OnNotice(WM_INITMENU, w, l); }
    LRESULT OnMenuSelect(WPARAM w, LPARAM l) { return OnNotice(WM_MENUSELECT, w, l); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KeysFrame, CFrameWnd)
    ON_COMMAND_RANGE(32000, 33000, &KeysFrame::OnCommandAny)
    ON_UPDATE_COMMAND_UI(ID_STATUS, &KeysFrame::OnUpdateStatus)
    ON_WM_INITMENUPOPUP()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_ENTERMENULOOP, &KeysFrame::OnEnterLoop)
    ON_MESSAGE(WM_EXITMENULOOP, &KeysFrame::OnExitLoop)
    ON_MESSAGE(WM_INITMENU, &KeysFrame::OnInitMenu)
    ON_MESSAGE(WM_MENUSELECT, &KeysFrame::OnMenuSelect)
END_MESSAGE_MAP()

// A key pressed and released, with modifiers held around it.
struct Press {
    // Virtual-key code; letters are given as their upper-case character, e.g. 'F'.
    UINT vk;
    // Modifier flags such as headless::kAlt held while vk is pressed; 0 means the key alone.
    UINT modifiers = 0;
};

// Where the menu stands: the selected bar title, the open popups by name, and the selected item
// of the deepest popup; `running` false once the menu loop has ended.
struct MenuState {
    // True only while a bar title is selected; see Observe.
    bool running = false;
    // -1 when no title is selected.
    int title = -1;
    // Names of the open popups in the order menus::OpenMenus gives them, which the expected states
    // write outermost first, e.g. {"File", "Recent"}.
    std::vector<std::string> open;
    // Position of the selected item in the deepest popup, -1 when none.
    int selected = -1;
    // Compares every field, so two states match only if they list the same popups in the same
    // order.
    bool operator==(const MenuState&) const = default;
};

// Lets gtest print a MenuState when an expectation fails; a state that is not running prints the
// same whatever its other fields hold.
std::ostream& operator<<(std::ostream& out, const MenuState& s)
{
    if (!s.running)
        return out << "(no menu)";
    out << "title " << s.title << " open [";
    for (const std::string& name : s.open)
        out << name << ' ';
    return out << "] selected " << s.selected;
}

// Observe produces exactly this only when no title is selected, no popup is open and no item is
// selected.
MenuState Closed()
{
    return MenuState{};
}
// A title selected on the bar with no popup open, as after tapping Alt.
MenuState OnBar(int title)
{
    return MenuState{true, title, {}, -1};
}
MenuState Open(int title, std::vector<std::string> open, int selected)
{
    return MenuState{true, title, std::move(open), selected};
}

class MenuKeys : public MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        // The menu must be registered before LoadFrame reads it. File has Recent at 2 and a
        // separator at 3, Edit has the greyed Copy at 1, and View has Zoom at 0; the key cases
        // rely on these positions.
        RegisterMenuResource(kResource, {
            {"文件(&F)", 0, 0, {{"新建(&N)\tCtrl+N", ID_NEW}, {"打开(&O)...", ID_OPEN},
                                {"最近的文件(&R)", 0, 0, {{"甲.tmap(&A)", ID_RECENT_A}, {"乙.tmap(&B)", ID_RECENT_B}}},
                                {}, {"保存(&S)\tCtrl+S", ID_SAVE}}},
            {"编辑(&E)", 0, 0, {{"撤销(&U)\tCtrl+Z", ID_UNDO}, {"复制(&C)", ID_COPY}, {"粘贴(&P)", ID_PASTE}}},
            {"&View", 0, 0, {{"&Zoom", 0, 0, {{"Zoom &in", ID_ZOOM_IN}, {"Zoom &out", ID_ZOOM_OUT}}},
                             {"Status &bar", ID_STATUS}}},
        });
        frame = new KeysFrame;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(KeysView);
        // The create context makes LoadFrame create a KeysView as the frame's view.
        ASSERT_TRUE(frame->LoadFrame(kResource, WS_OVERLAPPEDWINDOW, nullptr, &context));
        app.m_pMainWnd = frame;
        frame->MoveWindow(40, 30, 480, 320);
        frame->ShowWindow(SW_SHOW);
        backend.RunUntilIdle();
        // Focus goes to the view so key presses start there; WithNoFocusOnlyAltLettersReachTheMenu
        // undoes this.
        frame->GetActiveView()->SetFocus();
        backend.RunUntilIdle();
        HMENU bar = GetMenu(frame->m_hWnd);
        // Names are keyed by the handles of the loaded menu, so they can only be filled after
        // LoadFrame; GetSubMenu(File, 2) is Recent and GetSubMenu(View, 0) is Zoom.
        frame->names = {{bar, "Bar"},
                        {GetSubMenu(bar, 0), "File"},
                        {GetSubMenu(GetSubMenu(bar, 0), 2), "Recent"},
                        {GetSubMenu(bar, 1), "Edit"},
                        {GetSubMenu(bar, 2), "View"},
                        {GetSubMenu(GetSubMenu(bar, 2), 0), "Zoom"}};
        KeysView::KeepsAltLetters() = false;
        // Cleared last so that window creation leaves nothing on the trail the cases compare.
        Trail().clear();
    }
    void TearDown() override
    {
        // A test may already have destroyed the frame, so DestroyWindow is called only on a live
        // window.
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        MfcTest::TearDown();
    }
    // The window that draws the frame's menu bar; the menus:: queries and mouse moves take it.
    HWND Bar() const { return frame->GetMenuBar()->m_hWnd; }

    // Builds a MenuState from the menu module's queries. running depends only on the selected
    // title, so popups open with no bar title do not count as running.
    MenuState Observe() const
    {
        MenuState state;
        state.title = menus::SelectedTitle(Bar());
        state.running = state.title >= 0;
        for (HMENU menu : menus::OpenMenus())
            state.open.push_back(frame->MenuName(menu));
        state.selected = menus::SelectedItem();
        return state;
    }

    // Presses the keys, lets the frame handle them, and notes where the menu stands once they
    // are all handled (then dismisses it).
    MenuState PlayKeys(const std::vector<Press>& keys)
    {
        for (const Press& press : keys)
            backend.PressKey(press.vk, press.modifiers);
        // Statics because the callback is a captureless lambda converted to a TIMERPROC, which
        // cannot capture; they point at this call's local state and fixture only while this call
        // runs.
        static MenuState* observed = nullptr;
        static const MenuKeys* self = nullptr;
        MenuState state;
        observed = &state;
        self = this;
        UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Killed at once so the callback runs a single time.
            KillTimer(nullptr, id);
            *observed = self->Observe();
            // Ends the loop so the next case starts with no menu.
            EndMenu();
        });
        backend.RunUntilIdle();
        KillTimer(nullptr, timer);  // not fired: no menu loop was waiting for input
        return state;
    }

    CWinApp app;
    KeysFrame* frame = nullptr;
};

// Each case starts with an empty trail, and the menu keys are played only once the previous case
// has ended its loop. The case lists the state while the loop waits and what the frame received
// afterwards.
TEST_F(MenuKeys, KeySequencesOpenMenusAndChooseCommands)
{
    const UINT alt = headless::kAlt;
    struct Case {
        const char* name;
        std::vector<Press> keys;
        MenuState state;                  // while the loop waits for more input
        std::vector<std::string> result;  // what the frame received
    };
    // Positions follow SetUp's layout. In "Up skips the separator", Alt+F selects New (0), Up
    // wraps to Save (4), and the next Up passes the separator (3) to Recent (2); Enter then opens
    // Recent. In "Left closes the submenu", the state goes back to File with Recent's position 2
    // selected.
    const Case cases[] = {
        {"Alt tapped selects the first title", {{VK_MENU}}, OnBar(0), {}},
        {"F10 selects the first title", {{VK_F10}}, OnBar(0), {}},
        {"Alt tapped twice leaves the bar", {{VK_MENU}, {VK_MENU}}, Closed(), {}},
        {"Right and Left move along the bar", {{VK_MENU}, {VK_RIGHT}, {VK_RIGHT}}, OnBar(2), {}},
        {"Left from the first title wraps", {{VK_F10}, {VK_LEFT}}, OnBar(2), {}},
        {"Down opens the selected title", {{VK_MENU}, {VK_DOWN}}, Open(0, {"File"}, 0), {}},
        {"Enter opens the selected title", {{VK_MENU}, {VK_RIGHT}, {VK_RETURN}}, Open(1, {"Edit"}, 0), {}},
        {"Alt+F opens the Chinese caption's menu", {{'F', alt}}, Open(0, {"File"}, 0), {}},
        {"Alt+V opens a Latin caption's menu", {{'V', alt}}, Open(2, {"View"}, 0), {}},
        {"a letter after Alt opens that title", {{VK_MENU}, {'E'}}, Open(1, {"Edit"}, 0), {}},
        {"Alt with an unknown letter does nothing", {{'Q', alt}}, Closed(), {}},
        {"Alt+Space is ignored", {{VK_SPACE, alt}}, Closed(), {}},
        {"Enter chooses the selected item", {{'F', alt}, {VK_DOWN}, {VK_RETURN}}, Closed(), {"command 32002"}},
        {"a mnemonic chooses its item", {{'F', alt}, {'N'}}, Closed(), {"command 32001"}},
        {"a mnemonic opens a submenu", {{'F', alt}, {'R'}}, Open(0, {"File", "Recent"}, 0), {}},
        {"a mnemonic inside the submenu", {{'F', alt}, {'R'}, {'B'}}, Closed(), {"command 32004"}},
        {"Right opens the submenu", {{'F', alt}, {VK_DOWN}, {VK_DOWN}, {VK_RIGHT}}, Open(0, {"File", "Recent"}, 0), {}},
        {"Left closes the submenu", {{'F', alt}, {'R'}, {VK_LEFT}}, Open(0, {"File"}, 2), {}},
        {"Esc closes the submenu", {{'F', alt}, {'R'}, {VK_ESCAPE}}, Open(0, {"File"}, 2), {}},
        {"Esc closes the popup, the title stays", {{'F', alt}, {VK_ESCAPE}}, OnBar(0), {}},
        {"Esc twice leaves the bar", {{'F', alt}, {VK_ESCAPE}, {VK_ESCAPE}}, Closed(), {}},
        {"Right on a plain item opens the next title", {{'F', alt}, {VK_RIGHT}}, Open(1, {"Edit"}, 0), {}},
        {"Left in the first popup opens the last title", {{'F', alt}, {VK_LEFT}}, Open(2, {"View"}, 0), {}},
        {"Right in a submenu item moves to the next title", {{'F', alt}, {'R'}, {VK_RIGHT}}, Open(1, {"Edit"}, 0), {}},
        {"the greyed item is skipped going down", {{'E', alt}, {VK_DOWN}}, Open(1, {"Edit"}, 2), {}},
        {"the greyed item is skipped going up", {{'E', alt}, {VK_DOWN}, {VK_UP}}, Open(1, {"Edit"}, 0), {}},
        {"End selects the last item", {{'E', alt}, {VK_END}}, Open(1, {"Edit"}, 2), {}},
        {"Home selects the first item", {{'F', alt}, {VK_END}, {VK_HOME}}, Open(0, {"File"}, 0), {}},
        {"the greyed item's mnemonic does nothing", {{'E', alt}, {'C'}}, Open(1, {"Edit"}, 0), {}},
        {"Up skips the separator, Enter opens the submenu", {{'F', alt}, {VK_UP}, {VK_UP}, {VK_RETURN}},
         Open(0, {"File", "Recent"}, 0), {}},
        {"a two-level choice", {{'V', alt}, {VK_RETURN}, {VK_DOWN}, {VK_RETURN}}, Closed(), {"command 32021"}},
        {"Alt closes an open menu", {{'F', alt}, {'R'}, {VK_MENU}}, Closed(), {}},
        {"Alt+F4 closes the frame", {{VK_F4, alt}}, Closed(), {"close"}},
    };
    // Each case must end with no tracking window, or the next case's keys would go to a leftover
    // loop.
    for (const Case& c : cases) {
        Trail().clear();
        MenuState state = PlayKeys(c.keys);
        EXPECT_EQ(state, c.state) << c.name;
        // Lets the frame handle anything still queued after the loop ended, such as the chosen
        // command, before the trail is compared.
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.result) << c.name;
        EXPECT_EQ(menus::TrackingWindow(), nullptr) << c.name;
    }
}

TEST_F(MenuKeys, AWindowThatHandlesAltLettersKeepsThem)
{
    KeysView::KeepsAltLetters() = true;
    // The view consumes Alt+F, so no loop runs and PlayKeys reports Closed.
    EXPECT_EQ(PlayKeys({{'F', headless::kAlt}}), Closed());
    EXPECT_EQ(Trail(), (std::vector<std::string>{"view alt+f"}));
    // Alt tapped alone still reaches the menu: the view only keeps WM_SYSCHAR.
    Trail().clear();
    EXPECT_EQ(PlayKeys({{VK_MENU}}), OnBar(0));
}

TEST_F(MenuKeys, WithNoFocusOnlyAltLettersReachTheMenu)
{
    SetFocus(nullptr);  // keys go to the active frame as system keys
    backend.RunUntilIdle();
    ASSERT_EQ(GetFocus(), nullptr);
    // A plain letter with no focus opens nothing; only the Alt form below reaches the menu.
    EXPECT_EQ(PlayKeys({{'F'}}), Closed());
    EXPECT_EQ(PlayKeys({{'F', headless::kAlt}}), Open(0, {"File"}, 0));
}

TEST_F(MenuKeys, NotificationsAroundTheMenuLoop)
{
    frame->recordNotices = true;
    // Alt+V opens View with Zoom (0) selected, and Right opens the Zoom submenu because Zoom is a
    // popup item. Down moves from Zoom in to Zoom out, and Enter chooses 32021.
    PlayKeys({{'V', headless::kAlt}, {VK_RIGHT}, {VK_DOWN}, {VK_RETURN}});
    // Needed for the final "command 32021", which the frame handles only after "exit loop 0".
    backend.RunUntilIdle();
    const std::vector<std::string> expected = {
        "enter loop 0",
        "init menu",
        "select Bar 2 popup",
        "init popup View 2",
        "update status",  // the update handlers run before the popup shows
        "select View 0 popup",
        "init popup Zoom 0",
        "select Zoom 32020",
        "select Zoom 32021",
        "select closed",
        "exit loop 0",
        "command 32021",
    };
    EXPECT_EQ(Trail(), expected);
    // The check that OnUpdateStatus set during the loop stays on the bar's menu item afterwards.
    EXPECT_EQ(GetMenuState(GetMenu(frame->m_hWnd), ID_STATUS, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

TEST_F(MenuKeys, RestingThePointerOpensAndClosesSubmenusAfterTheDelay)
{
    struct Sample {
        DWORD time;
        std::vector<std::string> open;
    };
    std::vector<Sample> samples;
    std::map<std::string, DWORD> marks;
    HWND first = nullptr;
    std::vector<RECT> items;
    // Records the open menus with the tick count at each sample step; openAt reads these back.
    auto sample = [&](HWND) {
        MenuState state = Observe();
        samples.push_back({GetTickCount(), state.open});
    };
    // Returns a step. mark and item are copied in because this outer lambda's parameters are gone
    // when the step runs, while items is read by reference because it is filled only once the
    // popup shows.
    auto pointTo = [&](const char* mark, int item) {
        return [&, mark, item](HWND) {
            // Moves to the middle of that item in the first popup: item 2 is Recent, item 1 Open,
            // item 0 New.
            RECT r = items[static_cast<size_t>(item)];
            backend.MouseMove(first, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            marks[mark] = GetTickCount();
        };
    };
    // One sample step per 10 ms asked for, so wait(600) gives 60 steps.
    auto wait = [&](int ms) { return std::vector<Step>(static_cast<size_t>(ms / 10), sample); };
    std::vector<Step> steps;
    auto add = [&steps](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add({pointTo("on recent", 2)});
    add(wait(600));
    add({pointTo("on open", 1)});
    add(wait(200));
    add({pointTo("back on recent", 2)});  // before the delay: the submenu stays
    add(wait(600));
    add({pointTo("on new", 0)});
    add(wait(600));
    add({[&](HWND) {
        marks["on edit title"] = GetTickCount();
        // Moves onto the middle of the Edit title, 10 pixels down in the bar.
        backend.MouseMove(Bar(), POINT{(menus::BarItemRect(Bar(), 1).left + menus::BarItemRect(Bar(), 1).right) / 2, 10});
    }});
    add(wait(20));
    add({[](HWND) { EndMenu(); }});
    bool started = false;
    // The hook runs for each popup that enters its loop, Recent included; started lets only the
    // first, File opened by the click below, record item rectangles and start the steps.
    modal::SetEnterHook([&](HWND popup) {
        if (started)
            return;
        started = true;
        first = popup;
        // Rectangles for File's five positions: New, Open, Recent, the separator and Save.
        for (int i = 0; i < 5; ++i)
            items.push_back(menus::PopupItemRect(i));
        PlayStepsOnThread(steps);
    });
    // (10, 10) on the bar lands on the first title, File.
    backend.Click(Bar(), POINT{10, 10});
    backend.RunUntilIdle();
    ASSERT_TRUE(started);

    // When did the open menus last change before `until`, and what were they?
    auto openAt = [&](DWORD at) {
        std::vector<std::string> open;
        // Samples are in time order, so the last one at or before the time wins, and before any
        // sample the result is empty. With the 400 ms delay, only File may be open 390 ms after
        // reaching Recent, and File and Recent 410 ms after.
        for (const Sample& s : samples) {
            if (s.time <= at)
                open = s.open;
        }
        return open;
    };
    const std::vector<std::string> file{"File"};
    const std::vector<std::string> recent{"File", "Recent"};
    const std::vector<std::string> edit{"Edit"};
    const DWORD delay = static_cast<DWORD>(menus::MenuShowDelay());
    EXPECT_EQ(delay, 400u);
    DWORD onRecent = marks["on recent"];
    EXPECT_EQ(openAt(onRecent + delay - 10), file) << "opened before the delay";
    EXPECT_EQ(openAt(onRecent + delay + 10), recent) << "not opened after the delay";
    // The pointer rested on Open for only 200 ms, under the delay, so coming back keeps Recent
    // open well past 400 ms.
    EXPECT_EQ(openAt(marks["back on recent"] + 590), recent) << "closed though the pointer came back";
    DWORD onNew = marks["on new"];
    EXPECT_EQ(openAt(onNew + delay - 10), recent) << "closed before the delay";
    EXPECT_EQ(openAt(onNew + delay + 10), file) << "not closed after the delay";
    EXPECT_EQ(openAt(marks["on edit title"] + 10), edit) << "the bar switches at once";
    EXPECT_EQ(menus::TrackingWindow(), nullptr);
}

TEST_F(MenuKeys, MouseMenusShowNoMnemonicsKeyboardMenusDo)
{
    // With the mouse the captions carry no underline; the same menu opened with Alt+F does.
    // Compare the pixels of the "(F)" title in both cases.
    auto titlePixels = [&](bool keyboard) {
        std::vector<uint32_t> pixels;
        // Runs while the loop is up, so the title is sampled as drawn for this way of opening.
        modal::SetEnterHook([&](HWND) {
            backend.RunUntilIdle();
            UpdateWindow(Bar());
            RECT r = menus::BarItemRect(Bar(), 0);
            POINT origin{r.left, r.top};
            // The surface covers the whole frame window, so the bar-relative title rectangle is
            // turned into screen coordinates and then offset by the frame's window origin.
            ClientToScreen(Bar(), &origin);
            RECT frameRect;
            GetWindowRect(frame->m_hWnd, &frameRect);
            gdi::Surface* surface = window::TopLevelSurface(frame->m_hWnd);
            for (int y = 0; y < r.bottom - r.top; ++y) {
                for (int x = 0; x < r.right - r.left; ++x)
                    pixels.push_back(surface->Pixel(origin.x - frameRect.left + x, origin.y - frameRect.top + y));
            }
            // Ends the loop from inside the hook, so the click or the keys come back without
            // further input.
            EndMenu();
        });
        if (keyboard)
            PlayKeys({{'F', headless::kAlt}});
        else
            backend.Click(Bar(), POINT{10, 10});
        backend.RunUntilIdle();
        // Cleared so that later menus in this or another test do not sample again.
        modal::SetEnterHook(nullptr);
        return pixels;
    };
    std::vector<uint32_t> mouse = titlePixels(false);
    std::vector<uint32_t> keyboard = titlePixels(true);
    ASSERT_FALSE(mouse.empty());
    // Both runs use the same title rectangle, so the vectors compare pixel by pixel.
    ASSERT_EQ(mouse.size(), keyboard.size());
    EXPECT_NE(mouse, keyboard);
}

TEST_F(MenuKeys, PopupsStayOnTheScreen)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The File popup, with Recent at position 2.
    HMENU popup = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    struct Case {
        const char* name;
        POINT at;
        std::vector<Press> keys;  // pressed once the popup shows, ending with the Esc that closes it
        bool above;               // the first popup opens upwards from the point
    };
    const Case cases[] = {
        {"near the bottom right corner", {width - 5, height - 5}, {{VK_ESCAPE}}, true},
        {"near the right edge, with its submenu", {width - 150, 100},
         {{VK_UP}, {VK_UP}, {VK_RIGHT}, {VK_ESCAPE}, {VK_ESCAPE}}, false},
    };
    for (const Case& c : cases) {
        std::vector<RECT> placed;
        modal::SetEnterHook([&](HWND p) {
            RECT r;
            GetWindowRect(p, &r);
            placed.push_back(r);
            // Keys go only once, when the first popup shows; if they open Recent, the hook runs
            // again and adds its rectangle.
            if (placed.size() == 1) {
                for (const Press& press : c.keys)
                    backend.PressKey(press.vk, press.modifiers);
            }
        });
        // With TPM_RETURNCMD a choice would be returned rather than sent to the frame; the Esc
        // keys choose nothing anyway.
        TrackPopupMenu(popup, TPM_RETURNCMD, c.at.x, c.at.y, 0, frame->m_hWnd, nullptr);
        backend.RunUntilIdle();
        // A case whose only key is Esc opens one popup; the other case opens Recent as well.
        ASSERT_EQ(placed.size(), c.keys.size() == 1 ? 1u : 2u) << c.name;
        for (const RECT& r : placed) {
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height) << c.name;
        }
        // The popup opened upwards exactly when its bottom edge sits on the requested y.
        EXPECT_EQ(placed[0].bottom == c.at.y, c.above) << c.name;
        if (placed.size() == 2) {
            EXPECT_LT(placed[1].left, placed[0].left) << c.name << ": the submenu opens to the left";
        }
    }
}

// Copies each window's pixels onto one picture of the screen, in the order given.
bool SaveScreenPng(const std::vector<HWND>& windows, const std::string& path)
{
    // Windows later in the list overwrite earlier ones where they overlap, so popups go after the
    // frame. Pixels outside the 640x480 picture are dropped, and a window without a surface makes
    // it return false without saving.
    gdi::Surface screen(640, 480);
    screen.Fill(0xFF3A6EA5);
    for (HWND hwnd : windows) {
        gdi::Surface* surface = window::TopLevelSurface(hwnd);
        if (!surface)
            return false;
        RECT r;
        GetWindowRect(hwnd, &r);
        for (int y = 0; y < surface->Height(); ++y) {
            for (int x = 0; x < surface->Width(); ++x) {
                // Window rectangles are in screen coordinates, so the window's pixel (x, y) lands
                // at (sx, sy), shifted by the window's top-left.
                int sx = r.left + x;
                int sy = r.top + y;
                if (sx >= 0 && sy >= 0 && sx < screen.Width() && sy < screen.Height())
                    screen.Row(sy)[sx] = surface->Pixel(x, y);
            }
        }
    }
    return gdi::SaveSurfacePng(screen, path);
}

TEST_F(MenuKeys, ScreenshotOfAKeyboardMenuWithItsSubmenu)
{
    // Filled as each popup enters its loop: File first, then Recent.
    std::vector<HWND> popups;
    // Alt+F, down to the submenu item, open it and go down once.
    backend.PressKey('F', headless::kAlt);
    backend.PressKey(VK_DOWN);
    backend.PressKey(VK_DOWN);
    backend.PressKey(VK_RIGHT);
    backend.PressKey(VK_DOWN);
    modal::SetEnterHook([&](HWND popup) {
        popups.push_back(popup);
        // The steps start only once the second popup, Recent, is up.
        if (popups.size() < 2)
            return;
        // Both popups are up: wait for the last keys, then take the picture.
        PlayStepsOnThread({[&](HWND) {
            backend.RunUntilIdle();
            // Repaints the frame and both popups so the picture shows their current pixels.
            for (HWND hwnd : {frame->m_hWnd, popups[0], popups[1]})
                UpdateWindow(hwnd);
            EXPECT_EQ(Observe(), Open(0, (std::vector<std::string>{"File", "Recent"}), 1));
            EXPECT_TRUE(SaveScreenPng({frame->m_hWnd, popups[0], popups[1]}, OutPath("MfcMenuKeyboard.png")));
            EndMenu();
        }});
    });
    backend.RunUntilIdle();
    // Exactly two popups entered a loop: File and Recent.
    EXPECT_EQ(popups.size(), 2u);
}

} // namespace
