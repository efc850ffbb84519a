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
