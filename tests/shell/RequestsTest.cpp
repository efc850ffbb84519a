// The main frame's private requests and command table: each request code reaches the right
// collaborator with its value, guards hold when no map is active, and commands go to the
// active child before the main frame and the application.
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "controls/CCalendarCtrl.h"
#include "pages/CChildView3.h"
#include "shell/MapChildFrame.h"
#include "pages/CChildFrame3.h"
#include "shell/ShellIds.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

using namespace shelltest;
using namespace shell;

namespace {

// Serves the frame as both its side bars and its shell services: each override appends one line
// naming the call and its arguments to `calls`, while ItemData and ItemText hand back whatever the
// test last put in `data` and `text`, whatever the handle.
class RequestRecordingBars : public QuietBars, public ShellCommandHost {
public:
    // Calls in the order they arrived; Send clears it before each message, so a result holds only
    // what that one message caused.
    std::vector<std::string> calls;
    // Tests set the second field to 9 for a map row (the stree value a saved map gets) and to 0
    // for a folder; the rename and delete handlers act on it.
    TreeItemData data{};
    CString text;
    void Log(const std::string& call) { calls.push_back(call); }
    void SearchByTag(const CString& t) override { Log("SearchByTag " + U(t)); }
    void SearchWatchedByTag(const CString& t) override { Log("SearchWatchedByTag " + U(t)); }
    // Both bounds are logged as raw seconds, so the day test can compare them exactly against
    // mktime.
    void ListMapsByDate(std::time_t from, std::time_t to) override
    {
        Log("ListMapsByDate " + std::to_string(from) + " " + std::to_string(to));
    }
    void SelectLeftBarPage(int page) override { Log("SelectLeftBarPage " + std::to_string(page)); }
    void ListFavourites(int group) override { Log("ListFavourites " + std::to_string(group)); }
    void DeleteFavourite(int group) override { Log("DeleteFavourite " + std::to_string(group)); }
    void BuildNodeProperties(LPARAM) override { Log("BuildNodeProperties"); }
    // " load" is appended only when load is true; the tab-activation case expects the id with no
    // suffix.
    void ShowMapProperties(int id, bool load) override
    {
        Log("ShowMapProperties " + std::to_string(id) + (load ? " load" : ""));
    }
    TreeItemData ItemData(HANDLE) override { return data; }
    CString ItemText(HANDLE) override { return text; }
    // Reports success; the moved-item request is expected to answer 1.
    bool MoveItemRow(HANDLE, HANDLE) override
    {
        Log("MoveItem");
        return true;
    }
    void DeleteItemRow(HANDLE) override { Log("DeleteItemRow"); }
    void RenameItemRow(HANDLE) override { Log("RenameItemRow"); }
    void AddFolderRow(HANDLE, HANDLE) override { Log("AddFolderRow"); }
    void EnterStickyNoteMode() override { Log("EnterStickyNoteMode"); }
    void TrayCommand(UINT id) override { Log("TrayCommand " + std::to_string(id)); }
    void MaintenanceCommand(UINT id) override { Log("MaintenanceCommand " + std::to_string(id)); }
    void ImageNodeRequest(LPARAM) override { Log("ImageNodeRequest"); }
    void SaveBottomBarPages() override { Log("SaveBottomBarPages"); }
    void RemoveTrayIcon() override { Log("RemoveTrayIcon"); }
};

// Starts the shell, then points the frame's side bars and shell services at `bars`, so each
// request shows up in the log instead of in real panes.
class Requests : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Start must succeed before wiring, since Frame() needs the main frame to exist.
        ASSERT_TRUE(Start());
        Frame().SetSideBars(&bars);
        Frame().SetShellServices(&bars);
    }
    void TearDown() override
    {
        // The pointers are cleared only while a main frame remains, so the frame no longer points
        // at `bars` once the base teardown runs.
        if (app->MainFrame()) {
            Frame().SetSideBars(nullptr);
            Frame().SetShellServices(nullptr);
        }
        ShellTest::TearDown();
    }
    // Sends synchronously, keeps the LRESULT if asked, then settles so that posted follow-up work
    // also logs; the returned calls cover both.
    std::vector<std::string> Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr)
    {
        bars.calls.clear();
        const LRESULT answer = Frame().SendMessage(message, wParam, lParam);
        if (result)
            *result = answer;
        Settle();
        return bars.calls;
    }
    RequestRecordingBars bars;
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(Requests, FrameRequestsReachTheirPanes)
{
    const CString tag = G("标签");
    LRESULT result = -1;
    // The tag travels as a pointer to its characters; the frame answers 0.
    EXPECT_EQ(Send(shell::WM_FRAME_REQUEST, kRequestTagSearch, reinterpret_cast<LPARAM>(tag.GetString()), &result),
              Calls{"SearchByTag 标签"});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Send(shell::WM_FRAME_REQUEST, kRequestWatchSearch, reinterpret_cast<LPARAM>(tag.GetString())),
              Calls{"SearchWatchedByTag 标签"});
    // A day not open in the calendar page does nothing; unknown codes do nothing.
    EXPECT_EQ(Send(shell::WM_FRAME_REQUEST, kRequestCalendarDate, 1), Calls{});
    // Codes 6 and 99 reach no collaborator.
    EXPECT_EQ(Send(shell::WM_FRAME_REQUEST, 6, 1), Calls{});
    EXPECT_EQ(Send(shell::WM_FRAME_REQUEST, 99, 1), Calls{});
    // The calendar page is opened first; the day is then passed as the address of a COleDateTime.
    Command(ID_SHOW_CALENDAR);
    const COleDateTime day(2011, 2, 3, 0, 0, 0);
    // An open calendar page goes to the day itself; the bars are not asked.
    EXPECT_EQ(Send(shell::WM_FRAME_REQUEST, kRequestCalendarDate, reinterpret_cast<LPARAM>(&day)), Calls{});
    // The page's calendar, not the bars, must now show 3 February 2011.
    auto* calendarPage = dynamic_cast<CChildFrame3*>(Frame().FindFrameBySid(kCalendarPageId));
    ASSERT_NE(calendarPage, nullptr);
    ASSERT_NE(calendarPage->m_view.Calendar(), nullptr);
    const COleDateTime shown = calendarPage->m_view.Calendar()->Current();
    EXPECT_EQ(shown.GetYear(), 2011);
    EXPECT_EQ(shown.GetMonth(), 2);
    EXPECT_EQ(shown.GetDay(), 3);
    // A saved search opens (or activates) the locate page, which loads it itself.
    EXPECT_EQ(Send(shell::WM_FRAME_REQUEST, kRequestSavedSearch, 12), Calls{});
    // The locate page exists after a saved-search request, though no bars call was made.
    EXPECT_NE(Frame().FindFrameBySid(kLocatePageId), nullptr);
}

