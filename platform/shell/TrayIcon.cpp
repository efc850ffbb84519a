/*
 * Shell_NotifyIcon keeps a list of icons keyed by window and id, changes it for each add, modify
 * or delete, and hands each change to the installed TrayHost as a TrayEvent. When no host is
 * installed, a built-in Recorder takes the events instead and stores them for tests. One recursive
 * mutex guards the icon list and the host pointer, and the host's Show runs while it is held.
 * Hosts call ForgetTrayIcons when the desktop tray goes away and AnnounceTaskbarCreated when a
 * tray appears, so that programs add their icons again.
 */
#include "platform/shell/TrayIcon.h"

#include "platform/window/WinUser.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace shell {
namespace {

class Recorder : public TrayHost {
public:
    bool Available() override { return available; }
    void Show(const TrayEvent& event) override { events.push_back(event); }
    bool available = true;
    std::vector<TrayEvent> events;
};

std::recursive_mutex g_trayMutex;
Recorder g_recorder;
TrayHost* g_host = nullptr;
std::vector<TrayIconState> g_icons;

// With no host installed, every call goes to the recorder, so Shell_NotifyIcon always has
// somewhere to send events.
TrayHost& Host() { return g_host ? *g_host : g_recorder; }

std::vector<TrayIconState>::iterator FindIcon(HWND hwnd, UINT id)
{
    return std::find_if(g_icons.begin(), g_icons.end(),
                        [&](const TrayIconState& s) { return s.hwnd == hwnd && s.id == id; });
}

// Only fields whose NIF_ flag is set are copied, so a NIM_MODIFY with just NIF_TIP keeps the
// callback message and icon as they were.
void Apply(TrayIconState& state, const NOTIFYICONDATA& data)
{
    if (data.uFlags & NIF_MESSAGE)
        state.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        state.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        state.tip = CutGbk(data.szTip, 127);
}

} // namespace

std::string CutGbk(const char* text, std::size_t maxBytes)
{
    // strnlen reads at most maxBytes+1 bytes, so a fixed buffer with no terminator is not read
    // past that point.
    const std::size_t length = strnlen(text, maxBytes + 1);
    std::size_t take = 0;
    while (take < length) {
        // A byte of 0x81 or more starts a two-byte character. For maxBytes 3 and the text "a",
        // then two two-byte characters, take goes 0→1→3, and the next step would reach 5, so 3
        // bytes are kept. A lead byte whose trail falls beyond the text is dropped.
        const std::size_t step = static_cast<unsigned char>(text[take]) >= 0x81 ? 2 : 1;
        if (take + step > maxBytes || take + step > length)
            break;
        take += step;
    }
    return std::string(text, take);
}

TrayHost* SetTrayHost(TrayHost* host)
{
    std::lock_guard lock(g_trayMutex);
    TrayHost* previous = g_host;
    g_host = host;
    return previous;
}

const std::vector<TrayEvent>& RecordedTrayEvents() { return g_recorder.events; }

std::vector<TrayIconState> TrayIcons()
{
    std::lock_guard lock(g_trayMutex);
    return g_icons;
}

void ResetTrayRecorder(bool available)
{
    std::lock_guard lock(g_trayMutex);
    g_recorder.available = available;
    g_recorder.events.clear();
    g_icons.clear();
}

void ForgetTrayIcons()
{
    std::lock_guard lock(g_trayMutex);
    g_icons.clear();
}

void AnnounceTaskbarCreated()
{
    // The message is posted, not sent, so no window's handler runs inside this loop.
    const UINT taskbarCreated = RegisterWindowMessage("TaskbarCreated");
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
        PostMessage(top, taskbarCreated, 0, 0);
}

} // namespace shell

BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATA data)
{
    using namespace shell;
    if (!data)
        return FALSE;
    std::lock_guard lock(g_trayMutex);
    auto it = FindIcon(data->hWnd, data->uID);
    TrayEvent event;
    event.message = message;
    switch (message) {
    case NIM_ADD:
        if (it != g_icons.end() || !Host().Available())
            return FALSE;
        // A new icon starts with no callback, no icon and an empty tip; Apply then fills in what
        // the flags ask for.
        g_icons.push_back({data->hWnd, data->uID, 0, nullptr, {}});
        // push_back may invalidate the earlier iterator, so it is taken again from the new end.
        it = g_icons.end() - 1;
        Apply(*it, *data);
        event.icon = *it;
        break;
    case NIM_MODIFY:
        if (it == g_icons.end())
            return FALSE;
        Apply(*it, *data);
        event.icon = *it;
        break;
    case NIM_DELETE:
        if (it == g_icons.end())
            return FALSE;
        // The state is copied into the event before erase removes it, so the host still learns
        // which icon went.
        event.icon = *it;
        g_icons.erase(it);
        break;
    default: return FALSE;
    }
    // A delete leaves changed at zero and carries no balloon.
    if (message != NIM_DELETE) {
        event.changed = data->uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO);
        if (data->uFlags & NIF_INFO) {
            event.balloon = CutGbk(data->szInfo, 255);
            event.balloonTitle = CutGbk(data->szInfoTitle, 63);
            event.balloonTimeout = data->uTimeout;
            event.balloonFlags = data->dwInfoFlags;
        }
    }
    Host().Show(event);
    return TRUE;
}
