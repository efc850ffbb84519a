/*
 * Shows a warning through the message box host the program installed, or else through a local
 * store adapter, with the same style and parameters either way.
 */
#include "sidebars/PaneWarning.h"

#include "controls/StoreMessageBoxAdapter.h"
#include "platform/base/CodePage.h"
#include "store/StoreMessageBox.h"

namespace sidebar {

namespace {
// The style of the program's other warnings (exclamation icon).
constexpr UINT kWarningStyle = 0x20000030;
constexpr int kCountdownSeconds = 5;
} // namespace

void WarnUser(HWND owner, const CString& text, const CString& caption)
{
    store::MessageBoxParams params;
    params.customButtons = Gbk("取消");
    params.timeoutSeconds = kCountdownSeconds;
    params.textColor = RGB(255, 0, 0);
    params.backgroundColor = RGB(255, 255, 255);
    // An installed host wins, and the function returns as soon as that host has shown the box.
    if (store::MessageBoxHost* host = store::InstalledMessageBox()) {
        host->XMessageBox(owner, text, caption, kWarningStyle, params);
        return;
    }
    StoreMessageBoxAdapter program;
    program.XMessageBox(owner, text, caption, kWarningStyle, params);
}

} // namespace sidebar