TEST_F(Requests, ADayRequestCoversTheWholeLocalDay)
{
    // Shanghai keeps one offset all year and Berlin has summer time, so day bounds are checked
    // with and without a clock change.
    const char* zones[] = {"Asia/Shanghai", "Europe/Berlin"};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        // 15 April 2011 (year counted from 1900, month from 0); 15 July 2011 lies in summer time.
        for (const int encoded : {1110315, 1110615}) {
            std::tm day{};
            day.tm_year = 111;
            day.tm_mon = encoded / 100 % 100;
            day.tm_mday = 15;
            // -1 lets mktime decide whether summer time applies, so July midnight in Berlin comes
            // out right.
            day.tm_isdst = -1;
            const std::time_t from = std::mktime(&day);
            const Calls calls = Send(shell::WM_FRAME_REQUEST, kRequestDay, encoded);
            ASSERT_EQ(calls.size(), 2u);
            // The range ends 86,399 seconds later, the last second of a 24-hour day starting at
            // local midnight.
            EXPECT_EQ(calls[0], "ListMapsByDate " + std::to_string(from) + " " + std::to_string(from + 86399));
            EXPECT_EQ(calls[1], "SelectLeftBarPage 2");
            std::tm check{};
            const std::time_t start = from;
            // Converting back proves the lower bound is 00:00 on the 15th in that zone.
            localtime_r(&start, &check);
            EXPECT_EQ(check.tm_hour, 0);
            EXPECT_EQ(check.tm_mday, 15);
        }
    }
    // Restores the default zone so later tests are not affected.
    unsetenv("TZ");
    tzset();
}

