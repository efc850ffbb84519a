// Cloud backup and restore against a stand-in tool that records its argument vector, its
// standard input and its working folder: the checks before the tool runs, the arguments (no
// password among them), the exit codes, a download that is no store, a tool that never ends,
// and the restart after a restore.
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "mapdoc/CMapDocument.h"
#include "shell/CloudBackup.h"
#include "shell/MapChildFrame.h"
#include "shell/SideBars.h"
#include "grid/CUGGrid.h"
#include "pages/CChildFrame8.h"
#include "shell/MapFrameIds.h"
#include "sidebars/CMyBarBottom.h"
#include "sidebars/CTextDataBase.h"
#include "shell/ShellIds.h"
#include "shell/ShellServices.h"
#include "store/Database.h"
#include "store/Query.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <deque>
#include <fstream>
#include <sstream>

using namespace shelltest;
using namespace shell;

namespace {

const char* const kWarnSettings = "未设置完整的云存储访问信息!";
const char* const kWarnService = "不支持的云存储服务, 当前仅支持SUGARSYNC!";
const char* const kWarnTool = "未发现云存储管理工具vaporlink.exe, 请检查目录或到官网下载!";
const char* const kWarnFailed = "云存储管理工具vaporlink.exe出现错误, 操作没有完成!";
const char* const kBackupDone = "云存储管理工具vaporlink.exe操作完成";
const char* const kRestoreDone = "数据更新完成, 必须重启Quorvane.2!";

std::string ReadCloudFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Cloud : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        log = folder / "tool-log";
        std::filesystem::create_directories(log);
        setenv("FAKE_TOOL_LOG", log.c_str(), 1);
        setenv("FAKE_TOOL_MODE", "ok", 1);
        profile::WriteString("Cloud", "Tool", BRELLIX_FAKE_CLOUD_TOOL);
    }
    void TearDown() override
    {
        unsetenv("FAKE_TOOL_MODE");
        unsetenv("FAKE_TOOL_SOURCE");
        ShellTest::TearDown();
    }
    // The store with the given cloud settings, then the program started on it.
    void StartWith(const std::string& name, const std::string& user, const std::string& password,
                   const std::string& folderName)
    {
        PrepareStore({});
        {
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute("update ainit set cloudname = ?, clouduser = ?, cloudpassword = ?, cloudparameter = ?",
                                  {G(name.c_str()), G(user.c_str()), G(password.c_str()), G(folderName.c_str())}));
            ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist) values (5, 1, 'mine', 9, 0)"));
        }
        ASSERT_TRUE(Start());
        Frame().Services()->SetRestarter([this] {
            ++restarts;
            return TRUE;
        });
    }
    void StartReady() { StartWith("SUGARSYNC", "ann", "p w\"; $(rm -rf x) '", "/my backups"); }
    std::vector<std::string> Lines(const char* file)
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadCloudFile(log / file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ShownBox& box : boxes.shown)
            texts.push_back(box.text);
        return texts;
    }
    // A copy of the store with one distinctive item (and what `statements` change), as a cloud
    // copy to be restored. The store itself is left alone: the program holds it.
    std::filesystem::path MakeCloudCopy(const std::vector<std::string>& statements = {})
    {
        const std::filesystem::path copy = folder / "cloud-copy.mapx";
        std::filesystem::copy_file(folder / store::kStoreFileName, copy);
        Database db("cloud-copy.mapx");
        Query q(db);
        EXPECT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist) values (77, 1, 'from cloud', 9, 0)"));
        for (const std::string& sql : statements)
            EXPECT_TRUE(q.execute(codepage::Utf8ToGbk(sql).c_str())) << sql;
        return copy;
    }
    // Adds a branch titled `title` to `map` as an edit does.
    static void Edit(MapChildFrame& map, const char* title)
    {
        CMapDocument& doc = map.Document();
        doc.AppendChild(doc.RightRoot, G(title), 0, true, false);
        doc.CommitChange(0);
    }
    // A child of the central topic that carries the node-page mark.
    static CTreeNode* MarkedChild(MapChildFrame& map, const char* title)
    {
        CMapDocument& doc = map.Document();
        CTreeNode* node = doc.AppendChild(doc.RightRoot, G(title), 0, true, false);
        node->Attachment.Id = 4;
        node->Attachment.Shown = 1;
        doc.CommitChange(0);
        return node;
    }
    // Selects a node as a click does: the map tells the frame its selection.
    void Select(MapChildFrame& map, CTreeNode* node)
    {
        map.View().Canvas().SelectNode(node);
        map.View().Canvas().NotifySelectionProperties(0, 0);
        Settle();
    }
    CMyBarBottom& Bar() { return *Frame().DockedBars()->BottomContent(); }
    std::string PageText()
    {
        CString text;
        Bar().Text().GetWindowText(text);
        return U(text);
    }
    bool Running() { return app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd); }
    // Whether any stored node page holds `utf8`.
    bool AnyPageHolds(const char* utf8)
    {
        const std::string like = std::string("%") + utf8 + "%";
        return Count("select count(*) from yfile where yinfo like '" + like + "'") +
                   Count("select count(*) from yfile2 where yinfo like '" + like + "'") >
               0;
    }
    // Whether the map text stored under `id` holds `title`.
    bool StoredMapHolds(int id, const char* title) { return StoredXml(id).find(G(title).str()) != std::string::npos; }

    std::filesystem::path log;
    int restarts = 0;
};

} // namespace

