#pragma once
// What the calendar and property-tree tests share: a time zone pinned for one test, the wall
// clock set to a local date, and a parent window that records the WM_NOTIFY codes and the
// private requests its children send.
#include "ControlsTestSupport.h"

#include "platform/base/DateTime.h"
#include "platform/mfc/CWnd.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace controlstest {

// Sets TZ for the life of the object and puts the old value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::optional<std::string> m_old;
};

// Seconds since 1970 of a local date and time in the zone now in force.
inline std::int64_t LocalSeconds(int year, int month, int day, int hour = 0, int minute = 0)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;  // for WM_NOTIFY the code
    void* item = nullptr;  // for WM_NOTIFY: the pointer that follows the header, when asked for
};

inline std::vector<Received>& ReceivedLog()
{
    static std::vector<Received> log;
    return log;
}

// Non-zero replies for WM_NOTIFY codes, to test vetoes.
inline std::vector<int>& Vetoes()
{
    static std::vector<int> vetoes;
    return vetoes;
}

inline LRESULT RecordingHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        const int code = static_cast<int>(header->code);
        Received r{message, wParam, code};
        // Property-tree notices carry the item pointer right after the header.
        if (code <= -1101 && code >= -1112)
            r.item = *reinterpret_cast<void* const*>(header + 1);
        ReceivedLog().push_back(r);
        for (int veto : Vetoes()) {
            if (veto == code)
                return 1;
        }
        return 0;
    }
    if (message >= 0x5B0 && message <= 0x5BF) {
        ReceivedLog().push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

inline HWND RecordingHost(int width, int height)
{
    if (!GetClassInfo(nullptr, "Side3Host", nullptr)) {
        WNDCLASS wc;
        wc.lpfnWndProc = &RecordingHostProc;
        wc.lpszClassName = "Side3Host";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
    }
    ReceivedLog().clear();
    Vetoes().clear();
    return CreateWindowEx(0, "Side3Host", "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, nullptr, nullptr,
                          nullptr, nullptr);
}

inline std::vector<int> NotifyCodes()
{
    std::vector<int> codes;
    for (const Received& r : ReceivedLog()) {
        if (r.message == WM_NOTIFY)
            codes.push_back(static_cast<int>(r.lParam));
    }
    return codes;
}

} // namespace controlstest
