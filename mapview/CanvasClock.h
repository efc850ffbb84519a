#pragma once
// The clock panel's state: mode 1 shows the local time, mode 2 counts up from 00:00 and mode 0
// counts down from 15:00 (the mode number is taken modulo 3). While running, the counters
// follow the real time elapsed, not the number of paints: the count-up ends in a loop of
// 15:00 to 15:59, the countdown in a loop of 00:59 to 00:00.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

#include <cstdint>

class CanvasClock {
public:
    void Start(std::uint64_t nowMs);
    void Stop(std::uint64_t nowMs);
    // Back to the start value of the mode, not running.
    void Reset();
    void SetMode(int mode);
    int Mode() const { return m_mode; }
    bool Running() const { return m_running; }
    // The panel's text at a time; `hour`, `minute`, `second` are the local time (mode 1).
    CString Text(std::uint64_t nowMs, int hour, int minute, int second) const;
    // The local hour, minute and second now, as mode 1 shows them.
    static void LocalTime(int out[3]);
    // Minutes and seconds the counting modes show after `elapsed` seconds.
    static void CountUp(long long elapsed, int& minutes, int& seconds);
    static void CountDown(long long elapsed, int& minutes, int& seconds);

    bool On = false;
    CRect Panel{2, 2, 120, 40};
    // Set by a press on the panel's small button (near its right edge), cleared by any other press
    // on the panel.
    bool ButtonPressed = false;

private:
    long long Elapsed(std::uint64_t nowMs) const;

    int m_mode = 1;
    bool m_running = false;
    std::uint64_t m_startMs = 0;
    long long m_banked = 0;  // milliseconds counted before the last start
};
