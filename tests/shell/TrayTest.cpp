// The tray icon, the floating icon window and the sticky-note mode on the headless back end:
// the icon and its balloon, minimising into the tray and back, the tray's menu and its default
// command, the icon coming back when a tray appears, and every way into and out of the
// sticky-note mode with a stand-in notes dialog; a screenshot of the floating window.
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/MessageMap.h"
#include "platform/shell/TrayIcon.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/ShellServices.h"
#include "shell/TrayIds.h"

#include <fstream>

using namespace shelltest;
using namespace shell;

namespace {

constexpr UINT kNotesDialogId = 4711;

// Stands in for the sticky-notes dialog: attaches itself to the floating window and ends as
// the end-of-mode message says.
class FakeNotes : public CDialog {
public:
    explicit FakeNotes(CMainFrame* frame) : CDialog(kNotesDialogId, nullptr), m_frame(frame) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_frame->AttachThinkingList(this);
        return TRUE;
    }
    LRESULT OnEndMode(WPARAM code, LPARAM)
    {
        EndDialog(code == 1 ? IDOK : IDCANCEL);
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* m_frame;
};

BEGIN_MESSAGE_MAP(FakeNotes, CDialog)
    ON_MESSAGE(WM_END_STICKY_MODE, &FakeNotes::OnEndMode)
END_MESSAGE_MAP()

class NotePaneBars : public QuietBars {
public:
    int refreshes = 0;
    void RefreshNotePane() override { ++refreshes; }
};

class Tray : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        DialogTemplate notes;
        notes.cx = 120;
        notes.cy = 80;
        notes.title = "notes";
        RegisterDialogTemplate(kNotesDialogId, notes);
        ResetTrayRecorder(true);
    }
    void TearDown() override
    {
        if (app->MainFrame())
            Frame().SetSideBars(nullptr);
        ShellServices::SetDefaultStickyNotesRunner(nullptr);
        ResetTrayRecorder(true);
        ShellTest::TearDown();
    }
    void StartProgram()
    {
        ASSERT_TRUE(Start());
        Frame().SetSideBars(&bars);
        Frame().Services()->SetStickyNotesRunner([this](CMainFrame& frame) {
            ++notesRuns;
            FakeNotes notes(&frame);
            return notes.DoModal();
        });
    }
    ShellServices& Services() { return *Frame().Services(); }
    CFloatWnd& Float() { return Services().FloatWindow(); }
    void TrayClick(UINT mouse)
    {
        Services().Tray().SendMessage(WM_TRAY_CALLBACK, kTrayIconId, mouse);
        Settle();
    }
    // Enters the sticky-note mode with a double click on the floating window and, once the
    // notes dialog is up, checks the mode and runs `leave`.
    void RunStickyMode(const std::function<void()>& leave)
    {
        seenInside = false;
        modal::SetEnterHook([this, leave](HWND) {
            modal::SetEnterHook(nullptr);
            seenInside = Frame().m_stickyMode == 1 && !Frame().IsWindowVisible() && Float().Target() != nullptr;
            leave();
        });
        Float().SendMessage(WM_LBUTTONDBLCLK, 0, 0);
        Settle();
    }

    NotePaneBars bars;
    int notesRuns = 0;
    bool seenInside = false;
};

} // namespace

TEST_F(Tray, TheIconComesWithItsTipAndOneBalloon)
{
    StartProgram();
    const std::vector<TrayIconState> icons = TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].id, kTrayIconId);
    EXPECT_EQ(icons[0].callbackMessage, WM_TRAY_CALLBACK);
    EXPECT_EQ(codepage::GbkToUtf8(icons[0].tip), "方法改变未来,想法推动创造.");
    EXPECT_NE(icons[0].icon, nullptr);
    const std::vector<TrayEvent>& events = RecordedTrayEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].message, NIM_ADD);
    EXPECT_EQ(codepage::GbkToUtf8(events[0].balloon), "方法改变未来,想法推动创造.");
    EXPECT_EQ(events[0].balloonTitle, "Quorvane 2.1");
    EXPECT_EQ(events[0].balloonTimeout, 10000u);
    EXPECT_EQ(events[0].balloonFlags, NIIF_INFO);
    // Closing the program takes the icon away.
    Frame().SendMessage(WM_CLOSE);
    Settle();
    EXPECT_TRUE(TrayIcons().empty());
}

