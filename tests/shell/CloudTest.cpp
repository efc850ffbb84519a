// Cloud backup and restore against a stand-in tool that records its argument vector, its
// standard input and its working folder: the checks before the tool runs, the arguments (no
// password among them), the exit codes, a download that is no store, a tool that never ends,
// and the restart after a restore.
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "shell/CloudBackup.h"
#include "shell/ShellIds.h"
#include "shell/ShellServices.h"
#include "store/Database.h"
#include "store/Query.h"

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
    // A store file with one distinctive item, as a cloud copy to be restored.
    std::filesystem::path MakeCloudCopy()
    {
        const std::filesystem::path mine = folder / store::kStoreFileName;
        const std::filesystem::path saved = folder / "saved.mapx";
        std::filesystem::copy_file(mine, saved);
        {
            Database db(store::kStoreFileName);
            Query q(db);
            EXPECT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist) values (77, 1, 'from cloud', 9, 0)"));
        }
        const std::filesystem::path copy = folder / "cloud-copy.mapx";
        std::filesystem::rename(mine, copy);
        std::filesystem::rename(saved, mine);
        return copy;
    }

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
