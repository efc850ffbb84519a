#pragma once
// The blink rhythm of a map view: posts WM_BLINK_TICK to the view's window, waits three short
// pauses, posts again, waits one short pause, and repeats (with a pause of 300 ms: a tick,
// 900 ms, a tick, 300 ms). The times follow a fixed schedule from the first tick, so the
// rhythm does not drift with the time posting takes.
#include "mapview/CThread.h"
#include "platform/window/WinUser.h"

// WM_APP + 1.
constexpr UINT WM_BLINK_TICK = 0x8001;

class CBlinkThread : public CThread {
public:
    static constexpr DWORD kCommandBlink = 3;
    static constexpr DWORD kCommandHold = 4;

    CBlinkThread(HWND view, DWORD pauseMs);
    ~CBlinkThread() override;

protected:
    DWORD ThreadHandler() override;

private:
    HWND m_view = nullptr;
    DWORD m_pause = 300;
    std::uint64_t m_next = 0;  // when the next tick is due
};