TEST_F(Cloud, IncompleteSettingsStopAtTheFirstWarning)
{
    StartWith("SUGARSYNC", "ann", "", "/b");
    Command(ID_CLOUD_BACKUP);
    Command(ID_CLOUD_RESTORE);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kWarnSettings, kWarnSettings}));
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].caption, "警告");
    EXPECT_EQ(boxes.shown[0].buttons, "取消");
    EXPECT_EQ(boxes.shown[0].style, 0x20000030u);
    EXPECT_FALSE(std::filesystem::exists(log / "argv"));
}

TEST_F(Cloud, OnlyTheServiceNamedExactlyIsSpokenTo)
{
    StartWith("sugarsync", "ann", "pw", "/b");
    Command(ID_CLOUD_BACKUP);
    EXPECT_EQ(Texts(), std::vector<std::string>{kWarnService});
    EXPECT_FALSE(std::filesystem::exists(log / "argv"));
}

TEST_F(Cloud, ToolMissingOrPlantedInTheCurrentFolderIsNotRun)
{
    StartReady();
    // A tool in the current folder is never looked at: only the configured one runs.
    std::filesystem::copy_file(BRELLIX_FAKE_CLOUD_TOOL, folder / "vaporlink.exe");
    std::filesystem::copy_file(BRELLIX_FAKE_CLOUD_TOOL, folder / "vaporlink");
    profile::WriteString("Cloud", "Tool", (folder / "nowhere" / "vaporlink").c_str());
    Command(ID_CLOUD_BACKUP);
    EXPECT_EQ(Texts(), std::vector<std::string>{kWarnTool});
    EXPECT_FALSE(std::filesystem::exists(log / "argv"));
}

TEST_F(Cloud, BackupHandsTheToolACopyAndThePasswordOnItsInput)
{
    StartReady();
    Command(ID_CLOUD_BACKUP);
    EXPECT_EQ(Texts(), std::vector<std::string>{kBackupDone});
    // One argument per value, exactly as set; the password is not among them.
    EXPECT_EQ(Lines("argv"), (std::vector<std::string>{"-N", "SUGARSYNC", "-U", "ann", "-P", "-", "-D", "/my backups",
                                                        "-A", "UPLOAD", "-F", "thinking.mapx"}));
    EXPECT_EQ(ReadCloudFile(log / "stdin"), "p w\"; $(rm -rf x) '\n");
    // The tool worked in a private folder beside the store, gone afterwards, on a copy of it.
    const std::filesystem::path cwd = Lines("cwd").at(0);
    EXPECT_EQ(cwd.parent_path(), folder);
    EXPECT_FALSE(std::filesystem::exists(cwd));
    EXPECT_EQ(ReadCloudFile(log / "uploaded"), ReadCloudFile(folder / store::kStoreFileName));
    EXPECT_EQ(restarts, 0);
}

