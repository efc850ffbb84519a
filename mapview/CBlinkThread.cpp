/*
 * Drives the blink rhythm on a CThread worker: the start command fixes the schedule's origin and
 * queues the first blink, each blink posts two ticks and queues the next, and a stop command or
 * stop flag ends the worker.
 */
#include "mapview/CBlinkThread.h"

#include "platform/base/Clock.h"

CBlinkThread::CBlinkThread(HWND view, DWORD pauseMs) : CThread(view, static_cast<std::intptr_t>(pauseMs)),
                                                        m_view(view), m_pause(pauseMs)
{
    m_name = "CThreadDerived";
    m_supportCommands = true;
    m_synchronised = true;
}

CBlinkThread::~CBlinkThread()
{
    // Joined here, while the handler's object is still whole.
    Kill(0, true);
}

DWORD CBlinkThread::ThreadHandler()
{
    const HWND view = m_view;
    for (;;) {
        DWORD command = 0;
        WaitForCommand(command, INFINITE);
        switch (command) {
        case kCommandStart:
            m_next = GetTickCount64();
            PushCommandFront(kCommandBlink);
            break;
        case kCommandBlink: {
            const std::uint64_t first = m_next;
            PostMessage(view, WM_BLINK_TICK, 0, 0);
            if (!SleepUntil(first + 3ull * m_pause))
                return 0;
            PostMessage(view, WM_BLINK_TICK, 0, 0);
            // Counted from the origin, not from now: with a pause of 300 and a first tick at 1000,
            // ticks come at 1000 and 1900 and the next cycle starts at 2200.
            m_next = first + 4ull * m_pause;
            if (!SleepUntil(m_next))
                return 0;
            PostCommand(kCommandBlink);
            break;
        }
        case kCommandHold:
            SetState(3);
            break;
        case kCommandStop:
            return 0;
        default:
            break;
        }
    }
}