TEST_F(Requests, BarNotificationsAndForwardedCodesNeedAnActiveMap)
{
    int dummy = 0;
    // Only a non-null address is needed; the recording bars ignore the value.
    const LPARAM pointer = reinterpret_cast<LPARAM>(&dummy);
    const CString title = G("新节点");
    const LPARAM text = reinterpret_cast<LPARAM>(title.GetString());
    // No child: the selection still reaches the right bar; the rest waits for a map.
    LRESULT result = 0;
    // Without a child window the selection notice still reaches the bars, and the frame answers 1.
    EXPECT_EQ(Send(WM_BAR_NOTIFY, kBarSelection, pointer, &result), Calls{"BuildNodeProperties"});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Send(WM_BAR_NOTIFY, kBarListFavourites, 4), Calls{});
    // Deleting a favourite works without a map, unlike listing them.
    EXPECT_EQ(Send(WM_BAR_NOTIFY, kBarDeleteFavourite, 4), Calls{"DeleteFavourite 4"});
    EXPECT_EQ(Send(WM_BAR_NOTIFY, kBarInsertImage, pointer), Calls{});
    EXPECT_EQ(Send(WM_BAR_NOTIFY, 0, 0), Calls{});
    EXPECT_EQ(Send(WM_BAR_NOTIFY, 1, 0), Calls{});
    EXPECT_EQ(Send(WM_BAR_NOTIFY, kBarInsertChildText, text), Calls{});
    // Forwarded code 7 with no map reaches nothing, opens no item, and still answers 1.
    EXPECT_EQ(Send(WM_FORWARD_TO_VIEW, 7, 0, &result), Calls{});
    EXPECT_EQ(Frame().ItemCount(), 0);
    EXPECT_EQ(result, 1);
    // With a map.
    Command(ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Send(WM_BAR_NOTIFY, kBarListFavourites, 4), Calls{"ListFavourites 4"});
    EXPECT_EQ(Send(WM_BAR_NOTIFY, kBarInsertImage, pointer), Calls{"ImageNodeRequest"});
    // The new node becomes the selection and hangs under the right root.
    Send(WM_BAR_NOTIFY, kBarInsertChildText, text);
    CTreeNode* child = map->Document().GetSelectedNode();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(U(child->Title.Text), "新节点");
    EXPECT_EQ(child->Parent, map->Document().RightRoot);
    // The sibling shares the child's parent and takes over the selection.
    Send(WM_BAR_NOTIFY, kBarInsertSiblingText, text);
    EXPECT_EQ(map->Document().GetSelectedNode()->Parent, map->Document().RightRoot);
    EXPECT_NE(map->Document().GetSelectedNode(), child);
    // Code 23 sets the symbol; the attachment mark then sets attachment 4 and leaves the symbol at
    // 23.
    Send(WM_FORWARD_TO_VIEW, 23, 0);
    EXPECT_EQ(map->Document().GetSelectedNode()->Symbol.Id, 23);
    Send(WM_FORWARD_TO_VIEW, kForwardAttachmentMark, 0);
    EXPECT_EQ(map->Document().GetSelectedNode()->Attachment.Id, 4);
    EXPECT_EQ(map->Document().GetSelectedNode()->Symbol.Id, 23);
    // The map reports each selection change to the property bar through the main frame.
    bars.calls.clear();
    map->View().SetFocus();
    // Insert adds a node from the keyboard; the selection change must reach BuildNodeProperties
    // exactly once, not once per path.
    backend.PressKey(VK_INSERT);
    Settle();
    EXPECT_EQ(std::count(bars.calls.begin(), bars.calls.end(), "BuildNodeProperties"), 1);
}

