#include "shell/ShellMessageBox.h"

#include "platform/controls/MessageBox.h"

namespace shell {

namespace {

int CountCaptions(const CString& buttons)
{
    if (buttons.IsEmpty())
        return 0;
    int count = 1;
    for (int i = 0; i < buttons.GetLength(); ++i)
        count += buttons[i] == '\n' ? 1 : 0;
    return count;
}

} // namespace

int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons)
{
    store::MessageBoxParams params;
    params.customButtons = buttons;
    params.timeoutSeconds = kBoxTimeoutSeconds;
    params.textColor = kBoxTextColor;
    params.backgroundColor = kBoxBackground;
    if (store::MessageBoxHost* host = store::InstalledMessageBox())
        return host->XMessageBox(owner, text, caption, style, params);
    SystemMessageBoxHost fallback;
    return fallback.XMessageBox(owner, text, caption, style, params);
}

int SystemMessageBoxHost::XMessageBox(void* owner, const CString& text, const CString& caption, UINT style,
                                      const store::MessageBoxParams& params)
{
    const int captions = CountCaptions(params.customButtons);
    UINT type = style & ~(MB_TYPEMASK);
    if (captions == 2)
        type |= MB_YESNO;
    else if (captions >= 3)
        type |= MB_YESNOCANCEL;
    else
        type |= style & MB_TYPEMASK;
    const int answer = ::MessageBox(static_cast<HWND>(owner), text, caption, type);
    if (captions == 0)
        return answer;
    switch (answer) {
    case IDYES:
    case IDOK:
        return store::kCustomButton1;
    case IDNO:
        return store::kCustomButton2;
    default:
        return captions >= 3 ? store::kCustomButton3 : store::kCustomButton2;
    }
}

} // namespace shell
