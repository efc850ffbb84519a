/*
 * Gives each test case a fresh folder of its own and checks how driven runs ended there. Drive
 * joins two checks, the script's exit status and the program's own status file. InFolder switches
 * the current folder for a scoped call. OnStore and PrepareStore use that switch so the store file
 * opens inside the case's folder.
 */
#include "ProgramDriveTest.h"

#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

namespace {

// The current folder for the lifetime of the object, the earlier one again afterwards (also when
// a failed assertion leaves the scope early).
class CurrentFolder {
public:
    // The old folder is captured before the switch, so the destructor can go back to it.
    explicit CurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace

void ProgramDriveTest::SetUp()
{
    // The suite's name and a count keep the folder's path short: the program's runtime folder
    // lies inside it, and socket paths there have a small limit.
    static int cases = 0;
    // The counter is shared by all cases of the process, so cases of one suite get "-1", "-2" and
    // so on.
    const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    dir = programdrive::FreshFolder(suite + "-" + std::to_string(++cases));
    ASSERT_FALSE(dir.empty()) << "BRELLIX_TEST_OUT is not set";
}

::testing::AssertionResult ProgramDriveTest::Drive(const std::string& script, int seconds) const
{
    // Both checks run even when the first fails, so one message can carry both causes.
    const ::testing::AssertionResult ran = RanToTheEnd(programdrive::Run(dir, script, seconds));
    const ::testing::AssertionResult ended = EndedByItself();
    if (ran && ended)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (ran ? "" : ran.message()) << (ended ? "" : ended.message());
}

::testing::AssertionResult ProgramDriveTest::RanToTheEnd(int status) const
{
    if (status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the drive script ended with status " << status << "\n"
                                         << Read("xvfb.log") << Read("failed.txt") << Read("err.txt")
                                         << "(the screen at the failure: " << (dir / "failed.png").string() << ")\n";
}

::testing::AssertionResult ProgramDriveTest::EndedByItself() const
{
    const std::string status = Read("status.txt");
    // Only this exact text passes; an empty read means the program never wrote its status.
    if (status == "exit=0\n")
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program's end: " << (status.empty() ? "not reached\n" : status)
                                         << Read("err.txt");
}

void ProgramDriveTest::InFolder(const std::function<void()>& work) const
{
    const CurrentFolder here(dir);
    work();
}

void ProgramDriveTest::OnStore(const std::function<void(Query&)>& use) const
{
    InFolder([&use] {
        // The store's file name is relative, so it opens in the case's folder.
        Database db(store::kStoreFileName);
        Query q(db);
        use(q);
    });
}

void ProgramDriveTest::PrepareStore(const std::function<void(Query&)>& use) const
{
    InFolder([] { ASSERT_EQ(CTextDataBaseCore::PrepareTables(), 0); });
    // An ASSERT in the lambda only leaves the lambda, so this check keeps `use` from running on
    // tables that were not made.
    if (::testing::Test::HasFatalFailure())
        return;
    OnStore(use);
}