TEST_F(Cloud, RestoreReplacesTheStoreAndTheCountdownRestarts)
{
    StartReady();
    setenv("FAKE_TOOL_SOURCE", MakeCloudCopy().c_str(), 1);
    Command(ID_CLOUD_RESTORE);
    EXPECT_EQ(Texts(), std::vector<std::string>{kRestoreDone});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].buttons, "立刻重启Quorvane.2\n忽略");
    EXPECT_EQ(boxes.shown[0].style, 0u);  // the countdown takes the restart
    EXPECT_EQ(Lines("argv").at(9), "DOWNLOAD");
    EXPECT_EQ(Count("select count(*) from sinfo where sname = 'from cloud'"), 1);
    EXPECT_EQ(restarts, 1);
}

TEST_F(Cloud, IgnoringTheRestartKeepsTheProgramRunning)
{
    StartReady();
    setenv("FAKE_TOOL_SOURCE", MakeCloudCopy().c_str(), 1);
    boxes.answers = {store::kCustomButton2};
    Command(ID_CLOUD_RESTORE);
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(IsWindow(Frame().m_hWnd));
    EXPECT_EQ(Count("select count(*) from sinfo where sname = 'from cloud'"), 1);
}

TEST_F(Cloud, FailuresWarnAndLeaveTheStoreAsItWas)
{
    struct Case {
        const char* name;
        const char* mode;
        UINT command;
    };
    const Case cases[] = {
        {"exit code 3 on backup", "fail", ID_CLOUD_BACKUP},
        {"exit code 3 on restore", "fail", ID_CLOUD_RESTORE},
        {"a download that is no store", "garbage", ID_CLOUD_RESTORE},
    };
    StartReady();
    const std::string before = ReadCloudFile(folder / store::kStoreFileName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        setenv("FAKE_TOOL_MODE", c.mode, 1);
        Command(c.command);
        EXPECT_EQ(Texts(), std::vector<std::string>{kWarnFailed});
        EXPECT_EQ(ReadCloudFile(folder / store::kStoreFileName), before);
        EXPECT_EQ(Count("select count(*) from sinfo where sname = 'mine'"), 1);
    }
    EXPECT_EQ(restarts, 0);
}

TEST_F(Cloud, AToolThatCannotStartCountsAsAnError)
{
    StartReady();
    // Executable to the checks, but no program: the start itself fails.
    const std::filesystem::path broken = folder / "broken-tool";
    std::ofstream(broken) << "\x7f" "ELF not really";
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    profile::WriteString("Cloud", "Tool", broken.c_str());
    CloudTransfer transfer(store::kStoreFileName, broken.string());
    CloudSettings settings;
    settings.name = "SUGARSYNC";
    EXPECT_EQ(transfer.Run(CloudAction::Backup, settings, [] { return true; }), CloudResult::ToolFailed);
    EXPECT_EQ(transfer.ExitCode(), -1);
    Command(ID_CLOUD_BACKUP);
    EXPECT_EQ(Texts(), std::vector<std::string>{kWarnFailed});
}

TEST_F(Cloud, AWaitThatIsCancelledEndsTheTool)
{
    StartReady();
    setenv("FAKE_TOOL_MODE", "hang", 1);
    int polls = 0;
    Frame().Services()->SetCloudPoll([&] { return ++polls < 10; });
    const std::string before = ReadCloudFile(folder / store::kStoreFileName);
    Command(ID_CLOUD_RESTORE);
    EXPECT_EQ(polls, 10);
    EXPECT_EQ(Texts(), std::vector<std::string>{kWarnFailed});
    EXPECT_EQ(ReadCloudFile(folder / store::kStoreFileName), before);
    EXPECT_EQ(restarts, 0);
}

