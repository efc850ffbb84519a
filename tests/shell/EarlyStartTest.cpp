// The store check made beside the display's start (as main() makes it): whatever the store is
// like, the application object ends its start-up the same way, with the same words, as when it
// checks the store itself; a restarted instance leaves the store to the usual step.
#include "ShellTestSupport.h"

#include "shell/EarlyStart.h"
#include "shell/RestartHandshake.h"
#include "shell/ShellLibrary.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <fstream>

using namespace shelltest;

namespace {

enum class StoreState { None, Usable, Garbage, OtherKey, Locked };

struct Case {
    const char* name;
    StoreState state;
    CBRELLIXApp::StartEnd end;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class EarlyStartTest : public ShellTest, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(EarlyStartTest, EndsStartUpAsTheUsualCheckWould)
{
    const Case& c = GetParam();
    std::unique_ptr<Database> holder;  // a second connection holding the store's write lock
    std::unique_ptr<Query> holding;
    switch (c.state) {
    case StoreState::None: break;
    case StoreState::Usable: PrepareStore({}); break;
    case StoreState::Garbage: std::ofstream("Vidadara.mapx", std::ios::binary) << std::string(4096, 'x'); break;
    case StoreState::OtherKey:
        PrepareStore({});
        store::SetStorePassword("not-the-key");
        break;
    case StoreState::Locked:
        Database::SetLockWait(kHeldLockWaitMs);
        PrepareStore({});
        holder = std::make_unique<Database>("Vidadara.mapx");
        holding = std::make_unique<Query>(*holder);
        ASSERT_TRUE(holding->execute("BEGIN EXCLUSIVE"));
        break;
    }
    const bool existed = std::filesystem::exists(folder / "Vidadara.mapx");
    const std::string before = ReadBytes(folder / "Vidadara.mapx");
    // What the application object finds when it checks the store itself, in this state (a check
    // would make the missing file, so that one is known to pass).
    const std::string usual = existed ? U(CString(shell::ShellLibrary().ProbeStore().text)) : std::string();

    shell::EarlyStart early(app->m_commandLine);
    app->m_earlyStart = &early;
    const bool shown = Start();
    store::ReloadStorePassword();
    if (holding)
        holding->execute("ROLLBACK");

    EXPECT_EQ(app->m_startEnd, c.end);
    EXPECT_EQ(shown, c.end == CBRELLIXApp::StartEnd::Shown);
    EXPECT_EQ(U(app->m_storeFailure), usual);
    if (c.end == CBRELLIXApp::StartEnd::Shown) {
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(Count("select count(*) from sinfo where stree = 3 or stree = 1"), 2);
        return;
    }
    // Refused: the cause is named in the one error box and the file is left as it was.
    EXPECT_FALSE(usual.empty());
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "错误");
    EXPECT_NE(boxes.shown[0].text.find(usual), std::string::npos);
    EXPECT_TRUE(existed);
    EXPECT_EQ(ReadBytes(folder / "Vidadara.mapx"), before);
}

INSTANTIATE_TEST_SUITE_P(
    StoreStates, EarlyStartTest,
    ::testing::Values(Case{"NoStoreYet", StoreState::None, CBRELLIXApp::StartEnd::Shown},
                      Case{"UsableStore", StoreState::Usable, CBRELLIXApp::StartEnd::Shown},
                      Case{"DamagedStore", StoreState::Garbage, CBRELLIXApp::StartEnd::StoreFailed},
                      Case{"StoreUnderAnotherKey", StoreState::OtherKey, CBRELLIXApp::StartEnd::StoreFailed},
                      Case{"StoreLockedByAnotherConnection", StoreState::Locked, CBRELLIXApp::StartEnd::StoreFailed}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, ARestartedInstanceChecksTheStoreOnlyAfterItsPredecessor)
{
    shell::EarlyStart early(std::string("brellix ").append(shell::kRestartFlag));
    EXPECT_FALSE(early.TakeStoreProbe().has_value());
    EXPECT_FALSE(std::filesystem::exists(folder / "Vidadara.mapx"));

    shell::EarlyStart usual("brellix");
    const std::optional<shell::StoreCheck> answer = usual.TakeStoreProbe();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->Usable());
    EXPECT_FALSE(usual.TakeStoreProbe().has_value());  // taken once
}

// On a first start the check also makes the new store's tables and default rows, before it
// answers, so the library pane only reads them; with a backup waiting to be restored in the
// store's place nothing is written before the user has answered the restore question.
TEST_F(ShellTest, AFirstStartMakesTheNewStoreBeforeTheCheckAnswers)
{
    for (const bool backupWaiting : {false, true}) {
        SCOPED_TRACE(backupWaiting ? "a backup waits" : "nothing there");
        std::filesystem::remove(folder / "Vidadara.mapx");
        std::filesystem::remove(folder / "Vidadara.mapx.BAK");
        if (backupWaiting)
            std::ofstream(folder / "Vidadara.mapx.BAK", std::ios::binary) << "kept";
        {
            shell::EarlyStart early("brellix");
            const std::optional<shell::StoreCheck> answer = early.TakeStoreProbe();
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(answer->Usable()) << U(CString(answer->text));
            EXPECT_EQ(Count("select count(*) from sqlite_master where type = 'table'"),
                      backupWaiting ? 0 : static_cast<int>(CTextDataBaseCore::TableStatements().size()));
            if (!backupWaiting) {
                EXPECT_EQ(Count("select count(*) from sinfo where stree = 3 or stree = 1"), 2);
                EXPECT_EQ(Count("select count(*) from ainit"), 1);
            }
        }
        EXPECT_EQ(ReadBytes(folder / "Vidadara.mapx.BAK"), backupWaiting ? "kept" : "");
    }
}
