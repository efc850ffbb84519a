#pragma once
// The program's message box as the shell calls it: one call that goes to the installed
// message box (the program's own, with custom buttons, a countdown and colours) and, while
// none is installed, to the system message box with the nearest standard buttons.
#include "platform/base/Handles.h"
#include "store/StoreMessageBox.h"

namespace shell {

// The shell's boxes share these: a 5-second countdown, red text on white.
constexpr int kBoxTimeoutSeconds = 5;
constexpr COLORREF kBoxTextColor = 255;
constexpr COLORREF kBoxBackground = 0xFFFFFF;

// Text, caption and captions are code page 936; custom button captions are separated by
// "\n" and answer 23, 24, 25, 26 in caption order. Callers compare the low byte.
int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons);

// The stand-in used while no message box is installed: the system message box with Yes/No,
// Yes/No/Cancel or OK for one to three custom captions; the answer is mapped back to 23..25.
class SystemMessageBoxHost : public store::MessageBoxHost {
public:
    int XMessageBox(void* owner, const CString& text, const CString& caption, UINT style,
                    const store::MessageBoxParams& params) override;
};

} // namespace shell