// A restore the program keeps running after (忽略): the library is read again from the restored
// store, new maps take ids that no open tab holds, and a map open from the replaced store is
// saved over the row under its id only when that row is still the one it came from. Otherwise
// its save asks (default 否) and on 是 stores it as a new map, the restored row left as it is.
// Everything is read back from the store.
TEST_F(Cloud, SavesAfterARestoreKeptRunningNeverWriteOverAnotherItem)
{
    struct Case {
        const char* name;
        const char* cloudRow;  // what the cloud copy does to the row of the open map (id 5); null: nothing
        int answer;            // to the save's question; 0: no question
        bool overOwnRow;       // the open map went into row 5
        bool asNewMap;         // the open map went into a row of its own
    };
    const char* const otherItem = "update sinfo set sname = 'other', sxml = 'kept', sdate = 12345 where sid = 5";
    const Case cases[] = {
        {"the row it came from", nullptr, 0, true, false},
        {"another item under its id, 是", otherItem, store::kCustomButton1, false, true},
        {"another item under its id, 否", otherItem, store::kCustomButton2, false, false},
        {"its row gone, 是", "delete from sinfo where sid = 5", store::kCustomButton1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartReady();
        Frame().OpenItem(5);
        MapChildFrame* mine = Frame().ActiveMapFrame();
        ASSERT_NE(mine, nullptr);
        ASSERT_EQ(Frame().GetChildFrameId(mine), 5);
        Edit(*mine, "恢复前的改动");
        MapChildFrame* early = NewMap();
        ASSERT_NE(early, nullptr);
        Edit(*early, "恢复前新建");
        // The cloud copy's counter gives out the open map's id next.
        std::vector<std::string> cloud = {"update zsid set zid = 5"};
        if (c.cloudRow)
            cloud.push_back(c.cloudRow);
        setenv("FAKE_TOOL_SOURCE", MakeCloudCopy(cloud).c_str(), 1);
        boxes.answers = {store::kCustomButton2};  // 忽略
        Command(ID_CLOUD_RESTORE);
        ASSERT_EQ(Texts(), std::vector<std::string>{kRestoreDone});
        EXPECT_EQ(restarts, 0);

        // The tree is the restored store's.
        CTextDataBase& library = *Frame().DockedBars()->Library();
        EXPECT_NE(library.FindItemBySid(77), nullptr);
        // No two tabs share an id: the map made before the restore and one made after it have
        // ids of their own.
        const int earlyId = Frame().GetChildFrameId(early);
        EXPECT_NE(earlyId, 5);
        MapChildFrame* later = NewMap();
        ASSERT_NE(later, nullptr);
        const int laterId = Frame().GetChildFrameId(later);
        EXPECT_NE(laterId, 5);
        EXPECT_NE(laterId, earlyId);
        Edit(*later, "恢复后新建");
        AnswerNextDialog("恢复后的图");
        Frame().SaveItemAs(10);
        const int laterSaved = Frame().GetChildFrameId(later);
        EXPECT_NE(laterSaved, 5);
        EXPECT_TRUE(StoredMapHolds(laterSaved, "恢复后新建"));

        boxes.shown.clear();
        if (c.answer)
            boxes.answers = {c.answer};
        Frame().ActivateTab(&mine->View());
        Frame().SaveItemAs(0);
        ASSERT_EQ(boxes.shown.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(boxes.shown[0].buttons, "是\n否");
            EXPECT_EQ(boxes.shown[0].style, 0x100u);
        }
        const int mineId = Frame().GetChildFrameId(mine);
        EXPECT_EQ(StoredMapHolds(5, "恢复前的改动"), c.overOwnRow);
        if (c.cloudRow == otherItem) {
            EXPECT_EQ(Text("select sname from sinfo where sid = 5"), "other");
            EXPECT_EQ(StoredXml(5), "kept");
        }
        EXPECT_EQ(mineId != 5, c.asNewMap);
        if (c.asNewMap) {
            EXPECT_TRUE(StoredMapHolds(mineId, "恢复前的改动"));
            EXPECT_EQ(Text("select sname from sinfo where sid = " + std::to_string(mineId)), "mine");
        }
        EXPECT_EQ(mine->IsModified(), !c.overOwnRow && !c.asNewMap);

        // The map made before the restore goes into a row of its own as well.
        Frame().ActivateTab(&early->View());
        AnswerNextDialog("恢复前的图");
        Frame().SaveItemAs(10);
        EXPECT_TRUE(StoredMapHolds(Frame().GetChildFrameId(early), "恢复前新建"));
        // Nothing was written over the map saved first after the restore.
        EXPECT_TRUE(StoredMapHolds(laterSaved, "恢复后新建"));
        EXPECT_EQ(Text("select sname from sinfo where sid = " + std::to_string(laterSaved)), "恢复后的图");
        EXPECT_EQ(Count("select count(*) from sinfo where sname = 'from cloud'"), 1);
    }
}

// A restore with either answer to its restart question: what the bottom bar held of the store it
// replaced (a page typed and never stored, a table cell) is never written into the restored one,
// neither by the close the restart makes nor, when the program goes on (忽略, or 否 to the close's
// question about the unsaved map), by a tab switch, a node change, a save, Ctrl+N or the exit.
// The bar shows the restored store's page of the map.
TEST_F(Cloud, TheBottomBarWritesNothingItHeldIntoTheRestoredStore)
{
    enum class Then { Nothing, TabSwitch, NodeChange, Save, NewMap, Exit };
    struct Case {
        const char* name;
        std::deque<int> answers;  // the restart question's, then the close's
        Then then;
    };
    const int restart = store::kCustomButton1, ignore = store::kCustomButton2;
    const int discard = store::kCustomButton1, keep = store::kCustomButton2;
    const Case cases[] = {
        {"the restart's close", {restart, discard}, Then::Nothing},
        {"restart held up, tab switch", {restart, keep}, Then::TabSwitch},
        {"restart held up, node change", {restart, keep}, Then::NodeChange},
        {"restart held up, save", {restart, keep}, Then::Save},
        {"restart held up, Ctrl+N", {restart, keep}, Then::NewMap},
        {"restart held up, exit", {restart, keep, discard}, Then::Exit},
        {"忽略, tab switch", {ignore}, Then::TabSwitch},
        {"忽略, node change", {ignore}, Then::NodeChange},
        {"忽略, save", {ignore}, Then::Save},
        {"忽略, Ctrl+N", {ignore}, Then::NewMap},
        {"忽略, exit", {ignore, discard}, Then::Exit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartReady();
        MapChildFrame* other = NewMap();
        ASSERT_NE(other, nullptr);
        Frame().OpenItem(5);
        MapChildFrame* mine = Frame().ActiveMapFrame();
        ASSERT_NE(mine, nullptr);
        CTreeNode* marked = MarkedChild(*mine, "带页的节点");
        Command(ID_MAP_BOTTOM_BAR);
        ASSERT_EQ(Bar().MapId(), CString("5"));
        ASSERT_EQ(Bar().NodeCode(), CString("N1217"));
        Bar().Text().SetText(G("恢复前输入"));
        Bar().Grid().QuickSetText(1, 1, "cell before");
        setenv("FAKE_TOOL_SOURCE",
               MakeCloudCopy({"delete from yfile where sid = 5",
                              "insert into yfile(sid, nodeid, yinfo) values (5, 1217, 'restored page')"})
                   .c_str(),
               1);
        boxes.answers = c.answers;
        Command(ID_CLOUD_RESTORE);
        Settle();
        ASSERT_TRUE(BoxSaid(kRestoreDone));
        EXPECT_EQ(Running(), c.then != Then::Nothing);
        if (Running()) {
            EXPECT_EQ(PageText(), "restored page");
            switch (c.then) {
            case Then::TabSwitch:
                ClickTab(Frame().FindTab(&other->View()));
                ClickTab(Frame().FindTab(&mine->View()));
                EXPECT_EQ(PageText(), "restored page");
                break;
            case Then::NodeChange: Select(*mine, marked); break;
            case Then::Save:
                Frame().SaveItemAs(0);
                EXPECT_FALSE(mine->IsModified());
                break;
            case Then::NewMap: ASSERT_NE(NewMap(), nullptr); break;
            case Then::Exit:
                Frame().SendMessage(WM_CLOSE);
                Settle();
                EXPECT_FALSE(Running());
                break;
            case Then::Nothing: break;
            }
        }
        // The restored page may be written back as it is shown (as rich text).
        EXPECT_NE(Text("select yinfo from yfile where sid = 5 and nodeid = 1217").find("restored page"),
                  std::string::npos);
        EXPECT_FALSE(AnyPageHolds("恢复前输入"));
        EXPECT_FALSE(AnyPageHolds("cell before"));
        EXPECT_EQ(Count("select count(*) from sinfo where sname = 'from cloud'"), 1);
    }
}

// A map open from the replaced store whose id names another item in the restored one (or none)
// has no pages of its own there: the bottom bar shows it with empty pages, not the other item's,
// and its save as a new item (是 to the question, or 保存为) takes no pages along, the other
// item's staying where they are.
TEST_F(Cloud, AMapWhoseRowWasReplacedTakesNoOtherItemsPagesAlong)
{
    struct Case {
        const char* name;
        bool saveAs;
    };
    const Case cases[] = {{"Ctrl+S, 是", false}, {"保存为", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartReady();
        Frame().OpenItem(5);
        MapChildFrame* mine = Frame().ActiveMapFrame();
        ASSERT_NE(mine, nullptr);
        Edit(*mine, "恢复前的改动");
        Command(ID_MAP_BOTTOM_BAR);
        Bar().Text().SetText(G("恢复前输入"));
        setenv("FAKE_TOOL_SOURCE",
               MakeCloudCopy({"update sinfo set sname = 'other', sdate = 12345 where sid = 5",
                              "delete from yfile where sid = 5",
                              "insert into yfile(sid, nodeid, yinfo) values (5, 1217, 'other page')",
                              "insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) "
                              "values (5, 1217, 900, 'other.txt', '1', '', 'x')"})
                   .c_str(),
               1);
        boxes.answers = {store::kCustomButton2};  // 忽略
        Command(ID_CLOUD_RESTORE);
        ASSERT_TRUE(BoxSaid(kRestoreDone));
        EXPECT_EQ(PageText(), "");
        EXPECT_EQ(Bar().Files().GetItemCount(), 0);
        // Nothing typed here has a place to go: the pages are another item's.
        Bar().Text().SetText(CString("typed after"));

        if (c.saveAs) {
            AnswerNextDialog("另存的图");
            Frame().SaveItemAs(10);
        } else {
            boxes.answers = {store::kCustomButton1};
            Frame().SaveItemAs(0);
        }
        const int saved = Frame().GetChildFrameId(mine);
        ASSERT_NE(saved, 5);
        EXPECT_TRUE(StoredMapHolds(saved, "恢复前的改动"));
        const std::string newRow = " where sid = " + std::to_string(saved);
        EXPECT_EQ(Count("select count(*) from yfile" + newRow) + Count("select count(*) from yfile2" + newRow) +
                      Count("select count(*) from xfile2" + newRow),
                  0);
        EXPECT_EQ(Text("select yinfo from yfile where sid = 5 and nodeid = 1217"), "other page");
        EXPECT_EQ(Count("select count(*) from xfile2 where sid = 5"), 1);
        EXPECT_FALSE(AnyPageHolds("恢复前输入"));
        EXPECT_FALSE(AnyPageHolds("typed after"));
        // The bar now shows the map under its own row, and writes there.
        EXPECT_EQ(Bar().MapId(), mine->IdText());
        Bar().Text().SetText(CString("own page"));
        Frame().SaveItemAs(0);
        EXPECT_TRUE(AnyPageHolds("own page"));
        EXPECT_EQ(Text("select yinfo from yfile where sid = 5 and nodeid = 1217"), "other page");
    }
}

// The panes besides the bottom bar that write what they show on their own let go of it at a
// restore: the file page lists the restored rows only (the old ones' ids name other rows now, and
// a delete goes by id), and the options page drops the value being typed and shows the restored
// settings; a later Enter stores nothing of the old form.
TEST_F(Cloud, OtherPanesLetGoOfTheReplacedStoreAndShowTheRestoredOne)
{
    StartReady();
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) "
                              "values (5, 1217, 900, 'old.txt', '1', '', 'x')"));
    }
    Frame().OpenItem(5);
    MapChildFrame* mine = Frame().ActiveMapFrame();
    ASSERT_NE(mine, nullptr);
    Command(ID_MAP_BOTTOM_BAR);
    ASSERT_EQ(Bar().Files().GetItemCount(), 1);
    Command(ID_SHOW_OPTIONS);
    auto* options = dynamic_cast<CChildFrame8*>(Frame().FindFrameBySid(kOptionsPageId));
    ASSERT_NE(options, nullptr);
    MyCug2& grid = options->m_view.m_grid;
    const long userRow = MyCug2::RowOf(MyCug2::kCloudUser);
    grid.GotoCell(MyCug2::kValueCol, userRow);
    ::SetFocus(grid.GetGridWnd()->m_hWnd);
    Settle();
    backend.TypeText("typed-before");
    Settle();
    ASSERT_TRUE(grid.IsEditing());

    setenv("FAKE_TOOL_SOURCE",
           MakeCloudCopy({"update ainit set clouduser = 'restored-user'",
                          "update xfile2 set sid = 77, xname = 'another map.txt' where xid = 900",
                          "insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) "
                          "values (5, 1217, 901, 'restored.txt', '1', '', 'y')"})
               .c_str(),
           1);
    boxes.answers = {store::kCustomButton2};  // 忽略
    Command(ID_CLOUD_RESTORE);
    ASSERT_TRUE(BoxSaid(kRestoreDone));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(std::string(grid.QuickGetText(MyCug2::kValueCol, userRow)), "restored-user");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(Text("select clouduser from ainit"), "restored-user");

    ClickTab(Frame().FindTab(&mine->View()));
    ASSERT_EQ(Bar().Files().GetItemCount(), 1);
    EXPECT_EQ(U(Bar().Files().GetItemText(0, 0)), "restored.txt");
    EXPECT_EQ(Bar().Files().GetItemData(0), 901u);
    EXPECT_EQ(Count("select count(*) from xfile2 where xid = 900 and sid = 77"), 1);
}

