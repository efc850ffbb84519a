#include "shell/EarlyStart.h"

#include "platform/gdi/FontPreparation.h"
#include "shell/RestartHandshake.h"
#include "shell/ShellLibrary.h"
#include "store/CTextDataBaseCore.h"
#include "store/StoreConnection.h"

namespace shell {

EarlyStart::EarlyStart(const std::string& commandLine)
{
    const bool checkStore = !IsRestartRequested(commandLine);
    std::promise<std::string> probe;
    if (checkStore)
        m_probe = probe.get_future();
    m_thread = std::thread([this, checkStore, probe = std::move(probe)]() mutable {
        if (checkStore) {
            // A first start also makes the new store's tables here, through the connection the
            // check opened: writing them waits for the disk, which the window need not. The
            // library pane then finds them made and only reads.
            const bool firstStart = CTextDataBaseCore::IsFirstStart();
            std::string answer = m_checked.ProbeStore();
            if (answer.empty() && firstStart) {
                store::SharedConnectionScope scope(m_checked.Store());
                CTextDataBaseCore::PrepareTables();
            }
            probe.set_value(std::move(answer));
        }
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
