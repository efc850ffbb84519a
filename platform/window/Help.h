#pragma once
// Help requests. F1 asks for help on the focused window: WM_HELP with a HELPINFO goes to it
// and, unanswered, up through its parents and owners. WinHelp opens no help viewer here (there
// is none on this platform); it records what was asked so callers and tests can see it.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

constexpr int HELPINFO_WINDOW = 0x0001;
constexpr int HELPINFO_MENUITEM = 0x0002;

struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;            // id of the control (or menu item) help is asked for
    HANDLE hItemHandle = nullptr;  // that window (or menu)
    DWORD_PTR dwContextId = 0;
    POINT MousePos{};          // the pointer on the screen when the request was made
};
using LPHELPINFO = HELPINFO*;

// WinHelp commands.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_SETINDEX = 0x0005;
constexpr UINT HELP_SETCONTENTS = 0x0005;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FORCEFILE = 0x0009;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_WM_HELP = 0x000C;
constexpr UINT HELP_SETPOPUP_POS = 0x000D;
constexpr UINT HELP_KEY = 0x0101;
constexpr UINT HELP_COMMAND = 0x0102;
constexpr UINT HELP_PARTIALKEY = 0x0105;
constexpr UINT HELP_MULTIKEY = 0x0201;
constexpr UINT HELP_SETWINPOS = 0x0203;

// Records the request and returns TRUE; nothing is opened.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);

namespace help {

struct Request {
    HWND hwnd = nullptr;
    std::string file;  // code page 936, as given
    UINT command = 0;
    ULONG_PTR data = 0;
};

// The latest requests, oldest first (the last 64 are kept).
std::vector<Request> Requests();
void ClearRequests();

} // namespace help
