/*
 * A stopwatch whose milliseconds are banked across starts and stops. Start records a start tick,
 * and Stop adds the time since then to m_banked. Elapsed adds any running span to the bank and
 * turns the total into whole seconds. Text picks the display from the mode: local time, CountUp or
 * CountDown.
 */
#include "mapview/CanvasClock.h"

#include <ctime>

void CanvasClock::Start(std::uint64_t nowMs)
{
    // A second Start is ignored, so the start tick of a running clock is never moved.
    if (m_running)
        return;
    m_running = true;
    m_startMs = nowMs;
}

void CanvasClock::Stop(std::uint64_t nowMs)
{
    if (!m_running)
        return;
    // A tick earlier than the start counts as 0 rather than a negative span.
    m_banked += static_cast<long long>(nowMs >= m_startMs ? nowMs - m_startMs : 0);
    m_running = false;
}

void CanvasClock::Reset()
{
    m_running = false;
    m_banked = 0;
}

void CanvasClock::SetMode(int mode)
{
    m_mode = mode;
    // Changing the mode always starts the new mode from its start value.
    Reset();
}

long long CanvasClock::Elapsed(std::uint64_t nowMs) const
{
    long long ms = m_banked;
    if (m_running && nowMs >= m_startMs)
        ms += static_cast<long long>(nowMs - m_startMs);
    // Seconds are truncated: 1999 ms gives 1.
    return ms / 1000;
}

void CanvasClock::CountUp(long long elapsed, int& minutes, int& seconds)
{
    seconds = static_cast<int>(elapsed % 60);
    // Minutes stop at 15 while seconds keep cycling: 960 s gives 15:00 and 1000 s gives 15:40.
    minutes = elapsed < 15 * 60 ? static_cast<int>(elapsed / 60) : 15;
}

void CanvasClock::CountDown(long long elapsed, int& minutes, int& seconds)
{
    const long long left = 15 * 60 - elapsed;
    if (left >= 0) {
        minutes = static_cast<int>(left / 60);
        seconds = static_cast<int>(left % 60);
        return;
    }
    minutes = 0;
    // Past zero, the seconds wrap down from 59: left -1 gives 00:59, left -60 gives 00:00 and left
    // -61 gives 00:59 again.
    seconds = 59 - static_cast<int>((-left - 1) % 60);
}

CString CanvasClock::Text(std::uint64_t nowMs, int hour, int minute, int second) const
{
    CString text;
    int m = 0, s = 0;
    // This keeps negative modes in range: -1 gives ((-1 % 3) + 3) % 3 = 2, a count-up.
    switch (((m_mode % 3) + 3) % 3) {
    case 1:
        text.Format("%02d:%02d:%02d", hour, minute, second);
        return text;
    case 2:
        CountUp(Elapsed(nowMs), m, s);
        break;
    default:
        CountDown(Elapsed(nowMs), m, s);
        break;
    }
    text.Format("%02d:%02d", m, s);
    return text;
}

void CanvasClock::LocalTime(int out[3])
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local copy, so no shared static result is touched.
    localtime_r(&now, &local);
    out[0] = local.tm_hour;
    out[1] = local.tm_min;
    out[2] = local.tm_sec;
}