TEST_F(Requests, TreeAndOpenRequests)
{
    Command(ID_FILE_NEW);
    // Saving gives the map a store id, read back from the first tab.
    Command(ID_ITEM_SAVE);
    const int id = Frame().ItemIdAt(0);
    LRESULT result = 0;
    EXPECT_EQ(Send(shell::WM_TREE_ITEM_MOVED, 1, 2, &result), Calls{"MoveItem"});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Send(shell::WM_TREE_FOLDER_ADDED, 1, 2), Calls{"AddFolderRow"});
    // Renaming an open map retitles its frame and tab.
    bars.data = TreeItemData{id, 9};
    bars.text = G("改名");
    EXPECT_EQ(Send(shell::WM_TREE_RENAMED, 1, 0), Calls{"RenameItemRow"});
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"  改名  "});
    // A folder's rename touches no tab.
    bars.data = TreeItemData{id, 0};
    bars.text = G("文件夹");
    EXPECT_EQ(Send(shell::WM_TREE_RENAMED, 1, 0), Calls{"RenameItemRow"});
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"  改名  "});
    // Deleting an open map closes its tab; an open calendar page reloads.
    Command(ID_SHOW_CALENDAR);
    bars.data = TreeItemData{id, 9};
    EXPECT_EQ(Send(shell::WM_TREE_ITEM_DELETED, 1, 0), (Calls{"DeleteItemRow"}));
    EXPECT_EQ(Frame().FindFrameBySid(id), nullptr);
    EXPECT_EQ(Frame().ItemCount(), 1);
    // Open-item guards.
    EXPECT_EQ(Send(shell::WM_OPEN_ITEM, 0, 0), Calls{});
    EXPECT_EQ(Frame().ItemCount(), 1);
    EXPECT_EQ(Send(shell::WM_OPEN_ITEM, 1, -1), Calls{});
    EXPECT_EQ(Frame().ItemCount(), 1);
    // wParam 0 with the saved id reopens the deleted map's frame.
    Send(shell::WM_OPEN_ITEM, 0, id);
    EXPECT_NE(Frame().FindFrameBySid(id), nullptr);
}

