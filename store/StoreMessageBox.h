#pragma once
// The program's message box as the store needs it: the store asks through this interface,
// the controls folder implements it and installs it at start-up. With none installed the
// store takes the answer that keeps every file as it is.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

namespace store {

constexpr UINT kMbDefButton3 = 0x00000200;      // the third button is the default
constexpr int kCustomButton1 = 23;              // results of the custom buttons: 23 to 26
constexpr int kCustomButton2 = 24;
constexpr int kCustomButton3 = 25;
constexpr int kCustomButton4 = 26;
constexpr DWORD kTimeoutResultBit = 0x80000000;  // set when the timeout pressed the default button

struct MessageBoxParams {
    CString customButtons;     // up to four captions separated by "\n"
    int timeoutSeconds = 0;    // 0: no timeout
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
};

class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    // Modal to `owner`; returns the value of the button pressed (callers compare its low byte).
    virtual int XMessageBox(void* owner, const CString& text, const CString& caption, UINT style,
                            const MessageBoxParams& params) = 0;
};

// The installed message box (not owned), or none.
void InstallMessageBox(MessageBoxHost* host);
MessageBoxHost* InstalledMessageBox();

} // namespace store
