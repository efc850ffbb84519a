/*
 * Translates the store's message-box parameters into the program's MessageBoxParams (custom
 * captions, countdown, colours) and shows the box through ::XMessageBox, returning its answer as
 * an int.
 */
#include "controls/StoreMessageBoxAdapter.h"

#include "controls/XMessageBox.h"

int StoreMessageBoxAdapter::XMessageBox(void* owner, const CString& text, const CString& caption, UINT style,
                                        const store::MessageBoxParams& params)
{
    MessageBoxParams box;
    box.SetCustomButtons(params.customButtons.GetString());
    box.countdownSeconds = params.timeoutSeconds;
    box.textColor = params.textColor;
    box.backgroundColor = params.backgroundColor;
    return static_cast<int>(::XMessageBox(static_cast<HWND>(owner), text.GetString(), caption.GetString(), style, &box));
}