// A library started anew in place of a damaged store (新建资料库) shows only its own content, and
// the bottom bar, Ctrl+N, a save and the exit write into it only what was done in it.
TEST_F(Cloud, ANewLibraryInPlaceOfADamagedStoreHoldsOnlyWhatWasDoneInIt)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, stree, slist) values (5, 1, 'mine', 9, 0)",
                  "insert into yfile(sid, nodeid, yinfo) values (5, 1217, 'old page')"});
    std::string bytes = ReadBytes(store::kStoreFileName);
    bytes.resize(bytes.size() - 512);
    WriteBytes(store::kStoreFileName, bytes);
    boxes.answers = {store::kCustomButton1};  // 新建资料库
    ASSERT_TRUE(Start());
    ASSERT_FALSE(app->m_damagedStoreKeptAs.IsEmpty());
    EXPECT_EQ(Frame().DockedBars()->Library()->FindItemBySid(5), nullptr);
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);
    Command(ID_MAP_BOTTOM_BAR);
    EXPECT_EQ(PageText(), "");
    Bar().Text().SetText(CString("new page"));
    Edit(*map, "新的图");
    Frame().SaveItemAs(0);
    ASSERT_NE(NewMap(), nullptr);
    boxes.answers = {store::kCustomButton1};
    Frame().SendMessage(WM_CLOSE);
    Settle();
    EXPECT_EQ(Count("select count(*) from sinfo where sname = 'mine'"), 0);
    EXPECT_FALSE(AnyPageHolds("old page"));
    EXPECT_TRUE(AnyPageHolds("new page"));
}

