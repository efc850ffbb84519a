// A stand-in instance for the restart test. Started without "--Restart" it restarts itself the
// way the program does, then lingers before it exits (giving up the restart mutex); started
// with it, it waits for its predecessor first. Each writes the time it reached its mark
// (milliseconds since the epoch) into the folder named by BRELLIX_PROBE_OUT. With
// BRELLIX_PROBE_WAIT_FOR it restarts only once that file exists.
#include "platform/shell/Processes.h"
#include "shell/RestartHandshake.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

void Mark(const char* name)
{
    const char* out = std::getenv("BRELLIX_PROBE_OUT");
    if (!out)
        return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::ofstream(std::string(out) + "/" + name) << now;
}

} // namespace

int main()
{
    if (shell::IsRestartRequested(::GetCommandLine())) {
        shell::WaitForPreviousInstance();
        Mark("new");
        return 0;
    }
    // Told to, it waits until the test has replaced or removed its file first.
    if (const char* wait = std::getenv("BRELLIX_PROBE_WAIT_FOR")) {
        while (!std::ifstream(wait))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!shell::RestartApplication())
        return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Mark("old");
    shell::ReleaseRestartMutex();
    return 0;
}
