/*
 * Finds the page host by climbing the parent chain, and sends every question and notice through
 * one message-box path. AskUser fills red-on-white parameters with the custom buttons and the
 * countdown, then hands them to the installed box, or to the program's own adapter when none is
 * installed. ConfirmDiscard, ShowError and ShowNotice are fixed calls of it.
 */
#include "pages/PageHost.h"

#include "controls/StoreMessageBoxAdapter.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/CWnd.h"
#include "store/StoreMessageBox.h"

namespace pages {

namespace {
constexpr UINT kDefaultSecond = 0x00000100;  // MB_DEFBUTTON2
constexpr UINT kIconError = 0x00000010;      // MB_ICONERROR
constexpr UINT kIconInformation = 0x00000040;  // MB_ICONINFORMATION
constexpr int kDiscardCountdown = 5;
} // namespace

PageHost* FindPageHost(const CWnd* window)
{
    if (!window)
        return nullptr;
    // FromHandlePermanent finds only windows with a permanent CWnd object, so a parent known only
    // by its handle is skipped and the climb goes on.
    for (HWND hwnd = window->GetSafeHwnd(); hwnd; hwnd = ::GetParent(hwnd)) {
        if (auto* host = dynamic_cast<PageHost*>(CWnd::FromHandlePermanent(hwnd)))
            return host;
    }
    return nullptr;
}

int AskUser(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons,
            int countdownSeconds)
{
    store::MessageBoxParams params;
    params.customButtons = buttons;
    params.timeoutSeconds = countdownSeconds;
    params.textColor = RGB(255, 0, 0);
    params.backgroundColor = RGB(255, 255, 255);
    if (store::MessageBoxHost* host = store::InstalledMessageBox())
        return host->XMessageBox(owner, text, caption, style, params);
    StoreMessageBoxAdapter program;
    return program.XMessageBox(owner, text, caption, style, params);
}

bool ConfirmDiscard(HWND owner)
{
    const int answer = AskUser(owner, Gbk("有文件尚未保存,是否丢弃!"), Gbk("提示"), kDefaultSecond,
                               Gbk("是\n否"), kDiscardCountdown);
    // A countdown that ran out keeps the document, whatever the low byte holds.
    if (static_cast<DWORD>(answer) & store::kTimeoutResultBit)
        return false;
    return (answer & 0xFF) != store::kCustomButton2;
}

void ShowError(HWND owner, const CString& text)
{
    AskUser(owner, text, Gbk("错误"), kIconError, CString(), 0);
}

void ShowNotice(HWND owner, const CString& text)
{
    AskUser(owner, text, Gbk("提示"), kIconInformation, CString(), 0);
}

} // namespace pages