TEST_F(Tray, MinimisingHidesIntoTheTrayAndADoubleClickBringsItBackMaximised)
{
    StartProgram();
    ASSERT_TRUE(Frame().IsZoomed());
    Frame().SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Settle();
    EXPECT_FALSE(Frame().IsWindowVisible());
    TrayClick(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(Frame().IsWindowVisible());
    EXPECT_TRUE(Frame().IsZoomed());
    // Another icon's clicks are not ours.
    Frame().SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Services().Tray().SendMessage(WM_TRAY_CALLBACK, kTrayIconId + 1, WM_LBUTTONDBLCLK);
    Settle();
    EXPECT_FALSE(Frame().IsWindowVisible());
}

TEST_F(Tray, WithoutATrayMinimisingIsOrdinaryAndTheIconComesWithTheTray)
{
    ResetTrayRecorder(false);
    StartProgram();
    EXPECT_TRUE(Services().Tray().Pending());
    EXPECT_TRUE(TrayIcons().empty());
    Frame().SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Settle();
    EXPECT_TRUE(Frame().IsIconic());
    // A tray appears on the desktop: the icon is added, without the balloon again.
    ResetTrayRecorder(true);
    AnnounceTaskbarCreated();
    Settle();
    ASSERT_EQ(TrayIcons().size(), 1u);
    EXPECT_FALSE(Services().Tray().Pending());
    ASSERT_FALSE(RecordedTrayEvents().empty());
    EXPECT_TRUE(RecordedTrayEvents().back().balloon.empty());
    // The tray restarts and loses its icons: the icon comes back again, as it does when the
    // work area changes.
    ForgetTrayIcons();
    AnnounceTaskbarCreated();
    Settle();
    EXPECT_EQ(TrayIcons().size(), 1u);
    ForgetTrayIcons();
    Services().Tray().SendMessage(WM_SETTINGCHANGE, 47, 0);
    EXPECT_EQ(TrayIcons().size(), 1u);
    // Once removed it stays away.
    Services().Tray().RemoveIcon();
    AnnounceTaskbarCreated();
    Settle();
    EXPECT_TRUE(TrayIcons().empty());
}

TEST_F(Tray, TheRightClickMenuOffersTheModesAndExit)
{
    StartProgram();
    std::vector<UINT> items;
    modal::SetEnterHook([&](HWND) {
        modal::SetEnterHook(nullptr);
        const std::vector<HMENU> open = menus::OpenMenus();
        if (!open.empty()) {
            for (int i = 0; i < GetMenuItemCount(open.back()); ++i)
                items.push_back(GetMenuItemID(open.back(), i));
        }
        headless::SaveWindowPng(menus::TrackingWindow(), (OutFolder() / "tray-menu.png").string());
        backend.PressKey(VK_ESCAPE);
    });
    TrayClick(WM_RBUTTONUP);
    EXPECT_EQ(items, (std::vector<UINT>{ID_TRAY_NORMAL, ID_TRAY_STICKY, 0, ID_TRAY_EXIT}));
    EXPECT_TRUE(IsWindow(Frame().m_hWnd));
}

TEST_F(Tray, EveryWayOutOfTheStickyNoteModeReturnsToTheNormalMode)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"double click on the floating window", [this] { Float().PostMessage(WM_LBUTTONDBLCLK, 0, 0); }},
        {"floating menu 贴纸模式", [this] { Float().OnMenuCommand(ID_FLOAT_STICKY); }},
        {"floating menu 正常模式", [this] { Float().OnMenuCommand(ID_FLOAT_NORMAL); }},
        {"tray menu 正常模式", [this] { Frame().PostMessage(WM_COMMAND, ID_TRAY_NORMAL, 0); }},
        {"tray double click", [this] {
             Services().Tray().PostMessage(WM_TRAY_CALLBACK, kTrayIconId, WM_LBUTTONDBLCLK);
         }},
    };
    StartProgram();
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunStickyMode([&] { c.leave(); });
        EXPECT_TRUE(seenInside);
        EXPECT_EQ(notesRuns, ++runs);
        EXPECT_EQ(Frame().m_stickyMode, 0);
        EXPECT_EQ(Float().Target(), nullptr);
        EXPECT_TRUE(Frame().IsWindowVisible());
        EXPECT_TRUE(Frame().IsZoomed());
        EXPECT_EQ(bars.refreshes, runs);
    }
}

