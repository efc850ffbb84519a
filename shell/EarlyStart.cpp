#include "shell/EarlyStart.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/FontPreparation.h"
#include "platform/gdi/Gdi.h"
#include "shell/RestartHandshake.h"
#include "shell/ShellLibrary.h"
#include "store/StoreConnection.h"

#include <vector>

namespace shell {

void PrepareFirstWindowFonts()
{
    // Before it is shown, the first window measures text in three sizes of the interface's Song
    // face: the status bar in the standard 12 pixels, the left bar's page buttons in its bold, the
    // left bar's lists in 10 points. The first glyph of each size runs the face's hinting program
    // for that size; done here, the window's thread finds the sizes ready (the font engine keeps
    // its latest sizes after their font objects are gone).
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    std::vector<HFONT> made;
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        metrics.lfMenuFont.lfWeight = FW_BOLD;
        made.push_back(::CreateFontIndirect(&metrics.lfMenuFont));
    }
    made.push_back(::CreatePointFont(100, Gbk("新宋体").GetString()));
    const HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    for (HFONT font : made) {
        if (!font)
            continue;
        ::SelectObject(dc, font);
        ::GetTextMetrics(dc, &tm);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    for (HFONT font : made)
        if (font)
            ::DeleteObject(font);
}

EarlyStart::EarlyStart(const std::string& commandLine)
{
    // The fonts have a thread of their own: on a first start the store's tables wait for the disk,
    // and the first window should not wait for that before its fonts are loaded.
    m_fontThread = std::thread([] {
        gdi::PrepareFonts();
        PrepareFirstWindowFonts();
    });
    if (IsRestartRequested(commandLine))
        return;
    // The store is this program's only while it holds the store's lock: another running
    // program's store is not even read.
    if (m_lock.Take() == store::StoreLock::State::HeldElsewhere)
        return;
    std::promise<StoreCheck> probe;
    m_probe = probe.get_future();
    m_storeThread = std::thread([this, probe = std::move(probe)]() mutable {
        // A first start also makes the new store's tables here, through the connection the
        // check opened: writing them waits for the disk, which the window need not. The
        // library pane then finds them made and only reads.
        probe.set_value(m_checked.ProbeStore());
    });
}

EarlyStart::~EarlyStart()
{
    for (std::thread* thread : {&m_storeThread, &m_fontThread})
        if (thread->joinable())
            thread->join();
}

void EarlyStart::HandStoreLockTo(store::StoreLock& lock)
{
    if (m_lock.Current() != store::StoreLock::State::NotTaken)
        lock = std::move(m_lock);
}

std::optional<StoreCheck> EarlyStart::TakeStoreProbe()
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
