#pragma once
// The notification-area icon. The back end shows it (an application indicator on the
// desktop); without one, the recorder below keeps what was asked for, and tests read it.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
constexpr UINT NIF_INFO = 0x10;
constexpr DWORD NIIF_NONE = 0;
constexpr DWORD NIIF_INFO = 1;
constexpr DWORD NIIF_WARNING = 2;
constexpr DWORD NIIF_ERROR = 3;

struct NOTIFYICONDATA {
    DWORD cbSize = sizeof(NOTIFYICONDATA);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char szInfo[256] = {};
    UINT uTimeout = 0;
    char szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;
};
using PNOTIFYICONDATA = NOTIFYICONDATA*;

// Texts are cut on code page 936 character boundaries to 127 (tip), 255 (balloon) and 63
// (balloon title) bytes. NIM_ADD of an icon already there, and NIM_MODIFY or NIM_DELETE of
// one that is not, fail. Without a tray, NIM_ADD fails (FALSE).
BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATA data);

namespace shell {

struct TrayIconState {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::string tip;  // code page 936
};

struct TrayEvent {
    DWORD message = 0;      // NIM_*
    TrayIconState icon;     // after the change
    UINT changed = 0;       // NIF_* flags of what this message set
    std::string balloon;    // NIF_INFO text, code page 936; empty with NIF_INFO takes it down
    std::string balloonTitle;
    UINT balloonTimeout = 0;  // milliseconds
    DWORD balloonFlags = 0;   // NIIF_*
};

// Where icons go. The default keeps them in memory (the headless tray).
class TrayHost {
public:
    virtual ~TrayHost() = default;
    virtual bool Available() = 0;
    virtual void Show(const TrayEvent& event) = 0;
};

// Installs the tray host (null: the recorder); returns the previous one.
TrayHost* SetTrayHost(TrayHost* host);
// The recorder's history and the icons shown now.
const std::vector<TrayEvent>& RecordedTrayEvents();
std::vector<TrayIconState> TrayIcons();
// Makes the recorder act as if there were no tray; clears its history.
void ResetTrayRecorder(bool available = true);
// For hosts: the desktop's tray went away and took every icon with it, so the program's next
// NIM_ADD adds them afresh.
void ForgetTrayIcons();
// For hosts: a tray has appeared on the desktop. Posts the registered "TaskbarCreated"
// message to every top-level window, on which programs add their icons again.
void AnnounceTaskbarCreated();
// Cuts a code page 936 text to at most `maxBytes` bytes without splitting a character.
std::string CutGbk(const char* text, std::size_t maxBytes);

} // namespace shell