TEST_F(Tray, TheTraysStickyEntryDoesNothingInsideTheMode)
{
    StartProgram();
    RunStickyMode([this] {
        Frame().PostMessage(WM_COMMAND, ID_TRAY_STICKY, 0);
        Frame().PostMessage(WM_COMMAND, ID_STICKY_MODE, 0);
        Frame().PostMessage(WM_COMMAND, ID_TRAY_NORMAL, 0);
    });
    EXPECT_TRUE(seenInside);
    EXPECT_EQ(notesRuns, 1);
    EXPECT_EQ(Frame().m_stickyMode, 0);
    EXPECT_TRUE(Frame().IsWindowVisible());
    // Outside the mode the tray's entry enters it.
    modal::SetEnterHook([this](HWND) {
        modal::SetEnterHook(nullptr);
        Float().PostMessage(WM_LBUTTONDBLCLK, 0, 0);
    });
    Frame().PostMessage(WM_COMMAND, ID_TRAY_STICKY, 0);
    Settle();
    EXPECT_EQ(notesRuns, 2);
}

TEST_F(Tray, ExitFromEitherMenuEndsTheNotesThenTheProgram)
{
    struct Case {
        const char* name;
        bool unsaved;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"floating menu 退出", false, [this] { Float().OnMenuCommand(ID_FLOAT_EXIT); }},
        {"tray menu 退出", false, [this] { Frame().PostMessage(WM_COMMAND, ID_TRAY_EXIT, 0); }},
        {"退出 with an unsaved map, kept by 否", true, [this] { Float().OnMenuCommand(ID_FLOAT_EXIT); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        notesRuns = 0;
        StartProgram();
        if (c.unsaved) {
            Command(ID_FILE_NEW);
            Frame().ActiveMapFrame()->SetModified(true);
            boxes.answers = {store::kCustomButton2};
        }
        RunStickyMode([&] { c.leave(); });
        EXPECT_TRUE(seenInside);
        EXPECT_EQ(notesRuns, 1);
        if (c.unsaved) {
            ASSERT_NE(app->MainFrame(), nullptr);
            EXPECT_TRUE(Frame().IsWindowVisible());
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, "有文件尚未保存,是否丢弃!");
        } else {
            EXPECT_EQ(app->MainFrame(), nullptr);
        }
    }
}

TEST_F(Tray, TheFloatingWindowSitsTopRightAndHalfTransparent)
{
    StartProgram();
    ASSERT_TRUE(Float().IsWindowVisible());
    RECT r;
    Float().GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, CFloatWnd::kSize);
    EXPECT_EQ(r.bottom - r.top, CFloatWnd::kSize);
    EXPECT_EQ(r.left, 1280 - 45);
    EXPECT_EQ(r.top, 30);
    EXPECT_TRUE(backend.KeptAbove(Float().m_hWnd));
    EXPECT_EQ(backend.OpacityOf(Float().m_hWnd), 128);
    EXPECT_EQ(Float().GetStyle() & WS_CAPTION, 0u);
    Float().Invalidate();
    Float().UpdateWindow();
    ASSERT_TRUE(headless::SaveWindowPng(Float().m_hWnd, (OutFolder() / "float-window.png").string()));
    // The picture fills the window: blue ground in the corner, the white topic in the middle.
    HDC dc = ::GetDC(Float().m_hWnd);
    EXPECT_EQ(::GetPixel(dc, 1, 40), RGB(30, 90, 170));
    EXPECT_EQ(::GetPixel(dc, 21, 21), RGB(255, 255, 255));
    ::ReleaseDC(Float().m_hWnd, dc);
}

// The floating window follows the main window: made and shown once start-up has shown the main
// window and the messages run, not before; when the profile hides it, it is not made at all.
TEST_F(Tray, TheFloatingWindowComesAfterTheMainWindow)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden by the setting" : "shown");
        PrepareStore(hidden ? std::vector<std::string>{"insert into binit(bid, bvalue1) values (3, 2)"}
                            : std::vector<std::string>{});
        app->m_showMaximized = true;
        ASSERT_TRUE(app->InitInstance());
        EXPECT_TRUE(Frame().IsWindowVisible());
        EXPECT_EQ(Float().m_hWnd, nullptr);
        Settle();
        EXPECT_EQ(Float().m_hWnd != nullptr, !hidden);
        EXPECT_EQ(Float().GetSafeHwnd() && Float().IsWindowVisible(), !hidden);
        Frame().DestroyWindow();
        Settle();
        app->ExitInstance();
        app = std::make_unique<CBRELLIXApp>();
        app->m_commandLine = "brellix";
        std::filesystem::remove(folder / "Vidadara.mapx");
    }
}

