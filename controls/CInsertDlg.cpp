/*
 * Builds the dialog's template in memory on the first construction and registers it under IDD, so
 * the dialog needs no resource. On OK, the edit text is copied into m_strText before the dialog
 * closes.
 */
#include "controls/CInsertDlg.h"

#include "platform/controls/Dialogs.h"

CInsertDlg::CInsertDlg(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate();
}

void CInsertDlg::RegisterTemplate()
{
    // Later instances reuse the template already registered.
    if (FindDialogTemplate(IDD))
        return;
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    dialog.cx = 288;
    dialog.cy = 54;
    dialog.title = "新增";
    dialog.items.push_back({WS_VISIBLE | SS_LEFT, 0, 7, 9, 60, 10, -1, "STATIC", "新导图名称:"});
    dialog.items.push_back(
        {WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 68, 7, 213, 14, kEditId, "EDIT", ""});
    dialog.items.push_back({WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 231, 32, 50, 14, IDOK, "BUTTON", "确定"});
    RegisterDialogTemplate(IDD, std::move(dialog));
}

BOOL CInsertDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Attaches the edit control created from the template to m_edit.
    m_edit.SubclassWindow(::GetDlgItem(m_hWnd, kEditId));
    m_edit.SetFocus();
    return TRUE;
}

void CInsertDlg::OnOK()
{
    // The text is read before CDialog::OnOK ends the dialog and its controls go away.
    m_edit.GetWindowText(m_strText);
    CDialog::OnOK();
}
