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
    m_thread = std::thread([this, checkStore, probe = std::move(probe)]() mutable {
        if (checkStore)
            probe.set_value(m_checked.ProbeStore());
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
    m_answerTaken = true;
    return m_probe.get();
}

void EarlyStart::HandStoreTo(ShellLibrary& library)
{
    // Before the answer is taken the thread may still be using the connection.
    if (m_answerTaken)
        library.TakeStoreFrom(m_checked);
}

} // namespace shell