TEST_F(Requests, CommandTable)
{
    // Expected strings spell the command ids as numbers, so renumbering an ID constant means
    // updating its row; ids with empty lists must reach no collaborator.
    const struct {
        UINT id;
        Calls calls;
    } cases[] = {
        {ID_STICKY_MODE, {"EnterStickyNoteMode"}},
        {ID_TRAY_NORMAL, {"TrayCommand 32875"}},
        {ID_TRAY_EXIT, {"TrayCommand 32877"}},
        {ID_LOAD_SAMPLES, {"MaintenanceCommand 32884"}},
        {ID_DELETE_SAMPLES, {"MaintenanceCommand 32886"}},
        {ID_DELETE_ALL_DATA, {"MaintenanceCommand 32889"}},
        {ID_IMPORT_CUSTOM_ICONS, {"MaintenanceCommand 32885"}},
        {ID_CLEAR_CUSTOM_ICONS, {"MaintenanceCommand 32896"}},
        {ID_IMPORT_SHARED_IMAGES, {"MaintenanceCommand 32909"}},
        {ID_CLEAR_SHARED_IMAGES, {"MaintenanceCommand 32910"}},
        {ID_SAVE_AS_TEMPLATE, {"MaintenanceCommand 32918"}},
        {ID_CLOUD_BACKUP, {"MaintenanceCommand 32928"}},
        {ID_CLOUD_RESTORE, {"MaintenanceCommand 32929"}},
        {32771, {}},
        {32888, {}},
        {ID_INSERT_CHILD, {}},  // no map: nothing
    };
    // The log is cleared per row, and the id is printed to name a failing row.
    for (const auto& c : cases) {
        bars.calls.clear();
        Command(c.id);
        EXPECT_EQ(bars.calls, c.calls) << c.id;
    }
    // Mode requests: anything but 1 enters sticky-note mode.
    EXPECT_EQ(Send(WM_MODE_REQUEST, 0, 0), Calls{"EnterStickyNoteMode"});
    // The second toolbar's commands go to the active map.
    Command(ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    const size_t before = map->Document().NodeCount();
    Command(ID_INSERT_CHILD);
    Command(ID_INSERT_LOWER_SIBLING);
    Command(ID_INSERT_UPPER_SIBLING);
    Command(ID_INSERT_PARENT);
    // 10999 adds nothing: four inserts leave before + 4 nodes.
    Command(10999);
    EXPECT_EQ(map->Document().NodeCount(), before + 4);
    // The bar toggles hide and show the toolbar and status bar, and check their items.
    Command(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Frame().ToolBar().IsWindowVisible());
    // Toggled twice, so both hiding and showing are checked.
    Command(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(Frame().ToolBar().IsWindowVisible());
    Command(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(Frame().StatusBar().IsWindowVisible());
    // A map activated through its tab shows its properties.
    bars.calls.clear();
    Command(ID_NEW_DOCUMENT);
    // With a document page open, a tab selection change on tab 0 makes that tab's map active and
    // shows its properties.
    StripNotify(TabNotifySelChanged, 0);
    Settle();
    EXPECT_EQ(bars.calls, Calls{"ShowMapProperties " + std::to_string(Frame().ItemIdAt(0))});
    // The exit request closes through the close prompt.
    Frame().SendMessage(WM_MODE_REQUEST, 1, 0);
    // The answer is queued after SendMessage returns, so the prompt comes from work run during
    // Settle; with this button the frame stays open.
    boxes.answers = {store::kCustomButton2};
    Settle();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(IsWindow(Frame().m_hWnd));
}

TEST_F(Requests, KeysReachTheCommandsThroughTheAccelerators)
{
    // Ctrl+N opens a map through the accelerator table alone.
    backend.PressKey('N', headless::kControl);
    Settle();
    ASSERT_EQ(Frame().ItemCount(), 1);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    Command(ID_INSERT_CHILD);
    EXPECT_EQ(TabTexts()[0].substr(0, 1), "*");
    const size_t nodes = map->Document().NodeCount();
    // Ctrl+Z removes the inserted node; Ctrl+Y brings it back.
    backend.PressKey('Z', headless::kControl);
    Settle();
    EXPECT_EQ(map->Document().NodeCount(), nodes - 1);
    backend.PressKey('Y', headless::kControl);
    Settle();
    EXPECT_EQ(map->Document().NodeCount(), nodes);
    backend.PressKey('S', headless::kControl);
    Settle();
    // Ctrl+S stores exactly one map row and clears the unsaved state.
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
    EXPECT_FALSE(Frame().HasUnsavedItem());
}

TEST_F(Requests, AStickyNoteBecomesANewMap)
{
    // Note 7 has two items; the item under 8 must not appear, and the doubled quote stores a
    // literal apostrophe.
    PrepareStore({"insert into snote(sid, sname) values (7, '购物')", "insert into sitem(sid, stext) values (7, '牛奶')",
                  "insert into sitem(sid, stext) values (7, '面包''s')", "insert into sitem(sid, stext) values (8, '别的')"});
    Send(shell::WM_OPEN_ITEM, 1, 7);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    // The tab carries no "*": the new map counts as unchanged.
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"   新建导图    "});
    const std::string xml = U(map->Document().ExportMapXml());
    EXPECT_NE(xml.find("购物"), std::string::npos);
    EXPECT_NE(xml.find("牛奶"), std::string::npos);
    EXPECT_NE(xml.find("面包"), std::string::npos);
    EXPECT_EQ(xml.find("别的"), std::string::npos);
    // 4 nodes: both roots plus the two items.
    EXPECT_EQ(map->Document().NodeCount(), 4u);
    EXPECT_FALSE(Frame().HasUnsavedItem());
}

TEST_F(Requests, TemplatesOpenAsNewMaps)
{
    // Template 5 has an empty sxml.
    PrepareStore({"insert into sbuff(sid, sname, sxml) values (5, '周会', '')"});
    // A stored template without XML opens nothing; the built-in plans build their days.
    Send(shell::WM_FRAME_REQUEST, kRequestTemplate, 5);
    EXPECT_EQ(Frame().ActiveMapFrame(), nullptr);
    const struct {
        int id;
        size_t nodes;
        const char* centre;
    } plans[] = {{99999999, 9, "本周计划图"}, {99999998, 12, "未来十天计划图"}};  // both roots and the days
    // Node counts are both roots plus the days: 2 + 7 = 9 and 2 + 10 = 12.
    for (const auto& plan : plans) {
        Send(shell::WM_FRAME_REQUEST, kRequestTemplate, plan.id);
        MapChildFrame* map = Frame().ActiveMapFrame();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Document().NodeCount(), plan.nodes);
        EXPECT_NE(U(map->Document().ExportMapXml()).find(plan.centre), std::string::npos);
        // Each plan's map is closed so the next request's map is the active one.
        map->DestroyWindow();
        Settle();
    }
}
