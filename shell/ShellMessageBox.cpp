#include "shell/ShellMessageBox.h"

#include "controls/StoreMessageBoxAdapter.h"

namespace shell {

int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons)
{
    store::MessageBoxParams params;
    params.customButtons = buttons;
    params.timeoutSeconds = kBoxTimeoutSeconds;
    params.textColor = kBoxTextColor;
    params.backgroundColor = kBoxBackground;
    if (store::MessageBoxHost* host = store::InstalledMessageBox())
        return host->XMessageBox(owner, text, caption, style, params);
    StoreMessageBoxAdapter program;
    return program.XMessageBox(owner, text, caption, style, params);
}

} // namespace shell