TEST_F(Tray, TheFloatingWindowMovesOnlyWhileAPressOnItLasts)
{
    StartProgram();
    RECT start{};
    Float().GetWindowRect(&start);
    // The pointer over the main window, at a screen point 100 left of and 100 below the press.
    const POINT pressed{20, 20};
    POINT away = pressed;
    Float().ClientToScreen(&away);
    away.x -= 100;
    away.y += 100;
    Frame().ScreenToClient(&away);
    auto left = [this] {
        RECT r{};
        Float().GetWindowRect(&r);
        return POINT{r.left, r.top};
    };

    // A click: the button is up before the move could start, so the window stays put however
    // the pointer goes on.
    backend.Click(Float().m_hWnd, pressed);
    Settle();
    backend.MouseMove(Frame().m_hWnd, away);
    Settle();
    EXPECT_EQ(left().x, start.left);
    EXPECT_EQ(left().y, start.top);

    // Pressed and held: the window follows the pointer until the release, and no further.
    backend.AdvanceClock(1000);
    backend.MouseDown(Float().m_hWnd, pressed);
    Settle();
    backend.MouseMove(Frame().m_hWnd, away);
    Settle();
    EXPECT_EQ(left().x, start.left - 100);
    EXPECT_EQ(left().y, start.top + 100);
    backend.MouseUp(Frame().m_hWnd, away);
    Settle();
    backend.MouseMove(Frame().m_hWnd, POINT{away.x - 50, away.y});
    Settle();
    EXPECT_EQ(left().x, start.left - 100);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(Tray, ADoubleClickOnTheFloatingWindowEntersTheStickyNoteMode)
{
    StartProgram();
    modal::SetEnterHook([this](HWND) {
        modal::SetEnterHook(nullptr);
        seenInside = Frame().m_stickyMode == 1 && !Frame().IsWindowVisible();
        Float().OnMenuCommand(ID_FLOAT_NORMAL);
    });
    // Two real clicks, as a person makes them: each press posts the move request of a drag.
    backend.Click(Float().m_hWnd, POINT{20, 20});
    backend.Click(Float().m_hWnd, POINT{20, 20});
    Settle();
    EXPECT_EQ(notesRuns, 1);
    EXPECT_TRUE(seenInside);
    EXPECT_EQ(Frame().m_stickyMode, 0);
}

TEST_F(Tray, TheFloatingWindowHidesWhenTheSettingSaysSo)
{
    PrepareStore({"insert into binit(bid, bvalue1) values (3, 2)"});
    StartProgram();
    EXPECT_FALSE(Float().IsWindowVisible());
}

TEST_F(Tray, TheStickyNoteStartComesBeforeTheMainWindow)
{
    struct Case {
        const char* name;
        bool autosaveFile;
        UINT leave;  // 0: not in the mode at all
        bool shown;
    };
    const Case cases[] = {
        {"back to the normal mode", false, ID_FLOAT_NORMAL, true},
        {"exit from the notes", false, ID_FLOAT_EXIT, false},
        {"autosave files found: no sticky-note start", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PrepareStore({"update ainit set amode = 1"});
        if (c.autosaveFile) {
            std::filesystem::create_directories(DataFolder());
            std::ofstream(DataFolder() / "left.txx") << "x";
            boxes.answers = {store::kCustomButton3};
        }
        int runs = 0;
        bool hiddenWhileRunning = false;
        ShellServices::SetDefaultStickyNotesRunner([&](CMainFrame& frame) {
            ++runs;
            hiddenWhileRunning = !frame.IsWindowVisible() && frame.m_stickyMode == 1;
            FakeNotes notes(&frame);
            modal::SetEnterHook([&](HWND) {
                modal::SetEnterHook(nullptr);
                if (c.leave == ID_FLOAT_EXIT)
                    notes.PostMessage(WM_END_STICKY_MODE, 1, 0);
                else
                    frame.Services()->FloatWindow().OnMenuCommand(c.leave);
            });
            return notes.DoModal();
        });
        EXPECT_EQ(Start(), c.shown);
        EXPECT_EQ(runs, c.leave ? 1 : 0);
        if (c.leave) {
            EXPECT_TRUE(hiddenWhileRunning);
        }
        if (c.shown) {
            EXPECT_TRUE(Frame().IsWindowVisible());
            EXPECT_EQ(Frame().m_stickyMode, 0);
            EXPECT_EQ(Frame().Services()->FloatWindow().Target(), nullptr);
        } else {
            EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::StickyNotesExit);
            EXPECT_EQ(app->MainFrame(), nullptr);
        }
    }
}
