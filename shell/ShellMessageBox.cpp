/*
 * Shows the shell's message box with its shared colours and countdown, sending it to an installed
 * host when one is set and otherwise to a locally made adapter with the same parameters. It also
 * gives the word the messages use for an item's kind.
 */
#include "shell/ShellMessageBox.h"

#include "controls/StoreMessageBoxAdapter.h"
#include "platform/base/CodePage.h"
#include "platform/controls/MessageBox.h"
#include "shell/ShellIds.h"

namespace shell {

int ShowMessageBox(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons)
{
    store::MessageBoxParams params;
    params.customButtons = buttons;
    // A failure stays until the user has read it; questions and notes count down.
    params.timeoutSeconds = (style & 0xF0) == MB_ICONERROR ? 0 : kBoxTimeoutSeconds;
    params.textColor = kBoxTextColor;
    params.backgroundColor = kBoxBackground;
    if (store::MessageBoxHost* host = store::InstalledMessageBox())
        return host->XMessageBox(owner, text, caption, style, params);
    StoreMessageBoxAdapter program;
    return program.XMessageBox(owner, text, caption, style, params);
}

CString ItemKindWord(int id)
{
    // Any kind other than a document or a table, maps included, is called 导图.
    switch (ItemKindOfId(id)) {
    case ItemKind::Document: return Gbk("文档");
    case ItemKind::Table: return Gbk("表格");
    default: return Gbk("导图");
    }
}

} // namespace shell