// The restored store holds a library of its own: it is given a new library id (the cloud copy
// carried the id of the store it was made from). A map open across the restore belongs to that
// library from then on, stored as none of its items until it is saved: killed then, the program
// offers it at the next start as a new map, and the restored row under its id stays as it is.
TEST_F(Cloud, ARestoredStoreIsALibraryOfItsOwn)
{
    StartReady();
    const std::string before = Text("select bvalue2 from binit where bid = 100");
    ASSERT_EQ(before.size(), 32u);
    Frame().OpenItem(5);
    MapChildFrame* mine = Frame().ActiveMapFrame();
    ASSERT_NE(mine, nullptr);
    Edit(*mine, "恢复前的改动");
    setenv("FAKE_TOOL_SOURCE", MakeCloudCopy().c_str(), 1);
    boxes.answers = {store::kCustomButton2};  // 忽略
    Command(ID_CLOUD_RESTORE);
    ASSERT_EQ(Texts(), std::vector<std::string>{kRestoreDone});
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 77"), 1);
    const std::string after = Text("select bvalue2 from binit where bid = 100");
    EXPECT_EQ(after.size(), 32u);
    EXPECT_NE(after, before);

    Edit(*mine, "恢复后的改动");
    const std::string path = AutosavePathOf(mine->Document());
    const std::string left = WaitForAutosave(mine->Document()).value_or("");
    EXPECT_NE(left.find("<Library Id=\"" + after + "\""), std::string::npos);
    EXPECT_EQ(left.find("<Item "), std::string::npos);
    const std::string restoredRow = StoredXml(5);
    EndProgram();
    WriteBytes(path, left);

    boxes.answers = {store::kCustomButton1};
    ASSERT_TRUE(Start());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("(作为新的导图)"), std::string::npos) << boxes.shown[0].text;
    ASSERT_EQ(Frame().ItemCount(), 1);
    EXPECT_NE(Frame().ItemIdAt(0), 5);
    EXPECT_EQ(TabTexts()[0], "*  新建导图    ");
    EXPECT_EQ(StoredXml(5), restoredRow);
}
