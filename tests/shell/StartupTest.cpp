// Start-up of the application object: the first start over an empty folder, the start-up
// settings, the start-up password (kept as a salted hash), the recovery offer for autosave
// files, a store that cannot be opened, and the close prompt.
#include "ShellTestSupport.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapSettings.h"
#include "platform/base/CodePage.h"
#include "shell/EarlyStart.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/StartPassword.h"
#include "sidebars/CMyBarLeft.h"
#include "shell/SideBars.h"
#include "store/Database.h"

#include <fstream>
#include <optional>
#include <sys/stat.h>

using namespace shelltest;

namespace {

// An autosave file as a map view writes it: the map's light XML text.
void WriteAutosave(const std::filesystem::path& path, const char* topicUtf8)
{
    CMapDocument doc;
    doc.NewMap();
    doc.AppendChild(doc.RightRoot, G(topicUtf8), 0, true, false);
    const CString text = doc.MapToSnapshotXml();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text.str();
}

} // namespace

TEST_F(ShellTest, FirstStartShowsTheMainFrameOverANewStore)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::Shown);
    CString title;
    Frame().GetWindowText(title);
    EXPECT_EQ(U(title), "Quorvane 2.1 - 让思想自由奔跑.");
    EXPECT_TRUE(Frame().IsWindowVisible());
    EXPECT_TRUE(std::filesystem::exists(folder / "Vidadara.mapx"));
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 3 or stree = 1"), 2);
    // The data folder is made, private to the user.
    struct stat info {};
    ASSERT_EQ(stat(DataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(U(Frame().m_dataFolder), DataFolder().string());
    // No tab yet: the strip is collapsed; no question was asked.
    EXPECT_EQ(Frame().TabStrip().GetItemCount(), 0);
    EXPECT_EQ(Frame().TabStripHeight(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(app->m_stepTimes.size(), 9u);
}

// The first picture of the main frame shows the toolbar's buttons as they are: with no map open,
// save, undo and redo are disabled before any idle moment has passed, and new is enabled.
TEST_F(ShellTest, TheFirstPictureShowsTheToolbarsStates)
{
    app->m_showMaximized = true;
    ASSERT_TRUE(app->InitInstance());
    CTrueColorToolBar& toolbar = Frame().ToolBar();
    auto disabled = [&](UINT id) {
        return (toolbar.GetButtonStyle(toolbar.CommandToIndex(id)) & TBBS_DISABLED) != 0;
    };
    EXPECT_TRUE(disabled(shell::ID_ITEM_SAVE));
    EXPECT_TRUE(disabled(shell::ID_EDIT_UNDO));
    EXPECT_TRUE(disabled(shell::ID_EDIT_REDO));
    EXPECT_FALSE(disabled(shell::ID_FILE_NEW));
    backend.RunUntilIdle();
}

// What the first window leaves for later is there when it is needed: the toolbar's disabled
// pictures with its first frame, its hot ones when the pointer first moves over a button (which
// then shows lit), the left bar's compact page icons with its first frame and the large ones only
// when a page button is made large.
TEST_F(ShellTest, TheFirstWindowMakesItsPicturesWhenTheyAreFirstNeeded)
{
    ASSERT_TRUE(Start());
    CTrueColorToolBar& toolbar = Frame().ToolBar();
    EXPECT_FALSE(toolbar.PicturesPending(false));
    EXPECT_TRUE(toolbar.PicturesPending(true));
    RECT button{};
    toolbar.GetItemRect(toolbar.CommandToIndex(shell::ID_FILE_NEW), &button);
    const auto face = [&] {
        std::vector<COLORREF> pixels;
        HDC dc = ::GetDC(toolbar.m_hWnd);
        for (int y = button.top; y < button.bottom; ++y)
            for (int x = button.left; x < button.right; ++x)
                pixels.push_back(::GetPixel(dc, x, y));
        ::ReleaseDC(toolbar.m_hWnd, dc);
        return pixels;
    };
    const std::vector<COLORREF> before = face();
    backend.MouseMove(toolbar.m_hWnd, POINT{button.left + 8, (button.top + button.bottom) / 2});
    Settle();
    EXPECT_FALSE(toolbar.PicturesPending(true));
    EXPECT_EQ(toolbar.GetToolBarCtrl().GetHotItem(), toolbar.CommandToIndex(shell::ID_FILE_NEW));
    EXPECT_NE(face(), before);

    OutlookTabCtrl& selector = Frame().DockedBars()->Navigation()->Selector();
    EXPECT_FALSE(selector.ImagesPending(false));
    EXPECT_TRUE(selector.ImagesPending(true));
    selector.SetLargeButtonCount(1);
    selector.Update();
    Settle();
    EXPECT_FALSE(selector.ImagesPending(true));

    // The left bar starts on the library page: the pages it reads from the store wait until
    // they are first shown, and one shown then is filled.
    CMyBarLeft& bar = *Frame().DockedBars()->Navigation();
    EXPECT_EQ(bar.SelectedPage(), CMyBarLeft::kLibraryTree);
    for (int page : {CMyBarLeft::kWatchList, CMyBarLeft::kFavourites, CMyBarLeft::kCustomSymbols,
                     CMyBarLeft::kSavedQueries, CMyBarLeft::kTemplates, CMyBarLeft::kOutline, CMyBarLeft::kStickyNotes})
        EXPECT_TRUE(bar.PageFillPending(page)) << page;
    bar.SelectPage(CMyBarLeft::kStickyNotes);
    Settle();
    EXPECT_FALSE(bar.PageFillPending(CMyBarLeft::kStickyNotes));
}

TEST_F(ShellTest, TitleTakesTheStoredSlogan)
{
    PrepareStore({"update ainit set aname = '我的''笔记'"});
    ASSERT_TRUE(Start());
    CString title;
    Frame().GetWindowText(title);
    EXPECT_EQ(U(title), "Quorvane 2.1 - 我的'笔记");
}

TEST_F(ShellTest, SettingsRowsReachTheMapDefaults)
{
    PrepareStore({"insert into binit(bid, bvalue1, bvalue2) values (1, 2, '')",
                  "insert into binit(bid, bvalue1, bvalue2) values (2, 0, '黑体')",
                  "insert into binit(bid, bvalue1, bvalue2) values (3, 2, '')", "update ainit set abar = 5"});
    ASSERT_TRUE(Start());
    EXPECT_EQ(DefaultMapStyle(), 2);
    EXPECT_EQ(U(DefaultFontFace()), "黑体");
    EXPECT_TRUE(app->m_floatWindowHidden);
    EXPECT_EQ(app->m_leftBarStartPage, 5);
    SetDefaultFontFace(G("新宋体"));
    SetDefaultMapStyle(1);
}

TEST_F(ShellTest, MissingSettingsRowsChangeNothing)
{
    PrepareStore({"insert into binit(bid, bvalue1, bvalue2) values (3, 1, '')"});
    ASSERT_TRUE(Start());
    EXPECT_EQ(DefaultMapStyle(), 1);
    EXPECT_EQ(U(DefaultFontFace()), "新宋体");
    EXPECT_FALSE(app->m_floatWindowHidden);
}

// The password end states: the stored value (a hash, or plain text from an older version) and
// what is typed.
TEST_F(ShellTest, StartPasswordEndStates)
{
    struct Case {
        const char* name;
        bool hashed;
        const char* stored;  // empty: no password
        const char* typed;   // null: Escape
        bool shown;
    };
    const Case cases[] = {
        {"no password", false, "", nullptr, true},
        {"hash, right", true, "Secret密码", "Secret密码", true},
        {"hash, other case", true, "Secret密码", "secret密码", false},
        {"hash, wrong", true, "Secret密码", "Secret", false},
        {"hash, cancelled", true, "Secret密码", nullptr, false},
        {"plain, right", false, "Secret", "Secret", true},
        {"plain, other case", false, "Secret", "SECRET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const CString stored = c.hashed ? shell::HashStartPassword(G(c.stored)) : G(c.stored);
        PrepareStore({"update ainit set apass = '" + codepage::GbkToUtf8(stored.view()) + "'"});
        const bool refused = c.typed && !c.shown;
        if (refused)
            boxes.answers = {store::kCustomButton2};  // 退出
        bool asked = false;
        modal::SetEnterHook([&](HWND) {
            asked = true;
            modal::SetEnterHook(nullptr);
            if (c.typed)
                backend.TypeText(c.typed);
            backend.PressKey(c.typed ? VK_RETURN : VK_ESCAPE);
        });
        EXPECT_EQ(Start(), c.shown);
        EXPECT_EQ(asked, *c.stored != 0);
        EXPECT_EQ(app->m_startEnd, c.shown ? CBRELLIXApp::StartEnd::Shown : CBRELLIXApp::StartEnd::PasswordRefused);
        EXPECT_EQ(app->m_pMainWnd == nullptr, !c.shown);
        // A wrong password is said; an Escape quits without a word.
        ASSERT_EQ(boxes.shown.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(boxes.shown[0].text, "口令不正确.\n选择[重试]重新输入口令, 选择[退出]结束程序.");
            EXPECT_EQ(boxes.shown[0].buttons, "重试\n退出");
            EXPECT_EQ(boxes.shown[0].style, 0u);  // the countdown tries again
        }
        const std::string kept = Text("select apass from ainit");
        if (*c.stored == 0) {
            EXPECT_EQ(kept, "");
        } else if (c.shown) {
            // Accepted: what is kept is a hash, never the text.
            EXPECT_TRUE(shell::IsHashedPassword(CString(kept)));
            EXPECT_EQ(kept.find(c.stored), std::string::npos);
            EXPECT_TRUE(shell::CheckStartPassword(CString(kept), G(c.typed)));
        } else {
            EXPECT_EQ(kept, codepage::GbkToUtf8(stored.view()));
        }
    }
}

// After a wrong password the user tries again (also what the countdown chooses) or quits; each
// try is the password dialog again, and the right password then starts the program.
TEST_F(ShellTest, AWrongStartPasswordIsSaidAndMayBeTriedAgain)
{
    struct Case {
        const char* name;
        std::vector<const char*> typed;  // one per dialog; null: Escape
        std::vector<int> answers;        // to each "wrong password" box
        bool shown;
    };
    const int countdown = store::kCustomButton1 | static_cast<int>(store::kTimeoutResultBit);
    const Case cases[] = {
        {"wrong, 重试, right", {"Secret", "Secret密码"}, {store::kCustomButton1}, true},
        {"wrong twice, the countdown, right", {"a", "b", "Secret密码"}, {countdown, store::kCustomButton1}, true},
        {"wrong, 重试, Escape", {"Secret", nullptr}, {store::kCustomButton1}, false},
        {"wrong, 重试, wrong, 退出", {"a", "b"}, {store::kCustomButton1, store::kCustomButton2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const CString stored = shell::HashStartPassword(G("Secret密码"));
        PrepareStore({"update ainit set apass = '" + codepage::GbkToUtf8(stored.view()) + "'"});
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        size_t dialogs = 0;
        modal::SetEnterHook([&](HWND window) {
            // The password dialog's loops only (the boxes are answered by the test's host).
            if (!::GetDlgItem(window, 1000) || dialogs >= c.typed.size())
                return;
            const char* typed = c.typed[dialogs++];
            if (typed)
                backend.TypeText(typed);
            backend.PressKey(typed ? VK_RETURN : VK_ESCAPE);
        });
        EXPECT_EQ(Start(), c.shown);
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(dialogs, c.typed.size());
        EXPECT_EQ(boxes.shown.size(), c.answers.size());
        for (const ShownBox& box : boxes.shown)
            EXPECT_EQ(box.text.rfind("口令不正确.", 0), 0u) << box.text;
        EXPECT_EQ(app->m_startEnd, c.shown ? CBRELLIXApp::StartEnd::Shown : CBRELLIXApp::StartEnd::PasswordRefused);
        EXPECT_EQ(app->m_pMainWnd == nullptr, !c.shown);
        // The stored hash stays as it was in every case.
        EXPECT_EQ(Text("select apass from ainit"), codepage::GbkToUtf8(stored.view()));
    }
}

TEST(StartPassword, HashesAreSaltedAndOnlyTheirOwnTextMatches)
{
    const CString a = shell::HashStartPassword("pass");
    const CString b = shell::HashStartPassword("pass");
    EXPECT_NE(a, b);
    EXPECT_TRUE(shell::CheckStartPassword(a, "pass"));
    EXPECT_TRUE(shell::CheckStartPassword(b, "pass"));
    EXPECT_FALSE(shell::CheckStartPassword(a, "Pass"));
    EXPECT_FALSE(shell::CheckStartPassword(a, ""));
    EXPECT_FALSE(shell::CheckStartPassword("$pbkdf2-sha256$x$zz$00", "pass"));
    EXPECT_FALSE(shell::CheckStartPassword("$pbkdf2-sha256$1000$", "pass"));
}

TEST_F(ShellTest, RecoveryAnswersOpenDeleteOrKeepTheAutosaveFiles)
{
    struct Case {
        const char* name;
        int answer;
        int tabs;
        bool goodKept;
        bool badKept;
    };
    const Case cases[] = {
        {"是 opens and deletes what opened", store::kCustomButton1, 1, false, true},
        {"否 deletes them all", store::kCustomButton2, 0, false, false},
        {"取消 keeps them", store::kCustomButton3, 0, true, true},
        {"the timeout keeps them", store::kCustomButton3 | static_cast<int>(store::kTimeoutResultBit), 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PrepareStore({"update ainit set amode = 1"});
        const auto good = DataFolder() / "f1000.txx";
        const auto bad = DataFolder() / "f2000.TXX";
        WriteAutosave(good, "恢复的主题");
        std::ofstream(bad) << "<not a map";
        boxes.answers = {c.answer};
        ASSERT_TRUE(Start());
        // The question, and for "是" the map that could not be read.
        ASSERT_EQ(boxes.shown.size(), c.tabs == 1 ? 2u : 1u);
        if (c.tabs == 1) {
            EXPECT_EQ(boxes.shown[1].text.rfind("Error for: ", 0), 0u) << boxes.shown[1].text;
        }
        // Both name no library (an earlier version wrote them): they come back as new maps.
        EXPECT_EQ(boxes.shown[0].text, "发现可以恢复的临时文件:\n    “中心主题” (作为新的导图)\n    “新建导图” (作为新的导图)\n"
                                       "选择[是]进行恢复, 选择[否]会删除这些临时文件, 选择[取消]留待以后处理!");
        EXPECT_EQ(boxes.shown[0].caption, "提示");
        EXPECT_EQ(boxes.shown[0].style, 0x200u);
        EXPECT_EQ(boxes.shown[0].buttons, "是\n否\n取消");
        EXPECT_EQ(boxes.shown[0].timeout, 5);
        EXPECT_EQ(Frame().TabStrip().GetItemCount(), c.tabs);
        EXPECT_EQ(std::filesystem::exists(good), c.goodKept);
        EXPECT_EQ(std::filesystem::exists(bad), c.badKept);
        EXPECT_TRUE(Frame().IsWindowVisible());  // sticky-note start does not happen
        if (c.tabs == 1) {
            // The recovered map is unsaved work: its tab carries the mark and closing asks.
            EXPECT_EQ(TabTexts()[0], "*  新建导图    ");
            EXPECT_EQ(Frame().TabStripHeight(), shell::kTabStripHeight);  // the tab is shown
            auto* map = dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(Frame().ItemIdAt(0)));
            ASSERT_NE(map, nullptr);
            EXPECT_NE(U(map->Document().ExportMapXml()).find("恢复的主题"), std::string::npos);
            EXPECT_TRUE(Frame().HasUnsavedItem());
        }
    }
}

TEST_F(ShellTest, AStoreThatCannotBeOpenedIsNamedAndLeftAlone)
{
    const std::string garbage(4096, 'x');
    std::ofstream(folder / "Vidadara.mapx", std::ios::binary) << garbage;
    EXPECT_FALSE(Start());
    EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::StoreFailed);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "错误");
    EXPECT_NE(boxes.shown[0].text.find(U(app->m_storeFailure)), std::string::npos);
    EXPECT_FALSE(app->m_storeFailure.IsEmpty());
    EXPECT_EQ(ReadBytes(folder / "Vidadara.mapx"), garbage);
}

TEST_F(ShellTest, AStoreWithAnotherKeyIsRefusedUntouched)
{
    PrepareStore({});
    const std::string before = ReadBytes(folder / "Vidadara.mapx");
    store::SetStorePassword("not-the-key");
    EXPECT_FALSE(Start());
    store::ReloadStorePassword();
    EXPECT_EQ(app->m_startEnd, CBRELLIXApp::StartEnd::StoreFailed);
    EXPECT_EQ(ReadBytes(folder / "Vidadara.mapx"), before);
}

TEST_F(ShellTest, ClosePromptKeepsTheProgramOnNo)
{
    ASSERT_TRUE(Start());
    // Nothing unsaved: no question.
    Command(shell::ID_FILE_NEW);
    ASSERT_EQ(Frame().TabStrip().GetItemCount(), 1);
    const std::string text = "有文件尚未保存,是否丢弃!";
    // A change, then "否": still running, shown.
    Frame().SendMessage(shell::WM_BAR_NOTIFY, shell::kBarInsertChildText, reinterpret_cast<LPARAM>(G("分支").GetString()));
    boxes.answers = {store::kCustomButton2};
    Frame().PostMessage(WM_CLOSE);
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, text);
    EXPECT_EQ(boxes.shown[0].caption, "提示");
    EXPECT_EQ(boxes.shown[0].style, 0x100u);
    EXPECT_EQ(boxes.shown[0].buttons, "是\n否");
    ASSERT_NE(app->m_pMainWnd, nullptr);
    EXPECT_TRUE(IsWindow(Frame().m_hWnd));
    EXPECT_TRUE(Frame().IsWindowVisible());
    // "是": closes without saving; the map's autosave file goes with its view.
    ASSERT_FALSE(std::filesystem::is_empty(DataFolder()));
    boxes.answers = {store::kCustomButton1};
    HWND frame = Frame().m_hWnd;
    ::PostMessage(frame, WM_CLOSE, 0, 0);
    Settle();
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(DataFolder()));
    app->m_pMainWnd = nullptr;
}

// Start mode 1 runs the sticky-notes window in place of the main window: its exit button ends
// the program, going back to the standard mode shows the main window.
TEST_F(ShellTest, StickyNoteStartMode)
{
    for (WPARAM end : {WPARAM{0}, WPARAM{1}}) {
        SCOPED_TRACE(end);
        TearDown();
        SetUp();
        PrepareStore({"update ainit set amode = 1"});
        bool ran = false;
        modal::SetEnterHook([&](HWND hwnd) {
            ran = true;
            modal::SetEnterHook(nullptr);
            ::PostMessage(hwnd, 0x5B3 /* WM_END_STICKY_MODE */, end, 0);
        });
        EXPECT_EQ(Start(), end == 0);
        EXPECT_TRUE(ran);
        EXPECT_EQ(app->m_startEnd,
                  end == 0 ? CBRELLIXApp::StartEnd::Shown : CBRELLIXApp::StartEnd::StickyNotesExit);
        if (end == 0) {
            EXPECT_TRUE(Frame().IsWindowVisible());
            EXPECT_EQ(Frame().m_stickyMode, 0);
        } else {
            EXPECT_EQ(app->MainFrame(), nullptr);  // the posted close ended the program
        }
    }
}

// Everything the first window shows is read through the connection the store check opened: a
// start opens no other (the shared images' loader, on a thread of its own, aside), checked
// early beside the display's start or by the application object itself, and the window shows
// the stored title, library tree and panes all the same.
TEST_F(ShellTest, AStartReadsTheStoreThroughTheConnectionItsCheckOpened)
{
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "checked early" : "checked by the application object");
        PrepareStore({"update ainit set aname = '一个连接'",
                      "insert into sinfo(sid, spid, sdate, sname, stree, slist, sconcern) "
                      "values (5, 1, 1700000000, '地图', 9, 0, 1)",
                      "insert into sbuff(sid, sname, stag) values (7, '模板', '说明')",
                      "insert into slook(sid, sname, sdesc) values (8, '查询', 'd')",
                      "insert into snote(sid, sname, scolor, spercent, stype) values (9, '便笺', 0, 0, 0)"});
        const int before = Database::ConnectionsOpened();
        std::optional<shell::EarlyStart> check;
        if (early) {
            check.emplace(app->m_commandLine);
            app->m_earlyStart = &*check;
        }
        ASSERT_TRUE(Start());
        CMyBarLeft& bar = *Frame().DockedBars()->Navigation();
        bar.Gallery().FinishLoading();
        EXPECT_EQ(Database::ConnectionsOpened() - before, 2);

        CString title;
        Frame().GetWindowText(title);
        EXPECT_EQ(U(title), "Quorvane 2.1 - 一个连接");
        EXPECT_EQ(bar.Library().Tree().GetCount(), 3u);
        EXPECT_EQ(bar.Templates().RowCount(), 3);
        EXPECT_EQ(bar.SavedQueries().RowCount(), 1);
        EXPECT_EQ(bar.WatchList().ResultLines().size(), 3u);  // header, the day's date line, the map
        EXPECT_TRUE(bar.Notes().Tree().FindItemByData(bar.Notes().Tree().GetRootItem(), 9));

        Frame().DestroyWindow();
        Settle();
        app->ExitInstance();
        app = std::make_unique<CBRELLIXApp>();
        app->m_commandLine = "brellix";
        std::filesystem::remove(folder / "Vidadara.mapx");
    }
}
