#include "shell/EarlyStart.h"

#include "platform/gdi/FontPreparation.h"
#include "shell/RestartHandshake.h"
#include "shell/ShellLibrary.h"

namespace shell {

EarlyStart::EarlyStart(const std::string& commandLine)
{
    const bool checkStore = !IsRestartRequested(commandLine);
    std::promise<std::string> probe;
    if (checkStore)
        m_probe = probe.get_future();
    m_thread = std::thread([checkStore, probe = std::move(probe)]() mutable {
        if (checkStore)
            probe.set_value(ShellLibrary().ProbeStore());
        gdi::PrepareFonts();
    });
}

EarlyStart::~EarlyStart()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<std::string> EarlyStart::TakeStoreProbe()
{
    if (!m_probe.valid())
        return std::nullopt;
    return m_probe.get();
}

} // namespace shell
