// The restart handshake with real processes: the old instance starts its successor with
// "--Restart" and holds the restart mutex until it exits; the successor waits for it.
#include "ShellTestSupport.h"

#include "platform/base/Threads.h"
#include "platform/shell/Processes.h"
#include "shell/RestartHandshake.h"

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

using namespace shelltest;

namespace {

// The time a probe wrote into `file` once it reached its mark (written whole in one write), or 0
// when it has not within five minutes, far beyond a probe's run on a loaded machine.
long long ReadMark(const std::filesystem::path& file)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    long long value = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (std::ifstream(file) >> value && value > 0)
            return value;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

} // namespace

TEST(RestartHandshake, TheFlagCountsAnywhereInTheCommandLine)
{
    EXPECT_TRUE(shell::IsRestartRequested("brellix --Restart"));
    EXPECT_TRUE(shell::IsRestartRequested("brellix x--Restartx"));
    EXPECT_FALSE(shell::IsRestartRequested("brellix --restart"));
    EXPECT_FALSE(shell::IsRestartRequested("brellix"));
}

TEST_F(ShellTest, ASuccessorWaitsForItsPredecessorToExit)
{
    setenv("BRELLIX_PROBE_OUT", folder.c_str(), 1);
    STARTUPINFO startup;
    PROCESS_INFORMATION info;
    const auto started = std::chrono::system_clock::now();
    ASSERT_TRUE(CreateProcess(BRELLIX_RESTART_PROBE, ProcessArguments{"probe"}, nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &info));
    // The probe's end, however late a loaded machine lets it come.
    WaitForSingleObject(info.hProcess, 300000);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    EXPECT_EQ(code, 0u);
    const long long oldMark = ReadMark(folder / "old");
    const long long newMark = ReadMark(folder / "new");
    unsetenv("BRELLIX_PROBE_OUT");
    ASSERT_GT(oldMark, 0);
    ASSERT_GT(newMark, 0);
    // The successor went on only once the old one had let go, after its lingering.
    EXPECT_GE(newMark, oldMark);
    EXPECT_GE(oldMark - std::chrono::duration_cast<std::chrono::milliseconds>(started.time_since_epoch()).count(),
              500);
}

TEST_F(ShellTest, NobodyHoldingTheMutexLetsARestartGoOnAtOnce)
{
    // Nobody will ever let go of anything here, so a wait would never end: the answer coming at
    // all shows that it went on at once (the limit of two minutes only guards against a hang;
    // the thread is left behind then).
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> answered = answer->get_future();
    std::thread([answer] { answer->set_value(shell::WaitForPreviousInstance()); }).detach();
    ASSERT_EQ(answered.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "it waited";
    EXPECT_EQ(answered.get(), 1);
    // And a start with the flag runs to the main window.
    app->m_commandLine = "brellix --Restart";
    EXPECT_TRUE(Start());
}

// A program whose file was replaced by a new build, or removed, while it ran still starts its
// successor: the new build at its path when there is one, else the running program's own file.
TEST_F(ShellTest, ARestartStartsTheProgramAfterItsFileWasReplacedOrRemoved)
{
    struct Case {
        const char* name;
        bool replaced;  // a new build put in its place; else removed
    };
    const Case cases[] = {{"replaced", true}, {"removed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path dir = folder / c.name;
        std::filesystem::create_directories(dir);
        const std::filesystem::path program = dir / "probe";
        std::filesystem::copy_file(BRELLIX_RESTART_PROBE, program);
        setenv("BRELLIX_PROBE_OUT", dir.c_str(), 1);
        setenv("BRELLIX_PROBE_WAIT_FOR", (dir / "go").c_str(), 1);
        STARTUPINFO startup;
        PROCESS_INFORMATION info;
        ASSERT_TRUE(CreateProcess(program.c_str(), ProcessArguments{}, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &info));
        // Started: its file can go.
        if (c.replaced) {
            std::filesystem::copy_file(BRELLIX_RESTART_PROBE, dir / "probe.new");
            std::filesystem::rename(dir / "probe.new", program);
        } else {
            std::filesystem::remove(program);
        }
        std::ofstream(dir / "go") << "go";
        WaitForSingleObject(info.hProcess, 300000);
        DWORD code = 1;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        EXPECT_EQ(code, 0u);  // it started its successor
        EXPECT_GT(ReadMark(dir / "old"), 0);
        EXPECT_GT(ReadMark(dir / "new"), 0);
        unsetenv("BRELLIX_PROBE_WAIT_FOR");
        unsetenv("BRELLIX_PROBE_OUT");
    }
}
